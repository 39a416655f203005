#pragma once
// A date field (no time of day).
#include "platform/db/TDateTimeField.h"

class TDateField : public TDateTimeField {
public:
    TDateField() : TDateTimeField(FieldType::Date) {}

protected:
    explicit TDateField(FieldType type) : TDateTimeField(type) {}
};
