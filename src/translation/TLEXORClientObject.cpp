/*
 * Turns each public call into one SOAP 1.1 exchange over HTTP. A call builds its request with
 * envelope(), sends it and collects the answer with post(), then hands the bytes to readAnswer(),
 * which checks the envelope and passes the children of the response to a callback of that call.
 * The helpers report trouble by throwing CallError, which the public operation, or arrayCall() for
 * the two array calls, catches and turns into a result. typeOf() and textOf() write values in the
 * types readAny() reads back, so a change to one of the three usually touches the others.
 */
#include "translation/TLEXORClientObject.h"

#include "translation/LexorProtocol.h"

#include <QDate>
#include <QDateTime>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <functional>
#include <optional>

using namespace lexor;

namespace {

// One call's failure, carried to the public operation that turns it into result 1.
struct CallError {
    QString message;
};

// Being noreturn, it can end a branch of a function that returns a value. Call it only below a try
// block that catches CallError, as the three operations have; elsewhere the exception would leave
// the class, whose calls promise not to throw.
[[noreturn]] void fail(const QString& message)
{
    throw CallError{message};
}

// Picks the XML Schema type by the type stored in the variant, not by its value. textOf() must
// write the text form of the same type, so a case added here needs its partner there: a QDate is
// declared dateTime, and textOf() therefore gives it a time of day.
QString typeOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return QStringLiteral("boolean");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
        return QStringLiteral("int");
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return QStringLiteral("unsignedInt");
    case QMetaType::LongLong:
        return QStringLiteral("long");
    case QMetaType::ULongLong:
        return QStringLiteral("unsignedLong");
    case QMetaType::Double:
    case QMetaType::Float:
        return QStringLiteral("double");
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return QStringLiteral("dateTime");
    case QMetaType::QByteArray:
        return QStringLiteral("base64Binary");
    default:
        return QStringLiteral("string");
    }
}

QString textOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float:
        // Seventeen significant digits are enough to get the same double back after reading; 0.1
        // goes out as 0.10000000000000001.
        return QString::number(v.toDouble(), 'g', 17);
    case QMetaType::QDate:
        // A plain date goes out as the start of its day, so 5 March 2024 becomes
        // 2024-03-05T00:00:00, which fits the dateTime declared by typeOf().
        return v.toDate().startOfDay().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    case QMetaType::QByteArray:
        return QString::fromLatin1(v.toByteArray().toBase64());
    default:
        return v.toString();
    }
}

// The items of an ArrayOfanyType, inside an element already started (prefixes a, i, b
// declared on it or above).
void writeItems(QXmlStreamWriter& w, const QVariantList& items)
{
    for (const QVariant& v : items) {
        w.writeStartElement(kArraysNamespace, QStringLiteral("anyType"));
        // A missing value has no type to declare and goes out as an empty nil element. An empty
        // string is still a value and is written as a b:string without text.
        if (!v.isValid() || v.isNull()) {
            w.writeAttribute(kXsiNamespace, QStringLiteral("nil"), QStringLiteral("true"));
        } else if (v.typeId() == QMetaType::QVariantList) {
            // A list inside a list stays a single item of the outer array: its element is declared
            // an array itself, and the recursion writes the inner items within it. {1, {x, y}}
            // gives two outer items, the second holding two.
            w.writeAttribute(kXsiNamespace, QStringLiteral("type"), QStringLiteral("a:ArrayOfanyType"));
            writeItems(w, v.toList());
        } else {
            w.writeAttribute(kXsiNamespace, QStringLiteral("type"), QStringLiteral("b:") + typeOf(v));
            w.writeCharacters(textOf(v));
        }
        w.writeEndElement();
    }
}

using Fields = std::function<void(QXmlStreamWriter&)>;

// The callback runs while the operation's element is open, so whatever it writes becomes a
// parameter of the call; it must close the elements it opens, or the three closing calls below
// would end the wrong ones.
QByteArray envelope(QLatin1StringView operation, const Fields& fields)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeNamespace(kSoapNamespace, QStringLiteral("s"));
    w.writeStartElement(kSoapNamespace, QStringLiteral("Envelope"));
    w.writeStartElement(kSoapNamespace, QStringLiteral("Body"));
    w.writeStartElement(QString(operation));
    // Written after the start of the operation's element, the declaration belongs to that element
    // and puts its unprefixed name in the service's namespace. The parameters inside then need no
    // prefix either.
    w.writeDefaultNamespace(kServiceNamespace);
    fields(w);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

void writeText(QXmlStreamWriter& w, const char* name, const QString& value)
{
    w.writeTextElement(kServiceNamespace, QLatin1String(name), value);
}

void writeArray(QXmlStreamWriter& w, const char* name, const QVariantList& items)
{
    w.writeStartElement(kServiceNamespace, QLatin1String(name));
    // The prefixes a and b also occur inside the type attributes written by writeItems(), which
    // the writer treats as plain text. They are therefore fixed by hand here, before any content;
    // prefixes made up by the writer would leave those type names pointing at nothing.
    w.writeNamespace(kArraysNamespace, QStringLiteral("a"));
    w.writeNamespace(kXsiNamespace, QStringLiteral("i"));
    w.writeNamespace(kXsdNamespace, QStringLiteral("b"));
    writeItems(w, items);
    w.writeEndElement();
}

QString describe(const QNetworkReply& reply, const QString& url, bool timedOut, int timeoutMs)
{
    // Tested first because a call given up by abort() ends with a cancel error, whose own text
    // would not tell the user that the service was too slow. The limit is shown in seconds: 8000
    // gives 8, 1500 gives 1.5.
    if (timedOut)
        return QStringLiteral("The translation service at %1 did not answer within %2 seconds").arg(url).arg(timeoutMs / 1000.0);
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Cannot connect to the translation service at %1: the connection was refused").arg(url);
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Cannot connect to the translation service at %1: host not found").arg(url);
    default:
        return QStringLiteral("The call to the translation service at %1 failed: %2").arg(url, reply.errorString());
    }
}

// Posts the envelope and returns the answer's body; SOAP faults come back with HTTP 500
// and are read by the caller.
QByteArray post(const TLEXORClientObject& client, QLatin1StringView operation, const QByteArray& body)
{
    const QString address = client.address();
    const QUrl url(address);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty())
        fail(QStringLiteral("'%1' is not an http:// or https:// address of a translation service").arg(address));

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml; charset=utf-8"));
    // SOAP 1.1 wants the action as a quoted string, so the quotes are part of the header's value.
    request.setRawHeader("SOAPAction", '"' + soapAction(operation).toUtf8() + '"');
    // A redirect is not followed; it comes back as the answer itself, and the status test at the
    // end reports it, for example as HTTP 302.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Zero would switch Qt's transfer timeout off, so a setting of zero or less becomes one
    // millisecond.
    const int timeout = qMax(1, client.TimeoutMs);
    request.setTransferTimeout(timeout);

    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.post(request, body);
    QByteArray answer;
    bool tooLarge = false;
    bool timedOut = false;
    QEventLoop loop;
    // Collects the answer as it arrives, so that an oversized one is cut off during the download
    // and not after it. An aborted reply is closed and must not be read again, hence the test at
    // the top.
    QObject::connect(reply, &QIODevice::readyRead, &loop, [&] {
        if (tooLarge || !reply->isOpen())
            return;
        answer += reply->readAll();
        if (answer.size() > client.MaxAnswerBytes) {
            // Set before abort(), which emits finished while it is still running; the flag is what
            // later tells this case from a timeout. An answer of exactly MaxAnswerBytes is still
            // accepted.
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A peer that trickles bytes keeps the transfer timeout from running out.
    QTimer overall;
    overall.setSingleShot(true);
    QObject::connect(&overall, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    // With the default of 8000 ms the whole call may take 24 seconds.
    overall.start(timeout * 3);
    // A reply that has already finished sends no further signal, and the loop would wait for one
    // that is not coming.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Takes the bytes that no readyRead handler has picked up yet.
    if (!tooLarge && reply->isOpen())
        answer += reply->readAll();
    // Everything needed from the reply, the description included, is taken before it is deleted
    // below. It is deleted at once because its manager lives only until this function returns.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const QString description =
        describe(*reply, address, timedOut || error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError,
                 timeout);
    delete reply;
    // Comes before the tests on the error because the abort for size also leaves a cancel error,
    // which description words as a timeout. Shifting by 20 turns bytes into MiB: 67108864 gives
    // 64.
    if (tooLarge)
        fail(QStringLiteral("The answer of the translation service at %1 is larger than %2 MiB")
                 .arg(address)
                 .arg(client.MaxAnswerBytes >> 20));
    // Status 0 means that no HTTP answer came, and only the description can say why. Qt reports
    // 500 as an error as well, but its body may hold a SOAP fault and goes on to readAnswer(); a
    // 404 ends here with its number.
    if (status == 0 || (error != QNetworkReply::NoError && status != 500))
        fail(status ? QStringLiteral("The translation service at %1 answered HTTP %2").arg(address).arg(status) : description);
    // Catches the statuses Qt does not count as errors, such as 204 or an unfollowed redirect.
    if (status != 200 && status != 500)
        fail(QStringLiteral("The translation service at %1 answered HTTP %2").arg(address).arg(status));
    return answer;
}

// The service is free to choose its prefixes, so only the part after the colon counts: both b:int
// and int give int.
QString localType(QStringView type)
{
    const qsizetype colon = type.indexOf(u':');
    return (colon >= 0 ? type.mid(colon + 1) : type).toString();
}

// A syntax error in the XML also ends the reading loops early, so it takes precedence over what,
// which would then name only a consequence. Callers that have already seen hasError() may pass an
// empty what.
[[noreturn]] void unreadable(const QXmlStreamReader& r, const QString& what)
{
    fail(r.hasError() ? QStringLiteral("The answer of the translation service is not well-formed XML: %1").arg(r.errorString())
                      : QStringLiteral("The answer of the translation service cannot be read: %1").arg(what));
}

QVariant readAny(QXmlStreamReader& r);

// The items of an ArrayOfanyType element the reader stands on; returns after its end.
QVariantList readItems(QXmlStreamReader& r)
{
    QVariantList items;
    // readNextStartElement() returns false at the end of the array and also on broken XML; the
    // test after the loop tells the two apart, so that half an array is not taken for a whole one.
    while (r.readNextStartElement()) {
        if (r.name() != u"anyType")
            unreadable(r, QStringLiteral("an array holds the element %1").arg(r.name()));
        items << readAny(r);
    }
    if (r.hasError())
        unreadable(r, {});
    return items;
}

// Reads one value by its declared type. Each way of returning leaves the reader at the end of the
// element, which is what lets readItems() go on to the next item. The attributes are copied first
// because they are gone once the reader moves on.
QVariant readAny(QXmlStreamReader& r)
{
    const QXmlStreamAttributes attributes = r.attributes();
    if (attributes.value(kXsiNamespace, QStringLiteral("nil")) == u"true") {
        r.skipCurrentElement();
        return QVariant();
    }
    const QString type = localType(attributes.value(kXsiNamespace, QStringLiteral("type")));
    if (type == u"ArrayOfanyType")
        return readItems(r);
    const QString text = r.readElementText();
    if (r.hasError())
        unreadable(r, QStringLiteral("a value holds more than text"));
    // Starts as true because the text and base64 branches have no conversion that could fail.
    // Numbers must fit their type: 3000000000 is read as an unsignedInt but refused as an int.
    bool ok = true;
    QVariant v;
    if (type == u"int" || type == u"short" || type == u"byte")
        v = text.trimmed().toInt(&ok);
    else if (type == u"long")
        v = text.trimmed().toLongLong(&ok);
    else if (type == u"unsignedInt" || type == u"unsignedShort" || type == u"unsignedByte")
        v = text.trimmed().toUInt(&ok);
    else if (type == u"unsignedLong")
        v = text.trimmed().toULongLong(&ok);
    else if (type == u"double" || type == u"float" || type == u"decimal")
        v = text.trimmed().toDouble(&ok);
    else if (type == u"boolean") {
        const QString t = text.trimmed();
        ok = t == u"true" || t == u"false" || t == u"1" || t == u"0";
        v = t == u"true" || t == u"1";
    } else if (type == u"dateTime") {
        QDateTime d = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
        ok = d.isValid();
        v = d;
    } else if (type == u"base64Binary") {
        v = QByteArray::fromBase64(text.toLatin1());
    } else {
        // A type not listed above, or none at all, keeps its text as it came, spaces included.
        v = text;
    }
    if (!ok)
        fail(QStringLiteral("The answer of the translation service holds '%1', which is not a %2").arg(text, type));
    return v;
}

// Walks the answer down to <operation>Response; a SOAP fault fails the call with its text.
// Calls field(name) for each child of the response, which must consume the element.
void readAnswer(const QByteArray& body, QLatin1StringView operation, const std::function<void(QXmlStreamReader&)>& field)
{
    QXmlStreamReader r(body);
    if (!r.readNextStartElement())
        unreadable(r, QStringLiteral("it is empty"));
    if (r.name() != u"Envelope" || r.namespaceUri() != kSoapNamespace)
        unreadable(r, QStringLiteral("it is not a SOAP 1.1 envelope"));
    // Elements before the body, such as a SOAP header, are skipped whole.
    while (r.readNextStartElement()) {
        if (r.namespaceUri() != kSoapNamespace || r.name() != u"Body") {
            r.skipCurrentElement();
            continue;
        }
        if (!r.readNextStartElement())
            unreadable(r, QStringLiteral("the SOAP body is empty"));
        if (r.namespaceUri() == kSoapNamespace && r.name() == u"Fault") {
            QString code;
            QString text;
            // Takes the parts of the fault in any order. Text inside nested elements is included,
            // so markup in a message does not hide the message.
            while (r.readNextStartElement()) {
                if (r.name() == u"faultstring")
                    text = r.readElementText(QXmlStreamReader::IncludeChildElements);
                else if (r.name() == u"faultcode")
                    code = r.readElementText(QXmlStreamReader::IncludeChildElements);
                else
                    r.skipCurrentElement();
            }
            fail(QStringLiteral("The translation service refused the request (%1): %2").arg(code.trimmed(), text.trimmed()));
        }
        const QString expected = QString(operation) + QStringLiteral("Response");
        if (r.name() != expected || r.namespaceUri() != kServiceNamespace)
            unreadable(r, QStringLiteral("it answers {%1}%2 instead of %3").arg(r.namespaceUri(), r.name(), expected));
        // A callback that left its element unread would make this loop go down into that element
        // and take its children for fields of the response.
        while (r.readNextStartElement()) {
            if (r.namespaceUri() == kServiceNamespace)
                field(r);
            else
                r.skipCurrentElement();
        }
        // Also catches errors that a callback left on the reader, such as the one after pStError
        // in arrayCall(), which is read without a test of its own.
        if (r.hasError())
            unreadable(r, {});
        return;
    }
    unreadable(r, QStringLiteral("the envelope has no body"));
}

// Strict on purpose of the result codes it reads: 12 with spaces around it is accepted, while
// empty text, 12.5 or a number beyond the range of int fails the call.
int readInteger(QXmlStreamReader& r)
{
    const QString text = r.readElementText();
    if (r.hasError())
        unreadable(r, QStringLiteral("a number holds more than text"));
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        fail(QStringLiteral("The answer of the translation service holds '%1' where a whole number belongs").arg(text));
    return n;
}

struct ServiceResponse {
    int exitCode = 0;
    QString especification;
};

// A TServiceResponse: every field is optional; one left out keeps its default.
ServiceResponse readServiceResponse(QXmlStreamReader& r)
{
    ServiceResponse out;
    if (r.attributes().value(kXsiNamespace, QStringLiteral("nil")) == u"true") {
        r.skipCurrentElement();
        // A nil response is no success, so it gets a code other than 0: Especificacion() then
        // leaves its output empty, and TranslateByAPI() hands the -1 to its caller.
        out.exitCode = -1;
        return out;
    }
    while (r.readNextStartElement()) {
        if (r.name() == u"ExitCode")
            out.exitCode = readInteger(r);
        else if (r.name() == u"Especification") {
            out.especification = r.readElementText();
            if (r.hasError())
                unreadable(r, QStringLiteral("Especification holds more than text"));
        } else
            r.skipCurrentElement();
    }
    return out;
}

// Shared by the operations that send one array and get back a result, an array and an error text.
// Both outputs are cleared before pDataIN is written, so the caller must not pass one list as
// both.
int arrayCall(const TLEXORClientObject& client, QLatin1StringView operation, const QVariantList& pDataIN,
              QVariantList& pDataOUT, QString& pStError)
{
    pDataOUT.clear();
    pStError.clear();
    try {
        const QByteArray answer =
            post(client, operation, envelope(operation, [&](QXmlStreamWriter& w) { writeArray(w, "pDataIN", pDataIN); }));
        std::optional<int> result;
        const QString resultName = QString(operation) + QStringLiteral("Result");
        readAnswer(answer, operation, [&](QXmlStreamReader& r) {
            // The fields are taken by name, in whatever order they come. A nil pDataOUT gives an
            // empty list, but its element is still skipped so that the reader moves on.
            if (r.name() == resultName)
                result = readInteger(r);
            else if (r.name() == u"pDataOUT")
                pDataOUT = r.attributes().value(kXsiNamespace, QStringLiteral("nil")) == u"true"
                               ? (r.skipCurrentElement(), QVariantList())
                               : readItems(r);
            else if (r.name() == u"pStError")
                pStError = r.readElementText();
            else
                r.skipCurrentElement();
        });
        // An answer without a result element counts as 0, unlike in the two operations below that
        // require theirs.
        return result.value_or(0);
    } catch (const CallError& e) {
        // The array may already be filled when a later field turns out to be unreadable; a failed
        // call gives back none of it.
        pDataOUT.clear();
        pStError = e.message;
        return 1;
    }
}

} // namespace

TLEXORClientObject::TLEXORClientObject(const QString& url) : FURL(url) {}

QString TLEXORClientObject::address() const
{
    // Spaces around the address are dropped, and one of spaces only counts as empty. FURL is
    // looked at on each call, so a new value holds from the next one.
    const QString url = FURL.trimmed();
    return url.isEmpty() ? QString(kDefaultAddress) : url;
}

int TLEXORClientObject::Especificacion(const QVariantList& pDataIN, QVariantList& pDataOUT, QString& pStError)
{
    // The single slot is made first, so that index 0 exists after a failure too. It replaces the
    // list before pDataIN is read, so the two must be different lists.
    pDataOUT = QVariantList{QVariant()};
    pStError.clear();
    try {
        // value() gives an empty variant past the end, so a list that is too short sends empty
        // text and does not crash.
        const QString language = pDataIN.value(0).toString();
        const QString program = pDataIN.value(1).toString();
        const QByteArray answer = post(*this, kGetEspecificaction, envelope(kGetEspecificaction, [&](QXmlStreamWriter& w) {
                                           writeText(w, "LangId", language);
                                           writeText(w, "ProgramId", program);
                                       }));
        std::optional<ServiceResponse> response;
        readAnswer(answer, kGetEspecificaction, [&](QXmlStreamReader& r) {
            if (r.name() == u"GetEspecificactionByLenguageResult")
                response = readServiceResponse(r);
            else
                r.skipCurrentElement();
        });
        if (!response)
            fail(QStringLiteral("The answer of the translation service has no GetEspecificactionByLenguageResult"));
        // Another exit code is no error of the call: the result is still 0 and the slot stays
        // empty, which is how the caller learns that there is no definition.
        if (response->exitCode == 0)
            pDataOUT[0] = response->especification;
        return 0;
    } catch (const CallError& e) {
        pStError = e.message;
        return 1;
    }
}

int TLEXORClientObject::Traducir(const QVariantList& pDataIN, QVariantList& pDataOUT, QString& pStError)
{
    return arrayCall(*this, kTranslate, pDataIN, pDataOUT, pStError);
}

int TLEXORClientObject::Diccionario(const QVariantList& pDataIN, QVariantList& pDataOUT, QString& pStError)
{
    return arrayCall(*this, kDiccionario, pDataIN, pDataOUT, pStError);
}

TLEXORClientObject::TServiceResponse TLEXORClientObject::TranslateByAPI(const QString& text, const QString& source,
                                                                         const QString& target)
{
    TServiceResponse out;
    try {
        const QByteArray answer = post(*this, kTranslateByAPI, envelope(kTranslateByAPI, [&](QXmlStreamWriter& w) {
                                           writeText(w, "Text", text);
                                           writeText(w, "Source", source);
                                           writeText(w, "Target", target);
                                       }));
        std::optional<ServiceResponse> response;
        readAnswer(answer, kTranslateByAPI, [&](QXmlStreamReader& r) {
            if (r.name() == u"TranslateByAPIResult")
                response = readServiceResponse(r);
            else
                r.skipCurrentElement();
        });
        if (!response)
            fail(QStringLiteral("The answer of the translation service has no TranslateByAPIResult"));
        // Says only that the service answered; ExitCode may still report a refusal, so callers
        // test both. After a failure ExitCode keeps its default 0 and means nothing by itself.
        out.ok = true;
        out.ExitCode = response->exitCode;
        out.Especification = response->especification;
    } catch (const CallError& e) {
        out.error = e.message;
    }
    return out;
}
