// Rows past the server's row limit, read in-process as the program reads them (protocol
// LOCAL): a client dataset reaches the last row by a loop and by a grid scrolled to its
// end, in packets ordered by the key; a statement that cannot go on where a packet stopped
// is refused with a message that names the limit; a client's own continuation is checked.
#include "appserver/core/LocalAppServer.h"
#include "appserver/core/ServerTestEnv.h"
#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/ui/TDBGrid.h"

#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <algorithm>

namespace {

constexpr int kRowLimit = 7;

using RowKey = std::pair<int, double>; // RMT_ZELC, COD_EMPL within the company

class Paging : public ServerTestBase {
protected:
    void SetUp() override
    {
        ServerTestBase::SetUp();
        m_config.maxRowsPerPacket = kRowLimit;
        m_core = std::make_shared<ServerCore>(m_config);
        m_company = freshCompany();
        // Out of key order, and two rows under some numbers: the order of the packets is
        // the whole key's.
        for (int n : {7, 3, 11, 1, 9, 5, 12, 2, 10, 4, 8, 6}) {
            addRow(n, 300);
            if (n % 2)
                addRow(n, 100.5);
        }
        std::sort(m_keys.begin(), m_keys.end());
        m_server = LocalAppServer::create(m_config);
        QVariantList args{QVariantList{QString(), QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("D"), 1,
                                       QStringLiteral("KBiZelcu"), QStringLiteral("127.0.0.1"), QStringLiteral("LOCAL")},
                          QVariantList(), QString()};
        ASSERT_EQ(m_server->call(QStringLiteral("ProgramLogin"), args).toInt(), 0) << args.value(2).toString().toStdString();
    }

    void TearDown() override
    {
        m_server.reset();
        ServerTestBase::TearDown();
    }

    void addRow(int number, double employee)
    {
        execDirect(QStringLiteral("INSERT INTO BI_ZELCU (COD_EMPR, RMT_ZELC, COD_EMPL, MOD_ACAD, FEC_INIC, NOM_CURS) "
                                  "VALUES (?, ?, ?, '01', '2021-03-04 05:06:07.000', ?)"),
                   {m_company, number, employee, QStringLiteral("Curso %1").arg(number)});
        m_keys.push_back({number, employee});
    }

    // The company's course records, opened through the in-process server.
    std::unique_ptr<TClientDataSet> courses(const QString& tail = {}, int packetRecords = -1)
    {
        auto ds = std::make_unique<TClientDataSet>();
        ds->setRemoteServer(m_server);
        ds->setProviderName(QStringLiteral("DtsPBiZelcu"));
        ds->setCommandText(QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = :C") + tail);
        ds->params().paramByName(QStringLiteral("C")).setValue(m_company);
        ds->setPacketRecords(packetRecords);
        return ds;
    }

    static RowKey keyOf(TDataSet& ds)
    {
        return {ds.fieldByName(QStringLiteral("RMT_ZELC"))->asInteger(), ds.fieldByName(QStringLiteral("COD_EMPL"))->asFloat()};
    }

    int m_company = 0;
    std::vector<RowKey> m_keys; // in key order
    std::shared_ptr<LocalAppServer> m_server;
};

TEST_P(Paging, ALoopReachesEveryRowPastTheLimitOnceInKeyOrder)
{
    ASSERT_GT(int(m_keys.size()), 2 * kRowLimit);
    // The server's own packets, and smaller ones the dataset asks for.
    for (int packetRecords : {-1, 5}) {
        auto ds = courses({}, packetRecords);
        ds->open();
        const int packet = packetRecords < 0 ? kRowLimit : packetRecords;
        EXPECT_EQ(ds->recordCount(), packet) << "only the first packet comes with the open";
        std::vector<RowKey> seen;
        while (!ds->eof()) {
            seen.push_back(keyOf(*ds));
            ds->next();
        }
        EXPECT_EQ(seen, m_keys) << "packets of " << packet;
        EXPECT_EQ(ds->recordCount(), int(m_keys.size()));
        EXPECT_EQ(ds->recNo(), int(m_keys.size()));
        EXPECT_EQ(ds->getNextPacket(), 0);
    }
}

TEST_P(Paging, LastLocateAndAGridScrolledToItsEndFetchWhatTheyNeed)
{
    auto ds = courses();
    ds->open();
    ds->last();
    EXPECT_EQ(ds->recordCount(), int(m_keys.size()));
    EXPECT_EQ(keyOf(*ds), m_keys.back());

    // A record of the last packet is found without fetching by hand.
    ds->close();
    ds->open();
    ASSERT_LT(ds->recordCount(), int(m_keys.size()));
    EXPECT_TRUE(ds->locate(QStringLiteral("RMT_ZELC;COD_EMPL"), QVariantList{m_keys.back().first, m_keys.back().second}));
    EXPECT_EQ(keyOf(*ds), m_keys.back());

    // A grid: the user goes to its end with Ctrl+End until no more rows come.
    ds->close();
    ds->open();
    TDataSource source;
    source.setDataSet(ds.get());
    TDBGrid grid;
    grid.setDataSource(&source);
    grid.resize(500, 160);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    ASSERT_LT(grid.model()->rowCount(), int(m_keys.size()));
    for (int i = 0; i < 10 && grid.model()->rowCount() < int(m_keys.size()); ++i) {
        QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(grid.model()->rowCount(), int(m_keys.size()));
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(ds->recNo(), int(m_keys.size()));
    EXPECT_EQ(keyOf(*ds), m_keys.back());
    EXPECT_EQ(grid.verticalScrollBar()->value(), grid.verticalScrollBar()->maximum());
    const auto* model = static_cast<const TDataSetTableModel*>(grid.model());
    const int numberColumn = model->modelColumn(ds->fieldByName(QStringLiteral("RMT_ZELC"))->index());
    EXPECT_EQ(model->index(int(m_keys.size()) - 1, numberColumn).data().toString(), QString::number(m_keys.back().first));
}

TEST_P(Paging, AStatementThatCannotBeContinuedIsRefusedPastTheLimitNamingIt)
{
    struct Case {
        const char* tail;
        const char* reason;
    };
    for (const Case& c : {Case{" ORDER BY NOM_CURS", "ORDER"}, Case{" GROUP BY COD_EMPR, RMT_ZELC, COD_EMPL", "GROUP"}}) {
        auto ds = courses(QString::fromLatin1(c.tail));
        try {
            ds->open();
            ADD_FAILURE() << c.tail << ": opened " << ds->recordCount() << " rows";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("more than %1 rows").arg(kRowLimit))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String(c.reason))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String("Narrow it"))) << e.message().toStdString();
        }
    }
    // Within the limit the same statement is served as written.
    auto few = courses(QStringLiteral(" AND RMT_ZELC <= 3 ORDER BY NOM_CURS DESC, COD_EMPL"));
    few->open();
    EXPECT_EQ(few->recordCount(), 5);
    EXPECT_EQ(keyOf(*few), RowKey(3, 100.5));
}

// A statement of one table that selects no key (some columns, a count) asked for in small
// packets is served as written: no packet of it can be continued, and none is needed.
TEST_P(Paging, StatementsWithoutTheKeyOpenInSmallPacketsAsWritten)
{
    struct Case {
        const char* select;
        int rows;
    };
    for (const Case& c : {Case{"SELECT NOM_CURS, COD_EMPL FROM BI_ZELCU WHERE COD_EMPR = :C AND RMT_ZELC <= 2", 3},
                          Case{"SELECT COUNT(*) AS N FROM BI_ZELCU WHERE COD_EMPR = :C", 1}}) {
        SCOPED_TRACE(c.select);
        TClientDataSet ds;
        ds.setRemoteServer(m_server);
        ds.setProviderName(QStringLiteral("DtsPTemporal"));
        ds.setCommandText(QString::fromLatin1(c.select));
        ds.params().paramByName(QStringLiteral("C")).setValue(m_company);
        ds.setPacketRecords(5);
        try {
            ds.open();
            EXPECT_EQ(ds.recordCount(), c.rows);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

TEST_P(Paging, AContinuationIsOnlyTakenWhereItFits)
{
    auto server = wireLogin();
    DataRequest rq = dataRq(QStringLiteral("DtsPBiZelcu"), QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = :C"),
                            {ParamValue{QStringLiteral("C"), FieldType::Unknown, m_company}});
    const DataPacket first = server->getData(rq);
    ASSERT_EQ(first.rows.rowCount(), kRowLimit);
    ASSERT_EQ(first.continuation.size(), 3);

    struct Case {
        const char* what;
        QString text;
        QVariantList continuation;
    };
    for (const Case& c : {Case{"a key too short", rq.commandText, {m_company, 1}},
                          Case{"a null key value", rq.commandText, {m_company, QVariant(), 3}},
                          Case{"a statement with an order", rq.commandText + QStringLiteral(" ORDER BY NOM_CURS"), first.continuation},
                          Case{"a join", QStringLiteral("SELECT Z.* FROM BI_ZELCU Z, GN_EMPRE E WHERE E.COD_EMPR = Z.COD_EMPR AND Z.COD_EMPR = :C"),
                               first.continuation}}) {
        DataRequest bad = rq;
        bad.commandText = c.text;
        bad.continuation = c.continuation;
        EXPECT_THROW(server->getData(bad), EDatabaseError) << c.what;
    }

    // From any point of the key on: a continuation the client made up reads what follows it.
    DataRequest after = rq;
    after.continuation = {m_company, m_keys.back().first, 0};
    const DataPacket tail = server->getData(after);
    ASSERT_EQ(tail.rows.rowCount(), 1);
    EXPECT_FALSE(tail.truncated);
    EXPECT_TRUE(tail.continuation.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, Paging, ::testing::ValuesIn(testEngines()), engineName);

} // namespace
