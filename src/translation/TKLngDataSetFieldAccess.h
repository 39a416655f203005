#pragma once
// The field access of the language passes over the dataset layer. A component's dataset
// is found, in this order, as:
//   a TDataSource          its dataset
//   a "dataSet" property   holding a TDataSet (Q_PROPERTY or dynamic)
//   a "dataSource" property holding a TDataSource
//   the data-source finder set with setDataSourceOf() (for classes that keep their data
//   source in a plain getter, such as the data-aware widgets)
// A dataset itself gives no fields: it has no DataSet of its own, and its fields are
// translated through the data sources and controls that use it. A control's DataField is
// its "dataField" property, or what setDataFieldOf() says.
//
//     TKLngDataSetFieldAccess access;
//     access.setDataSourceOf([](const QObject* o) -> TDataSource* {
//         auto* w = dynamic_cast<const IDataAwareWidget*>(o);
//         return w ? w->dataSource() : nullptr;
//     });
//     TKLngDefi::setFieldAccess(&access);
#include "translation/ILngFieldAccess.h"

#include <functional>

class TDataSet;
class TDataSource;

class TKLngDataSetFieldAccess : public ILngFieldAccess {
public:
    using DataSourceOf = std::function<TDataSource*(const QObject*)>;
    using DataFieldOf = std::function<QString(const QObject*)>;

    void setDataSourceOf(DataSourceOf finder) { m_dataSourceOf = std::move(finder); }
    void setDataFieldOf(DataFieldOf finder) { m_dataFieldOf = std::move(finder); }

    // The dataset a component works on, or nullptr.
    TDataSet* dataSetOf(const QObject* component) const;

    QList<TKLngField> fieldsOf(QObject* component) override;
    QString dataFieldOf(const QObject* control) override;

private:
    DataSourceOf m_dataSourceOf;
    DataFieldOf m_dataFieldOf;
};
