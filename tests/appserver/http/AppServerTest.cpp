// tarvel-appserver end to end: its command line and settings file, login, data and
// applies over HTTP and HTTPS with the real core, clean stops on signals, and two
// servers over one PostgreSQL serving one client in turns.
#include "AnswerDroppingProxy.h"
#include "AppServerProcess.h"
#include "support/TempDir.h"

#include "appserver/schema/DatabaseUrl.h"
#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/remote/HttpTransport.h"
#include "platform/remote/RemoteAppServer.h"
#include "platform/ui/TDBGrid.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>

namespace {

const QString kProvider = QStringLiteral("DtsPBiZelcu");
const QString kSelectAll = QStringLiteral("SELECT * FROM BI_ZELCU");

// Logs in as the demo administrator; returns ProgramLogin's result.
int login(RemoteAppServer& server, QVariantList* outputs = nullptr)
{
    // The values are positional. The call writes its outputs into the second element of args,
    // which is why that element starts as an empty list and is read back afterwards.
    QVariantList input{QString(), QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QString(), 0,
                       QStringLiteral("KBiZelcu"), QStringLiteral("127.0.0.1"), QStringLiteral("HTTP")};
    QVariantList args{QVariant(input), QVariantList(), QString()};
    const int rc = server.call(QStringLiteral("ProgramLogin"), args).toInt();
    if (outputs)
        *outputs = args.value(1).toList();
    return rc;
}

DataPacket courseRecords(RemoteAppServer& server)
{
    DataRequest rq;
    rq.provider = kProvider;
    rq.commandText = kSelectAll;
    return server.getData(rq);
}

// The three columns that together identify a course record; the tests use them to find a row again
// in a later packet.
struct Key {
    QVariant company, number, employee;
};

Key keyOf(const DataPacket& p, int row)
{
    const FieldDefs& f = p.fields();
    return {p.rows.value(row, indexOfField(f, u"COD_EMPR")), p.rows.value(row, indexOfField(f, u"RMT_ZELC")),
            p.rows.value(row, indexOfField(f, u"COD_EMPL"))};
}

// Compares the values as numbers, so the variant type in which a column arrived does not matter.
// Returns -1 when no row has the key, which callers check before they use the index.
int findRow(const DataPacket& p, const Key& k)
{
    for (int r = 0; r < p.rows.rowCount(); ++r) {
        const Key o = keyOf(p, r);
        if (o.company.toLongLong() == k.company.toLongLong() && o.number.toLongLong() == k.number.toLongLong()
            && o.employee.toDouble() == k.employee.toDouble())
            return r;
    }
    return -1;
}

// Changes the note of one row and returns what the server answered.
ApplyResult changeNote(RemoteAppServer& server, const DataPacket& p, int row, const QString& note)
{
    ApplyRequest rq;
    rq.provider = kProvider;
    rq.commandText = kSelectAll;
    rq.maxErrors = 0;
    rq.delta.fields = p.fields();
    DeltaRow change;
    change.kind = UpdateKind::Modify;
    // The old values carry the whole row as it was read. The new values have one slot for each
    // field, and all but the note stay invalid variants.
    change.oldValues = p.rows.rowValues(row);
    change.newValues = QVariantList(p.fields().size());
    change.newValues[indexOfField(p.fields(), u"OBS_ERVA")] = note;
    rq.delta.rows = {change};
    return server.applyUpdates(rq);
}

// A copy of an existing row as a new course record; the server gives it its number.
ApplyResult insertCopy(RemoteAppServer& server, const DataPacket& p, int row, const QString& note)
{
    ApplyRequest rq;
    rq.provider = kProvider;
    rq.commandText = kSelectAll;
    rq.maxErrors = 0;
    rq.delta.fields = p.fields();
    DeltaRow insert;
    insert.kind = UpdateKind::Insert;
    insert.newValues = p.rows.rowValues(row);
    // The number is blanked so that the copy does not bring the key of its source row; the same
    // goes for ADJ_GUID below.
    insert.newValues[indexOfField(p.fields(), u"RMT_ZELC")] = QVariant();
    insert.newValues[indexOfField(p.fields(), u"OBS_ERVA")] = note;
    insert.newValues[indexOfField(p.fields(), u"ADJ_GUID")] = QVariant();
    rq.delta.rows = {insert};
    return server.applyUpdates(rq);
}

// The time in milliseconds tells the notes of one run from those of another. In a database that
// outlives a run, a fixed text could match rows stored earlier.
QString uniqueNote(const char* what)
{
    return QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(QDateTime::currentMSecsSinceEpoch());
}

// The assertion needs a void function, and when it fails it leaves this helper only, not the
// calling test. The file is closed on return, so the server started next reads the full text.
void writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

TEST(AppServerTest, ServesLoginDataAndAppliesOverHttpOnSqlite)
{
    // Declared before the process so that it is destroyed after it: the server is gone before its
    // database directory is removed.
    TempDir dir;
    const QString ini = dir.file(QStringLiteral("appserver.ini"));
    // The address has to be in the file, because AppServerProcess adds no --listen when --config
    // is given.
    writeFile(ini, "[server]\nlisten = 127.0.0.1:0\ndatabase = sqlite:" + dir.file(QStringLiteral("t.db")).toUtf8()
                       + "\nworkers = 3\n");
    AppServerProcess process({QStringLiteral("--config"), ini});
    ASSERT_TRUE(process.waitListening()) << process.log().constData();

    RemoteAppServer server(std::make_shared<HttpTransport>(QUrl(process.url())));
    // The refusal reaches the user in the server's translation of its text.
    try {
        courseRecords(server);
        ADD_FAILURE() << "served without a session";
    } catch (const EAccessDenied& e) {
        // The text itself is checked, which a plain EXPECT_THROW would not allow; hence the try
        // block.
        EXPECT_EQ(e.message(), QString::fromUtf8("No hay una sesión: ingrese primero con su usuario"));
    }

    QVariantList outputs;
    ASSERT_EQ(login(server, &outputs), 0);
    EXPECT_FALSE(server.sessionToken().isEmpty());
    // The worker count of the settings file reached the core.
    EXPECT_EQ(outputs.value(14).toInt(), 3);

    const DataPacket before = courseRecords(server);
    ASSERT_GT(before.rows.rowCount(), 0);
    EXPECT_FALSE(before.truncated);
    const int row = before.rows.rowCount() / 2;
    // The row is remembered by its key and not by its index, since the second read need not return
    // the rows in the same order.
    const Key key = keyOf(before, row);
    const QString note = uniqueNote("over http");
    const ApplyResult applied = changeNote(server, before, row, note);
    ASSERT_EQ(applied.errorCount, 0);
    // These are assertions because the next line indexes the first row, which must exist.
    ASSERT_EQ(applied.rows.size(), 1);
    EXPECT_TRUE(applied.rows[0].applied) << applied.rows[0].errorMessage.toStdString();

    const DataPacket after = courseRecords(server);
    // An unchanged count shows that the change altered the row in place and did not add one.
    EXPECT_EQ(after.rows.rowCount(), before.rows.rowCount());
    const int found = findRow(after, key);
    ASSERT_GE(found, 0);
    EXPECT_EQ(after.rows.value(found, indexOfField(after.fields(), u"OBS_ERVA")).toString(), note);

    // A database error travels back as its own class.
    DataRequest bad;
    bad.provider = kProvider;
    bad.commandText = QStringLiteral("SELECT * FROM BI_ZELCU WHERE NO_SUCH_COLUMN = 1");
    EXPECT_THROW(server.getData(bad), EDatabaseError);
}

TEST(AppServerTest, ServesOverHttpsWithTheGivenCertificate)
{
    TempDir dir;
    const QString cert = dir.file(QStringLiteral("cert.pem"));
    const QString key = dir.file(QStringLiteral("key.pem"));
    QProcess openssl;
    // Makes a self-signed certificate, so the openssl program must be on the path. The address is
    // put in subjectAltName because that is where TLS clients look for the host they connected to.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), key,
                   QStringLiteral("-out"), cert});
    ASSERT_TRUE(openssl.waitForFinished(60000) && openssl.exitCode() == 0) << openssl.readAllStandardError().constData();

    AppServerProcess process({QStringLiteral("--db"), QStringLiteral("sqlite:") + dir.file(QStringLiteral("t.db")),
                              QStringLiteral("--tls-cert"), cert, QStringLiteral("--tls-key"), key});
    ASSERT_TRUE(process.waitListening()) << process.log().constData();
    ASSERT_TRUE(process.url().startsWith(QLatin1String("https://"))) << process.url().toStdString();

    auto transport = std::make_shared<HttpTransport>(QUrl(process.url()));
    // A self-signed certificate is its own issuer, so the same file serves as the authority to
    // trust.
    transport->setCaCertificateFile(cert);
    RemoteAppServer server(transport);
    ASSERT_EQ(login(server), 0);
    EXPECT_GT(courseRecords(server).rows.rowCount(), 0);

    // Without trusting the certificate the client refuses the server.
    RemoteAppServer untrusting(std::make_shared<HttpTransport>(QUrl(process.url())));
    // The same server has just accepted a login over the other transport, so what differs here is
    // only the missing authority file.
    EXPECT_THROW(login(untrusting), ERemoteError);
}

TEST(AppServerTest, ListensWhereToldAndStopsCleanlyOnTermAndInt)
{
    // Each case pairs a form of address with a signal, so two runs cover a host name, a bracketed
    // IPv6 address and both ways of stopping.
    const struct {
        const char* listen;
        const char* urlStart;
        int signal;
    } cases[] = {
        {"localhost:0", "http://127.0.0.1:", SIGTERM},
        {"[::1]:0", "http://[::1]:", SIGINT},
    };
    for (const auto& c : cases) {
        const int sig = c.signal;
        TempDir dir;
        AppServerProcess process({QStringLiteral("--listen"), QLatin1String(c.listen), QStringLiteral("--db"),
                                  QStringLiteral("sqlite:") + dir.file(QStringLiteral("t.db"))});
        ASSERT_TRUE(process.waitListening()) << process.log().constData();
        EXPECT_TRUE(process.url().startsWith(QLatin1String(c.urlStart))) << process.url().toStdString();
        RemoteAppServer server(std::make_shared<HttpTransport>(QUrl(process.url())));
        ASSERT_EQ(login(server), 0);
        process.signal(sig);
        // waitExit gives -1 for a process that the signal killed, so 0 means that the server
        // caught it and ended by itself.
        EXPECT_EQ(process.waitExit(), 0) << "signal " << sig << ": " << process.log().constData();
        EXPECT_TRUE(process.log().contains("stopped")) << process.log().constData();
    }
}

// A command line the server must refuse, and a piece of text its message must contain, such as the
// option, file, value or key at fault.
struct BadCommandLine {
    QStringList arguments;
    const char* message;
};

TEST(AppServerTest, RefusesBadSettingsWithAMessage)
{
    TempDir dir;
    const QString badIni = dir.file(QStringLiteral("bad.ini"));
    writeFile(badIni, "[server]\nlisten = nowhere\n");
    const QString badTimeouts = dir.file(QStringLiteral("timeouts.ini"));
    writeFile(badTimeouts, "[http]\nidle_timeout_ms = soon\n");
    // The cases cover an address without a host, a port above 65535, a host that is no address,
    // worker counts of zero and of no number, a certificate without its key, a missing file, bad
    // values inside a file and an argument that is no option.
    const BadCommandLine cases[] = {
        {{QStringLiteral("--listen"), QStringLiteral("8211")}, "--listen"},
        {{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:70000")}, "--listen"},
        {{QStringLiteral("--listen"), QStringLiteral("not-an-address:8211")}, "--listen"},
        {{QStringLiteral("--workers"), QStringLiteral("0")}, "--workers"},
        {{QStringLiteral("--workers"), QStringLiteral("many")}, "--workers"},
        {{QStringLiteral("--tls-cert"), dir.file(QStringLiteral("c.pem"))}, "--tls-key"},
        {{QStringLiteral("--config"), dir.file(QStringLiteral("missing.ini"))}, "missing.ini"},
        {{QStringLiteral("--config"), badIni}, "nowhere"},
        {{QStringLiteral("--config"), badTimeouts}, "idle_timeout_ms"},
        {{QStringLiteral("stray")}, "stray"},
    };
    for (const BadCommandLine& c : cases) {
        QByteArray output;
        // Were a case accepted, the server would go on running until run() killed it at its time
        // limit and returned -1, which fails this check too. The message may come on either
        // channel, as run() merges them.
        EXPECT_EQ(AppServerProcess::run(c.arguments, &output), 2) << c.arguments.join(u' ').toStdString();
        EXPECT_TRUE(output.contains(c.message)) << output.constData();
    }

    // A good command line with unusable TLS files fails to start, with the reason.
    QByteArray output;
    // Here the arguments are well formed and only the files are absent, so the exit code is 1 for
    // a failed start, not 2 for a refused command line.
    EXPECT_EQ(AppServerProcess::run({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--db"),
                                     QStringLiteral("sqlite:") + dir.file(QStringLiteral("t.db")),
                                     QStringLiteral("--tls-cert"), dir.file(QStringLiteral("none.pem")),
                                     QStringLiteral("--tls-key"), dir.file(QStringLiteral("none.key"))},
                                    &output),
              1);
    EXPECT_TRUE(output.contains("none.pem")) << output.constData();
}

// Sends each request to the next of several transports in turn, as a load balancer
// would, and counts what each one carried.
class AlternatingTransport : public ITransport {
public:
    // The counts are sized from the member and not from the parameter, which is already moved
    // from. This relies on m_transports being declared before m_counts, as members are initialised
    // in that order.
    explicit AlternatingTransport(std::vector<TransportPtr> transports)
        : m_transports(std::move(transports)), m_counts(m_transports.size())
    {
    }
    QByteArray roundTrip(const QByteArray& request) override
    {
        // With two transports the requests go to 0, 1, 0, 1 and so on. The list must not be empty,
        // since its size is the divisor, and the plain counters expect one caller at a time. A
        // request is counted before it is sent, so a failed one counts as well.
        const size_t i = m_next++ % m_transports.size();
        ++m_counts[i];
        return m_transports[i]->roundTrip(request);
    }
    int count(size_t i) const { return m_counts[i]; }

private:
    std::vector<TransportPtr> m_transports;
    std::vector<int> m_counts;
    size_t m_next = 0;
};

TEST(AppServerTest, TwoServersOverOnePostgresServeOneClientInTurns)
{
    const QString pg = qEnvironmentVariable("TARVEL_TEST_PG");
    if (pg.isEmpty())
        GTEST_SKIP() << "TARVEL_TEST_PG is not set";
    // Each PostgreSQL test names a schema of its own, so they can share one database without
    // meeting each other's tables.
    const QStringList db{QStringLiteral("--db"), pg, QStringLiteral("--schema"), QStringLiteral("tarvel_http_test")};

    QByteArray output;
    // The schema is set up by a run that ends before the servers start, so the two do not both
    // have to create it.
    ASSERT_EQ(AppServerProcess::run(db + QStringList{QStringLiteral("--init-db")}, &output), 0) << output.constData();

    AppServerProcess a(db + QStringList{QStringLiteral("--workers"), QStringLiteral("2")});
    AppServerProcess b(db + QStringList{QStringLiteral("--workers"), QStringLiteral("2")});
    ASSERT_TRUE(a.waitListening()) << a.log().constData();
    ASSERT_TRUE(b.waitListening()) << b.log().constData();
    // Both servers ask for a free port; equal addresses would mean that the turns below reach a
    // single server.
    ASSERT_NE(a.url(), b.url());

    auto turns = std::make_shared<AlternatingTransport>(std::vector<TransportPtr>{
        std::make_shared<HttpTransport>(QUrl(a.url())), std::make_shared<HttpTransport>(QUrl(b.url()))});
    RemoteAppServer client(turns);

    // The order of the calls is part of the test: the transport hands them out in turn, so an
    // extra call in between would swap the servers for all that follow.
    ASSERT_EQ(login(client), 0);                         // on a
    const DataPacket first = courseRecords(client);      // on b, with a's token
    ASSERT_GT(first.rows.rowCount(), 1);
    const Key key = keyOf(first, 1);
    const QString note = uniqueNote("two servers");
    const ApplyResult changed = changeNote(client, first, 1, note); // on a
    ASSERT_EQ(changed.errorCount, 0) << changed.rows.value(0).errorMessage.toStdString();
    const DataPacket seen = courseRecords(client);                  // on b
    const int found = findRow(seen, key);
    ASSERT_GE(found, 0);
    EXPECT_EQ(seen.rows.value(found, indexOfField(seen.fields(), u"OBS_ERVA")).toString(), note);

    // Inserts through either server draw from the one counter in the database.
    const ApplyResult onA = insertCopy(client, seen, found, uniqueNote("insert"));
    const ApplyResult onB = insertCopy(client, seen, found, uniqueNote("insert"));
    ASSERT_EQ(onA.errorCount, 0) << onA.rows.value(0).errorMessage.toStdString();
    ASSERT_EQ(onB.errorCount, 0) << onB.rows.value(0).errorMessage.toStdString();
    const int numberCol = indexOfField(seen.fields(), u"RMT_ZELC");
    // The stored values come back in the order of the delta's fields, so the index of the number
    // column in the packet finds the number the server gave.
    const qint64 numberA = onA.rows.value(0).storedValues.value(numberCol).toLongLong();
    const qint64 numberB = onB.rows.value(0).storedValues.value(numberCol).toLongLong();
    EXPECT_GT(numberA, 0);
    EXPECT_NE(numberA, numberB);

    // The six calls above go a, b, a, b, a, b, which makes at least three for each server.
    EXPECT_GE(turns->count(0), 3);
    EXPECT_GE(turns->count(1), 3);
}

// The network loses the answer of an apply after the server committed it: the client
// sends it again with the same request identity and the rows are stored once.
void applyWithLostAnswer(const QStringList& serverArgs)
{
    // Destruction runs in reverse: first the client, then the proxy, then the server, so nothing
    // loses the end it talks to while still in use.
    AppServerProcess process(serverArgs);
    ASSERT_TRUE(process.waitListening()) << process.log().constData();
    AnswerDroppingProxy proxy(quint16(QUrl(process.url()).port()), 1);
    RemoteAppServer server(std::make_shared<HttpTransport>(QUrl(proxy.url())));
    ASSERT_EQ(login(server), 0);
    const DataPacket p = courseRecords(server);
    ASSERT_GT(p.rows.rowCount(), 0);

    const QString note = uniqueNote("lost answer");
    constexpr int kRows = 1000;
    ApplyRequest rq;
    rq.provider = kProvider;
    rq.commandText = kSelectAll;
    rq.maxErrors = 0;
    rq.delta.fields = p.fields();
    // Every row is a copy of the first one with the same note and no number, so the note alone
    // finds all rows of this delta and no others.
    for (int i = 0; i < kRows; ++i) {
        DeltaRow insert;
        insert.kind = UpdateKind::Insert;
        insert.newValues = p.rows.rowValues(0);
        insert.newValues[indexOfField(p.fields(), u"RMT_ZELC")] = QVariant();
        insert.newValues[indexOfField(p.fields(), u"OBS_ERVA")] = note;
        insert.newValues[indexOfField(p.fields(), u"ADJ_GUID")] = QVariant();
        rq.delta.rows << insert;
    }
    const ApplyResult r = server.applyUpdates(rq);
    EXPECT_EQ(proxy.answersDropped(), 1);
    // The client sent the apply twice within one applyUpdates call: the proxy cut off the first
    // answer and passed on the second.
    EXPECT_EQ(proxy.appliesSeen(), 2);
    ASSERT_EQ(r.errorCount, 0);
    // The answer to the repeat must still report each row, as the first would have done.
    ASSERT_EQ(r.rows.size(), kRows);

    DataRequest count;
    count.provider = QStringLiteral("DtsPTemporal");
    count.commandText = QStringLiteral("SELECT COUNT(*) AS N FROM BI_ZELCU WHERE OBS_ERVA = :NOTE");
    count.params = {ParamValue{QStringLiteral("NOTE"), FieldType::String, note}};
    const DataPacket stored = server.getData(count);
    ASSERT_EQ(stored.rows.rowCount(), 1);
    // Counted in the database and not taken from the answer: had the repeat been stored again,
    // this would be 2000.
    EXPECT_EQ(stored.rows.value(0, 0).toInt(), kRows);
}

TEST(AppServerTest, ApplyWhoseAnswerIsLostIsStoredOnceOnSqlite)
{
    TempDir dir;
    applyWithLostAnswer({QStringLiteral("--db"), QStringLiteral("sqlite:") + dir.file(QStringLiteral("t.db"))});
}

TEST(AppServerTest, ApplyWhoseAnswerIsLostIsStoredOnceOnPostgres)
{
    const QString pg = qEnvironmentVariable("TARVEL_TEST_PG");
    if (pg.isEmpty())
        GTEST_SKIP() << "TARVEL_TEST_PG is not set";
    const QStringList db{QStringLiteral("--db"), pg, QStringLiteral("--schema"), QStringLiteral("tarvel_http_lost")};
    QByteArray output;
    ASSERT_EQ(AppServerProcess::run(db + QStringList{QStringLiteral("--init-db")}, &output), 0) << output.constData();
    applyWithLostAnswer(db);
}

// A server whose row limit is far below company 1's course records: over HTTP a client
// dataset reaches the last record by a loop and by a grid taken to its end, each record
// once and in key order, and a statement that cannot be continued gets the message.
void pagesPastTheRowLimit(const QStringList& db)
{
    // Kept small so that the demo data spans several pages. The assertion below asks for more than
    // 27 records, so reading them all takes at least four pages: 28 would come as 9, 9, 9 and 1.
    constexpr int kLimit = 9;
    TempDir dir;
    const QString ini = dir.file(QStringLiteral("appserver.ini"));
    writeFile(ini, "[server]\nlisten = 127.0.0.1:0\nmax_rows = " + QByteArray::number(kLimit) + "\n");
    // The database comes from the caller's arguments, while the address and the row limit come
    // from the file.
    AppServerProcess process(db + QStringList{QStringLiteral("--config"), ini});
    ASSERT_TRUE(process.waitListening()) << process.log().constData();
    auto server = std::make_shared<RemoteAppServer>(std::make_shared<HttpTransport>(QUrl(process.url())));
    ASSERT_EQ(login(*server), 0);

    DataRequest count;
    count.provider = QStringLiteral("DtsPTemporal");
    count.commandText = QStringLiteral("SELECT COUNT(*) AS N FROM BI_ZELCU WHERE COD_EMPR = 1");
    // An aggregate returns one row, so the limit does not touch it and it gives the true total to
    // compare with.
    const int all = server->getData(count).rows.value(0, 0).toInt();
    ASSERT_GT(all, 3 * kLimit);

    // The tail goes after the WHERE clause, so a caller can add an ORDER BY to the same statement.
    auto open = [&](const QString& tail) {
        auto ds = std::make_unique<TClientDataSet>();
        ds->setRemoteServer(server);
        ds->setProviderName(kProvider);
        ds->setCommandText(kSelectAll + QStringLiteral(" WHERE COD_EMPR = 1") + tail);
        ds->open();
        return ds;
    };
    // Hides the keyOf for packets within this function. The company is left out because the
    // statement fixes it, so the pair is enough to identify and order the records.
    auto keyOf = [](TDataSet& ds) {
        return std::pair<int, double>(ds.fieldByName(QStringLiteral("RMT_ZELC"))->asInteger(),
                                      ds.fieldByName(QStringLiteral("COD_EMPL"))->asFloat());
    };

    auto loop = open({});
    // Straight after opening, only the first page is loaded; the loop below makes the dataset
    // fetch the rest as it moves on.
    EXPECT_EQ(loop->recordCount(), kLimit);
    std::vector<std::pair<int, double>> keys;
    for (; !loop->eof(); loop->next())
        keys.push_back(keyOf(*loop));
    EXPECT_EQ(int(keys.size()), all);
    // Looks for a neighbouring pair whose left key is greater than or equal to the right one.
    // Finding none means the keys strictly rise, which rules out both a repeated record and a
    // wrong order at a page boundary.
    EXPECT_TRUE(std::adjacent_find(keys.begin(), keys.end(), std::greater_equal<>()) == keys.end())
        << "every record once, in key order";

    // A fresh dataset, since the first one has already loaded all its pages and would give the
    // grid nothing to fetch.
    auto shown = open({});
    TDataSource source;
    source.setDataSet(shown.get());
    TDBGrid grid;
    grid.setDataSource(&source);
    grid.resize(500, 160);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // Each Ctrl+End may bring only one more page, so it is pressed until the row count is reached.
    // The bound on i ends the loop if the grid stops growing.
    for (int i = 0; i < all && grid.model()->rowCount() < all; ++i) {
        QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(grid.model()->rowCount(), all);
    // Pressed once more with every row loaded, so that the current record is surely the last one
    // when it is compared.
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(shown->recNo(), all);
    EXPECT_EQ(keyOf(*shown), keys.back());

    try {
        // The order is by a column other than the key, so the next page cannot be found from the
        // last key. The open must fail instead of showing the first nine rows as if they were all.
        open(QStringLiteral(" ORDER BY NOM_CURS"));
        ADD_FAILURE() << "an ordered statement past the limit was opened";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("más de %1 registros").arg(kLimit))) << e.message().toStdString();
    }
}

TEST(AppServerTest, PagesPastTheRowLimitOnSqlite)
{
    TempDir dir;
    pagesPastTheRowLimit({QStringLiteral("--db"), QStringLiteral("sqlite:") + dir.file(QStringLiteral("t.db"))});
}

TEST(AppServerTest, PagesPastTheRowLimitOnPostgres)
{
    const QString pg = qEnvironmentVariable("TARVEL_TEST_PG");
    if (pg.isEmpty())
        GTEST_SKIP() << "TARVEL_TEST_PG is not set";
    const QStringList db{QStringLiteral("--db"), pg, QStringLiteral("--schema"), QStringLiteral("tarvel_http_paging")};
    QByteArray output;
    ASSERT_EQ(AppServerProcess::run(db + QStringList{QStringLiteral("--init-db")}, &output), 0) << output.constData();
    pagesPastTheRowLimit(db);
}

} // namespace

namespace {

// A login of the shared test cluster without CREATEROLE, allowed to make schemas in the test
// database, as a hosting administrator hands out. The test's own role (which has CREATEROLE)
// is made a member so it can clear up after it.
class RestrictedLogin {
public:
    // The process id in the names keeps test runs going on at the same time apart. The schema name
    // is built from m_name, so m_name must stay declared before m_schema.
    explicit RestrictedLogin(const QString& adminConninfo)
        : m_admin(DatabaseUrl::parse(adminConninfo)),
          m_name(QStringLiteral("tarvel_nocr_%1").arg(QCoreApplication::applicationPid())),
          m_schema(m_name + QStringLiteral("_s"))
    {
        m_db = m_admin.open(m_name + QStringLiteral("-admin"));
        // Removes what an interrupted run with the same process id may have left, since CREATE
        // ROLE fails on an existing name.
        clear();
        run(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'nocr' NOCREATEROLE NOCREATEDB").arg(m_name));
        run(QStringLiteral("GRANT CREATE ON DATABASE %1 TO %2").arg(m_admin.parameters().value(QStringLiteral("dbname")), m_name));
        run(QStringLiteral("GRANT %1 TO CURRENT_USER").arg(m_name));
    }
    ~RestrictedLogin()
    {
        clear();
        m_db.close();
        // Qt wants no handle on a connection left when it is removed, so the member is replaced by
        // an empty one first.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name + QStringLiteral("-admin"));
    }

    // Builds the conninfo of the administrator's server and database but with the restricted user,
    // falling back to port 5432 when none was given.
    QStringList serverArguments() const
    {
        const QMap<QString, QString>& p = m_admin.parameters();
        return {QStringLiteral("--db"),
                QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=nocr")
                    .arg(p.value(QStringLiteral("host")), p.value(QStringLiteral("port"), QStringLiteral("5432")),
                         p.value(QStringLiteral("dbname")), m_name),
                QStringLiteral("--schema"), m_schema};
    }
    // For process 4321 this is tarvel_nocr_4321_s_client. It has to equal the role name the server
    // uses for the schema, or the prepared role would not help it.
    QString clientRole() const { return m_schema.toLower() + QStringLiteral("_client"); }

    // What an administrator does for such a login: the client role, granted to it.
    void prepareClientRole()
    {
        run(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(clientRole()));
        run(QStringLiteral("GRANT %1 TO %2").arg(clientRole(), m_name));
    }
    void dropClientRole()
    {
        // The test's role must be a member before it may drop what the client role owns. DROP
        // OWNED also takes back its privileges, without which PostgreSQL refuses to drop the role.
        run(QStringLiteral("GRANT %1 TO CURRENT_USER").arg(clientRole()));
        run(QStringLiteral("DROP OWNED BY %1").arg(clientRole()));
        run(QStringLiteral("DROP ROLE %1").arg(clientRole()));
    }
    int tableCount()
    {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = ?"));
        q.addBindValue(m_schema);
        // A failed query gives -1, so it cannot pass for a schema without tables.
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }

private:
    void run(const QString& sql)
    {
        QSqlQuery q(m_db);
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    // Errors are ignored on purpose of the first call, when the roles usually do not exist and
    // DROP OWNED, which has no IF EXISTS, fails. The schema goes first, as it may hold objects of
    // both roles.
    void clear()
    {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_schema));
        for (const QString& role : {clientRole(), m_name}) {
            q.exec(QStringLiteral("DROP OWNED BY %1").arg(role));
            q.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
        }
        q.exec(QStringLiteral("REVOKE CREATE ON DATABASE %1 FROM %2").arg(m_admin.parameters().value(QStringLiteral("dbname")), m_name));
    }

    DatabaseUrl m_admin;
    QString m_name;
    QString m_schema;
    QSqlDatabase m_db;
};

} // namespace

// Takes one login through three states in order: no client role, a role prepared by an
// administrator, and tables whose role has gone. Each step builds on what the one before left in
// the database.
TEST(AppServerTest, LoginWithoutCreateRoleFailsWithTheReasonUnlessAnAdministratorPreparedTheRole)
{
    const QString pg = qEnvironmentVariable("TARVEL_TEST_PG");
    if (pg.isEmpty())
        GTEST_SKIP() << "TARVEL_TEST_PG is not set";
    RestrictedLogin restricted(pg);
    const QStringList db = restricted.serverArguments();

    // Without the right, the schema is not made at all and the reason is printed.
    QByteArray output;
    EXPECT_EQ(AppServerProcess::run(db + QStringList{QStringLiteral("--init-db")}, &output), 1) << output.constData();
    EXPECT_TRUE(output.contains("permission denied to create role")) << output.constData();
    EXPECT_TRUE(output.contains("CREATEROLE")) << output.constData();
    // Zero and not -1 shows that the query ran and that the failed setup left no tables behind.
    EXPECT_EQ(restricted.tableCount(), 0);

    // With the role prepared and granted by an administrator the same login sets up the
    // schema and serves.
    restricted.prepareClientRole();
    ASSERT_EQ(AppServerProcess::run(db + QStringList{QStringLiteral("--init-db")}, &output), 0) << output.constData();
    EXPECT_GT(restricted.tableCount(), 0);
    {
        // The block ends this server before the client role is taken away, so the last step starts
        // a new process against the changed database.
        AppServerProcess server(db);
        ASSERT_TRUE(server.waitListening()) << server.log().constData();
        RemoteAppServer client(std::make_shared<HttpTransport>(QUrl(server.url())));
        ASSERT_EQ(login(client), 0);
        EXPECT_GT(courseRecords(client).rows.rowCount(), 0);
        server.signal(SIGTERM);
        EXPECT_EQ(server.waitExit(), 0);
    }

    // Tables without the client role, which the login cannot make: the server does not
    // start listening on a database where every client statement would fail.
    restricted.dropClientRole();
    AppServerProcess server(db);
    // Returns as soon as the process ends, without using up the time limit; the exit code and the
    // log then tell why it ended.
    EXPECT_FALSE(server.waitListening());
    EXPECT_EQ(server.waitExit(), 1);
    EXPECT_TRUE(server.log().contains("permission denied to create role")) << server.log().constData();
}
