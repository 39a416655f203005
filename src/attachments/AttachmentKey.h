#pragma once
// The identity of a record for its attachments: the values of the dataset's provider key
// fields, in field order, their texts joined with "_" (company 1, record 250 and employee
// 1001 give "1_250_1001"), the values by field name, and whether any of them is null.
//
//     const AttachmentKey key = AttachmentKey::of(qryBiZelcu);
//     key.text;                  // "1_250_1001": GN_RADJU.RAD_LLAV
//     key.names;                 // {"COD_EMPR", "RMT_ZELC", "COD_EMPL"}
#include <QString>
#include <QStringList>
#include <QVariantList>

class TDataSet;
class TField;

struct AttachmentKey {
    QString text;
    QStringList names;
    QVariantList values;
    bool hasNull = false;

    // The key of the current record of a dataset (empty without key fields).
    static AttachmentKey of(const TDataSet* dataSet);
    // The text one key value takes in the key text.
    static QString valueText(const TField* field);
};
