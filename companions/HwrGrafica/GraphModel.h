#pragma once
// A graph of rows, without windows: its definition (category field, optional series field,
// value fields each with an aggregate, chart type), stored as JSON, and the aggregation of
// the rows into the table the chart draws.
//
//     GraphDefinition d;
//     d.category = u"MOD_ACAD"_s;
//     d.values = {{u"HOR_CURS"_s, Aggregate::Sum}};
//     GraphTable t = aggregate(rows, d);    // t.categories, t.series, t.cell(series, category)
//
// The rows are read once into columns of the fields the definition names, so choosing
// another aggregate or chart type costs no reading.
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

enum class Aggregate { Count, Sum, Average, Minimum, Maximum };
enum class ChartKind { Bars, StackedBars, Lines, Pie };

struct GraphValue {
    QString field;
    Aggregate aggregate = Aggregate::Count;
    bool operator==(const GraphValue&) const = default;
};

struct GraphDefinition {
    QString category;
    QString series; // empty: one series per value field
    QList<GraphValue> values;
    ChartKind kind = ChartKind::Bars;
    QString title;

    QJsonObject toJson() const;
    // Null definition (no category) when the JSON is not one of ours.
    static GraphDefinition fromJson(const QJsonObject& json);
    bool isValid() const { return !category.isEmpty() && !values.isEmpty(); }
    // The fields the definition names.
    QStringList fields() const;
    bool operator==(const GraphDefinition&) const = default;
};

QString aggregateName(Aggregate a);   // "Suma", "Promedio", ...
QString aggregateKey(Aggregate a);    // "sum", "avg", ... (JSON)
QString chartKindName(ChartKind k);   // "Barras", ...
QString chartKindKey(ChartKind k);

// The rows of a dataset by column: a name, and one value per row (invalid for null).
struct RowColumns {
    QStringList names;
    std::vector<std::vector<QVariant>> columns;
    int rowCount = 0;
    int indexOf(const QString& name) const;
};

struct GraphTable {
    QStringList categories;
    QStringList series;
    // values[s][c]; a category without rows of a series has no value (NaN).
    std::vector<std::vector<double>> values;
    double cell(int series, int category) const { return values[size_t(series)][size_t(category)]; }
};

// The fields the definition names that the rows lack.
QStringList missingFields(const RowColumns& rows, const GraphDefinition& d);
// Aggregates the rows; categories and series in ascending order of their values (numbers
// as numbers, dates as dates, texts without regard to case), nulls as "(vacío)".
GraphTable aggregate(const RowColumns& rows, const GraphDefinition& d);
