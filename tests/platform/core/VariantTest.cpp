/*
 * Pins down how the var functions classify, convert, index and compare QVariant values, mostly
 * through tables that pair a value with its expected result. An empty variant and a database null
 * are kept apart throughout. A conversion that cannot be done gives back the caller's default or
 * an invalid date, while var::at raises an exception for a bad index or a value that is not an
 * array.
 */
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(Variant, EmptyAndNullAreDistinct)
{
    EXPECT_TRUE(var::isEmpty(var::empty()));
    EXPECT_FALSE(var::isNull(var::empty()));
    EXPECT_TRUE(var::isNull(var::null()));
    EXPECT_FALSE(var::isEmpty(var::null()));
    EXPECT_TRUE(var::isNullOrEmpty(var::null()));
    EXPECT_TRUE(var::isNullOrEmpty(var::empty()));
    // A null text or date is a value, not a database null.
    EXPECT_FALSE(var::isNullOrEmpty(QVariant(QString())));
    EXPECT_FALSE(var::isNullOrEmpty(QVariant(QDate())));
    // Both count as having no value, yet they are not equal to each other.
    EXPECT_FALSE(var::equals(var::empty(), var::null()));
}

TEST(Variant, KindsTellWidthsAndSignsApart)
{
    // The kind follows the stored type and not the number: 5 appears as Word, Integer, LongWord,
    // Int64 and UInt64. The narrow types go through fromValue because the plain constructor would
    // promote them to int. Dates, times and the two together share one kind.
    const struct {
        QVariant value;
        var::Kind kind;
    } cases[] = {
        {QVariant(), var::Kind::Empty},
        {var::null(), var::Kind::Null},
        {QVariant(true), var::Kind::Boolean},
        {QVariant::fromValue<qint8>(-1), var::Kind::ShortInt},
        {QVariant::fromValue<quint8>(200), var::Kind::Byte},
        {QVariant::fromValue<qint16>(-5), var::Kind::SmallInt},
        {QVariant::fromValue<quint16>(5), var::Kind::Word},
        {QVariant(5), var::Kind::Integer},
        {QVariant(5u), var::Kind::LongWord},
        {QVariant(qint64(5)), var::Kind::Int64},
        {QVariant(quint64(5)), var::Kind::UInt64},
        {QVariant(1.5f), var::Kind::Single},
        {QVariant(1.5), var::Kind::Double},
        {QVariant(QDate(2024, 1, 2)), var::Kind::Date},
        {QVariant(QDateTime(QDate(2024, 1, 2), QTime(3, 4))), var::Kind::Date},
        {QVariant(QTime(3, 4)), var::Kind::Date},
        {QVariant(QStringLiteral("x")), var::Kind::Text},
        {QVariant(QChar('x')), var::Kind::Text},
        {QVariant(QVariantList{1, 2}), var::Kind::Array},
        {QVariant(QByteArray("blob")), var::Kind::Other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(var::kind(c.value), c.kind) << var::kindName(c.kind) << " from " << c.value.typeName();
        // This relies on the order of the enumeration: the integer kinds must lie together from
        // ShortInt to UInt64, with Boolean, Single and Double outside that range.
        const bool integer = c.kind >= var::Kind::ShortInt && c.kind <= var::Kind::UInt64;
        EXPECT_EQ(var::isIntegerKind(c.value), integer) << c.value.typeName();
        EXPECT_EQ(var::isFloatKind(c.value), c.kind == var::Kind::Single || c.kind == var::Kind::Double);
        EXPECT_EQ(var::isTextKind(c.value), c.kind == var::Kind::Text);
        EXPECT_EQ(var::isDateTimeKind(c.value), c.kind == var::Kind::Date);
    }
}

TEST(Variant, ToIntConvertsSafely)
{
    // No value in the table converts to -99, so an expected -99 means that the default came back.
    // Fractions are rounded, with halves going to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    // The text "3.5" is rounded in the same way. 1 << 40 is 1099511627776, beyond the int range,
    // and gives the default instead of a cut-off number.
    const struct {
        QVariant value;
        int expected; // with default -99
    } cases[] = {
        {QVariant(), -99},
        {var::null(), -99},
        {QVariant(42), 42},
        {QVariant::fromValue<qint16>(-5), -5},
        {QVariant::fromValue<quint8>(255), 255},
        {QVariant(qint64(1) << 40), -99},         // out of 32-bit range
        {QVariant(std::numeric_limits<quint64>::max()), -99},
        {QVariant(2.5), 2},                        // halves to even
        {QVariant(3.5), 4},
        {QVariant(-2.7), -3},
        {QVariant(1e20), -99},
        {QVariant(std::numeric_limits<double>::quiet_NaN()), -99},
        {QVariant(QStringLiteral(" 17 ")), 17},
        {QVariant(QStringLiteral("3.5")), 4},
        {QVariant(QStringLiteral("3,5")), -99},    // C locale only
        {QVariant(QStringLiteral("")), -99},
        {QVariant(QStringLiteral("abc")), -99},
        {QVariant(true), 1},
        {QVariant(QDate(2024, 1, 1)), -99},
        {QVariant(QVariantList{1}), -99},
    };
    for (const auto& c : cases)
        EXPECT_EQ(var::toInt(c.value, -99), c.expected) << c.value.typeName() << " " << c.value.toString().toStdString();
}

TEST(Variant, OtherConversions)
{
    EXPECT_EQ(var::toInt64(QVariant(qint64(1) << 40)), qint64(1) << 40);
    // This is the largest qint64. Going through a double would round it up to 9223372036854775808,
    // which no longer fits, so the text has to be read as an integer.
    EXPECT_EQ(var::toInt64(QVariant(QStringLiteral("9223372036854775807"))), std::numeric_limits<qint64>::max());
    EXPECT_DOUBLE_EQ(var::toDouble(QVariant(QStringLiteral("1.25"))), 1.25);
    EXPECT_DOUBLE_EQ(var::toDouble(QVariant(7)), 7.0);
    EXPECT_DOUBLE_EQ(var::toDouble(var::null(), -1.0), -1.0);

    EXPECT_TRUE(var::toBool(QVariant(QStringLiteral("s"))));
    // The default is the opposite of the expected result, which proves that the text decided it.
    // The word "quizas" below means neither yes nor no and leaves the default standing.
    EXPECT_FALSE(var::toBool(QVariant(QStringLiteral("N")), true));
    EXPECT_TRUE(var::toBool(QVariant(QStringLiteral("TRUE"))));
    EXPECT_TRUE(var::toBool(QVariant(2)));
    EXPECT_FALSE(var::toBool(QVariant(0.0), true));
    EXPECT_TRUE(var::toBool(QVariant(QStringLiteral("quizas")), true));

    EXPECT_EQ(var::toString(var::null(), "-"), "-");
    EXPECT_EQ(var::toString(QVariant(2.5)), "2.5");
    EXPECT_EQ(var::toString(QVariant(QDate(2024, 2, 29))), "2024-02-29");
    // A list has no text form here, so the result is the default, an empty text.
    EXPECT_EQ(var::toString(QVariant(QVariantList{1})), "");

    const QDateTime dt(QDate(2024, 2, 29), QTime(10, 30));
    // A date without a time becomes midnight of that day.
    EXPECT_EQ(var::toDateTime(QVariant(QDate(2024, 2, 29))), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    EXPECT_EQ(var::toDateTime(QVariant(QStringLiteral("2024-02-29T10:30:00"))), dt);
    EXPECT_EQ(var::toDate(QVariant(dt)), QDate(2024, 2, 29));
    // A plain number is not taken as a count of days, and day-first text is not read as a date;
    // both give an invalid result.
    EXPECT_FALSE(var::toDateTime(QVariant(45000)).isValid());
    EXPECT_FALSE(var::toDate(QVariant(QStringLiteral("29/02/2024"))).isValid());
}

TEST(Variant, ArraysBuildAndIndexWithBounds)
{
    // nullptr becomes a null and QVariant() an empty element. The inner list stays one element and
    // is not spliced in, so the size is 5.
    const QVariantList a = var::array("KBiZelcu", qint16(3), nullptr, QVariant(), QVariantList{1, 2});
    // Must be an ASSERT: with a shorter list the indexing below would run past its end.
    ASSERT_EQ(a.size(), 5);
    EXPECT_EQ(var::kind(a[0]), var::Kind::Text);
    EXPECT_EQ(var::kind(a[1]), var::Kind::SmallInt);
    EXPECT_EQ(var::kind(a[2]), var::Kind::Null);
    EXPECT_EQ(var::kind(a[3]), var::Kind::Empty);
    EXPECT_EQ(var::kind(a[4]), var::Kind::Array);

    const QVariant v(a);
    EXPECT_EQ(var::count(v), 5);
    EXPECT_EQ(var::highBound(v), 4);
    EXPECT_EQ(var::count(QVariant(5)), 0);
    // Without an array the high bound is -1, so a loop from 0 up to it does not run.
    EXPECT_EQ(var::highBound(QVariant()), -1);
    EXPECT_EQ(var::at(v, 0).toString(), "KBiZelcu");
    // Element 4 is the inner list {1, 2}, and its element 1 is 2.
    EXPECT_EQ(var::toInt(var::at(var::at(v, 4), 1)), 2);
    EXPECT_THROW(var::at(v, 5), EVariantBadIndexError);
    EXPECT_THROW(var::at(v, -1), EVariantBadIndexError);
    EXPECT_THROW(var::at(a, 5), EVariantBadIndexError);
    EXPECT_THROW(var::at(QVariant(5), 0), EVariantError);
    // var::value is the form that does not raise: a bad index or a value that is not an array
    // gives the default, which is empty if none is passed.
    EXPECT_TRUE(var::isEmpty(var::value(v, 9)));
    EXPECT_EQ(var::value(QVariant(5), 0, 7).toInt(), 7);
    EXPECT_EQ(var::value(a, 1).toInt(), 3);
}

TEST(Variant, EqualsAcrossKinds)
{
    const QDateTime dt(QDate(2024, 2, 29), QTime(0, 0));
    // Numbers compare by value whatever their width, and a text facing a number is read as a
    // number, so " 5 " equals 5. Two texts must match exactly. The largest quint64 and -1 have the
    // same 64 bits but are different numbers. Lists compare element by element, which makes 1 and
    // 1.0 a match.
    const struct {
        QVariant a;
        QVariant b;
        bool equal;
    } cases[] = {
        {QVariant(), QVariant(), true},
        {var::null(), var::null(), true},
        {var::null(), QVariant(0), false},
        {QVariant(), QVariant(QString()), false},
        {QVariant::fromValue<qint16>(5), QVariant(qint64(5)), true},
        {QVariant(5), QVariant(5.0), true},
        {QVariant(5), QVariant(5.5), false},
        {QVariant(5), QVariant(QStringLiteral(" 5 ")), true},
        {QVariant(QStringLiteral("5")), QVariant(5u), true},
        {QVariant(QStringLiteral("abc")), QVariant(0), false},
        {QVariant(QStringLiteral("Ana")), QVariant(QStringLiteral("ana")), false},
        {QVariant(QStringLiteral("5")), QVariant(QStringLiteral("5.0")), false}, // texts compare as texts
        {QVariant(std::numeric_limits<quint64>::max()), QVariant(qint64(-1)), false},
        {QVariant(QDate(2024, 2, 29)), QVariant(dt), true},
        {QVariant(QDate(2024, 2, 29)), QVariant(QStringLiteral("2024-02-29")), false},
        {QVariant(QVariantList{1, "x"}), QVariant(QVariantList{1.0, "x"}), true},
        {QVariant(QVariantList{1}), QVariant(QVariantList{1, 2}), false},
        {QVariant(true), QVariant(1), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(var::equals(c.a, c.b), c.equal) << c.a.typeName() << " vs " << c.b.typeName();
        // The result must not depend on the order of the operands, so each pair is also checked
        // the other way round.
        EXPECT_EQ(var::equals(c.b, c.a), c.equal) << c.b.typeName() << " vs " << c.a.typeName();
    }
}

} // namespace
