// The saved reports of a program through the server: numbers drawn by the server, audit
// stamps in the server's time, names checked, renames and deletes, a second user at once.
#include "DynamicFixture.h"

#include "data/SClientDataSet.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "reports/dynamic/DynamicReportStore.h"

namespace {

// Adds readers that query the table directly, past the store under test, so the checks see what
// reached the database and not the rows the client holds.
class DynamicReportStoreTest : public DynamicFixture {
protected:
    // GN_DREPO rows of the program: RMT_DREP, NOM_DREP, ACT_ESTA, ACT_USUA, RUT_DREP, REP_PLAN.
    QList<QVariantList> saved()
    {
        // The tests read columns by index, so the column order here must stay. Rows come by report
        // number, which makes rows[0] the lowest.
        return rowsDirect(QStringLiteral("SELECT RMT_DREP, NOM_DREP, ACT_ESTA, ACT_USUA, RUT_DREP, REP_PLAN FROM GN_DREPO "
                                         "WHERE FOR_DREP = ? ORDER BY RMT_DREP"),
                          {m_program});
    }
    QDateTime stampOf(int number)
    {
        return var::toDateTime(valueDirect(QStringLiteral("SELECT ACT_HORA FROM GN_DREPO WHERE FOR_DREP = ? AND RMT_DREP = ?"),
                                           {m_program, number}));
    }
    // Returns the message of the Exception that f throws, or an empty string if it throws none;
    // comparing with QString() therefore checks that the call succeeded.
    static QString errorOf(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const Exception& e) {
            return e.message();
        }
        return QString();
    }
};

// Follows a program from no reports to two and checks the numbers, the stored columns and the
// stamps.
TEST_P(DynamicReportStoreTest, NumbersNewReportsOnTheServerAndStampsThemWithItsTime)
{
    DynamicReportStore store(connect(), m_program, QStringLiteral("TARVEL"));
    store.open();
    EXPECT_EQ(store.count(), 0);
    // maximoForma answers the next number to use, not the highest in use: 1 for an empty program,
    // 3 once 1 and 2 are stored.
    EXPECT_EQ(store.maximoForma(m_program), 1);
    EXPECT_EQ(store.defaultName(), QStringLiteral("Reporte Dinámico 1"));

    // The second of slack on each side lets a stamp stored without fractions still fall inside the
    // interval. Both ends come from the server's clock, so a different client clock does not
    // matter.
    const QDateTime before = serverNow().addSecs(-1);
    EXPECT_EQ(store.append(QStringLiteral("Cursos por empleado"), QByteArray("plan uno")), 1);
    // The length is given because the plan holds a zero byte; without it the literal would end
    // after "plan". Plans are bytes and must come back whole.
    EXPECT_EQ(store.append(QStringLiteral("Reporte Dinámico 2"), QByteArray("plan\0dos", 8)), 2);
    const QDateTime after = serverNow().addSecs(1);

    const QList<QVariantList> rows = saved();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][0].toInt(), 1);
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("Cursos por empleado"));
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("A"));
    EXPECT_EQ(rows[0][3].toString(), QStringLiteral("TARVEL"));
    EXPECT_EQ(rows[0][4].toString(), QStringLiteral("PLANTILLA DINAMICA FASTREPORTS"));
    EXPECT_EQ(rows[0][5].toByteArray(), QByteArray("plan uno"));
    EXPECT_EQ(rows[1][5].toByteArray(), QByteArray("plan\0dos", 8));
    for (int n : {1, 2}) {
        const QDateTime at = stampOf(n);
        EXPECT_TRUE(at >= before && at <= after) << n << ": " << at.toString(Qt::ISODate).toStdString();
    }
    EXPECT_EQ(store.maximoForma(m_program), 3);
    // The program code is compared without regard to case.
    EXPECT_EQ(store.maximoForma(m_program.toLower()), 3);
}

TEST_P(DynamicReportStoreTest, TheSuggestedNameSkipsNumbersInUse)
{
    // These rows bypass the store to leave a gap at 3. The suggestion must be 5: it neither fills
    // the gap nor offers 4, which three rows plus one would give.
    for (int n : {1, 2, 4})
        execDirect(QStringLiteral("INSERT INTO GN_DREPO (ACT_USUA, ACT_ESTA, FOR_DREP, RMT_DREP, NOM_DREP, RUT_DREP) "
                                  "VALUES ('TARVEL', 'A', ?, ?, ?, 'PLANTILLA DINAMICA FASTREPORTS')"),
                   {m_program, n, QStringLiteral("R%1").arg(n)});
    DynamicReportStore store(connect(), m_program, QStringLiteral("TARVEL"));
    store.open();
    EXPECT_EQ(store.defaultName(), QStringLiteral("Reporte Dinámico 5"));
    execDirect(QStringLiteral("DELETE FROM GN_DREPO WHERE FOR_DREP = ? AND RMT_DREP = 4"), {m_program});
    execDirect(QStringLiteral("INSERT INTO GN_DREPO (ACT_USUA, ACT_ESTA, FOR_DREP, RMT_DREP, NOM_DREP) VALUES ('TARVEL', 'A', ?, 3, 'R3')"),
               {m_program});
    // The direct changes are read by opening again. With 1, 2 and 3 stored, the suggestion is 4.
    store.open();
    EXPECT_EQ(store.defaultName(), QStringLiteral("Reporte Dinámico 4"));
    // The server numbers after the highest, whatever the count.
    execDirect(QStringLiteral("INSERT INTO GN_DREPO (ACT_USUA, ACT_ESTA, FOR_DREP, RMT_DREP, NOM_DREP) VALUES ('TARVEL', 'A', ?, 9, 'R9')"),
               {m_program});
    store.open();
    EXPECT_EQ(store.append(QStringLiteral("Nuevo"), QByteArray("x")), 10);
}

// Names are trimmed and compared without regard to case, so " cursos " clashes with Cursos and the
// message quotes it without blanks. The limit of 50 is inclusive: 50 characters pass, 200 do not.
TEST_P(DynamicReportStoreTest, RefusesBlankLongAndRepeatedNamesAndSavesNothing)
{
    DynamicReportStore store(connect(), m_program, QStringLiteral("TARVEL"));
    store.open();
    store.append(QStringLiteral("Cursos"), QByteArray("x"));
    EXPECT_EQ(errorOf([&] { store.append(QStringLiteral("   "), QByteArray("x")); }), QStringLiteral("Nuevo Nombre del Reporte Inválido."));
    EXPECT_EQ(errorOf([&] { store.append(QString(200, QLatin1Char('N')), QByteArray("x")); }),
              QStringLiteral("El nombre del reporte no puede tener más de 50 caracteres."));
    EXPECT_EQ(errorOf([&] { store.append(QStringLiteral(" cursos "), QByteArray("x")); }),
              QStringLiteral("Ya existe un reporte dinámico con el nombre \"cursos\"."));
    EXPECT_EQ(errorOf([&] { store.append(QString(50, QLatin1Char('N')), QByteArray("x")); }), QString());
    EXPECT_EQ(saved().size(), 2);
    // A refused append must leave no pending row behind, or a later apply would send it.
    EXPECT_EQ(store.rows()->changeCount(), 0);
    EXPECT_EQ(store.count(), 2);
}

TEST_P(DynamicReportStoreTest, RenamesAndRedesignsWithAStampAndDeletes)
{
    auto* connection = connect();
    {
        // This store lives only in the inner block, so the one below reads the list afresh over
        // the same connection.
        DynamicReportStore store(connection, m_program, QStringLiteral("TARVEL"));
        store.open();
        store.append(QStringLiteral("Uno"), QByteArray("plan 1"));
        store.append(QStringLiteral("Dos"), QByteArray("plan 2"));
    }
    // Another user and an old time are written first, so the later checks can pass only if the
    // changes stamp the rows anew.
    execDirect(QStringLiteral("UPDATE GN_DREPO SET ACT_USUA = 'OTRO', ACT_HORA = ? WHERE FOR_DREP = ?"),
               {QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)), m_program});

    DynamicReportStore store(connection, m_program, QStringLiteral("ANA"));
    // With automatic apply off, renames and plans stay on the client until applyUpdates; by
    // default each change is saved at once, as the appends above show.
    store.setAutoApply(false);
    store.open();
    ASSERT_TRUE(store.locate(1));
    // Both refusals leave the record usable, as the valid rename that follows must still go
    // through.
    EXPECT_EQ(errorOf([&] { store.rename(QStringLiteral("  ")); }), QStringLiteral("Nuevo Nombre del Reporte Inválido."));
    EXPECT_EQ(errorOf([&] { store.rename(QStringLiteral("DOS")); }), QStringLiteral("Ya existe un reporte dinámico con el nombre \"DOS\"."));
    store.rename(QStringLiteral("Uno renombrado"));
    ASSERT_TRUE(store.locate(2));
    store.setPlan(QByteArray("plan 2 nuevo"));
    // Nothing reaches the server before the changes are applied.
    EXPECT_EQ(saved()[0][1].toString(), QStringLiteral("Uno"));
    const QDateTime before = serverNow().addSecs(-1);
    store.applyUpdates();

    const QList<QVariantList> rows = saved();
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("Uno renombrado"));
    // The state turns from A, set on append, to M on a change, for a new name and a new plan
    // alike.
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("M"));
    EXPECT_EQ(rows[0][3].toString(), QStringLiteral("ANA"));
    EXPECT_EQ(rows[1][2].toString(), QStringLiteral("M"));
    EXPECT_EQ(rows[1][5].toByteArray(), QByteArray("plan 2 nuevo"));
    EXPECT_GE(stampOf(1), before);
    EXPECT_GE(stampOf(2), before);

    // Discarded changes leave the rows as they were.
    ASSERT_TRUE(store.locate(1));
    store.rename(QStringLiteral("Descartado"));
    // Cancelling goes back to the last applied values, not to those first read: the name is the
    // one saved above, not Uno.
    store.cancelUpdates();
    EXPECT_EQ(store.name(), QStringLiteral("Uno renombrado"));

    store.setAutoApply(true);
    ASSERT_TRUE(store.locate(1));
    // With automatic apply on again, the delete reaches the table without applyUpdates.
    store.remove();
    ASSERT_EQ(saved().size(), 1);
    EXPECT_EQ(saved()[0][0].toInt(), 2);
}

// Each store has a connection of its own, though both log in as the same user.
TEST_P(DynamicReportStoreTest, TwoUsersSavingGetDifferentNumbers)
{
    DynamicReportStore ana(connect(), m_program, QStringLiteral("TARVEL"));
    DynamicReportStore otro(connect(), m_program, QStringLiteral("TARVEL"));
    ana.open();
    otro.open();
    // Both read the same (empty) list; the server numbers each save after what is stored.
    EXPECT_EQ(ana.append(QStringLiteral("De Ana"), QByteArray("a")), 1);
    EXPECT_EQ(otro.append(QStringLiteral("Del otro"), QByteArray("b")), 2);
    // Ana's own list holds only report 1 at this point, yet the number is 3, because the server
    // counts the other session's report.
    EXPECT_EQ(ana.append(QStringLiteral("De Ana 2"), QByteArray("c")), 3);
    EXPECT_EQ(saved().size(), 3);
}

TEST_P(DynamicReportStoreTest, ReadsThroughTheTemporalProviderToo)
{
    DynamicReportStore store(connect(), m_program, QStringLiteral("TARVEL"));
    store.open();
    store.append(QStringLiteral("Uno"), QByteArray("plan 1"));
    // The program code is given in lower case and must still find the rows stored under the
    // upper-case one.
    DynamicReportStore other(connect(), m_program.toLower(), QStringLiteral("TARVEL"));
    other.setAutoApply(false);
    other.openThroughTemporal();
    ASSERT_EQ(other.count(), 1);
    EXPECT_TRUE(other.hasPlan());
    EXPECT_EQ(other.plan(), QByteArray("plan 1"));
    // Rows opened this way must also accept changes and write them back to the same table.
    other.rename(QStringLiteral("Por el temporal"));
    other.applyUpdates();
    EXPECT_EQ(saved()[0][1].toString(), QStringLiteral("Por el temporal"));
}

// Runs each test of the class once for each engine that engines() returns, with the engine's name
// in the test name.
INSTANTIATE_TEST_SUITE_P(Engines, DynamicReportStoreTest, ::testing::ValuesIn(engines()), engineName);

} // namespace
