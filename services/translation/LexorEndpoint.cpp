/*
 * Answers SOAP 1.1 calls for translations. handle() has parse() turn the XML into a Request,
 * checks its parameters with only(), text() and itemText(), asks the LanguageStore and wraps the
 * result through answer(). Anything wrong with the request is thrown as a Fault from whatever
 * depth it is found at, and handle() turns that and the store's two exceptions into fault
 * envelopes. The helpers share no state; the Request carries all they need from one step to the
 * next.
 */
#include "services/translation/LexorEndpoint.h"

#include "services/translation/LanguageStore.h"

#include <QHash>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QVariant>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

Q_LOGGING_CATEGORY(lcLexor, "tarvel.translation")

namespace {

// The contract's names; the client (src/translation) speaks the same ones.
constexpr QLatin1StringView kSoap{"http://schemas.xmlsoap.org/soap/envelope/"};
constexpr QLatin1StringView kService{"http://tarvel.localhost/lexor/"};
constexpr QLatin1StringView kDataContract{"http://schemas.datacontract.org/2004/07/Lexor.Common"};
constexpr QLatin1StringView kArrays{"http://schemas.microsoft.com/2003/10/Serialization/Arrays"};
constexpr QLatin1StringView kXsi{"http://www.w3.org/2001/XMLSchema-instance"};
constexpr QLatin1StringView kXsd{"http://www.w3.org/2001/XMLSchema"};
// parse() joins kService, this and the operation name into the expected SOAPAction without adding
// separators, so both constants need their trailing slash.
constexpr QLatin1StringView kInterface{"IKWsLexor/"};

// Thrown by value and not derived from std::exception, so it needs its own catch. client chooses
// between the fault codes s:Client and s:Server.
struct Fault {
    bool client = true;
    QString reason;
};

[[noreturn]] void refuse(const QString& reason)
{
    throw Fault{true, reason};
}

// One parsed call. texts is keyed by the parameter's local name; hasArray tells an empty pDataIN
// from one that was not sent, which the duplicate check and only() rely on.
struct Request {
    QString operation;
    QHash<QString, QString> texts;
    QVariantList pDataIN;
    bool hasArray = false;
};

// SOAP 1.1 clients send the SOAPAction in quotes. A value of just two quotes becomes empty, which
// parse() treats like a missing header; a lone quote is left as it is.
QByteArray unquoted(QByteArray v)
{
    v = v.trimmed();
    if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
        v = v.mid(1, v.size() - 2);
    return v;
}

// Declared ahead because readAny() and readItems() call each other for nested arrays.
QVariantList readItems(QXmlStreamReader& r, int depth);

// Expects the reader on an item's start tag and leaves it on the matching end tag. A nil item
// becomes an invalid QVariant, which itemText() refuses as missing.
QVariant readAny(QXmlStreamReader& r, int depth)
{
    const QXmlStreamAttributes a = r.attributes();
    if (a.value(kXsi, QStringLiteral("nil")) == u"true") {
        r.skipCurrentElement();
        return QVariant();
    }
    // The prefix is dropped without being resolved, so "b:int" and "xsd:int" are both read as
    // "int".
    QStringView type = a.value(kXsi, QStringLiteral("type"));
    if (const qsizetype colon = type.indexOf(u':'); colon >= 0)
        type = type.mid(colon + 1);
    if (type == u"ArrayOfanyType") {
        // The sender chooses the nesting, so the limit is what bounds the recursion.
        if (depth > 8)
            refuse(QStringLiteral("pDataIN nests arrays more than 8 deep"));
        return readItems(r, depth + 1);
    }
    // readElementText() raises a reader error on a child element, which the check below turns into
    // a refusal.
    const QString text = r.readElementText();
    if (r.hasError())
        refuse(QStringLiteral("An item of pDataIN holds more than text"));
    // Numbers lose their surrounding spaces here: an int " 3 " reaches itemText() as 3 and comes
    // out as "3". Strings and unlisted types keep their text untouched.
    if (type == u"int" || type == u"long" || type == u"short")
        return text.trimmed().toLongLong();
    if (type == u"double" || type == u"decimal" || type == u"float")
        return text.trimmed().toDouble();
    if (type == u"boolean")
        return text.trimmed() == u"true" || text.trimmed() == u"1";
    return text;
}

// The loop stops at the array's end tag but also at an XML error; parse() tells the two apart with
// its last hasError() check.
QVariantList readItems(QXmlStreamReader& r, int depth)
{
    QVariantList out;
    while (r.readNextStartElement()) {
        if (r.namespaceUri() != kArrays || r.name() != u"anyType")
            refuse(QStringLiteral("An array holds {%1}%2 instead of anyType items").arg(r.namespaceUri(), r.name()));
        out << readAny(r, depth);
    }
    return out;
}

Request parse(const HttpRequestHead& head, const QByteArray& body)
{
    Request req;
    QXmlStreamReader r(body);
    if (!r.readNextStartElement())
        refuse(r.hasError() ? QStringLiteral("The request is not well-formed XML: %1").arg(r.errorString())
                            : QStringLiteral("The request is empty"));
    if (r.name() != u"Envelope" || r.namespaceUri() != kSoap)
        refuse(QStringLiteral("The request is not a SOAP 1.1 envelope (found {%1}%2)").arg(r.namespaceUri(), r.name()));
    bool bodySeen = false;
    while (r.readNextStartElement()) {
        if (r.namespaceUri() != kSoap)
            refuse(QStringLiteral("Unexpected element %1 in the envelope").arg(r.name()));
        if (r.name() == u"Header") {
            r.skipCurrentElement();
            continue;
        }
        if (r.name() != u"Body" || bodySeen)
            refuse(QStringLiteral("Unexpected element %1 in the envelope").arg(r.name()));
        bodySeen = true;
        if (!r.readNextStartElement())
            refuse(r.hasError() ? QStringLiteral("The request is not well-formed XML: %1").arg(r.errorString())
                                : QStringLiteral("The SOAP body names no operation"));
        if (r.namespaceUri() != kService)
            refuse(QStringLiteral("The operation %1 is not in the namespace %2").arg(r.name(), QString(kService)));
        req.operation = r.name().toString();
        while (r.readNextStartElement()) {
            if (r.namespaceUri() != kService)
                refuse(QStringLiteral("The parameter %1 of %2 is not in the namespace %3").arg(r.name(), req.operation, QString(kService)));
            const QString name = r.name().toString();
            // The array is kept apart from the texts, so its repetition has to be tested
            // separately.
            if (req.texts.contains(name) || (name == u"pDataIN" && req.hasArray))
                refuse(QStringLiteral("The parameter %1 is given twice").arg(name));
            if (name == u"pDataIN") {
                req.hasArray = true;
                req.pDataIN = readItems(r, 0);
            } else {
                req.texts.insert(name, r.readElementText());
                if (r.hasError())
                    refuse(QStringLiteral("The parameter %1 holds more than text").arg(name));
            }
        }
        // Skips whatever follows the operation and moves the reader to the end tag of Body, so
        // that the outer loop goes on with the envelope's children.
        while (r.readNextStartElement())
            r.skipCurrentElement();
    }
    // readNextStartElement() returns false both at an end tag and on an error. Without this check
    // a request cut off after its first parameter would pass as complete.
    if (r.hasError())
        refuse(QStringLiteral("The request is not well-formed XML: %1").arg(r.errorString()));
    if (!bodySeen || req.operation.isEmpty())
        refuse(QStringLiteral("The SOAP envelope has no body"));
    const QByteArray action = unquoted(head.header("SOAPAction"));
    const QString expected = QString(kService) + QString(kInterface) + req.operation;
    // The header may be missing or empty, but one that is given must match the whole expected
    // string, case included.
    if (!action.isEmpty() && QString::fromUtf8(action) != expected)
        refuse(QStringLiteral("The SOAPAction '%1' does not match the operation %2").arg(QString::fromUtf8(action), req.operation));
    return req;
}

// Tests for presence, not content: a parameter sent empty is accepted and returned as an empty
// text.
QString text(const Request& req, const char* name)
{
    const QString key = QLatin1String(name);
    if (!req.texts.contains(key))
        refuse(QStringLiteral("%1 needs the parameter %2").arg(req.operation, key));
    return req.texts.value(key);
}

// Refuses parameters outside the list but does not notice missing ones; text() and itemText() do
// that when the value is read.
void only(const Request& req, std::initializer_list<const char*> names, bool array)
{
    for (auto it = req.texts.cbegin(); it != req.texts.cend(); ++it) {
        bool known = false;
        for (const char* n : names)
            known = known || it.key() == QLatin1String(n);
        if (!known)
            refuse(QStringLiteral("Unexpected parameter %1 of %2").arg(it.key(), req.operation));
    }
    if (req.hasArray && !array)
        refuse(QStringLiteral("Unexpected parameter pDataIN of %1").arg(req.operation));
}

HttpResponse xmlResponse(int status, const QByteArray& xml)
{
    HttpResponse r;
    r.status = status;
    r.contentType = QByteArrayLiteral("text/xml; charset=utf-8");
    r.body << xml;
    return r;
}

// fields writes the content of the response element and must close every element it opens, or the
// end tags written after it would close the wrong ones.
HttpResponse answer(const QString& operation, const std::function<void(QXmlStreamWriter&)>& fields)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    // Declared before the first start tag, so the writer puts it on Envelope.
    w.writeNamespace(kSoap, QStringLiteral("s"));
    w.writeStartElement(kSoap, QStringLiteral("Envelope"));
    w.writeStartElement(kSoap, QStringLiteral("Body"));
    // The name is written without a prefix, and the default namespace declared next places it in
    // kService; the kService elements inside then need no prefix either.
    w.writeStartElement(operation + QStringLiteral("Response"));
    w.writeDefaultNamespace(kService);
    fields(w);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return xmlResponse(200, out);
}

// Uses status 500 for the sender's faults as well, as the HTTP binding of SOAP 1.1 requires; only
// the faultcode tells them apart.
HttpResponse faultResponse(const Fault& f)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeNamespace(kSoap, QStringLiteral("s"));
    w.writeStartElement(kSoap, QStringLiteral("Envelope"));
    w.writeStartElement(kSoap, QStringLiteral("Body"));
    w.writeStartElement(kSoap, QStringLiteral("Fault"));
    // The "s:" is plain text to the writer, so it has to be kept equal to the prefix declared
    // above.
    w.writeTextElement(QStringLiteral("faultcode"), f.client ? QStringLiteral("s:Client") : QStringLiteral("s:Server"));
    w.writeTextElement(QStringLiteral("faultstring"), f.reason);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return xmlResponse(500, out);
}

void writeServiceResponse(QXmlStreamWriter& w, const QString& element, int exitCode, const QString& especification)
{
    w.writeStartElement(kService, element);
    w.writeNamespace(kDataContract, QStringLiteral("a"));
    w.writeNamespace(kXsi, QStringLiteral("i"));
    w.writeTextElement(kDataContract, QStringLiteral("Especification"), especification);
    w.writeTextElement(kDataContract, QStringLiteral("ExitCode"), QString::number(exitCode));
    w.writeEndElement();
}

// Result 0 and an empty pStError are fixed, because failures leave as SOAP faults and never get
// here.
HttpResponse arrayAnswer(const QString& operation, const QStringList& out)
{
    return answer(operation, [&](QXmlStreamWriter& w) {
        w.writeTextElement(kService, operation + QStringLiteral("Result"), QStringLiteral("0"));
        w.writeStartElement(kService, QStringLiteral("pDataOUT"));
        w.writeNamespace(kArrays, QStringLiteral("a"));
        w.writeNamespace(kXsi, QStringLiteral("i"));
        // The type value "b:string" is plain text, so its prefix must be declared by hand.
        w.writeNamespace(kXsd, QStringLiteral("b"));
        for (const QString& t : out) {
            w.writeStartElement(kArrays, QStringLiteral("anyType"));
            w.writeAttribute(kXsi, QStringLiteral("type"), QStringLiteral("b:string"));
            w.writeCharacters(t);
            w.writeEndElement();
        }
        w.writeEndElement();
        w.writeTextElement(kService, QStringLiteral("pStError"), QString());
    });
}

// i counts from 0, also in the message. An item sent as an empty string passes; a nil one does
// not.
QString itemText(const QVariantList& items, int i, const QString& what, const QString& operation)
{
    if (i >= items.size() || !items[i].isValid())
        refuse(QStringLiteral("pDataIN of %1 needs %2 as item %3").arg(operation, what).arg(i));
    return items[i].toString();
}

} // namespace

LexorEndpoint::LexorEndpoint(const LanguageStore& store) : m_store(store) {}

HttpResponse LexorEndpoint::handle(const HttpRequestHead& head, const QByteArray& body)
{
    // Declared outside the try so that the handlers can log it; it is still empty when parse()
    // refuses.
    QString operation;
    try {
        const Request req = parse(head, body);
        operation = req.operation;
        if (operation == u"GetEspecificactionByLenguage") {
            only(req, {"LangId", "ProgramId"}, false);
            const QJsonObject document = m_store.definition(text(req, "LangId"), text(req, "ProgramId"));
            const QString json = QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact));
            return answer(operation, [&](QXmlStreamWriter& w) { writeServiceResponse(w, operation + QStringLiteral("Result"), 0, json); });
        }
        if (operation == u"Translate" || operation == u"Diccionario") {
            only(req, {}, true);
            // Both operations share items 0 and 1 and differ from item 2 on: Translate takes texts
            // there, Diccionario one section name. For Translate, the items 3, KBiZelcu, Save,
            // Open give two texts and so two results.
            const QString language = itemText(req.pDataIN, 0, QStringLiteral("the language identifier"), operation);
            const QString program = itemText(req.pDataIN, 1, QStringLiteral("the program code"), operation);
            if (operation == u"Translate") {
                QStringList texts;
                // A nil text becomes an empty one instead of being dropped, so results keep the
                // positions of the texts.
                for (qsizetype i = 2; i < req.pDataIN.size(); ++i)
                    texts << req.pDataIN[i].toString();
                return arrayAnswer(operation, m_store.translate(language, program, texts));
            }
            // Without a third item value(2) is an invalid QVariant and its text is empty, which
            // pairs() takes as "texto".
            return arrayAnswer(operation, m_store.pairs(language, program, req.pDataIN.value(2).toString()));
        }
        if (operation == u"TranslateByAPI") {
            only(req, {"Text", "Source", "Target"}, false);
            const QString source = text(req, "Text");
            const QString found = m_store.lookUp(text(req, "Target"), source);
            return answer(operation, [&](QXmlStreamWriter& w) {
                // An unknown text is no fault: the caller gets ExitCode 1 and its own text back,
                // against 0 and the translation.
                writeServiceResponse(w, operation + QStringLiteral("Result"), found.isEmpty() ? 1 : 0, found.isEmpty() ? source : found);
            });
        }
        // refuse() does not return, so no path leaves the try block without an answer or an
        // exception.
        refuse(QStringLiteral("The operation %1 is not offered by this service").arg(operation));
    } catch (const Fault& f) {
        qCInfo(lcLexor).noquote() << "refused" << (operation.isEmpty() ? QStringLiteral("request") : operation) << ":" << f.reason;
        return faultResponse(f);
    } catch (const LanguageStoreRefusal& e) {
        qCInfo(lcLexor).noquote() << "refused" << operation << ":" << e.what();
        return faultResponse({true, QString::fromUtf8(e.what())});
    } catch (const LanguageStoreFailure& e) {
        // Logged as a warning and sent as s:Server, since the definitions are at fault here and
        // not the request.
        qCWarning(lcLexor).noquote() << operation << "failed:" << e.what();
        return faultResponse({false, QString::fromUtf8(e.what())});
    }
}
