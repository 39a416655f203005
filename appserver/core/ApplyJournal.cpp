/*
 * Stores and looks up apply answers through the caller's connection, and begins or commits nothing
 * itself. claim() inserts a row without an answer, record() fills the answer in, and find()
 * decodes it when the same user repeats the request. A claim that fails is reported by its return
 * value and lastError(), while record() and purge() throw.
 */
#include "appserver/core/ApplyJournal.h"

#include "appserver/core/SqlBinder.h"
#include "appserver/core/StatementCache.h"
#include "appserver/schema/SqlDialect.h"
#include "platform/core/Exception.h"
#include "platform/remote/WireDecoder.h"
#include "platform/remote/WireEncoder.h"
#include "platform/remote/WireMessages.h"

#include <QSqlError>
#include <QSqlQuery>

ApplyJournal::ApplyJournal(QSqlDatabase& db, const SqlDialect& dialect) : m_db(db), m_dialect(dialect) {}

bool ApplyJournal::isValidId(const QString& requestId)
{
    if (requestId.isEmpty() || requestId.size() > WireRequest::kMaxRequestIdLength)
        return false;
    // The ASCII bound is needed because isLetterOrNumber() also accepts letters such as é and
    // digits of other scripts.
    for (QChar c : requestId)
        if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == u'-' || c == u'_')))
            return false;
    return true;
}

std::optional<ApplyResult> ApplyJournal::find(const QString& user, const QString& requestId)
{
    StatementCache::Statement st =
        StatementCache::prepare(m_db, QStringLiteral("SELECT RES_PUES FROM SV_APPLY WHERE COD_USUA = ? AND ID_REQU = ?"));
    QSqlQuery& q = st.run({user, requestId});
    if (!q.next())
        return std::nullopt;
    return decode(q.value(0).toByteArray());
}

bool ApplyJournal::claim(const QString& user, const QString& requestId)
{
    // Both engines wait here for a concurrent apply holding the identity, then skip the row.
    StatementCache::Statement st = StatementCache::prepare(
        m_db, QStringLiteral("INSERT INTO SV_APPLY (COD_USUA, ID_REQU, FEC_REGI) VALUES (?, ?, ?) ON CONFLICT DO NOTHING"));
    QSqlQuery& q = st.query();
    q.bindValue(0, user);
    q.bindValue(1, requestId);
    q.bindValue(2, SqlBinder(m_dialect).prepare(FieldType::DateTime, QDateTime::currentDateTime()));
    if (!q.exec()) {
        m_lastError = q.lastError().text();
        return false;
    }
    // With ON CONFLICT DO NOTHING a duplicate is no error: the statement succeeds and affects 0
    // rows, so only the count tells a new claim from a taken one.
    if (q.numRowsAffected() == 1)
        return true;
    m_lastError = QStringLiteral("the identity is taken");
    return false;
}

void ApplyJournal::record(const QString& user, const QString& requestId, const ApplyResult& answer)
{
    // Also moves FEC_REGI from the time of the claim to the time of the answer, which is the time
    // purge() compares.
    StatementCache::Statement st = StatementCache::prepare(
        m_db, QStringLiteral("UPDATE SV_APPLY SET RES_PUES = ?, FEC_REGI = ? WHERE COD_USUA = ? AND ID_REQU = ?"));
    QSqlQuery& q = st.query();
    q.bindValue(0, encode(answer));
    q.bindValue(1, SqlBinder(m_dialect).prepare(FieldType::DateTime, QDateTime::currentDateTime()));
    q.bindValue(2, user);
    q.bindValue(3, requestId);
    // Exactly one row must match, the one claim() inserted. Throwing otherwise keeps the caller
    // from going on to commit rows whose answer was not stored.
    if (!q.exec() || q.numRowsAffected() != 1)
        throw EDatabaseError(QStringLiteral("The answer of the apply could not be recorded: %1").arg(q.lastError().text()));
}

int ApplyJournal::purge(const QDateTime& before)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("DELETE FROM SV_APPLY WHERE FEC_REGI < ?"));
    // Prepared the same way as the stored times, so that the comparison is between like values. An
    // entry of exactly this time stays.
    q.addBindValue(SqlBinder(m_dialect).prepare(FieldType::DateTime, before));
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    return q.numRowsAffected();
}

QByteArray ApplyJournal::encode(const ApplyResult& answer)
{
    QByteArray out;
    WireEncoder enc(&out);
    enc.writeApplyResult(answer);
    return out;
}

ApplyResult ApplyJournal::decode(const QByteArray& bytes)
{
    WireLimits limits;
    // Raises the message limit to the size of the stored answer, and never lowers it, so an answer
    // larger than the default limit can still be read back.
    limits.maxMessageBytes = qMax<qint64>(limits.maxMessageBytes, bytes.size());
    WireDecoder dec(bytes, limits);
    ApplyResult r = dec.readApplyResult();
    dec.finish();
    return r;
}
