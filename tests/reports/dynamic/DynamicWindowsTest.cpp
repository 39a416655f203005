// The dynamic report windows as a user drives them, with the mouse and the keyboard, against
// a real server: create and save a report over a query, run it later over other rows, rename
// it, and delete reports; the questions and errors with their texts, the audit stamps.
#include "DynamicFixture.h"

#include "data/SClientDataSet.h"
#include "platform/core/DialogService.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/core/Variant.h"
#include "platform/db/TField.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/UiErrors.h"
#include "reports/ReportDataSource.h"
#include "reports/ReportRenderer.h"
#include "reports/ReportScript.h"
#include "reports/ReportStore.h"
#include "reports/TReportComponent.h"
#include "reports/designer/ReportDocument.h"
#include "reports/designer/TFrmReportDesigner.h"
#include "reports/dynamic/DynamicReportRun.h"
#include "reports/dynamic/DynamicReportStore.h"
#include "reports/dynamic/TFrmEditarDRepo.h"
#include "reports/dynamic/TFrmEliminarDRepo.h"
#include "reports/dynamic/TFrmUDRepor.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTest>

namespace {

// Runs the create, edit and delete windows for dynamic reports once per database engine. A test
// connects, puts reports in GN_DREPO through the create window or the store, and hands a driver
// callback to ModalRunner, which calls it with the open dialog in place of a user. Inside the
// callback the helpers click, type and read the lists; answers to questions are queued in
// m_dialogs beforehand and errors collect in m_errors. Once the window has closed, saved() reads
// the table directly, so the checks rest on what was stored and not on what the window showed.
const QString kTitle = QStringLiteral("Educación No Formal");

// Fixture that swaps the message dialogs and the error display for recorders while a test runs.
// Without them a question or an error would wait for a person. The helpers are shared by the tests
// below, and every row read or written is tied to m_program.
class DynamicWindowsTest : public DynamicFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the two scopes are installed, and TearDown undoes the
        // three steps in the opposite order, so the recorders are in place only while the base
        // fixture is.
        DynamicFixture::SetUp();
        m_dialogScope = std::make_unique<DialogService::Scope>(m_dialogs);
        // Messages pile up here until a test clears them. That is why a test that expects a
        // further error calls clear() first: the comparisons are against a whole list, and an old
        // message would make them fail.
        m_errorScope = std::make_unique<UiErrors::Scope>([this](const Exception& e) { m_errors << e.message(); });
    }
    void TearDown() override
    {
        // The error scope goes first because it was installed last. Its handler holds this
        // fixture, so it must be gone before the fixture is.
        m_errorScope.reset();
        m_dialogScope.reset();
        DynamicFixture::TearDown();
    }

    // Clicks a button by its object name, with a real mouse event. A disabled button would swallow
    // the event without a trace, so that case is a failure here. The assertions return from this
    // helper only, and the calling test goes on after them.
    static void click(QWidget* w, const char* name)
    {
        auto* b = w->findChild<QPushButton*>(QLatin1String(name));
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isEnabled()) << name << " is disabled";
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Focus moves (and leaving an edit) need the window to be the active one.
    static void activate(QWidget* w)
    {
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    }
    // The name has to belong to an existing button, because the result of the lookup is used
    // directly. To check a button that may be absent, look it up first.
    static bool enabled(QWidget* w, const char* name) { return w->findChild<QPushButton*>(QLatin1String(name))->isEnabled(); }
    // Double-clicks the list entry with that text.
    static void doubleClick(QListWidget* list, const QString& text)
    {
        // Exactly one entry must carry the text; with two, the click could land on the wrong field
        // and the test would go on with a different selection.
        const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        // Scrolling comes before the position is taken, since the rectangle of an entry outside
        // the visible part lies outside the viewport and the click would miss it.
        list->scrollToItem(found.first());
        const QPoint at = list->visualItemRect(found.first()).center();
        // The events go to the viewport, not to the list, because visualItemRect() is in viewport
        // coordinates. The single click makes the entry current before the double click acts on
        // it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }
    // Keeps the order of the list, so a comparison with the result also checks the order of the
    // entries.
    static QStringList texts(const QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // The values a report prints in the master data band, row by row, over these rows.
    static QList<QStringList> printedRows(const reports::Report& r, const DynamicReportData& data)
    {
        // Renders the report into a recording sink instead of a printer, then rebuilds the rows
        // from the positions of the items. Binding has to come before render(), as it connects the
        // report to the rows it prints.
        reports::TReportComponent component;
        component.setReport(r);
        DynamicReportRun::bind(component, data);
        reports::RecordingSink sink;
        component.render(sink);
        QList<QStringList> rows;
        for (const reports::RenderedPage& page : sink.pages) {
            // Items with the same top edge form one row, and the map's key order gives the rows
            // from top to bottom. The keys are compared exactly, so the cells of a row must share
            // the very same top. A new map for each page keeps the first row of page 2 from
            // merging with the first row of page 1, which may sit at the same height.
            QMap<double, QStringList> byTop;
            for (const reports::RenderedItem& item : page.items)
                if (item.band == QLatin1String("MasterData1"))
                    byTop[item.rect.top()] << item.text;
            for (const QStringList& row : byTop)
                rows << row;
        }
        return rows;
    }
    // The reports of this test's program, ordered by number so that row 0 is the lowest. The tests
    // use the columns by index: 0 number, 1 name, 2 state, 3 user, 4 stored design. A change in
    // the SELECT list shifts those indexes in every test.
    QList<QVariantList> saved()
    {
        return rowsDirect(QStringLiteral("SELECT RMT_DREP, NOM_DREP, ACT_ESTA, ACT_USUA, REP_PLAN FROM GN_DREPO WHERE FOR_DREP = ? "
                                         "ORDER BY RMT_DREP"),
                          {m_program});
    }
    // The create window over courses of company 1, shown through the modal runner.
    void runCreate(testsupport::FixedConnection* c, SClientDataSet* data, const std::function<void(TFrmUDRepor*)>& drive, bool* created = nullptr)
    {
        // The window lives only in this method, so anything a test needs from it must be copied
        // out inside the drive callback or through created.
        TFrmUDRepor w;
        w.IniciarReporteDinamico(c, 1, data, false, kTitle, QStringLiteral("FrmBiZelcu"), QStringLiteral("TARVEL"), m_program);
        w.CargarCampos(data);
        // The cast holds as long as this driver meets no other dialog. A callback that opens the
        // designer or the preview therefore installs its own nested driver scope around that
        // click.
        ModalRunner::DriverScope driver([&](QDialog* d) {
            drive(static_cast<TFrmUDRepor*>(d));
            // Passes on the result the window set for itself when a button closed it, so the
            // driver does not decide how the window ends.
            return d->result();
        });
        ModalRunner::run(&w);
        // Read after the modal run has ended, so it reflects the whole session and not just the
        // last click.
        if (created)
            *created = w.CreoReporte();
    }

    // An answer must be queued with expect() before the click that raises the question. calls()
    // keeps growing during a test, so the second question is calls()[1] even if it comes from
    // another window.
    RecordingDialogService m_dialogs;
    QStringList m_errors;

private:
    // Held by pointer so that TearDown can end each scope at a chosen moment instead of leaving it
    // to member destruction, which would come after the base TearDown.
    std::unique_ptr<DialogService::Scope> m_dialogScope;
    std::unique_ptr<UiErrors::Scope> m_errorScope;
};

// Follows one report through its life: refused layouts, a chosen set of fields, a change in the
// designer, the preview, the save, and a later run over a second query. The working report copied
// just before the save is the reference for both the stored design and the reopened one.
TEST_P(DynamicWindowsTest, ACreatedReportIsSavedAndRunsLaterOverOtherRows)
{
    auto* c = connect();
    SClientDataSet* data = courses(c, 1, 4);
    ASSERT_GT(data->recordCount(), 0);
    // Two fields get a label and the rest do not, which shows that the lists use the display label
    // when it is set; RMT_ZELC is later picked by its plain name. OBS_ERVA is made invisible to
    // show that such a field is not offered.
    data->fieldByName(QStringLiteral("NOM_CURS"))->setDisplayLabel(QStringLiteral("Curso"));
    data->fieldByName(QStringLiteral("NUM_HORA"))->setDisplayLabel(QStringLiteral("Horas"));
    data->fieldByName(QStringLiteral("OBS_ERVA"))->setVisible(false);
    reports::Report designed;
    bool created = false;
    runCreate(c, data, [&](TFrmUDRepor* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("TarveL - ") + kTitle);
        // The number in the suggested name goes up with the reports saved: 1 while the program has
        // none, and 2 after the save further down.
        EXPECT_EQ(w->EdtNombre()->text(), QStringLiteral("Reporte Dinámico 1"));
        const QStringList available = texts(w->LstDisponibles());
        EXPECT_TRUE(available.contains(QStringLiteral("Curso")));
        // Only OBS_ERVA was hidden by this test. The other columns are expected to be missing
        // although nothing here makes them invisible.
        for (const char* hidden : {"OBS_ERVA", "CAS_CONT", "COD_EMPR", "ACT_USUA", "ACT_HORA", "ACT_ESTA"})
            EXPECT_FALSE(available.contains(QLatin1String(hidden))) << hidden;
        for (const char* b : {"BtnPreview", "BtnDiseno", "BtnGuardar"})
            EXPECT_FALSE(enabled(w, b)) << b;

        click(w, "BtnGenerar");
        EXPECT_EQ(m_errors, QStringList{QStringLiteral("No Ha Seleccionado ningún Campo.")});
        m_errors.clear();

        // Everything chosen is more than the automatic layout takes.
        click(w, "SpbSeleccionarTodos");
        EXPECT_EQ(w->LstDisponibles()->count(), 0);
        // More than 13 fields are needed for the next click to be refused. With fewer, the layout
        // would be generated and the check of the limit would prove nothing.
        ASSERT_GT(w->LstSeleccionados()->count(), 13);
        click(w, "BtnGenerar");
        ASSERT_EQ(m_errors.size(), 1);
        // Only the start of the message is compared; the rest may change without breaking this
        // test.
        EXPECT_TRUE(m_errors.first().startsWith(QStringLiteral("Para un correcto diseño automático del reporte, solo se permite "
                                                                "seleccionar un máximo de 13 campos.")));
        EXPECT_FALSE(enabled(w, "BtnPreview"));
        m_errors.clear();
        click(w, "SpbDisponerTodos");
        EXPECT_EQ(texts(w->LstDisponibles()).size(), available.size());

        doubleClick(w->LstDisponibles(), QStringLiteral("Curso"));
        doubleClick(w->LstDisponibles(), QStringLiteral("Horas"));
        doubleClick(w->LstDisponibles(), QStringLiteral("RMT_ZELC"));
        // Back and forth: a field returned goes to the end of the available list.
        doubleClick(w->LstSeleccionados(), QStringLiteral("Horas"));
        EXPECT_EQ(texts(w->LstDisponibles()).last(), QStringLiteral("Horas"));
        doubleClick(w->LstDisponibles(), QStringLiteral("Horas"));
        // The order of choosing is the order of the columns. Curso, Horas and RMT_ZELC were
        // chosen, Horas was sent back and chosen again, so it now comes last. The printed rows at
        // the end of the test are compared in this same order.
        EXPECT_EQ(texts(w->LstSeleccionados()), (QStringList{QStringLiteral("Curso"), QStringLiteral("RMT_ZELC"), QStringLiteral("Horas")}));

        click(w, "BtnGenerar");
        EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
        EXPECT_TRUE(w->gBoGeneroReporte);
        EXPECT_TRUE(enabled(w, "BtnPreview"));
        EXPECT_TRUE(enabled(w, "BtnGuardar"));
        EXPECT_EQ(w->workingReport().band(QStringLiteral("MasterData1"))->objects.size(), 3);

        // The designer opens on the working report; what it keeps is the report saved.
        {
            // This nested driver answers the designer while the outer one is still in the middle
            // of its callback. The block ends the scope right after the click, so the preview
            // below gets a driver of its own. The int casts give both returns of the lambda the
            // same type.
            ModalRunner::DriverScope designer([&](QDialog* d) {
                auto* window = qobject_cast<reports::TFrmReportDesigner*>(d);
                EXPECT_NE(window, nullptr);
                if (!window)
                    return int(QDialog::Rejected);
                EXPECT_EQ(window->document()->report().band(QStringLiteral("MasterData1"))->objects.size(), 3);
                window->document()->setBandHeight(QStringLiteral("MasterData1"), 30);
                // apply() hands the edited document back before the dialog is accepted. The height
                // of 30 checked after the click shows that the change reached the working report.
                window->apply();
                return int(QDialog::Accepted);
            });
            click(w, "BtnDiseno");
        }
        EXPECT_DOUBLE_EQ(w->workingReport().band(QStringLiteral("MasterData1"))->height, 30);

        // The preview shows the pages of the query.
        int pages = -1;
        {
            ModalRunner::DriverScope preview([&](QDialog* d) {
                EXPECT_NE(qobject_cast<QPrintPreviewDialog*>(d), nullptr);
                if (auto* widget = d->findChild<QPrintPreviewWidget*>()) {
                    // pageCount() reports the pages of the last preview generated, so the preview
                    // is generated first. If the dialog had no preview widget, pages would stay at
                    // -1 and the check for 1 would fail.
                    widget->updatePreview();
                    pages = widget->pageCount();
                }
                return int(QDialog::Accepted);
            });
            click(w, "BtnPreview");
        }
        EXPECT_EQ(pages, 1);
        EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();

        // A name typed over the suggestion, then saved after the question.
        w->EdtNombre()->setFocus();
        w->EdtNombre()->selectAll();
        QTest::keyClicks(w->EdtNombre(), QStringLiteral("Cursos y horas"));
        m_dialogs.expect(MsgButton::Yes);
        // Copied before the save, because a successful save resets the window.
        designed = w->workingReport();
        click(w, "BtnGuardar");
        EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
        ASSERT_EQ(m_dialogs.calls().size(), 1);
        EXPECT_EQ(m_dialogs.calls()[0].text, QStringLiteral("Desea Guardar Este Diseño de Reporte?"));
        EXPECT_EQ(m_dialogs.calls()[0].caption, kTitle);
        EXPECT_EQ(m_dialogs.calls()[0].buttons, MsgButtons::YesNo);
        // A successful save leaves the window ready for the next report: no fields chosen, the
        // buttons off and the next name suggested.
        EXPECT_EQ(w->LstSeleccionados()->count(), 0);
        EXPECT_FALSE(enabled(w, "BtnGuardar"));
        EXPECT_FALSE(enabled(w, "BtnPreview"));
        EXPECT_EQ(w->EdtNombre()->text(), QStringLiteral("Reporte Dinámico 2"));
        click(w, "BtnSalir");
    }, &created);
    EXPECT_TRUE(created);

    const QList<QVariantList> rows = saved();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toInt(), 1);
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("Cursos y horas"));
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("A"));
    EXPECT_EQ(rows[0][3].toString(), QStringLiteral("TARVEL"));
    // The stored bytes must load into a report equal to the one on screen before the save,
    // including the band height set in the designer.
    EXPECT_EQ(reports::ReportStore::load(rows[0][4].toByteArray()), designed);

    // Later, over a query with other rows: the saved columns print the new rows.
    SClientDataSet* other = courses(c, 5, 7);
    ASSERT_GT(other->recordCount(), 0);
    TFrmUDRepor run;
    run.IniciarReporteDinamico(c, 1, other, false, kTitle, QStringLiteral("FrmBiZelcu"), QStringLiteral("TARVEL"), m_program);
    int previews = 0;
    {
        ModalRunner::DriverScope preview([&](QDialog* d) {
            ++previews;
            return int(QDialog::Accepted);
        });
        run.AbrirReporteDinamico(1);
        // Number 99 has no row, so it must show no preview: the count stays at 1. The working
        // report is compared after this call, which shows that the failed opening left report 1 in
        // place.
        run.AbrirReporteDinamico(99);
    }
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(run.workingReport(), designed);
    DynamicReportData otherData{other, run.qryGnEmpre(), {}};
    const QList<QStringList> printed = printedRows(run.workingReport(), otherData);
    // Fatal on purpose: the loop below indexes printed by row, so both counts must agree first.
    ASSERT_EQ(printed.size(), other->recordCount());
    int i = 0;
    // Rewinds the dataset, wherever the rendering left it, and walks it in step with the printed
    // rows.
    for (other->first(); !other->eof(); other->next(), ++i) {
        EXPECT_EQ(printed[i], (QStringList{other->fieldByName(QStringLiteral("NOM_CURS"))->displayText(),
                                           other->fieldByName(QStringLiteral("RMT_ZELC"))->displayText(),
                                           other->fieldByName(QStringLiteral("NUM_HORA"))->displayText()}))
            << i;
        // Confirms that the rows come from the second query, asked for from 5 on, and not from the
        // one the report was designed over.
        EXPECT_GE(other->fieldByName(QStringLiteral("RMT_ZELC"))->asInteger(), 5);
    }
}

// Goes through the three ways a save can come to nothing: the answer No, a name already taken and
// an empty name. One seeded report makes the name clash possible and must be the only row at the
// end.
TEST_P(DynamicWindowsTest, AnsweringNoOrAFailedSaveLeavesNoRow)
{
    auto* c = connect();
    SClientDataSet* data = courses(c, 1, 3);
    {
        DynamicReportStore store(c, m_program, QStringLiteral("TARVEL"));
        store.open();
        store.append(QStringLiteral("Ya existe"), QByteArray("x"));
    }
    // Starts as true so that the false expected at the end shows the window's own answer.
    bool created = true;
    runCreate(c, data, [&](TFrmUDRepor* w) {
        EXPECT_EQ(w->EdtNombre()->text(), QStringLiteral("Reporte Dinámico 2"));
        doubleClick(w->LstDisponibles(), QStringLiteral("NOM_CURS"));
        click(w, "BtnGenerar");
        m_dialogs.expect(MsgButton::No);
        click(w, "BtnGuardar");
        // No: nothing saved, the list emptied and the buttons off again.
        EXPECT_EQ(w->LstSeleccionados()->count(), 0);
        EXPECT_FALSE(enabled(w, "BtnGuardar"));

        doubleClick(w->LstDisponibles(), QStringLiteral("NOM_CURS"));
        click(w, "BtnGenerar");
        // Differs from the seeded "Ya existe" only in case, so the clash is found only if names
        // are compared without regard to case.
        w->EdtNombre()->setText(QStringLiteral("YA EXISTE"));
        m_dialogs.expect(MsgButton::Yes);
        click(w, "BtnGuardar");
        EXPECT_EQ(m_errors, QStringList{QStringLiteral("Error al guardar el Reporte Dinámico: Ya existe un reporte dinámico con el "
                                                       "nombre \"YA EXISTE\".")});
        EXPECT_FALSE(w->gBoCreoReporte);
        // A failed save keeps the chosen fields for another try.
        EXPECT_EQ(w->LstSeleccionados()->count(), 1);
        EXPECT_TRUE(enabled(w, "BtnGuardar"));
        m_errors.clear();
        w->EdtNombre()->setText(QString());
        // The question comes before the name is checked, so even an empty name needs an answer
        // queued.
        m_dialogs.expect(MsgButton::Yes);
        click(w, "BtnGuardar");
        EXPECT_EQ(m_errors, QStringList{QStringLiteral("Error al guardar el Reporte Dinámico: Nuevo Nombre del Reporte Inválido.")});
        click(w, "BtnSalir");
    }, &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(saved().size(), 1);
}

// Opens the edit window three times over the same two reports: a rename that is cancelled, a
// rename that is accepted, and a redesign. Each session starts from the rows the one before left,
// and the users ANA and LUIS tell apart who stamped which change.
TEST_P(DynamicWindowsTest, RenamesWithAQuestionAndAStampOrCancelsEverything)
{
    auto* c = connect();
    {
        DynamicReportStore store(c, m_program, QStringLiteral("TARVEL"));
        store.open();
        store.append(QStringLiteral("Primero"), reports::ReportStore::save(DynamicLayout::formaQuickDesigner({{QStringLiteral("Curso"), QStringLiteral("NOM_CURS")}})));
        store.append(QStringLiteral("Segundo"), QByteArray());
    }
    // Takes the design away from report 2 and gives it an old time, so the later check of ACT_HORA
    // can pass only if the rename wrote a new stamp.
    execDirect(QStringLiteral("UPDATE GN_DREPO SET REP_PLAN = NULL, ACT_HORA = ? WHERE FOR_DREP = ? AND RMT_DREP = 2"),
               {QDateTime(QDate(2020, 1, 1), QTime(0, 0)), m_program});
    SClientDataSet* data = courses(c, 1, 3);
    // Taken from the server's clock, since the stamps are compared with it. The second of slack
    // allows for stamps stored without fractions: a start at 10:00:00.7 gives 09:59:59.7, and a
    // stamp cut to 10:00:00 still passes.
    const QDateTime before = serverNow().addSecs(-1);

    // Cancel with a pending rename: asked, answered yes, nothing applied.
    {
        ModalRunner::DriverScope driver([&](QDialog* d) {
            auto* w = static_cast<TFrmEditarDRepo*>(d);
            activate(w);
            EXPECT_EQ(w->windowTitle(), QStringLiteral("TarveL - ") + kTitle);
            EXPECT_EQ(texts(w->LstReportes()), (QStringList{QStringLiteral("Primero"), QStringLiteral("Segundo")}));
            w->EdtNombre()->setFocus();
            w->EdtNombre()->selectAll();
            QTest::keyClicks(w->EdtNombre(), QStringLiteral("Otro nombre"));
            // Leaving the edit carries the new name into the list. Nothing is written yet, as the
            // table still says "Primero" after the cancel.
            QTest::keyClick(w->EdtNombre(), Qt::Key_Tab);
            EXPECT_EQ(w->LstReportes()->item(0)->text(), QStringLiteral("Otro nombre"));
            m_dialogs.expect(MsgButton::Yes);
            click(w, "BtnCancelar");
            return d->result();
        });
        TFrmEditarDRepo::EditarReporteDinamico(c, data, kTitle, QStringLiteral("FrmBiZelcu"), QStringLiteral("ANA"), m_program, 1);
    }
    ASSERT_EQ(m_dialogs.calls().size(), 1);
    EXPECT_EQ(m_dialogs.calls()[0].text,
              QStringLiteral("Ésto realizará la cancelación de todos las actualizaciones realizadas e incluso las modificaciones "
                             "realizadas a los diseños se perderán.\rDesea continuar?."));
    EXPECT_EQ(saved()[0][1].toString(), QStringLiteral("Primero"));

    // A blank name is refused; a good one is applied after the question, stamped "M".
    {
        ModalRunner::DriverScope driver([&](QDialog* d) {
            auto* w = static_cast<TFrmEditarDRepo*>(d);
            activate(w);
            QListWidget* list = w->LstReportes();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
            EXPECT_EQ(w->EdtNombre()->text(), QStringLiteral("Segundo"));
            // The report without a design cannot be redesigned.
            EXPECT_FALSE(w->BtnDiseno()->isEnabled());
            w->EdtNombre()->setFocus();
            w->EdtNombre()->selectAll();
            QTest::keyClick(w->EdtNombre(), Qt::Key_Delete);
            // The empty name is refused as soon as the edit loses the focus, without waiting for
            // BtnAceptar.
            QTest::keyClick(w->EdtNombre(), Qt::Key_Tab);
            EXPECT_EQ(m_errors, QStringList{QStringLiteral("Nuevo Nombre del Reporte Inválido.")});
            w->EdtNombre()->setFocus();
            // Typed without selecting first. The stored name must be exactly this text, so nothing
            // of the old name may be left in the edit.
            QTest::keyClicks(w->EdtNombre(), QStringLiteral("Segundo renombrado"));
            m_dialogs.expect(MsgButton::Yes);
            // There is no Tab this time: a name still being edited must be taken when the button
            // is clicked.
            click(w, "BtnAceptar");
            return d->result();
        });
        TFrmEditarDRepo::EditarReporteDinamico(c, data, kTitle, QStringLiteral("FrmBiZelcu"), QStringLiteral("ANA"), m_program, 1);
    }
    ASSERT_EQ(m_dialogs.calls().size(), 2);
    EXPECT_EQ(m_dialogs.calls()[1].text,
              QStringLiteral("Está Seguro que Desea Cambiar la Información del Reporte Dinámico?.\rLos cambios realizados al diseño "
                             "serán irreversibles y solo podrán modificarse mediante la opción de Edición."));
    EXPECT_EQ(m_dialogs.calls()[1].caption, kTitle);
    const QList<QVariantList> rows = saved();
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("Primero"));
    // Only the report that changed gets the new state; the untouched one keeps the "A" from its
    // creation.
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("A"));
    EXPECT_EQ(rows[1][1].toString(), QStringLiteral("Segundo renombrado"));
    EXPECT_EQ(rows[1][2].toString(), QStringLiteral("M"));
    EXPECT_EQ(rows[1][3].toString(), QStringLiteral("ANA"));
    EXPECT_GE(var::toDateTime(valueDirect(QStringLiteral("SELECT ACT_HORA FROM GN_DREPO WHERE FOR_DREP = ? AND RMT_DREP = 2"), {m_program})),
              before);

    // A redesign is stored in REP_PLAN when accepted, stamped "M".
    {
        ModalRunner::DriverScope driver([&](QDialog* d) {
            // One driver serves both dialogs here. It is called for the edit window first and
            // again, from within the click on BtnDiseno, for the designer. The type test must come
            // first, because the cast below assumes the edit window.
            if (auto* designer = qobject_cast<reports::TFrmReportDesigner*>(d)) {
                designer->document()->setBandHeight(QStringLiteral("MasterData1"), 44);
                designer->apply();
                return int(QDialog::Accepted);
            }
            auto* w = static_cast<TFrmEditarDRepo*>(d);
            activate(w);
            EXPECT_EQ(w->EdtNombre()->text(), QStringLiteral("Primero"));
            EXPECT_TRUE(w->BtnDiseno()->isEnabled());
            click(w, "BtnDiseno");
            m_dialogs.expect(MsgButton::Yes);
            click(w, "BtnAceptar");
            return d->result();
        });
        TFrmEditarDRepo::EditarReporteDinamico(c, data, kTitle, QStringLiteral("FrmBiZelcu"), QStringLiteral("LUIS"), m_program, 1);
    }
    const QList<QVariantList> redesigned = saved();
    EXPECT_EQ(redesigned[0][2].toString(), QStringLiteral("M"));
    EXPECT_EQ(redesigned[0][3].toString(), QStringLiteral("LUIS"));
    EXPECT_DOUBLE_EQ(reports::ReportStore::load(redesigned[0][4].toByteArray()).band(QStringLiteral("MasterData1"))->height, 44);
}

// Deletes from a list of three, first answering No and then Yes. The rows hold "x" instead of a
// design, which is enough as no report is opened here.
TEST_P(DynamicWindowsTest, DeletesTheSelectedReportsAfterTheQuestion)
{
    auto* c = connect();
    {
        DynamicReportStore store(c, m_program, QStringLiteral("TARVEL"));
        store.open();
        for (const char* name : {"Uno", "Dos", "Tres"})
            store.append(QLatin1String(name), QByteArray("x"));
    }
    // Starts as true, so the false after the first session shows that the window wrote its answer.
    bool deleted = true;
    {
        ModalRunner::DriverScope driver([&](QDialog* d) {
            auto* w = static_cast<TFrmEliminarDRepo*>(d);
            // Nothing selected: nothing asked.
            click(w, "BtnAceptar");
            EXPECT_TRUE(m_dialogs.calls().isEmpty());
            m_dialogs.expect(MsgButton::No);
            QListWidget* list = w->LstReportes();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
            click(w, "BtnAceptar");
            return d->result();
        });
        TFrmEliminarDRepo::EliminarReporteDinamico(c, 1, deleted, kTitle, QStringLiteral("FrmBiZelcu"), QString(),
                                                   QStringLiteral("TARVEL"), m_program);
    }
    EXPECT_FALSE(deleted);
    EXPECT_EQ(saved().size(), 3);
    {
        ModalRunner::DriverScope driver([&](QDialog* d) {
            auto* w = static_cast<TFrmEliminarDRepo*>(d);
            QListWidget* list = w->LstReportes();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
            // Ctrl adds to the selection instead of replacing it, so entries 0 and 2 are chosen,
            // "Uno" and "Tres", and "Dos" is what remains.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, list->visualItemRect(list->item(2)).center());
            m_dialogs.expect(MsgButton::Yes);
            click(w, "BtnAceptar");
            return d->result();
        });
        TFrmEliminarDRepo::EliminarReporteDinamico(c, 1, deleted, kTitle, QStringLiteral("FrmBiZelcu"), QString(),
                                                   QStringLiteral("TARVEL"), m_program);
    }
    EXPECT_TRUE(deleted);
    // Three clicks on BtnAceptar but two questions, as the click with nothing selected asks
    // nothing.
    ASSERT_EQ(m_dialogs.calls().size(), 2);
    EXPECT_EQ(m_dialogs.calls()[1].text, QStringLiteral("Esta Seguro Desea Eliminar los Reportes Dinámicos Seleccionados?"));
    EXPECT_EQ(m_dialogs.calls()[1].caption, kTitle);
    const QList<QVariantList> rows = saved();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("Dos"));
}

// Repeats every test above for each engine that engines() returns, with the engine's name in the
// test name.
INSTANTIATE_TEST_SUITE_P(Engines, DynamicWindowsTest, ::testing::ValuesIn(engines()), engineName);

} // namespace
