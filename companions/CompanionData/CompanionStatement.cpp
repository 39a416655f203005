/*
 * Wraps a C table of function pointers, so that a companion library can prepare, bind, open, read
 * and change a statement using Qt types. Strings and values are converted on the way in and out:
 * text going out is lent only for the length of a call, while text coming back is copied. An owned
 * statement goes from prepare through bind to open, whereas a lent one arrives open and is not
 * closed here. A null statement handle makes the methods answer with false, -1, 0 or an empty
 * result instead of calling the table.
 */
#include "companions/CompanionData/CompanionStatement.h"

#include <QDateTime>

#include <cstddef>

namespace {

// Borrows the string's own zero-terminated buffer. The pointer holds only while that QString lives
// unchanged, so it may be passed to a call but not kept.
const char16_t* wide(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// Copies up to the terminating zero, so the result does not depend on how long the module keeps
// its buffer. A null pointer gives a null QString.
QString fromWide(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// Numbers and booleans come from the numeric members, while dates, times and binary data are
// parsed from the text. A type not listed here is returned as its text.
QVariant typed(const TarvelDataValue& v)
{
    const QString text = fromWide(v.text);
    switch (v.type) {
    case TARVEL_DATA_NULL:
        return QVariant();
    case TARVEL_DATA_INTEGER:
        return QVariant(qlonglong(v.integer));
    case TARVEL_DATA_FLOAT:
        return QVariant(v.number);
    case TARVEL_DATA_BOOLEAN:
        return QVariant(v.integer != 0);
    case TARVEL_DATA_DATE:
        return QDate::fromString(text, Qt::ISODate);
    case TARVEL_DATA_TIME:
        return QTime::fromString(text, Qt::ISODateWithMs);
    case TARVEL_DATA_DATETIME:
        return QDateTime::fromString(text, Qt::ISODateWithMs);
    case TARVEL_DATA_BINARY:
        return QByteArray::fromBase64(text.toLatin1());
    default:
        return text;
    }
}

} // namespace

bool CompanionStatement::usable(const TarvelCompanionData* data)
{
    // The order matters: the size is compared before the function pointers are read, since a
    // smaller table may end before them. The size must reach past the end of lastError.
    return data && data->size >= offsetof(TarvelCompanionData, lastError) + sizeof(data->lastError)
           && data->version >= 1 && data->prepare && data->paramCount && data->paramName && data->setParam
           && data->open && data->fieldCount && data->fieldName && data->rowCount && data->value && data->close
           && data->lastError;
}

CompanionStatement::CompanionStatement(const TarvelCompanionData* data, const QString& provider,
                                       const QString& commandText)
    : m_data(data)
{
    // A refused statement leaves the handle null, which prepared() reports.
    m_statement = m_data->prepare(m_data->session, wide(provider), wide(commandText));
}

CompanionStatement::CompanionStatement(const TarvelCompanionData* data, TarvelDataStatement* lent)
    : m_data(data), m_statement(lent), m_lent(true)
{
    // open() is not called for a lent statement, so its field names are collected here; without
    // them fieldIndex() would find nothing.
    const int32_t count = m_statement ? m_data->fieldCount(m_statement) : 0;
    for (int32_t i = 0; i < count; ++i)
        m_fieldNames << fromWide(m_data->fieldName(m_statement, i));
}

CompanionStatement::~CompanionStatement()
{
    if (m_statement && !m_lent)
        m_data->close(m_statement);
}

QStringList CompanionStatement::paramNames() const
{
    QStringList names;
    const int32_t count = m_statement ? m_data->paramCount(m_statement) : 0;
    for (int32_t i = 0; i < count; ++i)
        names << fromWide(m_data->paramName(m_statement, i));
    return names;
}

bool CompanionStatement::bind(const QString& name, const QString& text)
{
    // The value only points into text, which outlives the call because the caller holds it.
    const TarvelDataValue value{TARVEL_DATA_TEXT, wide(text), 0, 0.0};
    return m_statement && m_data->setParam(m_statement, wide(name), &value) == 0;
}

bool CompanionStatement::open()
{
    // Cleared before the attempt, so a failed reopening does not leave the names of the previous
    // result behind.
    m_fieldNames.clear();
    if (!m_statement || m_data->open(m_statement) != 0)
        return false;
    const int32_t count = m_data->fieldCount(m_statement);
    for (int32_t i = 0; i < count; ++i)
        m_fieldNames << fromWide(m_data->fieldName(m_statement, i));
    return true;
}

int CompanionStatement::fieldIndex(const QString& name) const
{
    // The first match wins, so a second field whose name differs only in case can be reached by
    // index only.
    for (qsizetype i = 0; i < m_fieldNames.size(); ++i) {
        if (m_fieldNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

int CompanionStatement::rowCount() const
{
    // A negative count from the module becomes 0, so loops over the rows simply do not run.
    return m_statement ? qMax(0, int(m_data->rowCount(m_statement))) : 0;
}

QVariant CompanionStatement::value(int row, int field) const
{
    TarvelDataValue v{TARVEL_DATA_NULL, nullptr, 0, 0.0};
    // The negative test lets a caller pass the result of fieldIndex() straight in: an unknown name
    // (-1) gives an invalid QVariant. The row is left to the module to check.
    if (!m_statement || field < 0 || m_data->value(m_statement, row, field, &v) != 0)
        return QVariant();
    return typed(v);
}

int CompanionStatement::fieldType(int field) const
{
    return m_statement ? int(m_data->fieldType(m_statement, field)) : -1;
}

namespace {

// A value as the table takes it; the text lives in `holder` until the call returns.
TarvelDataValue untyped(const QVariant& v, QString& holder)
{
    TarvelDataValue out{TARVEL_DATA_NULL, u"", 0, 0.0};
    if (!v.isValid() || v.isNull())
        return out;
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
        out.type = TARVEL_DATA_INTEGER;
        out.integer = v.toLongLong();
        // Integers fill all three members: 42 goes out as integer 42, number 42.0 and text "42".
        out.number = double(out.integer);
        holder = QString::number(out.integer);
        break;
    case QMetaType::Double:
        out.type = TARVEL_DATA_FLOAT;
        out.number = v.toDouble();
        // Seventeen significant digits are enough to restore any double exactly; 0.1 is written as
        // 0.10000000000000001.
        holder = QString::number(out.number, 'g', 17);
        break;
    case QMetaType::Bool:
        out.type = TARVEL_DATA_BOOLEAN;
        out.integer = v.toBool() ? 1 : 0;
        holder = out.integer ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case QMetaType::QDateTime:
        out.type = TARVEL_DATA_DATETIME;
        // The pattern carries no zone or offset, so the clock reading goes out as it stands.
        holder = v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        break;
    case QMetaType::QDate:
        out.type = TARVEL_DATA_DATE;
        holder = v.toDate().toString(Qt::ISODate);
        break;
    case QMetaType::QByteArray:
        out.type = TARVEL_DATA_BINARY;
        holder = QString::fromLatin1(v.toByteArray().toBase64());
        break;
    default:
        out.type = TARVEL_DATA_TEXT;
        holder = v.toString();
        break;
    }
    // Taken last, because assigning to holder may replace the buffer this points into.
    out.text = wide(holder);
    return out;
}

} // namespace

bool CompanionStatement::setValue(int row, int field, const QVariant& value)
{
    QString holder;
    const TarvelDataValue v = untyped(value, holder);
    return m_statement && m_data->setValue(m_statement, row, field, &v) == 0;
}

int CompanionStatement::appendRow(const QVariantList& values)
{
    if (!m_statement)
        return -1;
    // Each value needs a holder of its own. With a shared one, the next conversion would replace
    // the text that earlier entries still point to before appendRow is called.
    QList<QString> holders(values.size());
    QList<TarvelDataValue> converted;
    for (qsizetype i = 0; i < values.size(); ++i)
        converted << untyped(values[i], holders[i]);
    return int(m_data->appendRow(m_statement, converted.constData(), int32_t(converted.size())));
}

bool CompanionStatement::deleteRow(int row)
{
    return m_statement && m_data->deleteRow(m_statement, row) == 0;
}

int CompanionStatement::applyUpdates()
{
    return m_statement ? int(m_data->applyUpdates(m_statement)) : -1;
}

QString CompanionStatement::errorText() const
{
    // The error is asked of the session, not the statement, so it can also be read after a failed
    // prepare has left no handle.
    return fromWide(m_data->lastError(m_data->session));
}
