#pragma once
// A floating-point field. Without a display format it shows the shortest text of
// precision() significant digits, or the session's currency format when currency() is set.
#include "platform/db/TNumericField.h"

class TFloatField : public TNumericField {
public:
    TFloatField() : TNumericField(FieldType::Float) {}

    bool currency() const { return m_currency; }
    void setCurrency(bool currency) { m_currency = currency; }
    int precision() const { return m_precision; }
    void setPrecision(int digits) { m_precision = digits > 0 ? digits : 15; }

protected:
    explicit TFloatField(FieldType type) : TNumericField(type) {}
    QString formatValue(const QVariant& typed, TextMode mode) const override;

private:
    bool m_currency = false;
    int m_precision = 15;
};
