#pragma once
// How the language passes reach dataset fields. The translation library does not know the
// dataset classes; the layer that does installs an implementation with
// TKLngDefi::setFieldAccess().
//
//     class DataSetFieldAccess : public ILngFieldAccess {
//         QList<TKLngField> fieldsOf(QObject* c) override {
//             // c's own dataset, or the dataset of its data source; none for providers
//         }
//     };
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// One field of a dataset as the language passes see it.
struct TKLngField {
    QString fieldName;
    QString displayLabel;
    std::function<void(const QString&)> setDisplayLabel;
};

class ILngFieldAccess {
public:
    virtual ~ILngFieldAccess();

    // The fields of the dataset a component works on: its DataSet, or else the dataset of
    // its DataSource. Dataset providers, and components without a dataset, give none.
    virtual QList<TKLngField> fieldsOf(QObject* component) = 0;

    // The name of the field a control is bound to (its DataField); empty when it has none.
    // By default the control's "dataField" property.
    virtual QString dataFieldOf(const QObject* control);
};
