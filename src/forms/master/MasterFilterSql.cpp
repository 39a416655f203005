/*
 * Builds the command text of a filtered query by string work alone. base cuts the program's
 * statement at its WHERE, savedQueryConditions or auditDateConditions gives a clause that opens
 * with WHERE and the company condition, savedQueryOrder or auditDateOrder gives the sort, and
 * compose joins the three parts. base and the conditions need the same alias and company, because
 * base looks for the very text the conditions write. The methods are static and share no state.
 */
#include "forms/master/MasterFilterSql.h"

#include "platform/core/TIniFile.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TField.h"

#include <QRegularExpression>

namespace {

// Position of the first WHERE keyword, -1 without one.
qsizetype wherePosition(const QString& statement)
{
    // The word boundaries keep a longer name such as WHERE_X from matching.
    static const QRegularExpression re(QStringLiteral("\\bWHERE\\b"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(statement);
    return m.hasMatch() ? m.capturedStart() : -1;
}

// The type of a field of the dataset, from its field or, while it is closed, from its
// definitions; the dataset's own error when it has neither.
FieldType fieldTypeOf(const TDataSet& dataSet, const QString& name)
{
    if (const TField* f = dataSet.findField(name))
        return f->dataType();
    for (const FieldDef& d : dataSet.fieldDefs()) {
        // Compared without case because savedQueryConditions passes the name in upper case.
        if (d.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return d.type;
    }
    // Called only for the error it raises.
    dataSet.fieldByName(name);
    return FieldType::Unknown;
}

// Shared by base and savedQueryConditions, so both use the same spacing: alias A and company 1
// give "A.COD_EMPR = 1".
QString companyCondition(const QString& alias, const QString& company)
{
    return (alias.isEmpty() ? QString() : alias + QLatin1Char('.')) + QStringLiteral("COD_EMPR = ") + company;
}

} // namespace

// Whatever follows the WHERE is dropped in both outcomes, old conditions and sort included. With
// alias A and company 1, "select * from T A where A.COD_EMPR =1 and X=2" gives "select * from T A
// where" with keepsWhere set; with "where X=2" alone the WHERE goes too and compose brings a new
// one.
MasterFilterSql::Base MasterFilterSql::base(const QString& statement, const QString& alias, int company)
{
    const qsizetype where = wherePosition(statement);
    if (where < 0)
        return {statement, false};
    const QString code = QString::number(company);
    QString after = statement.mid(where + 5);
    // Only this copy is respaced, for the comparison below; the returned statement is cut from the
    // original text.
    after.replace(QStringLiteral("=") + code, QStringLiteral("= ") + code);
    const QString expected = companyCondition(alias, code).toUpper();
    if (after.trimmed().toUpper().startsWith(expected))
        return {statement.left(where + 5), true};
    return {statement.left(where), false};
}

// The test is case-sensitive and takes any year part still in letters, so "dd/mm/yyyy" and
// "dd/mm/yy" count as well.
bool MasterFilterSql::isDatePlaceholder(const QString& value)
{
    return value == QLatin1String("yyyy/mm/dd") || value.contains(QLatin1String("yyyy"))
        || value.contains(QLatin1String("/yy")) || value.contains(QLatin1String("yy/"));
}

QString MasterFilterSql::savedQueryConditions(const TIniFile& file, const TDataSet& dataSet, const QString& alias,
                                              int company)
{
    const QString section = QStringLiteral("SQL");
    const QString aliasPrefix = alias.isEmpty() ? QString() : alias.toUpper() + QLatin1Char('.');
    const QStringList names = file.readSection(section);
    if (names.isEmpty())
        return QString();
    QString out = QStringLiteral("WHERE ") + companyCondition(alias, QString::number(company));
    bool first = true;
    for (const QString& name : names) {
        const QString value = file.readString(section, name);
        if (isDatePlaceholder(value))
            continue;
        QString condition;
        // The value brings its own operator: ">=100" is put right after the name. The field's type
        // is not looked up here, so an unknown field raises no error on this path.
        if (value.startsWith(QLatin1Char('<')) || value.startsWith(QLatin1Char('>'))) {
            condition = name + value;
        } else {
            QString fieldName = name.toUpper();
            // The dataset knows its fields without the alias: a.fecha with alias a is looked up as
            // FECHA.
            if (!aliasPrefix.isEmpty())
                fieldName.remove(aliasPrefix);
            const FieldType type = fieldTypeOf(dataSet, fieldName);
            const bool between = value.contains(QLatin1String("BETWEEN"), Qt::CaseInsensitive);
            // The order of these tests decides the form. BETWEEN text already holds its operands
            // and gets no quotes, a value opening with EXPR loses those four letters and the rest
            // stands as the whole condition, and a % turns a text comparison into a like.
            if (type == FieldType::Date || type == FieldType::DateTime)
                condition = between ? name + QLatin1Char(' ') + value : name + QStringLiteral("='") + value + QLatin1Char('\'');
            else if (value.contains(QLatin1String("EXPR")))
                condition = value.mid(4);
            else if (between)
                condition = name + QLatin1Char(' ') + value;
            else if (isTextType(type))
                condition = value.contains(QLatin1Char('%')) ? name + QStringLiteral(" like '") + value + QLatin1Char('\'')
                                                             : fieldName + QStringLiteral("='") + value + QLatin1Char('\'');
            else
                condition = name + QLatin1Char('=') + value;
        }
        // The company condition already stands in front, so even the first entry needs a joining
        // word.
        out += first ? QStringLiteral(" AND ") : QStringLiteral(" and ");
        out += condition;
        first = false;
    }
    return out;
}

QString MasterFilterSql::savedQueryOrder(const TIniFile& file)
{
    const QString section = QStringLiteral("ORDER");
    // The lazy group with the anchored end splits at the last " - ", so a name that holds one
    // itself stays whole. Entries without a direction are skipped.
    static const QRegularExpression item(QStringLiteral("^(.*?)\\s+-\\s+(ASC|DESC)\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString out;
    for (const QString& key : file.readSection(section)) {
        const QRegularExpressionMatch m = item.match(file.readString(section, key));
        if (!m.hasMatch())
            continue;
        out += out.isEmpty() ? QStringLiteral("ORDER BY ") : QStringLiteral(",");
        out += m.captured(1).trimmed() + QLatin1Char(' ') + m.captured(2).toUpper();
    }
    return out;
}

// The range is half open: a row stamped exactly at PDT_ACT_HORA_FINA is left out, so covering a
// whole day takes the start of the next one.
QString MasterFilterSql::auditDateConditions(const QString& alias)
{
    const QString p = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    return QStringLiteral("WHERE ") + p + QStringLiteral("COD_EMPR = :P_COD_EMPR AND ") + p
        + QStringLiteral("ACT_HORA >= :PDT_ACT_HORA_INIC AND ") + p + QStringLiteral("ACT_HORA < :PDT_ACT_HORA_FINA");
}

QString MasterFilterSql::auditDateOrder(const QString& alias)
{
    return QStringLiteral("ORDER BY ") + (alias.isEmpty() ? QString() : alias + QLatin1Char('.')) + QStringLiteral("ACT_HORA");
}

// A base that keeps its WHERE needs conditions that are not empty, or the statement would end in a
// bare WHERE.
QString MasterFilterSql::compose(const Base& base, const QString& conditions, const QString& order)
{
    QString where = conditions;
    if (base.keepsWhere) {
        // Anchored at the start, so a WHERE inside a later subquery stays.
        static const QRegularExpression opening(QStringLiteral("^\\s*WHERE\\b"), QRegularExpression::CaseInsensitiveOption);
        where.remove(opening);
        where = where.trimmed();
    }
    return base.statement + QLatin1Char(' ') + where + QLatin1Char(' ') + order;
}
