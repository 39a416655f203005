#pragma once
// A date and time field (wall-clock local time). Shown as date, blank, time; the time is left out at midnight.
#include "platform/db/TField.h"

class TDateTimeField : public TField {
public:
    TDateTimeField() : TField(FieldType::DateTime) {}

protected:
    explicit TDateTimeField(FieldType type) : TField(type) {}
};
