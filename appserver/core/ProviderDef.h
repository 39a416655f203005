#pragma once
// What the server knows about one provider: the statement it serves, whether the client
// may send its own command text, the table it resolves changes into, its key and the
// numbers it assigns on insert.
#include <QString>
#include <QStringList>
#include <QVector>

// A number the server gives an inserted row (the client sends 0).
struct NumberRule {
    enum class Kind : quint8 {
        // Per company, by the GN_CORMT counter rule: max(counter, MAX(column)) + 1.
        CompanyCounter,
        // Highest of the rows sharing the scope columns + 1 (a detail within its header);
        // the header row of parentTable is locked first so concurrent inserts queue.
        WithinParent,
    };
    Kind kind = Kind::CompanyCounter;
    QString column;
    QStringList scope;   // CompanyCounter: the company column; WithinParent: the header key
    QString parentTable; // WithinParent: the header table locked while numbering
};

struct ProviderDef {
    QString name;
    // The provider's own statement (":NAME" parameters); served when the client sends no
    // command text. Empty: the client must send one.
    QString statement;
    // The client's command text is accepted (runs as client SQL: suite tables only).
    bool acceptsClientText = false;
    // Table that deltas are resolved into; empty: read only.
    QString mainTable;
    // DtsPTemporal: the table is the single table after FROM of the client's text.
    bool tableFromCommandText = false;
    QStringList keyFields; // empty: the client's in-key fields, else the table's primary key
    QVector<NumberRule> numbers;

    bool isReadOnly() const { return mainTable.isEmpty() && !tableFromCommandText; }
};
