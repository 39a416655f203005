/*
 * Groups the rows of a table by a category field and reduces value fields to numbers for a chart.
 * A GraphDefinition, which can be written to and read from JSON, names the fields. aggregate() has
 * keysOf() give each row the index of its sorted key, feeds an Accumulator per cell and returns
 * one line of numbers per series. NaN marks a cell without a result.
 */
#include "GraphModel.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kEmpty = QStringLiteral("(vacío)");

// Running totals for one cell of the table. All aggregates are collected at once, and result()
// picks the one wanted.
struct Accumulator {
    double sum = 0;
    // The infinities make the first number replace both limits. result() tests numbers first, so
    // these starting values are not returned for a cell without numbers.
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    qint64 count = 0;   // rows
    qint64 numbers = 0; // rows with a number

    // A row can count without adding a number: nulls and text that does not convert raise count
    // but leave numbers, sum and the limits alone. Text such as "12" does convert and is summed.
    void add(const QVariant& v, bool counted)
    {
        if (counted)
            ++count;
        if (!v.isValid() || v.isNull())
            return;
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            return;
        ++numbers;
        sum += d;
        min = std::min(min, d);
        max = std::max(max, d);
    }

    double result(Aggregate a) const
    {
        const double none = std::numeric_limits<double>::quiet_NaN();
        switch (a) {
        case Aggregate::Count:
            return double(count);
        case Aggregate::Sum:
            return numbers ? sum : none;
        case Aggregate::Average:
            // Divides by the rows that held a number, not by all rows: 10, null and 20 average 15,
            // while their count is 3.
            return numbers ? sum / double(numbers) : none;
        case Aggregate::Minimum:
            return numbers ? min : none;
        case Aggregate::Maximum:
            return numbers ? max : none;
        }
        return none;
    }
};

// A key text for a value, and an order between the keys of one column.
QString keyText(const QVariant& v)
{
    // Nulls share this one key, so they form a group of their own instead of being left out.
    if (!v.isValid() || v.isNull())
        return kEmpty;
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime:
        // Times are cut to the minute, so 10:15:05 and 10:15:50 on one day fall into the same
        // group.
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    case QMetaType::Double:
        // Fifteen digits hide binary rounding noise: 0.1 + 0.2 and 0.3 both give "0.3" and share a
        // group.
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString().trimmed();
    }
}

// Orders by value rather than by key text, so 9 comes before 10, and 01/02/2024 before 15/01/2025.
bool lessValue(const QVariant& a, const QVariant& b)
{
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    // Nulls sort before everything else. Two nulls are equal, which gives false as std::sort-style
    // comparisons require.
    if (an || bn)
        return an && !bn;
    const int ta = a.metaType().id(), tb = b.metaType().id();
    const auto numeric = [](int t) {
        return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Double || t == QMetaType::Short
            || t == QMetaType::UInt || t == QMetaType::Bool;
    };
    if (numeric(ta) && numeric(tb))
        return a.toDouble() < b.toDouble();
    if (ta == QMetaType::QDate && tb == QMetaType::QDate)
        return a.toDate() < b.toDate();
    if (ta == QMetaType::QDateTime && tb == QMetaType::QDateTime)
        return a.toDateTime() < b.toDateTime();
    // Other types and mixed pairs are compared as text, without case.
    return a.toString().compare(b.toString(), Qt::CaseInsensitive) < 0;
}

// Distinct keys of a column in order, and each row's key index.
struct Keys {
    QStringList texts;
    std::vector<int> ofRow;
};

// Works in three steps: number the distinct texts as they appear, sort those numbers by a
// representative value, then translate each row's number into its sorted position.
Keys keysOf(const std::vector<QVariant>& column)
{
    // The number stored is the text's position in texts, which is also its position in
    // representative.
    QHash<QString, int> first; // text -> row of its first value
    std::vector<int> textIndex(column.size());
    QStringList texts;
    std::vector<QVariant> representative;
    for (size_t r = 0; r < column.size(); ++r) {
        const QString t = keyText(column[r]);
        auto it = first.constFind(t);
        if (it == first.cend()) {
            it = first.insert(t, int(texts.size()));
            texts << t;
            representative.push_back(column[r]);
        }
        textIndex[r] = *it;
    }
    std::vector<int> order(size_t(texts.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // The stable sort keeps keys that compare equal, such as "abc" and "ABC", in order of
    // appearance.
    std::stable_sort(order.begin(), order.end(),
                     [&](int x, int y) { return lessValue(representative[size_t(x)], representative[size_t(y)]); });
    // The inverse of order. For the column C, A, C, B the texts are C, A, B, order is 1, 2, 0 and
    // rank is 2, 0, 1, so the rows get 2, 0, 2, 1.
    std::vector<int> rank(order.size());
    Keys k;
    for (size_t i = 0; i < order.size(); ++i) {
        rank[size_t(order[i])] = int(i);
        k.texts << texts[order[i]];
    }
    k.ofRow.resize(column.size());
    for (size_t r = 0; r < column.size(); ++r)
        k.ofRow[r] = rank[size_t(textIndex[r])];
    return k;
}

} // namespace

QString aggregateName(Aggregate a)
{
    switch (a) {
    case Aggregate::Count:
        return QStringLiteral("Cantidad");
    case Aggregate::Sum:
        return QStringLiteral("Suma");
    case Aggregate::Average:
        return QStringLiteral("Promedio");
    case Aggregate::Minimum:
        return QStringLiteral("Mínimo");
    case Aggregate::Maximum:
        return QStringLiteral("Máximo");
    }
    return QString();
}

// These words are stored in the JSON and matched again by fromJson(), so changing one makes saved
// definitions lose their aggregate.
QString aggregateKey(Aggregate a)
{
    switch (a) {
    case Aggregate::Count:
        return QStringLiteral("count");
    case Aggregate::Sum:
        return QStringLiteral("sum");
    case Aggregate::Average:
        return QStringLiteral("avg");
    case Aggregate::Minimum:
        return QStringLiteral("min");
    case Aggregate::Maximum:
        return QStringLiteral("max");
    }
    return QString();
}

QString chartKindName(ChartKind k)
{
    switch (k) {
    case ChartKind::Bars:
        return QStringLiteral("Barras");
    case ChartKind::StackedBars:
        return QStringLiteral("Barras apiladas");
    case ChartKind::Lines:
        return QStringLiteral("Líneas");
    case ChartKind::Pie:
        return QStringLiteral("Torta");
    }
    return QString();
}

// Stored in the JSON like the aggregate keys, so the words must stay stable, unlike the display
// names.
QString chartKindKey(ChartKind k)
{
    switch (k) {
    case ChartKind::Bars:
        return QStringLiteral("bars");
    case ChartKind::StackedBars:
        return QStringLiteral("stacked");
    case ChartKind::Lines:
        return QStringLiteral("lines");
    case ChartKind::Pie:
        return QStringLiteral("pie");
    }
    return QString();
}

QJsonObject GraphDefinition::toJson() const
{
    QJsonArray vals;
    for (const GraphValue& v : values)
        vals.append(QJsonObject{{QStringLiteral("field"), v.field}, {QStringLiteral("aggregate"), aggregateKey(v.aggregate)}});
    return QJsonObject{{QStringLiteral("version"), 1},
                       {QStringLiteral("category"), category},
                       {QStringLiteral("series"), series},
                       {QStringLiteral("values"), vals},
                       {QStringLiteral("chart"), chartKindKey(kind)},
                       {QStringLiteral("title"), title}};
}

// Tolerates incomplete input: a missing text becomes empty, and an unknown chart or aggregate word
// leaves the member's default.
GraphDefinition GraphDefinition::fromJson(const QJsonObject& json)
{
    GraphDefinition d;
    // Any other version, or none, gives a default definition without reading further.
    if (json.value(QStringLiteral("version")).toInt() != 1)
        return d;
    d.category = json.value(QStringLiteral("category")).toString();
    d.series = json.value(QStringLiteral("series")).toString();
    d.title = json.value(QStringLiteral("title")).toString();
    const QString chart = json.value(QStringLiteral("chart")).toString();
    for (ChartKind k : {ChartKind::Bars, ChartKind::StackedBars, ChartKind::Lines, ChartKind::Pie})
        if (chartKindKey(k) == chart)
            d.kind = k;
    for (const QJsonValue& v : json.value(QStringLiteral("values")).toArray()) {
        const QJsonObject o = v.toObject();
        GraphValue gv;
        gv.field = o.value(QStringLiteral("field")).toString();
        const QString a = o.value(QStringLiteral("aggregate")).toString();
        for (Aggregate x : {Aggregate::Count, Aggregate::Sum, Aggregate::Average, Aggregate::Minimum, Aggregate::Maximum})
            if (aggregateKey(x) == a)
                gv.aggregate = x;
        // A value without a field is dropped.
        if (!gv.field.isEmpty())
            d.values << gv;
    }
    return d;
}

// The category always comes first, even when it is empty. Value fields already listed are skipped
// without regard to case.
QStringList GraphDefinition::fields() const
{
    QStringList out{category};
    if (!series.isEmpty())
        out << series;
    for (const GraphValue& v : values)
        if (!out.contains(v.field, Qt::CaseInsensitive))
            out << v.field;
    return out;
}

int RowColumns::indexOf(const QString& name) const
{
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// An empty name is not reported, so a definition without a category can still give an empty list
// here.
QStringList missingFields(const RowColumns& rows, const GraphDefinition& d)
{
    QStringList out;
    for (const QString& f : d.fields())
        if (!f.isEmpty() && rows.indexOf(f) < 0)
            out << f;
    return out;
}

// The result is indexed as values[series][category]. It is empty when the category column is not
// found or no value is defined.
GraphTable aggregate(const RowColumns& rows, const GraphDefinition& d)
{
    GraphTable t;
    const int cat = rows.indexOf(d.category);
    if (cat < 0 || d.values.isEmpty())
        return t;
    const Keys categories = keysOf(rows.columns[size_t(cat)]);
    t.categories = categories.texts;
    const size_t nc = size_t(t.categories.size());
    // A series field that the rows do not have gives -1, and the table is then built as if no
    // series were set.
    const int ser = d.series.isEmpty() ? -1 : rows.indexOf(d.series);
    if (ser >= 0) {
        // One value field, split by the series field.
        const GraphValue& v = d.values.first();
        // A value field that is not found feeds empty values: Count still gives the rows, and the
        // other aggregates give NaN.
        const int vf = rows.indexOf(v.field);
        const Keys series = keysOf(rows.columns[size_t(ser)]);
        t.series = series.texts;
        std::vector<std::vector<Accumulator>> acc(size_t(t.series.size()), std::vector<Accumulator>(nc));
        // Relies on the columns used holding at least rowCount values, since neither they nor
        // ofRow are checked here.
        for (int r = 0; r < rows.rowCount; ++r) {
            const QVariant value = vf >= 0 ? rows.columns[size_t(vf)][size_t(r)] : QVariant();
            acc[size_t(series.ofRow[size_t(r)])][size_t(categories.ofRow[size_t(r)])].add(value, true);
        }
        for (const auto& line : acc) {
            std::vector<double> out;
            out.reserve(nc);
            // A combination without rows becomes NaN even for Count, so it can be told apart from
            // a real zero.
            for (const Accumulator& a : line)
                out.push_back(a.count ? a.result(v.aggregate) : std::numeric_limits<double>::quiet_NaN());
            t.values.push_back(std::move(out));
        }
        return t;
    }
    // Without a series field each value field becomes a series of its own. No test for empty cells
    // is needed, as the categories come from the rows themselves.
    for (const GraphValue& v : d.values) {
        const int vf = rows.indexOf(v.field);
        std::vector<Accumulator> acc(nc);
        for (int r = 0; r < rows.rowCount; ++r)
            acc[size_t(categories.ofRow[size_t(r)])].add(vf >= 0 ? rows.columns[size_t(vf)][size_t(r)] : QVariant(), true);
        std::vector<double> out;
        out.reserve(nc);
        for (const Accumulator& a : acc)
            out.push_back(a.result(v.aggregate));
        t.values.push_back(std::move(out));
        t.series << aggregateName(v.aggregate) + QStringLiteral(" de ") + v.field;
    }
    return t;
}
