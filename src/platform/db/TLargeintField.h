/*
 * Tags a numeric field as Largeint, while subclasses can pass their own type instead.
 */
#pragma once
// A 64-bit integer field.
#include "platform/db/TNumericField.h"

class TLargeintField : public TNumericField {
public:
    TLargeintField() : TNumericField(FieldType::Largeint) {}

protected:
    explicit TLargeintField(FieldType type) : TNumericField(type) {}
};
