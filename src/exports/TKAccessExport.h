#pragma once
// The desktop database writer: the chosen data fields of a dataset's rows written to a
// new SQLite file (Qt SQL's QSQLITE), in one table named after the dataset, all rows in
// one transaction. The file is written under a temporary name and renamed when complete.
//
//     TKAccessExport db;
//     db.setDataSet(qry);
//     db.setCampos({"COD_EMPL", "NOM_CURS"});
//     db.ExportarDataSet();        // asks for the file; false when the user cancelled
//
// Column types: text VARCHAR(n), 16-bit SMALLINT, 32-bit INTEGER, 64-bit BIGINT, float
// and currency DOUBLE, Boolean BOOLEAN (0/1), date and date-time DATETIME and time TIME
// (ISO text), binary LONGBINARY (blob), memo MEMO (text). Table and column names are
// quoted identifiers.
#include <QString>
#include <QStringList>

class ExportProgress;
class TDataSet;
class TField;

class TKAccessExport {
public:
    QStringList Campos() const { return m_campos; }
    void setCampos(const QStringList& fields) { m_campos = fields; }
    TDataSet* DataSet() const { return m_dataSet; }
    void setDataSet(TDataSet* dataSet) { m_dataSet = dataSet; }
    // When set, the file is written there without asking.
    QString FileName() const { return m_fileName; }
    void setFileName(const QString& fileName) { m_fileName = fileName; }
    void setProgress(ExportProgress* progress) { m_progress = progress; }

    bool ExportarDataSet();
    QString writtenFile() const { return m_written; }

    // " VARCHAR (40)", " INTEGER", ...; empty for a type that gets no column.
    static QString columnType(const TField& field);
    // A name as a quoted identifier: "NOM_CURS", "a""b".
    static QString quoted(const QString& name);
    // The table: the dataset's name, "Datos" when it has none.
    static QString tableName(const TDataSet& dataSet);

private:
    void write(const QString& path);

    QStringList m_campos;
    TDataSet* m_dataSet = nullptr;
    QString m_fileName;
    ExportProgress* m_progress = nullptr;
    QString m_written;
};
