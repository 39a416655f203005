#pragma once
// A text field of up to size() characters; longer values are cut to size(), empty texts store null.
#include "platform/db/TField.h"

class TStringField : public TField {
public:
    TStringField() : TField(FieldType::String) {}
    // Fixed-length text (CHAR columns); set by TFixedCharField.
    bool fixedChar() const { return m_fixedChar; }
    void setFixedChar(bool fixed) { m_fixedChar = fixed; }

protected:
    explicit TStringField(FieldType type) : TField(type) {}

private:
    bool m_fixedChar = false;
};
