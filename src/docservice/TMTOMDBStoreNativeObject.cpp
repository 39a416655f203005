#include "docservice/TMTOMDBStoreNativeObject.h"

#include "docservice/DocServiceProtocol.h"
#include "docservice/MimeMultipart.h"
#include "docservice/SegmentDevice.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using namespace docservice;

namespace {

constexpr int kFailure = -1;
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
    w.writeNamespace(kSoapNamespace, QStringLiteral("s"));
    w.writeStartElement(kSoapNamespace, QStringLiteral("Envelope"));
    if (!headers.isEmpty()) {
        w.writeStartElement(kSoapNamespace, QStringLiteral("Header"));
        for (const auto& [name, value] : headers) {
            w.writeStartElement(name);
            w.writeDefaultNamespace(kServiceNamespace);
            w.writeCharacters(value);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeStartElement(kSoapNamespace, QStringLiteral("Body"));
    w.writeStartElement(QString(operation));
    w.writeDefaultNamespace(kServiceNamespace);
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

struct HttpAnswer {
    int status = 0;
    QByteArray contentType;
    QByteArray body;
    QString transportError; // set when no HTTP answer came
};

QString describeReplyError(const QNetworkReply& reply, const QUrl& url, bool timedOut, int timeoutMs)
{
    const QString where = url.toDisplayString(QUrl::RemoveUserInfo);
    if (timedOut)
        return QStringLiteral("The document service at %1 did not answer within %2 seconds").arg(where).arg(timeoutMs / 1000.0);
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Cannot connect to the document service at %1: the connection was refused").arg(where);
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Cannot connect to the document service: host %1 not found").arg(url.host());
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("The document service at %1 closed the connection before answering").arg(where);
    default:
        return QStringLiteral("Communication with the document service at %1 failed: %2").arg(where, reply.errorString());
    }
}

// Reads the SOAP answer of an operation: the answer record, or the file's bytes (an
// xop:Include of a part, or base64 text) when file is given.
class AnswerReader {
public:
    AnswerReader(QLatin1StringView operation, const HttpAnswer& http) : m_operation(operation), m_http(http) {}

    // The answer; for a file fetch, *fileOffset/*fileLength locate the bytes within the
    // HTTP body when they came as a part, or *inlineFile holds them.
    T_SALIDA read(bool wantFile, qsizetype* fileOffset, qsizetype* fileLength, QByteArray* inlineFile)
    {
        QByteArray xml;
        QList<MimePart> parts;
        const QByteArray media = MimeMultipart::mediaType(m_http.contentType);
        if (media == "multipart/related") {
            QString error;
            parts = MimeMultipart::parse(m_http.body, MimeMultipart::parameter(m_http.contentType, "boundary"), &error);
            if (parts.isEmpty())
                return unreadable(error);
            QByteArray start = MimeMultipart::parameter(m_http.contentType, "start");
            if (start.startsWith('<') && start.endsWith('>'))
                start = start.mid(1, start.size() - 2);
            const MimePart* root = &parts.first();
            for (const MimePart& p : parts)
                if (!start.isEmpty() && p.contentId() == start)
                    root = &p;
            xml = m_http.body.mid(root->offset, root->length);
        } else if (media == "application/soap+xml" || media == "application/xop+xml" || media == "text/xml") {
            xml = m_http.body;
        } else {
            return httpFailure(QStringLiteral("the answer is not a SOAP message (%1)")
                                   .arg(QString::fromLatin1(media.isEmpty() ? QByteArray("no content type") : media)));
        }

        QXmlStreamReader r(xml);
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
        if (r.namespaceUri() == kSoapNamespace && r.name() == u"Fault")
            return fault(r);
        if (m_http.status != 200)
            return httpFailure(QStringLiteral("the answer carries no SOAP fault"));
        const QString response = QString(m_operation) + QStringLiteral("Response");
        const QString result = QString(m_operation) + QStringLiteral("Result");
        // The result may come wrapped in the operation's response element or alone.
        if (r.name() == response && r.namespaceUri() == kServiceNamespace) {
            if (!r.readNextStartElement())
                return unreadable(QStringLiteral("the answer has no %1").arg(result));
        }
        if (r.name() != result || (r.namespaceUri() != kDataContractNamespace && r.namespaceUri() != kServiceNamespace))
            return unreadable(QStringLiteral("expected %1, found %2").arg(result, r.qualifiedName().toString()));
        if (wantFile)
            return readFile(r, parts, fileOffset, fileLength, inlineFile);
        return readSalida(r);
    }

private:
    static bool enter(QXmlStreamReader& r, QLatin1StringView ns, QStringView name)
    {
        return r.readNextStartElement() && r.namespaceUri() == ns && r.name() == name;
    }

    T_SALIDA unreadable(const QString& why) const
    {
        if (m_http.status != 200)
            return httpFailure(why);
        return failure(QStringLiteral("The answer of the document service to %1 cannot be read: %2").arg(QString(m_operation), why));
    }

    T_SALIDA httpFailure(const QString& why) const
    {
        QByteArray first = m_http.body.left(200);
        const qsizetype nl = first.indexOf('\n');
        if (nl >= 0)
            first.truncate(nl);
        QString text = QStringLiteral("The document service answered %1 to %2: %3").arg(m_http.status).arg(QString(m_operation), why);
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
        if (r.hasError())
            return unreadable(r.errorString());
        if (!haveCode)
            return unreadable(QStringLiteral("the answer record has no CODIGO_SALIDA"));
        return s;
    }

    T_SALIDA readFile(QXmlStreamReader& r, const QList<MimePart>& parts, qsizetype* offset, qsizetype* length,
                      QByteArray* inlineFile) const
    {
        QByteArray base64;
        bool included = false;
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
                const QByteArray cid = QByteArray::fromPercentEncoding(href.mid(4).toUtf8());
                const MimePart* part = nullptr;
                for (const MimePart& p : parts)
                    if (p.contentId() == cid)
                        part = &p;
                if (!part)
                    return unreadable(QStringLiteral("the part '%1' of the file is missing").arg(QString::fromUtf8(cid)));
                *offset = part->offset;
                *length = part->length;
                included = true;
                r.skipCurrentElement();
            } else if (t == QXmlStreamReader::EndElement) {
                break;
            }
        }
        if (r.hasError())
            return unreadable(r.errorString());
        if (!included) {
            auto decoded = QByteArray::fromBase64Encoding(base64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return unreadable(QStringLiteral("the file is not valid base64"));
            *inlineFile = std::move(*decoded);
            *offset = -1;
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

    HttpAnswer send(const HeaderGroup& headers, const QByteArray* fileBytes, QFileDevice* file, QUrl* urlOut) const
    {
        HttpAnswer answer;
        const QString address = owner.Address.trimmed().isEmpty() ? QString(kDefaultAddress) : owner.Address.trimmed();
        const QUrl url(address, QUrl::StrictMode);
        *urlOut = url;
        if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty()) {
            answer.transportError = QStringLiteral("'%1' is not an http:// or https:// address of a document service").arg(address);
            return answer;
        }
        const bool withFile = fileBytes || file;
        const QByteArray boundary = MimeMultipart::newBoundary();
        const QByteArray action = soapAction(operation).toUtf8();
        const QByteArray startInfo = "application/soap+xml; action=" + MimeMultipart::quoted(action);

        SegmentDevice body;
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

        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArray("multipart/related; type=\"application/xop+xml\"; start=" + MimeMultipart::quoted('<' + kRootId + '>')
                                     + "; start-info=" + MimeMultipart::quoted(startInfo) + "; boundary=" + MimeMultipart::quoted(boundary)));
        request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        request.setRawHeader("SOAPAction", MimeMultipart::quoted(action));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(qMax(1, owner.TimeoutMs));

        QNetworkAccessManager manager;
        QNetworkReply* reply = manager.post(request, &body);
        // The network thread reads no further ahead than this, so the answer is held once:
        // in the buffer below, not also in the reply.
        reply->setReadBufferSize(qint64(1) << 20);
        QEventLoop loop;
        qint64 expected = -1;
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
            expected = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            // The answer is read into one buffer as it comes; with its size known, that
            // buffer is allocated once.
            if (expected > 0 && expected < qint64(1) << 31)
                answer.body.reserve(qsizetype(expected));
        });
        QObject::connect(reply, &QIODevice::readyRead, &loop, [&] { answer.body += reply->readAll(); });
        if (owner.Progress) {
            const TMTOMDBStoreNativeObject::ProgressHandler progress = owner.Progress;
            QObject::connect(reply, &QNetworkReply::uploadProgress, &loop, [progress](qint64 done, qint64 total) { progress(done, total); });
            QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [progress](qint64 done, qint64 total) { progress(done, total); });
        }
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        answer.body += reply->readAll();

        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && (reply->error() == QNetworkReply::NoError || reply->error() > QNetworkReply::UnknownProxyError)) {
            answer.status = status.toInt();
            answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
            if (reply->error() != QNetworkReply::NoError && answer.status == 200)
                answer.transportError = describeReplyError(*reply, url, reply->error() == QNetworkReply::OperationCanceledError, owner.TimeoutMs);
        } else {
            answer.transportError =
                describeReplyError(*reply, url, reply->error() == QNetworkReply::OperationCanceledError, owner.TimeoutMs);
        }
        delete reply;
        return answer;
    }
};

} // namespace

TMTOMDBStoreNativeObject::TMTOMDBStoreNativeObject(const QString& address) : Address(address) {}

T_SALIDA TMTOMDBStoreNativeObject::finish(T_SALIDA answer)
{
    Salida = answer;
    return answer;
}

namespace {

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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return finish(failure(QStringLiteral("Cannot read the file %1: %2").arg(path, file.errorString())));
    if (file.size() == 0) {
        const QByteArray none;
        return finish(salidaCall(*this, kLoadFileOnNativeStorage, headerOf(KeyAtachInfo), &none));
    }
    return finish(salidaCall(*this, kLoadFileOnNativeStorage, headerOf(KeyAtachInfo), nullptr, &file));
}

QByteArray TMTOMDBStoreNativeObject::GetFileFromNativeStorage()
{
    QUrl url;
    HttpAnswer http = ServiceCall{*this, kGetFileFromNativeStorage}.send(headerOf(KeyDetailAtachment), nullptr, nullptr, &url);
    if (!http.transportError.isEmpty()) {
        finish(failure(http.transportError));
        return {};
    }
    qsizetype offset = -1, length = 0;
    QByteArray inlineFile;
    const T_SALIDA s = AnswerReader(kGetFileFromNativeStorage, http).read(true, &offset, &length, &inlineFile);
    finish(s);
    if (s.CODIGO_SALIDA != 0)
        return {};
    if (offset < 0)
        return inlineFile;
    // The bytes are cut out of the answer in place, without a second buffer.
    QByteArray bytes = std::move(http.body);
    bytes.truncate(offset + length);
    bytes.remove(0, offset);
    return bytes;
}

T_SALIDA TMTOMDBStoreNativeObject::GetFileFromNativeStorageToFile(const QString& path)
{
    const QByteArray bytes = GetFileFromNativeStorage();
    const T_SALIDA fetched = Salida;
    QString error;
    if (!ByteArrayToFile(bytes, path, &error))
        return finish(fetched.CODIGO_SALIDA != 0 ? fetched : failure(error));
    return fetched;
}

T_SALIDA TMTOMDBStoreNativeObject::DropFileOnNativeStorage()
{
    return finish(salidaCall(*this, kDropFileOnNativeStorage, headerOf(KeyDetailAtachment)));
}

T_SALIDA TMTOMDBStoreNativeObject::DropAllFilesOnNativeStorage()
{
    return finish(salidaCall(*this, kDropAllFilesOnNativeStorage, headerOf(KeyDetailAtachment)));
}

namespace {
T_SALIDA salidaCall(const TMTOMDBStoreNativeObject& self, QLatin1StringView operation, const HeaderGroup& headers,
                    const QByteArray* bytes, QFileDevice* file)
{
    QUrl url;
    const HttpAnswer http = ServiceCall{self, operation}.send(headers, bytes, file, &url);
    (void)url;
    if (!http.transportError.isEmpty())
        return failure(http.transportError);
    qsizetype offset = 0, length = 0;
    QByteArray none;
    return AnswerReader(operation, http).read(false, &offset, &length, &none);
}
} // namespace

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
            const QString name = r.name().toString();
            const QString value = r.readElementText().trimmed();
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
    if (r.hasError())
        return fail(r.errorString());
    if (error)
        error->clear();
    return list;
}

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
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write the file %1: %2").arg(path, file.errorString());
        return false;
    }
    if (error)
        error->clear();
    return true;
}
