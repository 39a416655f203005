// The report designer: its commands on the model with undo and redo, and the window driven
// with the mouse and the keyboard on its real widgets (selection, moves, resizes, band
// heights, properties, the data tree and function list, preview from inside, keeping or
// dropping the changes).
#include "platform/core/DialogService.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/ui/ModalRunner.h"
#include "reports/ReportDataSource.h"
#include "reports/ReportFunctions.h"
#include "reports/ReportScript.h"
#include "reports/TReportComponent.h"
#include "reports/designer/DesignerCanvas.h"
#include "reports/designer/DesignerLists.h"
#include "reports/designer/PropertyPanel.h"
#include "reports/designer/ReportDocument.h"
#include "reports/designer/ReportPreview.h"
#include "reports/designer/TFrmReportDesigner.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace reports;

namespace {

// The common starting report of these tests. Each call builds an equal, independent copy, so a
// test can compare against a fresh twoBands() to show that nothing changed.
Report twoBands()
{
    Report r;
    r.name = QStringLiteral("Cursos");
    Band header(BandKind::PageHeader, QStringLiteral("PageHeader1"), 60);
    ReportObject title;
    title.name = QStringLiteral("Memo1");
    title.left = 20;
    title.top = 10;
    title.width = 200;
    title.height = 20;
    title.text = QStringLiteral("Listado de cursos");
    header.objects << title;
    Band data(BandKind::MasterData, QStringLiteral("MasterData1"), 15.12);
    data.dataSet = QStringLiteral("QryDatos");
    r.bands << data << header;  // made in another order than they print
    r.dataSets << DataSetDef{QStringLiteral("QryDatos"), {QStringLiteral("NOM_CURS")}, {}};
    r.variables << Variable{QStringLiteral(" Reporte"), QStringLiteral("gStTitulo"), QString()};
    return r;
}

}  // namespace

// Runs the commands one after another on one document, then goes back to the first state and
// forward to the last, comparing whole reports at both ends. The later numbers depend on every
// earlier call.
TEST(ReportDocument, EveryCommandUndoesAndRedoes)
{
    const Report original = twoBands();
    ReportDocument doc(original);
    // The data band was added first, yet the header comes out first: the order is that of
    // printing, not of insertion.
    EXPECT_EQ(doc.bandsInOrder().first()->name, QStringLiteral("PageHeader1"));

    // The title already has the name Memo1, so the new text gets the next free number. The new
    // object also becomes the selection.
    const QString memo = doc.insertObject(QStringLiteral("MasterData1"), ObjectKind::Text, QRectF(0, 0, 100, 15.12),
                                          QStringLiteral("[QryDatos.\"NOM_CURS\"]"));
    EXPECT_EQ(memo, QStringLiteral("Memo2"));
    EXPECT_EQ(doc.selection(), QStringList{memo});
    // Numbers are counted for each kind apart, so the first line is Line1 although two memos
    // exist.
    EXPECT_EQ(doc.insertObject(QStringLiteral("MasterData1"), ObjectKind::Line, QRectF(0, 14, 740, 0)), QStringLiteral("Line1"));
    // An unknown band yields an empty name and adds no undo step.
    EXPECT_EQ(doc.insertObject(QStringLiteral("NoHay"), ObjectKind::Text, QRectF()), QString());
    // Inserting selects the new object, so the memo has to be selected again before it is moved.
    doc.select({memo});
    doc.moveSelected(5, 0);
    doc.moveSelected(5, 0);  // arrow-key moves of one selection are one step
    doc.moveSelected(0, -50);  // kept inside the band; still the same step
    EXPECT_EQ(doc.report().object(memo)->left, 10);
    EXPECT_EQ(doc.report().object(memo)->top, 0);
    doc.resizeSelected(20, 5);
    EXPECT_EQ(doc.report().object(memo)->width, 120);
    // Properties are addressed by text keys, with a dot for nested ones. The result tells whether
    // the value was accepted.
    EXPECT_TRUE(doc.setProperty(QStringLiteral("font.size"), 8.0));
    EXPECT_TRUE(doc.setProperty(QStringLiteral("font.bold"), true));
    EXPECT_TRUE(doc.setProperty(QStringLiteral("hAlign"), int(HAlign::Justify)));
    EXPECT_TRUE(doc.setProperty(QStringLiteral("frame.bottom"), true));
    EXPECT_TRUE(doc.setProperty(QStringLiteral("stretch"), true));
    // Names are compared without regard to case: "memo1" clashes with the title's "Memo1". Blank
    // names and unknown keys are refused too, and none of the three refusals adds a step.
    EXPECT_FALSE(doc.setProperty(QStringLiteral("name"), QStringLiteral("memo1")));  // used by the title
    EXPECT_FALSE(doc.setProperty(QStringLiteral("name"), QStringLiteral("  ")));
    EXPECT_FALSE(doc.setProperty(QStringLiteral("noHay"), 1));
    EXPECT_TRUE(doc.setProperty(QStringLiteral("name"), QStringLiteral("MemoCurso")));
    // The selection is a list of names, so a rename has to update it as well or it would point at
    // nothing.
    EXPECT_EQ(doc.selection(), QStringList{QStringLiteral("MemoCurso")});
    doc.setBandHeight(QStringLiteral("MasterData1"), 30);
    doc.setBandProperty(QStringLiteral("MasterData1"), QStringLiteral("stretch"), true);
    const QString summary = doc.insertBand(BandKind::Summary);
    EXPECT_EQ(summary, QStringLiteral("ReportSummary1"));
    EXPECT_EQ(doc.insertBand(BandKind::PageHeader), QString());  // one per report
    // Two objects from different bands go in a single delete, which counts as one step.
    doc.select({QStringLiteral("Memo1"), QStringLiteral("Line1")});
    doc.deleteSelected();
    EXPECT_EQ(doc.report().object(QStringLiteral("Memo1")), nullptr);
    EXPECT_TRUE(doc.modified());

    // This refers into the document's own report, so it is read only before the undo loop below.
    // The report kept for the later comparison is a copy.
    const ReportObject& o = *doc.report().object(QStringLiteral("MemoCurso"));
    EXPECT_EQ(o.font.pointSize, 8);
    EXPECT_TRUE(o.font.bold);
    EXPECT_EQ(o.hAlign, HAlign::Justify);
    EXPECT_TRUE(o.frame.bottom);
    EXPECT_TRUE(o.stretch);
    const Report final = doc.report();
    const int steps = doc.undoStack()->count();
    // The 14 are two object inserts, one merged move, one resize, five property changes, the
    // rename, the band height, the band property, the new band and the delete.
    EXPECT_EQ(steps, 14);  // each call above that changed something, the three moves as one

    while (doc.undoStack()->canUndo())
        doc.undoStack()->undo();
    EXPECT_EQ(doc.report(), original);
    // Undoing down to the first state also clears the modified mark, though the redo steps are
    // still there.
    EXPECT_FALSE(doc.modified());
    while (doc.undoStack()->canRedo())
        doc.undoStack()->redo();
    EXPECT_EQ(doc.report(), final);

    // A change that changes nothing is no step.
    doc.select({QStringLiteral("MemoCurso")});
    // The memo's top is 0, so limiting the move to the band leaves nothing of the -5. Bold is
    // already true as well, so neither call may push a command.
    doc.moveSelected(0, -5);  // already at the top
    doc.setProperty(QStringLiteral("font.bold"), true);
    EXPECT_EQ(doc.undoStack()->count(), steps);
}

namespace {

// Gives each test its own component, data and shown designer, so edits in one test can't reach the
// next.
class DesignerWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The designer edits a working copy of the report, so the component gets its report and
        // data before the window is made.
        component.setReport(twoBands());
        rows.append({QStringLiteral("Excel")});
        component.bindSource(QStringLiteral("QryDatos"), &rows);
        window = std::make_unique<TFrmReportDesigner>(&component);
        window->show();
        // show() only asks for the window; the mouse tests need it really on screen. If the wait
        // fails, the assertion ends SetUp and the test body isn't run.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Canvas pixels for the object's present place. Ask again after each move or resize, since an
    // earlier point may no longer hit the object.
    QPoint center(const QString& object) const { return window->canvas()->objectRect(object).center().toPoint(); }

    // HOR_CURS is missing from the data set definition in twoBands(), so it can only come from
    // this bound source. The order of these members matters: the window is destroyed first, then
    // the component it points to, then the rows.
    RowsSource rows{{QStringLiteral("NOM_CURS"), QStringLiteral("HOR_CURS")}};
    TReportComponent component;
    std::unique_ptr<TFrmReportDesigner> window;
};

}  // namespace

TEST_F(DesignerWindow, MouseAndKeysSelectMoveResizeAndDelete)
{
    DesignerCanvas* canvas = window->canvas();
    ReportDocument* doc = window->document();
    const QRectF before = canvas->objectRect(QStringLiteral("Memo1"));
    ASSERT_FALSE(before.isEmpty());

    QTest::mouseClick(canvas, Qt::LeftButton, {}, center(QStringLiteral("Memo1")));
    EXPECT_EQ(doc->selection(), QStringList{QStringLiteral("Memo1")});

    // Dragged 30 pixels right and 10 down at zoom 1: 30 and 10 units.
    const QPoint from = center(QStringLiteral("Memo1"));
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    // Two moves check that the shift is measured from the press point. Adding up both offsets
    // would give 45 and 15 instead of 30 and 10; the right result is left 20 + 30 = 50 and top 10
    // + 10 = 20.
    QTest::mouseMove(canvas, from + QPoint(15, 5));
    QTest::mouseMove(canvas, from + QPoint(30, 10));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, from + QPoint(30, 10));
    EXPECT_EQ(doc->report().object(QStringLiteral("Memo1"))->left, 50);
    EXPECT_EQ(doc->report().object(QStringLiteral("Memo1"))->top, 20);

    // A plain arrow moves by one unit (50 to 49), with Ctrl the top goes from 20 to 10, and with
    // Shift the arrows change the size instead, 200 to 201 and 20 to 21.
    QTest::keyClick(canvas, Qt::Key_Left);
    QTest::keyClick(canvas, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(doc->report().object(QStringLiteral("Memo1"))->left, 49);
    EXPECT_EQ(doc->report().object(QStringLiteral("Memo1"))->top, 10);
    QTest::keyClick(canvas, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(canvas, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(doc->report().object(QStringLiteral("Memo1"))->width, 201);
    EXPECT_EQ(doc->report().object(QStringLiteral("Memo1"))->height, 21);

    // The bottom right handle resizes.
    const QPoint corner = canvas->objectRect(QStringLiteral("Memo1")).bottomRight().toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, {}, corner);
    QTest::mouseMove(canvas, corner + QPoint(-50, 9));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, corner + QPoint(-50, 9));
    EXPECT_NEAR(doc->report().object(QStringLiteral("Memo1"))->width, 151, 1);
    EXPECT_NEAR(doc->report().object(QStringLiteral("Memo1"))->height, 30, 1);

    // A band's lower edge dragged down makes it taller.
    const int edge = int(canvas->bandBottom(QStringLiteral("MasterData1")));
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(600, edge));
    QTest::mouseMove(canvas, QPoint(600, edge + 20));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(600, edge + 20));
    EXPECT_NEAR(doc->report().band(QStringLiteral("MasterData1"))->height, 35.12, 0.6);

    QTest::mouseClick(canvas, Qt::LeftButton, {}, center(QStringLiteral("Memo1")));
    QTest::keyClick(canvas, Qt::Key_Delete);
    EXPECT_EQ(doc->report().object(QStringLiteral("Memo1")), nullptr);
    // Undo and redo are sent to the window and not to the canvas, unlike the editing keys above.
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(doc->report().object(QStringLiteral("Memo1")), nullptr);
    QTest::keyClick(window.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(doc->report().object(QStringLiteral("Memo1")), nullptr);
    // Nothing reaches the component before "Aceptar".
    EXPECT_EQ(component.report(), twoBands());
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("BtnAceptar")), Qt::LeftButton);
    EXPECT_EQ(component.report(), doc->report());
}

TEST_F(DesignerWindow, PropertyPanelEditsTheSelection)
{
    ReportDocument* doc = window->document();
    QTest::mouseClick(window->canvas(), Qt::LeftButton, {}, center(QStringLiteral("Memo1")));
    PropertyPanel* panel = window->properties();
    // Editors are found by the same keys that setProperty takes. The cast gives null if the key
    // has another kind of widget, hence the assertion before use.
    auto* size = qobject_cast<QDoubleSpinBox*>(panel->editor(QStringLiteral("font.size")));
    ASSERT_NE(size, nullptr);
    size->setValue(14);
    EXPECT_EQ(doc->report().object(QStringLiteral("Memo1"))->font.pointSize, 14);
    auto* bold = qobject_cast<QCheckBox*>(panel->editor(QStringLiteral("font.bold")));
    // A check box reacts only on its box and label, and the widget may be wider than both, so the
    // click goes near the left edge instead of the center.
    QTest::mouseClick(bold, Qt::LeftButton, {}, QPoint(4, bold->height() / 2));
    EXPECT_TRUE(doc->report().object(QStringLiteral("Memo1"))->font.bold);
    auto* stretch = qobject_cast<QCheckBox*>(panel->editor(QStringLiteral("stretch")));
    // Setting the state from code emits the toggled signal just as a click does, so the change
    // still reaches the document.
    stretch->setChecked(true);
    EXPECT_TRUE(doc->report().object(QStringLiteral("Memo1"))->stretch);

    QPlainTextEdit* text = panel->textEdit();
    // The text is committed when the editor loses the focus, so it must have the focus first.
    // Ctrl+End then puts the cursor behind the existing text.
    text->setFocus();
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(text, QStringLiteral(" [Page#]"));
    window->canvas()->setFocus();  // leaving the editor commits the text
    EXPECT_EQ(doc->report().object(QStringLiteral("Memo1"))->text, QStringLiteral("Listado de cursos [Page#]"));
    const int steps = doc->undoStack()->count();
    doc->undoStack()->undo();
    EXPECT_EQ(doc->report().object(QStringLiteral("Memo1"))->text, QStringLiteral("Listado de cursos"));
    // The panel follows the document: after an undo the editor shows the old text again.
    EXPECT_EQ(text->toPlainText(), QStringLiteral("Listado de cursos"));
    // Font size, bold, stretch and text: the eight typed characters make one step together, not
    // one each.
    EXPECT_EQ(steps, 4);
}

TEST_F(DesignerWindow, DataTreeAndFunctionListInsertExpressions)
{
    // The function registry is one instance shared by the whole process, so the entry is taken out
    // again at the end. With no argument, a.value(0) is an invalid QVariant and the result an
    // empty string.
    ReportFunctions::instance().add({QStringLiteral("Funciones Tarvel"), QStringLiteral("ValorPrueba"),
                                     QStringLiteral("Function ValorPrueba(pExValor:Extended):string;"),
                                     QStringLiteral("Convierte un valor de prueba"),
                                     [](const QVariantList& a) -> QVariant { return a.value(0).toString(); }});
    // The list was filled when SetUp made the window, before the function was added.
    window->functions()->reload();
    QTreeWidgetItem* category = nullptr;
    // Top-level items are categories and their children the functions, with the name in column 0
    // and the description in column 1.
    for (int i = 0; i < window->functions()->topLevelItemCount(); ++i)
        if (window->functions()->topLevelItem(i)->text(0) == QStringLiteral("Funciones Tarvel"))
            category = window->functions()->topLevelItem(i);
    ASSERT_NE(category, nullptr);
    QTreeWidgetItem* function = nullptr;
    for (int i = 0; i < category->childCount(); ++i)
        if (category->child(i)->text(0) == QStringLiteral("ValorPrueba"))
            function = category->child(i);
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->text(1), QStringLiteral("Convierte un valor de prueba"));

    // Fields of the report's datasets and of what is bound to them.
    DataTree* tree = window->dataTree();
    // Fields sit below their data set, so the search has to be recursive. Exactly one hit shows
    // that the definition and the bound source of QryDatos are merged into one list.
    const auto hits = tree->findItems(QStringLiteral("HOR_CURS"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(DataTree::expressionOf(hits.at(0)), QStringLiteral("[QryDatos.\"HOR_CURS\"]"));
    // The inserted field needs a band to go into; the new text object lands there and becomes the
    // selection.
    window->document()->setCurrentBand(QStringLiteral("MasterData1"));
    tree->insertItem(hits.at(0));
    ReportDocument* doc = window->document();
    ASSERT_EQ(doc->selection().size(), 1);
    const QString inserted = doc->selection().first();
    EXPECT_EQ(doc->report().object(inserted)->text, QStringLiteral("[QryDatos.\"HOR_CURS\"]"));

    // With a text object selected, the function is appended to its text in its own brackets and no
    // further object is made.
    window->functions()->insertItem(function);
    EXPECT_EQ(doc->report().object(inserted)->text, QStringLiteral("[QryDatos.\"HOR_CURS\"][ValorPrueba()]"));
    ReportFunctions::instance().remove(QStringLiteral("ValorPrueba"));
}

TEST_F(DesignerWindow, PreviewFromInsideShowsTheWorkingCopy)
{
    ReportDocument* doc = window->document();
    doc->insertObject(QStringLiteral("MasterData1"), ObjectKind::Text, QRectF(0, 0, 200, 15.12), QStringLiteral("[QryDatos.\"NOM_CURS\"]"));
    // Starts at -1 so that a driver that never ran can't pass for a page count.
    int pages = -1;
    QString caption;
    // Wraps the normal preview to catch the dialog's title, which is read only after the preview
    // has returned.
    component.OnPreview = [&](TReportComponent* r, QDialog* d) {
        VxRptPreview(r, d);
        caption = d->windowTitle();
    };
    {
        // A modal dialog would block the test, so the driver runs in its place and its return
        // value ends the dialog. The inner braces remove this driver before the next one is set.
        ModalRunner::DriverScope driver([&](QDialog* d) {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(d);
            EXPECT_NE(preview, nullptr);
            // Lets pending events run so that the preview has laid out its pages before they are
            // counted.
            QApplication::processEvents();
            pages = d->findChild<QPrintPreviewWidget*>()->pageCount();
            EXPECT_FALSE(d->windowFlags() & Qt::WindowMinimizeButtonHint);
            EXPECT_FALSE(d->windowFlags() & Qt::WindowMaximizeButtonHint);
            return int(QDialog::Rejected);
        });
        window->action(QStringLiteral("ActPreview"))->trigger();
    }
    // One data row and two low bands fit on a single page.
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(caption, QApplication::applicationDisplayName());

    // A failing expression: the designer says which object and why.
    doc->insertObject(QStringLiteral("MasterData1"), ObjectKind::Text, QRectF(210, 0, 100, 15.12), QStringLiteral("[NoHay]"));
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    // The answer has to be queued before the action runs, because the message appears during the
    // trigger.
    dialogs.expect(MsgButton::Ok);
    {
        ModalRunner::DriverScope driver([](QDialog* d) {
            QApplication::processEvents();
            // The failing expression closes the preview while events are processed, so the driver
            // hands back the result the dialog already has.
            return d->result();
        });
        window->action(QStringLiteral("ActPreview"))->trigger();
    }
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_TRUE(dialogs.calls().at(0).text.contains(QStringLiteral("Memo3"))) << dialogs.calls().at(0).text.toStdString();
    EXPECT_TRUE(dialogs.calls().at(0).text.contains(QStringLiteral("NoHay")));
}

TEST_F(DesignerWindow, ClosingAsksWhetherToKeepTheChanges)
{
    window->document()->setBandHeight(QStringLiteral("MasterData1"), 40);
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    // The answers are used in order, one for each reject(): the first keeps the designer open, the
    // second closes it and drops the change.
    dialogs.expect(MsgButton::Cancel).expect(MsgButton::No);
    window->reject();
    EXPECT_TRUE(window->isVisible());  // cancelled: the designer stays
    window->reject();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(component.report(), twoBands());

    dialogs.expect(MsgButton::Yes);
    {
        // design() makes its own designer and runs it modally, so the edit and the closing have to
        // happen inside the driver. With the queued Yes the height of 50 is stored in the
        // component and design() returns true.
        ModalRunner::DriverScope driver([](QDialog* d) {
            auto* designer = static_cast<TFrmReportDesigner*>(d);
            designer->document()->setBandHeight(QStringLiteral("MasterData1"), 50);
            designer->reject();
            return d->result();
        });
        EXPECT_TRUE(TFrmReportDesigner::design(component));
    }
    EXPECT_EQ(component.report().band(QStringLiteral("MasterData1"))->height, 50);
    EXPECT_EQ(dialogs.problems(), QString());
}

TEST(ReportPreviewHooks, AssignedToTheReportsOfTheListedObjectsOrOfTheApplication)
{
    // The form stands for a window that owns a report as its child. The hook has to reach reports
    // below a listed object as well as a listed report itself.
    QObject form;
    auto* owned = new TReportComponent(&form);
    TReportComponent alone;
    TReportComponent other;
    VxAsignarRptPreview({&form, &alone});
    EXPECT_TRUE(bool(owned->OnPreview));
    EXPECT_TRUE(bool(alone.OnPreview));
    EXPECT_FALSE(bool(other.OnPreview));
    // Without a list the call also reaches a report that has no parent and was not named before.
    VxAsignarRptPreview();
    EXPECT_TRUE(bool(other.OnPreview));
}

TEST(ReportPreviewHooks, AFailingReportClosesThePreviewAndSaysWhy)
{
    TReportComponent component;
    Report r = twoBands();
    // The plus has no right operand, so evaluation fails. The band is looked up by name because
    // twoBands() puts the data band first.
    r.band(QStringLiteral("PageHeader1"))->objects[0].text = QStringLiteral("[1 +]");
    component.setReport(r);
    // No row is needed: the failing expression is in the page header, not in the data band.
    RowsSource rows({QStringLiteral("NOM_CURS")});
    component.bindSource(QStringLiteral("QryDatos"), &rows);
    ModalRunner::DriverScope driver([](QDialog* d) {
        QApplication::processEvents();
        QApplication::processEvents();
        return d->result();
    });
    // The error has to come out of show() itself, after the dialog has closed, so that the caller
    // can catch it and learn which object failed.
    try {
        ReportPreview::show(component);
        ADD_FAILURE() << "no error";
    } catch (const EReportExpressionError& e) {
        EXPECT_EQ(e.objectName(), QStringLiteral("Memo1"));
    }
}
