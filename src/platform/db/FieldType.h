#pragma once
// Field data types, kinds and provider flags shared by datasets, data packets, the wire
// contract and the application server.
#include <QFlags>
#include <QString>
#include <QVector>

enum class FieldType : quint8 {
    Unknown = 0,
    String,     // text N (variable)
    FixedChar,  // fixed text N
    Smallint,   // 16-bit
    Integer,    // 32-bit
    Largeint,   // 64-bit (counts, sums)
    Float,
    Currency,
    Boolean,
    Date,
    Time,
    DateTime,
    Memo,
    WideMemo,
    Blob,
};

QString fieldTypeName(FieldType t);
FieldType fieldTypeFromName(const QString& name); // Unknown when not a type name
// The field type for a value of a QMetaType type id (a Qt SQL column's type); unsigned and
// wider kinds take the next type that holds every value; unknown kinds are text.
FieldType fieldTypeOfMetaType(int typeId);
bool isTextType(FieldType t);    // String, FixedChar, Memo, WideMemo
bool isIntegerType(FieldType t); // Smallint, Integer, Largeint
bool isFloatType(FieldType t);   // Float, Currency
bool isDateTimeType(FieldType t);// Date, Time, DateTime

enum class ProviderFlag : quint8 {
    InUpdate = 0x1,
    InWhere = 0x2,
    InKey = 0x4,
    Hidden = 0x8,
};
Q_DECLARE_FLAGS(ProviderFlags, ProviderFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ProviderFlags)

enum class FieldKind : quint8 { Data, Calculated, Lookup, InternalCalc };

// The definition of one column of a data packet or of a dataset.
struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0;        // characters for text, 0 otherwise
    bool required = false;
    ProviderFlags providerFlags = ProviderFlags(ProviderFlag::InUpdate) | ProviderFlag::InWhere;
    bool readOnly = false; // computed by the server (joins, expressions)

    bool operator==(const FieldDef&) const = default;
};

using FieldDefs = QVector<FieldDef>;

// Index of a field by name, case-insensitive; -1 when absent.
int indexOfField(const FieldDefs& defs, QStringView name);
