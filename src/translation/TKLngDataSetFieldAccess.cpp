/*
 * Resolves a component to its dataset and lists that dataset's fields as name, label and setter.
 * Both finders are optional: the data-source one is asked last, the field-name one first.
 */
#include "translation/TKLngDataSetFieldAccess.h"

#include "platform/db/TDataSet.h"
#include "platform/db/TDataSource.h"

#include <QVariant>

namespace {

template <class T>
T* objectProperty(const QObject* c, const char* name)
{
    const QVariant v = c->property(name);
    if (!v.isValid())
        return nullptr;
    // An object of another class casts to null, so the search goes on as if the property were
    // missing.
    return qobject_cast<T*>(v.value<QObject*>());
}

} // namespace

TDataSet* TKLngDataSetFieldAccess::dataSetOf(const QObject* component) const
{
    if (!component || qobject_cast<const TDataSet*>(component))
        return nullptr;
    if (auto* source = qobject_cast<const TDataSource*>(component))
        return source->dataSet();
    if (auto* ds = objectProperty<TDataSet>(component, "dataSet"))
        return ds;
    // Once a source is found its answer is final, even a null dataset; the finder is not asked
    // then.
    if (auto* source = objectProperty<TDataSource>(component, "dataSource"))
        return source->dataSet();
    if (m_dataSourceOf)
        if (TDataSource* source = m_dataSourceOf(component))
            return source->dataSet();
    return nullptr;
}

QList<TKLngField> TKLngDataSetFieldAccess::fieldsOf(QObject* component)
{
    QList<TKLngField> out;
    TDataSet* ds = dataSetOf(component);
    if (!ds)
        return out;
    // Each setter holds the bare field pointer, so use the entries only while the dataset's fields
    // exist.
    for (TField* field : ds->fields())
        out << TKLngField{field->fieldName(), field->displayLabel(),
                          [field](const QString& label) { field->setDisplayLabel(label); }};
    return out;
}

QString TKLngDataSetFieldAccess::dataFieldOf(const QObject* control)
{
    if (m_dataFieldOf) {
        const QString name = m_dataFieldOf(control);
        if (!name.isEmpty())
            return name;
    }
    return ILngFieldAccess::dataFieldOf(control);
}
