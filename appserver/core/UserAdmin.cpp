/*
 * Applies administrator changes to a user's row in SV_USERS. The public methods each supply a SET
 * fragment with its values to change(), which runs it in one write transaction together with the
 * generation increase and, when asked, the clearing of login waits. They log only when a row was
 * changed, and return false for an unknown user.
 */
#include "appserver/core/UserAdmin.h"

#include "appserver/core/Database.h"
#include "appserver/core/Logging.h"
#include "appserver/core/LoginThrottle.h"
#include "appserver/schema/PasswordHasher.h"
#include "appserver/schema/SqlDialect.h"
#include "appserver/schema/SqlTransactionGuard.h"
#include "platform/core/Exception.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Runs one change of the user's row (and the waits) and raises the generation; false when
// the user is unknown.
bool change(Database& database, const QString& user, const QString& set, const QVariantList& values, bool clearWaits)
{
    QSqlDatabase db = database.connection();
    SqlTransactionGuard tx(db, database.dialect().beginWriteSql());
    QSqlQuery q(db);
    // The fragment goes into the SQL as text, so it must come from literals in this code; data
    // belongs in values. Its placeholders stand before the user's, so the values are bound first
    // and the user last.
    if (!q.prepare(QStringLiteral("UPDATE SV_USERS SET %1, GEN_USUA = GEN_USUA + 1 WHERE UPPER(COD_USUA) = UPPER(?)").arg(set)))
        throw EDatabaseError(q.lastError().text());
    for (const QVariant& v : values)
        q.addBindValue(v);
    q.addBindValue(user.trimmed());
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    // No row matched, so the function leaves without committing and the waits stay untouched.
    if (q.numRowsAffected() <= 0)
        return false;
    q.finish();
    // Clearing the waits on the same connection before the commit puts it in the same transaction
    // as the row change.
    if (clearWaits)
        LoginThrottle::clearAll(db, user);
    tx.commit();
    return true;
}

} // namespace

bool UserAdmin::block(Database& database, const QString& user, const QString& message)
{
    // The failure count and the waits are left alone here; unblock() resets both.
    const bool done = change(database, user, QStringLiteral("IND_BLOQ = 'S', MSG_BLOQ = ?"),
                             {message.isEmpty() ? QStringLiteral("Usuario bloqueado por el administrador.") : message}, false);
    if (done)
        qCInfo(lcAuth) << "user" << user << "blocked by the administrator";
    return done;
}

bool UserAdmin::unblock(Database& database, const QString& user)
{
    const bool done = change(database, user, QStringLiteral("IND_BLOQ = 'N', NUM_FALL = 0"), {}, true);
    if (done)
        qCInfo(lcAuth) << "user" << user << "unblocked by the administrator";
    return done;
}

bool UserAdmin::setPassword(Database& database, const QString& user, const QString& password)
{
    // Refused before hashing, since the hash of an empty password would look like any other stored
    // value.
    if (password.isEmpty())
        throw EConvertError(QStringLiteral("The new password is empty"));
    const bool done = change(database, user, QStringLiteral("PAS_HASH = ?, NUM_FALL = 0"), {PasswordHasher::hash(password)}, true);
    if (done)
        qCInfo(lcAuth) << "password of" << user << "changed by the administrator";
    return done;
}
