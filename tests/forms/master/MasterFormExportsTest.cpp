// The exports of a master form over the in-process server: the spreadsheet and database
// buttons through the selection dialog, the detail datasets a program registers, the
// program's export statement with the payroll tree's level columns, and the text and XML
// items of the "E&xportar" menu.
#include "MasterFormFixture.h"

#include "components/TKsListCodigo.h"
#include "data/SDCOMConnection.h"
#include "exports/ExportsFeature.h"
#include "platform/core/DialogService.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/core/RecordingShell.h"
#include "platform/core/Shell.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TParams.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TDBRadioGroup.h"
#include "platform/ui/TSpeedButton.h"
#include "session/TSessionContext.h"
#include "support/XlsxSheet.h"

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace masterfixture;

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// One form and one server are built for the whole suite, and SetUp brings the form back to a known
// state before each test. A test may therefore leave the dataset closed or its command text
// changed. The dialog and shell recorders belong to the single test.
class MasterFormExports : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // No fixture object exists yet in this static function, so it needs its own recorder. The
        // scope ends on return, and each test later installs its own.
        RecordingDialogService dialogs;
        DialogService::Scope scope(dialogs);
        startSession(load(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("1D")));
        s_server = std::make_shared<RecordingServer>(localServer());
        s_form = new TestProgramForm(s_server);
        s_form->show();
    }
    static void TearDownTestSuite()
    {
        // The form was built on the server, so it is deleted before the suite drops its own
        // reference to the server.
        delete s_form;
        s_form = nullptr;
        s_server.reset();
    }
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs on a form
        // without access.
        ASSERT_TRUE(s_form->accessGranted()) << s_form->errors.join('\n').toStdString();
        form = s_form;
        qry = form->qry;
        // A pending edit or insert left by the previous test is dropped before the dataset is
        // queried again.
        if (qry->active() && qry->state() != TDataSetState::Browse)
            qry->cancel();
        form->qbe().kquery(QString());
        ASSERT_GT(qry->recordCount(), 0);
        form->errors.clear();
        // Both settings live in the shared form and would otherwise carry over. The tree is a
        // local object of the test that sets it, so its pointer must be replaced before another
        // test exports.
        form->setGStSqlExcel(QString());
        form->setPayrollTreeLevels(nullptr);
    }
    // Registration goes through static functions, not through the form, so it isn't undone with
    // the fixture. TearDown runs before the members are destroyed, so a dataset still held by
    // detail is unregistered while it exists.
    void TearDown() override { TFrmCliAncestro::ExportarConDetalle_Eliminar(detail.get()); }

    // The spreadsheet button, clicked as a user clicks it.
    void clickExcel()
    {
        // A failed ASSERT returns from this helper only. The calling test goes on, so its own
        // checks on errors and files still run.
        TSpeedButton* b = form->speedButton(QStringLiteral("SpExportaExcel"));
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
    }

    static TestProgramForm* s_form;
    static std::shared_ptr<RecordingServer> s_server;
    TestProgramForm* form = nullptr;
    TClientDataSet* qry = nullptr;
    std::unique_ptr<TClientDataSet> detail;
    // Each test has its own directory, removed with the fixture, so fixed file names can't collide
    // between tests.
    QTemporaryDir dir;
    // Each recorder is declared before the scope that installs it. Members are destroyed in
    // reverse order, so the scope ends while its recorder still exists.
    RecordingDialogService dialogs;
    DialogService::Scope dialogScope{dialogs};
    RecordingShell shell;
    Shell::Scope shellScope{shell};
};
TestProgramForm* MasterFormExports::s_form = nullptr;
std::shared_ptr<RecordingServer> MasterFormExports::s_server;

// Answers the selection dialog by moving every field over and accepting; answers the
// option dialog with the option given. Notes what each dialog showed.
struct Answers {
    // Index into the option dialog's radio group: 0 is the standard export, and registered details
    // follow from 1.
    int option = 0; // -1: cancel the option dialog
    QStringList options;
    QString optionCaption;
    QStringList offered;
    // Stays empty as long as no selection dialog opens, which is how tests prove that an export
    // stopped before it.
    QString title;
};

// The returned driver keeps a reference to the answers, so these must be declared before the
// DriverScope that uses them. The option dialog is recognised by its object name, and any other
// dialog is handled as the selection dialog.
ModalRunner::Driver answering(Answers& a)
{
    return [&a](QDialog* d) {
        if (d->objectName() == u"dlgInputSelect") {
            a.optionCaption = d->windowTitle();
            auto* group = d->findChild<TDBRadioGroup*>(QStringLiteral("rdgTipSele"));
            // The loop ends at the first index without a button, so no count is needed. Without a
            // group the list stays empty.
            for (int i = 0; group && group->button(i); ++i)
                a.options << group->button(i)->text();
            if (a.option < 0) {
                QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("btnCancel")), Qt::LeftButton);
            } else {
                group->setItemIndex(a.option);
                QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("btnOk")), Qt::LeftButton);
            }
            return d->result();
        }
        // Title and codes are read before the clicks, because moving the fields over would change
        // what the lists hold.
        a.title = d->windowTitle();
        a.offered = d->findChild<TKsListCodigo*>(QStringLiteral("LstCdgDatos"))->codigos();
        QTest::mouseClick(d->findChild<QToolButton*>(QStringLiteral("SpdBttnAsociaTodo")), Qt::LeftButton);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("BitBtnAceptar")), Qt::LeftButton);
        return d->result();
    };
}

// A payroll tree whose every node has the given level codes; names tell level and node.
class FixedLevels : public IPayrollTreeLevels {
public:
    Levels levels(int node) override
    {
        // Repeated questions are kept as well, so the length of this list reveals a node asked
        // twice.
        asked << node;
        Levels l;
        // Codes are the same for every node, while names carry the 1-based level and the node: n =
        // 0 for node 12 gives "Nivel 1 del nodo 12".
        for (int n = 0; n < 7; ++n)
            l[size_t(n)] = {codes[size_t(n)], QStringLiteral("Nivel %1 del nodo %2").arg(n + 1).arg(node)};
        return l;
    }
    std::array<QString, 7> codes;
    QList<int> asked;
};

} // namespace

TEST_F(MasterFormExports, ExcelButtonWritesTheMainDatasetAndOpensIt)
{
    const QString file = dir.filePath(QStringLiteral("cursos.xlsx"));
    // The answer must be queued before the click, because the save dialog comes up while the click
    // is being handled.
    dialogs.expectSaveFile(file);
    Answers a;
    ModalRunner::DriverScope driver(answering(a));
    clickExcel();
    EXPECT_EQ(form->errors.join(u'\n').toStdString(), "");
    EXPECT_EQ(a.title, QStringLiteral("TarveL HCM - Exportar Excel"));
    // Compares two booleans, so it checks both directions: the field is offered to user type A and
    // withheld from the others.
    EXPECT_EQ(a.offered.contains(QStringLiteral("ACT_USUA")), sessionContext().gStTipoUsuario == u"A")
        << "the stamp only for an auditor";
    EXPECT_TRUE(a.offered.contains(QStringLiteral("NOM_CURS")));
    EXPECT_EQ(a.options, QStringList()) << "no option dialog without detail datasets";
    ASSERT_EQ(shell.calls().size(), 1);
    EXPECT_EQ(shell.calls()[0].target, file);
    const XlsxSheet sheet = XlsxSheet::read(file);
    ASSERT_EQ(sheet.error, QString());
    // One row more than the records, for the header. The first record is therefore in sheet row 2.
    EXPECT_EQ(sheet.maxRow, qry->recordCount() + 1);
    EXPECT_EQ(sheet.title, QStringLiteral("TarveL - QryBiZelcu"));
    // All fields are moved over in the offered order, so a field's position there plus one is its
    // sheet column. A missing field gives -1 + 1 = 0, which the next assertion catches.
    const int name = int(a.offered.indexOf(QStringLiteral("NOM_CURS"))) + 1;
    ASSERT_GT(name, 0);
    qry->first();
    EXPECT_EQ(sheet.cell(2, name).value.toString(), qry->fieldByName(QStringLiteral("NOM_CURS"))->asString().trimmed());
}

TEST_F(MasterFormExports, DetailDatasetTakesTheMainConditionsOrderAndParameters)
{
    qry->close();
    qry->setCommandText(QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = :PSM_COD_EMPR ORDER BY NOM_CURS DESC"));
    qry->params().paramByName(QStringLiteral("PSM_COD_EMPR")).setAsSmallInt(1);
    qry->open();
    ASSERT_GT(qry->recordCount(), 0);

    detail = std::make_unique<TClientDataSet>();
    detail->setName(QStringLiteral("QryCursosCortos"));
    detail->setRemoteServer(form->DCOMCnction()->provider());
    detail->setProviderName(QStringLiteral("DtsPBiZelcu"));
    // The detail has its own WHERE, so the main condition has to be joined with AND and not with a
    // second WHERE.
    const QString initial = QStringLiteral("SELECT COD_EMPR, RMT_ZELC, NOM_CURS FROM BI_ZELCU WHERE RMT_ZELC > 0");
    detail->setCommandText(initial);
    int before = 0;
    // The caption is padded with blanks on purpose, as the option dialog is expected to show it
    // trimmed. The callback counts how often the export calls it.
    TFrmCliAncestro::ExportarConDetalle_Agregar(detail.get(), QStringLiteral("  Cursos cortos "),
                                               [&](TKDatasetToExportItem*) { ++before; });
    form->setGStSqlExcel(QStringLiteral("SELECT * FROM BI_ZELCU"));

    // Cancelled: nothing exported, the export statement as it was.
    {
        // The block ends this driver before the next one is installed for the accepted export.
        Answers a;
        a.option = -1;
        ModalRunner::DriverScope driver(answering(a));
        clickExcel();
        EXPECT_EQ(a.optionCaption, QStringLiteral("Exportar a Excel"));
        EXPECT_EQ(a.options, (QStringList{QStringLiteral("Exportación estándar"), QStringLiteral("Cursos cortos")}));
        EXPECT_EQ(a.title, QString()) << "no selection dialog";
        EXPECT_EQ(form->gStSqlExcel(), QStringLiteral("SELECT * FROM BI_ZELCU"));
        EXPECT_EQ(before, 0);
    }
    // The detail: its statement with the main conditions as AND and the main order.
    const QString file = dir.filePath(QStringLiteral("detalle.xlsx"));
    dialogs.expectSaveFile(file);
    Answers a;
    a.option = 1;
    ModalRunner::DriverScope driver(answering(a));
    clickExcel();
    EXPECT_EQ(form->errors.join(u'\n').toStdString(), "");
    EXPECT_EQ(before, 1);
    EXPECT_EQ(detail->commandText(),
              initial + QStringLiteral(" AND COD_EMPR = :PSM_COD_EMPR ORDER BY NOM_CURS DESC"));
    // The statement taken from the main dataset refers to a parameter, so its value must reach the
    // detail too.
    EXPECT_EQ(detail->params().paramByName(QStringLiteral("PSM_COD_EMPR")).asInteger(), 1);
    EXPECT_EQ(a.offered, (QStringList{"COD_EMPR", "RMT_ZELC", "NOM_CURS"}));
    EXPECT_EQ(form->gStSqlExcel(), QStringLiteral("SELECT * FROM BI_ZELCU")) << "restored after the export";
    const XlsxSheet sheet = XlsxSheet::read(file);
    ASSERT_EQ(sheet.error, QString());
    ASSERT_EQ(sheet.maxRow, detail->recordCount() + 1);
    detail->first();
    EXPECT_EQ(sheet.cell(2, 3).value.toString(), detail->fieldByName(QStringLiteral("NOM_CURS"))->asString().trimmed());
    qry->first();
    EXPECT_EQ(sheet.cell(2, 3).value.toString(), qry->fieldByName(QStringLiteral("NOM_CURS"))->asString().trimmed())
        << "the main order: the first row is the main dataset's first";

    // A registered dataset that is gone.
    detail.reset();
    Answers gone;
    gone.option = 1;
    ModalRunner::DriverScope again(answering(gone));
    clickExcel();
    ASSERT_EQ(form->errors.size(), 1);
    EXPECT_TRUE(form->errors[0].endsWith(QStringLiteral("Debe establecer un dataset de detalle válido para exportar.")))
        << form->errors[0].toStdString();
}

TEST_F(MasterFormExports, ExportStatementWithTheLevelColumns)
{
    // Level codes and tree nodes from real columns (their types are the table's).
    const QString levels = QStringLiteral("Z.MOD_ACAD AS COD_NIV1, Z.MOD_ACAD AS COD_NIV2, Z.MOD_ACAD AS COD_NIV3, "
                                          "Z.MOD_ACAD AS COD_NIV4, Z.MOD_ACAD AS COD_NIV5, Z.MOD_ACAD AS COD_NIV6, "
                                          "Z.MOD_ACAD AS COD_NIV7, Z.RMT_ZELC AS RMT_NIVE");
    qry->close();
    qry->setCommandText(QStringLiteral("SELECT Z.*, %1 FROM BI_ZELCU Z").arg(levels));
    qry->open();
    ASSERT_GT(qry->recordCount(), 0);
    qry->fieldByName(QStringLiteral("NOM_CURS"))->setDisplayLabel(QStringLiteral("Curso"));
    // Names only two of the main dataset's own fields next to the level columns, so the offered
    // list shows whether the fields come from this statement or from the main one.
    form->setGStSqlExcel(QStringLiteral("SELECT Z.COD_EMPR, Z.NOM_CURS, %1 FROM BI_ZELCU Z").arg(levels));

    // Without the payroll tree's levels.
    {
        // SetUp left the form without a tree, so the export has to stop with one error. No save
        // file is queued for this click.
        Answers a;
        ModalRunner::DriverScope driver(answering(a));
        clickExcel();
        ASSERT_EQ(form->errors.size(), 1);
        EXPECT_TRUE(form->errors[0].endsWith(QStringLiteral(
            "Error al Exportar a Excel: El DataModule del Árbol de Nómina no ha sido asignado. Valide por favor.")))
            << form->errors[0].toStdString();
        form->errors.clear();
    }
    // The tree gives the first row's level codes, but another one for level 3.
    qry->first();
    const QString code = qry->fieldByName(QStringLiteral("MOD_ACAD"))->asString().trimmed();
    FixedLevels tree;
    // Index 2 is level 3. Its code differs from the row's, so that level's name must stay blank
    // while the matching levels get theirs.
    for (int n = 0; n < 7; ++n)
        tree.codes[size_t(n)] = n == 2 ? QStringLiteral("ZZ") : code;
    form->setPayrollTreeLevels(&tree);
    const QString file = dir.filePath(QStringLiteral("niveles.xlsx"));
    dialogs.expectSaveFile(file);
    Answers a;
    ModalRunner::DriverScope driver(answering(a));
    clickExcel();
    EXPECT_EQ(form->errors.join(u'\n').toStdString(), "");
    EXPECT_EQ(a.offered.mid(0, 2), (QStringList{"COD_EMPR", "NOM_CURS"}));
    EXPECT_TRUE(a.offered.contains(QStringLiteral("DtfNmbNiv1")));
    EXPECT_TRUE(a.offered.contains(QStringLiteral("DtfCodNiveles")));
    // Collects the distinct nodes of the records. Equal sizes and equal sets together prove one
    // question per node: records with nodes 5, 5 and 8 allow just 5 and 8.
    QSet<int> nodes;
    for (int r = 0; r < qry->recordCount(); ++r)
        nodes.insert(qry->valueAt(r, qry->fieldByName(QStringLiteral("RMT_NIVE"))->index()).toInt());
    EXPECT_EQ(tree.asked.size(), nodes.size()) << "each node asked once";
    EXPECT_EQ(QSet<int>(tree.asked.begin(), tree.asked.end()), nodes);
    const XlsxSheet sheet = XlsxSheet::read(file);
    ASSERT_EQ(sheet.error.toStdString(), "");
    EXPECT_EQ(sheet.maxRow, qry->recordCount() + 1);
    // Maps each header text to its column, so the checks below don't depend on column order. A
    // missing header would yield column 0.
    QMap<QString, int> column;
    for (int c = 1; c <= sheet.maxColumn; ++c)
        column.insert(sheet.cell(1, c).value.toString(), c);
    EXPECT_TRUE(column.contains(QStringLiteral("Curso"))) << "the main dataset's label";
    // RMT_NIVE is selected from RMT_ZELC, so this value is the node the tree was asked about for
    // the row.
    const QString node = qry->fieldByName(QStringLiteral("RMT_ZELC"))->asString();
    EXPECT_EQ(sheet.cell(2, column.value(QStringLiteral("Nombre Nivel 1"))).value.toString().toStdString(),
              ("Nivel 1 del nodo " + node).toStdString());
    EXPECT_TRUE(sheet.cell(2, column.value(QStringLiteral("Nombre Nivel 3"))).value.isNull());
    EXPECT_EQ(sheet.cell(2, column.value(QStringLiteral("Nombre Nivel 7"))).value.toString().toStdString(),
              ("Nivel 7 del nodo " + node).toStdString());
    // Codes are cut and then padded with zeros on the left: "5" becomes "05" and "005", "1234"
    // becomes "12" and "123".
    const QString two = code.left(2).rightJustified(2, u'0');
    const QString three = code.left(3).rightJustified(3, u'0');
    // With code "5" the cell must read "050ZZ0505005005". The differing level 3 code is still
    // written, although its name is left blank.
    EXPECT_EQ(sheet.cell(2, column.value(QStringLiteral("Códigos de Nivel"))).value.toString().toStdString(),
              (two + QStringLiteral("0ZZ") + two + two + three + three).toStdString());
    EXPECT_FALSE(form->CdsTmpExpExcel()->active()) << "closed afterwards";
    EXPECT_EQ(form->CdsTmpExpExcel()->name(), QStringLiteral("KBiZelcu"));
    EXPECT_TRUE(form->gStSqlExcel().startsWith(QStringLiteral("SELECT Z.COD_EMPR")));

    // Each refusal of the export statement.
    const struct {
        // The first statement yields a column, NO_ESTA, that the main dataset lacks. The second
        // keeps the main table's fields but selects no records, as long as no RMT_ZELC is
        // negative.
        QString sql;
        const char* message;
    } refusals[] = {
        {QStringLiteral("SELECT Z.COD_EMPR, Z.NOM_INST AS NO_ESTA FROM BI_ZELCU Z"),
         "Error al Exportar a Excel: La estructura de Dataset de exportación no es igual al Dataset principal. Valide por favor."},
        {QStringLiteral("SELECT Z.* FROM (SELECT * FROM BI_ZELCU WHERE RMT_ZELC < 0) Z"),
         "Error al Exportar a Excel: No se han encontrado registros para exportar."},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.sql.toStdString());
        form->errors.clear();
        form->setGStSqlExcel(r.sql);
        Answers none;
        ModalRunner::DriverScope d(answering(none));
        clickExcel();
        ASSERT_EQ(form->errors.size(), 1);
        EXPECT_TRUE(form->errors[0].endsWith(QString::fromUtf8(r.message))) << form->errors[0].toStdString();
        // An empty title shows that the refusal came before the selection dialog.
        EXPECT_EQ(none.title, QString());
    }
}

TEST_F(MasterFormExports, EmptyOrClosedMainDataset)
{
    qry->close();
    Answers a;
    ModalRunner::DriverScope driver(answering(a));
    clickExcel();
    // Both buttons must refuse in the same way, each adding one error, and neither may open the
    // selection dialog.
    QTest::mouseClick(form->speedButton(QStringLiteral("spAccessExport")), Qt::LeftButton);
    ASSERT_EQ(form->errors.size(), 2);
    for (const QString& e : form->errors)
        EXPECT_TRUE(e.endsWith(QStringLiteral("No ha seleccionado registros para Exportar."))) << e.toStdString();
    EXPECT_EQ(a.title, QString());
}

TEST_F(MasterFormExports, AccessButtonTextAndXmlItems)
{
    const QString db = dir.filePath(QStringLiteral("cursos.sqlite"));
    dialogs.expectSaveFile(db);
    Answers a;
    ModalRunner::DriverScope driver(answering(a));
    QTest::mouseClick(form->speedButton(QStringLiteral("spAccessExport")), Qt::LeftButton);
    EXPECT_EQ(form->errors.join(u'\n').toStdString(), "");
    EXPECT_EQ(a.title, QStringLiteral("TarveL HCM - Exportar MS Access"));
    {
        // The block destroys the database handle and the query before removeDatabase, since Qt
        // requires that nothing still uses a connection when it is removed.
        QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("exports_check"));
        check.setDatabaseName(db);
        ASSERT_TRUE(check.open());
        QSqlQuery q(check);
        // The table carries the name of the exported dataset.
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM \"QryBiZelcu\"")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), qry->recordCount());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("exports_check"));

    const QString text = dir.filePath(QStringLiteral("cursos.txt"));
    dialogs.expectSaveFile(text);
    form->menuItem(QStringLiteral("Texto1"))->trigger();
    EXPECT_EQ(dialogs.calls().last().file.filter, QStringLiteral("Texto|*.txt"));
    QFile in(text);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // The text has one line per record and no header. Skipping empty parts drops the piece after a
    // final line break.
    const QStringList lines = QString::fromUtf8(in.readAll()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), qry->recordCount());

    const QString xml = dir.filePath(QStringLiteral("cursos.xml"));
    dialogs.expectSaveFile(xml);
    form->menuItem(QStringLiteral("MnuIExportXML"))->trigger();
    // Reading the file into a fresh dataset shows that the XML can be loaded again, not just that
    // it was written.
    TClientDataSet back;
    back.loadFromFile(xml);
    EXPECT_EQ(back.recordCount(), qry->recordCount());
    EXPECT_EQ(form->errors.join(u'\n').toStdString(), "");
    EXPECT_EQ(dialogs.problems(), QString());
}
