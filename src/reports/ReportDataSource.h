#pragma once
// The rows a report prints: a source is bound under a dataset name of the report
// ("QryDatos", "QryGnEmpre"...) when it runs. A master data band walks its source from the
// first row to the end; expressions read the current row's values.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class TDataSet;

namespace reports {

class ReportDataSource {
public:
    virtual ~ReportDataSource() = default;
    virtual QStringList fieldNames() const = 0;
    virtual bool hasField(const QString& field) const;  // case-insensitive
    virtual QString fieldLabel(const QString& field) const { return field; }
    // Opens the source if it needs opening (an SQL dataset runs its statement here).
    virtual void open() {}
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // Rows in all, or -1 when the source cannot tell before the end.
    virtual int recordCount() const { return -1; }
    virtual QVariant value(const QString& field) const = 0;
    // The value as the report prints it (a dataset field's display text).
    virtual QString displayText(const QString& field) const;
};

// A dataset of the platform (a client dataset, a master form's main dataset). Walking it
// moves its cursor: the caller puts it back (TDataSetSource restores the row it was on when
// destroyed, with the dataset's controls frozen meanwhile).
class TDataSetSource : public ReportDataSource {
public:
    explicit TDataSetSource(TDataSet* dataSet);
    ~TDataSetSource() override;
    TDataSet* dataSet() const { return m_dataSet; }
    QStringList fieldNames() const override;
    bool hasField(const QString& field) const override;
    QString fieldLabel(const QString& field) const override;
    void open() override;
    void first() override;
    void next() override;
    bool eof() const override;
    int recordCount() const override;
    QVariant value(const QString& field) const override;
    QString displayText(const QString& field) const override;

private:
    TDataSet* m_dataSet;
    int m_startRecNo = -1;
    bool m_frozen = false;
};

// Rows held in memory (tests, benchmarks, a scratch result copied out).
class RowsSource : public ReportDataSource {
public:
    RowsSource(QStringList fields, QVector<QVariantList> rows = {});
    void setLabels(const QStringList& labels) { m_labels = labels; }
    void append(const QVariantList& row) { m_rows.append(row); }
    QStringList fieldNames() const override { return m_fields; }
    QString fieldLabel(const QString& field) const override;
    void first() override { m_pos = 0; }
    void next() override { ++m_pos; }
    bool eof() const override { return m_pos >= m_rows.size(); }
    int recordCount() const override { return int(m_rows.size()); }
    QVariant value(const QString& field) const override;

private:
    int indexOf(const QString& field) const;
    QStringList m_fields;
    QStringList m_labels;
    QVector<QVariantList> m_rows;
    qsizetype m_pos = 0;
};

// The text a report prints for a value that has no display text of its own.
QString formatReportValue(const QVariant& value);

}  // namespace reports
