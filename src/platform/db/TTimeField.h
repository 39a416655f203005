#pragma once
// A time of day field.
#include "platform/db/TDateTimeField.h"

class TTimeField : public TDateTimeField {
public:
    TTimeField() : TDateTimeField(FieldType::Time) {}

protected:
    explicit TTimeField(FieldType type) : TDateTimeField(type) {}
};
