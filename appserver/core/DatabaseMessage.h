#pragma once
// The text of a database error as a user may read it: the database's own message without
// the statement it quotes. PostgreSQL follows its message with "LINE 1: SELECT ..." and a
// caret under the place, and with DETAIL, HINT, QUERY and CONTEXT lines; only the message
// and its DETAIL (which names the values, never the statement) are kept.
//
//     throw EDatabaseError(DatabaseMessage::forUser(q.lastError()));
#include <QString>

class QSqlError;

namespace DatabaseMessage {

QString forUser(const QSqlError& error);
QString forUser(const QString& databaseText);

} // namespace DatabaseMessage
