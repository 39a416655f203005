#pragma once
// A money amount: a float field shown in the currency format unless a display format is set.
#include "platform/db/TFloatField.h"

class TCurrencyField : public TFloatField {
public:
    TCurrencyField() : TFloatField(FieldType::Currency) { setCurrency(true); }
};
