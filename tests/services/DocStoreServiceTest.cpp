// tarvel-docstore through the wire, as a client that does not play by the rules would
// call it: every malformed request gets a SOAP fault (or the HTTP layer's refusal) and
// leaves nothing behind; plain SOAP with base64 works like MTOM; two clients at once.
#include "docservice/TMTOMDBStoreNativeObject.h"
#include "support/DocStoreProcess.h"

#include <QDir>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QXmlStreamReader>

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Talks to a freshly started tarvel-docstore process over HTTP and checks its answers against the
// rows and files it leaves. The small builders put together envelopes, headers and bodies as raw
// text, so a test can break a single rule and leave the rest correct; post() sends the result and
// faultOf() reads the refusal. Where a correct client is needed, the tests use
// TMTOMDBStoreNativeObject, which also shows that both ways reach the same data. The last test
// needs no running service and checks the exit codes and messages of the command line.
struct Answer {
    // Stays 0 when no HTTP answer arrived, for example on a refused connection, so a comparison
    // with a real status fails.
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

// Sends one request and waits for its answer in a local event loop. The method is free, so a test
// can send a GET with the same helper.
Answer post(const QString& url, const QByteArray& contentType, const QByteArray& body, const QByteArray& method = "POST")
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply* reply = manager.sendCustomRequest(request, method, body);
    QEventLoop loop;
    // Connected before the loop starts. The reply finishes through the event loop, so the signal
    // cannot be missed between these two lines.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    a.body = reply->readAll();
    delete reply;
    return a;
}

// The fault's code and reason text.
QPair<QString, QString> faultOf(const QByteArray& xml)
{
    // Elements are matched by local name, whatever their prefix. If a fault held several Value
    // elements, the last would win. On XML that cannot be read the loop ends with the error, and
    // what was not found stays empty.
    QXmlStreamReader r(xml);
    QString code, reason;
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement) {
            if (r.name() == u"Value")
                code = r.readElementText();
            else if (r.name() == u"Text")
                reason = r.readElementText();
        }
    }
    return {code, reason};
}

// A null header leaves the Header element out altogether, while an empty but non-null one would
// produce an empty element. Passing {} gives the first.
QByteArray envelope(const QByteArray& header, const QByteArray& body)
{
    return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\">"
        + (header.isNull() ? QByteArray() : "<s:Header>" + header + "</s:Header>") + "<s:Body>" + body + "</s:Body></s:Envelope>";
}

// The value goes in unescaped, so it must already be valid XML text. Quotes are fine in element
// content; a plain < or & would break the envelope.
QByteArray h(const char* name, const QByteArray& value)
{
    return QByteArray("<") + name + " xmlns=\"Vexmoor.MTOM.Documentation\">" + value + "</" + name + ">";
}

// The full set of headers for an upload to company 4. With an empty GUID the service starts a new
// group and answers with its identifier.
QByteArray uploadHeader(const QByteArray& file, const QByteArray& guid = {})
{
    return h("EMPRESA", "4") + h("TABLA", "BI_ZELCU") + h("PROGRAMA", "KBiZelcu") + h("LLAVE", "") + h("FILE", file) + h("TIPO", "1")
        + h("GUID", guid);
}

// The argument is inserted as it stands, which lets a test put an xop:Include element where the
// base64 would be.
QByteArray uploadBody(const QByteArray& base64)
{
    return "<LoadFileOnNativeStorageBrisol xmlns=\"Vexmoor.MTOM.Documentation\"><P_ObjectFileSOAP>" + base64
        + "</P_ObjectFileSOAP></LoadFileOnNativeStorageBrisol>";
}

// Counts the rows by opening the SQLite file directly, without going through the service. It
// returns -1 if the file cannot be opened or the query fails, so a test that expects 0 does not
// pass by accident.
int rowsIn(const QString& suitePath, const QString& table)
{
    int n = -1;
    {
        // The inner block destroys the connection and the query before removeDatabase(), which
        // needs every user of the connection gone. The name "rows" is then free for the next call.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rows"));
        db.setDatabaseName(suitePath);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) && q.next())
                n = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rows"));
    return n;
}

// Starts a service of its own for each test, with its own suite database, so the row counts begin
// at zero. The file limit of 2 MiB keeps the oversized request in the tests small.
class DocStoreService : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(docstore.start()) << qPrintable(docstore.lastError()); }
    DocStoreProcess docstore{{.suiteDatabase = true, .extraArguments = {QStringLiteral("--max-file-mib"), QStringLiteral("2")}}};
};

// Sends a list of requests with one defect each and expects the same refusal every time: status
// 400, a SOAP content type and a sender fault whose text names the defect.
TEST_F(DocStoreService, MalformedRequestsGetASenderFaultAndChangeNothing)
{
    const QByteArray soap = "application/soap+xml; charset=utf-8";
    // A correct operation that needs just the headers EMPRESA and GUID. The cases about headers
    // reuse it, so the header is all that can be wrong.
    const QByteArray list = "<ViewListOfAttachments xmlns=\"Vexmoor.MTOM.Documentation\"/>";
    // what labels the case in a failure message; reason is a fragment that the fault text must
    // contain, so the rest of the wording may vary.
    struct Case {
        const char* what;
        QByteArray contentType;
        QByteArray body;
        const char* reason;
    };
    // A case should have one defect only, or another check may answer first with a different
    // reason. The program case, for example, takes a correct upload and lengthens KBiZelcu from 8
    // characters to 10.
    const QList<Case> cases{
        {"not XML", soap, "hello", "not well-formed"},
        {"truncated XML", soap, envelope(h("EMPRESA", "4"), "<ViewListOf"), "not well-formed"},
        {"SOAP 1.1 envelope", soap, "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body/></e:Envelope>",
         "not a SOAP 1.2 envelope"},
        {"no body", soap, "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"/>", "no body"},
        {"operation in another namespace", soap, envelope({}, "<ViewListOfAttachments xmlns=\"urn:other\"/>"), "not in the namespace"},
        {"unknown operation", soap, envelope({}, "<MigrateFileOnNativeStorage xmlns=\"Vexmoor.MTOM.Documentation\"/>"),
         "not offered"},
        {"header missing", soap, envelope(h("EMPRESA", "4"), list), "GUID is missing"},
        {"header twice", soap, envelope(h("EMPRESA", "4") + h("EMPRESA", "5") + h("GUID", ""), list), "given twice"},
        {"header of another group", soap, envelope(h("EMPRESA", "4") + h("GUID", "") + h("KEY", "1"), list), "does not belong"},
        {"header in no namespace", soap, envelope("<EMPRESA>4</EMPRESA><GUID/>", list), "not in the namespace"},
        {"company not a number", soap, envelope(h("EMPRESA", "4; DROP TABLE GN_ADJUN") + h("GUID", ""), list), "whole number"},
        {"company out of range", soap, envelope(h("EMPRESA", "70000") + h("GUID", ""), list), "whole number"},
        {"identifier not a GUID", soap, envelope(h("EMPRESA", "4") + h("GUID", "' OR '1'='1"), list), "not an identifier"},
        {"file name with a folder", soap, envelope(uploadHeader("../../x"), uploadBody("eA==")), "names a folder"},
        {"program too long", soap, envelope(uploadHeader("a.txt").replace("KBiZelcu", "KBiZelcuXX"), uploadBody("eA==")),
         "longer than 8"},
        {"upload without file", soap, envelope(uploadHeader("a.txt"), "<LoadFileOnNativeStorageBrisol xmlns=\"Vexmoor.MTOM.Documentation\"/>"),
         "needs the file"},
        {"file not base64", soap, envelope(uploadHeader("a.txt"), uploadBody("***")), "not valid base64"},
        {"action of another operation", soap + "; action=\"Vexmoor.MTOM.Documentation/IMTOMServiceManager/DropAllFilesOnNativeStorage\"",
         envelope(h("EMPRESA", "4") + h("GUID", ""), list), "does not match"},
        {"multipart without parts", "multipart/related; boundary=abc", "--abc--\r\n", "cannot be read"},
        {"multipart with a missing part", "multipart/related; boundary=abc; start=\"<r>\"",
         "--abc\r\nContent-ID: <r>\r\nContent-Type: application/xop+xml\r\n\r\n"
             + envelope(uploadHeader("a.txt"), uploadBody("<xop:Include xmlns:xop=\"http://www.w3.org/2004/08/xop/include\" href=\"cid:gone\"/>"))
             + "\r\n--abc--\r\n",
         "not a part"},
    };
    for (const Case& c : cases) {
        // Adds the name of the case to any failure in this round, as the checks below are the same
        // for all of them.
        SCOPED_TRACE(c.what);
        const Answer a = post(docstore.url(), c.contentType, c.body);
        EXPECT_EQ(a.status, 400);
        EXPECT_TRUE(a.contentType.startsWith("application/soap+xml")) << a.contentType.constData();
        const auto [code, reason] = faultOf(a.body);
        // The prefix is part of the text compared, so the service must bind the SOAP namespace to
        // "s" in its answer.
        EXPECT_EQ(code, QStringLiteral("s:Sender"));
        EXPECT_TRUE(reason.contains(QLatin1String(c.reason))) << qPrintable(reason);
    }
    // Checked once after all the cases: a single request that stored something before it was
    // refused is enough to fail here.
    EXPECT_EQ(rowsIn(docstore.suiteDatabasePath(), QStringLiteral("GN_RADJU")), 0);
    EXPECT_EQ(rowsIn(docstore.suiteDatabasePath(), QStringLiteral("GN_ADJUN")), 0);
    EXPECT_TRUE(QDir(docstore.root() + QStringLiteral("/files")).isEmpty());
}

TEST_F(DocStoreService, TheHttpLayerBoundsRequests)
{
    // Over the bound (2 MiB file + 1 MiB of envelope): refused before it is read.
    const Answer big = post(docstore.url(), "application/soap+xml", QByteArray(4 * 1024 * 1024, 'x'));
    // The body of 4 MiB is above the limit of 3 MiB, so the size decides before the content, which
    // is not XML either.
    EXPECT_EQ(big.status, 413);
    EXPECT_EQ(post(docstore.url(), "application/json", "{}").status, 415);
    // Only the path differs from a normal request, so the 404 comes from the path and not from the
    // type or the body.
    EXPECT_EQ(post(docstore.url().replace(QStringLiteral("/documentos"), QStringLiteral("/etc/passwd")), "application/soap+xml", "x").status,
              404);
    EXPECT_EQ(post(docstore.url(), "application/soap+xml", {}, "GET").status, 405);
    // Still serving.
    TMTOMDBStoreNativeObject s(docstore.url());
    // A correct client call after the refusals shows that none of them stopped the process.
    EXPECT_EQ(s.IsServiceOnline().CODIGO_SALIDA, 0) << qPrintable(s.Salida.DESCRIPCION_SALIDA);
}

// Uploads a file as base64 inside a plain envelope, finds it with the regular client, and
// downloads it again as plain SOAP.
TEST_F(DocStoreService, PlainSoapWithBase64WorksLikeMtom)
{
    const Answer up = post(docstore.url(), "application/soap+xml; charset=utf-8",
                           envelope(uploadHeader("plano.txt"), uploadBody(QByteArray("contenido plano").toBase64())));
    ASSERT_EQ(up.status, 200) << up.body.constData();
    EXPECT_TRUE(up.contentType.startsWith("application/soap+xml"));
    // The answer to an upload carries the group's identifier in DESCRIPCION_SALIDA.
    QXmlStreamReader r(up.body);
    QString guid;
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == u"DESCRIPCION_SALIDA")
            guid = r.readElementText();
    // 36 characters is a GUID without braces: 32 hexadecimal digits and 4 hyphens. An error text
    // in the same element would almost surely have another length.
    ASSERT_EQ(guid.size(), 36) << up.body.constData();

    TMTOMDBStoreNativeObject s(docstore.url());
    // The company must be the one in uploadHeader(), since it is part of the key together with the
    // identifier.
    s.KeyHeaderAtachment = {4, guid};
    const QList<TAttachmentInfo> files = TMTOMDBStoreNativeObject::ParseAttachmentList(s.ViewListOfAttachments().DESCRIPCION_SALIDA);
    ASSERT_EQ(files.size(), 1);
    const Answer got = post(docstore.url(), "application/soap+xml",
                            envelope(h("EMPRESA", "4") + h("KEY", QByteArray::number(files[0].RAD_CONT)) + h("CURRENT", "1"),
                                     "<GetFileFromNativeStorage xmlns=\"Vexmoor.MTOM.Documentation\"/>"));
    ASSERT_EQ(got.status, 200);
    // A plain request gets the content as base64 in the envelope itself, not as a separate part.
    EXPECT_TRUE(got.body.contains(QByteArray("contenido plano").toBase64())) << got.body.constData();
}

// Two threads upload ten files each at the same moment. Each must end up with one group, numbered
// from 1 without gaps, and with its own contents in it.
TEST_F(DocStoreService, TwoClientsAtOnceGetGroupsAndNumbersOfTheirOwn)
{
    constexpr int kEach = 10;
    // Failures are counted while the threads run and asserted after the join, so no assertion has
    // to stop a worker halfway. The counter is atomic because both threads add to it.
    std::atomic<int> failures{0};
    // Each thread writes only its own element, and they are read after the join, so no lock is
    // needed.
    QStringList guids[2];
    auto work = [&](int who) {
        // Created inside the worker, so the threads share no client object.
        TMTOMDBStoreNativeObject s(docstore.url());
        QString guid;
        for (int i = 0; i < kEach; ++i) {
            // The identifier is empty for the first file, which opens the group. From the second
            // file on it holds the one returned, so all ten go to the same group.
            s.KeyAtachInfo = {4, QStringLiteral("BI_ZELCU"), QStringLiteral("KBiZelcu"), {}, QStringLiteral("f%1.txt").arg(i), 1, guid};
            // Length and letter together identify a file: worker 1 sends 10003 times 'b' for i =
            // 3. A file swapped between clients or between numbers would show up in the comparison
            // below.
            const T_SALIDA a = s.LoadFileOnNativeStorage(QByteArray(10000 + i, char('a' + who)));
            if (a.CODIGO_SALIDA != 0)
                ++failures;
            guid = a.DESCRIPCION_SALIDA;
        }
        guids[who] << guid;
    };
    std::thread other([&] { work(1); });
    work(0);
    other.join();
    EXPECT_EQ(failures.load(), 0);
    ASSERT_EQ(guids[0].size(), 1);
    ASSERT_EQ(guids[1].size(), 1);
    EXPECT_NE(guids[0].first(), guids[1].first());
    // One group row for each client, and 2 * 10 = 20 attachment rows.
    EXPECT_EQ(rowsIn(docstore.suiteDatabasePath(), QStringLiteral("GN_RADJU")), 2);
    EXPECT_EQ(rowsIn(docstore.suiteDatabasePath(), QStringLiteral("GN_ADJUN")), 2 * kEach);
    for (int who = 0; who < 2; ++who) {
        TMTOMDBStoreNativeObject s(docstore.url());
        s.KeyHeaderAtachment = {4, guids[who].first()};
        const QList<TAttachmentInfo> files = TMTOMDBStoreNativeObject::ParseAttachmentList(s.ViewListOfAttachments().DESCRIPCION_SALIDA);
        ASSERT_EQ(files.size(), kEach);
        for (int i = 0; i < kEach; ++i) {
            // The list must come in upload order with numbers 1 to 10. Numbers handed out across
            // both groups would leave gaps here.
            EXPECT_EQ(files[i].ADJ_CONT, i + 1);
            s.KeyDetailAtachment = {4, files[i].RAD_CONT, quint32(files[i].ADJ_CONT)};
            EXPECT_EQ(s.GetFileFromNativeStorage(), QByteArray(10000 + i, char('a' + who)));
        }
    }
}

// Runs the program to its end with different arguments. The exit code tells the outcomes apart: 0
// for help and version, 2 for an option it does not accept, and 1 when the options are good but
// the start fails.
TEST(DocStoreCommandLine, HelpVersionAndBadOptions)
{
    QByteArray out;
    EXPECT_EQ(DocStoreProcess::run({QStringLiteral("--help")}, &out), 0);
    EXPECT_TRUE(out.contains("--root")) << out.constData();
    EXPECT_TRUE(out.contains("--suite-db"));
    EXPECT_EQ(DocStoreProcess::run({QStringLiteral("--version")}, &out), 0);
    EXPECT_TRUE(out.startsWith("tarvel-docstore ")) << out.constData();
    struct Bad {
        QStringList args;
        const char* message;
    };
    // The numeric cases sit just outside their ranges: 257 workers with a maximum of 256, and file
    // limits of 0 and 1025 MiB for a range of 1 to 1024. The two schema cases differ: one has a
    // name that is not plain, the other a plain name with a SQLite database.
    for (const Bad& b : {Bad{{QStringLiteral("--listen"), QStringLiteral("nowhere")}, "--listen takes host:port"},
                         Bad{{QStringLiteral("--max-file-mib"), QStringLiteral("0")}, "--max-file-mib takes"},
                         Bad{{QStringLiteral("--path"), QStringLiteral("documentos")}, "--path takes"},
                         Bad{{QStringLiteral("--stamp-user"), QStringLiteral("ninecharsx")}, "--stamp-user takes"},
                         Bad{{QStringLiteral("--suite-db"), QStringLiteral("dbname=tarvel"), QStringLiteral("--suite-schema"),
                              QStringLiteral("x; DROP TABLE GN_RADJU")},
                             "--suite-schema takes a plain name"},
                         Bad{{QStringLiteral("--suite-db"), QStringLiteral("sqlite:/tmp/x.db"), QStringLiteral("--suite-schema"),
                              QStringLiteral("tarvel")},
                             "--suite-schema needs a PostgreSQL --suite-db"},
                         Bad{{QStringLiteral("--workers"), QStringLiteral("257")}, "--workers takes 1 to 256, not '257'"},
                         Bad{{QStringLiteral("--max-file-mib"), QStringLiteral("1025")}, "--max-file-mib takes 1 to 1024, not '1025'"},
                         Bad{{QStringLiteral("extra")}, "unexpected argument"}}) {
        EXPECT_EQ(DocStoreProcess::run(b.args, &out), 2) << out.constData();
        EXPECT_TRUE(out.contains(b.message)) << out.constData();
    }
    // A suite database without the attachment tables stops the start.
    QTemporaryDir dir;
    // Port 0 lets the system pick a free port, so the start cannot fail because a port is taken.
    // The SQLite file is in a new temporary folder and has no tables, which leaves the missing
    // table as the reason for the exit.
    EXPECT_EQ(DocStoreProcess::run({QStringLiteral("--root"), dir.filePath(QStringLiteral("r")), QStringLiteral("--listen"),
                                    QStringLiteral("127.0.0.1:0"), QStringLiteral("--suite-db"),
                                    QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("empty.db"))},
                                   &out),
              1);
    EXPECT_TRUE(out.contains("has no table GN_RADJU")) << out.constData();
}

} // namespace
