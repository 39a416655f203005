#pragma once
// Turns the rows of the query-by-example grid into the condition text the QBE button
// appends to its statement: one term per filled row, joined by " and " (the first one
// opening the WHERE clause when asked), then the sort order. Pure: plain values in, text
// out.
//
//     QbeConditionText t;
//     t.setOpensWhere(true);
//     QbeFieldDescriptors rows = {{"NOM", "NOM", "Nombre", QbeFieldDescriptor::Text, "juan"}};
//     t.build(rows);   // " where  (UPPER(NOM) like UPPER('juan'))"
//
// The conditions are SQL fragments typed by the user; they run within the button's
// statement under the rights the server gives client statements. An EXPR(...) condition
// that names a statement keyword (SELECT, DROP, ...) is dropped.
#include "qbe/builder/QbeFieldDescriptor.h"
#include "qbe/builder/QbeStatement.h"

#include <QString>
#include <QStringList>
#include <QStringView>

class QbeConditionText {
public:
    // Prefix of unqualified names: the main table and "." when the statement reads one
    // table and a field names the employee (COD_EMPL), so the joined forms stay unambiguous.
    static QString prefixFor(const QbeStatement& statement, const QbeFieldDescriptors& rows);

    QString prefix() const { return m_prefix; }
    void setPrefix(const QString& prefix) { m_prefix = prefix; }
    // The first term opens the WHERE clause (" where ") instead of continuing it.
    bool opensWhere() const { return m_opensWhere; }
    void setOpensWhere(bool on) { m_opensWhere = on; }
    // What date rows show until a date is entered ("dd/mm/yyyy"); also the format their
    // dates are read in (QbeDateCondition).
    QString datePlaceholder() const { return m_datePlaceholder; }
    void setDatePlaceholder(const QString& placeholder) { m_datePlaceholder = placeholder; }
    // Sort items as the sort list shows them ("Z.NOM_CURS - ASC").
    QStringList sortItems() const { return m_sortItems; }
    void setSortItems(const QStringList& items) { m_sortItems = items; }

    // The condition text of the rows, in their order (the conditions stay as typed: they
    // are what the dialog remembers).
    QString build(const QbeFieldDescriptors& rows) const;
    // The term of one row without its connector; empty when the row adds nothing.
    // EConvertError for a date row whose condition starts with a digit but is no date.
    QString term(const QbeFieldDescriptor& row) const;
    // " order by A ASC,B DESC", or empty without sort items.
    QString orderBy() const;

    // The row filters nothing: its condition is blank or still the date placeholder.
    bool isUnfilled(const QString& condition) const;
    // EXPR(...) naming SELECT, INSERT, DELETE, UPDATE, CREATE, ALTER, MODIFY or DROP.
    static bool isForbiddenExpression(QStringView condition);
    // A placeholder letter (Y, M, D) still stands next to the date separator.
    static bool hasPlaceholderLetters(QStringView condition, QStringView placeholder);
    // The first character of the format that is not a letter; "/" when there is none.
    static QChar dateSeparator(QStringView format);

private:
    QString qualified(const QString& name) const;

    QString m_prefix;
    bool m_opensWhere = false;
    QString m_datePlaceholder = QStringLiteral("dd/mm/yyyy");
    QStringList m_sortItems;
};
