/*
 * Checks how named queries are saved, loaded, renamed and removed as files in a folder per form.
 * The fixture redirects the home folder to a temporary one, so the tests start with no stored
 * queries. Several tests also read or write the files directly, which pins the format on disk and
 * not just the round trip. Operations that cannot be carried out are expected to throw EInOutError
 * and to leave the stored queries as they were.
 */
#include "qbe/builder/QbeSavedQueries.h"

#include "platform/core/Exception.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// The label is left empty. The SQL name matters most here, as it is the key under which a
// condition is stored, for example "Z.RMT_ZELC=between 1 and 5".
QbeFieldDescriptor row(const char* sqlName, QChar type, const QString& condition = {})
{
    QbeFieldDescriptor d;
    d.sqlName = QString::fromUtf8(sqlName);
    d.fieldName = d.sqlName.section(u'.', -1);
    d.type = type;
    d.condition = condition;
    return d;
}

// A file that cannot be opened reads as empty, so a missing file shows up as a failed content
// check in the calling test.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class QbeSavedQueriesTest : public ::testing::Test {
protected:
    // Has to happen before a test uses the saved queries, because their folder lies under this
    // home.
    void SetUp() override { home.useAsTarvelHome(); }

    // Each row tries something different: a quote inside the value, an untouched date placeholder,
    // blanks at both ends, a name that is a function call with an equals sign in the value, and no
    // condition at all.
    QbeFieldDescriptors rows() const
    {
        return {row("Z.NOM_CURS", QbeFieldDescriptor::Text, QStringLiteral("O'Neil")),
                row("Z.FEC_INIC", QbeFieldDescriptor::Date, QStringLiteral("dd/mm/yyyy")),
                row("Z.RMT_ZELC", QbeFieldDescriptor::Other, QStringLiteral("  between 1 and 5 ")),
                row("UPPER(E.NOM_EMPL)", QbeFieldDescriptor::Text, QStringLiteral("= 'ANA'")),
                row("Z.OBS_ERVA", QbeFieldDescriptor::Memo)};
    }

    TempDir home;
};

TEST_F(QbeSavedQueriesTest, FolderIsPerFormUnderTheSuiteTree)
{
    QbeSavedQueries saved(QStringLiteral("TFrmBiZelcu"));
    EXPECT_EQ(QDir::cleanPath(saved.folder()), QDir::cleanPath(home.path() + QStringLiteral("/Consultas/TFrmBiZelcu")));
    EXPECT_TRUE(saved.names().isEmpty());
    EXPECT_EQ(saved.newName(), QStringLiteral("SQL001"));
}

TEST_F(QbeSavedQueriesTest, RoundTripLeavesConditionsUnchanged)
{
    QbeSavedQueries saved(QStringLiteral("TFrmBiZelcu"));
    const QStringList order = {QStringLiteral("Z.NOM_CURS - ASC"), QStringLiteral("Z.FEC_INIC - DESC")};
    saved.save(QStringLiteral("SQL001"), rows(), order);
    // Kept to be compared byte for byte with the file written by the second save.
    const QByteArray written = readAll(saved.fileName(QStringLiteral("SQL001")));
    EXPECT_TRUE(written.contains("[SQL]")) << written.constData();
    EXPECT_TRUE(written.contains("Z.RMT_ZELC=between 1 and 5\n")) << written.constData();
    EXPECT_FALSE(written.contains("Z.OBS_ERVA")) << "empty conditions are not stored";
    EXPECT_TRUE(written.contains("[ORDER]\n0=Z.NOM_CURS - ASC\n1=Z.FEC_INIC - DESC")) << written.constData();

    // Every row starts with an old text, so the comparison below also proves that load() empties
    // rows which have no key in the file, such as Z.OBS_ERVA.
    QbeFieldDescriptors loaded = rows();
    for (QbeFieldDescriptor& d : loaded)
        d.condition = QStringLiteral("stale");
    EXPECT_EQ(saved.load(QStringLiteral("SQL001"), loaded, QStringLiteral("dd/mm/yyyy")), order);
    QbeFieldDescriptors expected = rows();
    // The blanks around this condition were dropped when it was saved, so it is the one row that
    // comes back different from rows().
    expected[2].condition = QStringLiteral("between 1 and 5");
    EXPECT_EQ(loaded, expected);

    // Loading and saving again writes the same file.
    saved.save(QStringLiteral("SQL001"), loaded, order);
    EXPECT_EQ(readAll(saved.fileName(QStringLiteral("SQL001"))), written);
}

TEST_F(QbeSavedQueriesTest, LoadRepairsPlaceholdersAndLineBreaksInTheFile)
{
    QbeSavedQueries saved(QStringLiteral("TFrmBiZelcu"));
    // Nothing has been saved yet, so the folder is created by hand before the file is written into
    // it.
    QDir().mkpath(saved.folder());
    QFile f(saved.folder() + QStringLiteral("/Vieja.KQB"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The ORDER keys are written as 1 before 0 on purpose: the sort items must come back by key
    // number, not by their place in the file.
    f.write("[SQL]\nZ.NOM_CURS=excel\r\r basico\nZ.FEC_INIC=01/mm/2024\n[ORDER]\n1=B - DESC\n0=A - ASC\n");
    // Closing flushes the text to disk; load() would otherwise read the file before it is
    // complete.
    f.close();

    EXPECT_EQ(saved.names(), QStringList{QStringLiteral("Vieja")});
    QbeFieldDescriptors loaded = rows();
    EXPECT_EQ(saved.load(QStringLiteral("Vieja"), loaded, QStringLiteral("dd/mm/yyyy")),
              (QStringList{"A - ASC", "B - DESC"}));
    // The two carriage returns become one blank, which makes two together with the blank that
    // followed them.
    EXPECT_EQ(loaded[0].condition, QStringLiteral("excel  basico"));
    // One leftover placeholder part is enough: "01/mm/2024" is replaced as a whole by the date
    // format passed to load().
    EXPECT_EQ(loaded[1].condition, QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(loaded[2].condition, QString()) << "rows without a key are emptied";
    // Loading also writes the repaired text back, so the file is read again here.
    const QByteArray after = readAll(f.fileName());
    EXPECT_TRUE(after.contains("Z.NOM_CURS=excel  basico\n")) << after.constData();
    EXPECT_TRUE(after.contains("Z.FEC_INIC=dd/mm/yyyy\n")) << after.constData();
}

TEST_F(QbeSavedQueriesTest, NewNamesCountTheQueriesAndSkipTakenNames)
{
    QbeSavedQueries saved(QStringLiteral("TFrmBiZelcu"));
    saved.save(saved.newName(), rows(), {});
    // newName() looks at what is stored, so it has to be called again after each save; the first
    // call gave SQL001 and this one gives SQL002.
    saved.save(saved.newName(), rows(), {});
    EXPECT_EQ(saved.names(), (QStringList{"SQL001", "SQL002"}));
    saved.remove(QStringLiteral("SQL001"));
    // One query left, but SQL002 is taken: the next free number follows.
    EXPECT_EQ(saved.newName(), QStringLiteral("SQL003"));
}

TEST_F(QbeSavedQueriesTest, RenameAndRemoveReportFailures)
{
    QbeSavedQueries saved(QStringLiteral("TFrmBiZelcu"));
    saved.save(QStringLiteral("SQL001"), rows(), {});
    saved.save(QStringLiteral("SQL002"), rows(), {});
    // The returned name is the one really used, without the blanks at its ends.
    EXPECT_EQ(saved.rename(QStringLiteral("SQL001"), QStringLiteral("  Cursos de Excel ")), QStringLiteral("Cursos de Excel"));
    EXPECT_EQ(saved.names(), (QStringList{"Cursos de Excel", "SQL002"}));
    // A refused rename must not touch either file, which the list of names confirms after both
    // attempts.
    EXPECT_THROW(saved.rename(QStringLiteral("SQL002"), QStringLiteral("Cursos de Excel")), EInOutError);
    EXPECT_THROW(saved.rename(QStringLiteral("SQL002"), QStringLiteral("../SQL002")), EInOutError);
    EXPECT_EQ(saved.names(), (QStringList{"Cursos de Excel", "SQL002"}));
    // A change of case alone renames the file itself.
    EXPECT_EQ(saved.rename(QStringLiteral("SQL002"), QStringLiteral("Sql002")), QStringLiteral("Sql002"));
    EXPECT_EQ(saved.names(), (QStringList{"Cursos de Excel", "Sql002"}));
    EXPECT_THROW(saved.rename(QStringLiteral("SQL009"), QStringLiteral("Otra")), EInOutError);
    EXPECT_THROW(saved.remove(QStringLiteral("SQL009")), EInOutError);
    QbeFieldDescriptors none;
    // The list of rows is empty, so the exception can come only from the missing file.
    EXPECT_THROW(saved.load(QStringLiteral("SQL009"), none, QString()), EInOutError);
}

TEST(QbeSavedQueriesNames, UserNamesMustStayInTheFolder)
{
    // The accepted text is the name after trimming, which is why "  SQL001 " is expected back as
    // "SQL001" and a name of blanks is refused like an empty one.
    struct Case {
        const char* name;
        const char* accepted; // nullptr: refused
    };
    const Case cases[] = {
        {"Mis cursos", "Mis cursos"},
        {"  SQL001 ", "SQL001"},
        {"Capacitación 2024", "Capacitación 2024"},
        {"", nullptr},
        {"   ", nullptr},
        {"..", nullptr},
        {".oculta", nullptr},
        {"../../Version/Textos", nullptr},
        {"a/b", nullptr},
        {"a\\b", nullptr},
        {"c:consulta", nullptr},
        {"a\nb", nullptr},
        {"a\tb", nullptr},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        if (c.accepted)
            EXPECT_EQ(QbeSavedQueries::checkedName(name), QString::fromUtf8(c.accepted)) << c.name;
        else
            EXPECT_THROW(QbeSavedQueries::checkedName(name), EInOutError) << c.name;
    }
}

} // namespace
