#pragma once
// Compact, typed, column-wise storage of the rows of a data packet or client dataset.
//
// Each column keeps its values in one typed array (64-bit integers, doubles, UTF-16 text
// in one arena per column, byte arrays) plus one null flag per row, so 100,000 course
// records take a fraction of what one QVariant per value would. Dates and date-times are
// kept as wall milliseconds (see platform/core/WallClock.h).
//
//     RowStore store(defs);
//     int r = store.appendRow();          // every value null
//     store.setValue(r, 0, 42);           // converted to the column's type
//     QVariant v = store.value(r, 0);     // int 42; null values read as var::null()
//
// Physical rows are only appended; datasets keep their own order over them.
#include "platform/db/FieldType.h"
#include "platform/db/RowStoreBuffer.h"

#include <QByteArray>
#include <QVariant>
#include <vector>

class RowStore {
public:
    RowStore() = default;
    explicit RowStore(FieldDefs fields);

    const FieldDefs& fields() const { return m_fields; }
    int columnCount() const { return int(m_fields.size()); }
    int rowCount() const { return m_rowCount; }

    void reserve(int rows);
    int appendRow();
    // Appends count rows with every value null; returns the index of the first.
    int appendNullRows(int count);
    // Drops the rows from rowCount on, with the texts they alone hold (rows appended by a
    // reader that then gave up on them).
    void truncate(int rowCount);
    // Removes every row; the fields stay.
    void clear();

    bool isNull(int row, int col) const { return m_columns[col].nulls[row] != 0; }
    // The value in the column's QVariant type: int (16/32-bit), qlonglong, double, bool,
    // QString, QDate, QTime, QDateTime (local), QByteArray; var::null() when null.
    QVariant value(int row, int col) const;
    // Converts to the column's type; empty and null values store null. Throws
    // EConvertError when the value cannot be converted.
    void setValue(int row, int col, const QVariant& value);

    // Typed access without QVariant, for decoders and hot paths. The setters clear the
    // null flag; the getters are only meaningful for non-null values of the right kind.
    void setNull(int row, int col) { m_columns[col].nulls[row] = 1; }
    void setInt(int row, int col, qint64 v);
    void setDouble(int row, int col, double v);
    void setText(int row, int col, QStringView v);
    void setUtf8(int row, int col, const char* data, qsizetype len);
    void setWallMsecs(int row, int col, qint64 wall); // Date, Time, DateTime columns
    void setBytes(int row, int col, const QByteArray& v);

    qint64 intAt(int row, int col) const { return m_columns[col].ints[row]; }
    double doubleAt(int row, int col) const { return m_columns[col].doubles[row]; }
    QString textAt(int row, int col) const;
    QStringView textViewAt(int row, int col) const; // valid until the column's text changes
    qint64 wallMsecsAt(int row, int col) const { return m_columns[col].ints[row]; }
    QByteArray bytesAt(int row, int col) const { return m_columns[col].bytes[row]; }

    QVariantList rowValues(int row) const;
    void setRowValues(int row, const QVariantList& values);
    // Appends a copy of a row of a store with the same field layout; returns its index.
    int appendRowFrom(const RowStore& other, int row);
    // Appends copies of every row of a store with the same fields.
    void appendRows(const RowStore& other);
    // Overwrites a row with a row of a store with the same field layout (texts reuse their
    // place when the new text fits).
    void assignRowFrom(int row, const RowStore& other, int otherRow);
    // One value copied from a store with the same field layout.
    void copyValue(int row, int col, const RowStore& other, int otherRow);
    // The value of a column equals the one of a row of a store with the same field layout
    // (nulls equal nulls).
    bool sameValue(int row, int col, const RowStore& other, int otherRow) const;

    // Asks the processor to bring a row's values near, ahead of reading them: the columns
    // lie apart in memory, so reading a row value by value otherwise waits on each.
    void prefetchRow(int row) const;

    // Approximate bytes held, for diagnostics and benchmarks.
    qsizetype memoryUsage() const;

    enum class Storage : quint8 { Int, Double, Text, Bytes, Wall };
    static Storage storageOf(FieldType t);
    Storage storage(int col) const { return m_columns[col].storage; }

private:
    struct TextRef {
        quint32 offset = 0;
        quint32 length = 0;
        quint32 capacity = 0; // units the row owns at offset, kept when a shorter text is written
    };
    struct Column {
        Storage storage = Storage::Int;
        FieldType type = FieldType::Unknown;
        RowStoreBuffer<quint8> nulls;
        RowStoreBuffer<qint64> ints;
        RowStoreBuffer<double> doubles;
        RowStoreBuffer<TextRef> text;
        RowStoreBuffer<char16_t> arena;
        std::vector<QByteArray> bytes;
    };

    TextRef appendToArena(Column& c, QStringView v);

    FieldDefs m_fields;
    std::vector<Column> m_columns;
    int m_rowCount = 0;
};
