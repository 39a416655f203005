#pragma once
// A dataset field as the query-by-example builder sees it, so the descriptor rules run
// over plain values (and are tested without a dataset).
#include "platform/db/FieldType.h"

#include <QString>

struct QbeFieldInfo {
    QString name;
    QString displayLabel;
    FieldType type = FieldType::String;
    FieldKind kind = FieldKind::Data;
    bool visible = true;
    // Column of the field in the rows the statement returns; -1 for calculated fields.
    int position = -1;
};
