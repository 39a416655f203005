// The four group commands of a master form through the server, on SQLite and PostgreSQL:
// the statements that reach the database, the questions and messages, the audit lines, the
// permission letters (the form's and the server's, for a second user who calls what the
// form hides), a failure that leaves nothing half-done, and the update dialog driven with
// the mouse and the keyboard.
#include "GroupServerFixture.h"

#include "data/SClientDataSet.h"
#include "dialogs/TFrmInfoP50.h"
#include "groups/GroupCommandsFeature.h"
#include "groups/TFrmGnUpdate.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/db/TField.h"
#include "platform/ui/ModalRunner.h"
#include "session/TSessionContext.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

// The literals below, such as the audit texts and the statements in the case tables, spell this
// number out as 9800001, so changing the constant means changing them too.
constexpr qint64 kEmployee = 9800001;
// Holds one row in the same company as the three of kEmployee. It is the control: a command that
// loses the employee condition would touch it, and the row counts or its name OTRO would show
// that.
constexpr qint64 kOther = 9800002;

// Runs each group command against a small set of course rows. A test opens a form, points its main
// query at a selection, queues answers for the message boxes and, for updates, installs a driver
// for the value dialog. It then triggers the command and reads the tables and the audit log back
// through SQL, not through the form.
class GroupCommands : public GroupServerFixture {
protected:
    void SetUp() override
    {
        GroupServerFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the inserts would go on with a fixture that is half set up.
        if (HasFatalFailure())
            return;
        // Three rows are the smallest set that lets a run fail or stop at the second row and still
        // show whether the third was reached.
        insertCourses(1, kEmployee, 1, 3);
        insertCourses(1, kOther, 10, 1, QStringLiteral("OTRO"));
    }

    // Replaces the main query of the form. The text changes while the query is closed, and the
    // features are refreshed only once it is open again, so they look at the new selection. A
    // command that succeeds leaves the query closed, so call this again before the next one.
    void openSelection(GroupProgramForm& form, const QString& statement)
    {
        form.qry->close();
        form.qry->setCommandText(statement);
        form.qry->open();
        form.refreshFeatures();
    }
    // The alias B and the ORDER BY are there on purpose: the general commands must drop both, as
    // the expected audit texts show. The order also fixes which row is the second one in the row
    // by row tests.
    static QString selection(qint64 employee = kEmployee)
    {
        return QStringLiteral("SELECT * FROM BI_ZELCU B WHERE B.COD_EMPR = 1 AND B.COD_EMPL = %1 ORDER BY B.RMT_ZELC").arg(employee);
    }
    // Counts over all companies, since there is no condition on COD_EMPR. The number is bound as a
    // double, which holds integers of this size exactly.
    int rows(qint64 employee) { return scalar(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPL = ?"), {double(employee)}).toInt(); }
    // Type D is written by the delete commands and E by the update commands. The count is per
    // user, so lines of TARVEL do not hide or imitate lines of CONSULTA.
    int auditLines(const char* type, const QString& user = QStringLiteral("TARVEL"))
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM GN_LOGBO WHERE LOG_TIPO = ? AND LOG_USUA = ?"), {QString::fromLatin1(type), user}).toInt();
    }
    // Gives table and text joined by a bar. It reads a single value, so it is meaningful only when
    // one line of that type exists; the callers check auditLines first.
    QString auditText(const char* type)
    {
        return scalar(QStringLiteral("SELECT LOG_TABL || '|' || LOG_REGI FROM GN_LOGBO WHERE LOG_TIPO = ? AND LOG_USUA = 'TARVEL'"),
                      {QString::fromLatin1(type)})
            .toString();
    }
    // Fills the dialog's value column, field by field, and answers "Si".
    static ModalRunner::Driver fill(QList<std::pair<QString, QString>> values)
    {
        // The values are captured by copy because the driver runs when the dialog opens, after
        // fill has returned and its argument is gone.
        return [values](QDialog* d) {
            auto* dlg = qobject_cast<TFrmGnUpdate*>(d);
            EXPECT_NE(dlg, nullptr);
            if (!dlg)
                return int(QDialog::Rejected);
            QTableWidget* grid = dlg->StrngGrdUpdate();
            // Column 1 holds the field name, compared without regard to case, and column 3 the new
            // value. A name that is not in the grid is skipped silently, so a misspelt field shows
            // up only in the later checks on the rows.
            for (const auto& [field, value] : values)
                for (int r = 0; r < grid->rowCount(); ++r)
                    if (grid->item(r, 1)->text().compare(field, Qt::CaseInsensitive) == 0)
                        grid->item(r, 3)->setText(value);
            // Goes through the real button, so the handler of the dialog decides the outcome;
            // returning the result of the dialog passes that decision on instead of forcing an
            // acceptance.
            dlg->BtnSi()->click();
            return d->result();
        };
    }

    // Must stay declared before the scope that is built from it. Members are destroyed in reverse
    // order, so the scope ends while the recorder still exists.
    RecordingDialogService dialogs;
    DialogService::Scope dialogScope{dialogs};
};

TEST_P(GroupCommands, DeleteGeneralSendsOneDeleteOfTheSelectionAndWritesOneLine)
{
    auto form = openForm(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("1D"));
    openSelection(*form, selection());
    ASSERT_EQ(form->qry->recordCount(), 3);
    ASSERT_TRUE(form->menuItem(QStringLiteral("LogGeneral1"))->isEnabled());

    // "No" changes nothing.
    dialogs.expect(MsgButton::No);
    form->menuItem(QStringLiteral("LogGeneral1"))->trigger();
    EXPECT_EQ(rows(kEmployee), 3);

    // Drops the question recorded by the refused run; otherwise the exact comparison of messages
    // below would find it twice.
    dialogs.clear();
    dialogs.expect(MsgButton::Yes);
    form->menuItem(QStringLiteral("LogGeneral1"))->trigger();
    ASSERT_TRUE(form->errors.isEmpty()) << form->errors.join(u'\n').toStdString();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Realmente Desea Borrar Toda La Selección?")});
    EXPECT_EQ(dialogs.calls().value(0).caption, QStringLiteral("Registro de Cursos"));
    EXPECT_EQ(dialogs.calls().value(0).buttons, MsgButtons::YesNo);
    EXPECT_EQ(rows(kEmployee), 0);
    EXPECT_EQ(rows(kOther), 1);
    EXPECT_EQ(auditLines("D"), 1);
    // The selection "BI_ZELCU B WHERE B.COD_EMPR = 1 ... ORDER BY B.RMT_ZELC" has become a delete
    // without alias, prefixes or order. The line break after FROM is part of the logged text and
    // is compared exactly.
    EXPECT_EQ(auditText("D").toStdString(), "BI_ZELCU|DELETE FROM \r\nBI_ZELCU WHERE COD_EMPR = 1 AND COD_EMPL = 9800001");
    EXPECT_FALSE(form->qry->active());
}

TEST_P(GroupCommands, UpdateGeneralBindsTheTypedValuesAndStampsTheRows)
{
    auto form = openForm(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("1D"));
    openSelection(*form, selection());
    // The text holds a quote, a semicolon and comment marks, so it would change the statement if
    // it were pasted into it. It must come back from the column character for character.
    const QString hostile = QStringLiteral("O'Brien'; DELETE FROM BI_ZELCU; -- /*");
    ModalRunner::DriverScope driver(fill({{QStringLiteral("NOM_CURS"), hostile}, {QStringLiteral("NUM_HORA"), QStringLiteral("12.5")}}));
    dialogs.expect(MsgButton::Ok);
    form->menuItem(QStringLiteral("LogGeneral2"))->trigger();
    ASSERT_TRUE(form->errors.isEmpty()) << form->errors.join(u'\n').toStdString();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Realmente Desea Actualizar Toda La Selección?")});
    // One count checks everything at once: it reaches 3 only if each row has the typed text, the
    // number 12.5 converted from its typed form, and the three stamp columns filled.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPL = ? AND NOM_CURS = ? AND NUM_HORA = 12.5 "
                                    "AND ACT_USUA = 'TARVEL' AND ACT_ESTA = 'M' AND ACT_HORA IS NOT NULL"),
                     {double(kEmployee), hostile})
                  .toInt(),
              3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOM_CURS FROM BI_ZELCU WHERE COD_EMPL = ?"), {double(kOther)}).toString(), QStringLiteral("OTRO"));
    EXPECT_EQ(auditLines("E"), 1);
    // The log keeps the statement with its placeholders, each named P_ plus the column, followed
    // by one line per typed value. The stamp parameters appear in the statement, but their values
    // are not listed.
    EXPECT_EQ(auditText("E").toStdString(),
              "BI_ZELCU|Update BI_ZELCU set  NOM_CURS = :P_NOM_CURS,  NUM_HORA = :P_NUM_HORA, ACT_USUA = :PST_COD_USUA, "
              "ACT_HORA = :PDT_ACT_HORA, ACT_ESTA = :PST_ACT_ESTA WHERE COD_EMPR = 1 AND COD_EMPL = 9800001\r\n"
              "P_NOM_CURS = O'Brien'; DELETE FROM BI_ZELCU; -- /*\r\nP_NUM_HORA = 12.5");
    EXPECT_FALSE(form->qry->active());
}

TEST_P(GroupCommands, SelectionsTheGeneralVariantsRefuse)
{
    auto form = openForm(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("1D"));
    const QString single = QStringLiteral("La consulta principal debe ser de una única tabla.");
    // The command is a member pointer because it is called directly. Triggered from the menu, a
    // failure ends up in the errors list of the form; called this way, the exception reaches the
    // test. An empty message selects the check for the missing WHERE.
    struct Case {
        QString statement;
        void (GroupCommandsFeature::*command)();
        QString message;
    };
    // Both ways of naming two tables are covered, the comma list and the JOIN, and then selections
    // without a condition, with and without ORDER BY. An ORDER BY must not pass for a condition.
    // Delete and update alternate within each kind.
    const Case cases[] = {
        {QStringLiteral("SELECT A.* FROM BI_ZELCU A, BI_EMPLE E WHERE A.COD_EMPR = E.COD_EMPR AND A.COD_EMPL = E.COD_EMPL AND A.COD_EMPL = 9800001"),
         &GroupCommandsFeature::LogGeneral1Click, single},
        {QStringLiteral("SELECT A.* FROM BI_ZELCU A JOIN BI_EMPLE E ON A.COD_EMPR = E.COD_EMPR AND A.COD_EMPL = E.COD_EMPL WHERE A.COD_EMPL = 9800001"),
         &GroupCommandsFeature::LogGeneral2Click, single},
        {QStringLiteral("SELECT * FROM BI_ZELCU ORDER BY RMT_ZELC"), &GroupCommandsFeature::LogGeneral1Click, QString()},
        {QStringLiteral("SELECT * FROM BI_ZELCU"), &GroupCommandsFeature::LogGeneral2Click, QString()},
    };
    for (const Case& c : cases) {
        openSelection(*form, c.statement);
        try {
            (form->groupCommands()->*c.command)();
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted " << c.statement.toStdString();
        } catch (const Exception& e) {
            if (!c.message.isEmpty())
                EXPECT_EQ(e.message(), c.message) << c.statement.toStdString();
            else
                EXPECT_TRUE(e.message().contains(QStringLiteral("no tiene condición (WHERE)"))) << e.message().toStdString();
        }
    }
    // The refusal has to come before the confirmation question: no message box may have been
    // opened at all.
    EXPECT_EQ(dialogs.calls().size(), 0);
    EXPECT_EQ(rows(kEmployee), 3);
    EXPECT_EQ(auditLines("D") + auditLines("E"), 0);
}

// The second row breaks the key: the general update changes no row and writes no line; row by
// row, the first row stays changed and the run stops at the second.
TEST_P(GroupCommands, AFailureMidwayLeavesNothingHalfDoneInOneStatement)
{
    auto form = openForm(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("1D"));
    openSelection(*form, selection());
    {
        // The same key value goes to all three rows, so the first row can take 777 and the second
        // collides with it. The inner block ends the driver before the next one is installed.
        ModalRunner::DriverScope driver(fill({{QStringLiteral("RMT_ZELC"), QStringLiteral("777")}}));
        dialogs.expect(MsgButton::Ok);
        form->menuItem(QStringLiteral("LogGeneral2"))->trigger();
    }
    ASSERT_EQ(form->errors.size(), 1);
    // The error has two layers, the message of the command around the one for the failed
    // execution, and both must reach the user.
    EXPECT_TRUE(form->errors[0].contains(QStringLiteral("No fue posible actualizar la selección: \r"))) << form->errors[0].toStdString();
    EXPECT_TRUE(form->errors[0].contains(QStringLiteral("Error al actualizar los Registros seleccionados: \r")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPL = ? AND RMT_ZELC = 777"), {double(kEmployee)}).toInt(), 0);
    EXPECT_EQ(auditLines("E"), 0);
    // Unlike after a success, the query stays open, and the second half of the test relies on
    // that: it runs on the same selection without opening it again.
    EXPECT_TRUE(form->qry->active());

    form->errors.clear();
    dialogs.clear();
    {
        ModalRunner::DriverScope driver(fill({{QStringLiteral("RMT_ZELC"), QStringLiteral("777")}}));
        dialogs.expect(MsgButton::Ok);
        form->menuItem(QStringLiteral("LogRegistro2"))->trigger();
    }
    ASSERT_EQ(form->errors.size(), 1);
    // Each row is saved on its own here, so the failure at the second does not take back the
    // first.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPL = ? AND RMT_ZELC = 777"), {double(kEmployee)}).toInt(), 1);
    ASSERT_NE(form->groupCommands()->lastProgress(), nullptr);
    EXPECT_EQ(form->groupCommands()->lastProgress()->errores(), 1);
    // The counter stands at the row that failed. With three rows selected, 2 shows that the third
    // was never tried.
    EXPECT_EQ(form->groupCommands()->lastProgress()->itemActual(), 2);
}

TEST_P(GroupCommands, ByRecordVariantsPassEachRowThroughTheFormAndTheChangeLog)
{
    auto form = openForm(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("1D"));
    openSelection(*form, selection());
    {
        ModalRunner::DriverScope driver(fill({{QStringLiteral("NOM_CURS"), QStringLiteral("Excel avanzado")}}));
        dialogs.expect(MsgButton::Ok);
        form->menuItem(QStringLiteral("LogRegistro2"))->trigger();
    }
    ASSERT_TRUE(form->errors.isEmpty()) << form->errors.join(u'\n').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPL = ? AND NOM_CURS = 'Excel avanzado'"), {double(kEmployee)}).toInt(), 3);
    // One line per row, where the general update writes a single line for the whole statement.
    EXPECT_EQ(auditLines("E"), 3);
    EXPECT_FALSE(form->qry->active());
    EXPECT_EQ(form->groupCommands()->lastProgress()->itemActual(), 3);

    // A comma in a value comes apart into an item without a field: refused before any row.
    openSelection(*form, selection());
    // Clears the recorded messages and answers of the first run before new ones are queued.
    dialogs.clear();
    {
        ModalRunner::DriverScope driver(fill({{QStringLiteral("NOM_CURS"), QStringLiteral("Excel, Word")}}));
        dialogs.expect(MsgButton::Ok);
        form->menuItem(QStringLiteral("LogRegistro2"))->trigger();
    }
    ASSERT_EQ(form->errors.size(), 1);
    // "Excel, Word" is split at the comma, and the second piece keeps its leading space, which is
    // why the quoted item in the message begins with one.
    EXPECT_TRUE(form->errors[0].contains(QStringLiteral("\" Word\""))) << form->errors[0].toStdString();
    // Not even the first piece, "Excel", may have been stored in any row.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPL = ? AND NOM_CURS = 'Excel'"), {double(kEmployee)}).toInt(), 0);

    // Delete row by row: the whole selection from the first row, whichever was current, each
    // row confirmed by the form's guard.
    form->errors.clear();
    dialogs.clear();
    // Puts the cursor on the last row. A loop that started from the current row would delete one
    // row instead of three.
    form->qry->last();
    // Four answers: one for the whole selection and one for each of the three rows.
    dialogs.expect(MsgButton::Ok).expect(MsgButton::Ok).expect(MsgButton::Ok).expect(MsgButton::Ok);
    form->menuItem(QStringLiteral("LogRegistro1"))->trigger();
    ASSERT_TRUE(form->errors.isEmpty()) << form->errors.join(u'\n').toStdString();
    // The question here has a space before its question mark and the one of the general delete has
    // none. The comparison is exact, so the two texts are not interchangeable.
    EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("Realmente Desea Borrar Toda La Selección ?"), QStringLiteral("Eliminar Registro ?"),
                                               QStringLiteral("Eliminar Registro ?"), QStringLiteral("Eliminar Registro ?")}));
    EXPECT_EQ(rows(kEmployee), 0);
    EXPECT_EQ(rows(kOther), 1);
    EXPECT_EQ(auditLines("D"), 3);
}

TEST_P(GroupCommands, StoppingTheProgressWindowEndsTheLoopBetweenRows)
{
    auto form = openForm(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("1D"));
    openSelection(*form, selection());
    // The second row's question is answered by stopping the run first.
    int asked = 0;
    // One answer for the selection and two for rows. The third row gets none because its question
    // must not be asked.
    dialogs.expect(MsgButton::Ok).expect(MsgButton::Ok).expect(MsgButton::Ok);
    // Runs after each deleted row and stops the run at the second. That row is already gone by
    // then, so two of the three are deleted and one is left.
    form->qry->AfterDelete = [&](TDataSet*) {
        if (++asked == 2)
            form->groupCommands()->lastProgress()->Detener();
    };
    form->menuItem(QStringLiteral("LogRegistro1"))->trigger();
    // Stopping is a normal end of the run, not an error.
    ASSERT_TRUE(form->errors.isEmpty()) << form->errors.join(u'\n').toStdString();
    EXPECT_EQ(rows(kEmployee), 1);
}

TEST_P(GroupCommands, LettersOfTheFormAndOfTheServer)
{
    // CONSULTA may neither edit nor delete in company 1: the menus are hidden and the
    // commands answer with the suite's messages, asking nothing else.
    {
        auto form = openForm(QStringLiteral("CONSULTA"), QStringLiteral("consulta"), QStringLiteral("1C"));
        openSelection(*form, selection());
        EXPECT_FALSE(form->menuItem(QStringLiteral("BorradoenGrupo1"))->isVisible());
        EXPECT_FALSE(form->menuItem(QStringLiteral("ActualizacionenGrupo1"))->isVisible());
        // Both delete variants are triggered although their menu is hidden, which shows that the
        // commands check the permission themselves and do not rely on the menu.
        for (const char* item : {"LogRegistro1", "LogGeneral1"}) {
            dialogs.clear();
            dialogs.expect(MsgButton::Ok);
            form->menuItem(QString::fromLatin1(item))->trigger();
            EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Usuario No Tiene Permiso De Borrado")}) << item;
            EXPECT_EQ(dialogs.calls().value(0).icon, MsgIcon::Warning);
        }
        for (const char* item : {"LogRegistro2", "LogGeneral2"}) {
            dialogs.clear();
            dialogs.expect(MsgButton::Ok);
            form->menuItem(QString::fromLatin1(item))->trigger();
            EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Usuario No Tiene Permiso De Actualización en Grupo")}) << item;
        }
    }
    // In company 2 CONSULTA may edit but holds no group letter: a client that calls the hidden
    // general update anyway is refused by the server, and nothing changes.
    insertCourses(2, kEmployee, 1, 2);
    {
        auto form = openForm(QStringLiteral("CONSULTA"), QStringLiteral("consulta"), QStringLiteral("2C"));
        // A precondition of this part: without the edit permission the form would answer with its
        // own message, as in company 1, and the refusal of the server would not be tested.
        ASSERT_TRUE(sessionContext().gPermisos.edit);
        EXPECT_FALSE(form->menuItem(QStringLiteral("LogGeneral2"))->isVisible());
        openSelection(*form, QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = 2 AND COD_EMPL = 9800001"));
        dialogs.clear();
        ModalRunner::DriverScope driver(fill({{QStringLiteral("NOM_CURS"), QStringLiteral("sin permiso")}}));
        dialogs.expect(MsgButton::Ok);
        try {
            form->groupCommands()->LogGeneral2Click();
            ADD_FAILURE() << "the server accepted the update";
        } catch (const Exception& e) {
            // The text starts with the message of the client and carries the reason given by the
            // server, which shows that the request got as far as the server.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("No fue posible actualizar la selección: \r"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("User CONSULTA lacks the update general right"))) << e.message().toStdString();
        }
    }
    // Looks at all rows whatever their company or employee, so a change that landed outside the
    // selection would be found too.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE NOM_CURS = 'sin permiso'")).toInt(), 0);
    EXPECT_EQ(auditLines("E", QStringLiteral("CONSULTA")), 0);
}

// What the server itself holds a client statement to, whatever client sends it.
TEST_P(GroupCommands, ServerTakesOneConditionedStatementOnTheSuitesTables)
{
    // These clients talk to the server without a form, so no menu, dialog or client check stands
    // between the statement and the server. An empty login result means success.
    auto tarvel = wireClient();
    ASSERT_EQ(login(*tarvel, QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("D"), 1), QString());
    auto consulta = wireClient();
    ASSERT_EQ(login(*consulta, QStringLiteral("CONSULTA"), QStringLiteral("consulta"), QStringLiteral("C"), 1), QString());
    // The refusal has three meanings: null expects the statement to run, an empty text expects a
    // refusal with any wording, since every text starts with the empty one, and other text must
    // open the message.
    struct Case {
        RemoteAppServer* client;
        QString sql;
        const char* refusal; // nullptr: runs
    };
    // In the pair of deletes each half has its own WHERE, so a check for a condition alone would
    // not stop it. GN_LOGBO is refused even with a condition and for the user who may delete
    // courses, because the rule there depends on the table.
    const Case cases[] = {
        {tarvel.get(), QStringLiteral("UPDATE BI_ZELCU SET NOM_CURS = 'todo'"), "An UPDATE or DELETE needs a WHERE condition"},
        {tarvel.get(), QStringLiteral("DELETE FROM BI_ZELCU"), "An UPDATE or DELETE needs a WHERE condition"},
        {tarvel.get(), QStringLiteral("DELETE FROM BI_ZELCU WHERE COD_EMPL = 9800001; DELETE FROM BI_ZELCU WHERE COD_EMPL = 9800002"), ""},
        {tarvel.get(), QStringLiteral("DELETE FROM SV_USERS WHERE COD_USUA = 'CONSULTA'"), ""},
        {tarvel.get(), QStringLiteral("DELETE FROM GN_LOGBO WHERE LOG_TIPO = 'D'"), "No client right allows rows to be deleted from GN_LOGBO"},
        {consulta.get(), QStringLiteral("DELETE FROM BI_ZELCU WHERE COD_EMPL = 9800001"), "User CONSULTA lacks the delete general right"},
        {consulta.get(), QStringLiteral("UPDATE BI_ZELCU SET NOM_CURS = 'x' WHERE COD_EMPL = 9800001"), "User CONSULTA lacks the update general right"},
        // The error log of a process is cleared by whoever logged it, within its companies.
        {consulta.get(), QStringLiteral("DELETE FROM GN_DLOGE WHERE COD_EMPR = 1 AND RMT_LOGP = 77"), nullptr},
    };
    for (const Case& k : cases) {
        // Built anew for each case, because the call writes its error text into the third argument
        // and a leftover from the previous case could satisfy the check.
        QVariantList args{QVariantList{k.sql}, QVariantList(), QString()};
        // The call reports a refusal through its return value, 0 for done and 1 for refused, and
        // not by an exception.
        const int rc = k.client->call(QStringLiteral("EjecutarSQL"), args).toInt();
        if (!k.refusal) {
            EXPECT_EQ(rc, 0) << k.sql.toStdString() << ": " << args[2].toString().toStdString();
            continue;
        }
        EXPECT_EQ(rc, 1) << k.sql.toStdString();
        EXPECT_TRUE(args[2].toString().startsWith(QLatin1String(k.refusal))) << k.sql.toStdString() << ": " << args[2].toString().toStdString();
    }
    // Checked once after all cases: whatever a return code said, no course row may have been
    // deleted.
    EXPECT_EQ(rows(kEmployee), 3);
    EXPECT_EQ(rows(kOther), 1);
}

// Runs every TEST_P of the suite once for each engine returned by groupEngines, so the expected
// texts and counts must hold on all of them.
INSTANTIATE_TEST_SUITE_P(Engines, GroupCommands, ::testing::ValuesIn(groupEngines()), groupEngineName);

} // namespace
