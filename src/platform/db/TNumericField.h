#pragma once
// Base of the numeric fields (integers, floats, currency): right-aligned, numeric display and edit formats.
#include "platform/db/TField.h"

class TNumericField : public TField {
protected:
    explicit TNumericField(FieldType type) : TField(type) {}
};
