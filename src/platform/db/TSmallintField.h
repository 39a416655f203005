/*
 * Fixes the field type to Smallint; everything else comes from TIntegerField, including for
 * subclasses.
 */
#pragma once
// A 16-bit integer field (-32768 to 32767).
#include "platform/db/TIntegerField.h"

class TSmallintField : public TIntegerField {
public:
    TSmallintField() : TIntegerField(FieldType::Smallint) {}

protected:
    explicit TSmallintField(FieldType type) : TIntegerField(type) {}
};
