// "&Sumatoria Columna" on the course form: the statement built from the main statement
// (with and without alias, its parameters copied, ORDER BY cut off), run on the server,
// its message, and the refusal of a field that is not a number.
#include "ToolsFixture.h"

#include "components/TTarvelDBgrid.h"
#include "module/TDtmBiZelcu.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/NumberFormat.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/db/TParams.h"
#include "support/EmbeddedDatabase.h"
#include "tools/ToolsFeature.h"

#include <QAction>
#include <QApplication>
#include <QTest>

// Pins the exact text of the sum statement: upper case, a leading space, a CRLF before FROM, and
// nothing from ORDER BY on.
TEST(ColumnSumStatement, AliasOrderByAndCase)
{
    struct Case {
        const char* command;
        const char* alias;
        const char* field;
        const char* expected;
    };
    // The alias decides the column's prefix. "z" gives Z.ANO_CURS with a dot put in between, an
    // empty alias gives the bare NUM_HORA, and "ESQ.Z", which already holds a dot, is joined
    // directly to give ESQ.ZNUM_HORA.
    for (const Case& c : {
             Case{"SELECT * FROM BI_ZELCU WHERE COD_EMPR = 1 ORDER BY RMT_ZELC", "", "num_hora",
                  " SELECT SUM(NUM_HORA)\r\nFROM BI_ZELCU WHERE COD_EMPR = 1"},
             Case{"  select z.* from bi_zelcu z where z.cod_empr = :P_COD_EMPR order by z.rmt_zelc desc ", "z", "ANO_CURS",
                  " SELECT SUM(Z.ANO_CURS)\r\nFROM BI_ZELCU Z WHERE Z.COD_EMPR = :P_COD_EMPR"},
             Case{"SELECT * FROM BI_ZELCU", "ESQ.Z", "NUM_HORA", " SELECT SUM(ESQ.ZNUM_HORA)\r\nFROM BI_ZELCU"},
         }) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(ToolsFeature::columnSumStatement(QString::fromLatin1(c.command), QString::fromLatin1(c.alias),
                                                   QString::fromLatin1(c.field)),
                  QString::fromLatin1(c.expected));
    }
}

// Drives the menu item through the form. The expected totals come from separate SQL run on the
// embedded database, so the statement under test is not used to check itself.
class ColumnSum : public ToolsFixture {
protected:
    // Focuses the grid on the field, as a click on its column does.
    void focusColumn(const QString& field)
    {
        TTarvelDBgrid* grid = form->DBGFrm();
        // Page and window come before setFocus() because Qt gives keyboard focus only to a visible
        // widget in the active window.
        form->PgCtrlFrm()->setCurrentIndex(0);
        form->activateWindow();
        QApplication::setActiveWindow(form);
        grid->setFocus();
        grid->setSelectedField(dtm->QryBiZelcu()->fieldByName(field));
        // Lets pending focus and activation events arrive before the caller triggers the menu
        // item.
        QApplication::processEvents();
    }

    QString expectedMessage(const QString& label, const QString& sql, const QVariantList& values)
    {
        // The values are bound to the statement's placeholders; the tests here write theirs into
        // the SQL and pass an empty list.
        const double sum = testsupport::embeddedValue(sql, values).toDouble();
        return label + QStringLiteral(" : ") + NumberFormat::format(QStringLiteral("#,###.##"), sum, FormatSettings::current());
    }
};

// Two columns are summed one after the other on the same open query, so the second pass also shows
// that the total follows the focused column.
TEST_F(ColumnSum, SumsTheFocusedColumnOverTheWholeQuery)
{
    open();
    query();
    ASSERT_GT(dtm->QryBiZelcu()->recordCount(), 0);
    for (const char* field : {"NUM_HORA", "ANO_CURS"}) {
        SCOPED_TRACE(field);
        focusColumn(QString::fromLatin1(field));
        // Has to be set before trigger(), since the message is shown and answered while trigger()
        // runs.
        dialogs.expect(MsgButton::Ok);
        item(QStringLiteral("SumatoriaColumna1"))->trigger();
        ASSERT_TRUE(form->errors.isEmpty()) << form->errors.join('\n').toStdString();
        // Guards the last() calls below, which are not valid on an empty list.
        ASSERT_FALSE(dialogs.calls().isEmpty());
        const TField* f = dtm->QryBiZelcu()->fieldByName(QString::fromLatin1(field));
        // The label is taken from the field itself, so the check does not depend on how the column
        // is titled.
        EXPECT_EQ(dialogs.calls().last().text,
                  expectedMessage(f->displayLabel(),
                                  QStringLiteral("SELECT SUM(%1) FROM BI_ZELCU WHERE COD_EMPR = 1").arg(QLatin1String(field)), {}));
        EXPECT_EQ(dialogs.calls().last().icon, MsgIcon::Information);
    }
}

// Replaces the form's own statement with one that has an alias and parameters; the total is right
// only if both reach the sum statement.
TEST_F(ColumnSum, AnAliasedStatementWithParametersSumsAliasDotColumn)
{
    open();
    TClientDataSet* ds = dtm->QryBiZelcu();
    // The order matters: the dataset is closed before its text changes, and the parameters are
    // looked up by name once the text that names them is set, then filled before open().
    ds->close();
    ds->setCommandText(QStringLiteral("SELECT Z.* FROM BI_ZELCU Z WHERE Z.COD_EMPR = :P_COD_EMPR AND Z.ANO_CURS >= :P_ANO "
                                      "ORDER BY Z.RMT_ZELC"));
    ds->params().paramByName(QStringLiteral("P_COD_EMPR")).setValue(1);
    ds->params().paramByName(QStringLiteral("P_ANO")).setValue(2015);
    ds->open();
    ASSERT_GT(ds->recordCount(), 0);
    focusColumn(QStringLiteral("NUM_HORA"));
    dialogs.expect(MsgButton::Ok);
    item(QStringLiteral("SumatoriaColumna1"))->trigger();
    ASSERT_TRUE(form->errors.isEmpty()) << form->errors.join('\n').toStdString();
    ASSERT_FALSE(dialogs.calls().isEmpty());
    // The check uses no alias and writes 1 and 2015 in place of the two parameters, so it does not
    // share the binding being tested.
    EXPECT_EQ(dialogs.calls().last().text,
              expectedMessage(ds->fieldByName(QStringLiteral("NUM_HORA"))->displayLabel(),
                              QStringLiteral("SELECT SUM(NUM_HORA) FROM BI_ZELCU WHERE COD_EMPR = 1 AND ANO_CURS >= 2015"), {}));
}

// NOM_CURS holds text. The refusal arrives as an error on the form, not as a dialog, so no answer
// is prepared.
TEST_F(ColumnSum, ATextColumnIsRefusedAndNothingIsAsked)
{
    open();
    query();
    focusColumn(QStringLiteral("NOM_CURS"));
    item(QStringLiteral("SumatoriaColumna1"))->trigger();
    // Fatal on purpose: first() below needs an element.
    ASSERT_EQ(form->errors.size(), 1);
    EXPECT_EQ(form->errors.first(), QStringLiteral("Funcionalidad No Aplica Para Este Tipo de Dato!!!"));
    EXPECT_TRUE(dialogs.calls().isEmpty());
    // A null pointer means that no override cursor, such as an hourglass, is left on after the
    // refusal.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ColumnSum, AnEmptyQueryDoesNothing)
{
    open();
    // The added condition is never true, so the query is open but has no rows.
    query(QStringLiteral(" AND 1 = 0"));
    focusColumn(QStringLiteral("NUM_HORA"));
    item(QStringLiteral("SumatoriaColumna1"))->trigger();
    // Having no rows is neither an error nor a sum of 0: both lists must stay empty.
    EXPECT_TRUE(form->errors.isEmpty());
    EXPECT_TRUE(dialogs.calls().isEmpty());
}
