#pragma once
// The chart window over the rows lent with the call: the fields to group by and to
// aggregate, the chart type, the chart itself (redrawn on every choice), its export to
// PNG or PDF and its saving by name in GN_DGRAF.
#include "GraphModel.h"

#include "tarvel/CompanionData.h"

#include <QDialog>
#include <QHash>

#include <memory>

class QChartView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The lent rows read column by column, each once, when a definition first names it.
class RowCache {
public:
    RowCache(const TarvelCompanionData* data, TarvelDataStatement* rows);
    const QStringList& fieldNames() const { return m_names; }
    // TARVEL_DATA_* of each field.
    int fieldType(int field) const { return m_types.value(field, TARVEL_DATA_NULL); }
    int rowCount() const { return m_rowCount; }
    // The columns the definition names, read now where not read yet.
    RowColumns columnsFor(const GraphDefinition& d);

private:
    const TarvelCompanionData* m_data;
    TarvelDataStatement* m_rows;
    QStringList m_names;
    QList<int> m_types;
    int m_rowCount = 0;
    QHash<int, std::vector<QVariant>> m_columns;
};

class GraphWindow : public QDialog {
    Q_OBJECT
public:
    GraphWindow(QWidget* parent, const TarvelCompanionData* data, RowCache& rows, QString program, QString user);

    void setDefinition(const GraphDefinition& d);
    GraphDefinition definition() const;
    const GraphTable& table() const { return m_table; }

    void redraw();
    bool exportPng(const QString& path);
    bool exportPdf(const QString& path);
    void save();

private:
    QString exportPath(const QString& suffix, const QString& filter);

    const TarvelCompanionData* m_data;
    RowCache& m_rows;
    QString m_program;
    QString m_user;
    QComboBox* m_category = nullptr;
    QComboBox* m_series = nullptr;
    QList<QComboBox*> m_valueFields;
    QList<QComboBox*> m_aggregates;
    QComboBox* m_kind = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_status = nullptr;
    QChartView* m_view = nullptr;
    GraphTable m_table;
    bool m_filling = false;
};
