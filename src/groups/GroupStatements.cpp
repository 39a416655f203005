/*
 * Reads the main query's SQL as text and turns it into group delete and update statements.
 * statementText() flattens the query to one line, analyse() cuts it into table, alias and
 * condition, and GenerarSqlBorrado() and buildGroupUpdate() put those pieces together again.
 * Keywords are found by regular expression, not by a parser. Field descriptors carry the typed
 * values: PLsGn_GenerarEstructura() builds them from a dataset, typedValue() converts them for
 * binding, and changesText() and splitChanges() write and read them as plain text.
 */
#include "groups/GroupStatements.h"

#include "data/SClientDataSet.h"
#include "platform/core/Exception.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TField.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

#include <limits>

namespace groups {

const char* const kNoWhereMessage =
    QT_TRANSLATE_NOOP("groups", "La consulta principal no tiene condición (WHERE): la operación en grupo llegaría a los registros "
                                "de todas las empresas. Consulte primero los registros que desea cambiar.");
const char* const kSingleTableMessage = "La consulta principal debe ser de una única tabla.";

namespace {

// The position of a keyword as a word (case-insensitive) from `from` on; -1 when absent.
qsizetype findWord(const QString& text, const QString& word, qsizetype from = 0)
{
    // Splitting the keyword lets "ORDER BY" match with any run of blanks or a line break between
    // its words. The word boundaries keep FROM from matching inside DATE_FROM, because the
    // underscore counts as a word character.
    QStringList parts;
    for (const QString& part : word.split(u' ', Qt::SkipEmptyParts))
        parts << QRegularExpression::escape(part);
    const QRegularExpression re(QStringLiteral("\\b%1\\b").arg(parts.join(QStringLiteral("\\s+"))), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text, from);
    return m.hasMatch() ? m.capturedStart() : -1;
}

// The new statements name the table without its alias, so "WHERE B.COD = 5" becomes "WHERE COD =
// 5" for alias B. A condition holding a SELECT is returned unchanged.
QString removeAlias(QString where, const QString& alias)
{
    if (alias.isEmpty() || findWord(where, QStringLiteral("SELECT")) >= 0)
        return where;
    const QRegularExpression re(QStringLiteral("\\b%1\\.").arg(QRegularExpression::escape(alias)),
                                QRegularExpression::CaseInsensitiveOption);
    return where.remove(re);
}

QString fieldMessage(const char* text, const TArregloCampos& c)
{
    return QCoreApplication::translate("groups", text).arg(c.valor.trimmed(), c.descripcion.isEmpty() ? c.campo : c.descripcion);
}

} // namespace

QString statementText(const QStringList& lines)
{
    QStringList kept;
    for (const QString& line : lines)
        kept << line.trimmed();
    return kept.join(u' ');
}

// Any other dataset class gives an empty text, which analyse() turns into an empty condition and
// requireWhere() refuses.
QString statementText(const TDataSet* dataSet)
{
    if (const auto* s = qobject_cast<const SClientDataSet*>(dataSet))
        return statementText(s->sql().strings());
    if (const auto* c = qobject_cast<const TClientDataSet*>(dataSet))
        return statementText(c->commandText().split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))));
    return {};
}

// "SELECT * FROM BI_ZELCU B WHERE B.COD = 5 ORDER BY B.NOM" gives the table BI_ZELCU, the alias B
// and the condition "WHERE COD = 5"; the ORDER BY is dropped. Each search starts at the keyword
// found before it, so the parts come out in statement order.
MainStatement analyse(const QString& statement)
{
    MainStatement m;
    const qsizetype from = findWord(statement, QStringLiteral("FROM"));
    const qsizetype where = findWord(statement, QStringLiteral("WHERE"), from < 0 ? 0 : from);
    const qsizetype order = findWord(statement, QStringLiteral("ORDER BY"), where >= 0 ? where : (from < 0 ? 0 : from));
    if (from >= 0) {
        const qsizetype end = where >= 0 ? where : (order >= 0 ? order : statement.size());
        m.tablePart = statement.mid(from + 4, end - from - 4).trimmed();
    }
    // JOIN is looked for in the whole statement, so one inside a subselect also rules out a single
    // table.
    m.singleTable = !m.tablePart.contains(u',') && findWord(statement, QStringLiteral("JOIN")) < 0;
    const qsizetype blank = m.tablePart.indexOf(QRegularExpression(QStringLiteral("\\s")));
    if (blank >= 0) {
        m.table = m.tablePart.left(blank).trimmed();
        m.alias = m.tablePart.mid(blank + 1).trimmed();
        // "BI_ZELCU AS B" names the alias after the keyword.
        if (m.alias.startsWith(QLatin1String("AS "), Qt::CaseInsensitive))
            m.alias = m.alias.mid(3).trimmed();
    } else {
        m.table = m.tablePart;
    }
    if (where >= 0) {
        const qsizetype end = order >= 0 ? order : statement.size();
        m.where = removeAlias(statement.mid(where, end - where).trimmed(), m.alias);
    }
    return m;
}

void requireWhere(const MainStatement& main)
{
    // "WHERE" has five characters, so an empty condition and a bare keyword are both refused.
    if (main.where.trimmed().size() <= 5)
        throw Exception(QCoreApplication::translate("groups", kNoWhereMessage));
}

QVariant typedValue(const TArregloCampos& campo, bool upperCase)
{
    const QString text = campo.valor.trimmed();
    const FormatSettings& fs = FormatSettings::current();
    if (campo.tipo == QLatin1String("S"))
        return upperCase ? text.toUpper() : text;
    if (campo.tipo == QLatin1String("N")) {
        QString plain = text;
        // With a decimal comma, "12,5" is read as 12.5, while "1.200" is refused below: its point
        // could be a thousands separator, and the C locale would read it as 1.2.
        plain.replace(fs.decimalSeparator, u'.');
        bool ok = false;
        const double v = QLocale::c().toDouble(plain, &ok);
        if (!ok || !qIsFinite(v) || text.contains(fs.decimalSeparator == u'.' ? u',' : u'.'))
            throw EConvertError(fieldMessage(QT_TRANSLATE_NOOP("groups", "\"%1\" no es un número válido para el campo %2."), campo));
        // Whole numbers are bound as integers, 15.0 as 15. The limit lies just below 2^53, up to
        // which a double holds each integer exactly.
        if (v == double(qint64(v)) && qAbs(v) < 9.0e15)
            return qint64(v);
        return v;
    }
    if (campo.tipo == QLatin1String("D")) {
        QDateTime dt = fs.parseDateTime(text);
        if (!dt.isValid()) {
            const QDate d = fs.parseDate(text);
            if (d.isValid())
                dt = QDateTime(d, QTime(0, 0));
        }
        if (!dt.isValid())
            throw EConvertError(fieldMessage(QT_TRANSLATE_NOOP("groups", "\"%1\" no es una fecha válida para el campo %2."), campo));
        return dt;
    }
    return {};
}

// A blank value leaves its field as it is; with none typed, sql stays empty. The values follow the
// order of their placeholders, and the three ACT_ columns come last, their values added by the
// caller. Neither the single table nor the WHERE is checked here, so the caller has to do both
// before the statement is used.
GroupUpdate buildGroupUpdate(const QList<TArregloCampos>& campos, const QString& statement, bool upperCase)
{
    GroupUpdate u;
    QStringList set;
    for (const TArregloCampos& c : campos) {
        if (c.valor.trimmed().isEmpty())
            continue;
        if (c.tipo != QLatin1String("S") && c.tipo != QLatin1String("N") && c.tipo != QLatin1String("D"))
            continue;
        u.values << typedValue(c, upperCase);
        set << QStringLiteral(" %1 = :P_%1").arg(c.campo.trimmed());
    }
    if (set.isEmpty())
        return u;
    const MainStatement m = analyse(statement);
    u.table = m.table;
    u.sql = QStringLiteral("Update ") + m.table + u' ' + QStringLiteral("set ") + set.join(QStringLiteral(", ")) + QStringLiteral(", ")
            + QStringLiteral("ACT_USUA") + QStringLiteral(" = :PST_COD_USUA") + QStringLiteral(", ") + QStringLiteral("ACT_HORA")
            + QStringLiteral(" = :PDT_ACT_HORA") + QStringLiteral(", ") + QStringLiteral("ACT_ESTA") + QStringLiteral(" = :PST_ACT_ESTA")
            + u' ' + m.where;
    return u;
}

QString GenerarSqlBorrado(const QString& statement)
{
    const MainStatement m = analyse(statement);
    if (!m.singleTable)
        throw Exception(QString::fromUtf8(kSingleTableMessage));
    return QStringLiteral(" DELETE FROM ") + QStringLiteral("\r\n") + m.table + u' ' + m.where;
}

QString changesText(const QList<TArregloCampos>& campos)
{
    QStringList items;
    for (const TArregloCampos& c : campos)
        if (!c.valor.trimmed().isEmpty())
            items << c.campo.trimmed() + u'=' + c.valor.trimmed();
    return items.join(u',');
}

// The first '=' divides name and value, so "OBS=a=b" gives OBS and "a=b". A piece without one
// keeps an empty field name, by which the caller recognises it.
QList<ChangeItem> splitChanges(const QString& changes)
{
    QList<ChangeItem> out;
    for (const QString& item : changes.split(u',', Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(u'=');
        if (eq < 0)
            out.append({QString(), item});
        else
            out.append({item.left(eq).trimmed(), item.mid(eq + 1)});
    }
    return out;
}

QString auditTableName(const QString& statement, const QString& type)
{
    QString upper = statement.toUpper();
    // Cutting at the keyword first leaves "DELETE FROM BI_ZELCU", and removing the verbs then
    // leaves the table name.
    const qsizetype end = findWord(upper, type == QLatin1String("D") ? QStringLiteral("WHERE") : QStringLiteral("SET"));
    if (end >= 0)
        upper.truncate(end);
    for (const char* word : {"DELETE", "UPDATE", "FROM"})
        upper.remove(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(word))));
    return upper.trimmed();
}

} // namespace groups

void PLsGn_GenerarEstructura(const TDataSet* pQuery, QList<TArregloCampos>& pLstCampos, bool pBoUpperCase)
{
    PLsGn_LiberarEstructura(pLstCampos);
    if (!pQuery)
        return;
    // The ACT_ columns are stamped by buildGroupUpdate(), so offering them would assign them twice
    // in one statement.
    static const QStringList skipped{QStringLiteral("COD_EMPR"), QStringLiteral("ACT_USUA"), QStringLiteral("ACT_HORA"),
                                     QStringLiteral("ACT_ESTA"), QStringLiteral("ADJ_GUID"), QStringLiteral("CAS_CONT")};
    for (const TField* f : pQuery->fields()) {
        if (f->isCalculated() || skipped.contains(f->fieldName().toUpper()))
            continue;
        TArregloCampos c;
        c.campo = pBoUpperCase ? f->fieldName().toUpper() : f->fieldName();
        c.descripcion = f->displayLabel();
        switch (f->dataType()) {
        case FieldType::String:
        case FieldType::FixedChar:
            c.tipo = QStringLiteral("S");
            break;
        case FieldType::Smallint:
        case FieldType::Integer:
        case FieldType::Float:
            c.tipo = QStringLiteral("N");
            break;
        case FieldType::Date:
        case FieldType::DateTime:
            c.tipo = QStringLiteral("D");
            break;
        // The field stays in the list with an empty tipo, and buildGroupUpdate() passes over it.
        default:
            break;
        }
        pLstCampos.append(c);
    }
}

void PLsGn_LiberarEstructura(QList<TArregloCampos>& pLstCampos)
{
    pLstCampos.clear();
}
