#pragma once
// The rows a composer mails and what it makes of them, without widgets: the field names and
// the canonical text of every value, the e-mail column, "{FIELD}" placeholders filled per
// row, the rows as a CSV file and the messages of one sending.
#include "mail/MailMessage.h"

#include <QStringList>
#include <QVector>

class ComposerRows {
public:
    QStringList fields;
    QVector<QStringList> rows; // canonical texts, "" for a null
    QVector<bool> textFields;  // per field: a text column (for the CSV's formula guard)

    // The first field whose name speaks of mail, or whose first values hold addresses; -1.
    int guessMailField() const;
    // The text with each "{NAME}" of a field (case-insensitive) replaced by the row's value;
    // unknown names are left as they are.
    QString fill(const QString& text, int row) const;
    // The names in "{...}" that are fields of the rows.
    QStringList placeholders(const QString& text) const;
    // The rows (all, or one) as CSV: UTF-8 with a byte-order mark, comma separated, quoted
    // where needed, CR LF line ends; a text value that a spreadsheet would take for a
    // formula (=, +, -, @ first) is kept as text with a leading apostrophe.
    QByteArray csv(int onlyRow = -1) const;

    struct Plan {
        QVector<MailMessage> messages;
        QVector<int> rowOf;     // the row of each message (-1: to all)
        QStringList problems;   // rows left out, with the reason
    };
    struct Choice {
        int mailField = -1;     // -1: the typed addresses
        QString typed;          // addresses typed, comma separated
        bool perRow = true;
        QString subject;
        QString body;
        bool attachCsv = false;
        QString attachmentName = QStringLiteral("datos.csv");
        QString fromAddress;
        QString fromName;
    };
    // The messages of a sending. To all: one message to the column's addresses of every
    // row (or the typed ones); placeholders are refused there (a problem, no message).
    Plan plan(const Choice& choice) const;
};
