/*
 * Runs the QBE dialog with mouse and keyboard against a real server and checks which course
 * records come back, on each engine that is available. SetUp writes seven known records and opens
 * a dataset on them through the logged-in client. clickQbe then opens the dialog and lets a script
 * work it, the dataset runs the resulting statement, and found() reads the employee numbers left
 * in it. One button serves all the rounds of a test, so conditions and sort order carry over from
 * one round to the next, and each script has to overwrite or clear what it does not want.
 */
#include "QbeServerFixture.h"

#include "calendar/TTarvelDate.h"
#include "platform/core/DialogService.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/ui/ModalRunner.h"
#include "qbe/dialog/QbeUserHand.h"
#include "qbe/dialog/TKQBE.h"
#include "qbe/dialog/TKSDBQbe.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

// The form the course records are queried from.
class TFrmConsultaCursos : public QWidget {
    Q_OBJECT
};

namespace {

// Course records of the test's own, told apart by their employee number; their start
// dates lie around 9 March 2021, whose day and month swap into 3 September.
struct Course {
    // Numbers from 9900000 up are the test's own; the DELETE in SetUp and found() both rely on
    // that limit.
    int employee;
    const char* start; // as the server keeps it
    const char* name;
    int hours;
};

// The times sit on the edges of a day: one second before 9 March, its first instant, its
// afternoon, and the first instant of 10 March. A condition that compared the date as a bare
// midnight would miss 9900003 or take in a wrong neighbour.
const Course kCourses[] = {
    {9900001, "2021-03-08 23:59:59.000", "QBE FECHAS Excel", 10},
    {9900002, "2021-03-09 00:00:00.000", "QBE FECHAS Word", 20},
    {9900003, "2021-03-09 15:30:00.000", "QBE FECHAS Excel avanzado", 30},
    {9900004, "2021-03-10 00:00:00.000", "QBE FECHAS Redes", 40},
    {9900005, "2021-03-13 08:00:00.000", "QBE FECHAS Liderazgo", 50},
    {9900006, "2021-09-03 10:00:00.000", "QBE FECHAS Calidad", 60},
    {9900007, "2020-12-31 12:00:00.000", "QBE FECHAS Seguridad", 70},
};

using Found = QList<int>;

class QbeServerQueriesTest : public QbeServerFixture {
protected:
    void SetUp() override
    {
        QbeServerFixture::SetUp();
        // An ASSERT that fails in the base SetUp returns only from that function. Without this
        // check the set-up would go on with a client that is not logged in.
        if (HasFatalFailure())
            return;
        home.useAsTarvelHome();
        savedFormats = FormatSettings::current();
        // PostgreSQL keeps one schema for the whole run.
        execDirect(QStringLiteral("DELETE FROM BI_ZELCU WHERE COD_EMPR = 1 AND COD_EMPL >= 9900000"));
        for (const Course& c : kCourses) {
            // The start date goes into the SQL as a literal through %1, while the other values are
            // bound. The record number is derived from the employee: 9900001 gives 900001.
            execDirect(QStringLiteral("INSERT INTO BI_ZELCU (COD_EMPR, RMT_ZELC, COD_EMPL, MOD_ACAD, NOM_CURS, NUM_HORA, FEC_INIC) "
                                      "VALUES (1, ?, ?, 'CU', ?, ?, '%1')")
                           .arg(QLatin1String(c.start)),
                       {c.employee - 9000000, c.employee, QString::fromUtf8(c.name), c.hours});
        }
        ds = std::make_unique<TClientDataSet>();
        ds->setRemoteServer(m_server);
        ds->setProviderName(QStringLiteral("DtsPBiZelcu"));
        ds->setCommandText(QStringLiteral("SELECT * FROM BI_ZELCU"));
        ds->open();
        form.resize(300, 60);
        qbe = new TKSDBQbe(&form);
        qbe->move(10, 10);
        qbe->setDataset(ds.get());
        qbe->setCodEmpr(QStringLiteral("1"));
        qbe->setFormatoFecha(QStringLiteral("dd/mm/yyyy"));
        qbe->inicializar(false);
        form.show();
        // The tests click through real window events, so the form has to be on screen before the
        // first click.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    void TearDown() override
    {
        // The dataset works through m_server, so it goes before the base class lets go of the
        // client and the core.
        ds.reset();
        FormatSettings::setCurrent(savedFormats);
        QbeServerFixture::TearDown();
    }

    // A missing field is reported as a failure but answered with row 0, so the script goes on with
    // a usable index instead of -1.
    static int rowOf(TKQBE* d, const char* sqlName)
    {
        const QbeFieldDescriptors rows = d->rows();
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].fieldName == QString::fromUtf8(sqlName))
                return i;
        }
        ADD_FAILURE() << sqlName << " is not offered";
        return 0;
    }
    static QTableWidget* grid(TKQBE* d) { return d->findChild<QTableWidget*>(QStringLiteral("StringGrid1")); }

    // Types each condition into the row of its field, then one Enter accepts.
    static void typeConditions(TKQBE* d, const QList<std::pair<const char*, QString>>& conditions)
    {
        // Column 1 holds the condition. A row with an empty text is still visited, which clears
        // what an earlier round left there; rows not named keep their old condition.
        for (const auto& [field, text] : conditions) {
            qbehand::clickCell(grid(d), rowOf(d, field), 1);
            qbehand::typeIntoFocus(text);
        }
        qbehand::pressKey(Qt::Key_Return);
    }

    // Clicks the QBE button of the form; script works the dialog like a user.
    void clickQbe(const std::function<void(TKQBE*)>& script)
    {
        ModalRunner::DriverScope driver([&](QDialog* d) {
            // The calendar opens from within the QBE dialog, so this driver is entered a second
            // time while script is still running. A calendar that no test has prepared for is
            // rejected.
            if (auto* calendar = qobject_cast<TTarvelDate*>(d))
                return pickDate ? pickDate(calendar) : int(QDialog::Rejected);
            auto* dlg = qobject_cast<TKQBE*>(d);
            if (!dlg)
                return int(QDialog::Rejected);
            script(dlg);
            // A script that stops early, for instance on a failed ASSERT, leaves the dialog open;
            // rejecting it lets the click return.
            if (dlg->isVisible())
                dlg->reject();
            return dlg->result();
        });
        qbehand::clickWidget(qbe);
    }

    // The test's own course records in the dataset, in its order.
    Found found() const
    {
        Found out;
        EXPECT_TRUE(ds->active()) << qbe->query().lastError().toStdString();
        // The EXPECT above only records the failure; reading a closed dataset is avoided here.
        if (!ds->active())
            return out;
        for (ds->first(); !ds->eof(); ds->next()) {
            const int employee = ds->fieldByName(QStringLiteral("COD_EMPL"))->asInteger();
            // The database is seeded with records of its own, which must not count.
            if (employee >= 9900000)
                out << employee;
        }
        return out;
    }
    // For the tests that ask for no sort order, where the server may send the rows in whatever
    // order it likes.
    static Found sorted(Found f)
    {
        std::sort(f.begin(), f.end());
        return f;
    }

    TempDir home;
    FormatSettings savedFormats;
    RecordingDialogService dialogs;
    DialogService::Scope dialogScope{dialogs};
    TFrmConsultaCursos form;
    std::unique_ptr<TClientDataSet> ds;
    TKSDBQbe* qbe = nullptr;
    // Has to be set before clickQbe and stays in force until replaced; it returns the result of
    // the calendar dialog.
    std::function<int(TTarvelDate*)> pickDate;
};

struct DateCase {
    const char* format;
    const char* condition;
    Found found;
};

TEST_P(QbeServerQueriesTest, DateConditionsFindTheDaysMeant)
{
    // A date without a time means the whole day. So "> '09/03/2021'" leaves out 9900003 at 15:30
    // on that day and begins with 9900004, "<=" still includes 9900003, and a between up to
    // 13/03/2021 includes 9900005 at 08:00. With a time the moment itself counts: ">= '09/03/2021
    // 12:00'" drops 9900002, which starts at midnight. Read as mm/dd/yyyy, 09/03/2021 is 3
    // September and finds 9900006 alone.
    const DateCase cases[] = {
        {"dd/mm/yyyy", "09/03/2021", {9900002, 9900003}},
        {"dd/mm/yyyy", "= '09/03/2021'", {9900002, 9900003}},
        {"dd/mm/yyyy", "<> 09/03/2021", {9900001, 9900004, 9900005, 9900006, 9900007}},
        {"dd/mm/yyyy", "> '09/03/2021'", {9900004, 9900005, 9900006}},
        {"dd/mm/yyyy", ">= '09/03/2021'", {9900002, 9900003, 9900004, 9900005, 9900006}},
        {"dd/mm/yyyy", "< '09/03/2021'", {9900001, 9900007}},
        {"dd/mm/yyyy", "<= '09/03/2021'", {9900001, 9900002, 9900003, 9900007}},
        {"dd/mm/yyyy", "between '09/03/2021' and '13/03/2021'", {9900002, 9900003, 9900004, 9900005}},
        {"dd/mm/yyyy", "not between '09/03/2021' and '13/03/2021'", {9900001, 9900006, 9900007}},
        {"dd/mm/yyyy", "IN ('09/03/2021', '13/03/2021')", {9900002, 9900003, 9900005}},
        // A day over 12 never reads as a month.
        {"dd/mm/yyyy", "13/03/2021", {9900005}},
        {"dd/mm/yyyy", "09/03/2021 15:30", {9900003}},
        {"dd/mm/yyyy", ">= '09/03/2021 12:00'", {9900003, 9900004, 9900005, 9900006}},
        {"dd/mm/yyyy", "> '31/12/2020' and < '09/03/2021'", {9900001}},
        {"mm/dd/yyyy", "09/03/2021", {9900006}},
        {"yyyy/mm/dd", "<= 2020/12/31", {9900007}},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.condition);
        // The format is changed on the same button between rounds, so it must take effect on the
        // next click and not only at initialisation.
        qbe->setFormatoFecha(QString::fromUtf8(c.format));
        clickQbe([&](TKQBE* d) {
            typeConditions(d, {{"NOM_CURS", QStringLiteral("QBE FECHAS%")},
                               {"FEC_INIC", QString::fromUtf8(c.condition)}});
            EXPECT_FALSE(d->isVisible()) << "Enter accepts";
        });
        EXPECT_EQ(sorted(found()), c.found) << ds->commandText().toStdString();
    }
    // Also requires that no message box turned up unplanned in any of the rounds.
    EXPECT_EQ(dialogs.problems(), QString());
}

TEST_P(QbeServerQueriesTest, APickedDateFindsTheRowsOfThatDay)
{
    pickDate = [](TTarvelDate* calendar) {
        // The date is set directly on the calendar widget; only the accept button is worked with
        // the mouse.
        calendar->calendar()->setSelectedDate(QDate(2021, 3, 9));
        qbehand::clickWidget(calendar->findChild<QPushButton*>(QStringLiteral("BitBtnAceptar")));
        return calendar->result();
    };
    clickQbe([](TKQBE* d) {
        qbehand::clickCell(grid(d), rowOf(d, "NOM_CURS"), 1);
        qbehand::typeIntoFocus(QStringLiteral("QBE FECHAS%"));
        // The type column of the date row opens the calendar; the date picked fills the row.
        qbehand::doubleClickCell(grid(d), rowOf(d, "FEC_INIC"), 2);
        EXPECT_EQ(d->condition(rowOf(d, "FEC_INIC")), QStringLiteral("09/03/2021"));
        qbehand::clickWidget(d->findChild<QPushButton*>(QStringLiteral("BtnAceptar")));
    });
    // The picked day covers both the record at midnight and the one at 15:30.
    EXPECT_EQ(sorted(found()), (Found{9900002, 9900003}));

    // After an operator of the list, the date button appends the date it picks.
    pickDate = [](TTarvelDate* calendar) {
        calendar->calendar()->setSelectedDate(QDate(2021, 3, 10));
        qbehand::clickWidget(calendar->findChild<QPushButton*>(QStringLiteral("BitBtnAceptar")));
        return calendar->result();
    };
    clickQbe([](TKQBE* d) {
        qbehand::clickCell(grid(d), rowOf(d, "FEC_INIC"), 1);
        // Replaces the 09/03/2021 kept from the first click, while the NOM_CURS condition of that
        // click stays in place.
        qbehand::typeIntoFocus(QStringLiteral(">="));
        qbehand::clickWidget(d->findChild<QWidget*>(QStringLiteral("KsFchQBE")));
        // After an operator the date is added in quotes, whereas the date picked into the row
        // above stood there bare.
        EXPECT_EQ(d->condition(rowOf(d, "FEC_INIC")), QStringLiteral(">= '10/03/2021'"));
        qbehand::clickWidget(d->findChild<QPushButton*>(QStringLiteral("BtnAceptar")));
    });
    // 9900004 starts exactly at midnight on 10 March, so it shows that the lower bound is
    // included.
    EXPECT_EQ(sorted(found()), (Found{9900004, 9900005, 9900006}));
}

// The other kinds of rows and the sort order, typed and clicked, as the server runs them.
TEST_P(QbeServerQueriesTest, TypedConditionsAndOrderSelectAndSortTheRows)
{
    struct Case {
        QList<std::pair<const char*, QString>> conditions;
        Found found; // in the order the rows come
    };
    // Expected latest start first. Over 40 hours leaves 50, 60 and 70, which come as 9900006
    // (September 2021), 9900005 (March 2021) and 9900007 (December 2020). The last case also shows
    // that the empty NUM_HORA clears the 30 of the round before: the Word course has 20 hours and
    // would otherwise be lost.
    const Case cases[] = {
        // Text rows compare upper-cased with like; numeric rows as typed.
        {{{"NOM_CURS", QStringLiteral("qbe fechas excel%")}, {"NUM_HORA", QString()}}, {9900003, 9900001}},
        {{{"NOM_CURS", QStringLiteral("QBE FECHAS%")}, {"NUM_HORA", QStringLiteral("> 40")}}, {9900006, 9900005, 9900007}},
        {{{"NOM_CURS", QStringLiteral("QBE FECHAS%")}, {"NUM_HORA", QStringLiteral("30")}}, {9900003}},
        {{{"NOM_CURS", QStringLiteral("= 'QBE FECHAS Word'")}, {"NUM_HORA", QString()}}, {9900002}},
    };
    for (const Case& c : cases) {
        clickQbe([&](TKQBE* d) {
            // Sorted by start date, latest first: Desc, then "Ordenar" on the date row.
            if (d->sortOrder().count() == 0) {
                // Needed only while no order is set; a later round that finds one must not add to
                // it.
                qbehand::clickCell(grid(d), rowOf(d, "FEC_INIC"), 0);
                qbehand::clickWidget(d->findChild<QWidget*>(QStringLiteral("RbDesc")), QPoint(6, 6));
                qbehand::clickWidget(d->findChild<QPushButton*>(QStringLiteral("BtnOrdenar")));
            }
            typeConditions(d, c.conditions);
        });
        // Compared unsorted on purpose, because the order is part of what is tested.
        EXPECT_EQ(found(), c.found) << ds->commandText().toStdString();
    }
}

// Operators chosen from the dialog's list, by keyboard, for the row being worked on; the
// value typed after them completes the condition the server runs.
TEST_P(QbeServerQueriesTest, OperatorsChosenFromTheListSelectTheRows)
{
    // The inserts leave OBS_ERVA out, so this one record separates IS NOT NULL from IS NULL.
    execDirect(QStringLiteral("UPDATE BI_ZELCU SET OBS_ERVA = 'Con observaciones' WHERE COD_EMPR = 1 AND COD_EMPL = 9900004"));
    struct Case {
        const char* field;
        // Depends on the order of the entries in KsCmbCodigo1; if that list changes, these numbers
        // must follow.
        int listIndex; // in the operator list
        // Empty for operators that take no value, in which case the cell is not edited at all.
        QString typedAfter;
        QString condition; // the row, as the dialog shows it
        Found found;
    };
    // The limits fall on existing values: ">= 50" keeps 9900005 with exactly 50 hours, and "< 20"
    // leaves out 9900002 with exactly 20.
    const Case cases[] = {
        {"NUM_HORA", 3, QStringLiteral("50"), QStringLiteral(">= 50"), {9900005, 9900006, 9900007}},
        {"NUM_HORA", 4, QStringLiteral("20"), QStringLiteral("< 20"), {9900001}},
        {"OBS_ERVA", 7, QString(), QStringLiteral("IS NOT NULL"), {9900004}},
        {"OBS_ERVA", 6, QString(), QStringLiteral("IS NULL"), {9900001, 9900002, 9900003, 9900005, 9900006, 9900007}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.condition.toStdString());
        clickQbe([&](TKQBE* d) {
            // The dialog remembers the last run's conditions: cleared first.
            qbehand::clickWidget(d->findChild<QPushButton*>(QStringLiteral("BtnLimpiar")));
            qbehand::clickCell(grid(d), rowOf(d, "NOM_CURS"), 1);
            qbehand::typeIntoFocus(QStringLiteral("QBE FECHAS%"));
            // Makes this field's row the current one before the focus moves to the list; otherwise
            // the operator would go to NOM_CURS, the row typed last.
            qbehand::clickCell(grid(d), rowOf(d, c.field), 1);
            auto* list = d->findChild<QComboBox*>(QStringLiteral("KsCmbCodigo1"));
            ASSERT_NE(list, nullptr);
            list->setFocus();
            // One key moves one entry, so going from entry 0 to entry 3 takes three Down keys. The
            // loop ends only on the wanted index, which therefore has to exist in the list.
            while (list->currentIndex() != c.listIndex)
                QTest::keyClick(list, list->currentIndex() < c.listIndex ? Qt::Key_Down : Qt::Key_Up);
            if (!c.typedAfter.isEmpty()) {
                // The cell is current already: F2 opens its editor on the operator.
                qbehand::clickCell(grid(d), rowOf(d, c.field), 1);
                // If the click has already opened an editor, F2 is not sent.
                if (!qobject_cast<QLineEdit*>(QApplication::focusWidget()))
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
                ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
                // End drops any selection and puts the cursor behind the operator, so the value is
                // added to it instead of replacing it.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
                QTest::keyClicks(QApplication::focusWidget(), c.typedAfter);
                // Leaving the cell commits the editor's text; the condition is read right after
                // this.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            EXPECT_EQ(d->condition(rowOf(d, c.field)), c.condition);
            qbehand::clickWidget(d->findChild<QPushButton*>(QStringLiteral("BtnAceptar")));
        });
        EXPECT_EQ(sorted(found()), c.found) << ds->commandText().toStdString();
    }
    EXPECT_EQ(dialogs.problems(), QString());
}

// Each test runs once per engine, with the engine's name as the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Engines, QbeServerQueriesTest, ::testing::ValuesIn(qbeTestEngines()), qbeEngineName);

} // namespace

#include "QbeServerQueriesTest.moc"
