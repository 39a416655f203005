#pragma once
// A named statement parameter: a data type (FieldType::Unknown until set) and a value.
// Typed setters fix the type (setAsInteger gives Integer, setAsSmallInt Smallint, ...);
// setValue on an untyped parameter takes the type of the value.
#include "platform/db/DataPacket.h"
#include "platform/db/FieldType.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

class TParam {
public:
    TParam() = default;
    explicit TParam(const QString& name, FieldType type = FieldType::Unknown) : m_name(name), m_dataType(type) {}

    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    FieldType dataType() const { return m_dataType; }
    void setDataType(FieldType type) { m_dataType = type; }

    // var::null() when null or never set.
    QVariant value() const;
    void setValue(const QVariant& value);
    bool isNull() const;
    void clear();
    // Set once a value was given (even null).
    bool bound() const { return m_bound; }

    QString asString() const;
    void setAsString(const QString& v);
    int asInteger() const;
    void setAsInteger(int v);
    void setAsSmallInt(int v);
    qint64 asLargeInt() const;
    void setAsLargeInt(qint64 v);
    double asFloat() const;
    void setAsFloat(double v);
    void setAsCurrency(double v);
    QDateTime asDateTime() const;
    void setAsDateTime(const QDateTime& v);
    void setAsDate(const QDate& v);
    bool asBoolean() const;
    void setAsBoolean(bool v);

    // Copies type and value (not the name).
    void assignValue(const TParam& other);
    ParamValue toParamValue() const;

private:
    void set(FieldType type, const QVariant& v);

    QString m_name;
    FieldType m_dataType = FieldType::Unknown;
    QVariant m_value;
    bool m_bound = false;
};
