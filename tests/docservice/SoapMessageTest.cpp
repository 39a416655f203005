// What the client puts on the wire for each operation: SOAP 1.2 in an MTOM package, the
// header group's elements in their order, each in the service namespace declared on the
// element itself, the operation element, the SOAP action, and the file as a binary part.
#include "docservice/MimeMultipart.h"
#include "docservice/ScriptedPeer.h"
#include "docservice/TMTOMDBStoreNativeObject.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <functional>
#include <gtest/gtest.h>

namespace {

// A recorded request taken apart. The offsets in parts count from the start of body, so the two
// have to stay together.
struct Sent {
    QByteArray contentType;
    QByteArray soapAction;
    QByteArray body;
    QList<MimePart> parts;
    QByteArray xml;
};

// Separates head from body at the first blank line and parses the body with the boundary its
// Content-Type names. If the body does not parse, parts and xml stay empty and the caller's check
// on the number of parts fails.
Sent split(const QByteArray& request)
{
    Sent s;
    const qsizetype headEnd = request.indexOf("\r\n\r\n");
    // The request line passes through here too; it has no colon and its name matches neither
    // header.
    for (const QByteArray& line : request.left(headEnd).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // Header names are compared in lower case because HTTP ignores their case, but the values
        // keep theirs: a boundary is case-sensitive.
        const QByteArray name = line.left(colon).trimmed().toLower();
        if (name == "content-type")
            s.contentType = line.mid(colon + 1).trimmed();
        else if (name == "soapaction")
            s.soapAction = line.mid(colon + 1).trimmed();
    }
    s.body = request.mid(headEnd + 4);
    QString error;
    s.parts = MimeMultipart::parse(s.body, MimeMultipart::parameter(s.contentType, "boundary"), &error);
    if (!s.parts.isEmpty())
        s.xml = s.body.mid(s.parts[0].offset, s.parts[0].length);
    return s;
}

// Builds a successful answer for one operation. The element names derive from the operation, as in
// IsServiceOnlineResponse and IsServiceOnlineResult, so each case needs its own reply. The
// description carries an escaped ampersand, to show that the client decodes it.
QByteArray salidaReply(const QString& operation)
{
    const QByteArray xml = "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body><"
        + operation.toUtf8() + "Response xmlns=\"Vexmoor.MTOM.Documentation\"><" + operation.toUtf8()
        + "Result xmlns=\"http://schemas.datacontract.org/2004/07/MTOMServiceManager\"><CODIGO_SALIDA>0</CODIGO_SALIDA>"
          "<DESCRIPCION_SALIDA>ok &amp; done</DESCRIPCION_SALIDA></"
        + operation.toUtf8() + "Result></" + operation.toUtf8() + "Response></s:Body></s:Envelope>";
    return ScriptedPeer::httpReply(200, "application/soap+xml; charset=utf-8", xml);
}

struct Case {
    // This is the name on the wire, which can differ from the method's: LoadFileOnNativeStorage is
    // expected as LoadFileOnNativeStorageBrisol.
    const char* operation; // the service's name
    // Fills the header group the operation uses and then calls it on the client it is given.
    std::function<void(TMTOMDBStoreNativeObject&)> call;
    QStringList headerNames;
    QStringList headerValues;
    // Null, not merely empty, is what tells a case without a file: it decides between one and two
    // expected parts.
    QByteArray file; // sent as P_ObjectFileSOAP when not null
};

TEST(SoapMessages, EachOperationSendsItsHeaderGroupInOrder)
{
    // The explicit length is needed because the first byte is a NUL, at which a C string would
    // end. The line break followed by two dashes resembles a delimiter and must travel untouched.
    const QByteArray bytes("\x00\x01binary\r\n--not-a-boundary\r\n\xff", 27);
    const QList<Case> cases{
        {"IsServiceOnline", [](TMTOMDBStoreNativeObject& s) { s.IsServiceOnline(); }, {}, {}, {}},
        {"ViewListOfAttachments",
         [](TMTOMDBStoreNativeObject& s) {
             s.KeyHeaderAtachment = {4, QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427")};
             s.ViewListOfAttachments();
         },
         {"EMPRESA", "GUID"},
         {"4", "1b4e28ba-2fa1-11d2-883f-0016d3cca427"},
         {}},
        {"LoadFileOnNativeStorageBrisol",
         [bytes](TMTOMDBStoreNativeObject& s) {
             // The two empty fields must still go out as empty elements in their places, LLAVE
             // fourth and GUID last. The file name has characters that XML must escape and a
             // letter outside ASCII, and it has to read back unchanged.
             s.KeyAtachInfo = {4, QStringLiteral("BI_ZELCU"), QStringLiteral("KBiZelcu"), {}, QStringLiteral("Acta <1> & \"ñ\".pdf"), 7, {}};
             s.LoadFileOnNativeStorage(bytes);
         },
         {"EMPRESA", "TABLA", "PROGRAMA", "LLAVE", "FILE", "TIPO", "GUID"},
         {"4", "BI_ZELCU", "KBiZelcu", "", "Acta <1> & \"ñ\".pdf", "7", ""},
         bytes},
        {"GetFileFromNativeStorage",
         [](TMTOMDBStoreNativeObject& s) {
             // 4000000000 is above 2147483647, the largest signed 32-bit value; passed through a
             // signed int it would be sent as -294967296.
             s.KeyDetailAtachment = {4, 35, 4000000000u};
             s.GetFileFromNativeStorage();
         },
         {"EMPRESA", "KEY", "CURRENT"},
         {"4", "35", "4000000000"},
         {}},
        {"DropFileOnNativeStorage",
         [](TMTOMDBStoreNativeObject& s) {
             s.KeyDetailAtachment = {2, 35, 2};
             s.DropFileOnNativeStorage();
         },
         {"EMPRESA", "KEY", "CURRENT"},
         {"2", "35", "2"},
         {}},
        {"DropAllFilesOnNativeStorage",
         [](TMTOMDBStoreNativeObject& s) {
             s.KeyDetailAtachment = {2, 36, 1};
             s.DropAllFilesOnNativeStorage();
         },
         {"EMPRESA", "KEY", "CURRENT"},
         {"2", "36", "1"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        const QString op = QLatin1String(c.operation);
        // A new peer and client for each case keep the list of requests down to what this one call
        // sent.
        ScriptedPeer peer(ScriptedPeer::Mode::Answer, salidaReply(op));
        TMTOMDBStoreNativeObject s(peer.url());
        s.TimeoutMs = 5000;
        c.call(s);
        // Fatal, because the lines below take the first request; it also shows that the call is
        // sent once and not repeated.
        ASSERT_EQ(peer.requests().size(), 1);
        const Sent sent = split(peer.requests().first());
        ASSERT_TRUE(peer.requests().first().startsWith("POST /documentos HTTP/1.1\r\n"));

        const QByteArray action = "Vexmoor.MTOM.Documentation/IMTOMServiceManager/" + op.toUtf8();
        // The header's value includes the quotes, whereas the action parameter checked below is
        // compared without them.
        EXPECT_EQ(sent.soapAction, '"' + action + '"');
        EXPECT_EQ(MimeMultipart::mediaType(sent.contentType), "multipart/related");
        EXPECT_EQ(MimeMultipart::parameter(sent.contentType, "type"), "application/xop+xml");
        // The start-info parameter is itself a media type with parameters of its own, so the
        // lookup runs twice: the outer value first, then the action inside it.
        EXPECT_EQ(MimeMultipart::parameter(MimeMultipart::parameter(sent.contentType, "start-info"), "action"), action);
        // The envelope travels alone unless there is a file, which then is the second part. Fatal,
        // since parts[0] and parts[1] are used below.
        ASSERT_EQ(sent.parts.size(), c.file.isNull() ? 1 : 2);
        // contentId() gives the identifier without angle brackets, while the start parameter
        // carries them.
        EXPECT_EQ('<' + sent.parts[0].contentId() + '>', MimeMultipart::parameter(sent.contentType, "start"));
        EXPECT_EQ(MimeMultipart::mediaType(sent.parts[0].header("Content-Type")), "application/xop+xml");

        // The reader walks the envelope in document order, so each check below relies on the one
        // before having left it on the right element.
        QXmlStreamReader r(sent.xml);
        ASSERT_TRUE(r.readNextStartElement());
        EXPECT_EQ(r.name(), u"Envelope");
        EXPECT_EQ(r.namespaceUri(), u"http://www.w3.org/2003/05/soap-envelope");
        ASSERT_TRUE(r.readNextStartElement());
        // Without a header group there must be no Header element at all: the element already read
        // then has to be Body, which is checked after this block.
        if (!c.headerNames.isEmpty()) {
            EXPECT_EQ(r.name(), u"Header");
            QStringList names, values;
            // Goes from one child of Header to the next and stops at its end tag. This works
            // because readElementText() below consumes each child through its own end tag.
            while (r.readNextStartElement()) {
                EXPECT_EQ(r.namespaceUri(), u"Vexmoor.MTOM.Documentation");
                // The namespace is declared on the element itself, as its default.
                ASSERT_EQ(r.namespaceDeclarations().size(), 1);
                EXPECT_EQ(r.namespaceDeclarations()[0].prefix(), u"");
                EXPECT_EQ(r.namespaceDeclarations()[0].namespaceUri(), u"Vexmoor.MTOM.Documentation");
                EXPECT_EQ(r.prefix(), u"");
                // Names and values are collected in the order they are sent, so comparing the
                // lists also checks the order, and an extra or missing element shows up.
                names << r.name().toString();
                values << r.readElementText();
            }
            EXPECT_EQ(names, c.headerNames);
            EXPECT_EQ(values, c.headerValues);
            // The loop ended on Header's end tag, so the next start element is its sibling.
            ASSERT_TRUE(r.readNextStartElement());
        }
        EXPECT_EQ(r.name(), u"Body");
        ASSERT_TRUE(r.readNextStartElement());
        EXPECT_EQ(r.name(), op);
        EXPECT_EQ(r.namespaceUri(), u"Vexmoor.MTOM.Documentation");
        if (c.file.isNull()) {
            // False here means that the operation's end tag came before any child element.
            EXPECT_FALSE(r.readNextStartElement()) << "no parameters";
        } else {
            ASSERT_TRUE(r.readNextStartElement());
            EXPECT_EQ(r.name(), u"P_ObjectFileSOAP");
            EXPECT_EQ(r.namespaceUri(), u"Vexmoor.MTOM.Documentation");
            ASSERT_TRUE(r.readNextStartElement());
            EXPECT_EQ(r.name(), u"Include");
            EXPECT_EQ(r.namespaceUri(), u"http://www.w3.org/2004/08/xop/include");
            const QString href = r.attributes().value(QStringLiteral("href")).toString();
            // The link is the part's identifier without brackets behind "cid:"; this is what ties
            // the Include element to the second part.
            EXPECT_EQ(href, QStringLiteral("cid:") + QString::fromLatin1(sent.parts[1].contentId()));
            EXPECT_EQ(sent.parts[1].header("Content-Transfer-Encoding"), "binary");
            // Cut from the raw body by offset and length, so the file is compared byte for byte as
            // it was sent.
            EXPECT_EQ(sent.body.mid(sent.parts[1].offset, sent.parts[1].length), c.file);
        }
        // readNextStartElement() also returns false on malformed XML, so a false taken above for
        // "no more elements" counts only if the reader has no error.
        EXPECT_FALSE(r.hasError()) << qPrintable(r.errorString());
        // The canned answer is taken as the result.
        if (op != u"GetFileFromNativeStorage") {
            EXPECT_EQ(s.Salida.CODIGO_SALIDA, 0) << qPrintable(s.Salida.DESCRIPCION_SALIDA);
            // The reply holds "&amp;"; the client must hand over the plain character.
            EXPECT_EQ(s.Salida.DESCRIPCION_SALIDA, QStringLiteral("ok & done"));
        }
    }
}

// The same file comes back in two ways, as a separate part linked from the envelope and as base64
// text inside it, and the caller must get equal bytes from both.
TEST(SoapMessages, TheFileComesBackAsAPartOrAsBase64)
{
    // Thirteen bytes, with a line break and dashes at the start and a NUL in the middle; the
    // length is given because a C string would stop at that NUL.
    const QByteArray file("\r\n--x\r\n\x00 data", 13);
    const QByteArray env = "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body><GetFileFromNativeStorageResponse "
                           "xmlns=\"Vexmoor.MTOM.Documentation\"><GetFileFromNativeStorageResult xmlns=\"http://schemas.datacontract.org/2004/07/MTOMServiceManager\">";
    const QByteArray end = "</GetFileFromNativeStorageResult></GetFileFromNativeStorageResponse></s:Body></s:Envelope>";
    // The link writes the "@" as %40 while the part's Content-ID is the plain f@1, so the client
    // has to decode the link before looking for the part.
    const QByteArray xopXml = env + "<xop:Include xmlns:xop=\"http://www.w3.org/2004/08/xop/include\" href=\"cid:f%401\"/>" + end;
    const QByteArray mtom = "--b\r\nContent-ID: <r@1>\r\nContent-Type: application/xop+xml\r\n\r\n" + xopXml
        + "\r\n--b\r\nContent-ID: <f@1>\r\nContent-Type: application/octet-stream\r\n\r\n" + file + "\r\n--b--\r\n";
    for (const QByteArray& reply : {ScriptedPeer::httpReply(200, "multipart/related; type=\"application/xop+xml\"; start=\"<r@1>\"; boundary=b", mtom),
                                    ScriptedPeer::httpReply(200, "application/soap+xml", env + file.toBase64() + end)}) {
        ScriptedPeer peer(ScriptedPeer::Mode::Answer, reply);
        TMTOMDBStoreNativeObject s(peer.url());
        s.KeyDetailAtachment = {4, 1, 1};
        // The description is printed on failure because a failed call explains itself there.
        EXPECT_EQ(s.GetFileFromNativeStorage(), file) << qPrintable(s.Salida.DESCRIPCION_SALIDA);
        EXPECT_EQ(s.Salida.CODIGO_SALIDA, 0);
    }
}

// Runs three fetches against one folder, in an order that matters: the first leaves a full file at
// the target, which the second must then replace with an empty one.
TEST(SoapMessages, AFileFetchedToDiskIsWholeOrTheTargetIsLeftEmpty)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("acta.pdf"));
    // Large enough not to arrive in a single read, and ending with "\r\n--b-", which agrees with
    // the delimiter "\r\n--bnd42" for five bytes and then departs from it.
    const QByteArray file = QByteArray("%PDF ") + QByteArray(300000, 'p') + QByteArray("\r\n--b-not-a-delimiter");
    const QByteArray env = "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body><GetFileFromNativeStorageResponse "
                           "xmlns=\"Vexmoor.MTOM.Documentation\"><GetFileFromNativeStorageResult xmlns=\"http://schemas.datacontract.org/2004/07/MTOMServiceManager\">"
                           "<xop:Include xmlns:xop=\"http://www.w3.org/2004/08/xop/include\" href=\"cid:f@1\"/>"
                           "</GetFileFromNativeStorageResult></GetFileFromNativeStorageResponse></s:Body></s:Envelope>";
    // The start parameter names r@1 as the envelope. With the parts in the other order, the client
    // receives the file before the XML that links to it.
    const QByteArray type = "multipart/related; type=\"application/xop+xml\"; start=\"<r@1>\"; boundary=bnd42";
    // The file part before the envelope, as the start parameter allows.
    const QByteArray whole = "--bnd42\r\nContent-ID: <f@1>\r\n\r\n" + file + "\r\n--bnd42\r\nContent-ID: <r@1>\r\n\r\n" + env + "\r\n--bnd42--\r\n";
    {
        ScriptedPeer peer(ScriptedPeer::Mode::Answer, ScriptedPeer::httpReply(200, type, whole));
        TMTOMDBStoreNativeObject s(peer.url());
        s.KeyDetailAtachment = {4, 1, 1};
        EXPECT_EQ(s.GetFileFromNativeStorageToFile(target).CODIGO_SALIDA, 0) << qPrintable(s.Salida.DESCRIPCION_SALIDA);
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), file);
    }
    // An answer that stops before its closing delimiter replaces the file with an empty one.
    {
        // The 13 bytes cut off are exactly "\r\n--bnd42--\r\n". httpReply() takes its
        // Content-Length from the shortened body, so the HTTP answer is complete and only the
        // multipart reading can notice the missing end.
        ScriptedPeer peer(ScriptedPeer::Mode::Answer, ScriptedPeer::httpReply(200, type, whole.left(whole.size() - 13)));
        TMTOMDBStoreNativeObject s(peer.url());
        s.KeyDetailAtachment = {4, 1, 1};
        const T_SALIDA a = s.GetFileFromNativeStorageToFile(target);
        EXPECT_EQ(a.CODIGO_SALIDA, -1);
        EXPECT_TRUE(a.DESCRIPCION_SALIDA.contains(QStringLiteral("ends before its closing boundary"))) << qPrintable(a.DESCRIPCION_SALIDA);
        EXPECT_EQ(QFileInfo(target).size(), 0);
        // QFileInfo also reports size 0 for a file that does not exist, so existence is checked
        // separately.
        EXPECT_TRUE(QFileInfo::exists(target));
    }
    // A target that cannot be written is reported as such.
    {
        ScriptedPeer peer(ScriptedPeer::Mode::Answer, ScriptedPeer::httpReply(200, type, whole));
        TMTOMDBStoreNativeObject s(peer.url());
        s.KeyDetailAtachment = {4, 1, 1};
        // The folder in this path does not exist, so no file can be created there, although the
        // service's answer is complete.
        const QString nowhere = dir.filePath(QStringLiteral("no-such-folder/acta.pdf"));
        const T_SALIDA a = s.GetFileFromNativeStorageToFile(nowhere);
        EXPECT_EQ(a.CODIGO_SALIDA, -1);
        // Only the start of the message is fixed, with the path in it; the text after it is left
        // open.
        EXPECT_TRUE(a.DESCRIPCION_SALIDA.startsWith(QStringLiteral("Cannot write the file ") + nowhere)) << qPrintable(a.DESCRIPCION_SALIDA);
    }
}

// Covers the ways an HTTP body can end other than by a length that is met: a last chunk, the
// closing of the connection, and a length that is never reached.
TEST(SoapMessages, AnswersInChunksOrEndedByTheConnectionAreReadAsWholeOnes)
{
    const QByteArray xml = "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body><IsServiceOnlineResponse "
                           "xmlns=\"Vexmoor.MTOM.Documentation\"><IsServiceOnlineResult><CODIGO_SALIDA>0</CODIGO_SALIDA>"
                           "<DESCRIPCION_SALIDA>en línea</DESCRIPCION_SALIDA></IsServiceOnlineResult></IsServiceOnlineResponse></s:Body></s:Envelope>";
    QByteArray chunked;
    // Each chunk is its size in hexadecimal, an extension to be ignored, and the data: a full
    // chunk of 37 bytes starts with "25;ext=1". The final chunk carries what is left.
    for (qsizetype at = 0; at < xml.size(); at += 37)
        chunked += QByteArray::number(qMin<qsizetype>(37, xml.size() - at), 16) + ";ext=1\r\n" + xml.mid(at, 37) + "\r\n";
    // A chunk of size 0 ends the data; the trailer field and the blank line after it still belong
    // to the message and must not end up in the XML.
    chunked += "0\r\nX-Trailer: t\r\n\r\n";
    const struct {
        // The first reply opens with an interim 100 answer, which has to be skipped to reach the
        // real one. The second has neither a length nor chunks, so its body ends when the peer
        // closes, as it does after writing.
        const char* what;
        QByteArray reply;
    } cases[] = {
        {"chunked after a 100 Continue", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Type: application/soap+xml\r\n"
                                         "Transfer-Encoding: chunked\r\n\r\n" + chunked},
        {"ended by the connection", "HTTP/1.0 200 OK\r\nContent-Type: application/soap+xml\r\n\r\n" + xml},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPeer peer(ScriptedPeer::Mode::Answer, c.reply);
        TMTOMDBStoreNativeObject s(peer.url());
        s.TimeoutMs = 5000;
        const T_SALIDA a = s.IsServiceOnline();
        EXPECT_EQ(a.CODIGO_SALIDA, 0) << qPrintable(a.DESCRIPCION_SALIDA);
        EXPECT_EQ(a.DESCRIPCION_SALIDA, QStringLiteral("en línea"));
    }
    // A length the body never reaches is a failure, not a short answer.
    ScriptedPeer cut(ScriptedPeer::Mode::Answer, "HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml\r\nContent-Length: 5000\r\n\r\n" + xml);
    // The peer announces 5000 bytes, sends only the short envelope and closes. The XML itself is
    // complete, so the failure has to come from the unmet length.
    TMTOMDBStoreNativeObject s(cut.url());
    s.TimeoutMs = 5000;
    const T_SALIDA a = s.IsServiceOnline();
    EXPECT_EQ(a.CODIGO_SALIDA, -1);
    EXPECT_TRUE(a.DESCRIPCION_SALIDA.contains(QStringLiteral("in the middle of its answer"))) << qPrintable(a.DESCRIPCION_SALIDA);
}

TEST(SoapMessages, WithoutAnAddressTheClientCallsTheLocalDefaultService)
{
    TMTOMDBStoreNativeObject s;
    s.TimeoutMs = 3000;
    const T_SALIDA a = s.IsServiceOnline();
    // Nothing listens there in the tests: the refusal names the default address.
    EXPECT_EQ(a.CODIGO_SALIDA, -1);
    // Only host, port and path are looked for, so the wording around the address is free to
    // change.
    EXPECT_TRUE(a.DESCRIPCION_SALIDA.contains(QStringLiteral("localhost:61887/SMTOMServiceManager.svc"))) << qPrintable(a.DESCRIPCION_SALIDA);
}

} // namespace
