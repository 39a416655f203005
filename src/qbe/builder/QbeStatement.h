#pragma once
// What the query-by-example builder needs to know of a dataset's statement: its select
// list, the tables of its FROM part (with their aliases), its WHERE conditions, whether
// it joins tables and whether it reads the employees (BI_EMPLE) or contracts (NM_CONTR)
// tables. A plain value, analysed from the text once.
//
//     QbeStatement st = QbeStatement::analyze(u"SELECT * FROM BI_ZELCU Z WHERE Z.COD_EMPR = 1");
//     st.mainTable();  // "BI_ZELCU"
//     st.tableRef();   // "Z"
//     st.sqlNameFor(u"NOM_CURS", 3); // "Z.NOM_CURS"
//
// The FROM part ends at the first top-level WHERE, GROUP BY, HAVING, ORDER BY or UNION.
// A second word after a table is its alias ("AS" is skipped; JOIN words are not aliases).
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

struct QbeTableRef {
    QString table;
    QString alias; // empty when the table has none

    // The name that qualifies the table's columns in the statement.
    QString qualifier() const { return alias.isEmpty() ? table : alias; }
    bool operator==(const QbeTableRef&) const = default;
};

struct QbeSelectItem {
    QString expression; // as written, without its column alias
    QString outputName; // the column alias, or the column name of a plain (qualified) column
    bool star = false;  // "*" or "X.*"
    bool operator==(const QbeSelectItem&) const = default;
};

class QbeStatement {
public:
    static QbeStatement analyze(QStringView sql);

    const QString& text() const { return m_text; }
    const QVector<QbeSelectItem>& selectItems() const { return m_selectItems; }
    // The FROM part without the keyword ("BI_ZELCU Z, BI_EMPLE E").
    const QString& fromList() const { return m_fromList; }
    const QVector<QbeTableRef>& tables() const { return m_tables; }
    bool hasWhere() const { return m_hasWhere; }
    // The WHERE conditions without the keyword, up to a GROUP BY / ORDER BY tail.
    const QString& whereConditions() const { return m_whereConditions; }

    QString mainTable() const { return m_tables.isEmpty() ? QString() : m_tables.first().table; }
    QString alias() const { return m_tables.isEmpty() ? QString() : m_tables.first().alias; }
    bool hasAlias() const { return !alias().isEmpty(); }
    // The alias of the main table when it has one, else its name.
    QString tableRef() const { return m_tables.isEmpty() ? QString() : m_tables.first().qualifier(); }
    // A comma or a JOIN in the FROM part.
    bool joinsTables() const { return m_joins; }
    bool readsEmployees() const { return namesTable(u"BI_EMPLE"); }
    bool readsContracts() const { return namesTable(u"NM_CONTR"); }

    // The FROM part names this table (case-insensitive).
    bool namesTable(QStringView table) const;
    // The qualifier of a table of the FROM part; empty when the statement does not read it.
    QString qualifierOf(QStringView table) const;

    // The name under which the dataset field fieldName (at column position in the rows
    // the statement returns) goes into conditions: for a joined statement its select-list
    // expression as written (found by name, else by position), else alias.field or field.
    QString sqlNameFor(QStringView fieldName, int position) const;

private:
    QString m_text;
    QVector<QbeSelectItem> m_selectItems;
    QString m_fromList;
    QVector<QbeTableRef> m_tables;
    bool m_hasWhere = false;
    QString m_whereConditions;
    bool m_joins = false;
};
