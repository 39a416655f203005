#pragma once
// The answers of committed applies by user and request identity (SV_APPLY), so that an
// apply repeated after its answer was lost is answered again instead of applied twice.
// The entry is written in the apply's own transaction: it exists exactly when the apply's
// rows were committed.
//
//     ApplyJournal journal(db, dialect);
//     if (auto answer = journal.find(user, id)) return *answer;
//     ... begin; if (!journal.claim(user, id)) -> another apply holds the identity
//     ... rows; journal.record(user, id, result); commit
#include "platform/db/DataPacket.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <optional>

class SqlDialect;

class ApplyJournal {
public:
    ApplyJournal(QSqlDatabase& db, const SqlDialect& dialect);

    // True for an identity a client may give: 1..64 letters, digits, '-' and '_'.
    static bool isValidId(const QString& requestId);

    // The recorded answer of the user's apply with this identity.
    std::optional<ApplyResult> find(const QString& user, const QString& requestId);
    // Inside the apply's transaction, before its rows: takes the identity. False when it is
    // taken (on PostgreSQL this waits for a concurrent apply with the same identity to end)
    // or cannot be written; the transaction must then be rolled back.
    bool claim(const QString& user, const QString& requestId);
    // Inside the apply's transaction, after its rows: stores the answer.
    void record(const QString& user, const QString& requestId, const ApplyResult& answer);
    // Removes the entries committed before the given time; returns how many.
    int purge(const QDateTime& before);

    QString lastError() const { return m_lastError; }

    static QByteArray encode(const ApplyResult& answer);
    static ApplyResult decode(const QByteArray& bytes);

private:
    QSqlDatabase& m_db;
    const SqlDialect& m_dialect;
    QString m_lastError;
};
