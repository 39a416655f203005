/*
 * Opens a transaction on a borrowed connection and ends it by commit, by rollback or in the
 * destructor. m_active is set only after the start succeeded, and once it is cleared later calls
 * do nothing; m_manual selects plain COMMIT and ROLLBACK statements over the driver's own calls.
 * The connection must outlive the guard.
 */
#include "appserver/schema/SqlTransactionGuard.h"

#include "platform/core/Exception.h"

#include <QSqlError>
#include <QSqlQuery>

SqlTransactionGuard::SqlTransactionGuard(QSqlDatabase& db) : m_db(db)
{
    if (!m_db.transaction())
        throw EDatabaseError(QStringLiteral("No se pudo iniciar la transacción: %1").arg(m_db.lastError().text()));
    m_active = true;
}

SqlTransactionGuard::SqlTransactionGuard(QSqlDatabase& db, const QString& beginStatement) : m_db(db), m_manual(true)
{
    QSqlQuery q(m_db);
    if (!q.exec(beginStatement))
        throw EDatabaseError(QStringLiteral("No se pudo iniciar la transacción: %1").arg(q.lastError().text()));
    m_active = true;
}

SqlTransactionGuard::~SqlTransactionGuard()
{
    if (m_active)
        rollback();
}

void SqlTransactionGuard::commit()
{
    if (!m_active)
        return;
    bool ok;
    QString error;
    if (m_manual) {
        QSqlQuery q(m_db);
        ok = q.exec(QStringLiteral("COMMIT"));
        error = q.lastError().text();
    } else {
        ok = m_db.commit();
        error = m_db.lastError().text();
    }
    if (!ok) {
        // The error text was read before this rollback, which could replace the connection's last
        // error.
        rollback();
        throw EDatabaseError(QStringLiteral("No se pudo confirmar la transacción: %1").arg(error));
    }
    m_active = false;
}

void SqlTransactionGuard::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    if (m_manual) {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("ROLLBACK"));
    } else {
        m_db.rollback();
    }
}
