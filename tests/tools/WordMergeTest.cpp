// The Word mail merge windows over the course form's query, with their files on disk: the
// fields offered, every rule of "&Generar" and its message, the data file's content, the
// question before replacing it, the template (a .docx LibreOffice reads, where installed),
// the definition saved with the server's number, a saved merge run from the tools menu
// (its file checks and the error prefix), and the edit window's rules.
#include "ToolsFixture.h"

#include "merge/TFrmCrearWord.h"
#include "merge/TFrmEditarWord.h"
#include "merge/WordMergeFiles.h"
#include "module/TDtmBiZelcu.h"
#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/ui/ModalRunner.h"
#include "support/EmbeddedDatabase.h"
#include "tools/ToolsFeature.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A file that cannot be opened gives empty bytes, so a caller's startsWith check fails instead of
// the helper stopping the test.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}


// Fields are compared by the name each item keeps under Qt::UserRole, not by the text the list
// shows.
QStringList listed(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->data(Qt::UserRole).toString();
    return out;
}

} // namespace

// Drives the merge window through its own methods instead of its modal loop. A test first calls
// open() and query(), since createWindow() hands the window the form, its connection and the query
// of the data module.
class WordMerge : public ToolsFixture {
protected:
    // The user, program, form and query are set before the three loading calls, which work from
    // them: the saved definitions are opened, the fields are listed, and then the names are
    // suggested from the numbers already in use.
    std::unique_ptr<TFrmCrearWord> createWindow(bool auditor = false)
    {
        auto w = std::make_unique<TFrmCrearWord>(form, form->DCOMCnction());
        w->gStCodiUsua = QStringLiteral("TARVEL");
        w->gStNombProg = QStringLiteral("KBiZelcu");
        w->gBoUsuaAudi = auditor;
        w->gStForma = QStringLiteral("FrmBiZelcu");
        w->gQrPrinc = dtm->QryBiZelcu();
        w->abrirDefiniciones();
        w->CargarCampos();
        w->prepararNombres();
        return w;
    }
    // Turns the exception of a broken rule into its text, so rules can be compared one after
    // another. An empty result means that generar() returned normally, which also happens when the
    // user answers No to replacing the file.
    QString generateError(TFrmCrearWord& w)
    {
        try {
            w.generar();
        } catch (const Exception& e) {
            return e.message();
        }
        return QString();
    }
    // Picks fields by name through SeleccionarCampo(), which takes a row. The rows are searched
    // again for each field, because picking one may shift the others. A name that is not offered
    // is passed over without a word, so callers check the number selected.
    void choose(TFrmCrearWord& w, const QStringList& fields)
    {
        auto* available = w.findChild<QListWidget*>(QStringLiteral("LstDisponibles"));
        for (const QString& f : fields) {
            for (int i = 0; i < available->count(); ++i)
                if (available->item(i)->data(Qt::UserRole).toString() == f) {
                    w.SeleccionarCampo(i);
                    // Leaves the rows at once, as the list may have changed under this loop.
                    break;
                }
        }
    }
};

TEST_F(WordMerge, FieldsOfferedForAuditorsAndOthers)
{
    open();
    query(QStringLiteral(" AND RMT_ZELC <= 3"));
    for (bool auditor : {false, true}) {
        SCOPED_TRACE(auditor);
        auto w = createWindow(auditor);
        const QStringList names = listed(w->findChild<QListWidget*>(QStringLiteral("LstDisponibles")));
        // This field is withheld from auditors too, unlike the four stamp fields below, which an
        // auditor does see.
        EXPECT_FALSE(names.contains(QStringLiteral("CAS_CONT")));
        for (const char* stamp : {"COD_EMPR", "ACT_USUA", "ACT_HORA", "ACT_ESTA"})
            EXPECT_EQ(names.contains(QLatin1String(stamp)), auditor) << stamp;
        EXPECT_TRUE(names.contains(QStringLiteral("NOM_CURS")));
    }
    // A field moved back returns to the end; the employee's name fields are dropped.
    EXPECT_TRUE(WordMergeFiles::dropsWhenReturned(QStringLiteral("DtfNmbEmpleado")));
    EXPECT_TRUE(WordMergeFiles::dropsWhenReturned(QStringLiteral("&Calc")));
    EXPECT_FALSE(WordMergeFiles::dropsWhenReturned(QStringLiteral("NOM_CURS")));
}

TEST_F(WordMerge, SuggestedNumberNameAndFiles)
{
    // The suggestion is the highest number plus one, and gaps are not filled: 1, 2 and 4 give 5,
    // not 3. With no definitions it starts at 1.
    EXPECT_EQ(WordMergeFiles::suggestedNumber({1, 2, 4}), 5);
    EXPECT_EQ(WordMergeFiles::suggestedNumber({1, 2, 3}), 4);
    EXPECT_EQ(WordMergeFiles::suggestedNumber({}), 1);
    // The number is padded to two digits, so 3 becomes 03 while 12 stays as it is.
    EXPECT_EQ(WordMergeFiles::dataFileName(3, QStringLiteral("FrmBiZelcu")), QStringLiteral("CW_Data03_FrmBiZelcu.txt"));
    EXPECT_EQ(WordMergeFiles::templateFileName(12, QStringLiteral("FrmBiZelcu")), QStringLiteral("CW_Plan12_FrmBiZelcu.docx"));

    open();
    // The rows must exist before the window is created, since its names are prepared then. The
    // numbers 1, 2 and 4 lead to the 5 and 05 expected below.
    for (int n : {1, 2, 4})
        testsupport::embeddedValue(QStringLiteral("INSERT INTO GN_CWORD (FOR_CWOR, RMT_CWOR, NOM_CWOR) VALUES ('KBiZelcu', ?, 'x')"),
                                   {n});
    query(QStringLiteral(" AND RMT_ZELC <= 3"));
    auto w = createWindow();
    EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("EdtNombre"))->text(), QStringLiteral("Combinación Word 5"));
    EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("EdtArchivoDatos"))->text(), QStringLiteral("CW_Data05_FrmBiZelcu.txt"));
    EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("EdtArchivoPlantilla"))->text(), QStringLiteral("CW_Plan05_FrmBiZelcu.docx"));
    const QString folder = w->findChild<QLineEdit*>(QStringLiteral("EdtCarpetaDatos"))->text();
    // Both paths are cleaned before comparing, so a trailing separator in the window's folder
    // makes no difference.
    EXPECT_EQ(QDir::cleanPath(folder), QDir::cleanPath(QDir(desktop()).filePath(QStringLiteral("Tarvel Combinacion Word"))));
    // Preparing the names also has to leave the folder on disk, before anything is generated.
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(WordMerge, GenerateRulesFileContentAndSave)
{
    open();
    TClientDataSet* ds = query(QStringLiteral(" AND RMT_ZELC <= 3"));
    auto w = createWindow();
    // The rules are checked in a fixed order: fields, open query, records, file name. Each step
    // below removes one obstacle, so the next message can only come up if the earlier rules are
    // met.
    EXPECT_EQ(generateError(*w), QStringLiteral("No Ha Seleccionado ningun Campo."));
    choose(*w, {QStringLiteral("NOM_CURS"), QStringLiteral("NUM_HORA")});
    ASSERT_EQ(w->findChild<QListWidget*>(QStringLiteral("LstSeleccionados"))->count(), 2);
    // Closing the query leaves the two selected fields in place; otherwise the first rule would
    // answer again here.
    ds->close();
    EXPECT_EQ(generateError(*w), QStringLiteral("No Hay Datos Abiertos. Por Favor Abra el Query Haciendo QBE"));
    // The condition 1 = 0 opens the query without records, which is a different case from the
    // closed query above.
    query(QStringLiteral(" AND 1 = 0"));
    EXPECT_EQ(generateError(*w),
              QStringLiteral("El Query QBE no Tiene Registros. Sin Registros Word no Permite Crear un Combinación."));
    query(QStringLiteral(" AND RMT_ZELC <= 3"));
    // ds is still the pointer from the first query(), so this relies on query() reopening the same
    // dataset object.
    const int records = ds->recordCount();
    ASSERT_GT(records, 0);
    auto* dataName = w->findChild<QLineEdit*>(QStringLiteral("EdtArchivoDatos"));
    const QString name = dataName->text();
    // A name of blanks counts as no name at all.
    dataName->setText(QStringLiteral("   "));
    EXPECT_EQ(generateError(*w), QStringLiteral("No Hay Definido Archivo de Datos."));
    dataName->setText(QStringLiteral("otra/carpeta.txt"));
    EXPECT_TRUE(generateError(*w).contains(QStringLiteral("separadores de carpeta")));
    dataName->setText(name);
    // The template and the save button stay off until a data file has been generated; the failed
    // attempts above must not have turned them on.
    EXPECT_FALSE(w->findChild<QPushButton*>(QStringLiteral("BtnPlantilla"))->isEnabled());
    EXPECT_FALSE(w->findChild<QPushButton*>(QStringLiteral("BtnGuardar"))->isEnabled());

    // A value with a tab and a line break stays in its column.
    ds->first();
    // The value is changed in the first record, so that it ends up in the first line after the
    // header.
    ds->edit();
    ds->fieldByName(QStringLiteral("NOM_CURS"))->setValue(QStringLiteral("Gestión\tde\r\nriesgos"));
    ds->post();
    ds->first();
    EXPECT_EQ(generateError(*w), QString());
    EXPECT_TRUE(w->findChild<QPushButton*>(QStringLiteral("BtnPlantilla"))->isEnabled());
    EXPECT_TRUE(w->findChild<QPushButton*>(QStringLiteral("BtnGuardar"))->isEnabled());
    const QByteArray bytes = readAll(w->dataPath());
    // The file starts with the three-byte UTF-8 mark, which mid(3) drops before the text is split
    // into lines.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), records + 2); // the header, the records and the empty text after the last CR LF
    // The header holds the display labels, not the field names, and each column ends with a tab,
    // the last one included.
    EXPECT_EQ(lines[0], ds->fieldByName(QStringLiteral("NOM_CURS"))->displayLabel() + u'\t'
                            + ds->fieldByName(QStringLiteral("NUM_HORA"))->displayLabel() + u'\t');
    // Each control character becomes one blank: the tab gives one, CR and LF give two, hence the
    // double blank before "riesgos". NUM_HORA is read from the current record, so generating has
    // to leave the dataset on the first one.
    EXPECT_EQ(lines[1], QStringLiteral("Gestión de  riesgos\t") + ds->fieldByName(QStringLiteral("NUM_HORA"))->asString() + u'\t');
    EXPECT_TRUE(lines.last().isEmpty());

    // Generating again asks; No keeps the file as it was.
    const QDateTime written = QFileInfo(w->dataPath()).lastModified();
    // The answer is queued before the call, because the question comes up inside generar().
    dialogs.expect(MsgButton::No);
    EXPECT_EQ(generateError(*w), QString());
    EXPECT_EQ(dialogs.calls().last().text, QStringLiteral("Desea Sobreescribir el Archivo de Datos Existente?"));
    EXPECT_EQ(readAll(w->dataPath()), bytes);
    // Equal bytes alone would not show a rewrite with the same content; the unchanged time does.
    EXPECT_EQ(QFileInfo(w->dataPath()).lastModified(), written);

    // The template: an empty .docx, opened with the desktop's program for it.
    ASSERT_FALSE(QFileInfo::exists(w->templatePath()));
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("BtnPlantilla")), Qt::LeftButton);
    ASSERT_TRUE(QFileInfo::exists(w->templatePath()));
    // A .docx is a ZIP archive, and those begin with the letters PK.
    EXPECT_TRUE(readAll(w->templatePath()).startsWith("PK"));
    // Where no word processor is found, the test asks only for the file and not for the launch.
    if (!WordMergeFiles::wordProcessor().isEmpty()) {
        ASSERT_FALSE(shell.calls().isEmpty());
        EXPECT_EQ(shell.calls().last().target, w->templatePath());
    }
    // A template name of 200 characters does not fit the definition: refused, nothing saved.
    auto* templateName = w->findChild<QLineEdit*>(QStringLiteral("EdtArchivoPlantilla"));
    const QString keptTemplate = templateName->text();
    // 196 letters and the five characters of ".docx" make 201, well over the 150 that the message
    // names.
    templateName->setText(QString(196, u'x') + QStringLiteral(".docx"));
    dialogs.expect(MsgButton::Yes);
    try {
        w->GuardarReporte();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("hasta 150"))) << e.message().toStdString();
    }
    // The flag must stay false after a refusal, as it tells whether a definition was saved.
    EXPECT_FALSE(w->gBoCreoReporte);
    templateName->setText(keptTemplate);
    // Saving: the question, then the row numbered by the server.
    testsupport::embeddedValue(QStringLiteral("INSERT INTO GN_CWORD (FOR_CWOR, RMT_CWOR, NOM_CWOR) VALUES ('KBiZelcu', 9, 'antes')"));
    // The row numbered 9 was added after the window had suggested its names, so the save has to
    // take 10, whatever number those file names carry.
    dialogs.expect(MsgButton::Yes);
    w->GuardarReporte();
    EXPECT_TRUE(w->gBoCreoReporte);
    EXPECT_EQ(dialogs.calls().last().text, QStringLiteral("Desea Guardar Esta Definición de Combinación con Word?"));
    // The chosen fields are kept by name in one column, joined by commas in the order they were
    // picked. Running a saved merge reads the same list back.
    EXPECT_EQ(testsupport::embeddedValue(QStringLiteral("SELECT CAM_GENE FROM GN_CWORD WHERE FOR_CWOR = 'KBiZelcu' AND RMT_CWOR = 10"))
                  .toString(),
              QStringLiteral("NOM_CURS,NUM_HORA"));
    EXPECT_EQ(testsupport::embeddedValue(QStringLiteral("SELECT RUT_DATA FROM GN_CWORD WHERE RMT_CWOR = 10")).toString(), w->dataPath());
    // The two columns are joined in the query: the state A followed by the user code TARVEL given
    // in createWindow().
    EXPECT_EQ(testsupport::embeddedValue(QStringLiteral("SELECT ACT_ESTA || ACT_USUA FROM GN_CWORD WHERE RMT_CWOR = 10")).toString(),
              QStringLiteral("ATARVEL"));
    // A save empties the selection and turns the button off, so the same definition is not saved a
    // second time by another click.
    EXPECT_EQ(w->findChild<QListWidget*>(QStringLiteral("LstSeleccionados"))->count(), 0);
    EXPECT_FALSE(w->findChild<QPushButton*>(QStringLiteral("BtnGuardar"))->isEnabled());
    EXPECT_EQ(dialogs.problems(), QString());
}

TEST_F(WordMerge, TheTemplateOpensInLibreOffice)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: the template is not converted";
    QTemporaryDir dir;
    const QString docx = dir.filePath(QStringLiteral("CW_Plan01_FrmBiZelcu.docx"));
    WordMergeFiles::createEmptyTemplate(docx);
    QProcess p;
    // A profile inside the temporary folder keeps this run apart from a LibreOffice the user has
    // open, which would otherwise take over the command and leave nothing to wait for.
    p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                      QStringLiteral("--outdir"), dir.path(), docx});
    // The limit is three minutes, since the first start with a new profile has to build it.
    ASSERT_TRUE(p.waitForFinished(180000));
    const QString pdf = dir.filePath(QStringLiteral("CW_Plan01_FrmBiZelcu.pdf"));
    // Success is judged by the converted file, named after the input with the new extension; the
    // process's error output explains a missing one.
    ASSERT_TRUE(QFileInfo::exists(pdf)) << p.readAllStandardError().toStdString();
    const QByteArray bytes = readAll(pdf);
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    // Without pdfinfo the test ends here as passed, having checked only that a PDF came out.
    if (pdfinfo.isEmpty())
        return;
    QProcess info;
    info.start(pdfinfo, {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    // One empty page of letter paper (612 × 792 points).
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << out.toStdString();
    // At 72 points to the inch, 612 by 792 is 8.5 by 11 inches.
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Page size:\\s+612 x 792")))) << out.toStdString();
}

TEST_F(WordMerge, ASavedMergeRunsFromTheMenuAndChecksItsFiles)
{
    open();
    query(QStringLiteral(" AND RMT_ZELC <= 3"));
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("datos.txt"));
    const QString plan = dir.filePath(QStringLiteral("plan.docx"));
    // The field list has blanks around its commas and a field, CAMPO_VIEJO, that the query does
    // not have. Neither may stop the merge.
    testsupport::embeddedValue(QStringLiteral("INSERT INTO GN_CWORD (FOR_CWOR, RMT_CWOR, NOM_CWOR, RUT_PLAN, RUT_DATA, CAM_GENE) "
                                              "VALUES ('KBiZelcu', 4, 'Cursos', ?, ?, 'NOM_CURS, CAMPO_VIEJO ,NUM_HORA')"),
                               {plan, data});
    ToolsFeature* tools = form->tools();
    ASSERT_NE(tools, nullptr);
    const QString prefix = QStringLiteral("Se produjo un error durante la apertura de la combinación de correspondencia: ");
    form->errors.clear();
    // Both files are missing at this point, and the message names the template: it is checked
    // first. Once it exists, the same call complains about the data file.
    try {
        tools->wordOpen(4);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), prefix + QStringLiteral("Archivo de Plantilla de Word ") + plan + QStringLiteral(" no Encontrato."));
    }
    WordMergeFiles::createEmptyTemplate(plan);
    try {
        tools->wordOpen(4);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), prefix + QStringLiteral("Archivo de Datos para Combinación ") + data + QStringLiteral(" no Encontrato."));
    }
    {
        // The inner block closes the file at its end, so the old text is on disk before wordOpen()
        // finds it.
        QFile f(data);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("viejo");
    }
    // The data file is written again (after the question), with the fields that still exist.
    dialogs.expect(MsgButton::Yes);
    tools->wordOpen(4);
    const QStringList lines = QString::fromUtf8(readAll(data).mid(3)).split(QStringLiteral("\r\n"));
    TClientDataSet* ds = dtm->QryBiZelcu();
    ASSERT_EQ(lines.size(), ds->recordCount() + 2);
    // The header has two columns: CAMPO_VIEJO is dropped without an error, and NUM_HORA is found
    // despite the blanks in the saved list.
    EXPECT_EQ(lines[0], ds->fieldByName(QStringLiteral("NOM_CURS"))->displayLabel() + u'\t'
                            + ds->fieldByName(QStringLiteral("NUM_HORA"))->displayLabel() + u'\t');
    if (!WordMergeFiles::wordProcessor().isEmpty()) {
        EXPECT_EQ(shell.calls().last().target, plan);
    }
}

TEST_F(WordMerge, EditWindowRulesAndSave)
{
    open();
    testsupport::embeddedValue(QStringLiteral("INSERT INTO GN_CWORD (ACT_USUA, ACT_ESTA, FOR_CWOR, RMT_CWOR, NOM_CWOR, RUT_PLAN, RUT_DATA) "
                                              "VALUES ('ANA', 'A', 'KBiZelcu', 2, 'Cursos', '/tmp/m/plan.docx', '/tmp/m/datos.txt')"));
    TFrmEditarWord w(form, form->DCOMCnction());
    w.limpiar();
    w.cargarDefiniciones(QStringLiteral("KBiZelcu"));
    ASSERT_EQ(w.lista()->count(), 1);
    // Selecting the row fills the edits. A saved path is split in two: "/tmp/m/plan.docx" gives
    // the folder "/tmp/m/", with its slash, and the name "plan.docx".
    w.lista()->setCurrentRow(0);
    auto* nameEdit = w.findChild<QLineEdit*>(QStringLiteral("EdtNombre"));
    EXPECT_EQ(nameEdit->text(), QStringLiteral("Cursos"));
    EXPECT_EQ(w.findChild<QLineEdit*>(QStringLiteral("EdtCarpetaDatos"))->text(), QStringLiteral("/tmp/m/"));
    EXPECT_EQ(w.findChild<QLineEdit*>(QStringLiteral("EdtArchivoPlantilla"))->text(), QStringLiteral("plan.docx"));
    auto* update = w.findChild<QPushButton*>(QStringLiteral("BtnActualizar"));
    // Filling the edits from the selected row must not count as a change by the user.
    EXPECT_FALSE(update->isEnabled());
    w.show();
    nameEdit->setFocus();
    // With the old name selected, the first key replaces it; otherwise the new text would be added
    // to "Cursos".
    nameEdit->selectAll();
    QTest::keyClicks(nameEdit, QStringLiteral("Cursos 2024"));
    EXPECT_TRUE(update->isEnabled());

    // Pairs the edit to be blanked with the message expected for it.
    struct Rule {
        const char* edit;
        const char* message;
    };
    for (const Rule& r : {Rule{"EdtNombre", "Nuevo Nombre del Reporte Inválido."},
                          Rule{"EdtArchivoDatos", "Nombre Archivo de Datos Inválido."},
                          Rule{"EdtArchivoPlantilla", "Nombre Archivo de Plantilla de Word Inválido."}}) {
        SCOPED_TRACE(r.edit);
        auto* e = w.findChild<QLineEdit*>(QLatin1String(r.edit));
        // Each edit gets its text back after its turn, so the next failure comes from one blank
        // edit alone.
        const QString kept = e->text();
        e->setText(QStringLiteral(" "));
        // The question is answered Yes, so that the rule, and not the user, is what stops the
        // change.
        dialogs.expect(MsgButton::Yes);
        try {
            w.actualizar();
            ADD_FAILURE() << "no error";
        } catch (const Exception& ex) {
            EXPECT_EQ(ex.message(), QString::fromUtf8(r.message));
        }
        e->setText(kept);
    }
    dialogs.expect(MsgButton::Yes);
    w.actualizar();
    EXPECT_EQ(dialogs.calls().last().text, QStringLiteral("Esta Seguro Desea Cambiar la Información de la Combinación con Word?"));
    EXPECT_EQ(w.lista()->item(0)->text(), QStringLiteral("Cursos 2024"));
    // Saving makes the shown texts the stored ones, and the button goes off until the next change.
    EXPECT_FALSE(update->isEnabled());
    // The name changes while ACT_USUA keeps ANA, the user of the inserted row: this update does
    // not stamp the row anew.
    EXPECT_EQ(testsupport::embeddedValue(QStringLiteral("SELECT NOM_CWOR || '|' || ACT_USUA FROM GN_CWORD WHERE RMT_CWOR = 2")).toString(),
              QStringLiteral("Cursos 2024|ANA"));
}
