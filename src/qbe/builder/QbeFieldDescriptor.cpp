/*
 * Reduces the database field types to the dialog's few letters; a type without its own case counts
 * as Other.
 */
#include "qbe/builder/QbeFieldDescriptor.h"

QChar QbeFieldDescriptor::typeLetter(FieldType type)
{
    switch (type) {
    case FieldType::String:
    case FieldType::FixedChar:
        return Text;
    case FieldType::Date:
    case FieldType::DateTime:
        return Date;
    case FieldType::Memo:
    case FieldType::WideMemo:
        return Memo;
    default:
        return Other;
    }
}
