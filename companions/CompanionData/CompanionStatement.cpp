#include "companions/CompanionData/CompanionStatement.h"

#include <QDateTime>

#include <cstddef>

namespace {

const char16_t* wide(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

QString fromWide(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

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
    return data && data->size >= offsetof(TarvelCompanionData, lastError) + sizeof(data->lastError)
           && data->version >= 1 && data->prepare && data->paramCount && data->paramName && data->setParam
           && data->open && data->fieldCount && data->fieldName && data->rowCount && data->value && data->close
           && data->lastError;
}

CompanionStatement::CompanionStatement(const TarvelCompanionData* data, const QString& provider,
                                       const QString& commandText)
    : m_data(data)
{
    m_statement = m_data->prepare(m_data->session, wide(provider), wide(commandText));
}

CompanionStatement::~CompanionStatement()
{
    if (m_statement)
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
    const TarvelDataValue value{TARVEL_DATA_TEXT, wide(text), 0, 0.0};
    return m_statement && m_data->setParam(m_statement, wide(name), &value) == 0;
}

bool CompanionStatement::open()
{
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
    for (qsizetype i = 0; i < m_fieldNames.size(); ++i) {
        if (m_fieldNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

int CompanionStatement::rowCount() const
{
    return m_statement ? qMax(0, int(m_data->rowCount(m_statement))) : 0;
}

QVariant CompanionStatement::value(int row, int field) const
{
    TarvelDataValue v{TARVEL_DATA_NULL, nullptr, 0, 0.0};
    if (!m_statement || field < 0 || m_data->value(m_statement, row, field, &v) != 0)
        return QVariant();
    return typed(v);
}

QString CompanionStatement::errorText() const
{
    return fromWide(m_data->lastError(m_data->session));
}
