#pragma once
// One statement of the module's data as a companion library reads it: the C table of
// tarvel/CompanionData.h behind a small Qt class, closed when the object goes.
//
//     if (!CompanionStatement::usable(data))
//         return 1;
//     CompanionStatement notes(data, u"DtsPGnNotas"_s, sql);
//     for (const QString& name : notes.paramNames())
//         notes.bind(name, valueFor(name));
//     if (!notes.open())
//         report(notes.errorText());
//     for (int row = 0; row < notes.rowCount(); ++row)
//         notes.value(row, notes.fieldIndex(u"TEM_NOTA"_s)).toString();
//
// Values come back typed: QString, qlonglong, double, bool, QDate, QTime, QDateTime (the
// stored wall-clock time), QByteArray; an invalid QVariant for a null.
#include "tarvel/CompanionData.h"

#include <QStringList>
#include <QVariant>

class CompanionStatement {
public:
    // A table this library can call: present, as large as the members it uses and of
    // version 1 or later.
    static bool usable(const TarvelCompanionData* data);

    // Prepares the statement; prepared() tells whether the module accepted it. data must
    // be usable.
    CompanionStatement(const TarvelCompanionData* data, const QString& provider, const QString& commandText);
    ~CompanionStatement();
    CompanionStatement(const CompanionStatement&) = delete;
    CompanionStatement& operator=(const CompanionStatement&) = delete;

    // Reads rows the module lent with the call (already open; never closed here).
    CompanionStatement(const TarvelCompanionData* data, TarvelDataStatement* lent);

    bool prepared() const { return m_statement != nullptr; }
    QStringList paramNames() const;
    // Binds a text parameter; false when the statement has none of that name.
    bool bind(const QString& name, const QString& text);
    // Runs the statement and takes its field names; false on failure (see errorText()).
    bool open();

    const QStringList& fieldNames() const { return m_fieldNames; }
    // The field of that name (case-insensitive), or -1.
    int fieldIndex(const QString& name) const;
    int rowCount() const;
    QVariant value(int row, int field) const;

    // TARVEL_DATA_* of a field, or -1.
    int fieldType(int field) const;

    // Changes, applied by applyUpdates (tarvel/CompanionData.h): a value of a row, a new row
    // with the first values.size() fields, a deleted row. False on failure (see errorText()).
    bool setValue(int row, int field, const QVariant& value);
    int appendRow(const QVariantList& values);
    bool deleteRow(int row);
    // 0 when every change was applied, else the number refused (-1: the call failed).
    int applyUpdates();

    // What the module said about the last call that failed.
    QString errorText() const;

private:
    const TarvelCompanionData* m_data;
    TarvelDataStatement* m_statement = nullptr;
    QStringList m_fieldNames;
    bool m_lent = false;
};
