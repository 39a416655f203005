#pragma once
// Plain description of one table: columns in their stored order, primary key, secondary
// indexes. Both SQL dialects build their DDL from it, and the server reads column types
// from it (field definitions of data packets, binding of values).
#include "platform/db/FieldType.h"

#include <QStringList>
#include <QVariant>
#include <QVector>

struct ColumnDesc {
    QString name;               // upper case; both engines compare names without case
    FieldType type = FieldType::String;
    int size = 0;               // characters for text types, 0 otherwise
    bool nullable = true;
    QVariant defaultValue;      // invalid: no DEFAULT clause
    bool autoIncrement = false; // number given by the database when the insert omits it
    QString note;               // why this type/size was chosen where the suite leaves it open
};

struct IndexDesc {
    QString name;
    QStringList columns;
    bool unique = false;
};

// Rows of another table that belong to a row of this one: they hold the row's values in the
// same-named columns and are deleted with it, in the same transaction. The resolver does it
// rather than a foreign key, so databases created before the rule need no migration and rows
// loaded before their course record (bulk loads) are not refused.
struct DependentRowsDesc {
    QString table;
    QStringList columns;        // present in both tables
};

struct TableDesc {
    QString name;
    QString title;              // what the table holds, for documentation and messages
    QVector<ColumnDesc> columns;
    QStringList primaryKey;     // may be empty (append-only logs)
    QVector<IndexDesc> indexes;
    bool isPrivate = false;     // server's own table: client SQL never reaches it
    QVector<DependentRowsDesc> dependents;

    // Case-insensitive; -1 / nullptr when absent.
    int indexOfColumn(QStringView column) const;
    const ColumnDesc* column(QStringView column) const;
    bool isKeyColumn(QStringView column) const;
    QStringList columnNames() const;
    // Field definitions in column order; key columns carry ProviderFlag::InKey, NOT NULL
    // columns are required.
    FieldDefs fieldDefs() const;
};
