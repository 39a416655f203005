#pragma once
// A fixed-length text field (CHAR columns).
#include "platform/db/TStringField.h"

class TFixedCharField : public TStringField {
public:
    TFixedCharField() : TStringField(FieldType::FixedChar) { setFixedChar(true); }

protected:
    explicit TFixedCharField(FieldType type) : TStringField(type) {}
};
