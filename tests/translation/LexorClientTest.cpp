// The translation service client as the language start-up meets it: the SOAP requests it
// sends (HTTP head, element names, namespaces and order) read back by a recording peer,
// the answers of the real tarvel-translation (started by the test), and the failures: a
// service that is down, silent, answers garbage, a fault, too many bytes; definitions of
// 5 MiB, malformed JSON, and a text mapped to an empty one.
#include "support/TranslationProcess.h"
#include "translation/LexorProtocol.h"
#include "translation/TKLngDefi.h"
#include "translation/TLEXORClientObject.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWidget>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// A loopback peer that records each request and answers it with canned bytes (or keeps
// the connection open without a word).
class RecordingPeer : public QTcpServer {
public:
    // The answer is fixed for the peer's whole life and sent to each complete request. A silent
    // peer still records the request but leaves the client to run into its time limit.
    explicit RecordingPeer(QByteArray answer, bool silent = false) : m_answer(std::move(answer)), m_silent(silent)
    {
        // Port 0 lets the system choose a free port, which url() then reads back from the server.
        listen(QHostAddress::LocalHost, 0);
        // The peer lives on the test's own thread, so these handlers run only while the client's
        // call processes events as it waits.
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request can arrive in several pieces, so bytes are gathered until the head
                    // and the whole body are there. The buffer belongs to the peer and not to the
                    // socket, so requests have to come one after another.
                    m_buffer += socket->readAll();
                    const qsizetype end = m_buffer.indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    // The lower-case copy serves only to find the header in any spelling. It is as
                    // long as the buffer, so the position fits both.
                    const qsizetype at = m_buffer.toLower().indexOf("content-length:");
                    // The number stands between the 15 characters of "content-length:" and the
                    // next CR: "Content-Length: 412" gives " 412", trimmed to 412. Without the
                    // header the body counts as empty.
                    const qsizetype length =
                        at < 0 ? 0 : m_buffer.mid(at + 15, m_buffer.indexOf('\r', at) - at - 15).trimmed().toLongLong();
                    // The 4 is the blank line's CR LF CR LF between head and body.
                    if (m_buffer.size() < end + 4 + length)
                        return;
                    requests << m_buffer;
                    // Emptied before answering, so that the next request starts from nothing.
                    m_buffer.clear();
                    if (m_silent)
                        return;
                    socket->write(m_answer);
                    // Qt closes the connection only after the pending bytes are written, so a
                    // large answer is not cut short.
                    socket->disconnectFromHost();
                });
                // The sockets are children of the server; this frees each one as soon as its
                // connection ends rather than with the peer.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/lexor").arg(serverPort()); }
    QList<QByteArray> requests;

private:
    QByteArray m_answer;
    bool m_silent;
    QByteArray m_buffer;
};

// Builds a whole answer whose length header matches the body. The close header agrees with the
// peer, which hangs up after each answer.
QByteArray httpAnswer(const QByteArray& body, const QByteArray& status = "200 OK")
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
}

// One recorded request, taken apart so that its head and its XML can be compared separately.
struct SentRequest {
    QByteArray head;
    QString operation;
    QString operationNamespace;
    // Each child of the operation element as "{namespace}name=text" (arrays: their items).
    QStringList fields;
};

// Walks the XML by position: Envelope, then Body as its first child, then the operation. It uses
// EXPECT throughout because gtest's ASSERT macros need a function that returns void, so a
// malformed request still gives a result with whatever was read.
SentRequest parse(const QByteArray& raw)
{
    SentRequest out;
    const qsizetype end = raw.indexOf("\r\n\r\n");
    out.head = raw.left(end);
    QXmlStreamReader r(raw.mid(end + 4));
    EXPECT_TRUE(r.readNextStartElement());
    EXPECT_EQ(r.name(), u"Envelope");
    EXPECT_EQ(r.namespaceUri(), lexor::kSoapNamespace);
    EXPECT_TRUE(r.readNextStartElement());
    EXPECT_EQ(r.name(), u"Body");
    EXPECT_TRUE(r.readNextStartElement());
    out.operation = r.name().toString();
    out.operationNamespace = r.namespaceUri().toString();
    // The loop ends at the operation's end tag. That works only if each child is read to its own
    // end, which readElementText() or the inner loop takes care of.
    while (r.readNextStartElement()) {
        const QString field = QStringLiteral("{%1}%2").arg(r.namespaceUri(), r.name());
        if (r.name() == u"pDataIN") {
            QStringList items;
            while (r.readNextStartElement()) {
                // The attribute is copied first, because readElementText() below moves the reader
                // off the start tag. The value is kept as written, prefix included, so "b:int" is
                // compared letter by letter.
                const QString type = r.attributes().value(lexor::kXsiNamespace, QStringLiteral("type")).toString();
                items << QStringLiteral("{%1}%2[%3]=%4").arg(r.namespaceUri(), r.name(), type, r.readElementText());
            }
            out.fields << field + QLatin1Char('=') + items.join(QLatin1Char(','));
        } else {
            out.fields << field + QLatin1Char('=') + r.readElementText();
        }
    }
    EXPECT_FALSE(r.hasError()) << qPrintable(r.errorString());
    return out;
}

// Prefixes for the expected fields, in the "{namespace}name" form that parse() produces.
const QString kTns = QStringLiteral("{http://tarvel.localhost/lexor/}");
const QString kArr = QStringLiteral("{http://schemas.microsoft.com/2003/10/Serialization/Arrays}anyType");

TEST(LexorRequests, EachOperationSendsTheContractsElementsInOrder)
{
    // Each case names an operation, makes the call and lists the elements expected, in order. The
    // misspelt operation name is part of the contract and has to match letter by letter.
    const struct {
        const char* operation;
        std::function<void(TLEXORClientObject&)> call;
        QStringList fields;
    } cases[] = {
        {"GetEspecificactionByLenguage",
         [](TLEXORClientObject& c) {
             QVariantList out;
             QString error;
             c.Especificacion({2, QStringLiteral("KBiZelcu")}, out, error);
         },
         {kTns + QStringLiteral("LangId=2"), kTns + QStringLiteral("ProgramId=KBiZelcu")}},
        {"Translate",
         [](TLEXORClientObject& c) {
             // One value of each kind: int, string, double, boolean and an invalid QVariant, which
             // is sent as an item without type or text and so reads back as "[]=". The string
             // holds & and <, which must be escaped on the way and come back unchanged.
             QVariantList out;
             QString error;
             c.Traducir({2, QStringLiteral("Año & <más>"), 1.5, true, QVariant()}, out, error);
         },
         {kTns + QStringLiteral("pDataIN=") + kArr + QStringLiteral("[b:int]=2,") + kArr + QStringLiteral("[b:string]=Año & <más>,")
          + kArr + QStringLiteral("[b:double]=1.5,") + kArr + QStringLiteral("[b:boolean]=true,") + kArr + QStringLiteral("[]=")}},
        {"Diccionario",
         [](TLEXORClientObject& c) {
             QVariantList out;
             QString error;
             c.Diccionario({2, QStringLiteral("KBiZelcu")}, out, error);
         },
         {kTns + QStringLiteral("pDataIN=") + kArr + QStringLiteral("[b:int]=2,") + kArr + QStringLiteral("[b:string]=KBiZelcu")}},
        {"TranslateByAPI",
         [](TLEXORClientObject& c) { c.TranslateByAPI(QStringLiteral("Nombre"), QStringLiteral("1"), QStringLiteral("2")); },
         {kTns + QStringLiteral("Text=Nombre"), kTns + QStringLiteral("Source=1"), kTns + QStringLiteral("Target=2")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        // "<x/>" is no valid answer, so the call itself fails; only the request it sent matters
        // here. A new peer for each case keeps the recordings apart.
        RecordingPeer peer(httpAnswer("<x/>"));
        TLEXORClientObject client(peer.url());
        c.call(client);
        // Exactly one request: the client neither asks for a description of the service first nor
        // tries again after the bad answer.
        ASSERT_EQ(peer.requests.size(), 1);
        const SentRequest sent = parse(peer.requests.first());
        EXPECT_TRUE(sent.head.startsWith("POST /lexor HTTP/1.1\r\n")) << sent.head.constData();
        EXPECT_TRUE(sent.head.contains("\r\nContent-Type: text/xml; charset=utf-8")) << sent.head.constData();
        // The action is the namespace, the contract's name and the operation, within double
        // quotes.
        EXPECT_TRUE(sent.head.contains(QByteArray("\r\nSOAPAction: \"http://tarvel.localhost/lexor/IKWsLexor/") + c.operation + "\""))
            << sent.head.constData();
        EXPECT_EQ(sent.operation, QLatin1String(c.operation));
        EXPECT_EQ(sent.operationNamespace, QStringLiteral("http://tarvel.localhost/lexor/"));
        EXPECT_EQ(sent.fields, c.fields);
    }
}

// A definitions folder of the test's own: ROOT/<language>/<PROGRAM>.json and marco/*.json.
class Definitions {
public:
    // Writes one definition at a path such as "2/KBiZelcu.json". A failed ASSERT leaves only this
    // function, not the test that called it.
    void put(const QString& relative, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(relative);
        // The language and marco folders are made on demand, since opening a file for writing does
        // not create its folder.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Builds the JSON the service reads: a section "texto", and "campo" when there are fields,
    // each with an array "traducciones" of original and traducido pairs.
    static QByteArray pairs(const QList<std::pair<QString, QString>>& texts, const QList<std::pair<QString, QString>>& fields = {})
    {
        auto section = [](const QList<std::pair<QString, QString>>& list) {
            QJsonArray a;
            for (const auto& [o, t] : list)
                a.append(QJsonObject{{QStringLiteral("original"), o}, {QStringLiteral("traducido"), t}});
            return QJsonObject{{QStringLiteral("traducciones"), a}};
        };
        QJsonObject doc{{QStringLiteral("texto"), section(texts)}};
        if (!fields.isEmpty())
            doc.insert(QStringLiteral("campo"), section(fields));
        return QJsonDocument(doc).toJson();
    }
    QString root() const { return m_dir.path(); }

private:
    // The folder is deleted with this object. The tests declare it before the process that serves
    // it, so it is destroyed after that process.
    QTemporaryDir m_dir;
};

TEST(LexorService, AnswersTheClientsOperationsFromTheFolder)
{
    Definitions defs;
    defs.put(QStringLiteral("2/marco/formas.json"), Definitions::pairs({{QStringLiteral("Cancelar"), QStringLiteral("Cancel")},
                                                                         {QStringLiteral("Nombre"), QStringLiteral("Name (framework)")}}));
    defs.put(QStringLiteral("2/KBiZelcu.json"), Definitions::pairs({{QStringLiteral("Nombre"), QStringLiteral("Name")},
                                                                     {QStringLiteral("Vacío"), QStringLiteral("  ")}},
                                                                    {{QStringLiteral("NOM_CURS"), QStringLiteral("Course")}}));
    TranslationProcess lexor(defs.root());
    ASSERT_TRUE(lexor.start()) << qPrintable(lexor.lastError());
    TLEXORClientObject client(lexor.url());
    QVariantList out;
    QString error;

    // The program's name is matched without regard to case; the framework's pairs come first.
    ASSERT_EQ(client.Especificacion({2, QStringLiteral("kbizelcu")}, out, error), 0) << qPrintable(error);
    ASSERT_EQ(out.size(), 1);
    const QJsonObject document = QJsonDocument::fromJson(out[0].toString().toUtf8()).object();
    const QJsonArray texts = document[QStringLiteral("texto")][QStringLiteral("traducciones")].toArray();
    // Two pairs of the framework and two of the program make four. Position 2 is therefore the
    // program's first pair, Nombre to Name, and the framework's own Nombre stands before it at
    // position 1.
    ASSERT_EQ(texts.size(), 4);
    EXPECT_EQ(texts[0][QStringLiteral("original")].toString(), QStringLiteral("Cancelar"));
    EXPECT_EQ(texts[2][QStringLiteral("traducido")].toString(), QStringLiteral("Name"));
    EXPECT_EQ(document[QStringLiteral("campo")][QStringLiteral("traducciones")].toArray().size(), 1);

    // Applied: the program's pair wins, and a text mapped to blanks keeps its source text.
    TKLngDefi lng;
    lng.setJsonText(out[0].toString());
    // The labels belong to the window, which deletes them and through which translate() reaches
    // them.
    QWidget window;
    auto* name = new QLabel(QStringLiteral("Nombre"), &window);
    auto* empty = new QLabel(QStringLiteral("Vacío"), &window);
    // " cancelar " still finds "Cancelar": case and outer blanks do not count, and the blanks are
    // not put back around the translation.
    auto* cancel = new QLabel(QStringLiteral(" cancelar "), &window);
    lng.translate(&window);
    EXPECT_EQ(name->text(), QStringLiteral("Name"));
    EXPECT_EQ(empty->text(), QStringLiteral("Vacío"));
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));

    // The first two values are the language and the program, the rest are texts. The answer has
    // one entry for each text, in order, and gives back the source where the translation is blank
    // or there is none.
    EXPECT_EQ(client.Traducir({2, QStringLiteral("KBiZelcu"), QStringLiteral(" nombre "), QStringLiteral("Vacío"), QStringLiteral("Otro")},
                              out, error),
              0)
        << qPrintable(error);
    EXPECT_EQ(out, (QVariantList{QStringLiteral("Name"), QStringLiteral("Vacío"), QStringLiteral("Otro")}));
    // The third value names the section. The answer is one flat list in which each original is
    // followed by its translation.
    EXPECT_EQ(client.Diccionario({2, QStringLiteral("KBiZelcu"), QStringLiteral("campo")}, out, error), 0) << qPrintable(error);
    EXPECT_EQ(out, (QVariantList{QStringLiteral("NOM_CURS"), QStringLiteral("Course")}));
    const TLEXORClientObject::TServiceResponse api = client.TranslateByAPI(QStringLiteral("Cancelar"), QStringLiteral("1"), QStringLiteral("2"));
    EXPECT_TRUE(api.ok) << qPrintable(api.error);
    EXPECT_EQ(api.ExitCode, 0);
    EXPECT_EQ(api.Especification, QStringLiteral("Cancel"));
    const TLEXORClientObject::TServiceResponse unknown = client.TranslateByAPI(QStringLiteral("Zzz"), QStringLiteral("1"), QStringLiteral("2"));
    // A text without a translation comes back unchanged, and the exit code 1 is what tells it from
    // a real translation.
    EXPECT_EQ(unknown.ExitCode, 1);
    EXPECT_EQ(unknown.Especification, QStringLiteral("Zzz"));

    // Unknown languages and programs, and names that would leave the folder, are faults.
    const struct {
        // Each input fails for a different reason. "marco" is a folder beside the program files,
        // so it is unknown as a program, while 0 passes as a number and fails for lack of
        // definitions.
        QVariantList input;
        const char* reason;
    } refused[] = {
        {{3, QStringLiteral("KBiZelcu")}, "no definitions for the language 3"},
        {{2, QStringLiteral("KNmContr")}, "no definition of the program KNmContr"},
        {{0, QStringLiteral("KBiZelcu")}, "no definitions for the language 0"},
        {{QStringLiteral("../2"), QStringLiteral("KBiZelcu")}, "is not a positive whole number"},
        {{2, QStringLiteral("../2/KBiZelcu")}, "is not a program code"},
        {{2, QStringLiteral("marco")}, "no definition of the program marco"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(client.Especificacion(c.input, out, error), 1);
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << qPrintable(error);
        // The client puts its own words and the fault code before the service's reason; s:Client
        // marks a mistake in the request.
        EXPECT_TRUE(error.startsWith(QStringLiteral("The translation service refused the request (s:Client)"))) << qPrintable(error);
        // out still held the results of earlier calls; a failure has to replace them with a single
        // invalid value.
        ASSERT_EQ(out.size(), 1);
        EXPECT_FALSE(out[0].isValid());
    }
}

TEST(LexorService, ServesLargeDefinitionsAndRefusesBrokenOnes)
{
    Definitions defs;
    // About 5 MiB of pairs.
    QList<std::pair<QString, QString>> many;
    // i counts from 0 to 59999, so the texts are all different. With Nombre added below there are
    // 60001 pairs, the number expected after loading.
    for (int i = 0; many.size() < 60000; ++i)
        many.append({QStringLiteral("Texto de prueba número %1 con algo más de relleno").arg(i),
                     QStringLiteral("Test text number %1 with some more padding").arg(i)});
    many.append({QStringLiteral("Nombre"), QStringLiteral("Name")});
    const QByteArray big = Definitions::pairs(many);
    // The cases below need a file that is really over 5 MiB, so the test stops here if the pairs
    // come out shorter.
    ASSERT_GT(big.size(), 5 * 1024 * 1024);
    defs.put(QStringLiteral("2/Grande.json"), big);
    // Roto breaks off inside the array and cannot be parsed. Forma is valid JSON, but its "texto"
    // is an array where an object is expected, so it fails one step later.
    defs.put(QStringLiteral("2/Roto.json"), "{\"texto\": {\"traducciones\": [ {\"original\": \"Nombre\", ");
    defs.put(QStringLiteral("2/Forma.json"), "{\"texto\": [\"Nombre\"]}");
    defs.put(QStringLiteral("4/Grande.json"), big);
    TranslationProcess lexor(defs.root());
    ASSERT_TRUE(lexor.start()) << qPrintable(lexor.lastError());
    TLEXORClientObject client(lexor.url());
    QVariantList out;
    QString error;

    // The client keeps its default limits here, which have to let this large answer through.
    ASSERT_EQ(client.Especificacion({2, QStringLiteral("Grande")}, out, error), 0) << qPrintable(error);
    TKLngDefi lng;
    lng.setJsonText(out[0].toString());
    QWidget window;
    auto* name = new QLabel(QStringLiteral("Nombre"), &window);
    lng.translate(&window);
    EXPECT_EQ(name->text(), QStringLiteral("Name"));
    EXPECT_EQ(lng.textoPlano().count(), 60001);

    const struct {
        const char* program;
        const char* reason;
    } broken[] = {{"Roto", "is not valid JSON"}, {"Forma", "is not an object with an array \"traducciones\""}};
    for (const auto& c : broken) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(client.Especificacion({2, QString::fromLatin1(c.program)}, out, error), 1);
        // The request is in order and the stored file is not, so the fault code is s:Server
        // instead of s:Client.
        EXPECT_TRUE(error.startsWith(QStringLiteral("The translation service refused the request (s:Server)"))) << qPrintable(error);
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << qPrintable(error);
        EXPECT_FALSE(error.contains(defs.root())) << "the service's folder is its own: " << qPrintable(error);
    }

    // A definition over the service's bound is refused, not served.
    TranslationProcess bounded(defs.root(), {QStringLiteral("--max-definition-mib"), QStringLiteral("4")});
    ASSERT_TRUE(bounded.start()) << qPrintable(bounded.lastError());
    TLEXORClientObject small(bounded.url());
    // The file exceeds 5 MiB and the bound is 4 MiB, that is 4 × 1024 × 1024 = 4194304 bytes, the
    // figure in the message.
    EXPECT_EQ(small.Especificacion({4, QStringLiteral("Grande")}, out, error), 1);
    EXPECT_TRUE(error.contains(QStringLiteral("larger than the 4194304 bytes"))) << qPrintable(error);
}

TEST(LexorClient, FailuresAreResultOneWithTheReason)
{
    quint16 freePort = 0;
    {
        // The probe only finds a free port. It stops listening at the end of the block, so a
        // connection to that port is refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        freePort = probe.serverPort();
    }
    RecordingPeer garbage(httpAnswer("not xml at all <"));
    // A well-formed envelope that answers Diccionario, while the call below expects the answer to
    // its own operation.
    RecordingPeer wrongAnswer(httpAnswer("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                                         "<DiccionarioResponse xmlns=\"http://tarvel.localhost/lexor/\"/></s:Body></s:Envelope>"));
    RecordingPeer httpError(httpAnswer("<html/>", "502 Bad Gateway"));
    // 3 MiB, above the limit of 2 MiB set on the client below.
    RecordingPeer huge(httpAnswer(QByteArray(3 * 1024 * 1024, 'x')));
    RecordingPeer silent({}, true);
    const struct {
        const char* what;
        QString url;
        const char* reason;
    } cases[] = {
        {"nothing listens", QStringLiteral("http://127.0.0.1:%1/lexor").arg(freePort), "the connection was refused"},
        {"garbage", garbage.url(), "is not well-formed XML"},
        {"another operation's answer", wrongAnswer.url(), "instead of GetEspecificactionByLenguageResponse"},
        {"an HTTP error", httpError.url(), "answered HTTP 502"},
        {"too many bytes", huge.url(), "is larger than 2 MiB"},
        {"no answer", silent.url(), "did not answer within 1 seconds"},
        {"no address", QStringLiteral("ftp://127.0.0.1/lexor"), "is not an http:// or https:// address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TLEXORClientObject client(c.url);
        // The short limit keeps the silent case quick, and it is the "1 seconds" of the expected
        // message.
        client.TimeoutMs = 1000;
        // 2 shifted left by 20 bits is 2097152 bytes, or 2 MiB.
        client.MaxAnswerBytes = qint64(2) << 20;
        QVariantList out;
        QString error;
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(client.Especificacion({2, QStringLiteral("KBiZelcu")}, out, error), 1);
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << qPrintable(error);
        // With a limit of 1000 ms this allows 5000 ms, enough for a slow machine but not for a
        // call that ignores its limit.
        EXPECT_LT(clock.elapsed(), 3 * client.TimeoutMs + 2000);
        ASSERT_EQ(out.size(), 1);
        EXPECT_FALSE(out[0].isValid());
        // Traducir fails with the same result 1 but leaves the list empty, where Especificacion
        // leaves one invalid value. Callers cannot treat the two alike.
        EXPECT_EQ(client.Traducir({2}, out, error), 1);
        EXPECT_TRUE(out.isEmpty());
    }
}

TEST(LexorClient, AnAnswerWithAnotherExitCodeGivesNoDefinition)
{
    RecordingPeer peer(httpAnswer("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                                  "<GetEspecificactionByLenguageResponse xmlns=\"http://tarvel.localhost/lexor/\">"
                                  "<GetEspecificactionByLenguageResult xmlns:a=\"http://schemas.datacontract.org/2004/07/Lexor.Common\">"
                                  "<a:Especification>{\"texto\":{}}</a:Especification><a:ExitCode>3</a:ExitCode>"
                                  "</GetEspecificactionByLenguageResult></GetEspecificactionByLenguageResponse></s:Body></s:Envelope>"));
    TLEXORClientObject client(peer.url());
    QVariantList out;
    QString error;
    // The exchange itself worked, so the result is 0 and there is no error text. The exit code 3
    // shows only in the invalid value, which a caller therefore has to check before using the
    // definition, even though the answer carried some text.
    EXPECT_EQ(client.Especificacion({2, QStringLiteral("KBiZelcu")}, out, error), 0);
    EXPECT_TRUE(error.isEmpty());
    ASSERT_EQ(out.size(), 1);
    EXPECT_FALSE(out[0].isValid());
}

// The status line and body of one raw HTTP exchange.
QByteArray rawExchange(quint16 port, const QByteArray& request)
{
    // Goes round the client to send bytes it would not produce. The reading stops when the service
    // hangs up or stays quiet for five seconds, which is why post() asks for the connection to be
    // closed.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // No connection gives an empty answer, which then fails the caller's check of the status line.
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(request);
    QByteArray answer;
    while (socket.waitForReadyRead(5000))
        answer += socket.readAll();
    return answer;
}

// Builds a raw request with a correct length for any body. Without an action the header is left
// out, and the cases that do so still reach the checks of the XML.
QByteArray post(const QByteArray& body, const QByteArray& action = {}, const QByteArray& type = "text/xml; charset=utf-8")
{
    QByteArray r = "POST /lexor HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Type: " + type + "\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n";
    if (!action.isEmpty())
        r += "SOAPAction: \"" + action + "\"\r\n";
    return r + "\r\n" + body;
}

TEST(LexorService, RefusesWhatIsNoRequestOfItsContract)
{
    Definitions defs;
    defs.put(QStringLiteral("2/KBiZelcu.json"), Definitions::pairs({{QStringLiteral("Nombre"), QStringLiteral("Name")}}));
    TranslationProcess lexor(defs.root());
    ASSERT_TRUE(lexor.start()) << qPrintable(lexor.lastError());
    const QByteArray env = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>";
    const QByteArray end = "</s:Body></s:Envelope>";
    const QByteArray get = "<GetEspecificactionByLenguage xmlns=\"http://tarvel.localhost/lexor/\"><LangId>2</LangId>"
                           "<ProgramId>KBiZelcu</ProgramId></GetEspecificactionByLenguage>";
    const struct {
        // An empty "says" is contained in any answer, so for 413 and 415 only the status is
        // checked.
        const char* what;
        QByteArray request;
        const char* status;
        const char* says;
    } cases[] = {
        {"not XML", post("<<<"), "500", "not well-formed XML"},
        {"a SOAP 1.2 envelope", post("<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"/>"), "500", "not a SOAP 1.1 envelope"},
        {"an operation it does not offer", post(env + "<Borrar xmlns=\"http://tarvel.localhost/lexor/\"/>" + end), "500", "not offered"},
        {"an operation outside the namespace", post(env + "<Translate/>" + end), "500", "is not in the namespace"},
        {"an action of another operation", post(env + get + end, "http://tarvel.localhost/lexor/IKWsLexor/Translate"), "500", "does not match"},
        {"a parameter twice",
         post(env + "<GetEspecificactionByLenguage xmlns=\"http://tarvel.localhost/lexor/\"><LangId>2</LangId><LangId>2</LangId>"
                    "<ProgramId>KBiZelcu</ProgramId></GetEspecificactionByLenguage>" + end),
         "500", "given twice"},
        {"a parameter missing",
         post(env + "<GetEspecificactionByLenguage xmlns=\"http://tarvel.localhost/lexor/\"><LangId>2</LangId></GetEspecificactionByLenguage>" + end),
         "500", "needs the parameter ProgramId"},
        {"a body of another type", post(env + get + end, {}, "application/json"), "415", ""},
        {"too large a request", post(QByteArray(5 * 1024 * 1024, ' ')), "413", ""},
        {"the contract's own request", post(env + get + end, "http://tarvel.localhost/lexor/IKWsLexor/GetEspecificactionByLenguage"), "200",
         "&quot;Name&quot;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray answer = rawExchange(lexor.port(), c.request);
        EXPECT_TRUE(answer.startsWith(QByteArray("HTTP/1.1 ") + c.status)) << answer.left(200).constData();
        // The definition is JSON carried as text inside XML, so its quotes arrive as &quot; in the
        // successful case.
        EXPECT_TRUE(answer.contains(c.says)) << answer.constData();
        // Refusals of the message itself are SOAP faults, which travel with HTTP status 500. A
        // wrong content type or size is refused by the HTTP status alone.
        if (QByteArray(c.status) == "500") {
            EXPECT_TRUE(answer.contains("<faultcode>s:Client</faultcode>")) << answer.constData();
        }
    }
}

TEST(LexorService, CommandLine)
{
    QByteArray out;
    EXPECT_EQ(TranslationProcess::run({QStringLiteral("--help")}, &out), 0);
    EXPECT_TRUE(out.contains("--max-definition-mib")) << out.constData();
    // Well-formed arguments with a missing folder end with status 1, while a bad argument below
    // ends with 2.
    EXPECT_EQ(TranslationProcess::run({QStringLiteral("--root"), QStringLiteral("/nonexistent/tarvel-translation"),
                                       QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")},
                                      &out),
              1);
    EXPECT_TRUE(out.contains("does not exist")) << out.constData();
    EXPECT_EQ(TranslationProcess::run({QStringLiteral("--version")}, &out), 0);
    // Only the name before the version is compared, so a new version does not break the test.
    EXPECT_TRUE(out.startsWith("tarvel-translation ")) << out.constData();
    // Each bad value stops the start with status 2 and the message that names it.
    const struct {
        // The numbers lie just outside their ranges: 65536 is one above the highest port, 0 and
        // 257 enclose 1 to 256, and 0 and 65 enclose 1 to 64.
        QStringList args;
        const char* message;
    } bad[] = {
        {{QStringLiteral("--listen"), QStringLiteral("nowhere")}, "--listen takes host:port, not 'nowhere'"},
        {{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:65536")}, "--listen takes host:port, not '127.0.0.1:65536'"},
        {{QStringLiteral("--path"), QStringLiteral("lexor")}, "--path takes a path that starts with '/', not 'lexor'"},
        {{QStringLiteral("--root"), QString()}, "--root is empty"},
        {{QStringLiteral("--max-definition-mib"), QStringLiteral("0")}, "--max-definition-mib takes 1 to 256, not '0'"},
        {{QStringLiteral("--max-definition-mib"), QStringLiteral("257")}, "--max-definition-mib takes 1 to 256, not '257'"},
        {{QStringLiteral("--workers"), QStringLiteral("0")}, "--workers takes 1 to 64, not '0'"},
        {{QStringLiteral("--workers"), QStringLiteral("65")}, "--workers takes 1 to 64, not '65'"},
        {{QStringLiteral("--workers"), QStringLiteral("two")}, "--workers takes 1 to 64, not 'two'"},
        {{QStringLiteral("extra")}, "unexpected argument 'extra' (see --help)"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.args.join(u' ').toStdString());
        EXPECT_EQ(TranslationProcess::run(b.args, &out), 2) << out.constData();
        EXPECT_TRUE(out.contains(QByteArray("tarvel-translation: ") + b.message)) << out.constData();
    }
}

} // namespace
