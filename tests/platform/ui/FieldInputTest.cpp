// What the boxes bound to fields let the user type: numbers by the field's type in the
// session's separators, dates through a mask of the session's date format, and the usual
// editing keys (Ctrl+A, Delete, paste) in every box.
#include "platform/db/FormatSettings.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/ui/FieldInput.h"
#include "platform/ui/TDBEdit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Holds one posted record and hands out edit boxes bound to its fields. The session's format is
// set before any box exists, and each test gets a fresh dataset, source and window.
class FieldInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Colombian Spanish writes a decimal comma and a thousands dot, which is why the tests
        // type 4,5 and -1.234,5. The date format is set apart from the numbers.
        FormatSettings fs = FormatSettings().withNumbersOf(QLocale(QLocale::Spanish, QLocale::Colombia));
        fs.dateFormat = QStringLiteral("dd/MM/yyyy");
        FormatSettings::setCurrent(fs);
        ds.fieldDefs() = FieldDefs{
            FieldDef{"COD_EMPR", FieldType::Smallint, 0},
            FieldDef{"NUM_HORA", FieldType::Float, 0},
            FieldDef{"FEC_INIC", FieldType::DateTime, 0},
            FieldDef{"ACT_HORA", FieldType::DateTime, 0},
            FieldDef{"NOM_CURS", FieldType::String, 20},
        };
        ds.createDataSet();
        ds.append();
        ds.fieldByName("COD_EMPR")->setAsInteger(1);
        ds.fieldByName("NUM_HORA")->setAsFloat(40);
        ds.fieldByName("FEC_INIC")->setAsDateTime(QDateTime(QDate(2026, 3, 15), QTime(0, 0)));
        // FEC_INIC holds midnight and ACT_HORA a time of day. Both are DateTime fields, and this
        // difference in value is what gives the first a date mask and leaves the second without
        // one.
        ds.fieldByName("ACT_HORA")->setAsDateTime(QDateTime(QDate(2026, 12, 25), QTime(2, 22, 37)));
        ds.post();
        source.setDataSet(&ds);
    }
    // The current settings outlive the fixture, so the defaults go back in or later tests would
    // read numbers and dates in this format.
    void TearDown() override { FormatSettings::setCurrent(FormatSettings{}); }

    // The window is the parent and deletes the box, unless a test deletes it sooner.
    TDBEdit* box(const char* field)
    {
        auto* e = new TDBEdit(&window);
        e->setObjectName(QString::fromLatin1(field));
        e->setDataSource(&source);
        e->setDataField(QString::fromLatin1(field));
        return e;
    }
    static void retype(TDBEdit* e, const QString& keys)
    {
        // Selecting everything lets the first accepted key replace the old text. A refused key
        // replaces nothing, so "abc" in a box showing 40 leaves 40.
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(e, keys);
    }

    // Members are destroyed in reverse order: the window goes first with its boxes, then the
    // source, then the dataset they were bound to.
    TClientDataSet ds;
    TDataSource source;
    QWidget window;
};

TEST_F(FieldInputTest, NumberBoxesRefuseLettersWhileTyping)
{
    const struct {
        const char* field;
        const char* keys;
        const char* shown;
    } cases[] = {
        {"NUM_HORA", "abc", "40"},        // refused: the value stays
        {"NUM_HORA", "4x,5", "4,5"},      // the letter alone is dropped
        {"NUM_HORA", "-1.234,5", "-1.234,5"},
        {"NUM_HORA", "1,2,3", "1,23"},    // one decimal separator
        {"COD_EMPR", "12,5", "125"},      // no decimals in an integer
        {"COD_EMPR", "1234567", "12345"}, // a small integer holds five digits
        {"NOM_CURS", "abc", "abc"},       // text boxes take anything
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.keys);
        TDBEdit* e = box(c.field);
        retype(e, QString::fromUtf8(c.keys));
        EXPECT_EQ(e->text().toStdString(), std::string(c.shown));
        // Drops what the case typed, so the next box starts from the posted record: NUM_HORA shows
        // 40 again after a case that left 4,5.
        ds.cancel();
        delete e;
    }
}

TEST_F(FieldInputTest, KeypadDecimalKeyTypesTheSessionsSeparator)
{
    TDBEdit* e = box("NUM_HORA");
    retype(e, QStringLiteral("3"));
    // The key sent is a period with the keypad modifier, yet the box must show the session's
    // comma: 3, keypad period, 4 gives 3,4.
    QTest::keyClick(e, Qt::Key_Period, Qt::KeypadModifier);
    QTest::keyClicks(e, QStringLiteral("4"));
    EXPECT_EQ(e->text(), QStringLiteral("3,4"));
    // Return writes the text into the field, so the value can be read without moving the focus.
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(ds.fieldByName("NUM_HORA")->asFloat(), 3.4);
}

TEST_F(FieldInputTest, DateBoxesTakeADateThroughTheMask)
{
    EXPECT_EQ(FieldInput::dateMask(QStringLiteral("dd/MM/yyyy")), QStringLiteral("99/99/9999;_"));
    // A single M or d still gets two places, since a month or day can have two digits. In a Qt
    // mask the part after the semicolon is the character shown for an empty place.
    EXPECT_EQ(FieldInput::dateMask(QStringLiteral("yyyy-M-d")), QStringLiteral("9999-99-99;_"));
    EXPECT_EQ(FieldInput::dateMask(QStringLiteral("dd.MM.yy")), QStringLiteral("99.99.99;_"));

    TDBEdit* start = box("FEC_INIC");
    TDBEdit* stamp = box("ACT_HORA");
    EXPECT_EQ(start->inputMask(), QStringLiteral("99/99/9999;_"));
    EXPECT_TRUE(stamp->inputMask().isEmpty()) << "a value with its time is no date box";
    EXPECT_EQ(stamp->text(), QStringLiteral("25/12/2026 02:22:37"));

    // The letters fit no place in the mask and drop out. The digits left, 20042027, fill day,
    // month and year, and the separators are stepped over.
    retype(start, QStringLiteral("2a0b0c42027"));
    EXPECT_EQ(start->text(), QStringLiteral("20/04/2027"));
    QTest::keyClick(start, Qt::Key_Return);
    EXPECT_EQ(ds.fieldByName("FEC_INIC")->asDateTime(), QDateTime(QDate(2027, 4, 20), QTime(0, 0)));

    // Emptied with Ctrl+A and Delete: the field becomes null, not "//".
    QTest::keyClick(start, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(start, Qt::Key_Delete);
    // displayText shows the mask's blanks, which tells an emptied box from one that still holds
    // digits.
    EXPECT_EQ(start->displayText(), QStringLiteral("__/__/____"));
    QTest::keyClick(start, Qt::Key_Return);
    EXPECT_TRUE(ds.fieldByName("FEC_INIC")->isNull());

    // Pasted over the selection.
    QGuiApplication::clipboard()->setText(QStringLiteral("01/02/2026"));
    QTest::keyClick(start, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(start, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(start->text(), QStringLiteral("01/02/2026"));
    QTest::keyClick(start, Qt::Key_Return);
    EXPECT_EQ(ds.fieldByName("FEC_INIC")->asDateTime().date(), QDate(2026, 2, 1));
    ds.cancel();
}

TEST_F(FieldInputTest, CaptionOfTheBoxIsItsBuddyLabel)
{
    TDBEdit* hours = box("NUM_HORA");
    auto* label = new QLabel(QStringLiteral("&Intensidad:"), &window);
    // Without a buddy label there is no caption. Once linked, "&Intensidad:" loses both its
    // shortcut mark and its colon.
    EXPECT_TRUE(FieldInput::caption(hours).isEmpty());
    label->setBuddy(hours);
    EXPECT_EQ(FieldInput::caption(hours), QStringLiteral("Intensidad"));
}

} // namespace
