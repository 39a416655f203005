// The wrappers of the suite's companion libraries against stand-ins with the suite's names:
// none at all, ones without the functions, and probes that log every call.
#include "session/THwCorreoLibrary.h"
#include "session/THwErrorLibrary.h"
#include "session/THwManRepoLibrary.h"
#include "session/THwNotaLibrary.h"
#include "session/THwParamsLibrary.h"
#include "session/THwrGraficaLibrary.h"
#include "session/THwsrLocalLibrary.h"

#include "platform/core/Clock.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/LibraryLoader.h"
#include "platform/core/RecordingDialogService.h"
#include "support/TempDir.h"
#include "tarvel/CompanionData.h"
#include "tarvel/HwError.h"

#include <QFile>
#include <QObject>

#include <gtest/gtest.h>

#include <functional>
#include <new>

namespace {

// The kept libraries live here so a test can unload what it loaded.
struct Wrappers {
    THwErrorLibrary error;
    THwManRepoLibrary reports;
    THwrGraficaLibrary graphs;
    THwCorreoLibrary mail;

    // Runs at the end of each loop pass, since the table tests build a fresh Wrappers for each
    // row, so no row starts with a library an earlier one loaded. A row uses at most one of the
    // four, so unload is also called on libraries that were never loaded.
    ~Wrappers()
    {
        error.library().unload();
        reports.library().unload();
        graphs.library().unload();
        mail.library().unload();
    }
};

// The object names are how the probe's log identifies the pointers: a call given &form is logged
// with FrmBiZelcu, so a wrapper that passed the wrong object shows up as a different log line.
struct Objects {
    Objects()
    {
        app.setObjectName(QStringLiteral("Application"));
        form.setObjectName(QStringLiteral("FrmBiZelcu"));
        connection.setObjectName(QStringLiteral("DCOMCnction"));
        dataset.setObjectName(QStringLiteral("CdsBiZelcu"));
        // The version set here comes out as the v2 in the expected log lines, so a change of the
        // constant means changing those strings too.
        notesData.size = sizeof(TarvelCompanionData);
        notesData.version = TARVEL_COMPANION_DATA_VERSION;
        // Ignores the session it is given and returns a literal, whose storage lasts for the whole
        // run, so the probe can read the text after the call returns.
        notesData.lastError = [](TarvelDataSession*) { return u"notes connection"; };
    }
    QObject app, form, connection, dataset;
    // A statement handle the module would lend; the probe only tells whether one came.
    TarvelDataStatement* rows() { return reinterpret_cast<TarvelDataStatement*>(&rowsStandIn); }
    // Only its address matters. rows() casts it to a statement pointer, so nothing may read
    // through that pointer as if a real statement were behind it.
    int rowsStandIn = 0;
    // The data table a print hands on; the probe names it by its session's text.
    TarvelCompanionData notesData{};
};

// One row serves three tests: with the library missing, with a library that lacks the function,
// and with the probe. A new wrapper function needs just a new row here to be covered by all three.
struct Call {
    const char* name;
    // The message raised when the library is missing; empty for the calls that stay silent.
    QString missingMessage;
    // Gives back the wrapper's own result: true when the library's function was called, false when
    // the library lacks it. With the library missing it raises EOSError, or returns false for a
    // row without a message.
    std::function<bool(Wrappers&, Objects&)> run;
    // The probe's log line for the call.
    QString logged;
};

// Shared by the two error rows and by the dialog cases further down, where the same text arrives
// in a message box instead of an exception. The tests compare it letter by letter.
const QString kErrorMessage = QStringLiteral("No se ha sido posible cargar la librería de Errores: HwError.dll.");

// Builds the whole table anew for each test that asks. The lambdas capture nothing and get their
// wrappers and arguments when run, so one row leaves no state for the next.
std::vector<Call> calls()
{
    // Taken from the structure as built here, so the expected line follows HwErrorInfo when its
    // size changes.
    const QString infoSize = QString::number(sizeof(HwErrorInfo));
    return {
        {"Error", kErrorMessage,
         [](Wrappers& w, Objects& o) {
             // The wrapper is given no time, yet the expected line ends with one: it is the
             // clock's time, which the probe test fixes at 25/12/2026 02:22:37. The other tests
             // don't read the log, so they need no fixed clock.
             return w.error.pgnMostrarError(&o.form, QStringLiteral("Educación No Formal"), QStringLiteral("D"),
                                            QStringLiteral("EDatabaseError"), QStringLiteral("clave duplicada"),
                                            QStringLiteral("KBiZelcu"), QStringLiteral("ADMIN"));
         },
         "PGnMostrarError|FrmBiZelcu|Educación No Formal|D|0|" + infoSize
             + "|EDatabaseError|clave duplicada|KBiZelcu|ADMIN|25/12/2026 02:22:37"},
        {"ErrorWithoutObject", kErrorMessage,
         [](Wrappers& w, Objects&) {
             // With the error class and message both empty, the expected line stops at "no error":
             // the size, the time and even the program name KBiZelcu passed here are not logged.
             // The null object is logged as null.
             return w.error.pgnMostrarError(nullptr, QStringLiteral("Cursos"), QStringLiteral("G"), QString(),
                                            QString(), QStringLiteral("KBiZelcu"), QString());
         },
         "PGnMostrarError|null|Cursos|G|0|no error"},
        {"ReportManager", QStringLiteral("No se ha sido posible cargar la librería de Reportes: HwManRepo.dll."),
         [](Wrappers& w, Objects& o) { return w.reports.mostrarPantalla(&o.app, &o.notesData, QStringLiteral("KBiZelcu")); },
         "MostrarPantalla|Application|data v2 notes connection|KBiZelcu|no runner"},
        {"Graph", QStringLiteral("No se ha sido posible cargar la librería Gráficos: HwrGrafica.dll."),
         [](Wrappers& w, Objects& o) {
             return w.graphs.fGenerarGrafica(&o.app, &o.notesData, o.rows(), QStringLiteral("KBiZelcu"),
                                             QStringLiteral("ADMIN"));
         },
         "FGenerarGrafica|Application|data v2 notes connection|rows|KBiZelcu|ADMIN"},
        {"EditGraph", QStringLiteral("No se ha sido posible cargar la librería Gráficos: HwrGrafica.dll."),
         [](Wrappers& w, Objects& o) {
             // Editing and deleting take the same three arguments, so only the function name at
             // the head of the log line shows that each wrapper called its own function and not
             // the other's.
             return w.graphs.fEditarGraficaDinamica(&o.app, &o.notesData, QStringLiteral("KBiZelcu"));
         },
         "FEditarGraficaDinamica|Application|data v2 notes connection|KBiZelcu"},
        {"DeleteGraph", QStringLiteral("No se ha sido posible cargar la librería Gráficos: HwrGrafica.dll."),
         [](Wrappers& w, Objects& o) {
             return w.graphs.fEliminarGraficaDinamica(&o.app, &o.notesData, QStringLiteral("KBiZelcu"));
         },
         "FEliminarGraficaDinamica|Application|data v2 notes connection|KBiZelcu"},
        {"OpenGraph", QStringLiteral("No se ha sido posible cargar la librería Gráficos: HwrGrafica.dll."),
         [](Wrappers& w, Objects& o) {
             // The statement comes last here but third in fGenerarGrafica, so the place of "rows"
             // in the log line tells the two argument orders apart.
             return w.graphs.fAbrirGraficaDinamica(&o.app, &o.notesData, 31000, QStringLiteral("KBiZelcu"), o.rows());
         },
         "FAbrirGraficaDinamica|Application|data v2 notes connection|31000|KBiZelcu|rows"},
        {"Mail", QStringLiteral("No se ha sido posible cargar la librería de Correos: HwCorreo.dll."),
         [](Wrappers& w, Objects& o) {
             // The four texts all differ, so an exchange of neighbours, such as the user and the
             // password, changes the log line.
             return w.mail.fGenerarCorreo(&o.app, &o.notesData, QStringLiteral("KBiZelcu"), QStringLiteral("ADMIN"),
                                          QStringLiteral("pw"), QStringLiteral("SELECT * FROM BI_ZELCU"));
         },
         "FGenerarCorreo|Application|data v2 notes connection|KBiZelcu|ADMIN|pw|SELECT * FROM BI_ZELCU"},
        {"Parameters",
         QStringLiteral("No ha sido posible encontrar la librería de parámetros Tarvel Brisol: HwParams.dll\r"
                        "Verifique con el administrador del sistema por favor."),
         [](Wrappers&, Objects&) { return THwParamsLibrary::setParams(THwParamsLibrary::browserHandOffText()); },
         "SetParams|Tarvel by Brisol V14.0"},
        {"ProgramUpdate",
         QStringLiteral("No fue posible cargar la Librería de Actualización de Programas Tarvel 12.6: hwsrlocal.dll"),
         [](Wrappers&, Objects&) {
             // A static call, like those for the parameters and the note, so Wrappers holds no
             // library for it and has nothing to unload.
             return THwsrLocalLibrary::actProgServ(QStringLiteral("HwNomina"), QStringLiteral("/opt/tarvel"),
                                                   QStringLiteral("-x"));
         },
         "actprogserv|HwNomina|/opt/tarvel|-x"},
        {"NotePrint", QString(),
         [](Wrappers&, Objects& o) {
             // The one row without a missing-library message: here a failed load gives false
             // instead of an exception.
             return THwNotaLibrary::pImprimirNota(&o.app, &o.notesData, QStringLiteral("ADMIN"),
                                                  QStringLiteral("FrmBiZelcu"), QStringLiteral("COD_EMPL"),
                                                  QStringLiteral("1234"), QStringLiteral("A"),
                                                  QStringLiteral("SELECT * FROM GN_NOTAS"));
         },
         "PImprimirNota|Application|data v2 notes connection|ADMIN|FrmBiZelcu|COD_EMPL|1234|A|SELECT * FROM GN_NOTAS"},
    };
}

// The module folder and the environment variable belong to the whole process, not to the fixture,
// so each test sets them for itself and TearDown resets both. Otherwise a later test would look in
// this test's folder.
class CompanionLibraries : public testing::Test {
protected:
    void SetUp() override
    {
        // Tells the probe libraries where to write. The path lies in this test's own temporary
        // folder, so lines logged by one test can't turn up in another.
        qputenv("TARVEL_PROBE_LOG", m_dir.file(QStringLiteral("probe.log")).toLocal8Bit());
    }
    void TearDown() override
    {
        LibraryLoader::setModuleFolder(QString());
        qunsetenv("TARVEL_PROBE_LOG");
    }
    void useCompanions(const QString& folder) { LibraryLoader::setModuleFolder(folder); }
    // Returns what was logged since the last read, because reading also deletes the file. When
    // nothing was logged there is no file, and the result is an empty text, not a failure.
    QString probeLog() const
    {
        QFile file(m_dir.file(QStringLiteral("probe.log")));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        const QString text = QString::fromUtf8(file.readAll());
        // Without the removal, the second pass of the argument test would compare two log lines
        // against one expected line.
        file.remove();
        return text;
    }
    // The same folder also receives the probe log, but it holds no library, which is all a failed
    // load needs.
    QString emptyFolder() const { return m_dir.path(); }

private:
    TempDir m_dir;
};

TEST_F(CompanionLibraries, MissingLibraryRaisesItsMessage)
{
    useCompanions(emptyFolder());
    for (const Call& call : calls()) {
        SCOPED_TRACE(call.name);
        Wrappers w;
        Objects o;
        // A silent call must return false and must not throw; an exception here would end the test
        // as failed.
        if (call.missingMessage.isEmpty()) {
            EXPECT_FALSE(call.run(w, o));
            continue;
        }
        try {
            call.run(w, o);
            // Reached only when the call returned, so both true and false count as failures here.
            // An exception of another type is not caught below and fails the test as well.
            ADD_FAILURE() << "no error raised";
        } catch (const EOSError& e) {
            EXPECT_EQ(e.message(), call.missingMessage);
        }
    }
}

// Reading the launch text tolerates a missing library, while setParams raises an error for the
// same one in the table above.
TEST_F(CompanionLibraries, MissingParametersLibraryAtStartUpGivesAnEmptyLaunchText)
{
    useCompanions(emptyFolder());
    EXPECT_TRUE(THwParamsLibrary::takeLaunchText().isEmpty());
}

TEST_F(CompanionLibraries, LibraryWithoutTheFunctionDoesNothing)
{
    useCompanions(QStringLiteral(TARVEL_EMPTY_COMPANIONS));
    for (const Call& call : calls()) {
        SCOPED_TRACE(call.name);
        Wrappers w;
        Objects o;
        // The library loads here, so the calls that raise an error for a missing library must now
        // return false without throwing.
        EXPECT_FALSE(call.run(w, o));
    }
    EXPECT_TRUE(THwParamsLibrary::takeLaunchText().isEmpty());
}

TEST_F(CompanionLibraries, FunctionsGetTheirArgumentsInOrder)
{
    useCompanions(QStringLiteral(TARVEL_PROBE_COMPANIONS));
    // The error's time goes in the session's date format.
    Clock::Scope fixed(QDateTime(QDate(2026, 12, 25), QTime(2, 22, 37)));
    for (const Call& call : calls()) {
        SCOPED_TRACE(call.name);
        Wrappers w;
        Objects o;
        EXPECT_TRUE(call.run(w, o));
        // The whole log is compared, with its one line end, so a wrapper that called the function
        // twice would fail too.
        EXPECT_EQ(probeLog(), call.logged + u'\n');
    }
}

TEST_F(CompanionLibraries, LaunchTextIsConsumedRightAfterReading)
{
    useCompanions(QStringLiteral(TARVEL_PROBE_COMPANIONS));
    EXPECT_EQ(THwParamsLibrary::takeLaunchText(), QStringLiteral("probe launch text"));
    // The SetParams line has nothing after its bar: takeLaunchText blanks the text itself once it
    // has read it. A caller therefore has to keep what it gets.
    EXPECT_EQ(probeLog(), QStringLiteral("GetParams\nSetParams|\n"));
}

TEST_F(CompanionLibraries, ErrorLibraryIsKeptBetweenCalls)
{
    useCompanions(QStringLiteral(TARVEL_PROBE_COMPANIONS));
    THwErrorLibrary error;
    ASSERT_TRUE(error.pgnMostrarError(nullptr, QStringLiteral("T"), QStringLiteral("X"), QStringLiteral("Exception"),
                                      QStringLiteral("m"), QString(), QString()));
    EXPECT_TRUE(error.library().isLoaded());
    const QString loaded = error.library().fileName();
    // Makes sure the library came from the probe folder and not from some other place on the
    // search path.
    EXPECT_TRUE(loaded.startsWith(QStringLiteral(TARVEL_PROBE_COMPANIONS))) << loaded.toStdString();

    // Once loaded, the kept handle serves later calls even when the folder changes.
    useCompanions(emptyFolder());
    // The folder now has no library in it, so a wrapper that loaded afresh would raise EOSError
    // here instead of returning true.
    EXPECT_TRUE(error.pgnMostrarError(nullptr, QStringLiteral("T"), QStringLiteral("X"), QStringLiteral("Exception"),
                                      QStringLiteral("m"), QString(), QString()));
    // This test holds a bare wrapper, without the destructor of Wrappers, so it has to unload by
    // hand.
    error.library().unload();
}

struct MissingErrorLibraryCase {
    const char* name;
    const char* kind;
    const char* message;
    QStringList shown; // the message boxes, in order
};

// Adds the parameter through WithParamInterface because the fixture already derives from
// testing::Test; TestWithParam would bring in a second copy of that base.
class ErrorLibraryMissing : public CompanionLibraries, public testing::WithParamInterface<MissingErrorLibraryCase> {};

TEST_P(ErrorLibraryMissing, ShowsTheErrorAndTheLoadFailureThroughTheDialogs)
{
    const MissingErrorLibraryCase& c = GetParam();
    useCompanions(emptyFolder());
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    // The answers are queued before the call, one OK for each expected box: two for AnError, one
    // for NoErrorObject.
    for (qsizetype i = 0; i < c.shown.size(); ++i)
        dialogs.expect(MsgButton::Ok);
    THwErrorLibrary error;
    // Unlike pgnMostrarError, this call lets no load failure out as an exception; it reports the
    // failure in a box under the caller's own title.
    error.mostrarError(nullptr, QStringLiteral("Cursos"), QString::fromLatin1(c.kind), QStringLiteral("EDatabaseError"),
                       QString::fromUtf8(c.message), QStringLiteral("BI_ZELCU"), QStringLiteral("ADMIN"));
    EXPECT_EQ(dialogs.messages(), c.shown);
    for (const RecordingDialogService::Call& call : dialogs.calls()) {
        EXPECT_EQ(call.caption, QStringLiteral("Cursos"));
        EXPECT_EQ(call.icon, MsgIcon::Error);
    }
    EXPECT_EQ(dialogs.problems(), QString());
}

// With an error text, that text is shown first and the load failure second, so the user still sees
// the original error. With an empty text only the load failure appears.
INSTANTIATE_TEST_SUITE_P(
    Errors, ErrorLibraryMissing,
    testing::Values(MissingErrorLibraryCase{"AnError", "D", "Clave duplicada",
                                            {QStringLiteral("Clave duplicada"), kErrorMessage}},
                    MissingErrorLibraryCase{"NoErrorObject", "G", "", {kErrorMessage}}),
    [](const testing::TestParamInfo<MissingErrorLibraryCase>& info) { return std::string(info.param.name); });

TEST(THwErrorLibrary, KindLetterFollowsTheErrorClass)
{
    // EOutOfResources is tied to EOutOfMemory here, yet its row expects R and no out-of-memory
    // flag, so the check for it must win over the one for memory.
    TARVEL_EXCEPTION(EOutOfResources, EOutOfMemory)
    const EDatabaseError database(QStringLiteral("d"));
    const EConvertError conversion(QStringLiteral("c"));
    const EOutOfResources resources(QStringLiteral("r"));
    const EOutOfMemory memory(QStringLiteral("m"));
    const EAccessDenied denied(QStringLiteral("a"));
    const Exception plain(QStringLiteral("p"));
    const std::runtime_error runtime("r");
    const std::bad_alloc badAlloc;
    // X stands for every class in the table without a letter of its own, so the letter alone can't
    // reveal a lack of memory: "memory" and "denied" both give X, and only the first sets the
    // flag.
    const struct {
        const char* name;
        // Null is a valid input that means there is no error object; it gives G and no memory
        // flag.
        const std::exception* error;
        const char* kind;
        bool outOfMemory;
    } cases[] = {
        {"none", nullptr, "G", false},
        {"database", &database, "D", false},
        {"conversion", &conversion, "C", false},
        {"resources", &resources, "R", false},
        {"memory", &memory, "X", true},
        {"bad_alloc", &badAlloc, "X", true},
        {"denied", &denied, "X", false},
        {"plain", &plain, "X", false},
        {"runtime", &runtime, "X", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(THwErrorLibrary::kindOf(c.error), QString::fromLatin1(c.kind));
        EXPECT_EQ(THwErrorLibrary::isOutOfMemory(c.error), c.outOfMemory);
    }
}

} // namespace
