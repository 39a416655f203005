#pragma once
// What the group update and group delete of a master form are made of, without widgets: the
// descriptor list of the updatable fields, the changes text of the row-by-row update, the
// statements sent to the server and the table name of the audit line.
//
// Values typed by the user never enter a statement: the UPDATE writes ":P_<field>" for each
// changed field and carries the values, converted by the field's type, beside it.
//
//     QList<TArregloCampos> lista;
//     PLsGn_GenerarEstructura(qry, lista, false);
//     lista[3].valor = u"Excel 2"_s;
//     GroupUpdate u = buildGroupUpdate(lista, qry->commandText(), false);
//     // u.sql: "Update BI_ZELCU set  NOM_CURS = :P_NOM_CURS, ACT_USUA = :PST_COD_USUA, ..."
//     // u.values: {"Excel 2"}
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class TDataSet;

// One updatable field of the main dataset.
struct TArregloCampos {
    QString campo;       // field name
    QString descripcion; // display label
    QString tipo;        // "S" text, "N" number, "D" date-time, empty for other types
    QString valor;       // the value typed in the grid (text)
};

namespace groups {

// The statement of a dataset as one line: each line trimmed, joined by blanks.
QString statementText(const TDataSet* dataSet);
QString statementText(const QStringList& lines);

// The parts of a main statement: the text after FROM up to WHERE (or ORDER BY, or the end),
// the table and its alias, and the WHERE part up to ORDER BY with the alias taken off the
// column names (unless it holds a sub-select). Keywords are found without regard to case.
struct MainStatement {
    QString tablePart;
    QString table;
    QString alias;
    QString where; // starts with "WHERE"; empty without one
    bool singleTable = true; // no "," in the table part, no JOIN in the statement
};
MainStatement analyse(const QString& statement);

// The UPDATE of the general variant. sql is empty when no row with a value of type S, N or D
// was given. values: one per ":P_<field>" in the SET list, in order.
struct GroupUpdate {
    QString sql;
    QString table;
    QVariantList values;
};
// Throws EConvertError with a message naming the field when a value does not read as its
// type (numbers in the session's decimal separator, dates in its date format).
GroupUpdate buildGroupUpdate(const QList<TArregloCampos>& campos, const QString& statement, bool upperCase);

// The value of a typed cell as it is bound: text (upper-cased on request), a number or a
// date-time. Throws EConvertError naming the field.
QVariant typedValue(const TArregloCampos& campo, bool upperCase);

// The DELETE of the general variant: " DELETE FROM " and, on a second line, the table name
// and the WHERE part. Throws Exception "La consulta principal debe ser de una única tabla."
// for a statement over several tables.
QString GenerarSqlBorrado(const QString& statement);

// Refuses (Exception) a group statement without a WHERE part: it would reach every row of
// every company the user may change.
void requireWhere(const MainStatement& main);
extern const char* const kNoWhereMessage;
extern const char* const kSingleTableMessage;

// The changes text of the grid: "FIELD=value" for each row with a value, joined by ",".
QString changesText(const QList<TArregloCampos>& campos);
// The row-by-row update's items: the changes text split at ",", each "FIELD=value"; an item
// without "=" keeps an empty field name (a value that held a comma).
struct ChangeItem {
    QString field;
    QString value;
};
QList<ChangeItem> splitChanges(const QString& changes);

// The table an audit line of a general operation names: for type "D" the text before WHERE,
// otherwise the text before SET, upper-cased, without DELETE, UPDATE and FROM, trimmed.
QString auditTableName(const QString& statement, const QString& type);

} // namespace groups

// The descriptor list of a dataset: every data field in order except calculated and
// looked-up ones and the company, audit stamp, attachment and workflow columns.
void PLsGn_GenerarEstructura(const TDataSet* pQuery, QList<TArregloCampos>& pLstCampos, bool pBoUpperCase);
void PLsGn_LiberarEstructura(QList<TArregloCampos>& pLstCampos);
