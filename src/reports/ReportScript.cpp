/*
 * Evaluates the bracketed expressions inside report texts. expand() finds each bracket pair and
 * asks compiled() for the expression, which is either a plain data set field, read straight from
 * its source, or Pascal-like code that translate() rewrites as JavaScript for the engine. The
 * script reaches fields, variables, page numbers and functions through a bridge object named __b,
 * so compiled code reads current values at each call. Compiled forms are cached by expression
 * text, and the cache is cleared when a name may have changed its meaning: a source bound, a
 * variable first set, the function registry changed.
 */
#include "reports/ReportScript.h"

#include "reports/ReportDataSource.h"
#include "reports/ReportFunctions.h"
#include "reports/StandardFunctions.h"

#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QObject>

namespace reports {

EReportExpressionError::EReportExpressionError(QString objectName, QString expression, QString detail)
    : Exception(objectName.isEmpty()
                    ? QStringLiteral("Error en la expresión [%1]: %2").arg(expression, detail)
                    : QStringLiteral("Error en la expresión [%1] de %2: %3").arg(expression, objectName, detail)),
      m_objectName(std::move(objectName)),
      m_expression(std::move(expression)),
      m_detail(std::move(detail))
{
}

// What the translated expressions call: values of the run, offered to the script as "__b".
class ScriptBridge : public QObject {
    Q_OBJECT
public:
    explicit ScriptBridge(ReportScript* script) : m_script(script) {}

    Q_INVOKABLE QVariant field(const QString& dataSet, const QString& field) const
    {
        QString error;
        QVariant v = m_script->fieldValue(dataSet, field, &error);
        // throwError() does not leave this method: the engine raises the error once it returns,
        // and evaluate() sees it as an error result.
        if (!error.isEmpty())
            m_script->m_engine->throwError(error);
        return v;
    }
    Q_INVOKABLE QVariant variable(const QString& name) const { return m_script->variable(name); }
    Q_INVOKABLE int page() const { return m_script->m_page; }
    Q_INVOKABLE int totalPages() const { return m_script->m_totalPages; }
    Q_INVOKABLE int line() const { return m_script->m_line; }
    // The moment the script object was created, so the date and time stay the same on every page
    // of the run.
    Q_INVOKABLE QString date() const { return m_script->m_start.toString(QStringLiteral("dd/MM/yyyy")); }
    Q_INVOKABLE QString time() const { return m_script->m_start.toString(QStringLiteral("HH:mm:ss")); }
    Q_INVOKABLE QVariant call(const QString& name, const QVariantList& args) const
    {
        const ReportFunction f = ReportFunctions::instance().find(name);
        if (!f.call) {
            m_script->m_engine->throwError(QStringLiteral("La función %1 no está registrada.").arg(name));
            return {};
        }
        // A C++ exception must not unwind through the engine's own frames, so it becomes a script
        // error, which evaluate() turns into EReportExpressionError.
        try {
            return f.call(args);
        } catch (const Exception& e) {
            m_script->m_engine->throwError(e.message());
        } catch (const std::exception& e) {
            m_script->m_engine->throwError(QString::fromUtf8(e.what()));
        }
        return {};
    }

private:
    ReportScript* m_script;
};

// One of two forms: when field is valid the engine is not used and function stays undefined.
struct ReportScript::Compiled {
    FieldRef field;  // the whole expression is this field
    QJSValue function;
};

namespace {

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// A JSON document takes an array but not a bare string, so the text travels in one and the
// brackets are cut off: a"b becomes ["a\"b"] and then "a\"b".
QString jsString(const QString& s)
{
    QByteArray quoted = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(quoted.mid(1, quoted.size() - 2));
}

// Reads a quoted text starting at s[i] (the quote); returns the index after the closing
// quote, or -1 when it is not closed. Pascal style doubles the quote, JavaScript escapes it.
qsizetype readQuoted(const QString& s, qsizetype i, QString* content)
{
    const QChar q = s.at(i);
    QString out;
    for (qsizetype j = i + 1; j < s.size(); ++j) {
        const QChar c = s.at(j);
        if (c == u'\\' && q == u'"' && j + 1 < s.size()) {
            out += s.at(++j);
            continue;
        }
        if (c == q) {
            // 'It''s' reads as It's: a doubled single quote is one character of the text, a lone
            // one ends it.
            if (q == u'\'' && j + 1 < s.size() && s.at(j + 1) == q) {
                out += q;
                ++j;
                continue;
            }
            if (content)
                *content = out;
            return j + 1;
        }
        out += c;
    }
    return -1;
}

qsizetype skipSpaces(const QString& s, qsizetype i)
{
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    return i;
}

}  // namespace

ReportScript::ReportScript(const Report& report)
    : m_report(report), m_engine(std::make_unique<QJSEngine>()), m_bridge(std::make_unique<ScriptBridge>(this)),
      m_start(QDateTime::currentDateTime())
{
    registerStandardFunctions();
    m_engine->globalObject().setProperty(QStringLiteral("__b"), m_engine->newQObject(m_bridge.get()));
    // newQObject() would hand a parentless object to the script's garbage collector; the bridge
    // belongs to m_bridge, so it must stay with C++.
    QJSEngine::setObjectOwnership(m_bridge.get(), QJSEngine::CppOwnership);
}

ReportScript::~ReportScript()
{
    // The cached functions are engine values and must go before the engine, and the engine before
    // the bridge its global object refers to.
    m_cache.clear();
    m_engine.reset();
}

void ReportScript::bind(const QString& dataSetName, ReportDataSource* source)
{
    m_sources.insert(dataSetName.toUpper(), source);
    // Expressions compiled while the name was unknown may have been translated as plain
    // identifiers.
    m_cache.clear();
}

ReportDataSource* ReportScript::source(const QString& dataSetName) const
{
    return m_sources.value(dataSetName.toUpper());
}

QStringList ReportScript::boundNames() const
{
    return m_sources.keys();
}

void ReportScript::setVariable(const QString& name, const QVariant& value)
{
    const QString key = name.toUpper();
    // Only a name new to both the script and the report forces recompiling, because until now it
    // was left as a bare identifier. A known one was compiled to a __b.variable() call, which
    // picks up the new value by itself.
    if (!m_variables.contains(key) && !m_report.variable(name))
        m_cache.clear();
    m_variables.insert(key, value);
}

QVariant ReportScript::variable(const QString& name) const
{
    // A value set at run time wins over the one in the report; an unknown name gives an invalid
    // value.
    const auto it = m_variables.constFind(name.toUpper());
    if (it != m_variables.constEnd())
        return *it;
    if (const Variable* v = m_report.variable(name))
        return v->value;
    return {};
}

// The error pointer must not be null. It is written only on failure, which is how callers tell a
// missing source or field from an empty value.
QVariant ReportScript::fieldValue(const QString& dataSet, const QString& field, QString* error) const
{
    ReportDataSource* src = source(dataSet);
    if (!src) {
        *error = QStringLiteral("El conjunto de datos \"%1\" no está disponible.").arg(dataSet);
        return {};
    }
    if (!src->hasField(field)) {
        *error = QStringLiteral("El campo \"%1\" no existe en \"%2\".").arg(field, dataSet);
        return {};
    }
    return src->value(field);
}

void ReportScript::installFunctions()
{
    const quint64 generation = ReportFunctions::instance().generation();
    // Runs before each compile but does work only when the registry has changed; old expressions
    // must then be translated again, since a word may have become a function.
    if (generation == m_functionsGeneration)
        return;
    m_functionsGeneration = generation;
    m_cache.clear();
    for (const ReportFunction& f : ReportFunctions::instance().all()) {
        // A call such as F(1, 2) becomes __b.call("F", [1, 2]). The function is looked up again at
        // each call, so the wrapper holds only its name.
        const QJSValue wrapper = m_engine->evaluate(
            QStringLiteral("(function(){ return __b.call(%1, Array.prototype.slice.call(arguments)); })")
                .arg(jsString(f.name)));
        m_engine->globalObject().setProperty(f.name, wrapper);
    }
}

// A single scan from left to right that copies whatever it does not recognise. With a data set
// Qry, Qry.Total <> 0 and Page# = 1 becomes __b.field("Qry", "Total") != 0 && __b.page() == 1.
QString ReportScript::translate(const QString& e) const
{
    auto isDataSet = [this](const QString& name) { return source(name) || m_report.dataSet(name); };
    QString out;
    qsizetype i = 0;
    while (i < e.size()) {
        const QChar c = e.at(i);
        if (c == u'\'' || c == u'"') {
            QString content;
            const qsizetype end = readQuoted(e, i, &content);
            if (end < 0) {  // left for the engine to report
                out += e.mid(i);
                break;
            }
            out += jsString(content);
            i = end;
            continue;
        }
        // Letters are taken along with the digits, so that 1e5 or 0x1F is not split and its tail
        // read as a name.
        if (c.isDigit()) {
            while (i < e.size() && (e.at(i).isLetterOrNumber() || e.at(i) == u'.'))
                out += e.at(i++);
            continue;
        }
        if (isIdentStart(c)) {
            qsizetype j = i;
            while (j < e.size() && isIdentPart(e.at(j)))
                ++j;
            const QString ident = e.mid(i, j - i);
            const QString upper = ident.toUpper();
            // A name after a dot is a member and stays as written, so x.mod does not turn into an
            // operator.
            const bool afterDot = !out.isEmpty() && out.trimmed().endsWith(u'.');
            if (j < e.size() && e.at(j) == u'#') {
                if (upper == u"PAGE")
                    out += QStringLiteral("__b.page()");
                else if (upper == u"TOTALPAGES")
                    out += QStringLiteral("__b.totalPages()");
                else if (upper == u"LINE")
                    out += QStringLiteral("__b.line()");
                else
                    out += ident + u'#';
                i = j + 1;
                continue;
            }
            if (!afterDot && isDataSet(ident)) {
                qsizetype k = skipSpaces(e, j);
                if (k < e.size() && e.at(k) == u'.') {
                    k = skipSpaces(e, k + 1);
                    QString field;
                    qsizetype end = -1;
                    if (k < e.size() && e.at(k) == u'"') {
                        end = readQuoted(e, k, &field);
                    } else if (k < e.size() && isIdentStart(e.at(k))) {
                        end = k;
                        while (end < e.size() && isIdentPart(e.at(end)))
                            ++end;
                        field = e.mid(k, end - k);
                    }
                    if (end > 0) {
                        out += QStringLiteral("__b.field(%1, %2)").arg(jsString(ident), jsString(field));
                        i = end;
                        continue;
                    }
                }
            }
            i = j;
            if (afterDot) {
                out += ident;
                continue;
            }
            if (upper == u"AND") {
                out += QStringLiteral("&&");
                continue;
            }
            if (upper == u"OR") {
                out += QStringLiteral("||");
                continue;
            }
            if (upper == u"NOT") {
                out += u'!';
                continue;
            }
            if (upper == u"MOD") {
                out += u'%';
                continue;
            }
            // Order decides clashes: a function hides a variable of the same name, and both hide
            // the bare Date and Time. The registered spelling is emitted because JavaScript is
            // case-sensitive and the global was set under it.
            const ReportFunction f = ReportFunctions::instance().find(ident);
            if (f.call) {
                out += f.name;
                continue;
            }
            if (m_variables.contains(upper) || m_report.variable(ident)) {
                out += QStringLiteral("__b.variable(%1)").arg(jsString(ident));
                continue;
            }
            const qsizetype k = skipSpaces(e, j);
            // Date(...) and Date.now() keep meaning JavaScript's Date; only the bare word gives
            // the run's date.
            const bool called = k < e.size() && (e.at(k) == u'(' || e.at(k) == u'.');
            if (!called && (upper == u"DATE" || upper == u"TIME")) {
                out += upper == u"DATE" ? QStringLiteral("__b.date()") : QStringLiteral("__b.time()");
                continue;
            }
            out += ident;
            continue;
        }
        if (c == u'<' && i + 1 < e.size() && e.at(i + 1) == u'>') {
            out += QStringLiteral("!=");
            i += 2;
            continue;
        }
        if (c == u'=') {
            // A single = compares, as in Pascal. The neighbours are checked so that ==, !=, <=, >=
            // and => pass through untouched.
            const QChar prev = i > 0 ? e.at(i - 1) : QChar();
            const QChar next = i + 1 < e.size() ? e.at(i + 1) : QChar();
            if (prev != u'=' && prev != u'!' && prev != u'<' && prev != u'>' && next != u'=' && next != u'>') {
                out += QStringLiteral("==");
                ++i;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

// Recognises an expression that is one field and nothing else: Qry.Total qualifies, while
// Qry.Total + 1 leaves text behind the field and gives an empty reference, so it goes to the
// engine.
ReportScript::FieldRef ReportScript::fieldReference(const QString& expression) const
{
    const QString e = expression.trimmed();
    qsizetype j = 0;
    if (e.isEmpty() || !isIdentStart(e.at(0)))
        return {};
    while (j < e.size() && isIdentPart(e.at(j)))
        ++j;
    const QString ds = e.left(j);
    if (!source(ds) && !m_report.dataSet(ds))
        return {};
    qsizetype k = skipSpaces(e, j);
    if (k >= e.size() || e.at(k) != u'.')
        return {};
    k = skipSpaces(e, k + 1);
    QString field;
    qsizetype end = -1;
    if (k < e.size() && e.at(k) == u'"') {
        end = readQuoted(e, k, &field);
    } else {
        end = k;
        while (end < e.size() && isIdentPart(e.at(end)))
            ++end;
        field = e.mid(k, end - k);
    }
    if (end < 0 || field.isEmpty() || skipSpaces(e, end) != e.size())
        return {};
    return {ds, field};
}

// Returns a reference into the cache, good only until the cache is next cleared. A failed
// expression is not stored, so each later use throws again with its own object name.
ReportScript::Compiled& ReportScript::compiled(const QString& expression, const QString& objectName)
{
    installFunctions();
    auto it = m_cache.find(expression);
    if (it != m_cache.end())
        return **it;
    auto c = std::make_shared<Compiled>();
    c->field = fieldReference(expression);
    if (!c->field.valid()) {
        if (expression.trimmed().isEmpty())
            throw EReportExpressionError(objectName, expression, QStringLiteral("la expresión está vacía."));
        const QString js = translate(expression);
        // Evaluating this yields the function without running it, so syntax errors show here. The
        // line breaks keep a // comment at the end of an expression from swallowing the closing
        // bracket.
        c->function = m_engine->evaluate(QStringLiteral("(function(){ return (\n%1\n); })").arg(js));
        if (c->function.isError() || !c->function.isCallable())
            throw EReportExpressionError(objectName, expression, c->function.toString());
    }
    return **m_cache.insert(expression, c);
}

QVariant ReportScript::evaluate(const QString& expression, const QString& objectName)
{
    Compiled& c = compiled(expression, objectName);
    if (c.field.valid()) {
        QString error;
        QVariant v = fieldValue(c.field.dataSet, c.field.field, &error);
        if (!error.isEmpty())
            throw EReportExpressionError(objectName, expression, error);
        return v;
    }
    const QJSValue result = c.function.call();
    if (result.isError())
        throw EReportExpressionError(objectName, expression, result.toString());
    if (result.isUndefined() || result.isNull())
        return {};
    return result.toVariant();
}

bool ReportScript::hasExpressions(const QString& text)
{
    const qsizetype open = text.indexOf(u'[');
    return open >= 0 && text.indexOf(u']', open) > open;
}

QString ReportScript::expand(const QString& text, const QString& objectName)
{
    if (!text.contains(u'['))
        return text;
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(u'[', i);
        if (open < 0) {
            out += QStringView(text).mid(i);
            break;
        }
        out += QStringView(text).mid(i, open - i);
        // The closing bracket: quotes and nested brackets inside the expression are skipped.
        qsizetype j = open + 1;
        // In [a[0]] the depth goes 1, 2, 1, 0, and j stops on the last bracket rather than the
        // inner one.
        int depth = 1;
        while (j < text.size() && depth > 0) {
            const QChar c = text.at(j);
            if (c == u'\'' || c == u'"') {
                const qsizetype end = readQuoted(text, j, nullptr);
                // An unclosed quote leaves no way to find the end, so the text from the opening
                // bracket on is copied as it is.
                if (end < 0) {
                    j = text.size();
                    break;
                }
                j = end;
                continue;
            }
            if (c == u'[')
                ++depth;
            else if (c == u']' && --depth == 0)
                break;
            ++j;
        }
        if (j >= text.size()) {  // no closing bracket: the rest is plain text
            out += QStringView(text).mid(open);
            break;
        }
        const QString expression = text.mid(open + 1, j - open - 1);
        Compiled& c = compiled(expression, objectName);
        // A lone field prints as its source displays it; other results go through
        // formatReportValue(), so [Qry.Total] and [Qry.Total + 0] may look different.
        if (c.field.valid()) {
            ReportDataSource* src = source(c.field.dataSet);
            if (!src || !src->hasField(c.field.field)) {
                QString error;
                // Called just for the message it writes.
                fieldValue(c.field.dataSet, c.field.field, &error);
                throw EReportExpressionError(objectName, expression, error);
            }
            out += src->displayText(c.field.field);
        } else {
            out += formatReportValue(evaluate(expression, objectName));
        }
        i = j + 1;
    }
    return out;
}

}  // namespace reports

#include "ReportScript.moc"
