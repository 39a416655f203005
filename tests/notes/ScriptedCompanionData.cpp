/*
 * Serves a companion from memory by filling a table of C function pointers with static functions
 * that answer from the stored text rows. The session pointer is the object's own address and
 * prepare hands the same address back as the statement, so each function that needs state casts
 * its handle back to the object. A caller prepares, may read the placeholder names and bind
 * values, opens, reads fields and rows, and closes. Field and row counts are -1 unless the
 * statement is open. The functions that would change data return a failure code and touch nothing.
 */
#include "ScriptedCompanionData.h"

#include <QRegularExpression>

namespace {

// The pointer borrows the string's own buffer, so it holds only while that QString lives
// unchanged. Pass members that outlast the call, not temporaries.
const char16_t* wide(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

QString fromWide(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

} // namespace

// The C functions of the table: the session handle and each statement handle are the
// object itself (one statement at a time is enough for these tests).
struct ScriptedCompanionData::Call {
    static ScriptedCompanionData* of(void* handle) { return static_cast<ScriptedCompanionData*>(handle); }
    static TarvelDataStatement* statement(ScriptedCompanionData* d) { return reinterpret_cast<TarvelDataStatement*>(d); }

    static TarvelDataStatement* prepare(TarvelDataSession* session, const char16_t* provider, const char16_t* text)
    {
        ScriptedCompanionData* d = of(session);
        // Cleared first, so after a successful prepare lastError gives an empty text instead of an
        // older failure.
        d->m_lastError.clear();
        d->provider = fromWide(provider);
        d->commandText = fromWide(text);
        // Tested after the provider and text are recorded, so a test can still see what was asked
        // when the prepare is refused. A refused prepare does not count as an open statement.
        if (d->m_failAt == FailAt::Prepare) {
            d->m_lastError = d->m_failure;
            return nullptr;
        }
        d->m_params.clear();
        // Each name is kept once, in order of first appearance: ":B, :A, :B" gives B, A. The
        // comparison is case-sensitive, so :a and :A are two parameters.
        static const QRegularExpression placeholder(QStringLiteral(":([A-Za-z0-9_]+)"));
        for (auto m = placeholder.globalMatch(d->commandText); m.hasNext();) {
            const QString name = m.next().captured(1);
            if (!d->m_params.contains(name))
                d->m_params << name;
        }
        ++d->openStatements;
        return statement(d);
    }
    static int32_t paramCount(TarvelDataStatement* s) { return int32_t(of(s)->m_params.size()); }
    static const char16_t* paramName(TarvelDataStatement* s, int32_t i) { return wide(of(s)->m_params.at(i)); }
    static int32_t setParam(TarvelDataStatement* s, const char16_t* name, const TarvelDataValue* value)
    {
        // Binding a name again replaces its value. Only the text member is recorded, and a later
        // prepare does not empty the map.
        of(s)->bound.insert(fromWide(name), fromWide(value->text));
        return 0;
    }
    static int32_t open(TarvelDataStatement* s)
    {
        ScriptedCompanionData* d = of(s);
        if (d->m_failAt == FailAt::Open) {
            d->m_lastError = d->m_failure;
            return 1;
        }
        d->m_open = true;
        return 0;
    }
    static int32_t fieldCount(TarvelDataStatement* s) { return of(s)->m_open ? int32_t(of(s)->m_fieldNames.size()) : -1; }
    static const char16_t* fieldName(TarvelDataStatement* s, int32_t i) { return wide(of(s)->m_fieldNames.at(i)); }
    static int32_t fieldType(TarvelDataStatement*, int32_t) { return TARVEL_DATA_TEXT; }
    static int32_t rowCount(TarvelDataStatement* s) { return of(s)->m_open ? int32_t(of(s)->m_rows.size()) : -1; }
    static int32_t value(TarvelDataStatement* s, int32_t row, int32_t field, TarvelDataValue* out)
    {
        ScriptedCompanionData* d = of(s);
        if (row < 0 || row >= d->m_rows.size() || field < 0 || field >= d->m_fieldNames.size())
            return 1;
        // Held in a member because the result points into it; the next call to value overwrites
        // that text. A row shorter than the field list yields an empty string here, which is
        // reported as null.
        d->m_valueText = d->m_rows[row].value(field);
        *out = TarvelDataValue{d->m_valueText.isEmpty() ? TARVEL_DATA_NULL : TARVEL_DATA_TEXT, wide(d->m_valueText), 0, 0.0};
        return 0;
    }
    static int32_t refuse(TarvelDataStatement*) { return 1; }
    static int32_t refuseValue(TarvelDataStatement*, int32_t, int32_t, const TarvelDataValue*) { return 1; }
    static int32_t refuseRow(TarvelDataStatement*, const TarvelDataValue*, int32_t) { return -1; }
    static int32_t refuseDelete(TarvelDataStatement*, int32_t) { return 1; }
    static void close(TarvelDataStatement* s)
    {
        // Closing frees nothing, since the statement is the object itself. It balances the count
        // raised by prepare, so openStatements is 0 again once each prepared statement is closed.
        if (s) {
            of(s)->m_open = false;
            --of(s)->openStatements;
        }
    }
    static const char16_t* lastError(TarvelDataSession* session) { return wide(of(session)->m_lastError); }
};

ScriptedCompanionData::ScriptedCompanionData(QStringList fieldNames, QList<QStringList> rows)
    : m_fieldNames(std::move(fieldNames)), m_rows(std::move(rows))
{
    m_table.size = sizeof(TarvelCompanionData);
    m_table.version = TARVEL_COMPANION_DATA_VERSION;
    // Ties the table to this address: a copy of the object would carry a table that still calls
    // into the first one.
    m_table.session = reinterpret_cast<TarvelDataSession*>(this);
    m_table.prepare = &Call::prepare;
    m_table.paramCount = &Call::paramCount;
    m_table.paramName = &Call::paramName;
    m_table.setParam = &Call::setParam;
    m_table.open = &Call::open;
    m_table.fieldCount = &Call::fieldCount;
    m_table.fieldName = &Call::fieldName;
    m_table.fieldType = &Call::fieldType;
    m_table.rowCount = &Call::rowCount;
    m_table.value = &Call::value;
    m_table.setValue = &Call::refuseValue;
    m_table.appendRow = &Call::refuseRow;
    m_table.deleteRow = &Call::refuseDelete;
    m_table.applyUpdates = &Call::refuse;
    m_table.close = &Call::close;
    m_table.lastError = &Call::lastError;
}

void ScriptedCompanionData::failAt(FailAt step, const QString& message)
{
    // The failure stays armed for later statements until failAt is called again, with Nothing to
    // switch it off.
    m_failAt = step;
    m_failure = message;
}
