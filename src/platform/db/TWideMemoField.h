#pragma once
// A long text field of wide characters; shown as "(WIDEMEMO)".
#include "platform/db/TMemoField.h"

class TWideMemoField : public TMemoField {
public:
    TWideMemoField() : TMemoField(FieldType::WideMemo) {}

protected:
    explicit TWideMemoField(FieldType type) : TMemoField(type) {}
};
