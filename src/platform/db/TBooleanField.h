#pragma once
// A boolean field. Its texts come from displayValues, "True;False" by default (for
// example "Sí;No"); setAsString accepts any leading part of either text, in any case.
#include "platform/db/TField.h"

class TBooleanField : public TField {
public:
    TBooleanField() : TField(FieldType::Boolean) {}

    QString displayValues() const { return m_displayValues; }
    void setDisplayValues(const QString& values);

protected:
    QVariant parseText(const QString& text) const override;
    QString formatValue(const QVariant& typed, TextMode mode) const override;

private:
    QString m_displayValues = QStringLiteral("True;False");
    QString m_true = QStringLiteral("True");
    QString m_false = QStringLiteral("False");
};
