/*
 * Reads SOAP 1.2 requests, runs them on the document store and writes the reply in the encoding
 * the request came in, MTOM multipart or a plain envelope. parseRequest checks the structure of
 * the message, Headers checks the values, and SoapEndpoint::handle picks the operation and calls
 * the store. A problem found on the way is thrown as a Fault by refuse() and becomes a SOAP fault
 * in handle(), so the code between needs no error returns. An uploaded file is handed on as a
 * pointer into the request body where possible, which ties its lifetime to that body.
 */
#include "services/docstore/SoapEndpoint.h"

#include "docservice/DocServiceProtocol.h"
#include "docservice/MimeMultipart.h"
#include "services/docstore/DocStore.h"

#include <QHash>
#include <QLoggingCategory>
#include <QUuid>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using namespace docservice;

Q_LOGGING_CATEGORY(lcDocStore, "tarvel.docstore")

namespace {

// A request this service will not run, with the SOAP fault code to answer.
struct Fault {
    bool sender = true;
    QString reason;
    // The prefix "s" in these values is the one envelopeWith binds to the SOAP namespace; change
    // both together.
    QString code() const { return sender ? QStringLiteral("s:Sender") : QStringLiteral("s:Receiver"); }
};

// Marked noreturn so that code after a failed check can rely on the condition, such as a part
// pointer that is not null.
[[noreturn]] void refuse(const QString& reason)
{
    throw Fault{true, reason};
}

struct Request {
    QString operation;
    QHash<QString, QString> headers;
    bool multipart = false;
    // The uploaded file: a part of the body, or base64 text decoded into inlineFile.
    bool hasFile = false;
    // Counted from the start of the whole HTTP body, not of the XML part. -1 says that the bytes
    // are in inlineFile.
    qsizetype fileOffset = 0;
    qsizetype fileLength = 0;
    QByteArray inlineFile;
};

QByteArray unquoted(QByteArray v)
{
    v = v.trimmed();
    if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
        v = v.mid(1, v.size() - 2);
    return v;
}

// Accepts an envelope with text-only headers and one operation element that may hold a file. The
// action is looked for in the Content-Type, then for multipart in its start-info, then in the
// SOAPAction header. Which headers and operations are valid is left to handle().
Request parseRequest(const HttpRequestHead& head, const QByteArray& body)
{
    Request req;
    const QByteArray contentType = head.header("Content-Type");
    QByteArray xml;
    QList<MimePart> parts;
    QByteArray action = MimeMultipart::parameter(contentType, "action");
    if (head.mediaType == "multipart/related") {
        req.multipart = true;
        QString error;
        parts = MimeMultipart::parse(body, MimeMultipart::parameter(contentType, "boundary"), &error);
        if (parts.isEmpty())
            refuse(QStringLiteral("The MTOM message cannot be read: %1").arg(error));
        // The parameter has the form <id>; without the brackets it can be compared with
        // contentId(). When it is absent or matches no part, the first part serves as the root.
        QByteArray start = MimeMultipart::parameter(contentType, "start");
        if (start.startsWith('<') && start.endsWith('>'))
            start = start.mid(1, start.size() - 2);
        const MimePart* root = &parts.first();
        for (const MimePart& p : parts)
            if (!start.isEmpty() && p.contentId() == start)
                root = &p;
        if (MimeMultipart::mediaType(root->header("Content-Type")) != "application/xop+xml")
            refuse(QStringLiteral("The root part of the MTOM message is not application/xop+xml"));
        // start-info is itself a media type with parameters, carried as one quoted value, so the
        // action is taken out in two steps.
        if (action.isEmpty())
            action = MimeMultipart::parameter(MimeMultipart::parameter(contentType, "start-info"), "action");
        xml = body.mid(root->offset, root->length);
    } else {
        xml = body;
    }
    if (action.isEmpty())
        action = unquoted(head.header("SOAPAction"));

    QXmlStreamReader r(xml);
    if (!r.readNextStartElement())
        refuse(r.hasError() ? QStringLiteral("The request is not well-formed XML: %1").arg(r.errorString())
                            : QStringLiteral("The request is empty"));
    if (r.name() != u"Envelope" || r.namespaceUri() != kSoapNamespace)
        refuse(QStringLiteral("The request is not a SOAP 1.2 envelope (found {%1}%2)").arg(r.namespaceUri(), r.name()));
    bool body_seen = false;
    while (r.readNextStartElement()) {
        if (r.namespaceUri() != kSoapNamespace)
            refuse(QStringLiteral("Unexpected element %1 in the envelope").arg(r.name()));
        if (r.name() == u"Header") {
            while (r.readNextStartElement()) {
                if (r.namespaceUri() != kServiceNamespace)
                    refuse(QStringLiteral("The header element %1 is not in the namespace %2").arg(r.name(), QString(kServiceNamespace)));
                const QString name = r.name().toString();
                // readElementText() raises a reader error on a child element, which the next check
                // turns into a refusal.
                const QString value = r.readElementText();
                if (r.hasError())
                    refuse(QStringLiteral("The header element %1 holds more than text").arg(name));
                // A second value would silently replace the first in the hash, so the request is
                // refused.
                if (req.headers.contains(name))
                    refuse(QStringLiteral("The header element %1 is given twice").arg(name));
                req.headers.insert(name, value);
            }
        } else if (r.name() == u"Body") {
            body_seen = true;
            if (!r.readNextStartElement())
                refuse(r.hasError() ? QStringLiteral("The request is not well-formed XML: %1").arg(r.errorString())
                                    : QStringLiteral("The SOAP body names no operation"));
            if (r.namespaceUri() != kServiceNamespace)
                refuse(QStringLiteral("The operation %1 is not in the namespace %2").arg(r.name(), QString(kServiceNamespace)));
            req.operation = r.name().toString();
            // The file is the one parameter an operation may have; a second one is refused as
            // well.
            while (r.readNextStartElement()) {
                if (r.name() != kFileParameter || req.hasFile)
                    refuse(QStringLiteral("Unexpected parameter %1 of %2").arg(r.name(), req.operation));
                req.hasFile = true;
                QByteArray base64;
                bool included = false;
                // Read token by token because the element holds either base64 text, which may
                // arrive in several pieces, or an xop:Include child. Malformed XML ends the loop
                // through atEnd() and the request is refused further down.
                while (!r.atEnd()) {
                    const auto t = r.readNext();
                    if (t == QXmlStreamReader::Characters) {
                        base64 += r.text().toLatin1();
                    } else if (t == QXmlStreamReader::StartElement) {
                        if (r.namespaceUri() != kXopNamespace || r.name() != u"Include" || included)
                            refuse(QStringLiteral("Unexpected element %1 in %2").arg(r.name(), QString(kFileParameter)));
                        const QString href = r.attributes().value(QStringLiteral("href")).toString();
                        // Drops the four characters of "cid:" and undoes the percent encoding:
                        // "cid:a%40b" becomes "a@b", the form a Content-ID has. The prefix itself
                        // is tested in the loop below.
                        const QByteArray cid = QByteArray::fromPercentEncoding(href.mid(4).toUtf8());
                        const MimePart* part = nullptr;
                        // In a request that is not multipart the list is empty, so an Include is
                        // refused there.
                        for (const MimePart& p : parts)
                            if (href.startsWith(QStringLiteral("cid:")) && p.contentId() == cid)
                                part = &p;
                        if (!part)
                            refuse(QStringLiteral("The file refers to '%1', which is not a part of the message").arg(href));
                        req.fileOffset = part->offset;
                        req.fileLength = part->length;
                        included = true;
                        // Consumes the end tag of Include; the next end tag the loop sees is then
                        // that of the file element.
                        r.skipCurrentElement();
                    } else if (t == QXmlStreamReader::EndElement) {
                        break;
                    }
                }
                // An element without text decodes to an empty array, which counts as a file of 0
                // bytes and not as a missing one.
                if (!included) {
                    auto decoded = QByteArray::fromBase64Encoding(base64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
                    if (!decoded)
                        refuse(QStringLiteral("The file of %1 is not valid base64").arg(req.operation));
                    req.inlineFile = std::move(*decoded);
                    req.fileOffset = -1;
                }
            }
            // The parameter loop stopped at the operation's end tag, still inside Body. Reading to
            // the end of Body brings the outer loop back to the level of the envelope's children.
            r.skipCurrentElement(); // the rest of the body
        } else {
            refuse(QStringLiteral("Unexpected element %1 in the envelope").arg(r.name()));
        }
    }
    // readNextStartElement() returns false both at a normal end and on an error, so a broken or
    // cut-off message shows up just here.
    if (r.hasError())
        refuse(QStringLiteral("The request is not well-formed XML: %1").arg(r.errorString()));
    if (!body_seen || req.operation.isEmpty())
        refuse(QStringLiteral("The SOAP envelope has no body"));
    // A missing action is accepted, but one that names another operation than the body is refused.
    // The Latin-1 temporary lives until the end of the statement, which the view passed to
    // soapAction() depends on.
    const QString expected = soapAction(QLatin1StringView(req.operation.toLatin1()));
    if (!action.isEmpty() && QString::fromUtf8(action) != expected)
        refuse(QStringLiteral("The action '%1' does not match the operation %2").arg(QString::fromUtf8(action), req.operation));
    return req;
}

// Header values, checked.
class Headers {
public:
    explicit Headers(const Request& r) : m_r(r) {}

    // A missing element is refused when required, but one that is present and empty passes and
    // returns an empty text. Callers that need content check that themselves.
    QString text(const char* name, int maxLength, bool required = true) const
    {
        const QString key = QLatin1String(name);
        if (!m_r.headers.contains(key)) {
            if (required)
                refuse(QStringLiteral("The header element %1 is missing").arg(key));
            return {};
        }
        const QString v = m_r.headers.value(key);
        if (v.size() > maxLength)
            refuse(QStringLiteral("The header element %1 is longer than %2 characters").arg(key).arg(maxLength));
        return v;
    }
    // Outer blanks are ignored, so " 7 " reads as 7, while an empty text or "7.0" is refused. The
    // bounds are inclusive and let callers narrow the result without loss.
    qint64 number(const char* name, qint64 low, qint64 high) const
    {
        const QString v = text(name, 64).trimmed();
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        if (!ok || n < low || n > high)
            refuse(QStringLiteral("The header element %1 must be a whole number from %2 to %3, not '%4'")
                       .arg(QLatin1String(name))
                       .arg(low)
                       .arg(high)
                       .arg(v));
        return n;
    }
    int company() const { return int(number("EMPRESA", 0, 32767)); }
    // Empty, or an identifier in its 36-character form.
    QString guid() const
    {
        const QString g = text("GUID", 36).trimmed();
        if (!g.isEmpty() && (g.size() != 36 || QUuid::fromString(g).isNull()))
            refuse(QStringLiteral("The header element GUID is not an identifier: '%1'").arg(g));
        // The store creates its GUIDs in lower case and compares them as text, so one sent in
        // capitals would not be found without this.
        return g.toLower();
    }
    // Catches a misspelt or misplaced header, which would otherwise go unnoticed. It does not ask
    // for the listed names to be present; text() and number() do that when they read them.
    void only(std::initializer_list<const char*> names) const
    {
        for (auto it = m_r.headers.keyBegin(); it != m_r.headers.keyEnd(); ++it) {
            bool known = false;
            for (const char* n : names)
                known = known || *it == QLatin1String(n);
            if (!known)
                refuse(QStringLiteral("The header element %1 does not belong to %2").arg(*it, m_r.operation));
        }
    }

private:
    // A reference, so the Request has to outlive this object, as it does in handle().
    const Request& m_r;
};

// A file name as the workstation had it, without folder: it never reaches a path, but one
// that names a folder or the parent is refused so nobody takes it for one.
QString checkedFileName(const QString& name)
{
    // The caller lets up to 1000 characters through, so a name of 300 gets the message about file
    // names below and not the general one about header length. The name is returned as sent, outer
    // blanks included.
    if (name.trimmed().isEmpty())
        refuse(QStringLiteral("The header element FILE is empty"));
    if (name.size() > 255)
        refuse(QStringLiteral("The file name is longer than 255 characters"));
    if (name == u"." || name == u".." || name.contains(u'/') || name.contains(u'\\'))
        refuse(QStringLiteral("The file name '%1' names a folder; send the name without its folder").arg(name));
    // XML 1.0 allows tab, line feed, carriage return and 0x7f in text, so the XML reader does not
    // stop these.
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            refuse(QStringLiteral("The file name contains a control character"));
    return name;
}

// Calls writeBody with the writer standing inside Body. The callback must close what it opens, or
// the end tags written here would close its elements instead of Body and Envelope.
QByteArray envelopeWith(const std::function<void(QXmlStreamWriter&)>& writeBody)
{
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.writeStartDocument();
    // Called before the first element, so the declaration lands on Envelope and the prefix holds
    // for everything inside.
    w.writeNamespace(kSoapNamespace, QStringLiteral("s"));
    w.writeStartElement(kSoapNamespace, QStringLiteral("Envelope"));
    w.writeStartElement(kSoapNamespace, QStringLiteral("Body"));
    writeBody(w);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return xml;
}

HttpResponse faultResponse(const Fault& f)
{
    HttpResponse r;
    // The sender's mistakes answer 400, the store's own failures 500.
    r.status = f.sender ? 400 : 500;
    r.contentType = "application/soap+xml; charset=utf-8";
    r.body << envelopeWith([&](QXmlStreamWriter& w) {
        w.writeStartElement(kSoapNamespace, QStringLiteral("Fault"));
        w.writeStartElement(kSoapNamespace, QStringLiteral("Code"));
        w.writeTextElement(kSoapNamespace, QStringLiteral("Value"), f.code());
        w.writeEndElement();
        w.writeStartElement(kSoapNamespace, QStringLiteral("Reason"));
        w.writeStartElement(kSoapNamespace, QStringLiteral("Text"));
        w.writeAttribute(QStringLiteral("xml:lang"), QStringLiteral("en"));
        w.writeCharacters(f.reason);
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();
    });
    return r;
}

// These ids tie the answer's pieces together: the root id appears in the start parameter and in
// the head of its part, the file id in the href of xop:Include and in the head of the file part.
// Headers put them in angle brackets, the cid: address does not.
const QByteArray kAnswerRoot = QByteArrayLiteral("answer.root@tarvel-docstore");
const QByteArray kAnswerFile = QByteArrayLiteral("answer.file@tarvel-docstore");

// The answer in the request's encoding: MTOM multipart (the file as its own part) or a
// plain envelope (the file as base64).
HttpResponse answer(const Request& req, const QByteArray& xml, const QByteArray* file)
{
    HttpResponse r;
    // The reply's action is that of the request with "Response" added.
    const QByteArray action = soapAction(QLatin1StringView(req.operation.toLatin1())).toUtf8() + "Response";
    if (!req.multipart) {
        r.contentType = "application/soap+xml; charset=utf-8; action=" + MimeMultipart::quoted(action);
        r.body << xml;
        return r;
    }
    const QByteArray boundary = MimeMultipart::newBoundary();
    // Contains a quoted action and is then quoted as a whole, the same nesting that parseRequest
    // takes apart in two steps.
    const QByteArray startInfo = "application/soap+xml; action=" + MimeMultipart::quoted(action);
    r.contentType = "multipart/related; type=\"application/xop+xml\"; start=" + MimeMultipart::quoted('<' + kAnswerRoot + '>')
        + "; start-info=" + MimeMultipart::quoted(startInfo) + "; boundary=" + MimeMultipart::quoted(boundary);
    r.body << MimeMultipart::partHead(boundary,
                                      {{"Content-ID", '<' + kAnswerRoot + '>'},
                                       {"Content-Transfer-Encoding", "8bit"},
                                       {"Content-Type", "application/xop+xml; charset=utf-8; type=" + MimeMultipart::quoted(startInfo)}},
                                      true)
           << xml;
    // A null pointer means the answer has no file. An empty file still gets its part head, because
    // the Include in the root part refers to it.
    if (file) {
        r.body << MimeMultipart::partHead(boundary,
                                          {{"Content-ID", '<' + kAnswerFile + '>'},
                                           {"Content-Transfer-Encoding", "binary"},
                                           {"Content-Type", "application/octet-stream"}},
                                          false);
        if (!file->isEmpty())
            r.body << *file;
    }
    r.body << MimeMultipart::closing(boundary);
    return r;
}

// Leaves the Response and Result elements open for the caller, who must write two end elements.
// Each namespace goes on the element just started, as its start tag is still open at that moment.
void writeResultStart(QXmlStreamWriter& w, const QString& operation)
{
    w.writeStartElement(operation + QStringLiteral("Response"));
    w.writeDefaultNamespace(kServiceNamespace);
    w.writeStartElement(operation + QStringLiteral("Result"));
    w.writeDefaultNamespace(kDataContractNamespace);
}

HttpResponse salida(const Request& req, const DocStoreAnswer& a)
{
    return answer(req, envelopeWith([&](QXmlStreamWriter& w) {
        writeResultStart(w, req.operation);
        w.writeTextElement(QStringLiteral("CODIGO_SALIDA"), QString::number(a.code));
        // The writer escapes the text, so the XML list made by DocStore::list travels as character
        // data inside this element, not as child elements.
        w.writeTextElement(QStringLiteral("DESCRIPCION_SALIDA"), a.text);
        w.writeEndElement();
        w.writeEndElement();
    }), nullptr);
}

} // namespace

SoapEndpoint::SoapEndpoint(DocStore& store, qint64 maxFileBytes) : m_store(store), m_maxFileBytes(maxFileBytes) {}

// Turns one request into one response. It changes no members of its own, and the request body must
// stay in place until it returns because an upload reads from it directly. Exceptions other than
// the three types caught here pass to the caller.
HttpResponse SoapEndpoint::handle(const HttpRequestHead& head, const QByteArray& body)
{
    // Kept outside the try block so the handlers can name the operation in the log. It is still
    // empty when parsing itself was refused.
    QString operation;
    try {
        const Request req = parseRequest(head, body);
        operation = req.operation;
        const Headers h(req);
        if (req.hasFile && req.operation != kLoadFileOnNativeStorage)
            refuse(QStringLiteral("%1 takes no file").arg(req.operation));

        if (req.operation == kIsServiceOnline) {
            h.only({});
            return salida(req, {0, QStringLiteral("The document service is online")});
        }
        if (req.operation == kViewListOfAttachments) {
            h.only({"EMPRESA", "GUID"});
            const int company = h.company();
            const QString guid = h.guid();
            // A record without attachments has no group yet; that is a normal case, answered with
            // code 0 and an empty text without asking the store.
            if (guid.isEmpty())
                return salida(req, {0, {}});
            return salida(req, m_store.list(company, guid));
        }
        if (req.operation == kLoadFileOnNativeStorage) {
            h.only({"EMPRESA", "TABLA", "PROGRAMA", "LLAVE", "FILE", "TIPO", "GUID"});
            if (!req.hasFile)
                refuse(QStringLiteral("%1 needs the file in %2").arg(req.operation, QString(kFileParameter)));
            DocStoreUpload u;
            u.company = h.company();
            u.table = h.text("TABLA", 255);
            u.program = h.text("PROGRAMA", 8);
            u.key = h.text("LLAVE", 250);
            u.fileName = checkedFileName(h.text("FILE", 1000));
            // The bounds are the full range of int, so the cast keeps the value.
            u.docType = int(h.number("TIPO", -2147483647 - 1, 2147483647));
            // The header must be there but may be empty, which makes the store open a new group;
            // its GUID comes back in the answer text.
            u.guid = h.guid();
            // Both branches point at existing bytes and copy nothing; req and body outlive the
            // upload call.
            if (req.fileOffset < 0) {
                u.data = req.inlineFile.constData();
                u.size = req.inlineFile.size();
            } else {
                u.data = body.constData() + req.fileOffset;
                u.size = req.fileLength;
            }
            // Measured on the file itself, after base64 decoding, not on the size of the message.
            if (u.size > m_maxFileBytes)
                refuse(QStringLiteral("The file is larger than the %1 bytes this service accepts").arg(m_maxFileBytes));
            return salida(req, m_store.upload(u));
        }
        if (req.operation == kGetFileFromNativeStorage || req.operation == kDropFileOnNativeStorage
            || req.operation == kDropAllFilesOnNativeStorage) {
            h.only({"EMPRESA", "KEY", "CURRENT"});
            const int company = h.company();
            const int key = int(h.number("KEY", 0, 2147483647));
            // Read for the three operations alike, so a request to drop a whole group must send
            // CURRENT too, although dropAll does not use it.
            const quint32 current = quint32(h.number("CURRENT", 0, 4294967295LL));
            if (req.operation == kDropFileOnNativeStorage)
                return salida(req, m_store.drop(company, key, current));
            if (req.operation == kDropAllFilesOnNativeStorage)
                return salida(req, m_store.dropAll(company, key));
            QByteArray file;
            const DocStoreAnswer a = m_store.fetch(company, key, current, &file);
            // The result of this operation carries the file and has no place for a code, so a
            // missing attachment becomes a sender fault. The drops report theirs as CODIGO_SALIDA
            // 1 in a normal answer.
            if (a.code != 0)
                refuse(a.text);
            if (req.multipart)
                return answer(req, envelopeWith([&](QXmlStreamWriter& w) {
                    w.writeStartElement(req.operation + QStringLiteral("Response"));
                    w.writeDefaultNamespace(kServiceNamespace);
                    w.writeStartElement(req.operation + QStringLiteral("Result"));
                    w.writeDefaultNamespace(kDataContractNamespace);
                    w.writeNamespace(kXopNamespace, QStringLiteral("xop"));
                    w.writeEmptyElement(kXopNamespace, QStringLiteral("Include"));
                    // The root part holds just this reference; the bytes follow unencoded in the
                    // second part, under the same id.
                    w.writeAttribute(QStringLiteral("href"), QStringLiteral("cid:") + QString::fromLatin1(kAnswerFile));
                    w.writeEndElement();
                    w.writeEndElement();
                }), &file);
            return answer(req, envelopeWith([&](QXmlStreamWriter& w) {
                writeResultStart(w, req.operation);
                // Base64 turns 3 bytes into 4 characters, so this form is about a third larger
                // than the multipart one.
                w.writeCharacters(QString::fromLatin1(file.toBase64()));
                w.writeEndElement();
                w.writeEndElement();
            }), nullptr);
        }
        refuse(QStringLiteral("The operation %1 is not offered by this service").arg(req.operation));
    } catch (const Fault& f) {
        qCInfo(lcDocStore).noquote() << "refused" << (operation.isEmpty() ? QStringLiteral("request") : operation) << ":" << f.reason;
        return faultResponse(f);
    } catch (const DocStoreRefusal& e) {
        return faultResponse({true, QString::fromUtf8(e.what())});
    } catch (const DocStoreFailure& e) {
        // A failure of the store is logged as a warning, while refused requests are logged as
        // information.
        qCWarning(lcDocStore).noquote() << operation << "failed:" << e.what();
        return faultResponse({false, QStringLiteral("The document store failed: %1").arg(QString::fromUtf8(e.what()))});
    }
}
