#pragma once
// A long text field. Its display text is "(MEMO)" ("(memo)" when null); asString and text() give the text.
#include "platform/db/TBlobField.h"

class TMemoField : public TBlobField {
public:
    TMemoField() : TBlobField(FieldType::Memo) {}

protected:
    explicit TMemoField(FieldType type) : TBlobField(type) {}
};
