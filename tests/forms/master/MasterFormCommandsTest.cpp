// The master form's record commands, grid colours, quick filters, QBE and notes buttons,
// keys, help and the other small commands, over the in-process server.
#include "MasterFormFixture.h"

#include "components/GridColors.h"
#include "data/SDCOMConnection.h"
#include "components/TKNavegador.h"
#include "components/TTarvelDBgrid.h"
#include "dialogs/TFrmGnAcerc.h"
#include "session/TSessionContext.h"
#include "notes/TKNotas.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/core/RecordingShell.h"
#include "platform/core/Shell.h"
#include "platform/core/SuitePaths.h"
#include "platform/core/TIniFile.h"
#include "platform/core/Variant.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TParams.h"
#include "platform/ui/ModalRunner.h"
#include "qbe/builder/QbeFieldDescriptor.h"
#include "qbe/dialog/TKQBE.h"
#include "qbe/dialog/TKSDBQbe.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace masterfixture;

namespace {

// One form and one recording server serve the whole suite, while the dialog recorder is new for
// each test. Tests may leave the dataset closed, filtered or on another statement, so they depend
// on SetUp to bring it back to browsing with rows. What a test changes elsewhere on the form it
// has to undo itself.
class MasterFormCommands : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The dialogs member belongs to a test object, which a static function does not have, so
        // the start-up gets a recorder of its own that ends with this function.
        RecordingDialogService dialogs;
        DialogService::Scope scope(dialogs);
        startSession(load(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("1D")));
        // Shared with the form, so the tests can read which methods the form called on it.
        s_server = std::make_shared<RecordingServer>(localServer());
        s_form = new TestProgramForm(s_server);
        s_form->show();
        ASSERT_EQ(dialogs.problems(), QString());
    }
    static void TearDownTestSuite()
    {
        // The form goes first, while the suite still holds its reference to the server the form
        // was built on.
        delete s_form;
        s_form = nullptr;
        s_server.reset();
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_form->accessGranted()) << s_form->errors.join('\n').toStdString();
        form = s_form;
        server = s_server.get();
        qry = form->qry;
        // An insert or edit left open by an earlier test is given up before the requery. A closed
        // dataset is not in Browse either but has nothing to cancel, hence the second condition.
        if (qry->state() != TDataSetState::Browse && qry->active())
            qry->cancel();
        // Requeries with an empty text, which drops the filter of the test before; the next line
        // stops the test if no rows came back.
        form->qbe().kquery(QString());
        ASSERT_GT(qry->recordCount(), 0);
        // Cleared after the requery, so the calls and errors it causes are not counted as the
        // test's own.
        server->calls.clear();
        form->errors.clear();
    }

    static TestProgramForm* s_form;
    static std::shared_ptr<RecordingServer> s_server;
    TestProgramForm* form = nullptr;
    RecordingServer* server = nullptr;
    TClientDataSet* qry = nullptr;
    RecordingDialogService dialogs;
    // Must stay below dialogs: members are built in order and destroyed in reverse, so the
    // recorder exists for as long as the scope refers to it.
    DialogService::Scope dialogScope{dialogs};
};
TestProgramForm* MasterFormCommands::s_form = nullptr;
std::shared_ptr<RecordingServer> MasterFormCommands::s_server;

QString text(const TClientDataSet* ds, const char* field)
{
    return ds->fieldByName(QString::fromLatin1(field))->asString();
}

// ---------------------------------------------------------------------------------------
// Copy, paste and cut of a record.

TEST_F(MasterFormCommands, CopyAndPasteFillTheAuditFieldsOfThisUser)
{
    qry->first();
    qry->next();
    const QString modality = text(qry, "MOD_ACAD");
    const QString course = text(qry, "NOM_CURS");
    const QString employee = text(qry, "COD_EMPL");
    form->speedButton(QStringLiteral("SpeedButton2"))->click();
    EXPECT_TRUE(sessionContext().gBoCopyPaste);
    // The copy is a list with one value per field, in field order. The cut further down relies on
    // that when it looks a value up by the field's index.
    EXPECT_EQ(sessionContext().gVaRegistroCopiado.size(), qry->fields().size());

    // A pending edit is given up; the new row takes the copied values.
    qry->edit();
    form->menuItem(QStringLiteral("Pegar1"))->trigger();
    ASSERT_TRUE(form->errors.isEmpty()) << form->errors.join('\n').toStdString();
    EXPECT_EQ(qry->state(), TDataSetState::Insert);
    EXPECT_EQ(text(qry, "MOD_ACAD"), modality);
    EXPECT_EQ(text(qry, "NOM_CURS"), course);
    EXPECT_EQ(text(qry, "COD_EMPL"), employee);
    // The audit fields do not come from the copied row: the user is the session's, the state is
    // "A" and the time is new.
    EXPECT_EQ(text(qry, "ACT_USUA"), QStringLiteral("TARVEL"));
    EXPECT_EQ(text(qry, "ACT_ESTA"), QStringLiteral("A"));
    const QDateTime stamp = qry->fieldByName(QStringLiteral("ACT_HORA"))->asDateTime();
    // The stamp may lie on either side of the local clock, so the absolute difference is taken,
    // with ten minutes allowed.
    EXPECT_LT(qAbs(stamp.secsTo(QDateTime::currentDateTime())), 600) << stamp.toString().toStdString();
    // Exactly one request for the time, since SetUp emptied the list and the copy must not ask for
    // it.
    EXPECT_EQ(server->methods().count(QStringLiteral("BuscarFechaServidor")), 1);
    qry->cancel();

    // Cut keeps the values and clears the row.
    qry->first();
    const QString firstCourse = text(qry, "NOM_CURS");
    // Cutting does not delete the record. It leaves the row in edit with its fields emptied, so
    // the cancel below brings the old values back.
    form->SpbCortarClick();
    EXPECT_EQ(qry->state(), TDataSetState::Edit);
    EXPECT_TRUE(qry->fieldByName(QStringLiteral("NOM_CURS"))->isNull());
    const int index = qry->fieldByName(QStringLiteral("NOM_CURS"))->index();
    EXPECT_EQ(var::toString(sessionContext().gVaRegistroCopiado.value(index)), firstCourse);
    qry->cancel();
    EXPECT_EQ(text(qry, "NOM_CURS"), firstCourse);
}

TEST_F(MasterFormCommands, PasteWithoutCopyOrAuditTime)
{
    // Without a copy only the audit fields are filled.
    sessionContext().gVaRegistroCopiado = QVariantList(2);
    // The list set above has two empty entries, fewer than the dataset has fields, so a paste
    // while this flag is false has to cope with a short list.
    sessionContext().gBoCopyPaste = false;
    form->SpeedButton4Click();
    EXPECT_EQ(qry->state(), TDataSetState::Insert);
    for (const TField* f : qry->fields()) {
        const QString name = f->fieldName().toUpper();
        if (name == QLatin1String("ACT_USUA") || name == QLatin1String("ACT_HORA") || name == QLatin1String("ACT_ESTA")) {
            EXPECT_FALSE(f->isNull()) << name.toStdString();
        } else if (name != QLatin1String("COD_EMPR") && name != QLatin1String("RMT_ZELC")) {
            // COD_EMPR and RMT_ZELC are left out of the check, so this test says nothing about
            // whether a new row fills them.
            EXPECT_TRUE(f->isNull()) << name.toStdString();
        }
    }
    qry->cancel();

    // A program whose dataset has no audit time asks the server for none.
    qry->close();
    // ACT_USUA is selected but ACT_HORA is not, which separates the two: the user must still be
    // filled while no time is requested.
    qry->setCommandText(QStringLiteral("SELECT COD_EMPR, MOD_ACAD, ANO_CURS, ACT_USUA FROM BI_ZELCU WHERE COD_EMPR = 1"));
    qry->open();
    form->SpeedButton2Click();
    // Emptied after the copy, so the check below looks at the calls of the paste alone.
    server->calls.clear();
    form->SpeedButton4Click();
    EXPECT_EQ(text(qry, "ACT_USUA"), QStringLiteral("TARVEL"));
    EXPECT_FALSE(server->methods().contains(QStringLiteral("BuscarFechaServidor")));
    qry->cancel();
}

// ---------------------------------------------------------------------------------------
// Grid colours.

TEST_F(MasterFormCommands, GridColoursByRecordNumberAndTheResetPair)
{
    TTarvelDBgrid* grid = form->DBGFrm();
    // Starts from "unchanged", so that the flag found set at the end comes from the popup commands
    // and not from an earlier test.
    grid->setColorsChanged(false);
    // Asks the grid how it would draw a cell, without painting. Rows count from 0 and records from
    // 1, so record 1 is row 0.
    const auto background = [grid](int recNo) {
        TDBGrid::CellInfo cell;
        cell.row = recNo - 1;
        cell.recNo = recNo;
        cell.columnIndex = 0;
        return grid->drawColumnCell(cell).background;
    };
    // The master form's design: odd records 0xFBFBFB, even ones the info-tip colour.
    EXPECT_EQ(grid->colorFilaA(), 0xFBFBFBu);
    EXPECT_EQ(grid->colorFoco(), 0xFF8000u);
    EXPECT_EQ(background(1), GridColors::toQColor(0xFBFBFB));
    EXPECT_EQ(background(2), GridColors::toQColor(GridColors::clInfoBk));
    // Record 3 looks like record 1 again: the colour follows whether the record number is odd or
    // even.
    EXPECT_EQ(background(3), background(1));

    // Switching the colours off makes the rows alike but leaves the focus colour as it was.
    grid->popupMenu()->findChild<QAction*>(QStringLiteral("DesactivarColores1"))->trigger();
    EXPECT_EQ(background(1), background(2)) << "rows stop alternating";
    EXPECT_EQ(grid->colorFoco(), 0xFF8000u);
    // The defaults are not the form's own design: odd rows become clWhite instead of 0xFBFBFB, and
    // the focus becomes clHighlight instead of 0xFF8000.
    grid->popupMenu()->findChild<QAction*>(QStringLiteral("ColoresDefault1"))->trigger();
    EXPECT_EQ(grid->colorFilaA(), GridColors::clWhite);
    EXPECT_EQ(grid->colorFilaB(), GridColors::clInfoBk);
    EXPECT_EQ(grid->colorFoco(), GridColors::clHighlight);
    EXPECT_TRUE(grid->colorsChanged());

    // The column list of the popup follows the grid's titles.
    QStringList items;
    // The popup holds commands as well as column titles, so the test looks for one title and does
    // not compare the whole list.
    for (QAction* a : grid->popupMenu()->actions())
        items << a->text();
    EXPECT_TRUE(items.contains(QStringLiteral("MOD_ACAD"))) << items.join(',').toStdString();
}

TEST_F(MasterFormCommands, ClosingAsksToSaveChangedColours)
{
    const QString settings = SuitePaths::toLocal(TTarvelDBgrid::settingsFile());
    // Each pass picks the colour again, so both answers start from a changed grid.
    for (MsgButton answer : {MsgButton::No, MsgButton::Yes}) {
        SCOPED_TRACE(answer == MsgButton::Yes ? "yes" : "no");
        // With the file gone beforehand, finding it after closing can only mean that this pass
        // saved it.
        QFile::remove(settings);
        // The user picks a row colour from the grid's popup.
        dialogs.expectColor(0x123456);
        form->DBGFrm()->popupMenu()->findChild<QAction*>(QStringLiteral("ColorFilaA1"))->trigger();
        ASSERT_TRUE(form->DBGFrm()->colorsChanged());
        // Forgets the colour dialog, so the single call counted below is the question about
        // saving.
        dialogs.clear();
        dialogs.expect(answer);
        form->FormClose();
        ASSERT_EQ(dialogs.calls().size(), 1);
        EXPECT_EQ(dialogs.calls()[0].text, QString::fromUtf8("Desea Guardar La Nueva Configuración de Colores de La Grilla"));
        EXPECT_EQ(QFile::exists(settings), answer == MsgButton::Yes);
        if (answer == MsgButton::Yes) {
            const TIniFile ini(settings);
            // Colours are stored as "$" and eight hexadecimal digits, so 0x123456 is padded to
            // $00123456.
            EXPECT_EQ(ini.readString(QStringLiteral("GRILLA"), QStringLiteral("ColorFilaA")), QStringLiteral("$00123456"));
            EXPECT_FALSE(ini.readString(QStringLiteral("GRILLA"), QStringLiteral("ColorFoco")).isEmpty());
        }
        EXPECT_TRUE(server->methods().contains(QStringLiteral("ActualizarSalidas")));
        dialogs.clear();
    }
    // Unchanged colours ask nothing.
    form->FormClose();
    // Saving has to reset the changed flag; otherwise this third close would ask again. FormClose
    // leaves the form usable, which the shared form needs.
    EXPECT_TRUE(dialogs.calls().isEmpty());
}

// ---------------------------------------------------------------------------------------
// Quick filter from saved queries.

TEST_F(MasterFormCommands, SavedQueryBecomesConditionsAndOrder)
{
    QDir().mkpath(form->savedQueryFolder());
    const QString file = QDir(form->savedQueryFolder()).filePath(QStringLiteral("Cursos recientes.kqb"));
    {
        // The block ends the writer's life before the form reads the file.
        TIniFile ini(file);
        ini.writeString(QStringLiteral("SQL"), QStringLiteral("MOD_ACAD"), QStringLiteral("CU"));
        ini.writeString(QStringLiteral("SQL"), QStringLiteral("ANO_CURS"), QStringLiteral(">2010"));
        // An unfilled date placeholder, which must leave no trace in the statement expected below.
        ini.writeString(QStringLiteral("SQL"), QStringLiteral("FEC_INIC"), QStringLiteral("yyyy/mm/dd"));
        ini.writeString(QStringLiteral("ORDER"), QStringLiteral("0"), QStringLiteral("ANO_CURS - DESC"));
        ini.writeString(QStringLiteral("ORDER"), QStringLiteral("1"), QStringLiteral("RMT_ZELC - ASC"));
    }
    QFile other(QDir(form->savedQueryFolder()).filePath(QStringLiteral("notas.txt")));
    // A file with another extension in the same folder, which must not appear in the menu.
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    form->TBtnFiltroClick();
    QStringList captions;
    for (QAction* a : form->PpFiltro()->actions())
        captions << a->text();
    // The caption is the file name without .kqb, and comparing the whole list also shows that
    // notas.txt was left out.
    EXPECT_EQ(captions, QStringList{QStringLiteral("Cursos recientes")});

    form->PpFiltro()->actions().value(0)->trigger();
    ASSERT_TRUE(form->errors.isEmpty()) << form->errors.join('\n').toStdString();
    // Field conditions follow the order written to the file, after the company condition, and both
    // order entries are joined behind them.
    EXPECT_EQ(qry->commandText(), QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = 1 AND MOD_ACAD='CU' and "
                                                 "ANO_CURS>2010 ORDER BY ANO_CURS DESC,RMT_ZELC ASC"));
    ASSERT_TRUE(qry->active());
    ASSERT_GT(qry->recordCount(), 0);
    // Higher than any four-digit year, so the first row passes the descending check; after that
    // each row is compared with the one before it.
    int previousYear = 10000;
    for (qry->first(); !qry->eof(); qry->next()) {
        EXPECT_EQ(text(qry, "MOD_ACAD"), QStringLiteral("CU"));
        const int year = qry->fieldByName(QStringLiteral("ANO_CURS"))->asInteger();
        EXPECT_GT(year, 2010);
        EXPECT_LE(year, previousYear);
        previousYear = year;
    }

    // A field the dataset does not know leaves it closed and reports the field.
    TIniFile(QDir(form->savedQueryFolder()).filePath(QStringLiteral("Rota.kqb")))
        .writeString(QStringLiteral("SQL"), QStringLiteral("XYZ_QWE"), QStringLiteral("1"));
    // The name arrives as a menu caption, where "&" marks the shortcut letter, so the handler has
    // to drop it to find Rota.kqb.
    EXPECT_THROW(form->MyPopupHandler(QStringLiteral("&Rota")), EDatabaseError);
    EXPECT_FALSE(qry->active());
    // Removes the saved queries, so the broken one does not turn up in the menu for a later test.
    // The closed dataset is reopened by the next SetUp.
    QDir(form->savedQueryFolder()).removeRecursively();
}

// ---------------------------------------------------------------------------------------
// Audit-date filter.

TEST_F(MasterFormCommands, AuditDateFilterSelectsWholeDays)
{
    // A day on which some rows were stamped.
    qry->first();
    const QDate day = qry->fieldByName(QStringLiteral("ACT_HORA"))->asDateTime().date();
    ASSERT_TRUE(day.isValid());
    // Counted by hand over the unfiltered rows, as a figure independent of the SQL to hold the
    // filter's result against.
    int expected = 0;
    for (qry->first(); !qry->eof(); qry->next())
        expected += qry->fieldByName(QStringLiteral("ACT_HORA"))->asDateTime().date() == day ? 1 : 0;

    form->speedButton(QStringLiteral("SpFiltroFecha"))->click();
    ASSERT_NE(form->EdtFecIfil(), nullptr);
    EXPECT_TRUE(form->PnlFecFilt()->isVisible());
    // The boxes use the session's date format, so the test writes and compares dates through it
    // and not through a fixed pattern.
    const QString format = FormatSettings::current().dateFormat;
    EXPECT_EQ(form->EdtFecIfil()->text(), QDate::currentDate().toString(format));
    EXPECT_EQ(form->EdtFecFfil()->text(), QDate::currentDate().toString(format));

    // The same day in both boxes: the range has to cover that whole day and not shrink to nothing.
    form->EdtFecIfil()->setText(day.toString(format));
    form->EdtFecFfil()->setText(day.toString(format));
    form->SpFecFiltr()->click();
    ASSERT_TRUE(form->errors.isEmpty()) << form->errors.join('\n').toStdString();
    EXPECT_EQ(qry->commandText(),
              QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = :P_COD_EMPR AND ACT_HORA >= :PDT_ACT_HORA_INIC AND "
                             "ACT_HORA < :PDT_ACT_HORA_FINA ORDER BY ACT_HORA"));
    // The typed end day is moved on by one. For 2 May in both boxes the range runs from 2 May
    // 00:00 up to, but not including, 3 May 00:00, so a row stamped at 23:59:59 is still found.
    EXPECT_EQ(var::toDateTime(qry->params().paramByName(QStringLiteral("PDT_ACT_HORA_INIC")).value()),
              QDateTime(day, QTime(0, 0)));
    EXPECT_EQ(var::toDateTime(qry->params().paramByName(QStringLiteral("PDT_ACT_HORA_FINA")).value()),
              QDateTime(day.addDays(1), QTime(0, 0)));
    EXPECT_EQ(qry->params().paramByName(QStringLiteral("P_COD_EMPR")).asInteger(), 1);
    // The count shows that no row of the day is lost, and the loop after it that no row of another
    // day slipped in.
    EXPECT_EQ(qry->recordCount(), expected);
    for (qry->first(); !qry->eof(); qry->next())
        EXPECT_EQ(qry->fieldByName(QStringLiteral("ACT_HORA"))->asDateTime().date(), day);
    // A filter that ran closes its panel; a refused one keeps it open, as the next test checks.
    EXPECT_FALSE(form->PnlFecFilt()->isVisible());
}

TEST_F(MasterFormCommands, AuditDateFilterRefusesBadDates)
{
    // A null start or end leaves that box as opening the panel filled it, with today's date.
    struct Case {
        const char* start;
        const char* end;
        const char* message;
    };
    const QString today = QDate::currentDate().toString(FormatSettings::current().dateFormat);
    const QString tomorrow = QDate::currentDate().addDays(1).toString(FormatSettings::current().dateFormat);
    // In turn: a day that does not exist, an incomplete date, and a start of tomorrow against an
    // end of today.
    const QList<Case> cases{
        {"31/02/2024", nullptr, "X|Exception|Formato de Fecha no válido"},
        {nullptr, "2024", "X|Exception|Formato de Fecha no válido"},
        {"tomorrow", nullptr, "X|Exception|Fechas de Auditoria inconsistentes: La fecha inicial no puede ser mayor a la final"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        form->errors.clear();
        form->SpFiltroFechaClick();
        // The word "tomorrow" is swapped for the computed date, because a date written in the
        // table could not stay ahead of today.
        if (c.start)
            form->EdtFecIfil()->setText(QLatin1String(c.start) == QLatin1String("tomorrow") ? tomorrow : QString::fromLatin1(c.start));
        if (c.end)
            form->EdtFecFfil()->setText(QString::fromLatin1(c.end));
        // Kept to show that a refused filter leaves the dataset's statement untouched.
        const QString before = qry->commandText();
        form->SpFecFiltr()->click();
        EXPECT_EQ(form->errors, QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(qry->commandText(), before);
        EXPECT_TRUE(form->PnlFecFilt()->isVisible()) << "the panel stays open";
    }
    // The "2024" typed in the second case is gone, so opening the panel fills both boxes afresh
    // each time.
    EXPECT_EQ(form->EdtFecFfil()->text(), today);

    // Only digits, the date separator and editing keys reach the edits.
    for (QChar key : {QChar(u'1'), QChar(u'/'), QChar(8), QChar(13)})
        EXPECT_TRUE(TfrmFormaMaestro::acceptsDateKey(key)) << int(key.unicode());
    // Codes 8 and 13 in the loop above are backspace and Enter, which must pass although they are
    // not part of a date.
    for (QChar key : {QChar(u'a'), QChar(u'-'), QChar(u' ')})
        EXPECT_FALSE(TfrmFormaMaestro::acceptsDateKey(key)) << int(key.unicode());
    // The refusals left the panel open and the form is shared, so it is hidden by hand.
    form->SpFecFiltr()->parentWidget()->hide();
}

TEST_F(MasterFormCommands, AuditDateBoxesTakeTheEditingKeys)
{
    form->speedButton(QStringLiteral("SpFiltroFecha"))->click();
    QLineEdit* start = form->EdtFecIfil();
    ASSERT_NE(start, nullptr);
    const QString today = start->text();

    // Letters never reach the box.
    QTest::keyClick(start, Qt::Key_End);
    QTest::keyClicks(start, QStringLiteral("ab"));
    EXPECT_EQ(start->text(), today);

    // Ctrl+A selects all and typing retypes the date.
    QTest::keyClick(start, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(start->selectedText(), today);
    // Eight digits are typed and no separators: the box's mask supplies the slashes, so 01022026
    // reads 01/02/2026.
    QTest::keyClicks(start, QStringLiteral("01022026"));
    EXPECT_EQ(start->text(), QStringLiteral("01/02/2026"));

    // Delete empties the selection; paste puts a date in.
    QTest::keyClick(start, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(start, Qt::Key_Delete);
    // displayText is needed here because text() leaves out the mask's blank places and would not
    // show the empty pattern.
    EXPECT_EQ(start->displayText(), QStringLiteral("__/__/____"));
    QGuiApplication::clipboard()->setText(QStringLiteral("15/03/2025"));
    // The pasted text carries its own slashes, which have to fall on those of the mask and not
    // take up digit places.
    QTest::keyClick(start, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(start->text(), QStringLiteral("15/03/2025"));
    form->SpFecFiltr()->parentWidget()->hide();
}

// ---------------------------------------------------------------------------------------
// The QBE and notes buttons in the tool bar.

int rowOf(const TKQBE* d, const char* sqlName)
{
    // The position in this list is the row number setCondition expects. A field that is not
    // offered gives -1, which the caller checks before using it.
    const QbeFieldDescriptors rows = d->rows();
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].sqlName == QString::fromLatin1(sqlName))
            return i;
    }
    return -1;
}

TEST_F(MasterFormCommands, QbeButtonFiltersTheGridThroughTheDialog)
{
    TKSDBQbe* qbe = form->DBQbe1();
    ASSERT_NE(qbe, nullptr);
    EXPECT_EQ(qbe->dataset(), qry);
    EXPECT_TRUE(qbe->permiteFiltro());
    EXPECT_TRUE(qbe->isEnabled());
    EXPECT_EQ(qbe->parentWidget(), form->KNvgdrFrm()->parentWidget()) << "beside the navigator";

    // Brings the record view up first, so that the last checks can show the accepted query
    // switching back to the grid.
    form->ScBFrm()->show();
    bool disabledMeanwhile = false;
    int shown = 0;
    {
        // The driver plays the user: it gets the dialog that is about to run modally, and its
        // return value becomes the result, so the test does not wait for input.
        ModalRunner::DriverScope driver([&](QDialog* d) {
            auto* dlg = qobject_cast<TKQBE*>(d);
            // Some other dialog is turned away without being counted, so the test fails on shown
            // and does not act on the wrong window.
            if (!dlg)
                return int(QDialog::Rejected);
            ++shown;
            // Has to be read in here, while the dialog is open, because the form is enabled again
            // once it closes.
            disabledMeanwhile = !form->DBGFrm()->isEnabled() && !form->KNvgdrFrm()->isEnabled() && dlg->isEnabled();
            const int row = rowOf(dlg, "MOD_ACAD");
            EXPECT_GE(row, 0);
            dlg->setCondition(row, QStringLiteral("SE"));
            // Accepts through the real button, so the dialog does its own work on acceptance, and
            // result() passes on what the click set.
            dlg->findChild<QPushButton*>(QStringLiteral("BtnAceptar"))->click();
            return dlg->result();
        });
        form->menuItem(QStringLiteral("QBE1"))->trigger();
    }
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(disabledMeanwhile) << "the form is disabled while the dialog is open";
    EXPECT_TRUE(form->DBGFrm()->isEnabled());
    EXPECT_TRUE(form->KNvgdrFrm()->isEnabled());
    EXPECT_FALSE(form->modalDisabled());
    EXPECT_TRUE(dialogs.calls().isEmpty()) << dialogs.messages().join('\n').toStdString();
    ASSERT_GT(qry->recordCount(), 0);
    for (qry->first(); !qry->eof(); qry->next())
        EXPECT_EQ(text(qry, "MOD_ACAD"), QStringLiteral("SE"));
    EXPECT_TRUE(qry->commandText().contains(QStringLiteral("MOD_ACAD"))) << qry->commandText().toStdString();
    EXPECT_FALSE(form->ScBFrm()->isVisible()) << "the grid comes forward";
    EXPECT_TRUE(form->DBGFrm()->isVisible());
    // The query object belongs to the shared form, so the "SE" condition is taken out of it again.
    qbe->query().setDescriptors({});
}

TEST_F(MasterFormCommands, NotesButtonInItsPlace)
{
    TKNotas* notas = form->NotasTarvel();
    ASSERT_NE(notas, nullptr);
    EXPECT_EQ(notas->objectName(), QStringLiteral("NotasTarvel"));
    EXPECT_EQ(notas->size(), QSize(28, 28));
    // The form has no notes (MasterFormNotes shows one lighting it).
    EXPECT_EQ(notas->glyphName(), QStringLiteral("NOTAS"));
    EXPECT_EQ(notas->numGlyphs(), 2);
    EXPECT_FALSE(notas->icon().isNull());
    EXPECT_EQ(notas->hint(), QStringLiteral("Notas Registro de Cursos"));
    EXPECT_EQ(notas->tituloForma(), QStringLiteral("Registro de Cursos"));
    EXPECT_EQ(notas->forma(), QStringLiteral("FrmPrueba"));
    EXPECT_EQ(notas->usuario(), QStringLiteral("TARVEL"));
    // The button keeps its server as the base class, so the form's connection is converted to that
    // type before the pointers are compared.
    EXPECT_EQ(notas->servidor(), static_cast<TCustomRemoteServer*>(form->DCOMCnction()));

    // Between the graphs and the dynamic reports buttons, in the top row.
    auto* row = notas->parentWidget();
    // Positions are relative to the parent widget, so they can be compared only between buttons in
    // the same row; the last check of this group confirms that for the graph button.
    const int x = notas->geometry().x();
    EXPECT_LT(form->speedButton(QStringLiteral("SpdBttnGraph"))->geometry().x(), x);
    EXPECT_GT(form->speedButton(QStringLiteral("SpdBttnReportes"))->geometry().x(), x);
    EXPECT_EQ(form->speedButton(QStringLiteral("SpdBttnGraph"))->parentWidget(), row);

    // Its hint reaches the status line.
    notas->OnMouseEnter();
    // The handlers are called directly, so the result does not depend on where the real mouse
    // pointer is.
    EXPECT_EQ(form->PD()->text(), notas->hint());
    notas->OnMouseLeave();
    EXPECT_EQ(form->PD()->text(), TfrmFormaMaestro::idleHint());
}

// The start-up lights the notes button when the form has notes: a form name without any
// starts on "NOTAS"; once a note is written for it (through the server, as the notes window
// does), the next start shows "NOTASB".
TEST(MasterFormNotes, TheButtonLightsWhenTheFormHasNotes)
{
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    const QString name = QStringLiteral("FrmConNotas");
    // The order matters: the first pass finds no notes and then writes one, and the second finds
    // it at its own start-up.
    for (bool withNote : {false, true}) {
        SCOPED_TRACE(withNote ? "with a note" : "without notes");
        startSession(load(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("1D")));
        TestProgramForm form(localServer());
        // The name has to be set before show, because the start-up looks for notes under the
        // form's name.
        form.setObjectName(name);
        form.show();
        ASSERT_TRUE(form.accessGranted()) << form.errors.join('\n').toStdString();
        EXPECT_EQ(form.NotasTarvel()->forma(), name);
        EXPECT_EQ(form.NotasTarvel()->glyphName(), withNote ? QStringLiteral("NOTASB") : QStringLiteral("NOTAS"));
        // The second pass has nothing more to write; it ends once the lit button is seen.
        if (withNote)
            break;
        TClientDataSet notes;
        notes.setRemoteServer(form.DCOMCnction()->provider());
        notes.setProviderName(QStringLiteral("DtsPGnNotas"));
        notes.setCommandText(QStringLiteral("SELECT * FROM GN_NOTAS WHERE FOR_NOTA = :F"));
        notes.params().paramByName(QStringLiteral("F")).setAsString(name);
        // No note exists for this name yet, so opening brings the fields without rows for the
        // append to fill.
        notes.open();
        notes.append();
        notes.fieldByName(QStringLiteral("FOR_NOTA"))->setAsString(name);
        notes.fieldByName(QStringLiteral("RMT_NOTA"))->setAsInteger(1);
        notes.fieldByName(QStringLiteral("ALE_NOTA"))->setAsString(QStringLiteral("N"));
        notes.fieldByName(QStringLiteral("TIP_ALER"))->setAsString(QStringLiteral("U"));
        notes.fieldByName(QStringLiteral("TEM_NOTA"))->setAsString(QStringLiteral("Revisar los cursos"));
        notes.fieldByName(QStringLiteral("USU_NOTA"))->setAsString(QStringLiteral("TARVEL"));
        notes.fieldByName(QStringLiteral("FEC_NOTA"))->setAsDateTime(QDateTime(QDate(2024, 5, 2), QTime(9, 0)));
        notes.post();
        // post keeps the row in the client dataset, and applyUpdates sends it to the server. The 0
        // passed in tolerates no errors, and the 0 returned means that none occurred.
        ASSERT_EQ(notes.applyUpdates(0), 0);
    }
    EXPECT_EQ(dialogs.problems(), QString());
}

// ---------------------------------------------------------------------------------------
// Keys.

TEST_F(MasterFormCommands, TabMovesBetweenControlsButNotInTheGrid)
{
    QWidget* view = form->ScBFrm()->widget();
    // The view gets two edits of its own, so the order in which Tab visits them is known.
    auto* first = new QLineEdit(view);
    auto* second = new QLineEdit(view);
    auto* layout = new QHBoxLayout(view);
    layout->addWidget(first);
    layout->addWidget(second);
    // The button switches between grid and record view. Which of them shows depends on the tests
    // before, so a second click follows if the first one hid the view.
    form->SpeedButton1Click();
    if (!form->ScBFrm()->isVisible())
        form->SpeedButton1Click();
    // Focus needs a shown, active window (the test may run first, before any other shows it).
    form->show();
    QCoreApplication::processEvents();
    form->activateWindow();
    QApplication::setActiveWindow(form);
    first->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), first);

    // The event goes straight to the focused edit, and the form has to turn it into a move to the
    // next control.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QApplication::sendEvent(first, &tab);
    EXPECT_EQ(QApplication::focusWidget(), second);
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::sendEvent(second, &back);
    EXPECT_EQ(QApplication::focusWidget(), first);

    // The grid keeps its own Tab; keys outside the form are not the form's.
    EXPECT_FALSE(form->FormKeyPress(form->DBGFrm(), Qt::Key_Tab, Qt::NoModifier));
    // A table's key events can name its viewport as the target, so that inner widget has to count
    // as the grid too.
    EXPECT_FALSE(form->FormKeyPress(form->DBGFrm()->viewport(), Qt::Key_Tab, Qt::NoModifier));
    QLineEdit outside;
    EXPECT_FALSE(form->FormKeyPress(&outside, Qt::Key_Tab, Qt::NoModifier));
    // Inside the form, a key other than Tab is not taken either; false leaves it to the control.
    EXPECT_FALSE(form->FormKeyPress(first, Qt::Key_A, Qt::NoModifier));
    // The view outlives this test, so what was added to it is removed. A layout does not own its
    // widgets, which is why the edits are deleted one by one.
    delete layout;
    delete first;
    delete second;
}

// ---------------------------------------------------------------------------------------
// Help, about box and calculator.

TEST_F(MasterFormCommands, HelpOpensTheProgramsFileOrWritesTheErrorPage)
{
    // Records the requests to open documents, so no browser starts during the test.
    RecordingShell shell;
    Shell::Scope shellScope(shell);
    const QString helpIni = SuitePaths::toLocal(QStringLiteral("c:\\Tarvel\\Version\\help.ini"));
    QFile::remove(helpIni);

    struct Case {
        const char* label;
        const char* server; // ServidorWeb, nullptr: no help.ini
        QString folder;     // local help folder
    };
    const QString web = QDir(SuitePaths::home()).filePath(QStringLiteral("web"));
    // The order matters: the first case needs help.ini to be absent, and the second writes it. The
    // page name stays the same and only the folder changes.
    const QList<Case> cases{
        {"default folder", nullptr, SuitePaths::toLocal(QStringLiteral("C:\\TarveL\\Ayuda"))},
        {"help server", "web", web + QStringLiteral("/Ayudas")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        shell.clear();
        // The table's server text merely says whether to write the entry; the value written is the
        // local web folder.
        if (c.server)
            TIniFile(helpIni).writeString(QStringLiteral("AYUDAS"), QStringLiteral("ServidorWeb"), web);
        form->menuItem(QStringLiteral("Ayuda1"))->trigger();
        ASSERT_TRUE(form->errors.isEmpty()) << form->errors.join('\n').toStdString();
        ASSERT_EQ(shell.calls().size(), 1);
        EXPECT_EQ(shell.calls()[0].action, RecordingShell::Action::OpenDocument);
        // Both paths are cleaned first, so doubled separators do not make equal places differ.
        EXPECT_EQ(QDir::cleanPath(shell.calls()[0].target), QDir::cleanPath(c.folder + QStringLiteral("/KBiZelcu.html")));
    }

    // A program without a help file gets the error page, nothing is opened.
    QFile::remove(TfrmFormaMaestro::helpErrorPage());
    // The old error page was just deleted and the calls are now cleared, so what is found below
    // comes from this one request.
    shell.clear();
    const QString program = sessionContext().gStNombProg;
    // The help page is looked up by the session's program name. The name is swapped for this one
    // call and put back before the checks, so a failing check cannot leave it changed for other
    // tests.
    sessionContext().gStNombProg = QStringLiteral("KSinAyuda");
    form->MostrarAyuda();
    sessionContext().gStNombProg = program;
    EXPECT_TRUE(shell.calls().isEmpty());
    QFile page(TfrmFormaMaestro::helpErrorPage());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    EXPECT_TRUE(html.contains(QStringLiteral("bgcolor=\"#cbdbea\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("No fue posible localizar el archivo de ayuda seleccionado")));
    EXPECT_TRUE(html.contains(QStringLiteral("<title>") + TfrmFormaMaestro::idleHint() + QStringLiteral("</title>")));
    // Without this the help server entry would stay in force for whatever asks for help next.
    QFile::remove(helpIni);
}

TEST_F(MasterFormCommands, AWindowOpenedByAControlOfTheFormStaysEnabled)
{
    // The notes window is a child of the notes button inside the tool bar: disabling the
    // form for the modal window must not disable the window itself.
    QWidget* holder = form->NotasTarvel();
    ASSERT_NE(holder, nullptr);
    bool windowEnabled = false;
    bool gridDisabled = false;
    {
        // Both states are read while the dialog runs, since the form is enabled again as soon as
        // it ends.
        ModalRunner::DriverScope driver([&](QDialog* d) {
            windowEnabled = d->isEnabled();
            gridDisabled = !form->DBGFrm()->isEnabled();
            return int(QDialog::Accepted);
        });
        // Made a child of the button, the situation in which disabling the tool bar could reach
        // the window as well.
        QDialog dialog(holder);
        ModalRunner::run(&dialog);
    }
    EXPECT_TRUE(windowEnabled);
    EXPECT_TRUE(gridDisabled);
    EXPECT_TRUE(form->DBGFrm()->isEnabled());
    EXPECT_FALSE(form->modalDisabled());
}

TEST_F(MasterFormCommands, AboutBoxFromTheMenuAndThePicture)
{
    QStringList seen;
    ModalRunner::DriverScope driver([&](QDialog* d) {
        // Notes the class of each dialog shown, so the final check covers both which window opened
        // and how many times.
        seen << QString::fromLatin1(d->metaObject()->className());
        return int(QDialog::Accepted);
    });
    form->menuItem(QStringLiteral("AcercadeTarveL1"))->trigger();
    auto* picture = form->findChild<QLabel*>(QStringLiteral("ImgTarvel"));
    ASSERT_NE(picture, nullptr);
    // A release event carries the left button as its cause and no button as still held down. It is
    // sent straight to the label, without a press before it.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(picture, &release);
    // One entry from the menu and one from the picture.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("TFrmGnAcerc"), QStringLiteral("TFrmGnAcerc")}));
    EXPECT_TRUE(form->errors.isEmpty()) << form->errors.join('\n').toStdString();
}

TEST_F(MasterFormCommands, CalculatorWhenOneIsInstalled)
{
    RecordingShell shell;
    Shell::Scope shellScope(shell);
    QTemporaryDir bin;
    const QByteArray path = qgetenv("PATH");
    // With PATH pointing at an empty folder, a calculator installed on the machine running the
    // test cannot be found.
    qputenv("PATH", bin.path().toUtf8());

    dialogs.expect(MsgButton::Ok);
    form->zzz1Click();
    EXPECT_TRUE(shell.calls().isEmpty());
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("No hay una calculadora instalada en este equipo.")});

    // Takes the third name of the list while the first two are absent, so the search has to go on
    // past programs it does not find.
    const QString program = bin.filePath(TfrmFormaMaestro::calculatorPrograms().value(2));
    QFile exe(program);
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    exe.write("#!/bin/sh\n");
    exe.close();
    exe.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    form->menuItem(QStringLiteral("zzz1"))->trigger();
    // PATH belongs to the whole process, so it is put back before the checks on the outcome.
    qputenv("PATH", path);
    ASSERT_EQ(shell.calls().size(), 1);
    EXPECT_EQ(shell.calls()[0].action, RecordingShell::Action::RunProgram);
    // The full path of the program found is handed over, not just its name. The recording shell
    // does not run it, so the file needs no real content.
    EXPECT_EQ(shell.calls()[0].target, program);
    // Still the one message from the first attempt: finding a program shows no dialog.
    EXPECT_EQ(dialogs.messages().size(), 1);
}

} // namespace
