/*
 * Checks the form that attaches files to a course record, from its naming rules up to rows posted
 * to a server. The plain tests call static helpers and the copy decision directly, with temporary
 * folders or an in-memory data set. The SlArconServer tests share one in-process server, and each
 * builds its own form, connection and course record. There a test appends a row, chooses a file
 * through a scripted dialog and posts; the post triggers the copy into the company folder. What
 * landed on disk, in the row and in the recorded dialogs is then compared.
 */
#include "module/TFrmSlArcon.h"

#include "appserver/core/LocalAppServer.h"
#include "data/SClientDataSet.h"
#include "data/TCustomRemoteServer.h"
#include "session/TSessionContext.h"
#include "platform/core/Clock.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/core/Variant.h"
#include "platform/db/TClientDataSet.h"
#include "platform/ui/TColumn.h"
#include "platform/ui/TDBGridColumns.h"
#include "platform/ui/TDBNavigator.h"
#include "components/TKNavegador.h"
#include "components/TTarvelDBgrid.h"
#include "support/TempDir.h"
#include "support/FixedConnection.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// One row drives both directions: company, employee and chosen path give the stored name, and the
// stored name gives back the real one. The strings are UTF-8 bytes, so the test decodes them with
// fromUtf8 before comparing.
struct NameCase {
    int company;
    const char* employee;
    const char* chosen;
    const char* stored;
    const char* real; // what GetRealDataFile gives back
};

// A stored name is company, "_BI_ZELCU_", employee, "_" and the upper-cased last part of the path.
// Company 12, employee A-7 and "C:\Docs\Informe Final.docx" give "12_BI_ZELCU_A-7_INFORME
// FINAL.DOCX", so a backslash has to count as a separator on a platform that uses "/" too.
// Upper-casing also covers letters outside ASCII, as the ñ row shows.
const NameCase kNameCases[] = {
    {1, "1020", "/home/ana/docs/acta.pdf", "1_BI_ZELCU_1020_ACTA.PDF", "ACTA.PDF"},
    {12, "A-7", "C:\\Docs\\Informe Final.docx", "12_BI_ZELCU_A-7_INFORME FINAL.DOCX", "INFORME FINAL.DOCX"},
    {3, "55", "notas.txt", "3_BI_ZELCU_55_NOTAS.TXT", "NOTAS.TXT"},
    // Underscores of the file's own name survive the round trip.
    {1, "9", "/tmp/mi_archivo_v2.pdf", "1_BI_ZELCU_9_MI_ARCHIVO_V2.PDF", "MI_ARCHIVO_V2.PDF"},
    {2, "8", "/tmp/diseño.odt", "2_BI_ZELCU_8_DISEÑO.ODT", "DISEÑO.ODT"},
    {4, "7", "/tmp/.oculto", "4_BI_ZELCU_7_.OCULTO", ".OCULTO"},
};

TEST(SlArconNames, StoredNameAndRealNameOfChosenFiles)
{
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(c.chosen);
        const QString stored = TFrmSlArcon::storedFileName(c.company, QString::fromUtf8(c.employee), QString::fromUtf8(c.chosen));
        EXPECT_EQ(stored, QString::fromUtf8(c.stored));
        // The input is the name just computed, not the literal from the table, so this is a true
        // round trip. The real name stays upper-cased; the original capitals cannot be recovered
        // from it.
        EXPECT_EQ(TFrmSlArcon::GetRealDataFile(stored), QString::fromUtf8(c.real));
    }
}

TEST(SlArconNames, RealNameOfOtherValues)
{
    // The expected values fit a rule that drops up to four leading pieces, each ending in "_".
    // "1_BI_ZELCU_A_B_X.PDF" loses "1_", "BI_", "ZELCU_" and "A_", leaving "B_X.PDF". With fewer
    // underscores fewer pieces go: "SIN_GUIONES" keeps "GUIONES" and "NADA" stays whole. Null and
    // empty values give an empty name.
    const struct {
        QVariant value;
        const char* real;
    } cases[] = {
        {var::null(), ""},
        {QVariant(), ""},
        {QString(), ""},
        {QStringLiteral("SIN_GUIONES"), "GUIONES"},
        {QStringLiteral("NADA"), "NADA"},
        {QStringLiteral("1_BI_ZELCU_"), ""},
        // An employee code with "_" takes part of the name with it, as the rule says.
        {QStringLiteral("1_BI_ZELCU_A_B_X.PDF"), "B_X.PDF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(TFrmSlArcon::GetRealDataFile(c.value), QString::fromUtf8(c.real));
    }
}

TEST(SlArconNames, FileNamesStayInsideTheFolder)
{
    TempDir dir;
    // The file on disk has mixed capitals while names reach the form upper-cased, so the lookup
    // must ignore case and answer with the spelling found on disk.
    QFile existing(dir.file(QStringLiteral("Acta.pdf")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    EXPECT_EQ(TFrmSlArcon::fileInFolder(dir.path(), QStringLiteral("ACTA.PDF")), dir.file(QStringLiteral("Acta.pdf")));
    // With no match in the folder the name is returned as given, which is what a copy to a new
    // file needs.
    EXPECT_EQ(TFrmSlArcon::fileInFolder(dir.path(), QStringLiteral("NUEVO.TXT")), dir.file(QStringLiteral("NUEVO.TXT")));
    // A name must be one plain path component. Empty, "." and ".." are refused, and so is anything
    // with a "/" or a "\", even on a platform where the backslash is an ordinary character in file
    // names.
    for (const char* name : {"", ".", "..", "../X.TXT", "A/B.TXT", "A\\B.TXT", "/etc/passwd", "..\\..\\X"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(TFrmSlArcon::fileInFolder(dir.path(), QString::fromUtf8(name)), EInOutError);
    }
    // Without a folder the result would be a bare relative name that resolves against the working
    // directory, so an empty folder throws as well.
    EXPECT_THROW(TFrmSlArcon::fileInFolder(QString(), QStringLiteral("A.TXT")), EInOutError);
}

TEST(SlArconNames, FolderOfTheCompanyAndOfTheChosenFile)
{
    TempDir home;
    home.useAsTarvelHome();
    // Created with capitals so that the lower-case and upper-case lookups below have to find the
    // folder's real spelling.
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Cursos/Empresa1")));
    EXPECT_EQ(TFrmSlArcon::localFolder(QStringLiteral("cursos/empresa1")), home.file(QStringLiteral("Cursos/Empresa1")));
    // A path with a drive letter maps to the home folder: "C:\Tarvel" stands for the home and the
    // remainder, "CURSOS\EMPRESA1", is matched below it without regard to case.
    EXPECT_EQ(TFrmSlArcon::localFolder(QStringLiteral("C:\\Tarvel\\CURSOS\\EMPRESA1")),
              home.file(QStringLiteral("Cursos/Empresa1")));
    // The chosen folder is kept upper-cased; it is found again without regard to case.
    EXPECT_EQ(TFrmSlArcon::localFolder(home.file(QStringLiteral("Cursos/Empresa1")).toUpper()),
              home.file(QStringLiteral("Cursos/Empresa1")));
    // A folder of blanks counts as no folder, which fileInFolder then refuses.
    EXPECT_EQ(TFrmSlArcon::localFolder(QStringLiteral("  ")), QString());
}

// Whether a post copies: the trimmed replaced name against the trimmed stored name, and a
// chosen folder when they are equal.
TEST(SlArconRules, CopyRunsWhenTheNameChangedOrAFileWasChosen)
{
    TClientDataSet files;
    files.fieldDefs() = {FieldDef{QStringLiteral("NOM_ARCH"), FieldType::String, 70}};
    files.createDataSet();
    // An empty row is posted so that there is a record to put into edit later on.
    files.append();
    files.post();
    // Declared after the data set, so the form is destroyed first and does not outlive the data
    // set it points to.
    TFrmSlArcon frm;
    frm.setFileDataSet(&files);
    EXPECT_FALSE(frm.copyNeeded()) << "nothing to copy before the files are open";

    // Both names are trimmed before they are compared: " A.PDF " against "A.PDF  " is equal and
    // needs no copy, while "A.PDF" against an empty name differs and does. A folder forces the
    // copy even with equal names, because the user may have picked a new file that has the same
    // name.
    const struct {
        const char* aux;
        const char* stored;
        const char* folder;
        bool copy;
    } cases[] = {
        {"", "", "", false},
        {"A.PDF", "A.PDF", "", false},
        {" A.PDF ", "A.PDF  ", "", false},
        {"A.PDF", "B.PDF", "", true},
        {"", "B.PDF", "", true},
        {"A.PDF", "", "", true},
        {"A.PDF", "A.PDF", "/TMP", true},
        {"", "", "/TMP", true},
    };
    // One edit spans the whole loop, since a field can be assigned only while the row is being
    // edited. The cancel after the loop throws the trial values away.
    files.edit();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.aux) + "|" + c.stored + "|" + c.folder);
        frm.setGsArcAux(QString::fromUtf8(c.aux));
        files.fieldByName(QStringLiteral("NOM_ARCH"))->setAsString(QString::fromUtf8(c.stored));
        frm.setGSPhatMemorandos(QString::fromUtf8(c.folder));
        EXPECT_EQ(frm.copyNeeded(), c.copy);
    }
    files.cancel();
}

TEST(SlArconWindow, GridAndNavigator)
{
    TFrmSlArcon frm;
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Proceso Cargue de Archivos"));
    EXPECT_EQ(frm.size(), QSize(648, 255));
    EXPECT_TRUE(frm.windowFlags().testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(frm.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(frm.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // The whole set is compared, so an extra button, such as a refresh, fails the test just like a
    // missing one.
    EXPECT_EQ(frm.navigator()->visibleButtons(),
              (TNavButtonSet{TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext, TNavigateBtn::nbLast,
                             TNavigateBtn::nbInsert, TNavigateBtn::nbDelete, TNavigateBtn::nbEdit, TNavigateBtn::nbPost,
                             TNavigateBtn::nbCancel}));
    EXPECT_EQ(frm.grid()->dataSource(), frm.DtsSlArcon());
    // Asserted rather than expected, because the next line takes column 0 and could not go on
    // without it.
    ASSERT_EQ(frm.grid()->columns()->count(), 1);
    const TColumn* column = frm.grid()->columns()->items(0);
    EXPECT_EQ(column->fieldName(), QStringLiteral("NOM_ARCH"));
    EXPECT_EQ(column->titleCaption(), QStringLiteral("Nombre Archivo"));
    EXPECT_EQ(column->width(), 443);
    EXPECT_EQ(column->buttonStyle(), TColumn::ButtonStyle::Ellipsis);
    EXPECT_EQ(frm.navigator()->dataSource(), frm.DtsSlArcon());
}

// The window over the in-process server with the demo data (company 1 keeps its files in
// "cursos/empresa1" under the suite's home), the suite's home and the user's files in
// temporary folders, and a course record whose employee no other test uses.
class SlArconServer : public ::testing::Test {
public:
    // Starts the server once for the suite, with its database in a temporary folder, and logs in.
    // Rows posted by one test therefore remain in the database for the tests after it.
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(s_dir->isValid());
        s_server = LocalAppServer::create(s_dir->filePath(QStringLiteral("tarvel.db")));
        QVariantList args{QVariantList{QString(), QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("D"), 1,
                                       QStringLiteral("KBiZelcu"), QString(), QStringLiteral("LOCAL")},
                          QVariantList(), QString()};
        // A result of 0 means the login was accepted; otherwise the third argument is printed with
        // the failure.
        ASSERT_EQ(s_server->call(QStringLiteral("ProgramLogin"), args).toInt(), 0) << args.value(2).toString().toStdString();
    }
    static void TearDownTestSuite()
    {
        // The server goes before the folder, so the database file is not removed while the server
        // still has it open.
        s_server.reset();
        s_dir.reset();
    }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_server);
        home.useAsTarvelHome();
        // The session context is shared by the process, so company and user are set again for each
        // test. New rows are expected to carry this user in ACT_USUA.
        TSessionContext& s = sessionContext();
        s.gSmEmpresaActual = 1;
        s.gStCodiUsua = QStringLiteral("TARVEL");
        connection = std::make_unique<testsupport::FixedConnection>(s_server);

        // The first test gets 91001, the next 91002 and so on. Because the database is shared, a
        // code of its own keeps each test's file list empty at the start.
        employee = 91000 + ++s_employees;
        courses.fieldDefs() = {FieldDef{QStringLiteral("COD_EMPR"), FieldType::Smallint},
                               FieldDef{QStringLiteral("COD_EMPL"), FieldType::Float}};
        courses.createDataSet();
        courses.append();
        courses.fieldByName(QStringLiteral("COD_EMPR"))->setAsInteger(1);
        courses.fieldByName(QStringLiteral("COD_EMPL"))->setAsFloat(employee);
        courses.post();

        // The form is passed as the owner, so the fixture keeps only a plain pointer and does not
        // delete it.
        files = new SClientDataSet(&frm);
        files->setName(QStringLiteral("QrySlArcon"));
        files->setRemoteServer(connection.get());
        files->setProviderName(QStringLiteral("DtsPSlArcon"));
        // The employee is stored in COD_CONV, and PRO_CESO limits the list to the rows of this
        // process. The fixture gives neither parameter a value itself; it hands over the course
        // record and lets openFiles do the rest.
        files->setCommandText(QStringLiteral(
            "select * from SL_ARCON where COD_EMPR = :cod_empr and COD_CONV = :cod_empl and PRO_CESO = 'BI_ZELCU'"));
        frm.setCourseDataSet(&courses);
        frm.setFileDataSet(files);
        frm.openFiles();
    }

    QString employeeCode() const { return QString::number(employee); }
    // SetUp does not create this folder. Tests that expect a copy make it first, and the
    // failed-copy test relies on its absence.
    QString companyFolder() const { return home.file(QStringLiteral("cursos/empresa1")); }
    // A file of the user's, in a folder whose name has capitals.
    QString userFile(const QString& name, const QByteArray& content)
    {
        // EXPECT is used in this helper because the ASSERT macros return without a value, which a
        // function returning a QString cannot do.
        EXPECT_TRUE(QDir(user.path()).mkpath(QStringLiteral("Mis Cursos")));
        const QString path = user.file(QStringLiteral("Mis Cursos/") + name);
        // The destructor closes the file when the helper returns, so the content is on disk before
        // the caller uses the path.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    // A missing file and an empty one both give an empty array, so compare against non-empty
    // content to prove that a copy took place.
    static QByteArray contentOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Inserts a row, chooses a file for it through the grid's ellipsis and posts it.
    void insertWithFile(const QString& path)
    {
        // The row must be in insert before a file is chosen, and the dialog's answer must be
        // queued before chooseFile asks for it.
        files->append();
        dialogs.expectOpenFile(path);
        frm.chooseFile();
        files->post();
    }
    // Walks the data set and so moves its current row; after the call the cursor stands at the
    // end.
    QStringList storedNames()
    {
        QStringList names;
        for (files->first(); !files->eof(); files->next())
            names << files->fieldByName(QStringLiteral("NOM_ARCH"))->asString();
        return names;
    }

    static inline AppServerPtr s_server;
    static inline std::unique_ptr<QTemporaryDir> s_dir;
    static inline int s_employees = 0;

    TempDir home;
    TempDir user;
    // Declared before the scope that installs it, so the recorder still exists when the scope is
    // taken down.
    RecordingDialogService dialogs;
    DialogService::Scope dialogScope{dialogs};
    // Fixes the time for the test, which makes the ACT_HORA of a new row an exact value to
    // compare.
    Clock::Scope clock{QDateTime(QDate(2024, 3, 15), QTime(10, 45, 30))};
    // Connection and course record are declared before the form. Members are destroyed in reverse
    // order, so the form and its file list go while both still exist.
    std::unique_ptr<testsupport::FixedConnection> connection;
    TClientDataSet courses;
    TFrmSlArcon frm;
    SClientDataSet* files = nullptr;
    int employee = 0;
};

TEST_F(SlArconServer, NewRowTakesTheCourseRecordsEmployee)
{
    files->append();
    EXPECT_EQ(files->fieldByName(QStringLiteral("COD_EMPR"))->asInteger(), 1);
    EXPECT_EQ(files->fieldByName(QStringLiteral("ACT_USUA"))->asString(), QStringLiteral("TARVEL"));
    EXPECT_EQ(files->fieldByName(QStringLiteral("ACT_HORA"))->asDateTime(), QDateTime(QDate(2024, 3, 15), QTime(10, 45, 30)));
    EXPECT_EQ(files->fieldByName(QStringLiteral("ACT_ESTA"))->asString(), QStringLiteral("M"));
    EXPECT_EQ(files->fieldByName(QStringLiteral("PRO_CESO"))->asString(), QStringLiteral("BI_ZELCU"));
    EXPECT_EQ(files->fieldByName(QStringLiteral("COD_CONV"))->asString(), employeeCode());
    EXPECT_TRUE(files->fieldByName(QStringLiteral("NOM_ARCH"))->isNull());
    files->cancel();
}

TEST_F(SlArconServer, NewRowWithoutEmployeeIsRefused)
{
    courses.edit();
    courses.fieldByName(QStringLiteral("COD_EMPL"))->clear();
    courses.post();
    // Caught by hand instead of with EXPECT_THROW so that the message shown to the user can be
    // compared too.
    try {
        files->append();
        FAIL() << "the new row was accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("No Existe Registro de Empleado"));
    }
    // The refused append must not leave a half-filled row in insert.
    EXPECT_EQ(files->state(), TDataSetState::Browse);
}

TEST_F(SlArconServer, ChosenFileIsCopiedBeforePost)
{
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("cursos/empresa1")));
    const QString source = userFile(QStringLiteral("Acta de grado.pdf"), "contenido del acta");

    files->append();
    dialogs.expectOpenFile(source);
    // Goes through the grid's ellipsis button rather than calling chooseFile, so the connection
    // between the two is tested as well.
    frm.grid()->editButtonClick();
    const QString stored = QStringLiteral("1_BI_ZELCU_%1_ACTA DE GRADO.PDF").arg(employeeCode());
    EXPECT_EQ(files->fieldByName(QStringLiteral("NOM_ARCH"))->asString(), stored);
    // The folder is kept in upper case although the disk has "Mis Cursos". The copy has to find
    // folder and file again without regard to case, or it would miss the source on a
    // case-sensitive file system.
    EXPECT_EQ(frm.gSPhatMemorandos(), user.file(QStringLiteral("Mis Cursos")).toUpper());
    files->post();

    EXPECT_EQ(dialogs.messages(), QStringList());
    EXPECT_EQ(frm.gSPhatArchivos(), QStringLiteral("cursos/empresa1"));
    EXPECT_EQ(contentOf(companyFolder() + QLatin1Char('/') + stored), QByteArray("contenido del acta"));
    // The list was read again from the server.
    EXPECT_EQ(files->state(), TDataSetState::Browse);
    EXPECT_EQ(files->changeCount(), 0);
    EXPECT_EQ(storedNames(), QStringList{stored});
    EXPECT_EQ(dialogs.problems(), QString());
}

TEST_F(SlArconServer, CopyReplacesTheFileNamedToBeReplaced)
{
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("cursos/empresa1")));
    const QString old = QStringLiteral("1_BI_ZELCU_%1_VIEJO.PDF").arg(employeeCode());
    const QString stored = QStringLiteral("1_BI_ZELCU_%1_NUEVO.PDF").arg(employeeCode());
    QFile oldFile(companyFolder() + QLatin1Char('/') + old);
    ASSERT_TRUE(oldFile.open(QIODevice::WriteOnly));
    oldFile.close();
    // A leftover file already has the target name. QFile::copy does not overwrite, so a bare call
    // to it would fail here and "anterior" would remain.
    QFile stale(companyFolder() + QLatin1Char('/') + stored);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("anterior");
    stale.close();

    // Names the file to be replaced. It has to be set before the post, because the copy removes
    // that old file once the row gets its new name.
    frm.setGsArcAux(old);
    insertWithFile(userFile(QStringLiteral("nuevo.pdf"), "nuevo"));

    EXPECT_FALSE(QFileInfo::exists(companyFolder() + QLatin1Char('/') + old));
    EXPECT_EQ(contentOf(companyFolder() + QLatin1Char('/') + stored), QByteArray("nuevo"));
    EXPECT_EQ(dialogs.messages(), QStringList());
}

// The copy error is shown, the name emptied and the post goes on; the server then refuses
// a row without a file name, and the user drops the change.
// A copy that fails is reported and leaves the row without a file name; the row then waits
// in insert for another file instead of reaching the server without its key.
TEST_F(SlArconServer, FailedCopyIsReportedAndTheRowWaitsForAnotherFile)
{
    // The company folder does not exist, so the copy cannot be written.
    files->append();
    // Two answers are queued in the order they are needed: the path for the open dialog, then Ok
    // for the error message.
    dialogs.expectOpenFile(userFile(QStringLiteral("acta.pdf"), "x")).expect(MsgButton::Ok);
    frm.chooseFile();
    try {
        files->post();
        ADD_FAILURE() << "a row without its file name was posted";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Field 'NOM_ARCH' must have a value"));
    }

    // Call 0 is the open dialog and call 1 the error. The size is asserted first because at(1)
    // must not be reached with fewer entries.
    ASSERT_EQ(dialogs.calls().size(), 2);
    EXPECT_EQ(dialogs.calls().at(1).text, QStringLiteral("Problemas transfiriendo archivo..!!"));
    EXPECT_EQ(dialogs.calls().at(1).icon, MsgIcon::Error);
    EXPECT_EQ(files->state(), TDataSetState::Insert);
    EXPECT_TRUE(files->fieldByName(QStringLiteral("NOM_ARCH"))->isNull());
    // The chosen folder is forgotten along with the name, so the user has to choose a file again.
    EXPECT_EQ(frm.gSPhatMemorandos(), QString());
    // A cursor set for the duration of the copy must be restored on the failing path too, or it
    // would stay for the whole application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    files->cancel();
    EXPECT_EQ(storedNames(), QStringList());
    EXPECT_EQ(dialogs.problems(), QString());
}

TEST_F(SlArconServer, CompanyWithoutFileFolderReportsTheCopy)
{
    // Replaces the lookup of the company's folder, so the case needs no change to the data on the
    // shared server.
    frm.ReadFileFolder = [](int company) {
        EXPECT_EQ(company, 1);
        return QString();
    };
    frm.setGsArcAux(QStringLiteral("1_BI_ZELCU_1_VIEJO.PDF"));
    files->append();
    dialogs.expectOpenFile(userFile(QStringLiteral("acta.pdf"), "x")).expect(MsgButton::Ok);
    frm.chooseFile();
    EXPECT_THROW(files->post(), EDatabaseError);

    EXPECT_EQ(dialogs.messages().value(0), QStringLiteral("Problemas transfiriendo archivo..!!"));
    EXPECT_EQ(frm.gSPhatArchivos(), QString());
    EXPECT_EQ(files->state(), TDataSetState::Insert);
    files->cancel();
    EXPECT_EQ(dialogs.problems(), QString());
}

TEST_F(SlArconServer, TypedNameCannotLeaveTheCompanyFolder)
{
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("cursos/empresa1")));
    userFile(QStringLiteral("fuera.txt"), "x");
    // After the four leading pieces are dropped these become "../../fuera.txt", ".." and
    // "sub/fuera.txt", the kinds of name fileInFolder refuses. The refusal surfaces as the
    // ordinary copy error.
    for (const char* typed : {"1_BI_ZELCU_1_../../fuera.txt", "1_BI_ZELCU_1_..", "1_BI_ZELCU_1_sub/fuera.txt"}) {
        SCOPED_TRACE(typed);
        // The recorder is shared by the rounds of the loop; clearing it makes message 0 belong to
        // the current name.
        dialogs.clear();
        files->append();
        // Set directly, without a dialog, so that the post attempts the copy for a name the user
        // typed.
        frm.setGSPhatMemorandos(user.file(QStringLiteral("Mis Cursos")).toUpper());
        files->fieldByName(QStringLiteral("NOM_ARCH"))->setAsString(QString::fromUtf8(typed));
        dialogs.expect(MsgButton::Ok);
        EXPECT_THROW(files->post(), EDatabaseError);
        files->cancel();

        ASSERT_FALSE(dialogs.messages().isEmpty());
        EXPECT_EQ(dialogs.messages().at(0), QStringLiteral("Problemas transfiriendo archivo..!!"));
        EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList());
        EXPECT_EQ(QDir(companyFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        EXPECT_EQ(dialogs.problems(), QString());
    }
}

TEST_F(SlArconServer, MissingSourceFileIsNotCopied)
{
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("cursos/empresa1")));
    const QString source = userFile(QStringLiteral("borrado.pdf"), "x");
    files->append();
    dialogs.expectOpenFile(source);
    frm.chooseFile();
    // The file disappears between choosing and posting. The post still succeeds without a message:
    // the row keeps its name, but nothing appears in the company folder.
    ASSERT_TRUE(QFile::remove(source));
    files->post();

    EXPECT_EQ(dialogs.messages(), QStringList());
    EXPECT_EQ(QDir(companyFolder()).entryList(QDir::Files), QStringList());
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("1_BI_ZELCU_%1_BORRADO.PDF").arg(employeeCode())});
}

TEST_F(SlArconServer, FileIsChosenOnlyWhileEditing)
{
    const QString source = userFile(QStringLiteral("acta.pdf"), "x");
    dialogs.expectOpenFile(source);
    frm.chooseFile();
    // Outside insert or edit there is no row to receive the name, so the answer queued above must
    // leave no folder behind.
    EXPECT_EQ(frm.gSPhatMemorandos(), QString()) << "browsing";

    files->append();
    // An empty optional plays a dialog the user cancelled; the row must stay as it was, with a
    // null name.
    dialogs.expectOpenFile(std::nullopt);
    frm.chooseFile();
    EXPECT_EQ(frm.gSPhatMemorandos(), QString()) << "dialog cancelled";
    EXPECT_TRUE(files->fieldByName(QStringLiteral("NOM_ARCH"))->isNull());
    files->cancel();
    EXPECT_EQ(dialogs.problems(), QString());
}

} // namespace
