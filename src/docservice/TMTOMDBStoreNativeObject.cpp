/*
 * Carries out attachment operations against a SOAP document service, sending each request as a
 * multipart message and sorting the answer while it arrives. A service method takes its key record
 * as the header group and calls salidaCall() or fetchFile(). Both run ServiceCall::send(), where
 * AnswerCollector fills an HttpAnswer and, for a fetch, a FileTarget; AnswerReader then turns that
 * into a T_SALIDA. Address and the key record must be set before the call, and finish() leaves the
 * result in Salida until the next call overwrites it. The last functions parse attachment lists
 * and copy files without the network.
 */
#include "docservice/TMTOMDBStoreNativeObject.h"

#include "docservice/DocServiceProtocol.h"
#include "docservice/HttpExchange.h"
#include "docservice/MimeMultipart.h"
#include "docservice/MimeStreamReader.h"
#include "docservice/SegmentDevice.h"

#include <QFile>
#include <QSaveFile>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <optional>

using namespace docservice;

namespace {

// CODIGO_SALIDA of results made on this side, for local errors and SOAP faults alike; the fetch
// methods take 0 as success.
constexpr int kFailure = -1;
// Content-ID of the envelope's part, without the angle brackets. The request's start parameter
// names the same id, which is how a receiver finds the envelope among the parts.
const QByteArray kRootId = QByteArrayLiteral("root.message@tarvel");
const QByteArray kFileId = QByteArrayLiteral("file.0@tarvel");

T_SALIDA failure(const QString& text)
{
    return {kFailure, text};
}

using HeaderGroup = QList<QPair<QString, QString>>;

// The SOAP 1.2 envelope of a request: the header group's elements, each declaring the
// service namespace as its default, then the operation element holding its parameter.
QByteArray envelope(QLatin1StringView operation, const HeaderGroup& headers, bool withFile)
{
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.writeStartDocument();
    // No element is open yet, so the writer puts this declaration on the Envelope that follows.
    w.writeNamespace(kSoapNamespace, QStringLiteral("s"));
    w.writeStartElement(kSoapNamespace, QStringLiteral("Envelope"));
    if (!headers.isEmpty()) {
        w.writeStartElement(kSoapNamespace, QStringLiteral("Header"));
        for (const auto& [name, value] : headers) {
            w.writeStartElement(name);
            // Must come between the start of the element and its text, while the start tag is
            // still open. It puts the element, named without a prefix, in the service namespace.
            w.writeDefaultNamespace(kServiceNamespace);
            w.writeCharacters(value);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeStartElement(kSoapNamespace, QStringLiteral("Body"));
    w.writeStartElement(QString(operation));
    w.writeDefaultNamespace(kServiceNamespace);
    // The file itself is not in the XML: the Include element points by kFileId to the part that
    // send() adds after the envelope.
    if (withFile) {
        w.writeStartElement(QString(kFileParameter));
        w.writeNamespace(kXopNamespace, QStringLiteral("xop"));
        w.writeEmptyElement(kXopNamespace, QStringLiteral("Include"));
        w.writeAttribute(QStringLiteral("href"), QStringLiteral("cid:") + QString::fromLatin1(kFileId));
        w.writeEndElement();
    }
    w.writeEndElement(); // operation
    w.writeEndElement(); // Body
    w.writeEndElement(); // Envelope
    w.writeEndDocument();
    return xml;
}

// Where the file of a fetch goes while the answer arrives: its bytes in memory, or a file
// written beside its target and moved over it once the answer is read.
class FileTarget {
public:
    virtual ~FileTarget() = default;
    // The answer's length when known, before any byte.
    virtual void expect(qint64) {}
    virtual bool write(QByteArrayView bytes) = 0;
    // Drops what was written (the file came in another part, or inline).
    virtual bool clear() = 0;
    virtual QString error() const = 0;
};

class BytesTarget final : public FileTarget {
public:
    // size is -1 when the answer gave no length; nothing is reserved then and the array grows as
    // slices come. The limit is 2 GiB, so 2147483647 is the largest size reserved.
    void expect(qint64 size) override
    {
        // The file is a little shorter than the answer: one allocation holds it.
        if (size > 0 && size < qint64(1) << 31)
            m_bytes.reserve(qsizetype(size));
    }
    bool write(QByteArrayView bytes) override
    {
        m_bytes.append(bytes);
        return true;
    }
    bool clear() override
    {
        m_bytes.clear();
        return true;
    }
    QString error() const override { return {}; }
    QByteArray take() { return std::move(m_bytes); }

private:
    QByteArray m_bytes;
};

class SaveFileTarget final : public FileTarget {
public:
    // A failed open is only remembered here, so isOpen() has to be checked before the request is
    // sent.
    explicit SaveFileTarget(const QString& path) : m_path(path), m_file(path) { m_open = m_file.open(QIODevice::WriteOnly); }
    bool isOpen() const { return m_open; }
    bool write(QByteArrayView bytes) override { return m_file.write(bytes.constData(), bytes.size()) == bytes.size(); }
    // Leaves the file empty, with the next write at offset 0.
    bool clear() override { return m_file.seek(0) && m_file.resize(0); }
    QString error() const override { return QStringLiteral("Cannot write the file %1: %2").arg(m_path, m_file.errorString()); }
    // Until this succeeds, what stood at m_path is untouched; after cancel() the written bytes are
    // thrown away.
    bool commit() { return m_file.commit(); }
    void cancel() { m_file.cancelWriting(); }

private:
    QString m_path;
    QSaveFile m_file;
    bool m_open = false;
};

// A part of a multipart answer other than its SOAP envelope.
struct ReceivedPart {
    QByteArray contentId;
    bool inTarget = false; // its content went to the file target
    QByteArray bytes;      // otherwise it is here
};

// Filled by send() and read by AnswerReader. bodyError is left for AnswerReader to report, while
// targetError and transportError end a call before the XML is looked at.
struct HttpAnswer {
    int status = 0;
    QByteArray contentType;
    // The SOAP envelope: the root part of a multipart answer, or the whole body.
    QByteArray xml;
    QList<ReceivedPart> parts;
    bool rootFound = false;
    QString bodyError;      // a multipart body that cannot be read
    QString targetError;    // the file target refused a write
    QString transportError; // set when no HTTP answer came
};

// Sorts the answer's bytes as they arrive: the envelope into the answer, the first other
// part of a multipart answer into the file target (when there is one), any further part
// into the answer. Nothing is held whole but the envelope.
class AnswerCollector {
public:
    // The callbacks set here capture this, so the collector must stay at the address where it was
    // built; send() builds it in place inside its optional.
    AnswerCollector(HttpAnswer& answer, FileTarget* target, const QByteArray& contentType, qint64 expected)
        : m_answer(answer), m_target(target)
    {
        m_answer.contentType = contentType;
        // Any other type is a single body: m_reader stays empty and add() puts the bytes into xml.
        // The target is told no length then, since a file could come only as base64 text inside
        // that XML.
        if (MimeMultipart::mediaType(contentType) != "multipart/related") {
            if (expected > 0 && expected < qint64(1) << 31)
                m_answer.xml.reserve(qsizetype(expected));
            return;
        }
        if (m_target)
            m_target->expect(expected);
        m_start = MimeMultipart::parameter(contentType, "start");
        // The brackets go before the comparison with contentId(): a bracketed value of 12
        // characters keeps the 10 between them.
        if (m_start.startsWith('<') && m_start.endsWith('>'))
            m_start = m_start.mid(1, m_start.size() - 2);
        // An empty or overlong boundary leaves the reader failed from the start; the first add(),
        // or finish() if no bytes came, turns that into bodyError.
        m_reader.emplace(MimeMultipart::parameter(contentType, "boundary"));
        m_reader->onPartBegins = [this](const MimePart& part) {
            const QByteArray id = part.contentId();
            // The envelope is the part named by start, or the first part when start is empty. Once
            // it is found, a later part with the same id counts as an ordinary one.
            if (!m_answer.rootFound && (m_start.isEmpty() || id == m_start)) {
                m_answer.rootFound = true;
                m_current = Sink::Envelope;
                return;
            }
            m_answer.parts.append({id, false, {}});
            // The envelope may not have said yet which part holds the file, so the first one is
            // streamed as a guess, and readFile() replaces it if the envelope names another.
            // Further parts must not be appended to the same target.
            if (m_target && !m_targetTaken) {
                m_targetTaken = true;
                m_answer.parts.last().inTarget = true;
                m_current = Sink::Target;
            } else {
                m_current = Sink::Memory;
            }
        };
        m_reader->onPartData = [this](QByteArrayView slice) {
            switch (m_current) {
            case Sink::Envelope:
                m_answer.xml.append(slice);
                return true;
            case Sink::Target:
                if (m_target->write(slice))
                    return true;
                // Set before the reader fails, so that add() sees a target error and does not also
                // record the reader's own text as bodyError.
                m_answer.targetError = m_target->error();
                return false;
            case Sink::Memory:
                m_answer.parts.last().bytes.append(slice);
                return true;
            }
            return true;
        };
    }

    // False once the rest of the answer is of no use (the target refused a write).
    bool add(QByteArrayView bytes)
    {
        if (!m_reader) {
            m_answer.xml.append(bytes);
            return true;
        }
        // A malformed body does not stop the transfer: bodyError is noted once, true is returned
        // and the reader ignores the rest. Only a target error gives false.
        if (!m_reader->feed(bytes) && m_answer.bodyError.isEmpty() && m_answer.targetError.isEmpty())
            m_answer.bodyError = m_reader->error();
        return m_answer.targetError.isEmpty();
    }

    void finish()
    {
        if (!m_reader || !m_answer.bodyError.isEmpty() || !m_answer.targetError.isEmpty())
            return;
        if (!m_reader->finish()) {
            m_answer.bodyError = m_reader->error();
            return;
        }
        // A start that names no part: the first part is the envelope.
        if (!m_answer.rootFound && !m_answer.parts.isEmpty() && !m_answer.parts.first().inTarget) {
            // Content already sent to the target cannot serve as the envelope, so this applies
            // only to a part kept in memory. Taking it out of parts keeps readFile() from finding
            // it as a file.
            m_answer.xml = m_answer.parts.takeFirst().bytes;
            m_answer.rootFound = true;
        }
    }

private:
    enum class Sink { Envelope, Target, Memory };

    HttpAnswer& m_answer;
    FileTarget* m_target;
    QByteArray m_start;
    std::optional<MimeStreamReader> m_reader;
    Sink m_current = Sink::Memory;
    bool m_targetTaken = false;
};

QString describeFailure(const HttpExchange::Outcome& outcome, const QUrl& url, int timeoutMs)
{
    // Keeps a user name and password in the address out of the message.
    const QString where = url.toDisplayString(QUrl::RemoveUserInfo);
    switch (outcome.failure) {
    case HttpExchange::Failure::Timeout:
        // Dividing by 1000.0 keeps fractions: 2500 ms is reported as 2.5 seconds.
        return QStringLiteral("The document service at %1 did not answer within %2 seconds").arg(where).arg(timeoutMs / 1000.0);
    case HttpExchange::Failure::Refused:
        return QStringLiteral("Cannot connect to the document service at %1: the connection was refused").arg(where);
    case HttpExchange::Failure::HostNotFound:
        return QStringLiteral("Cannot connect to the document service: host %1 not found").arg(url.host());
    case HttpExchange::Failure::ClosedEarly:
        if (!outcome.answered)
            return QStringLiteral("The document service at %1 closed the connection before answering").arg(where);
        return QStringLiteral("The document service at %1 closed the connection in the middle of its answer").arg(where);
    default:
        return QStringLiteral("Communication with the document service at %1 failed: %2").arg(where, outcome.text);
    }
}

// Reads the SOAP answer of an operation: the answer record, or the file's bytes (an
// xop:Include of a part, or base64 text) when file is given.
class AnswerReader {
public:
    // Keeps a reference to http, which must outlive the reader.
    AnswerReader(QLatin1StringView operation, const HttpAnswer& http) : m_operation(operation), m_http(http) {}

    // The answer; for a file fetch, the file ends up in target (it came there as a part,
    // or it is written there from another part or from base64 text).
    T_SALIDA read(FileTarget* target)
    {
        const QByteArray media = MimeMultipart::mediaType(m_http.contentType);
        // The content type comes first, since it decides how xml was filled. A multipart body that
        // broke off is refused even when its envelope came through whole, as the file part may be
        // incomplete.
        if (media == "multipart/related") {
            if (!m_http.bodyError.isEmpty())
                return unreadable(m_http.bodyError);
            if (!m_http.rootFound)
                return unreadable(QStringLiteral("the part holding the SOAP envelope is missing"));
        } else if (media != "application/soap+xml" && media != "application/xop+xml" && media != "text/xml") {
            return httpFailure(QStringLiteral("the answer is not a SOAP message (%1)")
                                   .arg(QString::fromLatin1(media.isEmpty() ? QByteArray("no content type") : media)));
        }

        QXmlStreamReader r(m_http.xml);
        // enter() is false both for a wrong root and for XML that cannot be parsed; hasError()
        // tells which one to report.
        if (!enter(r, kSoapNamespace, u"Envelope"))
            return unreadable(r.hasError() ? r.errorString() : QStringLiteral("no SOAP 1.2 envelope"));
        // Header elements of the answer are not used.
        bool inBody = false;
        while (r.readNextStartElement()) {
            if (r.namespaceUri() == kSoapNamespace && r.name() == u"Body") {
                inBody = true;
                break;
            }
            r.skipCurrentElement();
        }
        if (!inBody || !r.readNextStartElement())
            return unreadable(r.hasError() ? r.errorString() : QStringLiteral("the SOAP body is empty"));
        // A fault is looked for before the status is checked, because SOAP over HTTP sends faults
        // with an error status such as 500, and the reason inside says more than the number.
        if (r.namespaceUri() == kSoapNamespace && r.name() == u"Fault")
            return fault(r);
        if (m_http.status != 200)
            return httpFailure(QStringLiteral("the answer carries no SOAP fault"));
        // For an operation named Ping these are PingResponse and PingResult.
        const QString response = QString(m_operation) + QStringLiteral("Response");
        const QString result = QString(m_operation) + QStringLiteral("Result");
        // The result may come wrapped in the operation's response element or alone.
        if (r.name() == response && r.namespaceUri() == kServiceNamespace) {
            if (!r.readNextStartElement())
                return unreadable(QStringLiteral("the answer has no %1").arg(result));
        }
        if (r.name() != result || (r.namespaceUri() != kDataContractNamespace && r.namespaceUri() != kServiceNamespace))
            return unreadable(QStringLiteral("expected %1, found %2").arg(result, r.qualifiedName().toString()));
        // The target also selects the kind of answer: null means a record is expected, otherwise a
        // file.
        if (target)
            return readFile(r, target);
        return readSalida(r);
    }

private:
    static bool enter(QXmlStreamReader& r, QLatin1StringView ns, QStringView name)
    {
        return r.readNextStartElement() && r.namespaceUri() == ns && r.name() == name;
    }

    // With a status other than 200, the status says more than the XML that came with it, so
    // httpFailure() builds the message.
    T_SALIDA unreadable(const QString& why) const
    {
        if (m_http.status != 200)
            return httpFailure(why);
        return failure(QStringLiteral("The answer of the document service to %1 cannot be read: %2").arg(QString(m_operation), why));
    }

    T_SALIDA httpFailure(const QString& why) const
    {
        QByteArray first = m_http.xml.left(200);
        const qsizetype nl = first.indexOf('\n');
        if (nl >= 0)
            first.truncate(nl);
        // The status goes in with a call of its own; operation and why go in together, so a
        // percent sign and digit in one is not taken for the place marker of the other.
        QString text = QStringLiteral("The document service answered %1 to %2: %3").arg(m_http.status).arg(QString(m_operation), why);
        // A 503 of type text/plain whose body starts with the line Overloaded is reported with
        // that word instead of why. Only the first line within the first 200 bytes is used, and a
        // blank one leaves why in place.
        if (m_http.status != 200 && MimeMultipart::mediaType(m_http.contentType) == "text/plain" && !first.trimmed().isEmpty())
            text = QStringLiteral("The document service answered %1 to %2: %3")
                       .arg(m_http.status)
                       .arg(QString(m_operation), QString::fromUtf8(first.trimmed()));
        return failure(text);
    }

    static T_SALIDA fault(QXmlStreamReader& r)
    {
        QString code, reason;
        while (r.readNextStartElement()) {
            if (r.name() == u"Code") {
                // Only the Value directly under Code is taken. A Subcode has a Value of its own,
                // which is skipped with it.
                while (r.readNextStartElement()) {
                    if (r.name() == u"Value")
                        code = r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                    else
                        r.skipCurrentElement();
                }
            } else if (r.name() == u"Reason") {
                while (r.readNextStartElement()) {
                    if (r.name() == u"Text" && reason.isEmpty())
                        reason = r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                    else
                        r.skipCurrentElement();
                }
            } else {
                r.skipCurrentElement();
            }
        }
        if (reason.isEmpty())
            reason = QStringLiteral("(no reason given)");
        return failure(QStringLiteral("The document service refused the request (%1): %2")
                           .arg(code.isEmpty() ? QStringLiteral("fault") : code, reason));
    }

    T_SALIDA readSalida(QXmlStreamReader& r) const
    {
        T_SALIDA s;
        bool haveCode = false;
        // Fields may come in either order and unknown ones are skipped. DESCRIPCION_SALIDA may be
        // missing, CODIGO_SALIDA may not.
        while (r.readNextStartElement()) {
            if (r.name() == u"CODIGO_SALIDA") {
                bool ok = false;
                s.CODIGO_SALIDA = r.readElementText().trimmed().toInt(&ok);
                if (!ok)
                    return unreadable(QStringLiteral("CODIGO_SALIDA is not an integer"));
                haveCode = true;
            } else if (r.name() == u"DESCRIPCION_SALIDA") {
                s.DESCRIPCION_SALIDA = r.readElementText();
            } else {
                r.skipCurrentElement();
            }
        }
        // The loop also ends on broken XML. Without this check a record cut off after its code
        // would be accepted, and one cut off before it would be reported as having none.
        if (r.hasError())
            return unreadable(r.errorString());
        if (!haveCode)
            return unreadable(QStringLiteral("the answer record has no CODIGO_SALIDA"));
        return s;
    }

    T_SALIDA readFile(QXmlStreamReader& r, FileTarget* target) const
    {
        QByteArray base64;
        bool included = false;
        // Reads to the end tag of the result. An Include is skipped whole, so the first end tag
        // met here is the result's own. Text may come in several pieces, so it is collected first
        // and decoded after the loop.
        while (!r.atEnd()) {
            const QXmlStreamReader::TokenType t = r.readNext();
            if (t == QXmlStreamReader::Characters) {
                base64 += r.text().toLatin1();
            } else if (t == QXmlStreamReader::StartElement) {
                if (r.namespaceUri() != kXopNamespace || r.name() != u"Include")
                    return unreadable(QStringLiteral("unexpected %1 in the file").arg(r.qualifiedName().toString()));
                QString href = r.attributes().value(QStringLiteral("href")).toString();
                if (!href.startsWith(QStringLiteral("cid:")))
                    return unreadable(QStringLiteral("the file refers to '%1', not to a part").arg(href));
                // A cid reference has special characters percent-encoded: cid:a%2Bb names the part
                // a+b.
                const QByteArray cid = QByteArray::fromPercentEncoding(href.mid(4).toUtf8());
                const ReceivedPart* part = nullptr;
                // The search does not stop at a match, so if several parts share the id the last
                // one is used.
                for (const ReceivedPart& p : m_http.parts)
                    if (p.contentId == cid)
                        part = &p;
                if (!part)
                    return unreadable(QStringLiteral("the part '%1' of the file is missing").arg(QString::fromUtf8(cid)));
                // Nothing is left to do when the part is the one that was streamed. Otherwise the
                // target may hold another part's bytes, which clear() removes before the right
                // ones are written.
                if (!part->inTarget && !(target->clear() && target->write(part->bytes)))
                    return failure(target->error());
                included = true;
                r.skipCurrentElement();
            } else if (t == QXmlStreamReader::EndElement) {
                break;
            }
        }
        if (r.hasError())
            return unreadable(r.errorString());
        if (!included) {
            // Whitespace around an Include also lands in base64, but that text is decoded only
            // when there was no Include. An empty result decodes to no bytes and gives an empty
            // file, not an error.
            auto decoded = QByteArray::fromBase64Encoding(base64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return unreadable(QStringLiteral("the file is not valid base64"));
            base64.clear();
            // A part that no Include named may have been streamed here, so the target is cleared
            // before the decoded bytes go in.
            if (!(target->clear() && target->write(*decoded)))
                return failure(target->error());
        }
        return T_SALIDA{0, {}};
    }

    QLatin1StringView m_operation;
    const HttpAnswer& m_http;
};

// One request and its answer over a connection of its own.
struct ServiceCall {
    const TMTOMDBStoreNativeObject& owner;
    QLatin1StringView operation;

    // target: where the file of a fetch goes as it arrives.
    HttpAnswer send(const HeaderGroup& headers, const QByteArray* fileBytes, QFileDevice* file, QUrl* urlOut,
                    FileTarget* target = nullptr) const
    {
        HttpAnswer answer;
        const QString address = owner.Address.trimmed().isEmpty() ? QString(kDefaultAddress) : owner.Address.trimmed();
        const QUrl url(address, QUrl::StrictMode);
        *urlOut = url;
        // StrictMode makes an address with illegal characters invalid instead of correcting it, so
        // it is refused here before a request is built.
        if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty()) {
            answer.transportError = QStringLiteral("'%1' is not an http:// or https:// address of a document service").arg(address);
            return answer;
        }
        // The pointers decide, not the sizes: an empty array still gets a file part, with no
        // content.
        const bool withFile = fileBytes || file;
        const QByteArray boundary = MimeMultipart::newBoundary();
        const QByteArray action = soapAction(operation).toUtf8();
        const QByteArray startInfo = "application/soap+xml; action=" + MimeMultipart::quoted(action);

        SegmentDevice body;
        // The order of the appends is the order of the message: envelope part, file part, closing
        // delimiter. body holds only a pointer to file, which must stay open until post() returns.
        body.append(MimeMultipart::partHead(boundary,
                                            {{"Content-ID", '<' + kRootId + '>'},
                                             {"Content-Transfer-Encoding", "8bit"},
                                             {"Content-Type", "application/xop+xml; charset=utf-8; type=" + MimeMultipart::quoted(startInfo)}},
                                            true));
        body.append(envelope(operation, headers, withFile));
        if (withFile) {
            body.append(MimeMultipart::partHead(boundary,
                                                {{"Content-ID", '<' + kFileId + '>'},
                                                 {"Content-Transfer-Encoding", "binary"},
                                                 {"Content-Type", "application/octet-stream"}},
                                                false));
            if (fileBytes)
                body.append(*fileBytes);
            else
                body.append(file);
        }
        body.append(MimeMultipart::closing(boundary));
        body.open(QIODevice::ReadOnly);

        // The boundary, start id and start-info must agree with the part heads above.
        // Accept-Encoding is identity because the collector takes the body as it comes and undoes
        // no compression.
        const HttpHeaders httpHeaders{
            {"Content-Type", "multipart/related; type=\"application/xop+xml\"; start=" + MimeMultipart::quoted('<' + kRootId + '>')
                                 + "; start-info=" + MimeMultipart::quoted(startInfo) + "; boundary=" + MimeMultipart::quoted(boundary)},
            {"SOAPAction", MimeMultipart::quoted(action)},
            {"Accept-Encoding", "identity"}};

        HttpExchange exchange;
        std::optional<AnswerCollector> collector;
        // Builds the collector, which onData uses without a check, so the head must come before
        // any data. A missing length stays -1 and one that is not a number becomes 0; neither
        // leads to a reservation.
        exchange.onHead = [&](int status, const HttpHeaders& answerHeaders) {
            answer.status = status;
            QByteArray type;
            qint64 length = -1;
            for (const auto& [name, value] : answerHeaders) {
                if (name.compare("Content-Type", Qt::CaseInsensitive) == 0)
                    type = value;
                else if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                    length = value.toLongLong();
            }
            collector.emplace(answer, target, type, length);
        };
        // A target that cannot take the file ends the call: the rest would be lost.
        exchange.onData = [&](QByteArrayView slice) { return collector->add(slice); };
        if (owner.Progress) {
            exchange.onUploadProgress = owner.Progress;
            exchange.onDownloadProgress = owner.Progress;
        }
        const HttpExchange::Outcome outcome = exchange.post(url, httpHeaders, &body, owner.TimeoutMs);
        // An exchange that broke off already has its cause; finish() would only add that the
        // closing boundary is missing.
        if (collector && outcome.failure == HttpExchange::Failure::None)
            collector->finish();
        // Refusal is kept out of transportError: after a refused write, targetError already holds
        // the cause.
        if (outcome.failure != HttpExchange::Failure::None && outcome.failure != HttpExchange::Failure::Refusal)
            answer.transportError = describeFailure(outcome, url, owner.TimeoutMs);
        return answer;
    }
};

} // namespace

TMTOMDBStoreNativeObject::TMTOMDBStoreNativeObject(const QString& address) : Address(address) {}

// The service operations return through here, so Salida equals the value returned. It is also the
// only report of GetFileFromNativeStorage(), which returns bytes alone.
T_SALIDA TMTOMDBStoreNativeObject::finish(T_SALIDA answer)
{
    Salida = answer;
    return answer;
}

namespace {

// The headerOf() overloads turn a key record into header elements. envelope() writes them in the
// order listed, with the names exactly as spelled here and numbers as decimal text.
HeaderGroup headerOf(const T_KEY_HEADER_ATACHMENT& h)
{
    return {{QStringLiteral("EMPRESA"), QString::number(h.EMPRESA)}, {QStringLiteral("GUID"), h.GUID}};
}

HeaderGroup headerOf(const T_KEY_ATACHINFO& h)
{
    return {{QStringLiteral("EMPRESA"), QString::number(h.EMPRESA)},
            {QStringLiteral("TABLA"), h.TABLA},
            {QStringLiteral("PROGRAMA"), h.PROGRAMA},
            {QStringLiteral("LLAVE"), h.LLAVE},
            {QStringLiteral("FILE"), h.FILE},
            {QStringLiteral("TIPO"), QString::number(h.TIPO)},
            {QStringLiteral("GUID"), h.GUID}};
}

HeaderGroup headerOf(const T_KEY_DETAIL_ATACHMENT& h)
{
    return {{QStringLiteral("EMPRESA"), QString::number(h.EMPRESA)},
            {QStringLiteral("KEY"), QString::number(h.KEY)},
            {QStringLiteral("CURRENT"), QString::number(h.CURRENT)}};
}

} // namespace

namespace {
// Sends a call that answers a T_SALIDA.
T_SALIDA salidaCall(const TMTOMDBStoreNativeObject& self, QLatin1StringView operation, const HeaderGroup& headers,
                    const QByteArray* bytes = nullptr, QFileDevice* file = nullptr);
} // namespace

T_SALIDA TMTOMDBStoreNativeObject::IsServiceOnline()
{
    return finish(salidaCall(*this, kIsServiceOnline, {}));
}

T_SALIDA TMTOMDBStoreNativeObject::ViewListOfAttachments()
{
    return finish(salidaCall(*this, kViewListOfAttachments, headerOf(KeyHeaderAtachment)));
}

T_SALIDA TMTOMDBStoreNativeObject::LoadFileOnNativeStorage(const QByteArray& bytes)
{
    return finish(salidaCall(*this, kLoadFileOnNativeStorage, headerOf(KeyAtachInfo), &bytes));
}

T_SALIDA TMTOMDBStoreNativeObject::LoadFileOnNativeStorageFromFile(const QString& path)
{
    // Lives until salidaCall() has returned, since the request body reads from it while sending.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return finish(failure(QStringLiteral("Cannot read the file %1: %2").arg(path, file.errorString())));
    if (file.size() == 0) {
        const QByteArray none;
        return finish(salidaCall(*this, kLoadFileOnNativeStorage, headerOf(KeyAtachInfo), &none));
    }
    return finish(salidaCall(*this, kLoadFileOnNativeStorage, headerOf(KeyAtachInfo), nullptr, &file));
}

namespace {
// Fetches the file of the detail header into the target as the answer arrives.
T_SALIDA fetchFile(const TMTOMDBStoreNativeObject& self, const T_KEY_DETAIL_ATACHMENT& key, FileTarget* target)
{
    QUrl url;
    const HttpAnswer http = ServiceCall{self, kGetFileFromNativeStorage}.send(headerOf(key), nullptr, nullptr, &url, target);
    // Checked first: a refused write ends the exchange early, and its text names the file that
    // could not be written.
    if (!http.targetError.isEmpty())
        return failure(http.targetError);
    if (!http.transportError.isEmpty())
        return failure(http.transportError);
    return AnswerReader(kGetFileFromNativeStorage, http).read(target);
}
} // namespace

QByteArray TMTOMDBStoreNativeObject::GetFileFromNativeStorage()
{
    BytesTarget target;
    // An empty array can mean an empty file or a failed fetch; Salida tells which.
    if (finish(fetchFile(*this, KeyDetailAtachment, &target)).CODIGO_SALIDA != 0)
        return {};
    return target.take();
}

T_SALIDA TMTOMDBStoreNativeObject::GetFileFromNativeStorageToFile(const QString& path)
{
    T_SALIDA fetched;
    {
        // The inner block ends the target's life, and with it its temporary file, before
        // ByteArrayToFile() opens the same path.
        SaveFileTarget target(path);
        // Neither this return nor the one after a failed commit reaches the empty file written
        // below; the path is left as it was.
        if (!target.isOpen())
            return finish(failure(target.error()));
        fetched = fetchFile(*this, KeyDetailAtachment, &target);
        if (fetched.CODIGO_SALIDA == 0) {
            if (!target.commit())
                return finish(failure(target.error()));
            return finish(fetched);
        }
        target.cancel();
    }
    // A failed fetch leaves an empty file, as the attachment manager expects.
    ByteArrayToFile({}, path);
    return finish(fetched);
}

T_SALIDA TMTOMDBStoreNativeObject::DropFileOnNativeStorage()
{
    return finish(salidaCall(*this, kDropFileOnNativeStorage, headerOf(KeyDetailAtachment)));
}

// Sends the same header as DropFileOnNativeStorage(); only the operation name tells the two apart.
T_SALIDA TMTOMDBStoreNativeObject::DropAllFilesOnNativeStorage()
{
    return finish(salidaCall(*this, kDropAllFilesOnNativeStorage, headerOf(KeyDetailAtachment)));
}

namespace {
// No target is passed, so further parts of the answer stay in memory, targetError cannot arise and
// read() expects a record.
T_SALIDA salidaCall(const TMTOMDBStoreNativeObject& self, QLatin1StringView operation, const HeaderGroup& headers,
                    const QByteArray* bytes, QFileDevice* file)
{
    QUrl url;
    const HttpAnswer http = ServiceCall{self, operation}.send(headers, bytes, file, &url);
    (void)url;
    if (!http.transportError.isEmpty())
        return failure(http.transportError);
    return AnswerReader(operation, http).read(nullptr);
}
} // namespace

// Expects a root element, under it a child for each attachment and under that a child for each
// field. The result is all or nothing: one bad number or broken XML gives an empty list, even if
// earlier records were read.
QList<TAttachmentInfo> TMTOMDBStoreNativeObject::ParseAttachmentList(const QString& xml, QString* error)
{
    QList<TAttachmentInfo> list;
    if (xml.trimmed().isEmpty())
        return list;
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("The attachment list of the document service cannot be read: %1").arg(why);
        return QList<TAttachmentInfo>();
    };
    QXmlStreamReader r(xml);
    if (!r.readNextStartElement())
        return fail(r.hasError() ? r.errorString() : QStringLiteral("no document element"));
    while (r.readNextStartElement()) {
        TAttachmentInfo a;
        while (r.readNextStartElement()) {
            // Copied to a string because the view from name() does not survive the move to later
            // tokens that readElementText() makes.
            const QString name = r.name().toString();
            const QString value = r.readElementText().trimmed();
            // Stays true for text fields and unknown names. ADJ_CONT is read as unsigned and
            // stored in an int: 3000000000 passes and is kept as -1294967296, whereas RAD_CONT
            // would refuse it. An empty TIP_DOCU counts as 0; the other numeric fields may not be
            // empty.
            bool ok = true;
            if (name == u"COD_EMPR")
                a.COD_EMPR = value.toInt(&ok);
            else if (name == u"RAD_CONT")
                a.RAD_CONT = value.toInt(&ok);
            else if (name == u"ADJ_CONT")
                a.ADJ_CONT = int(value.toUInt(&ok));
            else if (name == u"ADJ_NOMB")
                a.ADJ_NOMB = value;
            else if (name == u"TIP_DOCU")
                a.TIP_DOCU = value.isEmpty() ? 0 : value.toInt(&ok);
            else if (name == u"ADJ_GUID")
                a.ADJ_GUID = value;
            else if (name == u"UPL_INTF")
                a.UPL_INTF = value;
            if (!ok)
                return fail(QStringLiteral("%1 is not a number ('%2')").arg(name, value));
        }
        list.append(a);
    }
    // The loops simply end on broken XML, so a cut-off list would look complete without this
    // check.
    if (r.hasError())
        return fail(r.errorString());
    if (error)
        error->clear();
    return list;
}

// Returns an empty array both for an empty file and for a failure. Pass error to tell them apart,
// as it is cleared on success.
QByteArray TMTOMDBStoreNativeObject::FileToByteArray(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot read the file %1: %2").arg(path, file.errorString());
        return {};
    }
    QByteArray bytes;
    const qint64 size = file.size();
    // The size only sets the first allocation; the loop goes on until read() gives 0. A file of
    // 2500 bytes comes in blocks of 1024, 1024 and 452, and one more read ends it.
    if (size > 0)
        bytes.reserve(qsizetype(size));
    char block[1024];
    for (;;) {
        const qint64 n = file.read(block, sizeof block);
        if (n < 0) {
            if (error)
                *error = QStringLiteral("Cannot read the file %1: %2").arg(path, file.errorString());
            return {};
        }
        if (n == 0)
            break;
        bytes.append(block, qsizetype(n));
    }
    if (error)
        error->clear();
    return bytes;
}

bool TMTOMDBStoreNativeObject::ByteArrayToFile(const QByteArray& bytes, const QString& path, QString* error)
{
    // Written beside the target and moved over it, so a failed write leaves the old file.
    QSaveFile file(path);
    // The order matters: commit() runs only when every byte was written. After a short write the
    // file object goes away without a commit and discards its temporary file. Empty bytes are
    // valid and make an empty file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write the file %1: %2").arg(path, file.errorString());
        return false;
    }
    if (error)
        error->clear();
    return true;
}
