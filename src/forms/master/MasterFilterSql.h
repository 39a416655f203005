#pragma once
// The statements of the master form's two quick filters, built from plain values:
//  - a saved query (a ".kqb" file of the query-by-example dialog): its SQL section turned
//    into conditions on the main dataset's fields and its ORDER section into a sort;
//  - the audit-date filter: the rows stamped between two days, by parameters.
// Both start from the program's base statement with the company condition first.
//
//     MasterFilterSql::Base base = MasterFilterSql::base(original, alias, 1);
//     QString where = MasterFilterSql::savedQueryConditions(ini, *qry, alias, 1);
//     qry->setCommandText(MasterFilterSql::compose(base, where, MasterFilterSql::savedQueryOrder(ini)));
#include <QString>

class TDataSet;
class TIniFile;

class MasterFilterSql {
public:
    struct Base {
        QString statement;
        // The statement keeps its WHERE and its company condition: the new conditions
        // follow without a WHERE of their own.
        bool keepsWhere = false;
    };

    // The part of the program's statement a filter runs on (see the class comment).
    static Base base(const QString& statement, const QString& alias, int company);

    // The conditions of section SQL, opening with the company condition (alone when every
    // entry only holds the date placeholder); empty when the section has no entry. A field the dataset does not know raises the dataset's
    // field-not-found error.
    static QString savedQueryConditions(const TIniFile& file, const TDataSet& dataSet, const QString& alias,
                                        int company);
    // "ORDER BY a ASC,b DESC" from section ORDER; empty without sort items.
    static QString savedQueryOrder(const TIniFile& file);

    // The audit-date conditions (parameters P_COD_EMPR, PDT_ACT_HORA_INIC, PDT_ACT_HORA_FINA)
    // and their order.
    static QString auditDateConditions(const QString& alias);
    static QString auditDateOrder(const QString& alias);

    // base + " " + conditions (their opening WHERE dropped when the base keeps its own)
    // + " " + order.
    static QString compose(const Base& base, const QString& conditions, const QString& order);

    // Values of a saved query that only hold the dialog's date placeholder.
    static bool isDatePlaceholder(const QString& value);
};
