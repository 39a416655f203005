#pragma once
// Which permission letter a session needs to insert, change or delete rows of a table
// through an apply: the one table of write rules of the server. A program's own records are
// written only by sessions of that program; a table not in the table by no client. Letters are the effective permissions of the user on the session's
// program in the row's company, derived from the login's permission text:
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
#include "platform/db/DataPacket.h"

#include <QString>
#include <QVector>

class WriteRights {
public:
    enum class Need : quint8 {
        Edit = 0,      // P1
        Insert = 1,    // P2
        Delete = 2,    // P3
        UpdateGeneral = 6, // P7: one statement changing any number of rows
        DeleteGeneral = 8, // P9: one statement deleting any number of rows
        Framework,     // rows the framework writes for every session (audit, own notes, logs)
        Never,         // suite parameters: no client writes them
    };
    struct Rule {
        QString program; // empty: the suite's framework tables, the same for every program
        QString table;
        Need insert;
        Need modify;
        Need remove;

        Need need(UpdateKind kind) const;
        // For one client statement (EjecutarSQL) with this leading keyword: an UPDATE or
        // DELETE of the program's records needs the group letters.
        Need needOfStatement(const QString& keyword) const;
    };

    // The rule for a table written by a session of the program (case-insensitive); nullptr:
    // such a session does not write the table.
    static const Rule* rule(QStringView table, QStringView program);
    static const QVector<Rule>& rules();

    // The nine effective letters for a user type and the nine letters stored for the user.
    static QString effective(const QString& userType, const QString& letters);
    // True when the effective letters grant the need.
    static bool grants(const QString& effectiveLetters, Need need);
    // "edit", "insert", "delete", "update general", "delete general": the right a refusal names.
    static QString nameOf(Need need);
};
