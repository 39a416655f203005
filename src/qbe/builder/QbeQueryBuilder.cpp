/*
 * Assembles SQL text from the analysed statement, the company code, the descriptors and the extra
 * filters. The plain form appends to the original text, while the joined form rebuilds the
 * statement from its table list and conditions, using filterCondition for the filters and
 * joinedCondition for the user's part. Results depend on what the setters stored before: the tag
 * picks the connector of the company condition, and the descriptors decide which joined form is
 * built.
 */
#include "qbe/builder/QbeQueryBuilder.h"

#include "platform/core/Exception.h"
#include "qbe/builder/QbeDateCondition.h"
#include "qbe/builder/QbeSqlLiteral.h"
#include "qbe/builder/QbeSqlScan.h"

#include <algorithm>

namespace {

const QString kContracts = QStringLiteral("NM_CONTR");
const QString kEmployees = QStringLiteral("BI_EMPLE");

bool isLikeColumn(const QString& column)
{
    static const QStringList like = {
        QStringLiteral("COD_CARG"), QStringLiteral("TIP_CONT"), QStringLiteral("TIP_SALA"),
        QStringLiteral("FOR_PAGO"), QStringLiteral("IDE_ARBO"), QStringLiteral("NOM_EMPL"),
        QStringLiteral("APE_EMPL"), QStringLiteral("TIP_DOCU"), QStringLiteral("COD_INTE"),
        QStringLiteral("SEX_EMPL"), QStringLiteral("NAC_IONA"), QStringLiteral("EST_CIVI"),
    };
    return like.contains(column, Qt::CaseInsensitive);
}

bool isDateColumn(const QString& column)
{
    return column.compare(u"FEC_INGR", Qt::CaseInsensitive) == 0
        || column.compare(u"FEC_NACI", Qt::CaseInsensitive) == 0;
}

QString whereClause(const QStringList& conditions)
{
    return conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

} // namespace

QbeQueryBuilder::QbeQueryBuilder(QbeStatement statement)
    : m_statement(std::move(statement))
{
}

bool QbeQueryBuilder::restrictsCompany() const
{
    return QbeSqlLiteral::companyCode(m_companyCode).has_value();
}

bool QbeQueryBuilder::namesContractNumber() const
{
    // Only the stored descriptors are searched, so without them the answer is false and kqueryJoin
    // takes the IN form.
    return std::any_of(m_descriptors.begin(), m_descriptors.end(), [](const QbeFieldDescriptor& d) {
        return d.sqlName.contains(u"NRO_CONT", Qt::CaseInsensitive);
    });
}

QString QbeQueryBuilder::companyCondition() const
{
    const auto code = QbeSqlLiteral::companyCode(m_companyCode);
    if (!code)
        return QString();
    // With several tables a bare COD_EMPR could be ambiguous, and an aliased table is addressed by
    // its alias.
    const QString column = m_statement.joinsTables() || m_statement.hasAlias()
        ? m_statement.tableRef() + QStringLiteral(".COD_EMPR")
        : QStringLiteral("COD_EMPR");
    const QString connector = m_tag == 1 ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ");
    return (connector + column + QStringLiteral(" = ") + QString::number(*code)).toUpper();
}

QbeStatementText QbeQueryBuilder::kquery(const QString& condition) const
{
    return {m_statement.text().trimmed() + companyCondition(), condition};
}

QString QbeQueryBuilder::joinedCondition(const QString& condition, bool statementHasWhere)
{
    const QString c = condition.trimmed();
    if (c.isEmpty())
        return QString();
    // A leading WHERE would be the second one here: "where (A = 1)" becomes " and (A = 1)". The 5
    // here and the 3 below are the keyword lengths.
    if (statementHasWhere && qbesql::startsWithKeyword(c, u"WHERE"))
        return QStringLiteral(" and ") + c.mid(5).trimmed();
    if (!statementHasWhere && qbesql::startsWithKeyword(c, u"AND"))
        return QStringLiteral(" where ") + c.mid(3).trimmed();
    return u' ' + c;
}

QString QbeQueryBuilder::filterCondition(const QString& qualifier, const QString& column, const QString& value) const
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        return QString();
    const QString target = qualifier + u'.' + column;
    if (isLikeColumn(column))
        return QStringLiteral("(UPPER (") + target + QStringLiteral(") LIKE UPPER (") + QbeSqlLiteral::quoted(v) + QStringLiteral("))");
    if (isDateColumn(column))
        return QbeDateCondition::term(target, v, m_dateFormat);
    if (!v.front().isDigit())
        return u'(' + target + u' ' + v + u')';
    return u'(' + target + u'=' + QbeSqlLiteral::quoted(v) + u')';
}

QbeStatementText QbeQueryBuilder::kqueryJoin(const QString& condition) const
{
    const QString t = m_statement.tableRef();
    const auto code = QbeSqlLiteral::companyCode(m_companyCode);
    const QString companyTerm = code ? t + QStringLiteral(".COD_EMPR = ") + QString::number(*code) : QString();

    QString from = m_statement.fromList();
    // The original statement's own conditions and the company: the rows it selects.
    QStringList kept;
    // The parentheses keep an OR in the original conditions from being split by the ANDs added
    // after it.
    if (m_statement.hasWhere() && !m_statement.whereConditions().isEmpty())
        kept << u'(' + m_statement.whereConditions() + u')';
    if (code)
        kept << companyTerm;
    // From here this list also takes the joins and filters, while kept stays as it is for the
    // outer statement.
    QStringList conditions = kept;

    // Gives the qualifier of a table already in the statement, or adds the table to the list under
    // its own name, so that it is not listed twice.
    auto joinTable = [&](const QString& table) {
        QString q = m_statement.qualifierOf(table);
        if (q.isEmpty()) {
            from += QStringLiteral(", ") + table;
            q = table;
        }
        return q;
    };

    if (m_filters.needsContracts()) {
        const QString c = joinTable(kContracts);
        // Employee numbers repeat between companies, so without this pair an employee could meet
        // another company's contract.
        if (m_hasCompanyField)
            conditions << t + QStringLiteral(".COD_EMPR = ") + c + QStringLiteral(".COD_EMPR");
        conditions << t + QStringLiteral(".COD_EMPL = ") + c + QStringLiteral(".COD_EMPL");
        // When the rows carry a contract number it must match too, or a row would pass on another
        // contract of the same employee.
        if (namesContractNumber())
            conditions << t + QStringLiteral(".NRO_CONT = ") + c + QStringLiteral(".NRO_CONT");
        const QStringList& columns = QbeExtraFilters::contractColumns();
        for (int i = 0; i < columns.size(); ++i) {
            const QString f = filterCondition(c, columns[i], m_filters.contractValue(i));
            if (!f.isEmpty())
                conditions << f;
        }
        const QString letters = m_filters.orderedStateLetters();
        if (!letters.isEmpty()) {
            QStringList quotedLetters;
            for (QChar l : letters)
                quotedLetters << QbeSqlLiteral::quoted(QString(l));
            conditions << c + QStringLiteral(".IND_ACTI in (") + quotedLetters.join(u',') + u')';
        }
    }
    if (m_filters.needsEmployees()) {
        const QString e = joinTable(kEmployees);
        if (m_hasCompanyField)
            conditions << t + QStringLiteral(".COD_EMPR = ") + e + QStringLiteral(".COD_EMPR");
        conditions << t + QStringLiteral(".COD_EMPL = ") + e + QStringLiteral(".COD_EMPL");
        const QStringList& columns = QbeExtraFilters::employeeColumns();
        for (int i = 0; i < columns.size(); ++i) {
            const QString f = filterCondition(e, columns[i], m_filters.employeeValue(i));
            if (!f.isEmpty())
                conditions << f;
        }
    }

    // Here the joined rows are returned directly, so a row with several matches appears several
    // times; the IN form below returns it once.
    if (namesContractNumber()) {
        return {QStringLiteral("SELECT ") + t + QStringLiteral(".* FROM ") + from + whereClause(conditions),
                joinedCondition(condition, !conditions.isEmpty())};
    }

    // Employee numbers are per company: across companies the pair is compared.
    const QString employee = !code && m_hasCompanyField
        ? QStringLiteral("%1.COD_EMPR, %1.COD_EMPL").arg(t)
        : t + QStringLiteral(".COD_EMPL");
    // The subquery lists the tables again, so the qualifier t inside it means the inner copy and
    // not the outer row.
    const QString employees = QStringLiteral("SELECT DISTINCT ") + employee + QStringLiteral(" FROM ") + from
        + whereClause(conditions);
    // The subquery only picks employees, so the original conditions and the company are repeated
    // outside. Otherwise other rows of a chosen employee, which the original statement leaves out,
    // would come back.
    QStringList outer = kept;
    outer << (employee.contains(u',') ? u'(' + employee + u')' : employee) + QStringLiteral(" IN (") + employees + u')';
    // The IN term guarantees a WHERE, hence the fixed true.
    return {QStringLiteral("SELECT ") + t + QStringLiteral(".* FROM ") + m_statement.fromList() + whereClause(outer),
            joinedCondition(condition, true)};
}
