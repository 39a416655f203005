/*
 * Checks the mapping from Qt meta types to field types with a table of pairs, one lookup per pair.
 */
#include "platform/db/FieldType.h"

#include <QMetaType>
#include <gtest/gtest.h>

// Column types of Qt SQL results: every value of the kind must fit the field type chosen.
TEST(FieldTypeOfMetaType, EachKindGetsATypeThatHoldsItsValues)
{
    // Unsigned types move up a size where the signed one is too small: UShort reaches 65535, past
    // the 32767 of a Smallint, and UInt reaches 4294967295, past a 32-bit Integer.
    const struct {
        int typeId;
        FieldType expected;
    } cases[] = {
        {QMetaType::Bool, FieldType::Boolean},      {QMetaType::UChar, FieldType::Smallint},
        {QMetaType::Short, FieldType::Smallint},    {QMetaType::UShort, FieldType::Integer},
        {QMetaType::Int, FieldType::Integer},       {QMetaType::UInt, FieldType::Largeint},
        {QMetaType::LongLong, FieldType::Largeint}, {QMetaType::ULongLong, FieldType::Largeint},
        {QMetaType::Double, FieldType::Float},      {QMetaType::QDate, FieldType::Date},
        {QMetaType::QTime, FieldType::Time},        {QMetaType::QDateTime, FieldType::DateTime},
        {QMetaType::QByteArray, FieldType::Blob},   {QMetaType::QString, FieldType::String},
        {QMetaType::UnknownType, FieldType::String},
    };
    for (const auto& c : cases) {
        // name() can be null for the unknown type, hence the fallback text.
        SCOPED_TRACE(QMetaType(c.typeId).name() ? QMetaType(c.typeId).name() : "unknown");
        EXPECT_EQ(fieldTypeOfMetaType(c.typeId), c.expected);
    }
}
