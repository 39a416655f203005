// The notes window against the in-process server: numbering, who sees which notes, the
// scope of a note, the checks before a save, the alert rule and controls, deleting a note
// with its files, the file list and printing.
#include "NotesFixture.h"

#include "data/SClientDataSet.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"

#include "data/SClientDataSet.h"
#include "notes/NotesCodeCombo.h"
#include "notes/TFrmNotas.h"
#include "platform/ui/TDBGrid.h"
#include "platform/core/Clock.h"
#include "platform/core/DialogService.h"
#include "platform/core/LibraryLoader.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/core/RecordingShell.h"
#include "platform/core/Shell.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TDBCheckBox.h"
#include "platform/ui/TDBEdit.h"
#include "components/TKsFecha.h"
#include "platform/ui/TDBNavigator.h"
#include "platform/ui/TSpeedButton.h"
#include "PdfText.h"

#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <dlfcn.h>

namespace {

// Runs the test's steps inside the modal showing of the window, then closes it.
class Drive {
public:
    // Must be constructed before the call that shows the window, since the steps run from inside
    // that call. The lambda captures this object, so it has to stay where it is.
    explicit Drive(std::function<void(TFrmNotas*)> steps)
        : m_scope([this, steps](QDialog* d) {
              ++shown;
              // The cast is unchecked: while a Drive is in charge, the dialog being shown must be
              // a TFrmNotas.
              steps(static_cast<TFrmNotas*>(d));
              return int(QDialog::Accepted);
          })
    {
    }
    // Counts the showings, so a test can prove its steps ran at all. It is declared before the
    // scope and so is initialised before the driver can be called.
    int shown = 0;

private:
    ModalRunner::DriverScope m_scope;
};

// Trimmed, so padding around a stored value does not affect a comparison. Use isNull where blank
// and unset must be told apart.
QString str(TDataSet* ds, const char* field)
{
    return ds->fieldByName(QLatin1String(field))->asString().trimmed();
}

bool isNull(TDataSet* ds, const char* field)
{
    return ds->fieldByName(QLatin1String(field))->isNull();
}

QStringList topics(TDataSet* ds)
{
    QStringList t;
    // Walks the real cursor and leaves the dataset at its end, so call it when the current record
    // no longer matters.
    for (ds->first(); !ds->eof(); ds->next())
        t << str(ds, "TEM_NOTA");
    return t;
}

} // namespace

class TFrmNotasTest : public NotesFixture {};

// Shows that the number belongs to the form alone: a form note by one user takes 1, a record note
// by another user takes 2, and a different form starts at 1 again.
TEST_F(TFrmNotasTest, NumbersRunPerFormAcrossUsersAndRecords)
{
    const QString form = freshForm();
    int first = 0, second = 0;
    {
        // The braces end this window and its Drive before the next pair is made, so each showing
        // runs its own steps.
        TFrmNotas w;
        Drive d([&](TFrmNotas* f) {
            f->qryGnNotas()->insert();
            f->qryGnNotas()->fieldByName(QStringLiteral("TEM_NOTA"))->setAsString(QStringLiteral("Primera"));
            f->qryGnNotas()->post();
            first = f->qryGnNotas()->fieldByName(QStringLiteral("RMT_NOTA"))->asInteger();
            // The window's own idea of the current note must follow the number given by the save.
            EXPECT_EQ(f->rmtNota(), first);
        });
        w.pGenerarNotas(connection.get(), QStringLiteral("TARVEL"), form, QStringLiteral("Cursos"), QString(), QString(),
                        QString());
    }
    {
        // Another user writes through a session of their own: the server keeps each note its author's.
        const std::unique_ptr<TestConnection> consulta = connectionAs(QStringLiteral("CONSULTA"), QStringLiteral("consulta"));
        TFrmNotas w;
        Drive d([&](TFrmNotas* f) {
            EXPECT_TRUE(f->qryGnNotas()->isEmpty()) << "another user's private note is not listed";
            f->qryGnNotas()->insert();
            // No topic is set here, yet the save passes: a note on a record takes the record's
            // value, here 1002, as its default topic.
            f->qryGnNotas()->post();
            second = f->qryGnNotas()->fieldByName(QStringLiteral("RMT_NOTA"))->asInteger();
        });
        w.pGenerarNotas(consulta.get(), QStringLiteral("CONSULTA"), form, QStringLiteral("Cursos"),
                        QStringLiteral("COD_EMPL"), QStringLiteral("Empleado"), QStringLiteral("1002"));
    }
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(numbersOf(form), (QList<int>{1, 2}));

    const QString other = freshForm();
    TFrmNotas w;
    Drive d([&](TFrmNotas* f) {
        f->qryGnNotas()->insert();
        // This note has no record behind it to supply a default topic, so one is given to get past
        // the check on saving.
        f->qryGnNotas()->fieldByName(QStringLiteral("TEM_NOTA"))->setAsString(QStringLiteral("Otra forma"));
        f->qryGnNotas()->post();
    });
    w.pGenerarNotas(connection.get(), QStringLiteral("TARVEL"), other, QString(), QString(), QString(), QString());
    EXPECT_EQ(numbersOf(other), QList<int>{1});
}

// Inserts a note for record 1001 and inspects the defaults without saving. The scope arguments
// feed both the fields and the window title.
TEST_F(TFrmNotasTest, NewNoteTakesTheDefaultsOfItsScope)
{
    const QString form = freshForm();
    const QDateTime now(QDate(2024, 3, 14), QTime(8, 15));
    // Freezes the time so that FEC_NOTA can be compared for equality further down.
    Clock::Scope clock(now);
    TFrmNotas w;
    Drive d([&](TFrmNotas* f) {
        TDataSet* ds = f->qryGnNotas();
        ds->insert();
        EXPECT_EQ(str(ds, "FOR_NOTA"), form);
        EXPECT_EQ(str(ds, "CAM_NOTA"), QStringLiteral("COD_EMPL"));
        EXPECT_EQ(str(ds, "CON_CAMP"), QStringLiteral("1001"));
        EXPECT_EQ(str(ds, "TEM_NOTA"), QStringLiteral("1001"));
        EXPECT_EQ(str(ds, "USU_NOTA"), QStringLiteral("TARVEL"));
        EXPECT_EQ(str(ds, "USU_ALTE"), QStringLiteral("TARVEL"));
        EXPECT_EQ(str(ds, "TIP_ALER"), QStringLiteral("U"));
        EXPECT_EQ(str(ds, "ALE_NOTA"), QStringLiteral("N"));
        EXPECT_EQ(str(ds, "CUM_ALER"), QStringLiteral("N"));
        EXPECT_EQ(str(ds, "COR_ALER"), QStringLiteral("N"));
        EXPECT_EQ(str(ds, "MOS_NOTA"), QStringLiteral("S")) << "set after the alert rule turned it off";
        EXPECT_TRUE(isNull(ds, "FEC_ALER"));
        EXPECT_TRUE(isNull(ds, "PRI_ALER"));
        // A note has no number while it is unsaved; the number is taken by the save.
        EXPECT_TRUE(isNull(ds, "RMT_NOTA"));
        EXPECT_EQ(str(ds, "ACT_ESTA"), QStringLiteral("A"));
        EXPECT_EQ(ds->fieldByName(QStringLiteral("FEC_NOTA"))->asDateTime(), now);
        // The title joins the caption, the field's label and the record's value with hyphens.
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Cursos-Empleado-1001"));
        EXPECT_EQ(f->pages()->currentIndex(), 0);
        EXPECT_FALSE(f->gridView());
        // Leaves the insert state before the steps return, so no half-made note is pending when
        // the window closes.
        ds->cancel();
    });
    w.pGenerarNotas(connection.get(), QStringLiteral("TARVEL"), form, QStringLiteral("Cursos"), QStringLiteral("COD_EMPL"),
                    QStringLiteral("Empleado"), QStringLiteral("1001"));
    // Without this check the test would pass even if the window had never been shown and none of
    // the steps had run.
    EXPECT_EQ(d.shown, 1);
    EXPECT_FALSE(w.qryGnNotas()->active()) << "the list is closed after the showing";
}

// One stored note and whether the viewer TARVEL should see it; author and type are the only things
// that vary.
struct VisibilityCase {
    const char* author;
    const char* type;
    bool seen;
};

class NotesVisibilityTest : public NotesFixture, public ::testing::WithParamInterface<VisibilityCase> {};

// Stores the note directly, then asks twice: through the list of the shown window and through the
// existence check. Both must give the same answer.
TEST_P(NotesVisibilityTest, GenericNotesOfOthersAreSeenPrivateOnesAreNot)
{
    const VisibilityCase c = GetParam();
    const QString form = freshForm();
    storeNote({form, 1, QLatin1String(c.author), QLatin1String(c.type), QString(), QString(), QStringLiteral("Aviso")});

    TFrmNotas w;
    QStringList listed;
    Drive d([&](TFrmNotas* f) { listed = topics(f->qryGnNotas()); });
    // The viewer's code in another letter case: comparisons ignore it.
    w.pGenerarNotas(connection.get(), QStringLiteral("tarvel"), form, QString(), QString(), QString(), QString());
    EXPECT_EQ(listed, c.seen ? QStringList{QStringLiteral("Aviso")} : QStringList{});

    // This window is never shown; the existence check works on a window that has not opened its
    // list.
    TFrmNotas probe;
    EXPECT_EQ(probe.pExistenNotas(connection.get(), QStringLiteral("TARVEL"), form, QString(), QString(), QString()), c.seen);
}

// Type U hides a note only from other users. OTRO with G is seen and OTRO with U is not, while
// TARVEL sees both of its own.
INSTANTIATE_TEST_SUITE_P(Authors, NotesVisibilityTest,
                         ::testing::Values(VisibilityCase{"OTRO", "G", true}, VisibilityCase{"OTRO", "U", false},
                                           VisibilityCase{"TARVEL", "U", true}, VisibilityCase{"TARVEL", "G", true}));

// The list and the existence check have separate expectations because they differ for a blank
// field name.
struct ScopeCase {
    const char* field;
    const char* value;
    QStringList listed;
    bool exists;
};

class NotesScopeTest : public NotesFixture, public ::testing::WithParamInterface<ScopeCase> {};

// One form holds a note on the form itself and one on record 1001. Asking with no field must list
// only Forma, and asking for COD_EMPL 1001 only Registro, so neither kind leaks into the other.
TEST_P(NotesScopeTest, RecordNotesAndFormNotesStayApart)
{
    const ScopeCase c = GetParam();
    const QString form = freshForm();
    storeNote({form, 1, QStringLiteral("TARVEL"), QStringLiteral("U"), QString(), QString(), QStringLiteral("Forma")});
    storeNote({form, 2, QStringLiteral("TARVEL"), QStringLiteral("U"), QStringLiteral("COD_EMPL"), QStringLiteral("1001"),
               QStringLiteral("Registro")});

    TFrmNotas w;
    QStringList listed;
    Drive d([&](TFrmNotas* f) { listed = topics(f->qryGnNotas()); });
    w.pGenerarNotas(connection.get(), QStringLiteral("TARVEL"), form, QString(), QLatin1String(c.field), QString(),
                    QLatin1String(c.value));
    EXPECT_EQ(listed, c.listed);
    // Asked on the same window after its showing has ended, so the check must not depend on the
    // list still being open.
    EXPECT_EQ(w.pExistenNotas(connection.get(), QStringLiteral("TARVEL"), form, QLatin1String(c.field),
                              QLatin1String(c.value), QLatin1String(c.value)),
              c.exists);
}

// The lower-case field name finds the same note as the upper-case one. Value 1002 has no note, and
// the form's own note must not stand in for it.
INSTANTIATE_TEST_SUITE_P(
    Scopes, NotesScopeTest,
    ::testing::Values(ScopeCase{"", "", {QStringLiteral("Forma")}, true},
                      ScopeCase{"COD_EMPL", "1001", {QStringLiteral("Registro")}, true},
                      ScopeCase{"cod_empl", "1001", {QStringLiteral("Registro")}, true},
                      ScopeCase{"COD_EMPL", "1002", {}, false},
                      // A blank field name: the existence check takes it as none, the list does not.
                      ScopeCase{"  ", "", {}, true}));

// The three flags say which of alert date, priority and topic are filled in. A null message means
// that the save must succeed.
struct SaveCheckCase {
    const char* name;
    const char* alert;
    bool date;
    bool priority;
    bool topic;
    const char* message;
};

class NotesSaveCheckTest : public NotesFixture, public ::testing::WithParamInterface<SaveCheckCase> {};

// The checks run in the order date, priority, topic, and only the first failure is reported. An
// alert lacking all three therefore complains about the date, and one with just a date about the
// priority.
TEST_P(NotesSaveCheckTest, RefusesTheSaveWithTheFirstFailingCheck)
{
    const SaveCheckCase c = GetParam();
    const QString form = freshForm();
    TFrmNotas w;
    Drive d([&](TFrmNotas* f) {
        TDataSet* ds = f->qryGnNotas();
        ds->insert();
        // The alert flag is written first and the other fields after it, so the case's own values
        // win over anything set by default or in response to the flag. An empty QVariant clears a
        // field.
        ds->fieldByName(QStringLiteral("ALE_NOTA"))->setAsString(QLatin1String(c.alert));
        ds->fieldByName(QStringLiteral("FEC_ALER"))->setValue(c.date ? QVariant(QDateTime(QDate(2024, 6, 1), QTime(0, 0))) : QVariant());
        // The code 0 counts as a priority that is present; only an unset field fails the check.
        ds->fieldByName(QStringLiteral("PRI_ALER"))->setValue(c.priority ? QVariant(QStringLiteral("0")) : QVariant());
        ds->fieldByName(QStringLiteral("TEM_NOTA"))->setValue(c.topic ? QVariant(QStringLiteral("Tema")) : QVariant());
        if (!c.message) {
            ds->post();
            EXPECT_EQ(ds->state(), TDataSetState::Browse);
            return;
        }
        try {
            ds->post();
            // Records a failure without leaving the function, so the state checks and the cancel
            // below still run.
            ADD_FAILURE() << "the save went through";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(ds->state(), TDataSetState::Insert) << "the note stays in edit";
        EXPECT_TRUE(isNull(ds, "RMT_NOTA")) << "no number is taken for a refused note";
        // The refused note is still in insert state, so it is dropped here before the window
        // closes.
        ds->cancel();
    });
    w.pGenerarNotas(connection.get(), QStringLiteral("TARVEL"), form, QString(), QString(), QString(), QString());
    EXPECT_EQ(numbersOf(form).size(), c.message ? 0 : 1);
    // The window reports a change only when something was saved; a refused attempt leaves it
    // unmodified.
    EXPECT_EQ(w.modificado(), !c.message);
}

// The lambda turns each case's name into part of the test's name. GoogleTest needs those names to
// be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Checks, NotesSaveCheckTest,
    ::testing::Values(
        SaveCheckCase{"AlertWithoutAnything", "S", false, false, false, "No Existe Fecha de Control Para Cumplimiento de Alerta!!"},
        SaveCheckCase{"AlertWithoutPriority", "S", true, false, false, "No Existe Prioridad de Alerta!!"},
        SaveCheckCase{"AlertWithoutTopic", "S", true, true, false, "No Existe Tema/Objeto de NOTA/ALERTA!!!"},
        SaveCheckCase{"NoteWithoutTopic", "N", false, false, false, "No Existe Tema/Objeto de NOTA/ALERTA!!!"},
        SaveCheckCase{"CompleteAlert", "S", true, true, true, nullptr},
        SaveCheckCase{"PlainNote", "N", false, false, true, nullptr}),
    [](const ::testing::TestParamInfo<SaveCheckCase>& i) { return std::string(i.param.name); });

// Clicks the alert box on and then off within one unsaved note. Switching on fills in a priority
// and enables the alert controls; switching off must clear what was entered and disable them
// again.
TEST_F(TFrmNotasTest, AlertBoxAppliesTheAlertRuleBothWays)
{
    const QString form = freshForm();
    TFrmNotas w;
    Drive d([&](TFrmNotas* f) {
        TDataSet* ds = f->qryGnNotas();
        ds->insert();
        EXPECT_FALSE(f->priorityCombo()->isEnabled());

        f->alertBox()->click();
        EXPECT_EQ(str(ds, "ALE_NOTA"), QStringLiteral("S"));
        // Switching the alert on chooses priority 1, which the combo shows as Media.
        EXPECT_EQ(str(ds, "PRI_ALER"), QStringLiteral("1"));
        EXPECT_EQ(str(ds, "CUM_ALER"), QStringLiteral("N"));
        EXPECT_EQ(str(ds, "COR_ALER"), QStringLiteral("N"));
        EXPECT_EQ(str(ds, "MOS_NOTA"), QStringLiteral("S"));
        EXPECT_EQ(f->priorityCombo()->currentText(), QStringLiteral("Media"));
        // The notes grid names the priority too, not its code.
        QAbstractItemModel* grid = f->notesGrid()->model();
        // The column is looked up by its heading, so the test does not depend on the column order.
        // It stays -1 if no heading matches.
        int priorityColumn = -1;
        for (int c = 0; c < grid->columnCount(); ++c)
            if (grid->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Prioridad Alerta"))
                priorityColumn = c;
        // A failed ASSERT inside a lambda leaves only the lambda: the remaining steps are skipped,
        // but the test goes on after the window closes.
        ASSERT_GE(priorityColumn, 0);
        EXPECT_EQ(grid->data(grid->index(f->notesGrid()->currentIndex().row(), priorityColumn)).toString(),
                  QStringLiteral("Media"));
        // The element type is spelled out because the controls are of different classes and share
        // only the QWidget base.
        for (QWidget* c : std::initializer_list<QWidget*>{f->doneBox(), f->mailBox(), f->showBox(), f->alertDateEdit(),
                                                          f->alertDatePicker(), f->priorityCombo()})
            EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();

        // Date and mail flag are given values first, so that the checks after the second click
        // prove they were really reset.
        ds->fieldByName(QStringLiteral("FEC_ALER"))->setAsDateTime(QDateTime(QDate(2024, 7, 1), QTime(0, 0)));
        ds->fieldByName(QStringLiteral("COR_ALER"))->setAsString(QStringLiteral("S"));
        f->alertBox()->click();
        EXPECT_EQ(str(ds, "ALE_NOTA"), QStringLiteral("N"));
        EXPECT_TRUE(isNull(ds, "FEC_ALER"));
        EXPECT_TRUE(isNull(ds, "PRI_ALER"));
        // Differs from a fresh note without an alert, where MOS_NOTA is S: switching the alert off
        // by hand also turns the showing off.
        EXPECT_EQ(str(ds, "MOS_NOTA"), QStringLiteral("N"));
        EXPECT_EQ(str(ds, "COR_ALER"), QStringLiteral("N"));
        EXPECT_EQ(f->priorityCombo()->currentIndex(), -1);
        for (QWidget* c : std::initializer_list<QWidget*>{f->doneBox(), f->mailBox(), f->showBox(), f->alertDateEdit(),
                                                          f->alertDatePicker(), f->priorityCombo()})
            EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
        ds->cancel();
    });
    w.pGenerarNotas(connection.get(), QStringLiteral("TARVEL"), form, QString(), QString(), QString(), QString());
}

// Saves one plain note and then one alert with mail on, and records what the server holds at the
// moment the mail hook is called.
TEST_F(TFrmNotasTest, SavedAlertWithMailOnIsHandedToTheMailAfterItWasApplied)
{
    const QString form = freshForm();
    TFrmNotas w;
    QList<int> storedWhenMailed;
    w.OnEnviarCorreo = [&](TFrmNotas* f) {
        // The hook runs while the dataset's controls are disabled, so code in it can move through
        // the notes without the window following.
        EXPECT_TRUE(f->qryGnNotas()->controlsDisabled());
        // Reads the numbers back from the server, not from the dataset. Finding 2 among them
        // proves that the alert was stored before the hook ran.
        storedWhenMailed = numbersOf(form);
    };
    Drive d([&](TFrmNotas* f) {
        TDataSet* ds = f->qryGnNotas();
        ds->insert();
        ds->fieldByName(QStringLiteral("TEM_NOTA"))->setAsString(QStringLiteral("Sin correo"));
        ds->post();
        // Note 1 is already stored by now, so a hook call for it would have left 1 in this list.
        EXPECT_TRUE(storedWhenMailed.isEmpty());
        ds->insert();
        // The click supplies the priority too, so only the date and the topic are still needed to
        // pass the checks on saving.
        f->alertBox()->click();
        ds->fieldByName(QStringLiteral("FEC_ALER"))->setAsDateTime(QDateTime(QDate(2024, 7, 1), QTime(0, 0)));
        ds->fieldByName(QStringLiteral("COR_ALER"))->setAsString(QStringLiteral("S"));
        ds->fieldByName(QStringLiteral("TEM_NOTA"))->setAsString(QStringLiteral("Con correo"));
        ds->post();
    });
    w.pGenerarNotas(connection.get(), QStringLiteral("TARVEL"), form, QString(), QString(), QString(), QString());
    EXPECT_EQ(storedWhenMailed, (QList<int>{1, 2}));
}

// Opens one note by its number, changes it and checks the returned S. A second opening that only
// looks must return N.
TEST_F(TFrmNotasTest, EditingANoteStampsItWithTheServerTime)
{
    const QString form = freshForm();
    storeNote({form, 1, QStringLiteral("TARVEL"), QStringLiteral("U"), QString(), QString(), QStringLiteral("Antes")});
    TFrmNotas w;
    QString result;
    Drive d([&](TFrmNotas* f) {
        TDataSet* ds = f->qryGnNotas();
        ds->edit();
        // The stamp is applied on entering edit, before any field has been changed or saved.
        EXPECT_EQ(str(ds, "ACT_ESTA"), QStringLiteral("M"));
        EXPECT_FALSE(isNull(ds, "ACT_HORA"));
        ds->fieldByName(QStringLiteral("TEM_NOTA"))->setAsString(QStringLiteral("Después"));
        ds->post();
    });
    result = w.pVerNota(connection.get(), QStringLiteral("TARVEL"), form.toUpper(), 1);
    EXPECT_EQ(d.shown, 1);
    EXPECT_EQ(result, QStringLiteral("S"));
    // Queried apart from the window, so this shows what reached the table and not what the dataset
    // still holds.
    const auto stored = rows(QStringLiteral("SELECT TEM_NOTA, ACT_ESTA FROM GN_NOTAS WHERE FOR_NOTA = :F"), {{QStringLiteral("F"), form}});
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].value(QStringLiteral("TEM_NOTA")).toString().trimmed(), QStringLiteral("Después"));
    EXPECT_EQ(stored[0].value(QStringLiteral("ACT_ESTA")).toString(), QStringLiteral("M"));

    TFrmNotas unchanged;
    // The earlier Drive is still alive here. The later one has to take this showing, since the
    // earlier steps would edit the note again and turn the result into S.
    Drive none([](TFrmNotas* f) { EXPECT_EQ(f->qryGnNotas()->recordCount(), 1); });
    EXPECT_EQ(unchanged.pVerNota(connection.get(), QStringLiteral("TARVEL"), form.toUpper(), 1), QStringLiteral("N"));
}

// Opens a single note by number. The navigator then offers only delete, edit, post and cancel, so
// there is no way to insert or to move to another note.
TEST_F(TFrmNotasTest, SingleNoteOfTheUserHasTheReducedNavigator)
{
    const QString form = freshForm();
    storeNote({form, 1, QStringLiteral("TARVEL"), QStringLiteral("U"), QString(), QString(), QStringLiteral("Uno")});
    storeNote({form, 2, QStringLiteral("TARVEL"), QStringLiteral("U"), QString(), QString(), QStringLiteral("Dos")});
    storeNote({form, 3, QStringLiteral("OTRO"), QStringLiteral("G"), QString(), QString(), QStringLiteral("Tres")});
    struct Case {
        QString user;
        int number;
        QStringList listed;
    };
    // Note 3 is another user's generic note. The ordinary list would show it, but the single-note
    // window does not, so the second case expects an empty list.
    for (const Case& c : {Case{QStringLiteral("TARVEL"), 2, {QStringLiteral("Dos")}}, Case{QStringLiteral("TARVEL"), 3, {}}}) {
        TFrmNotas w;
        QStringList listed;
        Drive d([&](TFrmNotas* f) {
            listed = topics(f->qryGnNotas());
            EXPECT_EQ(f->navigator()->visibleButtons(), (TNavButtonSet{TNavigateBtn::nbDelete, TNavigateBtn::nbEdit,
                                                                       TNavigateBtn::nbPost, TNavigateBtn::nbCancel}));
            // The title is the form's name here, even though a caption is passed in.
            EXPECT_EQ(f->windowTitle(), form);
        });
        w.pGenerarNotaUnica(connection.get(), c.user, form, QStringLiteral("Cursos"), QString(), QString(), QString(), c.number);
        EXPECT_EQ(listed, c.listed) << c.number;
    }
}

// The answers are given in the order of the questions, and their number is also how many questions
// must be asked.
struct DeleteCase {
    const char* name;
    QList<MsgButton> answers;
    bool deleted;
};

class NotesDeleteTest : public NotesFixture, public ::testing::WithParamInterface<DeleteCase> {};

// The note is removed only after a yes to both questions. A no to either must keep the note and
// both of its files, as the counts at the end check.
TEST_P(NotesDeleteTest, DeletingANoteWithFilesAsksTwice)
{
    const DeleteCase c = GetParam();
    const QString form = freshForm();
    storeNote({form, 1, QStringLiteral("TARVEL"), QStringLiteral("U"), QString(), QString(), QStringLiteral("Con archivos")});
    storeFile(form, 1, QStringLiteral("/srv/docs/a.pdf"));
    storeFile(form, 1, QStringLiteral("/srv/docs/b.pdf"));

    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    // Answers are queued before the window opens because the questions come up in the middle of
    // the delete.
    for (MsgButton b : c.answers)
        dialogs.expect(b);
    TFrmNotas w;
    Drive d([&](TFrmNotas* f) {
        // Checks that the files are loaded with the note; they are the reason for the second
        // question.
        EXPECT_EQ(f->qryGnNfile()->recordCount(), 2);
        // A declined delete may end in EAbort. It is caught here so that it does not escape
        // through the showing; the checks below decide whether the outcome was right.
        try {
            f->qryGnNotas()->deleteRecord();
        } catch (const EAbort&) {
        }
    });
    w.pGenerarNotas(connection.get(), QStringLiteral("TARVEL"), form, QStringLiteral("Cursos"), QString(), QString(), QString());

    EXPECT_EQ(dialogs.problems(), QString());
    const QStringList asked{QStringLiteral("Desea Eliminar el Registro?"),
                            QStringLiteral("La nota seleccionada contiene archivos asociados que serán eliminados.\r"
                                           "Desea continuar?")};
    // Compares only as many questions as there are answers: a single No expects just the first,
    // while Yes and No expect both.
    EXPECT_EQ(dialogs.messages(), asked.mid(0, c.answers.size()));
    for (const auto& call : dialogs.calls()) {
        EXPECT_EQ(call.caption, QStringLiteral("Cursos"));
        EXPECT_EQ(call.buttons, MsgButtons::YesNo);
        EXPECT_EQ(call.icon, MsgIcon::Confirmation);
    }
    EXPECT_EQ(numbersOf(form).size(), c.deleted ? 0 : 1);
    EXPECT_EQ(filesOf(form, 1), c.deleted ? 0 : 2);
    EXPECT_EQ(w.modificado(), c.deleted);
}

INSTANTIATE_TEST_SUITE_P(Answers, NotesDeleteTest,
                         ::testing::Values(DeleteCase{"NoToTheFirst", {MsgButton::No}, false},
                                           DeleteCase{"NoToTheFiles", {MsgButton::Yes, MsgButton::No}, false},
                                           DeleteCase{"YesToBoth", {MsgButton::Yes, MsgButton::Yes}, true}),
                         [](const ::testing::TestParamInfo<DeleteCase>& i) { return std::string(i.param.name); });

// Only one answer is queued, as a note without files must not raise the second question. EAbort is
// not caught here, because after a yes nothing should stop the delete.
TEST_F(TFrmNotasTest, DeletingANoteWithoutFilesAsksOnce)
{
    const QString form = freshForm();
    storeNote({form, 1, QStringLiteral("TARVEL"), QStringLiteral("U"), QString(), QString(), QStringLiteral("Sola")});
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    dialogs.expect(MsgButton::Yes);
    TFrmNotas w;
    Drive d([&](TFrmNotas* f) { f->qryGnNotas()->deleteRecord(); });
    w.pGenerarNotas(connection.get(), QStringLiteral("TARVEL"), form, QStringLiteral("Cursos"), QString(), QString(), QString());
    EXPECT_EQ(dialogs.problems(), QString());
    EXPECT_TRUE(numbersOf(form).isEmpty());
}

// Follows one path from the file dialog through the saved row to the shell, then tries a cancelled
// dialog and a failed opening.
TEST_F(TFrmNotasTest, FileListChoosesSavesAndOpensPaths)
{
    const QString form = freshForm();
    storeNote({form, 1, QStringLiteral("TARVEL"), QStringLiteral("U"), QString(), QString(), QStringLiteral("Archivos")});
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    RecordingShell shell;
    Shell::Scope shellScope(shell);
    TFrmNotas w;
    Drive d([&](TFrmNotas* f) {
        SClientDataSet* files = f->qryGnNfile();
        EXPECT_TRUE(files->isEmpty());
        // The reply must be queued before chooseFile asks for it. The outer spaces should go and
        // the inner one stay; str trims as well, so it is the exact target checked further down
        // that proves the stored path is clean of them.
        dialogs.expectOpenFile(QStringLiteral("  /srv/docs/informe final.pdf  "));
        f->chooseFile();
        // Choosing a file starts a new row by itself and fills in its path, but leaves the saving
        // to the caller.
        EXPECT_EQ(files->state(), TDataSetState::Insert);
        EXPECT_EQ(str(files, "RUT_FILE"), QStringLiteral("/srv/docs/informe final.pdf"));
        EXPECT_EQ(str(files, "FOR_NOTA"), form);
        EXPECT_EQ(files->fieldByName(QStringLiteral("RMT_NOTA"))->asInteger(), 1);
        EXPECT_EQ(str(files, "ACT_ESTA"), QStringLiteral("A"));
        files->post();
        EXPECT_EQ(filesOf(form, 1), 1) << "a saved file row is applied at once";
        EXPECT_EQ(files->recordCount(), 1);

        // Cancelling the file dialog leaves the row alone.
        dialogs.expectOpenFile(std::nullopt);
        // The queued empty value stands for a cancelled dialog. The dataset must stay in browse
        // state, with no new row begun.
        f->chooseFile();
        EXPECT_EQ(files->state(), TDataSetState::Browse);

        f->openFile();
        ASSERT_EQ(shell.calls().size(), 1);
        EXPECT_EQ(shell.calls()[0].action, RecordingShell::Action::OpenDocument);
        EXPECT_EQ(shell.calls()[0].target, QStringLiteral("/srv/docs/informe final.pdf"));

        // Makes the next opening fail, which should raise a message box; its Ok is queued on the
        // following line.
        shell.setResult(false);
        dialogs.expect(MsgButton::Ok);
        f->openFile();
    });
    w.pGenerarNotas(connection.get(), QStringLiteral("TARVEL"), form, QString(), QString(), QString(), QString());
    EXPECT_EQ(dialogs.problems(), QString());
    // Expects at least three calls: the two file dialogs at 0 and 1 and the error message last.
    // The size is asserted first because indexing past the end of the list is not allowed.
    ASSERT_GE(dialogs.calls().size(), 3);
    EXPECT_EQ(dialogs.calls()[0].file.caption, QStringLiteral("Archivo a Adicionar"));
    // The second dialog starts from the path of the current row.
    EXPECT_EQ(dialogs.calls()[1].file.fileName, QStringLiteral("/srv/docs/informe final.pdf"));
    const auto& error = dialogs.calls().last();
    EXPECT_EQ(error.caption, QStringLiteral("Notas Tarvel HCM"));
    // Only the beginning is compared, since the rest of the text is free to vary.
    EXPECT_TRUE(error.text.startsWith(QStringLiteral("Error al Abrir el Archivo: "))) << error.text.toStdString();
    EXPECT_EQ(error.icon, MsgIcon::Error);
}

TEST_F(TFrmNotasTest, StatusBarShowsTheUserAndTheOpeningTime)
{
    const QString form = freshForm();
    // With the time fixed, the last panel has one exact text. The 9th of January also shows that
    // the day is written before the month.
    Clock::Scope clock(QDateTime(QDate(2024, 1, 9), QTime(16, 45, 30)));
    TFrmNotas w;
    QStringList panels;
    Drive d([&](TFrmNotas* f) {
        for (QLabel* l : f->statusBar()->findChildren<QLabel*>())
            panels << l->text();
    });
    w.pGenerarNotas(connection.get(), QStringLiteral("TARVEL"), form, QString(), QString(), QString(), QString());
    // Guards the next two lines, as first and last must not be called on an empty list.
    ASSERT_FALSE(panels.isEmpty());
    EXPECT_EQ(panels.first(), QStringLiteral("TARVEL"));
    EXPECT_EQ(panels.last(), QStringLiteral("09/01/2024 16:45:30"));
}

// Says whether the module folder used for the run contains the print library.
struct PrintCase {
    const char* name;
    bool libraryPresent;
};

class NotesPrintTest : public NotesFixture, public ::testing::WithParamInterface<PrintCase> {};

// Clicks the print button with and without the library in reach and judges the result by the PDF
// file. With the library the file must exist and show the note; without it no file may appear.
TEST_P(NotesPrintTest, PrintGoesThroughTheNotesLibraryWhenItExists)
{
    const PrintCase c = GetParam();
    // Once loaded, the library stays resident and is found by its name again (ctest runs
    // every test in a process of its own).
    if (!c.libraryPresent) {
        // RTLD_NOLOAD returns a handle only if the library is already in the process and never
        // loads it. That handle still counts as a reference, so it is closed again before the test
        // is skipped.
        if (void* resident = dlopen("libHwNota.so", RTLD_NOW | RTLD_NOLOAD)) {
            dlclose(resident);
            GTEST_SKIP() << "libHwNota.so is already loaded in this process";
        }
    }
    QTemporaryDir out;
    QTemporaryDir emptyFolder;
    const QString pdf = out.filePath(QStringLiteral("notas.pdf"));
    // Tells the library where to write its PDF. It must be set before the click, and the path lies
    // in a temporary folder, so no older file can satisfy the check.
    qputenv("TARVEL_HWNOTA_PDF", pdf.toLocal8Bit());
    // For the missing case the loader is pointed at an empty folder, so the lookup there finds
    // nothing.
    LibraryLoader::setModuleFolder(c.libraryPresent ? QStringLiteral(TARVEL_HWNOTA_FOLDER) : emptyFolder.path());

    const QString form = freshForm();
    storeNote({form, 1, QStringLiteral("TARVEL"), QStringLiteral("U"), QStringLiteral("COD_EMPL"), QStringLiteral("1001"),
               QStringLiteral("Para imprimir")});
    TFrmNotas w;
    Drive d([&](TFrmNotas* f) {
        // The window is made visible before the click, which QTest sends to the middle of the
        // button.
        f->show();
        auto* print = f->findChild<TSpeedButton*>(QStringLiteral("BtnImprimir"));
        ASSERT_NE(print, nullptr);
        QTest::mouseClick(print, Qt::LeftButton);
    });
    w.pGenerarNotas(connection.get(), QStringLiteral("TARVEL"), form, QString(), QStringLiteral("COD_EMPL"), QString(),
                    QStringLiteral("1001"));

    // The folder and the environment variable apply to the whole process, so both are put back for
    // the tests that follow.
    LibraryLoader::setModuleFolder(QString());
    qunsetenv("TARVEL_HWNOTA_PDF");
    EXPECT_EQ(QFileInfo::exists(pdf), c.libraryPresent);
    if (c.libraryPresent) {
        // The lines are joined and stripped of white space because the PDF holds no glyphs for
        // spaces. The topic "Para imprimir" is therefore looked for as "Paraimprimir".
        const QString printed = PdfText::squeezed(PdfText::lines(pdf).join(u'\n'));
        EXPECT_TRUE(printed.contains(QStringLiteral("Paraimprimir"))) << "the note shown, read through the connection";
        EXPECT_TRUE(printed.contains(form + QStringLiteral("-COD_EMPL:1001"))) << printed.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Library, NotesPrintTest,
                         ::testing::Values(PrintCase{"Present", true}, PrintCase{"Missing", false}),
                         [](const ::testing::TestParamInfo<PrintCase>& i) { return std::string(i.param.name); });

// Covers both states of the parent note: while it is being edited a detail row is refused, and
// once it is back in browse state a row can be inserted and takes the note's form and number.
TEST_F(TFrmNotasTest, MailDetailRowsWaitForTheNoteAndTakeItsNumber)
{
    const QString form = freshForm();
    // Number 4 is used so that a 4 in the detail row can only have come from this note and not
    // from a count starting at 1.
    storeNote({form, 4, QStringLiteral("TARVEL"), QStringLiteral("U"), QString(), QString(), QStringLiteral("Detalle")});
    TFrmNotas w;
    Drive d([&](TFrmNotas* f) {
        SClientDataSet* rows = f->qryGnConot();
        EXPECT_EQ(f->rmtNota(), 4);
        f->qryGnNotas()->edit();
        EXPECT_THROW(rows->insert(), EAbort) << "refused while the note is being edited";
        // The refusal must come before the state changes, leaving the detail rows in browse state
        // and ready for another attempt.
        EXPECT_EQ(rows->state(), TDataSetState::Browse);
        // Ends the edit without saving, which is what lets the next insert through.
        f->qryGnNotas()->cancel();

        rows->insert();
        EXPECT_EQ(str(rows, "FOR_NOTA"), form);
        EXPECT_EQ(rows->fieldByName(QStringLiteral("RMT_NOTA"))->asInteger(), 4);
        EXPECT_EQ(str(rows, "ACT_USUA"), QStringLiteral("TARVEL"));
        EXPECT_EQ(str(rows, "ACT_ESTA"), QStringLiteral("A"));
        EXPECT_FALSE(isNull(rows, "ACT_HORA"));
        // Only the defaults are under test, so the row is dropped unsaved.
        rows->cancel();
    });
    w.pGenerarNotas(connection.get(), QStringLiteral("TARVEL"), form, QString(), QString(), QString(), QString());
}
