/*
 * Checks how dataset fields turn text, numbers and dates into stored values and back, and how
 * number and date formatting follow a FormatSettings. The field tests share a fixture that resets
 * the current settings and leaves a record being inserted, so a setter can be called straight
 * away. Tables of cases feed single inputs through setAsString, while the longer tests run
 * sequences in which the order of calls matters. The NumberFormat and FormatSettingsParse tests
 * need no dataset and work on settings objects of their own.
 */
#include "DbTestSupport.h"

#include "platform/core/Translations.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/NumberFormat.h"
#include "platform/db/TBooleanField.h"
#include "platform/db/TFloatField.h"
#include "platform/db/TStringField.h"

#include <gtest/gtest.h>

namespace {

// One field of each kind in an in-memory dataset, inserting a record.
class FieldFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Field text depends on the current settings, so every test starts from the defaults
        // whatever ran before it.
        FormatSettings::setCurrent(FormatSettings{});
        FieldDefs defs;
        auto add = [&](const char* name, FieldType t, int size = 0) {
            FieldDef f;
            f.name = name;
            f.type = t;
            f.size = size;
            defs << f;
        };
        // Size 5 is what cuts "abcdefgh" to "abcde" in the first text case; the other kinds leave
        // the size at 0.
        add("S", FieldType::String, 5);
        add("SM", FieldType::Smallint);
        add("I", FieldType::Integer);
        add("L", FieldType::Largeint);
        add("F", FieldType::Float);
        add("C", FieldType::Currency);
        add("B", FieldType::Boolean);
        add("D", FieldType::Date);
        add("T", FieldType::Time);
        add("DT", FieldType::DateTime);
        add("M", FieldType::Memo);
        // The name is the prefix of the error text expected in SettingOutsideEditRaises, so the
        // two must change together.
        ds.setName("QryTest");
        ds.fieldDefs() = defs;
        ds.createDataSet();
        // Leaves the dataset in insert mode, which the setters require: after a post they throw.
        ds.append();
    }
    // Puts the defaults back for the tests that follow, since a test may replace the current
    // settings. It runs even when an assertion in the test has failed.
    void TearDown() override { FormatSettings::setCurrent(FormatSettings{}); }

    TField* f(const char* name) { return ds.fieldByName(name); }
    TClientDataSet ds;
};

// One round trip. The two expected texts differ where a field formats for show: a currency of
// 1234.5 reads "1234.5" through asString and "$1,234.50" through displayText.
struct TextCase {
    const char* field;
    const char* input;      // through setAsString
    const char* asString;   // expected asString ("" for null)
    const char* display;    // expected displayText
};

class FieldText : public FieldFixture, public ::testing::WithParamInterface<TextCase> {};

// Each row gets a freshly built fixture, so the field is null before its text is set and no row
// sees another's value.
TEST_P(FieldText, SetAsStringThenReadBack)
{
    const TextCase& c = GetParam();
    f(c.field)->setAsString(QString::fromUtf8(c.input));
    EXPECT_EQ(f(c.field)->asString(), QString::fromUtf8(c.asString));
    EXPECT_EQ(f(c.field)->displayText(), QString::fromUtf8(c.display));
}

// The expected texts rest on the default settings. Dates are day first, so 5/3/24 is 5 March 2024,
// yet a text that starts with a four-digit year is read year first. A boolean accepts the
// beginning of its word, as "tr" for True. A date and time at midnight shows the date alone. A
// memo's displayText tells only whether there is text, by the case of "(MEMO)" or "(memo)".
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldText,
    ::testing::Values(TextCase{"S", "abcdefgh", "abcde", "abcde"},  // cut to size
                      TextCase{"S", "", "", ""},                    // empty text is null
                      TextCase{"SM", " -12 ", "-12", "-12"},
                      TextCase{"I", "+7", "7", "7"},
                      TextCase{"L", "9000000000", "9000000000", "9000000000"},
                      TextCase{"F", "1234.5", "1234.5", "1234.5"},
                      TextCase{"F", "0.1", "0.1", "0.1"},
                      TextCase{"C", "1234.5", "1234.5", "$1,234.50"},
                      TextCase{"B", "tr", "True", "True"},
                      TextCase{"B", "f", "False", "False"},
                      TextCase{"D", "5/3/24", "05/03/2024", "05/03/2024"},
                      TextCase{"D", "2024-03-05", "05/03/2024", "05/03/2024"},
                      TextCase{"T", "7:05", "07:05:00", "07:05:00"},
                      TextCase{"T", "7:05 PM", "19:05:00", "19:05:00"},
                      TextCase{"DT", "31/12/2023 23:59:58", "31/12/2023 23:59:58", "31/12/2023 23:59:58"},
                      TextCase{"DT", "31/12/2023", "31/12/2023", "31/12/2023"},
                      TextCase{"M", "line 1\nline 2", "line 1\nline 2", "(MEMO)"},
                      TextCase{"M", "", "", "(memo)"}));

struct BadTextCase {
    const char* field;
    const char* input;
    const char* message;
};

class FieldBadText : public FieldFixture, public ::testing::WithParamInterface<BadTextCase> {};

// A refused text must throw with the exact message and leave the stored value as it was, so the
// value is read before the attempt and compared after it.
TEST_P(FieldBadText, RejectsAndKeepsTheOldValue)
{
    const BadTextCase& c = GetParam();
    // SM and D get a value first, so that keeping it can be told from being reset to null. F and B
    // stay null, and must still be null after their rows.
    f("SM")->setAsInteger(1);
    f("D")->setAsDateTime(QDateTime(QDate(2020, 1, 2), QTime(0, 0)));
    const QVariant before = f(c.field)->value();
    try {
        f(c.field)->setAsString(QString::fromUtf8(c.input));
        // FAIL returns from the test, so the comparison at the end is reached only after a throw.
        FAIL() << "accepted " << c.input;
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(f(c.field)->value(), before);
}

// 40000 is a proper integer above 32767 and gets the range message, while 1.5 is no integer at all
// and gets the other one. 31/02/2024 has the right shape but names a day that does not exist. The
// comma in "1,5" fails because the default decimal separator is '.'.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldBadText,
    ::testing::Values(
        BadTextCase{"SM", "40000", "40000 is not a valid value for field 'SM'. The allowed range is -32768 to 32767"},
        BadTextCase{"SM", "1.5", "'1.5' is not a valid integer for field 'SM'"},
        BadTextCase{"F", "1,5", "'1,5' is not a valid number for field 'F'"},
        BadTextCase{"B", "maybe", "'maybe' is not a valid yes/no value for field 'B'"},
        BadTextCase{"D", "31/02/2024", "'31/02/2024' is not a valid date for field 'D'"},
        BadTextCase{"D", "tomorrow", "'tomorrow' is not a valid date for field 'D'"}));

TEST_F(FieldFixture, SessionFormatsChangeTextBothWays)
{
    FormatSettings fs;
    fs.dateFormat = "yyyy/MM/dd";
    fs.decimalSeparator = ',';
    fs.thousandSeparator = '.';
    // The dataset's fields already exist here, so the checks below also show that they follow
    // settings changed after they were created.
    FormatSettings::setCurrent(fs);
    // Reading accepts a month and day of one digit; writing pads them, so 2024/3/5 comes back as
    // 2024/03/05.
    f("D")->setAsString("2024/3/5");
    EXPECT_EQ(f("D")->value(), QVariant(QDate(2024, 3, 5)));
    EXPECT_EQ(f("D")->asString(), "2024/03/05");
    f("F")->setAsString("2,25");
    EXPECT_EQ(f("F")->asFloat(), 2.25);
    EXPECT_EQ(f("F")->asString(), "2,25");
    f("C")->setAsFloat(-1234567.891);
    // Currency shows two decimals, so .891 becomes ,89, and the minus sign goes before the
    // currency symbol.
    EXPECT_EQ(f("C")->displayText(), "-$1.234.567,89");
}

TEST(NumberFormat, Patterns)
{
    const FormatSettings fs;
    // Semicolons divide a pattern into sections for positive, negative and zero values. With two
    // decimals -0.001 rounds to zero and must lose its sign. '#' leaves out a digit that is not
    // needed, so 0.5 gives ".5", while '0' pads, so 7 under "000" gives "007". Text in single
    // quotes is copied without the quotes.
    const struct {
        const char* pattern;
        double value;
        const char* expected;
    } cases[] = {
        {"#,##0.00", 1234.5, "1,234.50"},
        {"#,##0.00", -0.001, "0.00"},
        {"#,##0.00", -1234.5, "-1,234.50"},
        {"0.0;(0.0)", -2, "(2.0)"},
        {"0.0;(0.0);'cero'", 0, "cero"},
        {"#.##", 0.5, ".5"},
        {"000", 7, "007"},
        {"#,##0", 1234567, "1,234,567"},
        {"0.## h", 2.25, "2.25 h"},
        {"'$' #,##0", 12, "$ 12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberFormat::format(c.pattern, c.value, fs), QString::fromUtf8(c.expected)) << c.pattern;
    EXPECT_EQ(NumberFormat::general(1e20, fs), "1E20");
    // In binary the sum is slightly above 0.3, and general must not show that trailing noise.
    EXPECT_EQ(NumberFormat::general(0.1 + 0.2, fs), "0.3");
}

// Numbers in the workstation's formats: Colombian Spanish where none is chosen, the
// separators of the chosen locale otherwise.
TEST(NumberFormat, WorkstationSeparators)
{
    const struct {
        QLocale locale;
        const char* grouped;
        const char* general;
    } cases[] = {
        {QLocale(QLocale::Spanish, QLocale::Colombia), "24.678.060", "3,4"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "24,678,060", "3.4"},
        {QLocale(QLocale::German, QLocale::Germany), "24.678.060", "3,4"},
    };
    for (const auto& c : cases) {
        const FormatSettings fs = FormatSettings().withNumbersOf(c.locale);
        // The comma in the pattern only asks for grouping; the character printed comes from the
        // settings, hence "24.678.060" for Colombia.
        EXPECT_EQ(NumberFormat::format("#,###", 24678060, fs), QString::fromUtf8(c.grouped)) << c.grouped;
        EXPECT_EQ(NumberFormat::general(3.4, fs), QString::fromUtf8(c.general));
    }
    // The C locale stands for no chosen language or country, so the fallback to Colombian Spanish
    // applies.
    qputenv("LC_ALL", "C");
    EXPECT_EQ(FormatSettings::workstationLocale(), QLocale(QLocale::Spanish, QLocale::Colombia));
    qunsetenv("LC_ALL");
}

TEST(NumberFormat, ReadsTheSessionsSeparators)
{
    const FormatSettings colombia = FormatSettings().withNumbersOf(QLocale(QLocale::Spanish, QLocale::Colombia));
    const FormatSettings plain;  // '.' decimals, ',' thousands
    FormatSettings spaceGrouped = colombia;
    spaceGrouped.thousandSeparator = QChar(' ');
    // Grouping is optional, but groups must have three digits when present: with Colombian
    // settings "1234,5" reads as 1234.5 while "1.23,4" is refused. A sign or a separator without
    // digits is no number.
    const struct {
        const FormatSettings* fs;
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {&colombia, "3,4", true, 3.4},
        {&colombia, "24.678.060", true, 24678060},
        {&colombia, "-1.234,5", true, -1234.5},
        {&colombia, "1234,5", true, 1234.5},
        {&colombia, "1,5E3", true, 1500},
        {&colombia, "3.4", false, 0},          // '.' groups here: not a decimal point
        {&colombia, "1.23,4", false, 0},       // a group of two
        {&colombia, "1,2,3", false, 0},
        {&colombia, "abc", false, 0},
        {&colombia, "4x0", false, 0},
        {&colombia, "-", false, 0},
        {&colombia, ",", false, 0},
        {&plain, "3.4", true, 3.4},
        {&plain, "24,678,060.25", true, 24678060.25},
        {&plain, "1,5", false, 0},
        {&spaceGrouped, "3.4", true, 3.4},      // '.' is free to be a decimal point
        {&spaceGrouped, "3,4", true, 3.4},
    };
    for (const auto& c : cases) {
        // The result is compared only when parse succeeds; nothing is asserted about what a
        // refused text leaves in d.
        double d = -1;
        EXPECT_EQ(NumberFormat::parse(QString::fromUtf8(c.text), *c.fs, &d), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(d, c.value) << c.text;
        }
    }
}

// What the user reads: Spanish texts naming the box's caption, with the translation a
// program installs at start-up.
TEST_F(FieldFixture, MessagesInSpanishNameTheBoxCaption)
{
    ASSERT_TRUE(Translations::install());
    // Removes the translation on every way out of the test, so that tests expecting English
    // messages are not affected. It is declared after the ASSERT because a failed install leaves
    // the test before this point.
    struct Uninstall {
        ~Uninstall() { Translations::uninstall(); }
    } uninstall;
    // The second row has no caption and so names this label. Fields without a label are named by
    // their field name, as 'SM' is.
    f("F")->setDisplayLabel("Horas");
    // The wording for DT depends on the text typed: "31/02/2026" is reported as a bad date, and
    // the same day followed by 10:00 as a bad date and time.
    const struct {
        const char* field;
        const char* caption;
        const char* input;
        const char* message;
    } cases[] = {
        {"F", "Intensidad", "abc4x0", "'abc4x0' no es un número válido para el campo 'Intensidad'"},
        {"F", "", "abc4x0", "'abc4x0' no es un número válido para el campo 'Horas'"},
        {"SM", "", "1.5", "'1.5' no es un número entero válido para el campo 'SM'"},
        {"SM", "", "40000", "40000 no es un valor válido para el campo 'SM'. El rango permitido es de -32768 a 32767"},
        {"DT", "Fecha Inicial", "31/02/2026", "'31/02/2026' no es una fecha válida para el campo 'Fecha Inicial'"},
        {"DT", "", "31/02/2026 10:00", "'31/02/2026 10:00' no es una fecha y hora válida para el campo 'DT'"},
        {"D", "", "tomorrow", "'tomorrow' no es una fecha válida para el campo 'D'"},
        {"B", "", "maybe", "'maybe' no es un valor Sí/No válido para el campo 'B'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const TField::CaptionScope named(f(c.field), QString::fromUtf8(c.caption));
        try {
            f(c.field)->setAsString(QString::fromUtf8(c.input));
            // Unlike FAIL, this does not return, so the remaining rows still run.
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message().toStdString(), std::string(c.message));
        }
    }
    EXPECT_EQ(f("F")->displayName(), "Horas") << "the caption lasts as long as its scope";
}

TEST_F(FieldFixture, DisplayAndEditFormats)
{
    f("F")->setDisplayFormat("#,##0.00");
    f("F")->setEditFormat("0.000");
    f("F")->setAsFloat(1234.5);
    EXPECT_EQ(f("F")->displayText(), "1,234.50");
    // text uses the edit format and displayText the display format. DT below has no edit format,
    // so its text keeps the default layout with seconds.
    EXPECT_EQ(f("F")->text(), "1234.500");
    EXPECT_EQ(f("F")->asString(), "1234.5") << "asString ignores both formats";
    f("DT")->setDisplayFormat("dd-MM-yyyy HH:mm");
    f("DT")->setAsDateTime(QDateTime(QDate(2024, 7, 1), QTime(8, 30)));
    EXPECT_EQ(f("DT")->displayText(), "01-07-2024 08:30");
    EXPECT_EQ(f("DT")->text(), "01/07/2024 08:30:00");
    auto* b = static_cast<TBooleanField*>(f("B"));
    // The word for true comes before the semicolon and the word for false after it.
    b->setDisplayValues(QString::fromUtf8("Sí;No"));
    b->setAsString("n");
    EXPECT_EQ(b->displayText(), "No");
    EXPECT_FALSE(b->asBoolean());
    // The handler supplies both texts and is told which is wanted: display is true from
    // displayText and false from text. It can call asString because that does not go through the
    // handler; otherwise the call would never end.
    f("S")->OnGetText = [](TField* field, QString& text, bool display) {
        text = (display ? QStringLiteral("[%1]") : QStringLiteral("%1")).arg(field->asString());
    };
    f("S")->setAsString("ab");
    EXPECT_EQ(f("S")->displayText(), "[ab]");
    EXPECT_EQ(f("S")->text(), "ab");
}

TEST_F(FieldFixture, OnValidateSeesTheNewValueAndCanRejectIt)
{
    QStringList seen;
    f("I")->setAsInteger(5);
    // Set after the 5 is stored, so the first value it sees is 8.
    f("I")->OnValidate = [&](TField* field) {
        // During validation the field already reads as the incoming value, although that value is
        // kept only if the handler returns without throwing.
        seen << field->asString();
        if (field->asInteger() < 0)
            throw EDatabaseError("Debe ser positivo");
    };
    int changes = 0;
    f("I")->OnChange = [&](TField*) { ++changes; };
    f("I")->setAsInteger(8);
    EXPECT_THROW(f("I")->setAsInteger(-1), EDatabaseError);
    EXPECT_EQ(f("I")->asInteger(), 8) << "a rejected value keeps the old one";
    EXPECT_EQ(seen, (QStringList{"8", "-1"}));
    EXPECT_EQ(changes, 1) << "OnChange runs only for stored values";
}

TEST_F(FieldFixture, NullsReadAsNeutralValues)
{
    TField* i = f("I");
    EXPECT_TRUE(i->isNull());
    EXPECT_TRUE(var::isNull(i->value()));
    // A null reads the same as a stored 0 here, so only isNull can tell the two apart.
    EXPECT_EQ(i->asInteger(), 0);
    EXPECT_EQ(i->asString(), "");
    EXPECT_FALSE(i->asBoolean());
    EXPECT_FALSE(f("DT")->asDateTime().isValid());
    i->setAsInteger(3);
    i->clear();
    EXPECT_TRUE(i->isNull());
}

TEST_F(FieldFixture, ValuesConvertToTheFieldType)
{
    f("I")->setValue(2.5);
    EXPECT_EQ(f("I")->value(), QVariant(2)) << "halves round to even";
    f("F")->setValue(QDate(1899, 12, 31));
    EXPECT_EQ(f("F")->asFloat(), 1.0) << "dates as days since 1899-12-30";
    // The whole part counts days and the fraction is the time of day, so 45000.5 is noon on 15
    // March 2023.
    f("DT")->setAsFloat(45000.5);
    EXPECT_EQ(f("DT")->asDateTime(), QDateTime(QDate(2023, 3, 15), QTime(12, 0)));
    f("S")->setValue(12);
    EXPECT_EQ(f("S")->value(), QVariant(QStringLiteral("12")));
    // A date has no yes/no meaning, so the conversion throws rather than settling on false.
    EXPECT_THROW(f("B")->setValue(QDate(2020, 1, 1)), EConvertError);
}

TEST_F(FieldFixture, SettingOutsideEditRaises)
{
    ds.post();
    try {
        f("I")->setAsInteger(1);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), "QryTest: Dataset not in edit or insert mode");
    }
    // Back in edit mode, the next refusal can come only from the read-only flag. That flag belongs
    // to one field, so S can still be modified.
    ds.edit();
    f("I")->setReadOnly(true);
    EXPECT_THROW(f("I")->setAsInteger(1), EDatabaseError);
    EXPECT_FALSE(f("I")->canModify());
    EXPECT_TRUE(f("S")->canModify());
}

TEST(FormatSettingsParse, DateTextsInTheSessionOrder)
{
    FormatSettings fs;
    // The parts follow the order of the format, whether '/', '-' or '.' divides them. Of the
    // two-digit years, 49 becomes 2049 and 50 becomes 1950. An impossible day, a fourth part or a
    // stray letter yields an invalid QDate, not an exception.
    const struct {
        const char* format;
        const char* text;
        QDate expected;
    } cases[] = {
        {"dd/MM/yyyy", "1/2/2024", QDate(2024, 2, 1)},
        {"dd/MM/yyyy", "01-02-49", QDate(2049, 2, 1)},
        {"dd/MM/yyyy", "01-02-50", QDate(1950, 2, 1)},
        {"MM/dd/yyyy", "1/2/2024", QDate(2024, 1, 2)},
        {"yyyy/MM/dd", "2024.12.31", QDate(2024, 12, 31)},
        {"dd/MM/yyyy", "31/4/2024", QDate()},
        {"dd/MM/yyyy", "1/2/3/4", QDate()},
        {"dd/MM/yyyy", "1a/2/2024", QDate()},
    };
    for (const auto& c : cases) {
        fs.dateFormat = c.format;
        EXPECT_EQ(fs.parseDate(c.text), c.expected) << c.format << " " << c.text;
    }
}

} // namespace
