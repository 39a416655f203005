#pragma once
// A binary field. Its display text is "(BLOB)" ("(blob)" when null), as grids show it.
#include "platform/db/TField.h"

class TBlobField : public TField {
public:
    TBlobField() : TField(FieldType::Blob) {}

protected:
    explicit TBlobField(FieldType type) : TField(type) {}
};
