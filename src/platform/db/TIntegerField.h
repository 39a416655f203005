/*
 * Tags a numeric field as Integer, while subclasses can pass their own type.
 */
#pragma once
// A 32-bit integer field.
#include "platform/db/TNumericField.h"

class TIntegerField : public TNumericField {
public:
    TIntegerField() : TNumericField(FieldType::Integer) {}

protected:
    explicit TIntegerField(FieldType type) : TNumericField(type) {}
};
