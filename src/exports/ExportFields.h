#pragma once
// Which fields of a dataset the exports offer and write.
#include <QList>
#include <QString>
#include <QStringList>

class TDataSet;
class TField;

namespace ExportFields {

enum class Target { Spreadsheet, Database };

struct Item {
    QString text; // display label
    QString code; // field name
};

// The fields the selection dialog offers, in dataset order: visible, allowed for the user
// type and not binary; the database export also needs a data field (not calculated or
// looked up). Users of type "C" and "D" never see ACT_USUA, ACT_HORA and ACT_ESTA, and
// CAS_CONT only when it is visible.
QList<Item> available(const TDataSet& dataSet, const QString& userType, Target target);
bool allowedFor(const TField& field, const QString& userType);

// The fields the text export writes: every data field; for a user other than an auditor
// ("A") without ACT_USUA, ACT_HORA and ACT_ESTA, whatever case the program spelled them in.
QList<TField*> textFields(const TDataSet& dataSet, const QString& userType);

} // namespace ExportFields
