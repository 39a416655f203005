#pragma once
// Which permission letter a session needs to read, insert, change or delete rows of a table,
// and what each remote method is checked against: the one table of access rules of the
// server. A program's own records are read and written only by sessions of that program; a
// suite table not in the table is read by every session and written by none. Letters are
// the effective permissions of the user on the session's program in the row's company,
// derived from the login's permission text:
//
//     user type  P1 edit  P2 insert  P3 delete  P4 consult  P5 print  P6..P9
//     C          F1       F2         F3         F4          F5        F6..F9
//     D          S        S          S          S           S         F6..F9
//     A          N        N          N          S           S         N
//
// and a consult letter N takes edit and print away.
//
//     const WriteRights::Rule* r = WriteRights::rule(u"BI_ZELCU", u"KBiZelcu");
//     WriteRights::Need need = r->need(UpdateKind::Delete);     // Need::Delete
//     QString letters = WriteRights::effective(u"C", u"NSNSNNNNN");
//     WriteRights::method(u"EjecutarSQL")->check;               // MethodCheck::Statement
#include "platform/db/DataPacket.h"

#include <QString>
#include <QStringList>
#include <QVector>

class WriteRights {
public:
    enum class Need : quint8 {
        Edit = 0,      // P1
        Insert = 1,    // P2
        Delete = 2,    // P3
        Consult = 3,   // P4: reading the program's records
        UpdateGeneral = 6, // P7: one statement changing any number of rows
        DeleteGeneral = 8, // P9: one statement deleting any number of rows
        Framework,     // rows the framework writes for every session (audit, logs, definitions)
        Own,           // the session user's own rows, checked row by row (see ownership)
        Never,         // suite parameters: no client writes them
    };
    struct Rule {
        QString program; // empty: the suite's framework tables, the same for every program
        QString table;
        Need insert;
        Need modify;
        Need remove;
        Need read = Need::Framework;

        Need need(UpdateKind kind) const;
        // For one client statement (EjecutarSQL) with this leading keyword: an UPDATE or
        // DELETE of the program's records needs the group letters.
        Need needOfStatement(const QString& keyword) const;
    };

    // The rule for a table written by a session of the program (case-insensitive); nullptr:
    // such a session does not write the table.
    static const Rule* rule(QStringView table, QStringView program);
    static const QVector<Rule>& rules();

    // What a remote method (or a function of "Generic", named "Generic:NAME") is checked
    // against before and while it runs. A method without a rule is refused.
    enum class MethodCheck : quint8 {
        Login,      // runs without a session (the login itself)
        Session,    // a valid session; reads no company's rows and writes nothing
        Company,    // the company it names must be among the session's companies
        Statement,  // each client statement: read rights, write rules and the company scope
        Number,     // the insert right on the table in the company, which must be in scope
        Functions,  // each function it dispatches to, by its own rule
    };
    struct MethodRule {
        QString method;
        MethodCheck check;
    };
    static const QVector<MethodRule>& methodRules();
    static const MethodRule* method(QStringView name);

    // Rows with an author: a note is written only by the user it names in USU_NOTA, and
    // its file and mail rows follow their note (FOR_NOTA, RMT_NOTA). Such rows are written
    // through apply only, found by their table's key, never by a client statement.
    struct Ownership {
        QString table;
        QString owner;         // the table of the row that names the author
        QStringList link;      // the columns of table that find the owner's row by its key
        QString authorColumn;  // the owner's column holding the author's user code
    };
    static const Ownership* ownership(QStringView table);

    // Columns holding a folder or file that other users' clients open, copy into or delete
    // from. Their values are checked on every insert and change; client statements do not
    // insert into or update such a table.
    enum class PathKind : quint8 {
        FileName, // a bare file name inside a folder the suite keeps: no folder part at all
        Path,     // a path on the workstation: no '..' segment, no system folder, no address
    };
    struct PathRule {
        QString table;
        QString column;
        PathKind kind;
    };
    static const QVector<PathRule>& pathRules();
    static bool hasPathRules(QStringView table);
    // Why the value is refused for the rule; empty when it is allowed.
    static QString pathProblem(const PathRule& rule, const QString& value);

    // The nine effective letters for a user type and the nine letters stored for the user.
    static QString effective(const QString& userType, const QString& letters);
    // True when the effective letters grant the need.
    static bool grants(const QString& effectiveLetters, Need need);
    // "consult", "edit", "insert", "delete", "update general", "delete general": the right a
    // refusal names.
    static QString nameOf(Need need);
};
