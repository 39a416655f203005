/*
 * Replaces SQLite's upper and lower on one connection with versions that use Qt's Unicode case
 * rules. installUnicodeCase() gets the native handle from the Qt driver and registers changeCase()
 * twice, once for each direction. The functions belong to that connection, so each newly opened
 * one needs the call again.
 */
#include "appserver/core/SqliteFunctions.h"

#include "platform/core/Exception.h"

#include <QSqlDriver>
#include <QString>
#include <QVariant>
#include <sqlite3.h>

namespace sqlitefunctions {
namespace {

template <bool Upper>
void changeCase(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // The text must be fetched before the byte count, because fetching may convert the value, such
    // as a number, and change its size.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    const QString s = QString::fromUtf8(text, bytes);
    const QByteArray out = (Upper ? s.toUpper() : s.toLower()).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since out is destroyed on return. The length
    // comes from out because case changes can alter it: "ß" becomes "SS".
    sqlite3_result_text64(ctx, out.constData(), sqlite3_uint64(out.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

} // namespace

void installUnicodeCase(QSqlDatabase& db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    // The type name must be checked before the cast below, which reads the variant's data as an
    // sqlite3 pointer.
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        throw EDatabaseError(QStringLiteral("Not an SQLite connection"));
    sqlite3* handle = *static_cast<sqlite3* const*>(h.constData());
    // Deterministic lets SQLite use the functions in indexes; innocuous lets views and triggers
    // call them even where the schema is not trusted.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    if (sqlite3_create_function_v2(handle, "upper", 1, flags, nullptr, changeCase<true>, nullptr, nullptr, nullptr)
            != SQLITE_OK
        || sqlite3_create_function_v2(handle, "lower", 1, flags, nullptr, changeCase<false>, nullptr, nullptr, nullptr)
            != SQLITE_OK)
        throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(handle)));
}

} // namespace sqlitefunctions
