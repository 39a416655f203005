/*
 * Chooses the fields the query grid offers and makes one descriptor for each, in field order.
 * build() filters with isOffered() and restores the conditions of the previous rows by field name.
 * It does not call adjustExcluded(): a caller that wants the CAS_CONT rule passes that method's
 * result in as the excluded list.
 */
#include "qbe/builder/QbeDescriptorBuilder.h"

#include <QHash>

#include <algorithm>

namespace {

bool containsName(const QStringList& names, const QString& name)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const QString& n) { return n.trimmed().compare(name, Qt::CaseInsensitive) == 0; });
}

bool isNamed(const QString& name, QStringView expected)
{
    return name.compare(expected, Qt::CaseInsensitive) == 0;
}

} // namespace

QStringList QbeDescriptorBuilder::adjustExcluded(QStringList excluded, const QVector<QbeFieldInfo>& fields)
{
    const QString casCont = QStringLiteral("CAS_CONT");
    const bool shown = std::any_of(fields.begin(), fields.end(), [&](const QbeFieldInfo& f) {
        return f.visible && isNamed(f.name.trimmed(), casCont);
    });
    // Every spelling is removed before the name is added back, so the list ends with CAS_CONT once
    // when no visible field has that name, and without it otherwise.
    excluded.removeIf([&](const QString& n) { return isNamed(n.trimmed(), casCont); });
    if (!shown)
        excluded << casCont;
    return excluded;
}

bool QbeDescriptorBuilder::isOffered(const QbeFieldInfo& field, const QStringList& excluded, bool refresh, bool auditor)
{
    const QString name = field.name.trimmed();
    if (field.kind != FieldKind::Data || field.type == FieldType::Blob || !field.visible)
        return false;
    if (!refresh && isNamed(name, u"COD_EMPR"))
        return false;
    if (isNamed(name, u"ADJ_GUID") || containsName(excluded, name))
        return false;
    if (!auditor && (isNamed(name, u"ACT_USUA") || isNamed(name, u"ACT_HORA") || isNamed(name, u"ACT_ESTA")))
        return false;
    return true;
}

QbeFieldDescriptors QbeDescriptorBuilder::build(const QVector<QbeFieldInfo>& fields, const QbeStatement& statement,
                                                const QStringList& excluded, bool refresh, bool auditor,
                                                const QbeFieldDescriptors& previous)
{
    QHash<QString, QString> remembered;
    // Keys are trimmed and in upper case, as in the lookup below; if a name repeats, the later
    // row's condition wins.
    for (const QbeFieldDescriptor& d : previous)
        remembered.insert(d.fieldName.trimmed().toUpper(), d.condition);

    QbeFieldDescriptors out;
    for (const QbeFieldInfo& f : fields) {
        if (!isOffered(f, excluded, refresh, auditor))
            continue;
        QbeFieldDescriptor d;
        d.fieldName = f.name.trimmed();
        d.sqlName = statement.sqlNameFor(d.fieldName, f.position);
        d.label = f.displayLabel.isEmpty() ? f.name : f.displayLabel;
        d.type = QbeFieldDescriptor::typeLetter(f.type);
        // A field without a previous row gets an empty condition and so filters nothing.
        d.condition = remembered.value(d.fieldName.toUpper());
        out << d;
    }
    return out;
}
