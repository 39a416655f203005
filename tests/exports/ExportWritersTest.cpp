// The four writers against what a reader finds in their files: the workbook read back with
// openpyxl, the SQLite file reopened, the text and XML read again; and their limits and
// failures: nothing half-written is left behind.
#include "ExportsTestData.h"

#include "exports/ExportFile.h"
#include "exports/ExportProgress.h"
#include "exports/TKAccessExport.h"
#include "exports/TextExport.h"
#include "exports/TscExcelExport.h"
#include "platform/core/DialogService.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/core/RecordingShell.h"
#include "platform/core/Shell.h"
#include "platform/db/TFloatField.h"
#include "support/XlsxSheet.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace exporttest;

namespace {

// The order matters: the rows in courses() give their values by position, and the tests address
// sheet columns by it, counting from 1 (COD_EMPL is column 1, DES_LARG column 13). A new field
// belongs at the end, or those numbers shift.
const FieldDefs kCourseFields{
    {"COD_EMPL", FieldType::Float},          {"NOM_CURS", FieldType::String, 40},
    {"OBS_CURS", FieldType::Memo},           {"NUM_HORA", FieldType::Integer},
    {"ANO_CURS", FieldType::Smallint},       {"VAL_CURS", FieldType::Currency},
    {"POR_ASIS", FieldType::Float},          {"CUR_INEX", FieldType::Boolean},
    {"FEC_INIC", FieldType::Date},           {"ACT_HORA", FieldType::DateTime},
    {"FEC_CREA", FieldType::DateTime},       {"HOR_INIC", FieldType::Time},
    {"DES_LARG", FieldType::String, 120},
};

// Keeps the order of the definitions, so exported columns line up with them.
QStringList names(const FieldDefs& defs)
{
    QStringList out;
    for (const FieldDef& d : defs)
        out << d.name;
    return out;
}

// Row one has a value in each field; row two collects the edge cases: nulls, control characters, a
// tab and a line break inside texts, a zero amount, and dates too early for a workbook.
std::unique_ptr<TClientDataSet> courses()
{
    // Longer than TscExcelExport::kMemoLength, so that the workbook has to cut it.
    const QString longMemo = QString(31000, u'x');
    auto ds = dataSet(QStringLiteral("QryBiZelcu"), kCourseFields,
                      {
                          {79123456.0, "  Excel avanzado  ", longMemo, 40, 2024, 1500000.5, 0.875, true, QDate(2024, 3, 1),
                           QDateTime(QDate(2024, 3, 1), QTime(14, 30, 5)), QDateTime(QDate(2024, 1, 2), QTime(0, 0)),
                           QTime(7, 45), "largo"},
                          {1.0, QStringLiteral("Con\u0001control\u001Fy\ttab"), "nota\ncon salto", QVariant(), 1999, 0.0,
                           QVariant(), false, QDate(1850, 7, 20), QVariant(), QDateTime(QDate(1899, 12, 31), QTime(8, 0)),
                           QVariant(), QVariant()},
                      });
    // One field gets a label and the others none, so headers can be checked both ways.
    ds->fieldByName(QStringLiteral("NOM_CURS"))->setDisplayLabel(QStringLiteral("Nombre del Curso"));
    ds->fieldByName(QStringLiteral("POR_ASIS"))->setDisplayFormat(QStringLiteral("0.0%"));
    return ds;
}

// Hidden files are listed too, so that a leftover temporary file whose name starts with a dot also
// makes a test fail.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A progress that asks to stop once `after` rows are written.
class StopAfter : public ExportProgress {
public:
    // Also serves as a plain recorder: with a limit far above the row count, such as 1 << 30, it
    // never asks to stop.
    explicit StopAfter(int after) : m_after(after) {}
    void begin(const QString& message, int rows) override
    {
        // The parameter hides the member of the same name, hence this->.
        this->message = message;
        total = rows;
    }
    bool advance(int done) override
    {
        // Recorded before the answer, so last also holds the count at which the stop was asked
        // for.
        last = done;
        // False asks the export to stop. With m_after = 1, the first call that reports a written
        // row already does so.
        return done < m_after;
    }
    void end() override { ended = true; }
    QString message;
    // Stays at -1 if begin() is never called, which differs from an export of 0 rows.
    int total = -1;
    int last = 0;
    bool ended = false;

private:
    int m_after;
};

// Returns the message so that a test can compare it with the expected text. If nothing is thrown,
// the marker text makes that comparison fail readably. Exceptions of other types pass through to
// the test framework.
std::string exportError(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.message().toStdString();
    }
    return "<no error>";
}

} // namespace

// Exports both rows with all fields, then checks the file through a separate reader: type, number
// format and value of the cells, then the column formats and widths.
TEST(TscExcelExport, WorkbookReadBackHasTypesFormatsAndValues)
{
    // A comma-decimal session, so the formats read back below show that the workbook's own
    // notation is used and not the session's.
    SeparatorsScope separators(u',', u'.');
    QTemporaryDir dir;
    auto ds = courses();
    TscExcelExport xls;
    xls.setDataSet(ds.get());
    xls.setCampos(names(kCourseFields));
    const QString file = dir.filePath(QStringLiteral("cursos.xlsx"));
    xls.setFileName(file);
    xls.setShowExcelAfterExport(false);
    StopAfter progress(1 << 30);
    xls.setProgress(&progress);
    ASSERT_TRUE(xls.ExportDataSet());
    EXPECT_EQ(progress.message, QStringLiteral("Exportando a Excel, espere por favor."));
    // Progress counts data rows only; the sheet has one more, its header, so maxRow is 3.
    EXPECT_EQ(progress.total, 2);
    EXPECT_EQ(progress.last, 2);
    EXPECT_TRUE(progress.ended);
    // The finished file must be alone in the folder, with no temporary file beside it.
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("cursos.xlsx")});

    const XlsxSheet sheet = XlsxSheet::read(file);
    ASSERT_EQ(sheet.error, QString());
    EXPECT_EQ(sheet.title, QStringLiteral("TarveL - QryBiZelcu"));
    EXPECT_EQ(sheet.maxRow, 3);
    EXPECT_EQ(sheet.maxColumn, kCourseFields.size());
    EXPECT_EQ(sheet.cell(1, 1).value.toString(), QStringLiteral("COD_EMPL"));
    EXPECT_EQ(sheet.cell(1, 2).value.toString(), QStringLiteral("Nombre del Curso"));

    // Columns 3 and 12 are left out here and checked below, as they need looser comparisons.
    // Column 2 comes back without its outer blanks. Columns 10 and 11 are both DateTime fields,
    // yet only ACT_HORA shows its time; FEC_CREA gets the plain date format.
    const struct {
        int column;
        const char* type;
        const char* format;
        QVariant value;
    } row2[] = {
        {1, "n", "0", 79123456.0},
        {2, "s", "General", QStringLiteral("Excel avanzado")},
        {4, "n", "0", 40.0},
        {5, "n", "0", 2024.0},
        {6, "n", "\"$\" #,##0.00", 1500000.5},
        {7, "n", "0.0%", 0.875},
        {8, "b", "General", true},
        {9, "d", "dd/mm/yyyy", QDateTime(QDate(2024, 3, 1), QTime(0, 0))},
        {10, "d", "dd/mm/yyyy hh:mm:ss", QDateTime(QDate(2024, 3, 1), QTime(14, 30, 5))},
        {11, "d", "dd/mm/yyyy", QDateTime(QDate(2024, 1, 2), QTime(0, 0))},
        {13, "s", "General", QStringLiteral("largo")},
    };
    for (const auto& c : row2) {
        SCOPED_TRACE(c.column);
        const XlsxCell cell = sheet.cell(2, c.column);
        EXPECT_EQ(cell.type, QString::fromLatin1(c.type));
        EXPECT_EQ(cell.format, QString::fromLatin1(c.format));
        EXPECT_EQ(cell.value, c.value);
    }
    // Memo texts are cut; the time column holds a time of day.
    EXPECT_EQ(sheet.cell(2, 3).value.toString().size(), TscExcelExport::kMemoLength);
    EXPECT_EQ(sheet.cell(2, 12).format, QStringLiteral("hh:mm:ss"));
    // Compares hours and minutes only, whatever the reader gives after them.
    EXPECT_EQ(sheet.cell(2, 12).value.toString().left(5), QStringLiteral("07:45"));
    // Control characters are gone, tabs and line breaks stay; nulls are empty cells.
    EXPECT_EQ(sheet.cell(3, 2).value.toString(), QStringLiteral("Concontroly\ttab"));
    EXPECT_EQ(sheet.cell(3, 3).value.toString(), QStringLiteral("nota\ncon salto"));
    EXPECT_TRUE(sheet.cell(3, 4).value.isNull());
    // A zero amount is a value and must not turn into an empty cell like a null.
    EXPECT_EQ(sheet.cell(3, 6).value, QVariant(0.0));
    // Dates the workbook cannot hold are written as text, in the session's format.
    EXPECT_EQ(sheet.cell(3, 9).type, QStringLiteral("s"));
    EXPECT_EQ(sheet.cell(3, 9).value.toString(), QStringLiteral("20/07/1850"));
    // The stored value has the time 08:00, but as text too FEC_CREA shows just its date.
    EXPECT_EQ(sheet.cell(3, 11).value.toString(), QStringLiteral("31/12/1899"));
    // Text columns take text as typed later; numbers and dates carry their formats.
    EXPECT_EQ(sheet.columnFormats.value(QStringLiteral("B")), QStringLiteral("@"));
    EXPECT_EQ(sheet.columnFormats.value(QStringLiteral("C")), QStringLiteral("@"));
    EXPECT_EQ(sheet.columnFormats.value(QStringLiteral("F")), QStringLiteral("\"$\" #,##0.00"));
    // Long texts get their size as width.
    EXPECT_NEAR(sheet.widths.value(QStringLiteral("B")), 40.0, 1.0);
    // The width follows the field's size of 120, not the five letters of "largo".
    EXPECT_NEAR(sheet.widths.value(QStringLiteral("M")), 120.0, 1.0);
    // The default of 0 lets the check pass when the sheet gives no width for this column.
    EXPECT_LT(sheet.widths.value(QStringLiteral("A"), 0), 30.0);
}

// Runs the same exporter three times: the file dialog is cancelled, then answered with the shell
// opening the file, then answered with the shell failing to open it.
TEST(TscExcelExport, ShowsTheFileOrSaysItWasWritten)
{
    QTemporaryDir dir;
    auto ds = courses();
    RecordingDialogService dialogs;
    // The scopes put the recorders in place of the real services. They are declared after the
    // recorders, so they end before the objects they refer to are destroyed.
    DialogService::Scope dialogScope(dialogs);
    RecordingShell shell;
    Shell::Scope shellScope(shell);
    TscExcelExport xls;
    xls.setDataSet(ds.get());
    xls.setCampos({QStringLiteral("NOM_CURS")});
    // No file name: "Guardar Como" asks; cancelled, nothing is written.
    dialogs.expectSaveFile(std::nullopt);
    EXPECT_FALSE(xls.ExportDataSet());
    const QString file = dir.filePath(QStringLiteral("elegido.xlsx"));
    dialogs.expectSaveFile(file);
    ASSERT_TRUE(xls.ExportDataSet());
    // Two dialogs in total, the cancelled one and the answered one: a successful export that opens
    // its file shows no message.
    ASSERT_EQ(dialogs.calls().size(), 2);
    const FileRequest& asked = dialogs.calls().last().file;
    EXPECT_EQ(asked.caption, QStringLiteral("Guardar Como"));
    EXPECT_EQ(asked.filter, QStringLiteral("Libro de Excel (*.xlsx)|*.xlsx"));
    EXPECT_EQ(asked.defaultExtension, QStringLiteral("xlsx"));
    // One call after two runs: the cancelled export opened nothing.
    ASSERT_EQ(shell.calls().size(), 1);
    EXPECT_EQ(shell.calls()[0].target, file);
    // Without a program for the file, the user hears that it was written.
    shell.setResult(false);
    // Answers are queued in the order they are needed: first the file name for this third run,
    // then the OK for the message.
    dialogs.expectSaveFile(file).expect(MsgButton::Ok);
    ASSERT_TRUE(xls.ExportDataSet());
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Se ha generado el archivo Excel correctamente.\rValide por favor.")});
    EXPECT_EQ(dialogs.problems(), QString());
}

// A refusal has to come before any file is created, so the folder must still be empty after all
// the cases.
TEST(TscExcelExport, RefusesWhatItCannotExport)
{
    auto ds = courses();
    auto blobs = dataSet(QStringLiteral("QryAdjuntos"), {{"ADJ_FILE", FieldType::Blob}}, {{QByteArray("x")}});
    auto empty = dataSet(QStringLiteral("QryVacia"), kCourseFields, {});
    auto closed = courses();
    // This dataset has rows, but once closed it is refused with the same message as an empty one.
    closed->close();
    const struct {
        const char* what;
        TDataSet* dataSet;
        QStringList fields;
        const char* message;
    } cases[] = {
        {"no dataset", nullptr, {"NOM_CURS"}, "Propiedad Dataset no ha sido asignada."},
        {"no fields", ds.get(), {}, "Los campos a Exportar no han sido asignados."},
        {"no rows", empty.get(), {"NOM_CURS"}, "La consulta no contiene registros para exportar."},
        {"closed", closed.get(), {"NOM_CURS"}, "La consulta no contiene registros para exportar."},
        {"blob", blobs.get(), {"ADJ_FILE"},
         "La consulta tiene campos Binarios los cuales no pueden ser exportados a MS Excel.\rValide por favor."},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new exporter for each case, so no setting carries over from the one before.
        TscExcelExport xls;
        xls.setDataSet(c.dataSet);
        xls.setCampos(c.fields);
        // With a name set, no file dialog is needed.
        xls.setFileName(dir.filePath(QStringLiteral("x.xlsx")));
        xls.setShowExcelAfterExport(false);
        EXPECT_EQ(exportError([&] { xls.ExportDataSet(); }), c.message);
    }
    EXPECT_EQ(filesIn(dir.path()), QStringList());
}

// The limits apply to the chosen fields and to the rows including the header; going over either
// one ends in an error whose text follows a common opening phrase.
TEST(TscExcelExport, ColumnAndRowLimitsLeaveNoFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("limite.xlsx"));
    {
        // An earlier file under the target name, so the failing export runs against a name already
        // taken.
        QFile before(file);
        ASSERT_TRUE(before.open(QIODevice::WriteOnly));
        before.write("el archivo de antes");
    }
    // One column more than a sheet has.
    FieldDefs wide;
    QVariantList values;
    // Counts from 0 to 16384, which makes 16385 fields, one above the 16384 columns of a sheet.
    for (int i = 0; i < 16385; ++i) {
        wide.append(FieldDef{QStringLiteral("C%1").arg(i), FieldType::Integer});
        values << i;
    }
    auto many = dataSet(QStringLiteral("QryAncha"), wide, {values});
    TscExcelExport xls;
    xls.setDataSet(many.get());
    xls.setCampos(names(wide));
    xls.setFileName(file);
    xls.setShowExcelAfterExport(false);
    EXPECT_EQ(exportError([&] { xls.ExportDataSet(); }),
              "Se produjo un error durante la exportación: El número máximo de columnas (16384) ha sido alcanzado.");
    // The first 16,384 fit.
    xls.setCampos(names(wide).mid(0, 16384));
    // The dataset still has 16385 fields; what counts is how many were chosen with setCampos.
    ASSERT_TRUE(xls.ExportDataSet());
    EXPECT_EQ(XlsxSheet::read(file).maxColumn, 16384);

    // More rows than the limit (the header row counts): nothing replaces the file.
    QFile::remove(file);
    {
        QFile before(file);
        ASSERT_TRUE(before.open(QIODevice::WriteOnly));
        before.write("el archivo de antes");
    }
    auto ds = courses();
    xls.setDataSet(ds.get());
    xls.setCampos({QStringLiteral("NOM_CURS")});
    // The three limits are rows, columns (0x4000 = 16384) and text length. Two data rows and the
    // header make 3 rows, one above the limit of 2.
    xls.setRestrictions(ExcelRestrictions{2, 0x4000, 32767});
    EXPECT_EQ(exportError([&] { xls.ExportDataSet(); }),
              "Se produjo un error durante la exportación: Se ha sobrepasado la cantidad de registros permitidos para la "
              "versión de Excel.");
    // Exactly 3 rows are allowed, so the same data now fits.
    xls.setRestrictions(ExcelRestrictions{3, 0x4000, 5});
    ASSERT_TRUE(xls.ExportDataSet());
    // The stored text is "  Excel avanzado  ". The blanks are trimmed before the cut at 5
    // characters; the other way round, two of the five would go to the leading blanks.
    EXPECT_EQ(XlsxSheet::read(file).cell(2, 1).value.toString(), QStringLiteral("Excel")) << "texts cut at the limit";
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("limite.xlsx")});
}

// One exporter is used for a stop asked by the progress, then for a folder that accepts no file,
// then for one that does not exist.
TEST(TscExcelExport, StoppedOrUnwritableExportsLeaveNothing)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cursos.xlsx"));
    QList<QVariantList> rows;
    // There must be more rows than the stop point below, or the export would finish before it is
    // asked to stop.
    for (int i = 0; i < 1000; ++i)
        rows << QVariantList{double(i), QStringLiteral("Curso %1").arg(i)};
    auto ds = dataSet(QStringLiteral("QryBiZelcu"), {{"COD_EMPL", FieldType::Float}, {"NOM_CURS", FieldType::String, 40}}, rows);
    TscExcelExport xls;
    xls.setDataSet(ds.get());
    xls.setCampos({QStringLiteral("COD_EMPL"), QStringLiteral("NOM_CURS")});
    xls.setFileName(file);
    xls.setShowExcelAfterExport(false);
    // A multiple of kRowsPerCheck, so the stop falls exactly on a progress check and last can be
    // compared for equality.
    StopAfter stop(ExportProgress::kRowsPerCheck * 2);
    xls.setProgress(&stop);
    // Caught by hand because the message is checked as well as the type; an export that returns
    // normally reaches ADD_FAILURE.
    try {
        xls.ExportDataSet();
        ADD_FAILURE() << "the export went on";
    } catch (const EExportStopped& e) {
        EXPECT_EQ(e.message(), ExportFile::stoppedMessage());
    }
    EXPECT_EQ(stop.last, ExportProgress::kRowsPerCheck * 2);
    // Leaving by exception must still close the progress and enable the dataset's controls again.
    EXPECT_TRUE(stop.ended);
    EXPECT_FALSE(ds->controlsDisabled());
    EXPECT_EQ(filesIn(dir.path()), QStringList());

    // A folder that takes no files, and one that is not there.
    xls.setProgress(nullptr);
    // (/proc takes no new files, whoever asks; a folder without write rights would not stop
    // a test run as root.)
    xls.setFileName(QStringLiteral("/proc/cursos.xlsx"));
    const std::string denied = exportError([&] { xls.ExportDataSet(); });
    // Searches for a part of the message, as other text may stand around it.
    EXPECT_NE(denied.find("No fue posible crear el archivo"), std::string::npos) << denied;
    EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/cursos.xlsx")));
    xls.setFileName(dir.filePath(QStringLiteral("no-existe/cursos.xlsx")));
    const std::string missing = exportError([&] { xls.ExportDataSet(); });
    EXPECT_NE(missing.find("la carpeta no existe"), std::string::npos) << missing;
}

// A disk that fills during the write: the process may write files only up to a size, as a
// full disk allows; run in a child so the limit stays there.
TEST(TscExcelExport, DiskFullDuringTheWriteRemovesThePartialFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("grande.xlsx"));
    QList<QVariantList> rows;
    // The file has to grow past the larger of the two limits below, or that child would report
    // success. The running number keeps the texts different.
    for (int i = 0; i < 20000; ++i)
        rows << QVariantList{double(i), QStringLiteral("Curso de prueba número %1 con un nombre largo").arg(i)};
    auto ds = dataSet(QStringLiteral("QryBiZelcu"), {{"COD_EMPL", FieldType::Float}, {"NOM_CURS", FieldType::String, 80}}, rows);
    // Two sizes, so that the write fails at an early point and at a later one.
    for (const rlim_t limit : {rlim_t(64 * 1024), rlim_t(400 * 1024)}) {
        SCOPED_TRACE(limit);
        // The child starts with a copy of the dataset already built, and the limit it sets does
        // not touch the parent.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // By default this signal kills a process that goes over its file size limit. Ignored,
            // the write call fails with an error instead, which the exporter can report.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit small{limit, limit};
            setrlimit(RLIMIT_FSIZE, &small);
            TscExcelExport xls;
            xls.setDataSet(ds.get());
            xls.setCampos({QStringLiteral("COD_EMPL"), QStringLiteral("NOM_CURS")});
            xls.setFileName(file);
            xls.setShowExcelAfterExport(false);
            int code = 3;
            try {
                xls.ExportDataSet();
                code = 1; // reported as written
            } catch (const Exception& e) {
                // 0 means the expected message, 2 a different one; the parent reads it as the exit
                // status.
                code = e.message().contains(QStringLiteral("No fue posible escribir el archivo")) ? 0 : 2;
            }
            // Ends the child without running destructors or exit handlers. A normal return would
            // let the child's copy of QTemporaryDir delete the folder the parent still checks, and
            // would run the remaining tests twice.
            _exit(code);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Fails if a signal killed the child, in which case there is no exit status to read.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported as written, 2: another message";
        EXPECT_EQ(filesIn(dir.path()), QStringList());
    }
}

// Writes to a file chosen in the dialog, reopens it through a second connection and compares the
// declared column types, then each value with the dataset; a stopped export follows.
TEST(TKAccessExport, ReopenedFileHoldsEveryValue)
{
    QTemporaryDir dir;
    auto ds = courses();
    // The dataset's name becomes the table's name. The double quote in it shows that the name is
    // quoted properly: in SQL the table is "Qry""Cursos".
    ds->setName(QStringLiteral("Qry\"Cursos"));
    TKAccessExport db;
    db.setDataSet(ds.get());
    const QStringList fields = names(kCourseFields);
    db.setCampos(fields);
    const QString file = dir.filePath(QStringLiteral("cursos.sqlite"));
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    dialogs.expectSaveFile(file);
    StopAfter progress(1 << 30);
    db.setProgress(&progress);
    ASSERT_TRUE(db.ExportarDataSet());
    EXPECT_EQ(dialogs.calls().last().file.filter, QStringLiteral("Base de Datos SQLite (*.sqlite *.db)|*.sqlite;*.db"));
    EXPECT_EQ(dialogs.calls().last().file.defaultExtension, QStringLiteral("sqlite"));
    EXPECT_EQ(progress.message, QStringLiteral("Exportando MS Access, espere por favor."));
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("cursos.sqlite")});

    {
        // A named connection of its own. The block around it makes the connection object and its
        // queries go out of scope before removeDatabase, which Qt requires.
        QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        check.setDatabaseName(file);
        ASSERT_TRUE(check.open());
        QSqlQuery info(check);
        // In the result of table_info, column 1 is the name and column 2 the declared type.
        ASSERT_TRUE(info.exec(QStringLiteral("PRAGMA table_info(\"Qry\"\"Cursos\")")));
        QStringList types;
        while (info.next())
            types << info.value(1).toString() + u' ' + info.value(2).toString();
        // SQLite keeps a declared type as written, so names it does not know itself, such as MEMO
        // or DATETIME, can be read back.
        EXPECT_EQ(types, (QStringList{"COD_EMPL DOUBLE", "NOM_CURS VARCHAR (40)", "OBS_CURS MEMO", "NUM_HORA INTEGER",
                                      "ANO_CURS SMALLINT", "VAL_CURS DOUBLE", "POR_ASIS DOUBLE", "CUR_INEX BOOLEAN",
                                      "FEC_INIC DATETIME", "ACT_HORA DATETIME", "FEC_CREA DATETIME", "HOR_INIC TIME",
                                      "DES_LARG VARCHAR (120)"}));
        QSqlQuery rows(check);
        // rowid order is the order of insertion here, so r counts along with the dataset's rows.
        ASSERT_TRUE(rows.exec(QStringLiteral("SELECT * FROM \"Qry\"\"Cursos\" ORDER BY rowid")));
        int r = 0;
        while (rows.next()) {
            // The same index c serves the dataset, the table and kCourseFields, because the fields
            // were exported in their defined order.
            for (int c = 0; c < fields.size(); ++c) {
                SCOPED_TRACE(fields[c].toStdString() + " row " + std::to_string(r));
                const QVariant expected = ds->valueAt(r, c);
                const QVariant got = rows.value(c);
                if (expected.isNull()) {
                    EXPECT_TRUE(got.isNull()) << got.toString().toStdString();
                    continue;
                }
                // SQLite has no date or boolean storage class: dates and times are compared as ISO
                // text, booleans as 1 or 0.
                switch (kCourseFields[c].type) {
                case FieldType::Date: EXPECT_EQ(got.toString(), expected.toDate().toString(Qt::ISODate)); break;
                case FieldType::DateTime: EXPECT_EQ(QDateTime::fromString(got.toString(), Qt::ISODate), expected.toDateTime()); break;
                case FieldType::Time: EXPECT_EQ(QTime::fromString(got.toString(), Qt::ISODate), expected.toTime()); break;
                case FieldType::Boolean: EXPECT_EQ(got.toInt(), expected.toBool() ? 1 : 0); break;
                case FieldType::Float:
                case FieldType::Currency: EXPECT_DOUBLE_EQ(got.toDouble(), expected.toDouble()); break;
                default: EXPECT_EQ(got.toString(), expected.toString());
                }
            }
            ++r;
        }
        // Catches missing rows, which the loop alone would not notice.
        EXPECT_EQ(r, ds->recordCount());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));

    // Stopped: the file is not there.
    QFile::remove(file);
    StopAfter stop(1);
    db.setProgress(&stop);
    // The name is set this time, so no dialog answer is queued.
    db.setFileName(file);
    EXPECT_THROW(db.ExportarDataSet(), EExportStopped);
    EXPECT_EQ(filesIn(dir.path()), QStringList());
}

// The text file is checked cell by cell against the fields' own text, the XML by loading it into a
// new dataset and comparing the values.
TEST(TextExport, TextAndXmlRoundTrip)
{
    QTemporaryDir dir;
    auto ds = courses();
    QList<TField*> fields;
    // The chosen fields include a name with control characters and a tab, a memo with a line
    // break, a null number and a date from 1850.
    for (const char* name : {"COD_EMPL", "NOM_CURS", "OBS_CURS", "NUM_HORA", "FEC_INIC"})
        fields << ds->fieldByName(QString::fromLatin1(name));
    const QString text = dir.filePath(QStringLiteral("cursos.txt"));
    TextExport::writeText(*ds, fields, text);
    QFile in(text);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // Splitting at line breaks works because those inside a memo are written as blanks. An
    // unreplaced one would give more lines than rows.
    const QStringList lines = QString::fromUtf8(in.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), ds->recordCount()) << "one line per row, no header";
    for (int r = 0; r < lines.size(); ++r) {
        const QStringList cells = lines[r].split(u'\t');
        // Likewise, a tab left inside a text would add a cell.
        ASSERT_EQ(cells.size(), fields.size()) << lines[r].toStdString();
        for (int c = 0; c < fields.size(); ++c)
            EXPECT_EQ(cells[c], TextExport::lineCell(fields[c]->textOf(ds->valueAt(r, fields[c]->index()), false)));
    }
    // Fixed texts, independent of lineCell, which the loop above relies on. The tab turns into a
    // blank, but the control characters stay, unlike in the workbook.
    EXPECT_EQ(lines[1].split(u'\t')[1], QStringLiteral("Con\u0001control\u001Fy tab"));
    EXPECT_EQ(lines[1].split(u'\t')[2], QStringLiteral("nota con salto"));
    EXPECT_EQ(ds->recNo(), 1) << "the cursor stays where it was";

    const QString xml = dir.filePath(QStringLiteral("cursos.xml"));
    // Takes no field list: the file holds the whole dataset, so the field counts can be compared
    // below.
    TextExport::writeXml(*ds, xml);
    TClientDataSet back;
    back.loadFromFile(xml);
    ASSERT_EQ(back.recordCount(), ds->recordCount());
    ASSERT_EQ(back.fieldCount(), ds->fieldCount());
    // Exact comparison, nulls, control characters and early dates included.
    for (int r = 0; r < ds->recordCount(); ++r)
        for (int c = 0; c < ds->fieldCount(); ++c)
            EXPECT_EQ(back.valueAt(r, c), ds->valueAt(r, c)) << ds->fields()[c]->fieldName().toStdString() << " row " << r;

    // A folder that is not there: a clear error, no file.
    EXPECT_THROW(TextExport::writeText(*ds, fields, dir.filePath(QStringLiteral("no/x.txt"))), EInOutError);
    // Both writers report the missing folder with the same exception type.
    EXPECT_THROW(TextExport::writeXml(*ds, dir.filePath(QStringLiteral("no/x.xml"))), EInOutError);
}
