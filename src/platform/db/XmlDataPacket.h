#pragma once
// The XML form of a client dataset's data: fields, rows and change log. It keeps every
// value exactly (nulls, empty texts, markup characters, line breaks, control characters,
// dates to the millisecond, doubles to the last bit).
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <datapacket version="1">
//     <fields>
//       <field name="COD_EMPR" type="smallint" size="0" required="true" readonly="false"
//              flags="update where key"/>            <!-- flags: update where key hidden -->
//       ...
//     </fields>
//     <rows>
//       <row>                                        <!-- an unchanged row -->
//         <v>3</v><v null="true"/><v>text &lt;b&gt;</v>
//       </row>
//       <row state="modified" change="0">            <!-- change: position in the change log -->
//         <v>...</v>...
//         <original><v>...</v>...</original>        <!-- values before the change -->
//       </row>
//       <row state="inserted" change="1">...</row>
//       <row state="deleted" change="2">...<original>...</original></row>
//     </rows>
//   </datapacket>
//
// One <v> per field, in field order. Values: integers in decimal; booleans "true"/"false";
// floats with 17 significant digits ("nan", "inf", "-inf"); dates "yyyy-MM-dd", times
// "HH:mm:ss.zzz", date-times "yyyy-MM-ddTHH:mm:ss.zzz" (wall clock, no zone); texts as
// characters, or with enc="utf16" as base64 of their UTF-16LE code units when they hold a
// carriage return or a character XML cannot carry; blobs as base64. Rows come in the
// dataset's order; deleted rows follow the others.
#include "platform/db/ChangeLog.h"
#include "platform/db/FieldType.h"
#include "platform/db/RowStore.h"

#include <QByteArray>
#include <QVector>

class XmlDataPacket {
public:
    struct RowState {
        UpdateStatus status = UpdateStatus::Unmodified;
        int change = -1;   // position in the change log
        int original = -1; // row of originals
    };

    FieldDefs fields;
    RowStore rows;
    RowStore originals;
    QVector<RowState> states; // one per row of rows

    QByteArray toXml() const;
    // Throws EDatabaseError when the text is not a data packet of this form.
    static XmlDataPacket fromXml(const QByteArray& xml);
};
