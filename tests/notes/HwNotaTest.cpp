// libHwNota.so as the notes window meets it: opened with dlopen and called with the notes
// window's statement and a data table (the module's own over the in-process server, or a
// scripted one); the print lands in the PDF file the environment names.
#include "NotesFixture.h"

#include "data/CompanionDataLink.h"
#include "notes/NotesQuery.h"
#include "PdfText.h"
#include "ScriptedCompanionData.h"
#include "tarvel/HwNota.h"

#include <QFile>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Gives the string's own zero-terminated buffer without a copy, so the QString must live as long
// as the pointer is used. A temporary is fine as an argument, because it lasts until the full call
// expression ends.
const char16_t* w(const QString& s)
{
    return reinterpret_cast<const char16_t*>(s.utf16());
}

// What a call writes on the standard error stream.
class StandardErrorCapture {
public:
    // Swaps file descriptor 2 and not just the C++ stream, so text written by the loaded library
    // is caught whichever way it reaches standard error.
    explicit StandardErrorCapture(const QString& file) : m_file(file)
    {
        // Text buffered before the capture must go to the old target, not into the file.
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        const int fd = open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDERR_FILENO);
        // Descriptor 2 now refers to the file as well, so the first descriptor is no longer
        // needed.
        close(fd);
    }
    ~StandardErrorCapture() { restore(); }
    // Ends the capture before reading, so one object serves for one reading; text written
    // afterwards goes to the real stream. A file that cannot be opened gives an empty string.
    QString text()
    {
        restore();
        QFile f(m_file);
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

private:
    void restore()
    {
        // A negative value marks the stream as already given back, so the destructor does nothing
        // after text() has run.
        if (m_saved < 0)
            return;
        // Flushed while descriptor 2 still points to the file; one line later the rest of the
        // captured text would go to the real stream.
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }
    QString m_file;
    int m_saved = -1;
};

} // namespace

// Loads the library for each test and sends its print to a file in a temporary folder. The fixture
// is built anew per test, so no PDF exists at the start, and the tests that expect none rely on
// that.
class HwNotaTest : public NotesFixture {
protected:
    void SetUp() override
    {
        NotesFixture::SetUp();
        handle = dlopen(TARVEL_HWNOTA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(handle) << dlerror();
        print = reinterpret_cast<HwImprimirNotaFunction>(dlsym(handle, "PImprimirNota"));
        ASSERT_TRUE(print);
        ASSERT_TRUE(out.isValid());
        pdf = out.filePath(QStringLiteral("notas.pdf"));
        // Set before any call to print, as the target path is not among the call's arguments.
        qputenv("TARVEL_HWNOTA_PDF", pdf.toLocal8Bit());
    }
    void TearDown() override
    {
        // Removed so that no later test in this process prints into the deleted folder.
        qunsetenv("TARVEL_HWNOTA_PDF");
        if (handle)
            dlclose(handle);
        NotesFixture::TearDown();
    }
    // The printed text, all white space taken out.
    QString printedText() const { return PdfText::squeezed(PdfText::lines(pdf).join(u'\n')); }

    void* handle = nullptr;
    HwImprimirNotaFunction print = nullptr;
    QTemporaryDir out;
    QString pdf;
};

// Two notes are stored on the same form for different users, so only the user part of the
// statement can keep the second one out of the print.
TEST_F(HwNotaTest, WritesThePdfOfTheNotesShown)
{
    const QString form = freshForm();
    storeNote({form, 1, QStringLiteral("TARVEL"), QStringLiteral("U"), QString(), QString(), QStringLiteral("Impresa")});
    storeNote({form, 2, QStringLiteral("OTRO"), QStringLiteral("U"), QString(), QString(), QStringLiteral("Ajena")});
    const NotesScope scope{form, QStringLiteral("TARVEL"), QString(), QString()};
    const QString sql = NotesQuery::list(scope).sql;
    // A null QString still yields a pointer to a terminating zero, so the library gets empty
    // strings here and no null pointers.
    const QString none;
    const CompanionDataLink link(connection.get());
    ASSERT_EQ(print(nullptr, link.data(), w(scope.user), w(form), w(none), w(none), w(none), w(sql)), 0);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The five bytes that open every PDF file; together with the size check they rule out an empty
    // or broken print before the text is read.
    EXPECT_TRUE(file.read(5).startsWith("%PDF-"));
    EXPECT_GT(file.size(), 500);
    const QString text = printedText();
    EXPECT_TRUE(text.contains(QStringLiteral("1.Impresa"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("02/05/202409:00:00"))) << "the note's date, " << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Ajena"))) << "another user's note";
}

// Result 1 stands for a data table that cannot be used, and 2 for a statement with a parameter the
// call's arguments do not supply. Neither may leave a file behind.
TEST_F(HwNotaTest, RefusesWhatItCannotPrint)
{
    struct Case {
        const char* name;
        const TarvelCompanionData* data;
        QString sql;
        int result;
    };
    const CompanionDataLink link(connection.get());
    // A table of an interface version before the first, and one from a build whose table
    // was shorter than the calls the library makes.
    TarvelCompanionData notATable = *link.data();
    // Version and size are changed on copies, so the link's own table stays valid for the last
    // case.
    notATable.version = 0;
    TarvelCompanionData shorter = *link.data();
    // Ends the table right before applyUpdates, so that entry lies outside the size the table
    // claims.
    shorter.size = uint32_t(offsetof(TarvelCompanionData, applyUpdates));
    const QString form = freshForm();
    const QString listSql = NotesQuery::list({form, QStringLiteral("TARVEL"), QString(), QString()}).sql;
    const Case cases[] = {
        {"no connection", nullptr, listSql, 1},
        {"another object", &notATable, listSql, 1},
        {"a shorter table", &shorter, listSql, 1},
        {"a parameter the scope cannot give", link.data(), QStringLiteral("SELECT * FROM GN_NOTAS WHERE RMT_NOTA = :OTRO"), 2},
    };
    const QString none;
    for (const Case& c : cases) {
        EXPECT_EQ(print(nullptr, c.data, w(QStringLiteral("TARVEL")), w(form), w(none), w(none), w(none), w(c.sql)), c.result)
            << c.name;
        // The cases share one path, so a stray print would also fail each case after it; the first
        // name reported is the one to look at.
        EXPECT_FALSE(QFile::exists(pdf)) << c.name;
    }
}

// A scripted table records what the library asks for, so the provider, the statement and the bound
// values can be compared exactly without a server.
TEST_F(HwNotaTest, BindsTheScopeToTheStatementsParameters)
{
    // One field and no rows: the call must still succeed and print the text for an empty list.
    ScriptedCompanionData data({QStringLiteral("TEM_NOTA")}, {});
    // Mixed case on purpose, to tell the values that get upper-cased from the one that is passed
    // on as given.
    const NotesScope scope{QStringLiteral("FrmBiZelcu"), QStringLiteral("tarvel"), QStringLiteral("cod_empl"),
                           QStringLiteral("ab-1")};
    // The added condition brings in FORM_EXAC, so the statement now uses all five parameters the
    // scope can give.
    const QString sql = NotesQuery::list(scope).sql + QStringLiteral(" OR FOR_NOTA = :FORM_EXAC");
    ASSERT_EQ(print(nullptr, data.data(), w(scope.user), w(scope.form), w(scope.field), w(scope.value), w(QString()), w(sql)),
              0);
    EXPECT_EQ(data.provider, QStringLiteral("DtsPGnNotas"));
    EXPECT_EQ(data.commandText, sql);
    // Four values arrive in upper case, such as "tarvel" as "TARVEL" and "ab-1" as "AB-1".
    // FORM_EXAC alone keeps the form's own spelling, so "FrmBiZelcu" is bound twice in two forms.
    const QMap<QString, QString> expected{{QStringLiteral("FORM"), QStringLiteral("FRMBIZELCU")},
                                          {QStringLiteral("USUA"), QStringLiteral("TARVEL")},
                                          {QStringLiteral("CAMP"), QStringLiteral("COD_EMPL")},
                                          {QStringLiteral("VALO"), QStringLiteral("AB-1")},
                                          {QStringLiteral("FORM_EXAC"), QStringLiteral("FrmBiZelcu")}};
    EXPECT_EQ(data.bound, expected);
    EXPECT_EQ(data.openStatements, 0) << "the statement is closed before the call returns";
    EXPECT_TRUE(printedText().contains(QStringLiteral("Nohaynotas.")));
}

// All of these tables pass the first check, so the failure comes later and the result is 3. The
// reason must reach standard error in the provider's own words.
TEST_F(HwNotaTest, ReportsAProviderErrorInsteadOfPrinting)
{
    const QString form = freshForm();
    const QString listSql = NotesQuery::list({form, QStringLiteral("TARVEL"), QString(), QString()}).sql;
    // Fails when the statement is prepared, while the next table lets that pass and fails on
    // opening; the two stages must report alike.
    ScriptedCompanionData refusesToPrepare({}, {});
    refusesToPrepare.failAt(ScriptedCompanionData::FailAt::Prepare, QStringLiteral("Proveedor DtsPGnNotas no disponible"));
    ScriptedCompanionData failsToOpen({}, {});
    failsToOpen.failAt(ScriptedCompanionData::FailAt::Open, QStringLiteral("tabla GN_NOTAS bloqueada"));
    const CompanionDataLink link(connection.get());
    // The link has a complete table but no connection behind it, which gives result 3 here and not
    // the 1 of a null table.
    const CompanionDataLink noConnection(nullptr);
    const struct {
        const char* name;
        const TarvelCompanionData* data;
        QString sql;
        QString message;
    } cases[] = {
        {"the provider refuses the statement", refusesToPrepare.data(), listSql,
         QStringLiteral("Proveedor DtsPGnNotas no disponible")},
        {"the statement fails on the server", failsToOpen.data(), listSql, QStringLiteral("tabla GN_NOTAS bloqueada")},
        {"a statement the server cannot run", link.data(), QStringLiteral("SELECT NO_EXISTE FROM GN_NOTAS WHERE FOR_NOTA = :FORM"),
         QStringLiteral("NO_EXISTE")},
        {"the connection is gone", noConnection.data(), listSql, QStringLiteral("No connection")},
    };
    for (const auto& c : cases) {
        // A new capture per case truncates the file, so a message left from the previous case
        // cannot satisfy this one.
        StandardErrorCapture captured(out.filePath(QStringLiteral("stderr.txt")));
        EXPECT_EQ(print(nullptr, c.data, w(QStringLiteral("TARVEL")), w(form), w(QString()), w(QString()), w(QString()),
                        w(c.sql)),
                  3)
            << c.name;
        // Also gives standard error back before the checks below report anything.
        const QString said = captured.text();
        EXPECT_TRUE(said.contains(QStringLiteral("No fue posible imprimir las notas"))) << c.name << ": " << said.toStdString();
        EXPECT_TRUE(said.contains(c.message)) << c.name << ": " << said.toStdString();
        EXPECT_FALSE(QFile::exists(pdf)) << c.name;
    }
}

// The same set-up under its own suite name, for the layout of the report.
class NotesReportTest : public HwNotaTest {};

TEST_F(NotesReportTest, ShowsEachNoteAndTheAlertDataOfAlerts)
{
    // The values in the rows below follow this order. Both rows leave DES_NOT1 empty and differ in
    // ALE_NOTA, which marks just the first one as an alert.
    const QStringList fields{QStringLiteral("TEM_NOTA"), QStringLiteral("ALE_NOTA"), QStringLiteral("PRI_ALER"),
                             QStringLiteral("TIP_ALER"), QStringLiteral("DES_NOT1"), QStringLiteral("LIT_NOTA"),
                             QStringLiteral("RMT_NOTA")};
    const QString memo = QStringLiteral("línea 1\nlínea 2");
    // The priority "0" is expected to print as Alta, and the type "G" of the second note as
    // Genérica.
    ScriptedCompanionData notes(fields, {{QStringLiteral("Revisar <contrato>"), QStringLiteral("S"), QStringLiteral("0"),
                                          QStringLiteral("U"), QString(), memo, QStringLiteral("1")},
                                         {QStringLiteral("Llamar"), QStringLiteral("N"), QString(), QStringLiteral("G"),
                                          QString(), memo, QStringLiteral("2")}});
    const QString sql = NotesQuery::list({QStringLiteral("FrmBiZelcu"), QStringLiteral("TARVEL"), QStringLiteral("COD_EMPL"),
                                          QStringLiteral("1001")})
                            .sql;
    ASSERT_EQ(print(nullptr, notes.data(), w(QStringLiteral("TARVEL")), w(QStringLiteral("FrmBiZelcu")),
                    w(QStringLiteral("COD_EMPL")), w(QStringLiteral("1001")), w(QString()), w(sql)),
              0);
    // Squeezed line by line, so the line borders survive for the last check. The joined text below
    // is squeezed once more, which makes the other checks independent of where the report wraps.
    QStringList lines;
    for (const QString& line : PdfText::lines(pdf))
        lines << PdfText::squeezed(line);
    const QString text = PdfText::squeezed(lines.join(u'\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("FrmBiZelcu-COD_EMPL:1001"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Revisar<contrato>"))) << "shown as text, not taken as markup";
    EXPECT_TRUE(text.contains(QStringLiteral("Llamar")));
    EXPECT_EQ(text.count(QStringLiteral("PrioridadAlerta")), 1) << "only the alert shows its alert data";
    EXPECT_TRUE(text.contains(QStringLiteral("Alta")));
    EXPECT_TRUE(text.contains(QStringLiteral("Genérica")));
    // Matches a whole line and not a part of one; a miss gives -1, and the assertion stops there
    // because -1 + 1 would compare the first line of the report.
    const qsizetype first = lines.indexOf(QStringLiteral("línea1"));
    ASSERT_GE(first, 0) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines.value(first + 1), QStringLiteral("línea2")) << "the free text keeps its line breaks";
}
