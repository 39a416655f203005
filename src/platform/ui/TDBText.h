#pragma once
// A label that shows a field's display text; it never changes the field.
#include "platform/ui/IDataAwareWidget.h"

#include <QLabel>

class TDBText : public QLabel, public IDataAwareWidget {
    Q_OBJECT
public:
    explicit TDBText(QWidget* parent = nullptr);

    QVariant value() const override;
    void setValue(const QVariant& value) override;

protected:
    void displayField(TField* field) override;
    void showReadOnly(bool) override {}
};
