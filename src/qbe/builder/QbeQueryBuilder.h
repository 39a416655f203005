#pragma once
// Turns the query-by-example state of a dataset (its original statement, the company to
// restrict to, the user's condition and extra filters) into the statement to run. Pure:
// the dataset binding sets the texts it returns.
//
// Plain form (kquery): the original statement, the company condition
// (" WHERE COD_EMPR = 5", or " AND Z.COD_EMPR = 5" after a WHERE, qualified when the
// statement joins tables or has an alias), then the user's condition as given.
//
// Joined form (kqueryJoin), for filters on contracts (NM_CONTR) and employees (BI_EMPLE):
// the rows of the original statement whose employee is among those the joins select,
//   SELECT T.* FROM <from list> WHERE [(<original conditions>) AND] [T.COD_EMPR = 5 AND]
//     T.COD_EMPL IN (SELECT DISTINCT T.COD_EMPL FROM <from list>, NM_CONTR, BI_EMPLE
//                    WHERE [(<original conditions>) AND] [T.COD_EMPR = 5 AND] <joins and filters>)
//   <condition>
// (without a company restriction the pair (T.COD_EMPR, T.COD_EMPL) is compared, since
// employee numbers are per company), or, when a field of the statement is a contract
// number (NRO_CONT), the joined selection itself: SELECT T.* FROM <from list>, NM_CONTR WHERE ... <condition>.
// Conditions are joined by AND under one WHERE, and the user's condition gets the
// connector the built statement needs (" where " becomes " and " after a WHERE).
//
//     QbeQueryBuilder b(QbeStatement::analyze(u"SELECT * FROM BI_ZELCU"));
//     b.setCompanyCode(QStringLiteral("5"));
//     b.kquery(QStringLiteral(" and (NOM_CURS = 'X')")).full();
//     // "SELECT * FROM BI_ZELCU WHERE COD_EMPR = 5 and (NOM_CURS = 'X')"
#include "qbe/builder/QbeExtraFilters.h"
#include "qbe/builder/QbeFieldDescriptor.h"
#include "qbe/builder/QbeStatement.h"
#include "qbe/builder/QbeStatementText.h"

#include <QString>

class QbeQueryBuilder {
public:
    explicit QbeQueryBuilder(QbeStatement statement = {});

    const QbeStatement& statement() const { return m_statement; }
    void setStatement(QbeStatement statement) { m_statement = std::move(statement); }
    // 1 when the original statement has a WHERE clause (set by the owner).
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // Company code as text; empty or "0" restricts nothing.
    QString companyCode() const { return m_companyCode; }
    void setCompanyCode(const QString& code) { m_companyCode = code; }
    void setDescriptors(QbeFieldDescriptors descriptors) { m_descriptors = std::move(descriptors); }
    const QbeFieldDescriptors& descriptors() const { return m_descriptors; }
    void setFilters(QbeExtraFilters filters) { m_filters = std::move(filters); }
    const QbeExtraFilters& filters() const { return m_filters; }
    // The dataset has a COD_EMPR field: employee rows are joined on the company too.
    void setHasCompanyField(bool has) { m_hasCompanyField = has; }
    // Format that dates of the extra filters are read in (day, month, year order).
    void setDateFormat(const QString& format) { m_dateFormat = format; }

    // A company restriction applies (EConvertError when the code is not a number).
    bool restrictsCompany() const;
    // The dialog's condition must open the WHERE clause: no WHERE and no company condition.
    bool opensWhere() const { return m_tag == 0 && !restrictsCompany(); }
    // A descriptor's SQL name contains NRO_CONT.
    bool namesContractNumber() const;

    // " WHERE COD_EMPR = 5" / " AND Z.COD_EMPR = 5", or empty without a restriction.
    QString companyCondition() const;
    QbeStatementText kquery(const QString& condition) const;
    QbeStatementText kqueryJoin(const QString& condition) const;

    // The condition of one extra filter on qualifier.column (without a connector), or
    // empty when value is empty. Text codes compare with UPPER ... LIKE; other codes
    // compare equal to the value quoted when it starts with a digit, and take the value
    // as its own operator otherwise ("> 5", "IN (1, 2)"); date columns read their dates
    // in the date format (QbeDateCondition). EConvertError for a date that does not read.
    QString filterCondition(const QString& qualifier, const QString& column, const QString& value) const;

private:
    // The user's condition with the connector the statement needs.
    static QString joinedCondition(const QString& condition, bool statementHasWhere);

    QbeStatement m_statement;
    int m_tag = 0;
    QString m_companyCode;
    QbeFieldDescriptors m_descriptors;
    QbeExtraFilters m_filters;
    bool m_hasCompanyField = true;
    QString m_dateFormat = QStringLiteral("dd/MM/yyyy");
};
