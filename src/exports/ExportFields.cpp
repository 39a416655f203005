/*
 * Decides field by field what an export may contain, from the user type and the field's own
 * properties. available() builds the dialog's items through allowedFor(), while textFields()
 * applies its own stamp rule and does not look at visibility.
 */
#include "exports/ExportFields.h"

#include "platform/db/TDataSet.h"

namespace ExportFields {

namespace {

// Compares exactly, so callers pass the name already in upper case.
bool isStamp(const QString& name)
{
    return name == u"ACT_USUA" || name == u"ACT_HORA" || name == u"ACT_ESTA";
}

} // namespace

bool allowedFor(const TField& field, const QString& userType)
{
    const QString type = userType.trimmed().toUpper();
    if (type != u"C" && type != u"D")
        return true;
    const QString name = field.fieldName().toUpper();
    if (isStamp(name))
        return false;
    if (name == u"CAS_CONT")
        return field.visible();
    return true;
}

QList<Item> available(const TDataSet& dataSet, const QString& userType, Target target)
{
    QList<Item> items;
    for (const TField* f : dataSet.fields()) {
        if (!f->visible() || !allowedFor(*f, userType) || f->dataType() == FieldType::Blob)
            continue;
        if (target == Target::Database && f->fieldKind() != FieldKind::Data)
            continue;
        items.append({f->displayLabel(), f->fieldName()});
    }
    return items;
}

QList<TField*> textFields(const TDataSet& dataSet, const QString& userType)
{
    // Every type but "A" loses the stamps here, so a type "B" user can be offered a visible
    // ACT_USUA by available() yet not get it in the text export.
    const bool auditor = userType.trimmed().toUpper() == u"A";
    QList<TField*> fields;
    for (TField* f : dataSet.fields()) {
        if (f->fieldKind() != FieldKind::Data)
            continue;
        if (!auditor && isStamp(f->fieldName().toUpper()))
            continue;
        fields.append(f);
    }
    return fields;
}

} // namespace ExportFields
