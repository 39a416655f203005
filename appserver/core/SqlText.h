#pragma once
// A lexical view of an SQL text: where its statements end, which placeholders it uses
// and its leading keyword, found outside quotes ('...', "...", $tag$...$tag$) and
// comments (-- and /* */). The server never splices values into SQL: it turns named
// placeholders into positional ones and binds every value.
//
//     SqlText t(QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = :P_COD_EMPR"));
//     t.positionalSql();   // "SELECT * FROM BI_ZELCU WHERE COD_EMPR = ?"
//     t.placeholders();    // {"P_COD_EMPR"}
#include <QString>
#include <QStringList>

class SqlText {
public:
    explicit SqlText(const QString& sql);

    // True when more than one statement is present (a trailing ";" alone is allowed).
    bool hasMultipleStatements() const { return m_statements > 1; }
    // The first keyword, upper-cased ("SELECT", "WITH", "UPDATE", ...); empty when none.
    const QString& leadingKeyword() const { return m_keyword; }
    // The placeholder names in order of occurrence, without the colon; "?" placeholders
    // appear as empty names.
    const QStringList& placeholders() const { return m_placeholders; }
    // Distinct names in order of first occurrence (for values bound by position).
    QStringList distinctPlaceholders() const;
    // The text with each placeholder replaced by "?" and a trailing ";" removed.
    const QString& positionalSql() const { return m_positional; }
    // The same with the placeholders numbered as PostgreSQL takes them ($1, $2, ...).
    QString numberedSql() const;
    // The table named right after the first top-level FROM when it is the only one
    // (no comma, no JOIN); empty otherwise. Unquoted and upper-cased.
    const QString& singleFromTable() const { return m_fromTable; }
    // The table an INSERT, UPDATE or DELETE writes (INSERT [OR x] INTO t, UPDATE [OR x]
    // [ONLY] t, DELETE FROM [ONLY] t), upper-cased; empty for other statements. A qualified
    // name gives its first part, which names no table of the suite.
    QString writeTarget() const;
    // True when the identifier occurs as a word outside string literals (quoted
    // identifiers count), without regard to case.
    bool mentions(QStringView identifier) const;
    // How often the identifier occurs so (0 when never).
    int occurrences(QStringView identifier) const;
    // True when a string or a quoted name is written with Unicode escapes (U&'...', U&"...").
    bool hasUnicodeEscapes() const { return m_unicodeEscapes; }

private:
    QString m_keyword;
    QStringList m_placeholders;
    QString m_positional;
    QList<qsizetype> m_marks; // where each placeholder's "?" stands in m_positional
    QString m_fromTable;
    QStringList m_words; // upper-cased identifiers outside string literals
    int m_statements = 0;
    bool m_unicodeEscapes = false;
};
