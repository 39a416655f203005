#include "appserver/core/PacketBuilder.h"
#include "appserver/core/PgHandle.h"

#include "appserver/core/AnswerLimit.h"
#include "appserver/core/DatabaseMessage.h"

#include "appserver/core/Logging.h"
#include "appserver/core/SqlText.h"
#include "appserver/schema/SchemaDescription.h"
#include "appserver/schema/SqlDateTimeText.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/core/WallClock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <charconv>
#include <cmath>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian), without any calendar object.
constexpr qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

bool digits(const char* p, int n, int& out)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const unsigned d = unsigned(p[i] - '0');
        if (d > 9)
            return false;
        v = v * 10 + int(d);
    }
    out = v;
    return true;
}

// "HH:MM[:SS[.fff...]]" → milliseconds since midnight.
bool parseTime(const char* p, const char* end, qint64& ms)
{
    int h, mi, s = 0, frac = 0;
    if (end - p < 5 || !digits(p, 2, h) || p[2] != ':' || !digits(p + 3, 2, mi))
        return false;
    p += 5;
    if (p < end && *p == ':') {
        if (end - p < 3 || !digits(p + 1, 2, s))
            return false;
        p += 3;
        if (p < end && *p == '.') {
            ++p;
            int scale = 100;
            while (p < end && *p >= '0' && *p <= '9') {
                frac += (*p - '0') * scale;
                scale /= 10;
                ++p;
            }
        }
    }
    if (p != end || h > 23 || mi > 59 || s > 60)
        return false;
    ms = ((h * 60 + mi) * 60 + s) * qint64(1000) + frac;
    return true;
}

// "YYYY-MM-DD[( |T)HH:MM[:SS[.fff]]]" → wall milliseconds; Time columns take "HH:MM:SS".
bool parseWall(const char* p, qsizetype len, FieldType type, qint64& wall)
{
    const char* end = p + len;
    if (type == FieldType::Time && len >= 5 && p[2] == ':')
        return parseTime(p, end, wall);
    int y, m, d;
    if (len < 10 || !digits(p, 4, y) || p[4] != '-' || !digits(p + 5, 2, m) || p[7] != '-' || !digits(p + 8, 2, d))
        return false;
    if (m < 1 || m > 12 || d < 1 || d > 31)
        return false;
    qint64 ms = 0;
    if (len > 10) {
        if ((p[10] != ' ' && p[10] != 'T') || !parseTime(p + 11, end, ms))
            return false;
    }
    if (type == FieldType::Time) {
        wall = ms;
        return true;
    }
    wall = daysFromCivil(y, unsigned(m), unsigned(d)) * wallclock::kMsecsPerDay + (type == FieldType::Date ? 0 : ms);
    return true;
}

FieldType typeFromDecl(const char* decl)
{
    if (!decl)
        return FieldType::Unknown;
    const QByteArray t = QByteArray(decl).toUpper();
    if (t.startsWith("DATETIME") || t.startsWith("TIMESTAMP"))
        return FieldType::DateTime;
    if (t == "DATE")
        return FieldType::Date;
    if (t == "TIME")
        return FieldType::Time;
    if (t.contains("BOOL"))
        return FieldType::Boolean;
    if (t.contains("SMALLINT"))
        return FieldType::Smallint;
    if (t.contains("BIGINT"))
        return FieldType::Largeint;
    if (t.contains("INT"))
        return FieldType::Integer;
    if (t.contains("CHAR") || t.contains("TEXT") || t.contains("CLOB"))
        return FieldType::String;
    if (t.contains("BLOB"))
        return FieldType::Blob;
    if (t.contains("REAL") || t.contains("FLOA") || t.contains("DOUB") || t.contains("NUMERIC") || t.contains("DECIMAL"))
        return FieldType::Float;
    return FieldType::Unknown;
}

int sizeFromDecl(const char* decl)
{
    if (!decl)
        return 0;
    const QByteArray t(decl);
    const qsizetype open = t.indexOf('('), close = t.indexOf(')');
    if (open < 0 || close < open)
        return 0;
    return t.mid(open + 1, close - open - 1).trimmed().toInt();
}

const ColumnDesc* schemaColumn(QStringView table, QStringView column)
{
    if (table.isEmpty() || column.isEmpty())
        return nullptr;
    const TableDesc* t = SchemaDescription::standard().table(table);
    return t ? t->column(column) : nullptr;
}

void applyColumnFlags(FieldDef& f, const PacketOptions& o, QStringView originTable, bool expression)
{
    const bool key = o.keyFields.contains(f.name, Qt::CaseInsensitive);
    f.providerFlags = ProviderFlags(ProviderFlag::InUpdate) | ProviderFlag::InWhere;
    if (key)
        f.providerFlags |= ProviderFlag::InKey;
    if (expression || (!o.mainTable.isEmpty() && !originTable.isEmpty()
                       && originTable.compare(o.mainTable, Qt::CaseInsensitive) != 0)) {
        f.readOnly = true;
        f.providerFlags = {};
    }
    f.required = !f.readOnly && o.requiredFields.contains(f.name, Qt::CaseInsensitive);
}

void setFromSchema(FieldDef& f, const ColumnDesc& c)
{
    f.type = c.type;
    f.size = isTextType(c.type) && c.type != FieldType::Memo && c.type != FieldType::WideMemo ? c.size : 0;
}

int boundRows(const PacketOptions& o) { return o.metadataOnly ? 0 : (o.maxRows < 0 ? INT_MAX : o.maxRows); }

// What a row and a value add to an answer besides the value's own bytes (a close estimate
// of the wire encoding, which the dispatcher bounds exactly).
constexpr qint64 kRowOverheadBytes = 2;
constexpr qint64 kValueOverheadBytes = 5;

// Hands the rows read so far to the options' sink once they make a batch, and the last
// ones at the end; without a sink the packet keeps them all.
class Batches {
public:
    Batches(const PacketOptions& o, DataPacket& packet) : m_sink(o.sink), m_packet(packet) {}

    bool streaming() const { return m_sink != nullptr; }
    void begin() const
    {
        if (m_sink)
            m_sink->begin(m_packet.rows.fields());
    }
    // bytes: the values read so far, as the answer bound counts them.
    void rowRead(qint64 bytes)
    {
        if (m_sink && bytes - m_batchStart >= PacketSink::kBatchBytes)
            flush(bytes);
    }
    void end(qint64 bytes)
    {
        if (m_sink && m_packet.rows.rowCount() > 0)
            flush(bytes);
    }

private:
    void flush(qint64 bytes)
    {
        RowStore next(m_packet.rows.fields());
        m_sink->rows(std::move(m_packet.rows));
        m_packet.rows = std::move(next);
        m_batchStart = bytes;
    }

    PacketSink* m_sink;
    DataPacket& m_packet;
    qint64 m_batchStart = 0;
};

// ---- SQLite ------------------------------------------------------------------------

sqlite3* sqliteHandle(QSqlDatabase& db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        throw EDatabaseError(QStringLiteral("No SQLite handle on the connection"));
    return *static_cast<sqlite3* const*>(v.constData());
}

[[noreturn]] void sqliteError(sqlite3* h, const char* what)
{
    throw EDatabaseError(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(sqlite3_errmsg(h))));
}

struct StmtGuard {
    sqlite3_stmt* s = nullptr;
    ~StmtGuard() { sqlite3_finalize(s); }
};

void bindSqlite(sqlite3* h, sqlite3_stmt* s, const QVariantList& values)
{
    const int expected = sqlite3_bind_parameter_count(s);
    if (expected != values.size())
        throw EDatabaseError(QStringLiteral("The statement has %1 parameters but %2 values were given").arg(expected).arg(values.size()));
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        int rc;
        // SqlBinder gives a null its column's type (a null QString, a null int): still NULL.
        if (var::isNullOrEmpty(v) || v.isNull()) {
            rc = sqlite3_bind_null(s, i + 1);
        } else if (var::isIntegerKind(v) || v.typeId() == QMetaType::Bool) {
            rc = sqlite3_bind_int64(s, i + 1, v.toLongLong());
        } else if (var::isFloatKind(v)) {
            rc = sqlite3_bind_double(s, i + 1, v.toDouble());
        } else if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray b = v.toByteArray();
            rc = sqlite3_bind_blob64(s, i + 1, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
        } else {
            const QByteArray t = v.toString().toUtf8();
            rc = sqlite3_bind_text64(s, i + 1, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        if (rc != SQLITE_OK)
            sqliteError(h, "Cannot bind a parameter");
    }
}

DataPacket runSqlite(QSqlDatabase& db, const QString& sql, const QVariantList& values, const PacketOptions& o)
{
    sqlite3* h = sqliteHandle(db);
    StmtGuard st;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &st.s, nullptr) != SQLITE_OK)
        sqliteError(h, "Cannot prepare the statement");
    if (!st.s)
        throw EDatabaseError(QStringLiteral("The statement is empty"));
    if (o.requireReadOnly && !sqlite3_stmt_readonly(st.s))
        throw EDatabaseError(QStringLiteral("Only statements that read may open a dataset"));
    bindSqlite(h, st.s, values);

    const int cols = sqlite3_column_count(st.s);
    int rc = sqlite3_step(st.s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        sqliteError(h, "The statement failed");

    FieldDefs defs;
    defs.reserve(cols);
    for (int c = 0; c < cols; ++c) {
        FieldDef f;
        f.name = QString::fromUtf8(sqlite3_column_name(st.s, c)).toUpper();
        const QString table = QString::fromUtf8(sqlite3_column_table_name(st.s, c));
        const QString origin = QString::fromUtf8(sqlite3_column_origin_name(st.s, c));
        const char* decl = sqlite3_column_decltype(st.s, c);
        if (const ColumnDesc* sc = schemaColumn(table, origin)) {
            setFromSchema(f, *sc);
        } else {
            f.type = typeFromDecl(decl);
            f.size = isTextType(f.type) ? sizeFromDecl(decl) : 0;
            if (f.type == FieldType::Unknown && rc == SQLITE_ROW) {
                switch (sqlite3_column_type(st.s, c)) {
                case SQLITE_INTEGER:
                    f.type = FieldType::Largeint;
                    break;
                case SQLITE_FLOAT:
                    f.type = FieldType::Float;
                    break;
                case SQLITE_BLOB:
                    f.type = FieldType::Blob;
                    break;
                case SQLITE_TEXT:
                    f.type = FieldType::String;
                    break;
                default:
                    break;
                }
            }
        }
        applyColumnFlags(f, o, table, origin.isEmpty());
        defs << f;
    }

    DataPacket packet;
    packet.rows = RowStore(defs);
    RowStore& store = packet.rows;
    std::vector<RowStore::Storage> storage(cols);
    for (int c = 0; c < cols; ++c)
        storage[c] = store.storage(c);
    const int limit = boundRows(o);
    int rows = 0;
    qint64 bytes = 0;
    Batches batches(o, packet);
    batches.begin();
    while (rc == SQLITE_ROW) {
        if (rows >= limit) {
            packet.truncated = !o.metadataOnly;
            break;
        }
        const int r = store.appendRow();
        bytes += kRowOverheadBytes;
        for (int c = 0; c < cols; ++c) {
            const int vt = sqlite3_column_type(st.s, c);
            if (vt == SQLITE_NULL)
                continue;
            bytes += vt == SQLITE_TEXT || vt == SQLITE_BLOB ? sqlite3_column_bytes(st.s, c) + kValueOverheadBytes : 9;
            if (o.maxBytes >= 0 && bytes > o.maxBytes)
                answerlimit::refuse(o.maxBytes);
            switch (storage[c]) {
            case RowStore::Storage::Int:
                store.setInt(r, c, sqlite3_column_int64(st.s, c));
                break;
            case RowStore::Storage::Double:
                store.setDouble(r, c, sqlite3_column_double(st.s, c));
                break;
            case RowStore::Storage::Text: {
                const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st.s, c));
                store.setUtf8(r, c, p, sqlite3_column_bytes(st.s, c));
                break;
            }
            case RowStore::Storage::Bytes: {
                const void* p = sqlite3_column_blob(st.s, c);
                store.setBytes(r, c, QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(st.s, c)));
                break;
            }
            case RowStore::Storage::Wall: {
                qint64 wall = 0;
                const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st.s, c));
                if (p && parseWall(p, sqlite3_column_bytes(st.s, c), defs[c].type, wall))
                    store.setWallMsecs(r, c, wall);
                else
                    store.setValue(r, c, QVariant(QString::fromUtf8(p)));
                break;
            }
            }
        }
        ++rows;
        batches.rowRead(bytes);
        rc = sqlite3_step(st.s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            sqliteError(h, "Reading the rows failed");
    }
    batches.end(bytes);
    return packet;
}

// ---- PostgreSQL --------------------------------------------------------------------

constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701,
              kBpchar = 1042, kVarchar = 1043, kDate = 1082, kTime = 1083, kTimestamp = 1114, kTimestampTz = 1184,
              kNumeric = 1700;

FieldType typeFromOid(Oid t)
{
    switch (t) {
    case kBool:
        return FieldType::Boolean;
    case kBytea:
        return FieldType::Blob;
    case kInt8:
    case kOid:
        return FieldType::Largeint;
    case kInt2:
        return FieldType::Smallint;
    case kInt4:
        return FieldType::Integer;
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return FieldType::Float;
    case kBpchar:
        return FieldType::FixedChar;
    case kDate:
        return FieldType::Date;
    case kTime:
        return FieldType::Time;
    case kTimestamp:
    case kTimestampTz:
        return FieldType::DateTime;
    default:
        return FieldType::String;
    }
}

// Names of the tables the connection sees, by OID. Loaded before a statement runs: while a
// forward-only result streams, the connection cannot run another query.
using TableNames = QHash<Oid, QString>;

const TableNames& pgTableNames(QSqlDatabase& db)
{
    static QMutex mutex;
    static QHash<QString, TableNames> cache; // by connection
    QMutexLocker lock(&mutex);
    auto it = cache.find(db.connectionName());
    if (it != cache.end())
        return *it;
    TableNames names;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT c.oid, c.relname FROM pg_class c WHERE c.relkind IN ('r', 'v', 'p', 'm') AND pg_table_is_visible(c.oid)")))
        while (q.next())
            names.insert(Oid(q.value(0).toLongLong()), q.value(1).toString().toUpper());
    return *cache.insert(db.connectionName(), names);
}

// Asks the server to stop the statement running on the connection (best effort).
void cancelStatement(QSqlDatabase& db)
{
    PGconn* conn = pgHandle(db);
    if (PGcancel* cancel = conn ? PQgetCancel(conn) : nullptr) {
        char error[256];
        PQcancel(cancel, error, sizeof error);
        PQfreeCancel(cancel);
    }
}

template <typename T>
bool parseNumber(const char* p, int len, T& out)
{
    const auto r = std::from_chars(p, p + len, out);
    return r.ec == std::errc() && r.ptr == p + len;
}

void setPgValue(RowStore& store, int r, int c, RowStore::Storage storage, FieldType type, const char* p, int len)
{
    switch (storage) {
    case RowStore::Storage::Int: {
        if (type == FieldType::Boolean) {
            store.setInt(r, c, (len > 0 && (p[0] == 't' || p[0] == '1')) ? 1 : 0);
            return;
        }
        qint64 v = 0;
        if (parseNumber(p, len, v)) {
            store.setInt(r, c, v);
        } else {
            double d = 0;
            if (!parseNumber(p, len, d))
                throw EConvertError(QStringLiteral("'%1' is not a number").arg(QString::fromUtf8(p, len)));
            store.setInt(r, c, qint64(d));
        }
        return;
    }
    case RowStore::Storage::Double: {
        double d = 0;
        if (!parseNumber(p, len, d))
            d = QByteArray::fromRawData(p, len).toDouble(); // NaN, Infinity
        store.setDouble(r, c, d);
        return;
    }
    case RowStore::Storage::Text:
        store.setUtf8(r, c, p, len);
        return;
    case RowStore::Storage::Bytes: {
        if (len >= 2 && p[0] == '\\' && p[1] == 'x') {
            store.setBytes(r, c, QByteArray::fromHex(QByteArray::fromRawData(p + 2, len - 2)));
            return;
        }
        // The escape format (the Qt driver asks its connections for it): octal escapes and
        // doubled backslashes, undone by libpq.
        size_t n = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(p), &n);
        if (!bytes)
            throw EConvertError(QStringLiteral("A binary value could not be read"));
        store.setBytes(r, c, QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(n)));
        PQfreemem(bytes);
        return;
    }
    case RowStore::Storage::Wall: {
        qint64 wall = 0;
        // timestamptz carries a zone suffix; the wall part before it is what was stored.
        int l = len;
        if (l > 19) {
            for (int i = 19; i < l; ++i)
                if (p[i] == '+' || (p[i] == '-' && i > 10)) {
                    l = i;
                    break;
                }
        }
        if (!parseWall(p, l, type, wall))
            throw EConvertError(QStringLiteral("'%1' is not a date-time").arg(QString::fromUtf8(p, len)));
        store.setWallMsecs(r, c, wall);
        return;
    }
    }
}

PGconn* pgConnection(QSqlDatabase& db)
{
    PGconn* conn = pgHandle(db);
    if (!conn)
        throw EDatabaseError(QStringLiteral("The PostgreSQL connection is closed"));
    // Qt's driver leaves the end of a forward-only statement unread until its query is
    // finished or the driver runs another (a statement kept prepared, or still in scope,
    // holds the connection busy); Qt reads it before its own next statement, and so does
    // a statement run past it.
    if (PQtransactionStatus(conn) == PQTRANS_ACTIVE)
        while (PGresult* left = PQgetResult(conn))
            PQclear(left);
    return conn;
}

// The values as libpq takes them: text in the server's input form, bytes as binary, nulls
// as null pointers; the server infers each parameter's type from the statement, as it
// does for a prepared statement.
class PgParams {
public:
    explicit PgParams(const QVariantList& values)
    {
        const qsizetype n = values.size();
        m_text.resize(n);
        m_values.resize(n);
        m_lengths.resize(n);
        m_formats.resize(n);
        for (qsizetype i = 0; i < n; ++i) {
            const QVariant& v = values[i];
            if (var::isNullOrEmpty(v) || v.isNull()) {
                m_values[i] = nullptr;
                continue;
            }
            QByteArray& t = m_text[i];
            if (v.typeId() == QMetaType::QByteArray) {
                t = v.toByteArray();
                m_formats[i] = 1;
            } else if (v.typeId() == QMetaType::Bool) {
                // Taken by boolean and integer parameters alike.
                t = v.toBool() ? "1" : "0";
            } else if (var::isIntegerKind(v)) {
                t = QByteArray::number(v.toLongLong());
            } else if (var::isFloatKind(v)) {
                const double d = v.toDouble();
                t = std::isnan(d) ? QByteArray("NaN")
                    : std::isinf(d) ? QByteArray(d > 0 ? "Infinity" : "-Infinity")
                                    : QByteArray::number(d, 'g', 17);
            } else if (v.typeId() == QMetaType::QDate) {
                t = sqltime::dateFromWall(wallclock::fromDateTime(v.toDate(), QTime(0, 0))).toUtf8();
            } else if (v.typeId() == QMetaType::QDateTime) {
                t = sqltime::fromWall(wallclock::fromDateTime(v.toDateTime())).toUtf8();
            } else if (v.typeId() == QMetaType::QTime) {
                t = v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toUtf8();
            } else {
                t = v.toString().toUtf8();
            }
            m_values[i] = t.constData();
            m_lengths[i] = int(t.size());
        }
    }

    int count() const { return int(m_values.size()); }
    const char* const* values() const { return m_values.data(); }
    const int* lengths() const { return m_lengths.data(); }
    const int* formats() const { return m_formats.data(); }

private:
    std::vector<QByteArray> m_text;
    std::vector<const char*> m_values;
    std::vector<int> m_lengths;
    std::vector<int> m_formats;
};

// The rows of a statement sent on a connection, read while the server still produces them.
// Inside a transaction the statement runs as a cursor whose rows come in batches, the next
// batch asked for before the current one is read; otherwise one row per result (libpq's
// single-row mode). Whatever is left unread when it goes is read and dropped and the cursor
// closed: the connection is then free for the next statement.
class PgRows {
public:
    static constexpr int kFetchRows = 2000;

    PgRows(PGconn* conn, QByteArray cursor, int timeoutMs) : m_conn(conn), m_cursor(std::move(cursor)), m_timeoutMs(timeoutMs)
    {
    }
    ~PgRows() { drain(); }

    // Sends the statement and takes its first result; false when it failed.
    bool start(const QByteArray& text, const PgParams& params)
    {
        if (m_cursor.isEmpty()) {
            if (!PQsendQueryParams(m_conn, text.constData(), params.count(), nullptr, params.values(), params.lengths(),
                                   params.formats(), 0))
                return fail(nullptr);
            PQsetSingleRowMode(m_conn);
            m_sent = true;
            if (!takeRow())
                return false;
            const ExecStatusType status = PQresultStatus(m_current);
            m_rowWaiting = status == PGRES_SINGLE_TUPLE;
            m_done = !m_rowWaiting;
            return true;
        }
        m_clock.start();
        // Plans made for a cursor favour its first rows; these are read to their end.
        PGresult* set = PQexec(m_conn, "SET LOCAL cursor_tuple_fraction = 1");
        const bool setOk = PQresultStatus(set) == PGRES_COMMAND_OK;
        PQclear(set);
        if (!setOk)
            return fail(nullptr);
        const QByteArray declare = "DECLARE " + m_cursor + " NO SCROLL CURSOR FOR " + text;
        PGresult* declared = PQexecParams(m_conn, declare.constData(), params.count(), nullptr, params.values(),
                                          params.lengths(), params.formats(), 0);
        if (PQresultStatus(declared) != PGRES_COMMAND_OK) {
            m_current = declared;
            return fail(declared);
        }
        PQclear(declared);
        m_declared = true;
        if (!fetch() || !takeBatch())
            return false;
        m_done = PQntuples(m_current) == 0;
        if (!m_done && !fetch())
            return false;
        m_tuple = -1;
        return true;
    }

    // The columns of the statement (after start()).
    const PGresult* columns() const { return m_current; }

    // Moves to the next row; false at its end or when reading failed (failed()).
    bool next()
    {
        if (m_failed)
            return false;
        if (m_cursor.isEmpty()) {
            if (m_rowWaiting) {
                m_rowWaiting = false;
                return true;
            }
            if (m_done)
                return false;
            if (!takeRow())
                return false;
            if (PQresultStatus(m_current) == PGRES_SINGLE_TUPLE)
                return true;
            m_done = true;
            return false;
        }
        if (++m_tuple < PQntuples(m_current))
            return true;
        if (m_done || !takeBatch())
            return false;
        m_tuple = 0;
        if (PQntuples(m_current) == 0) {
            m_done = true;
            return false;
        }
        return fetch();
    }

    const PGresult* row() const { return m_current; }
    int tuple() const { return m_cursor.isEmpty() ? 0 : m_tuple; }
    // The server goes on producing rows until told to stop (single-row mode); a cursor
    // produces no more than the batch asked for.
    bool runsAhead() const { return m_cursor.isEmpty(); }
    bool failed() const { return m_failed; }
    const QString& error() const { return m_error; }

    void drain()
    {
        PQclear(m_current);
        m_current = nullptr;
        if (m_sent) {
            while (PGresult* r = PQgetResult(m_conn))
                PQclear(r);
            m_sent = false;
        }
        if (m_declared) {
            m_declared = false;
            // A failed transaction has dropped the cursor already; it ends with a rollback.
            if (PQtransactionStatus(m_conn) == PQTRANS_INTRANS)
                PQclear(PQexec(m_conn, ("CLOSE " + m_cursor).constData()));
        }
    }

private:
    // Asks for the next batch; with a bound on the whole read, the batch may take what is
    // left of it.
    bool fetch()
    {
        QByteArray query;
        if (m_timeoutMs > 0) {
            const qint64 left = m_timeoutMs - m_clock.elapsed();
            if (left <= 0) {
                m_error = QStringLiteral("canceling statement due to statement timeout");
                m_failed = true;
                return false;
            }
            query = "SET LOCAL statement_timeout = " + QByteArray::number(left) + "; ";
        }
        query += "FETCH FORWARD " + QByteArray::number(kFetchRows) + " FROM " + m_cursor;
        if (!PQsendQuery(m_conn, query.constData()))
            return fail(nullptr);
        m_sent = true;
        return true;
    }

    // The next row's result in single-row mode; the end reads the statement's end with it.
    bool takeRow()
    {
        PQclear(m_current);
        m_current = PQgetResult(m_conn);
        const ExecStatusType status = m_current ? PQresultStatus(m_current) : PGRES_FATAL_ERROR;
        if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            return fail(m_current);
        if (status != PGRES_SINGLE_TUPLE) {
            while (PGresult* r = PQgetResult(m_conn))
                PQclear(r);
            m_sent = false;
        }
        return true;
    }

    // The batch asked for, past the results of what was sent before it in the same query.
    bool takeBatch()
    {
        PQclear(m_current);
        m_current = nullptr;
        while (PGresult* r = PQgetResult(m_conn)) {
            const ExecStatusType status = PQresultStatus(r);
            if (status == PGRES_TUPLES_OK && !m_current) {
                m_current = r;
                continue;
            }
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && !m_failed)
                fail(r);
            PQclear(r);
        }
        m_sent = false;
        if (!m_current && !m_failed)
            fail(nullptr);
        return !m_failed;
    }

    bool fail(const PGresult* r)
    {
        const char* text = r ? PQresultErrorMessage(r) : nullptr;
        if (!text || !*text)
            text = PQerrorMessage(m_conn);
        m_error = DatabaseMessage::forUser(QString::fromUtf8(text));
        m_failed = true;
        return false;
    }

    PGconn* m_conn;
    QByteArray m_cursor;
    int m_timeoutMs;
    QElapsedTimer m_clock;
    PGresult* m_current = nullptr;
    int m_tuple = 0;
    bool m_sent = false;       // results of what was sent are still to be read
    bool m_declared = false;   // the cursor is open
    bool m_rowWaiting = false; // single-row mode: the first result is a row not read yet
    bool m_done = false;
    bool m_failed = false;
    QString m_error;
};

DataPacket runPostgres(QSqlDatabase& db, const QString& sql, const QVariantList& values, const PacketOptions& o)
{
    const TableNames& tables = pgTableNames(db);
    PGconn* conn = pgConnection(db);
    const SqlText parsed(sql);
    const QByteArray text = parsed.numberedSql().toUtf8();
    const PgParams params(values);
    // A cursor lives in a transaction and runs a query.
    static std::atomic<quint64> cursors{0};
    const bool asCursor = PQtransactionStatus(conn) == PQTRANS_INTRANS && parsed.leadingKeyword() == QLatin1String("SELECT");
    PgRows results(conn, asCursor ? "tarvel_rows_" + QByteArray::number(++cursors) : QByteArray(), o.statementTimeoutMs);
    // Ends the statement (stopping it on the server first when asked), then the failure
    // hook runs with the connection free again.
    auto stop = [&](bool cancel) {
        if (cancel && results.runsAhead())
            cancelStatement(db);
        results.drain();
        if (o.onFailure)
            o.onFailure();
    };
    auto fail = [&](const QString& message) {
        stop(false);
        throw EDatabaseError(message);
    };
    if (!results.start(text, params))
        fail(results.error());
    // A statement without rows (its read-only transaction refuses one that writes) gives
    // an empty packet.
    const PGresult* res = results.columns();
    const int cols = PQnfields(res);
    FieldDefs defs;
    defs.reserve(cols);
    for (int c = 0; c < cols; ++c) {
        FieldDef f;
        f.name = QString::fromUtf8(PQfname(res, c)).toUpper();
        const Oid type = PQftype(res, c);
        f.type = typeFromOid(type);
        const int mod = PQfmod(res, c);
        if ((type == kVarchar || type == kBpchar) && mod >= 4)
            f.size = mod - 4;
        const Oid tableOid = PQftable(res, c);
        const QString table = tables.value(tableOid);
        if (const ColumnDesc* sc = schemaColumn(table, f.name))
            setFromSchema(f, *sc);
        applyColumnFlags(f, o, table, tableOid == InvalidOid);
        defs << f;
    }

    DataPacket packet;
    packet.rows = RowStore(defs);
    RowStore& store = packet.rows;
    std::vector<RowStore::Storage> storage(cols);
    for (int c = 0; c < cols; ++c)
        storage[c] = store.storage(c);
    const int limit = boundRows(o);
    int rows = 0;
    qint64 bytes = 0;
    Batches batches(o, packet);
    // A sink that stops the reading (its client left, its answer failed) also stops the
    // statement: what is left of it is not read to its end.
    auto toSink = [&](auto step) {
        try {
            step();
        } catch (...) {
            stop(true);
            throw;
        }
    };
    toSink([&] { batches.begin(); });
    while (results.next()) {
        if (rows >= limit) {
            packet.truncated = !o.metadataOnly;
            break;
        }
        const PGresult* rr = results.row();
        const int tuple = results.tuple();
        const int r = store.appendRow();
        bytes += kRowOverheadBytes;
        for (int c = 0; c < cols; ++c) {
            if (PQgetisnull(rr, tuple, c))
                continue;
            const int len = PQgetlength(rr, tuple, c);
            bytes += len + kValueOverheadBytes;
            if (o.maxBytes >= 0 && bytes > o.maxBytes) {
                stop(true);
                answerlimit::refuse(o.maxBytes);
            }
            try {
                setPgValue(store, r, c, storage[c], defs[c].type, PQgetvalue(rr, tuple, c), len);
            } catch (...) {
                stop(true);
                throw;
            }
        }
        ++rows;
        if (batches.streaming())
            toSink([&] { batches.rowRead(bytes); });
    }
    if (results.failed())
        fail(results.error());
    // Rows past the limit are left unread: the statement ends as it would have.
    results.drain();
    toSink([&] { batches.end(bytes); });
    return packet;
}

} // namespace

DataPacket PacketBuilder::run(QSqlDatabase& db, const QString& sql, const QVariantList& values, const PacketOptions& o)
{
    if (db.driverName() == QLatin1String("QSQLITE"))
        return runSqlite(db, sql, values, o);
    if (db.driverName() == QLatin1String("QPSQL"))
        return runPostgres(db, sql, values, o);
    throw EDatabaseError(QStringLiteral("Unsupported database driver %1").arg(db.driverName()));
}
