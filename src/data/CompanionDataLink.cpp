/*
 * Offers a companion a table of plain functions for running statements on the application server
 * through this program's connection and datasets. A companion prepares a statement, sets its
 * parameters, opens it, reads or changes rows by index and applies the changes; lend instead wraps
 * a dataset that is already open, for reading only. The session owns the statements, the last
 * error and the mailbox texts, and hands out raw pointers into them. Calls run inside guarded,
 * apart from closing and reading the error, so an exception becomes a failure value with its
 * message in lastError.
 */
#include "data/CompanionDataLink.h"

#include "data/TCustomRemoteServer.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"

#include "tarvel/CompanionData.h"

#include <QPointer>

#include <algorithm>
#include <vector>

// One prepared or lent statement. The texts are kept here because the table gives out pointers
// into them: a field name lasts until the statement is reopened or closed, a value text until the
// next readValue on the same statement.
struct TarvelDataStatement {
    TarvelDataSession* session = nullptr;
    TClientDataSet dataSet;
    // A dataset of the caller lent with the call (CompanionDataLink::lend): read in place,
    // never changed, reopened or closed through the table.
    TDataSet* lent = nullptr;
    QStringList paramNames;
    QStringList fieldNames;
    QString valueText;
};

struct TarvelDataSession {
    TarvelCompanionData table{};
    // Becomes null when the connection object is destroyed; prepare and sessionMailbox test it
    // before use.
    QPointer<TCustomRemoteServer> connection;
    QString lastError;
    // Each statement has its own heap address, so the pointers a companion holds stay valid while
    // the vector grows.
    std::vector<std::unique_ptr<TarvelDataStatement>> statements;
    // The last mailbox handed out; the password is wiped at the next call and at the end.
    QString mailboxName;
    QString mailboxAddress;
    QString mailboxPassword;
    void wipeMailbox()
    {
        // The characters are overwritten first, since clear() only lets go of the buffer.
        mailboxPassword.fill(u'\0');
        mailboxPassword.clear();
    }
    ~TarvelDataSession() { wipeMailbox(); }
};

namespace {

// Makes no copy: the pointer leads into the string's own buffer, so the string must outlive its
// use and stay unchanged. An empty string gives a pointer to a terminator, not null.
const char16_t* wide(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

QString fromWide(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

int32_t typeOf(FieldType type)
{
    switch (type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Memo:
    case FieldType::WideMemo:
        return TARVEL_DATA_TEXT;
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::Largeint:
        return TARVEL_DATA_INTEGER;
    case FieldType::Float:
    case FieldType::Currency:
        return TARVEL_DATA_FLOAT;
    case FieldType::Boolean:
        return TARVEL_DATA_BOOLEAN;
    case FieldType::Date:
        return TARVEL_DATA_DATE;
    case FieldType::Time:
        return TARVEL_DATA_TIME;
    case FieldType::DateTime:
        return TARVEL_DATA_DATETIME;
    case FieldType::Blob:
        return TARVEL_DATA_BINARY;
    case FieldType::Unknown:
        break;
    }
    // Reached for an unknown field type. readValue then reports a value that is not empty as text.
    return TARVEL_DATA_NULL;
}

// The value a companion gives, as the dataset layer holds it.
QVariant variantOf(const TarvelDataValue* value)
{
    if (!value)
        throw EDatabaseError(QStringLiteral("No value given"));
    // A null text becomes a null string here, so a date or time without text fails as not valid
    // instead of turning into an empty value.
    const QString text = fromWide(value->text);
    switch (value->type) {
    case TARVEL_DATA_NULL:
        return var::null();
    case TARVEL_DATA_TEXT:
        return text;
    case TARVEL_DATA_INTEGER:
        return QVariant(qlonglong(value->integer));
    case TARVEL_DATA_FLOAT:
        return QVariant(value->number);
    case TARVEL_DATA_BOOLEAN:
        // Booleans travel in the integer member: 0 is false, any other number true.
        return QVariant(value->integer != 0);
    case TARVEL_DATA_DATE: {
        const QDate d = QDate::fromString(text, Qt::ISODate);
        if (!d.isValid())
            throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
        return d;
    }
    case TARVEL_DATA_TIME: {
        const QTime t = QTime::fromString(text, Qt::ISODateWithMs);
        if (!t.isValid())
            throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(text));
        return t;
    }
    case TARVEL_DATA_DATETIME: {
        const QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!dt.isValid())
            throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
        return dt;
    }
    case TARVEL_DATA_BINARY:
        return QByteArray::fromBase64(text.toLatin1());
    default:
        throw EConvertError(QStringLiteral("Unknown value type %1").arg(value->type));
    }
}

// Writes values without regard to locale, in forms variantOf can read back: half past seven is
// "07:30:00.000", and binary data is Base64. A float gets the fewest digits that still give the
// same number, so 0.1 stays "0.1".
QString canonicalText(int32_t type, const QVariant& v)
{
    switch (type) {
    case TARVEL_DATA_INTEGER:
        return QString::number(v.toLongLong());
    case TARVEL_DATA_FLOAT:
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case TARVEL_DATA_BOOLEAN:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case TARVEL_DATA_DATE:
        return v.toDate().toString(Qt::ISODate);
    case TARVEL_DATA_TIME:
        return v.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    case TARVEL_DATA_DATETIME:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    case TARVEL_DATA_BINARY:
        return QString::fromLatin1(v.toByteArray().toBase64());
    default:
        return v.toString();
    }
}

// Runs one call of the table: the session's last error is cleared first and takes the
// message of whatever the call raised, which then gives `failed`.
template <typename R, typename F>
R guarded(TarvelDataSession* session, R failed, F&& call)
{
    // Without a session there is no place for a message, so the failure value alone has to tell.
    if (!session)
        return failed;
    session->lastError.clear();
    try {
        return call();
    } catch (const Exception& e) {
        session->lastError = e.message();
    } catch (const std::exception& e) {
        session->lastError = QString::fromUtf8(e.what());
    } catch (...) {
        session->lastError = QStringLiteral("Unknown error");
    }
    // An exception may carry an empty message; a failed call must still leave some text.
    if (session->lastError.isEmpty())
        session->lastError = QStringLiteral("Unknown error");
    return failed;
}

// Lets guarded deal with a null statement: it sees a null session and returns the failure value
// before the call body touches s.
TarvelDataSession* sessionOf(TarvelDataStatement* s)
{
    return s ? s->session : nullptr;
}

TDataSet& rowsOf(TarvelDataStatement* s)
{
    return s->lent ? *s->lent : s->dataSet;
}

// Stands first in the calls that set, open or change something. They work on the statement's own
// dataset, which is not used when rows are lent.
void refuseLent(TarvelDataStatement* s)
{
    if (s->lent)
        throw EDatabaseError(QStringLiteral("The rows lent with the call are read only"));
}

// Serves own and lent rows alike. Fields count from 0, so with 3 fields the index 3 is refused, as
// is any index while the dataset is closed.
TField* fieldAt(TarvelDataStatement* s, int32_t field)
{
    TDataSet& rows = rowsOf(s);
    if (!rows.active() || field < 0 || field >= rows.fieldCount())
        throw EDatabaseError(QStringLiteral("Field index %1 out of range").arg(field));
    return rows.fields()[field];
}

// The table counts rows from 0, the dataset from 1: row 0 is record 1, and with 5 records row 4 is
// the last one accepted. It moves the statement's own dataset, so callers refuse lent rows first.
void moveToRow(TarvelDataStatement* s, int32_t row)
{
    if (!s->dataSet.active() || row < 0 || row >= s->dataSet.recordCount())
        throw EDatabaseError(QStringLiteral("Row %1 out of range").arg(row));
    s->dataSet.setRecNo(row + 1);
}

TarvelDataStatement* prepare(TarvelDataSession* session, const char16_t* provider, const char16_t* commandText)
{
    return guarded<TarvelDataStatement*>(session, nullptr, [&]() -> TarvelDataStatement* {
        if (!session->connection)
            throw EDatabaseError(QStringLiteral("No connection to the application server"));
        auto s = std::make_unique<TarvelDataStatement>();
        s->session = session;
        s->dataSet.setRemoteServer(session->connection->provider());
        s->dataSet.setProviderName(fromWide(provider));
        s->dataSet.setCommandText(fromWide(commandText));
        // The names are copied to give paramName lasting text to point at. The statement joins the
        // session only after all of this has worked; until then an exception frees it.
        for (int i = 0; i < s->dataSet.params().count(); ++i)
            s->paramNames << s->dataSet.params()[i].name();
        session->statements.push_back(std::move(s));
        return session->statements.back().get();
    });
}

int32_t paramCount(TarvelDataStatement* s)
{
    return guarded<int32_t>(sessionOf(s), -1, [&] { return int32_t(s->paramNames.size()); });
}

const char16_t* paramName(TarvelDataStatement* s, int32_t index)
{
    return guarded<const char16_t*>(sessionOf(s), nullptr, [&]() -> const char16_t* {
        if (index < 0 || index >= s->paramNames.size())
            throw EDatabaseError(QStringLiteral("Parameter index %1 out of range").arg(index));
        return wide(s->paramNames[index]);
    });
}

int32_t setParam(TarvelDataStatement* s, const char16_t* name, const TarvelDataValue* value)
{
    return guarded<int32_t>(sessionOf(s), 1, [&] {
        refuseLent(s);
        s->dataSet.params().paramByName(fromWide(name)).setValue(variantOf(value));
        return 0;
    });
}

int32_t openStatement(TarvelDataStatement* s)
{
    return guarded<int32_t>(sessionOf(s), 1, [&] {
        refuseLent(s);
        const TParams& params = s->dataSet.params();
        // Checked before close(), so a forgotten parameter leaves the rows of an earlier opening
        // in place.
        for (int i = 0; i < params.count(); ++i) {
            if (!params[i].bound())
                throw EDatabaseError(QStringLiteral("Parameter '%1' has no value").arg(params[i].name()));
        }
        s->dataSet.close();
        // Ends the life of the pointers fieldName gave out for the earlier opening.
        s->fieldNames.clear();
        s->dataSet.open();
        for (const TField* f : s->dataSet.fields())
            s->fieldNames << f->fieldName();
        return 0;
    });
}

int32_t fieldCount(TarvelDataStatement* s)
{
    return guarded<int32_t>(sessionOf(s), -1, [&] {
        if (!rowsOf(s).active())
            throw EDatabaseError(QStringLiteral("The statement is not open"));
        return int32_t(s->fieldNames.size());
    });
}

const char16_t* fieldName(TarvelDataStatement* s, int32_t field)
{
    return guarded<const char16_t*>(sessionOf(s), nullptr, [&] {
        // Called only for its checks. The text comes from the stored copy, because a pointer into
        // a temporary string would not outlive the call.
        fieldAt(s, field);
        return wide(s->fieldNames[field]);
    });
}

int32_t fieldType(TarvelDataStatement* s, int32_t field)
{
    return guarded<int32_t>(sessionOf(s), -1, [&] { return typeOf(fieldAt(s, field)->dataType()); });
}

int32_t rowCount(TarvelDataStatement* s)
{
    return guarded<int32_t>(sessionOf(s), -1, [&] {
        if (!rowsOf(s).active())
            throw EDatabaseError(QStringLiteral("The statement is not open"));
        return int32_t(rowsOf(s).recordCount());
    });
}

// Reads by index and does not go through moveToRow, which matters for lent rows: their cursor
// belongs to the caller.
int32_t readValue(TarvelDataStatement* s, int32_t row, int32_t field, TarvelDataValue* out)
{
    return guarded<int32_t>(sessionOf(s), 1, [&] {
        const int32_t type = typeOf(fieldAt(s, field)->dataType());
        TDataSet& rows = rowsOf(s);
        if (row < 0 || row >= rows.recordCount())
            throw EDatabaseError(QStringLiteral("Row %1 out of range").arg(row));
        if (!out)
            throw EDatabaseError(QStringLiteral("No place for the value"));
        const QVariant v = rows.valueAt(row, field);
        TarvelDataValue result{TARVEL_DATA_NULL, nullptr, 0, 0.0};
        // Null and empty values are both reported as TARVEL_DATA_NULL, with the text pointing to
        // an empty string.
        if (var::isNullOrEmpty(v)) {
            s->valueText.clear();
        } else {
            result.type = type == TARVEL_DATA_NULL ? TARVEL_DATA_TEXT : type;
            s->valueText = canonicalText(result.type, v);
            // Integer 42 gives text "42", integer 42 and number 42.0. Float 1.5 gives text "1.5"
            // and number 1.5, with integer left at 0. A boolean fills integer with 0 or 1 and
            // leaves number at 0.
            if (result.type == TARVEL_DATA_INTEGER || result.type == TARVEL_DATA_BOOLEAN)
                result.integer = result.type == TARVEL_DATA_BOOLEAN ? int64_t(v.toBool()) : int64_t(v.toLongLong());
            if (result.type == TARVEL_DATA_INTEGER || result.type == TARVEL_DATA_FLOAT)
                result.number = v.toDouble();
        }
        // Taken once valueText has its final content. The next read on this statement changes that
        // text, so a companion must copy what it wants to keep. The caller's struct is filled
        // last, so a failed read leaves it as it was.
        result.text = wide(s->valueText);
        *out = result;
        return 0;
    });
}

int32_t setValue(TarvelDataStatement* s, int32_t row, int32_t field, const TarvelDataValue* value)
{
    return guarded<int32_t>(sessionOf(s), 1, [&] {
        refuseLent(s);
        TField* f = fieldAt(s, field);
        // Converted before the cursor moves and editing starts, so a bad value leaves the dataset
        // where it was.
        const QVariant v = variantOf(value);
        moveToRow(s, row);
        s->dataSet.edit();
        try {
            f->setValue(v);
            s->dataSet.post();
        } catch (...) {
            // Takes the dataset out of its edit state, so the next call does not meet a
            // half-changed row. The rethrow lets guarded record the message.
            s->dataSet.cancel();
            throw;
        }
        return 0;
    });
}

int32_t appendRow(TarvelDataStatement* s, const TarvelDataValue* values, int32_t count)
{
    return guarded<int32_t>(sessionOf(s), -1, [&] {
        refuseLent(s);
        if (!s->dataSet.active())
            throw EDatabaseError(QStringLiteral("The statement is not open"));
        // Fewer values than fields are accepted: with 5 fields and a count of 3, fields 3 and 4
        // are not set. The array may be null only when the count is 0.
        if (count < 0 || count > s->dataSet.fieldCount() || (count > 0 && !values))
            throw EDatabaseError(QStringLiteral("%1 values for %2 fields").arg(count).arg(s->dataSet.fieldCount()));
        s->dataSet.append();
        try {
            for (int32_t i = 0; i < count; ++i)
                s->dataSet.fields()[i]->setValue(variantOf(&values[i]));
            s->dataSet.post();
        } catch (...) {
            s->dataSet.cancel();
            throw;
        }
        // Row 0 is a valid result, which is why failure is -1 here and not the 1 that setValue
        // gives.
        return int32_t(s->dataSet.currentRow());
    });
}

int32_t deleteRow(TarvelDataStatement* s, int32_t row)
{
    return guarded<int32_t>(sessionOf(s), 1, [&] {
        refuseLent(s);
        moveToRow(s, row);
        s->dataSet.deleteRecord();
        return 0;
    });
}

// A refused change does not raise an exception: it reaches the handler below, which answers Skip,
// and the result is the number refused. The first refusal's message goes to lastError even though
// the call itself succeeded, so a companion should look at both.
int32_t applyUpdates(TarvelDataStatement* s)
{
    return guarded<int32_t>(sessionOf(s), -1, [&] {
        refuseLent(s);
        if (!s->dataSet.active())
            throw EDatabaseError(QStringLiteral("The statement is not open"));
        QString firstRefusal;
        s->dataSet.OnReconcileError = [&firstRefusal](TClientDataSet*, const ReconcileError& e, UpdateKind) {
            if (firstRefusal.isEmpty())
                firstRefusal = e.message.isEmpty() ? QStringLiteral("Change refused") : e.message;
            return ReconcileAction::Skip;
        };
        const int refused = s->dataSet.applyUpdates(-1);
        s->dataSet.OnReconcileError = nullptr;
        s->session->lastError = firstRefusal;
        return int32_t(refused);
    });
}

// Destroys a statement of the companion's own with its dataset and texts, so neither it nor
// pointers obtained from it may be used afterwards. A lent statement is left in the list and lives
// until the session ends.
void closeStatement(TarvelDataStatement* s)
{
    TarvelDataSession* session = sessionOf(s);
    if (!session)
        return;
    session->lastError.clear();
    if (s->lent)
        return;
    auto& all = session->statements;
    all.erase(std::remove_if(all.begin(), all.end(), [s](const auto& p) { return p.get() == s; }), all.end());
}

// Does not use guarded, which would clear the very message to be read. The pointer holds until a
// later call changes lastError.
const char16_t* sessionLastError(TarvelDataSession* session)
{
    return session ? wide(session->lastError) : u"";
}

int32_t sessionMailbox(TarvelDataSession* session, TarvelMailbox* out)
{
    // Done before anything can fail, so the earlier password is gone even if this call finds no
    // connection. Pointers from the earlier call must not be used any more.
    if (session)
        session->wipeMailbox();
    return guarded(session, int32_t(-1), [&] {
        if (!out)
            throw Exception(QStringLiteral("No mailbox to fill"));
        if (!session->connection)
            throw Exception(QStringLiteral("La conexión con el servidor ya no existe"));
        // The single argument is an output slot: after the call it holds a list of name, address
        // and password, in that order. An entry the list lacks becomes an empty string.
        QVariantList args{QVariant()};
        session->connection->appServer()->call(QStringLiteral("BuscarBuzonCorreo"), args);
        const QVariantList mailbox = args.value(0).toList();
        session->mailboxName = mailbox.value(0).toString();
        session->mailboxAddress = mailbox.value(1).toString();
        session->mailboxPassword = mailbox.value(2).toString();
        out->name = wide(session->mailboxName);
        out->address = wide(session->mailboxAddress);
        out->password = wide(session->mailboxPassword);
        return int32_t(0);
    });
}

} // namespace

CompanionDataLink::CompanionDataLink(TCustomRemoteServer* connection) : m_session(std::make_unique<TarvelDataSession>())
{
    m_session->connection = connection;
    TarvelCompanionData& t = m_session->table;
    t.size = sizeof(TarvelCompanionData);
    t.version = TARVEL_COMPANION_DATA_VERSION;
    // The session lives on the heap and is owned by this link. The table, the statements and all
    // texts end with it, so a companion must stop using them before the link is destroyed.
    t.session = m_session.get();
    t.prepare = &prepare;
    t.paramCount = &paramCount;
    t.paramName = &paramName;
    t.setParam = &setParam;
    t.open = &openStatement;
    t.fieldCount = &fieldCount;
    t.fieldName = &fieldName;
    t.fieldType = &fieldType;
    t.rowCount = &rowCount;
    t.value = &readValue;
    t.setValue = &setValue;
    t.appendRow = &appendRow;
    t.deleteRow = &deleteRow;
    t.applyUpdates = &applyUpdates;
    t.close = &closeStatement;
    t.lastError = &sessionLastError;
    t.mailbox = &sessionMailbox;
}

// Defaulted here, where TarvelDataSession is a complete type, as unique_ptr needs for deleting it.
CompanionDataLink::~CompanionDataLink() = default;

const TarvelCompanionData* CompanionDataLink::data() const
{
    return &m_session->table;
}

// Keeps only the address of the dataset, which must therefore outlive every use of the statement.
// A null or closed dataset gives null and leaves lastError as it was. Each call adds a statement
// that stays until the session ends.
TarvelDataStatement* CompanionDataLink::lend(TDataSet* dataSet)
{
    if (!dataSet || !dataSet->active())
        return nullptr;
    auto s = std::make_unique<TarvelDataStatement>();
    s->session = m_session.get();
    s->lent = dataSet;
    // A lent statement cannot go through openStatement, so its field names are copied here for
    // fieldCount and fieldName.
    for (const TField* f : dataSet->fields())
        s->fieldNames << f->fieldName();
    m_session->statements.push_back(std::move(s));
    return m_session->statements.back().get();
}

QString CompanionDataLink::lastError() const
{
    return m_session->lastError;
}
