/*
 * Shows lent rows as a chart in a dialog whose combos spell out the graph's definition, and lets
 * the user export the chart or save the definition. RowCache reads a field into a typed column
 * when a definition first names it. redraw() turns the combos into a GraphDefinition, asks the
 * cache for its columns, aggregates them into m_table and builds a new QChart from that table.
 * setDefinition() goes the other way, from a definition to the combos, and then redraws. The
 * constructor, setDefinition() and the widgets' signals share m_filling, which keeps a half-filled
 * form from drawing.
 */
#include "GraphWindow.h"

#include "SavedGraphs.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPieSeries>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Turns a lent value into a QVariant of its own type, so that the aggregation can order numbers as
// numbers and dates as dates. Null becomes an invalid QVariant, the mark RowColumns uses for it.
QVariant typedValue(const TarvelDataValue& v)
{
    switch (v.type) {
    case TARVEL_DATA_NULL:
        return QVariant();
    case TARVEL_DATA_INTEGER:
    case TARVEL_DATA_BOOLEAN:
        return QVariant(qlonglong(v.integer));
    case TARVEL_DATA_FLOAT:
        return QVariant(v.number);
    // Dates and times arrive as ISO text; text that does not parse gives an invalid date, not an
    // exception.
    case TARVEL_DATA_DATE:
        return QDate::fromString(QString::fromUtf16(v.text), Qt::ISODate);
    case TARVEL_DATA_DATETIME:
        return QDateTime::fromString(QString::fromUtf16(v.text), Qt::ISODateWithMs);
    default:
        return QString::fromUtf16(v.text);
    }
}

// The order of the entries in the combos. The window translates between index and enum through
// these lists in both directions, so an entry added or moved here changes the combo and its
// reading together.
const QList<Aggregate> kAggregates{Aggregate::Count, Aggregate::Sum, Aggregate::Average, Aggregate::Minimum,
                                   Aggregate::Maximum};
const QList<ChartKind> kKinds{ChartKind::Bars, ChartKind::StackedBars, ChartKind::Lines, ChartKind::Pie};
// First entry of the series and value combos. It is recognized by its index 0, not by its text.
const QString kNone = QStringLiteral("(ninguno)");

} // namespace

// Reads just the names, types and row count; the values wait for columnsFor(). With null rows
// there are no fields and no records, and data is not touched. Both pointers are borrowed and must
// outlive the cache.
RowCache::RowCache(const TarvelCompanionData* data, TarvelDataStatement* rows) : m_data(data), m_rows(rows)
{
    const int32_t n = rows ? data->fieldCount(rows) : 0;
    for (int32_t i = 0; i < n; ++i) {
        m_names << QString::fromUtf16(data->fieldName(rows, i));
        m_types << int(data->fieldType(rows, i));
    }
    // A negative count becomes 0, since the count later sizes the columns through a conversion to
    // size_t.
    m_rowCount = rows ? qMax(0, int(data->rowCount(rows))) : 0;
}

// Builds the columns in the order of d.fields(). A field the rows lack is left out, so names and
// columns may be shorter than the definition asks for, but they stay parallel to each other.
RowColumns RowCache::columnsFor(const GraphDefinition& d)
{
    RowColumns out;
    out.rowCount = m_rowCount;
    for (const QString& name : d.fields()) {
        int field = -1;
        for (qsizetype i = 0; i < m_names.size(); ++i)
            if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
                field = int(i);
        if (field < 0)
            continue;
        // The key is the field's index, not the name asked for, so "hor_curs" and "HOR_CURS" share
        // one column and the rows are read once for both.
        auto it = m_columns.find(field);
        if (it == m_columns.end()) {
            std::vector<QVariant> column(static_cast<size_t>(m_rowCount));
            TarvelDataValue v{TARVEL_DATA_NULL, nullptr, 0, 0.0};
            for (int r = 0; r < m_rowCount; ++r) {
                // A value that cannot be read keeps the invalid QVariant the column was filled
                // with, and so counts as null.
                if (m_data->value(m_rows, r, field, &v) == 0)
                    column[size_t(r)] = typedValue(v);
            }
            it = m_columns.insert(field, std::move(column));
        }
        // The name goes out as the rows spell it, whatever case the definition used.
        out.names << m_names[field];
        out.columns.push_back(*it);
    }
    return out;
}

// Builds the form on the left and the chart on the right, then draws a first chart through
// setDefinition(). The window keeps a reference to rows, so the cache must live longer than the
// window.
GraphWindow::GraphWindow(QWidget* parent, const TarvelCompanionData* data, RowCache& rows, QString program, QString user)
    : QDialog(parent), m_data(data), m_rows(rows), m_program(std::move(program)), m_user(std::move(user))
{
    setObjectName(QStringLiteral("FrmGrafica"));
    setWindowTitle(QStringLiteral("Cubo / Gráficas"));
    // Nothing is drawn while the window is being built.
    m_filling = true;
    auto* root = new QHBoxLayout(this);
    auto* side = new QGridLayout;
    int row = 0;
    // Makes a named combo that redraws on each change of index. The m_filling test matters already
    // here: adding the first item to an empty combo selects it and emits the signal, at a time
    // when m_view and other widgets are still null.
    const auto combo = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        connect(c, &QComboBox::currentIndexChanged, this, [this] {
            if (!m_filling)
                redraw();
        });
        return c;
    };
    side->addWidget(new QLabel(QStringLiteral("Agrupar por:"), this), row, 0);
    m_category = combo("CmbCategoria");
    m_category->addItems(m_rows.fieldNames());
    side->addWidget(m_category, row++, 1, 1, 2);
    side->addWidget(new QLabel(QStringLiteral("Series por:"), this), row, 0);
    m_series = combo("CmbSerie");
    m_series->addItem(kNone);
    m_series->addItems(m_rows.fieldNames());
    side->addWidget(m_series, row++, 1, 1, 2);
    for (int i = 0; i < 3; ++i) {
        side->addWidget(new QLabel(QStringLiteral("Valor %1:").arg(i + 1), this), row, 0);
        // The Latin-1 buffer is a temporary that lasts until the end of this statement; combo()
        // copies it into a QString before that.
        QComboBox* field = combo(QStringLiteral("CmbValor%1").arg(i + 1).toLatin1().constData());
        field->addItem(kNone);
        field->addItems(m_rows.fieldNames());
        QComboBox* agg = combo(QStringLiteral("CmbAgregado%1").arg(i + 1).toLatin1().constData());
        for (Aggregate a : kAggregates)
            agg->addItem(aggregateName(a));
        side->addWidget(field, row, 1);
        side->addWidget(agg, row++, 2);
        // Both lists grow together: entry i of m_aggregates belongs to entry i of m_valueFields.
        m_valueFields << field;
        m_aggregates << agg;
    }
    side->addWidget(new QLabel(QStringLiteral("Tipo de gráfica:"), this), row, 0);
    m_kind = combo("CmbTipo");
    for (ChartKind k : kKinds)
        m_kind->addItem(chartKindName(k));
    side->addWidget(m_kind, row++, 1, 1, 2);
    side->addWidget(new QLabel(QStringLiteral("Nombre:"), this), row, 0);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("EdtNombre"));
    m_name->setMaxLength(50);
    // Comes with Enter or on leaving the field, so the title is not redrawn at each keystroke.
    connect(m_name, &QLineEdit::editingFinished, this, [this] {
        if (!m_filling)
            redraw();
    });
    side->addWidget(m_name, row++, 1, 1, 2);
    auto* png = new QPushButton(QStringLiteral("Exportar P&NG"), this);
    png->setObjectName(QStringLiteral("BtnPng"));
    auto* pdf = new QPushButton(QStringLiteral("Exportar P&DF"), this);
    pdf->setObjectName(QStringLiteral("BtnPdf"));
    auto* guardar = new QPushButton(QStringLiteral("&Guardar"), this);
    guardar->setObjectName(QStringLiteral("BtnGuardar"));
    auto* cerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    cerrar->setObjectName(QStringLiteral("BtnCerrar"));
    // In a QDialog push buttons are auto-default, and Enter in the name field would press one of
    // them. With this off, Enter just finishes the edit.
    for (QPushButton* b : {png, pdf, guardar, cerrar})
        b->setAutoDefault(false);
    side->addWidget(png, row, 1);
    side->addWidget(pdf, row++, 2);
    side->addWidget(guardar, row, 1);
    side->addWidget(cerrar, row++, 2);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("LblEstado"));
    m_status->setWordWrap(true);
    side->addWidget(m_status, row++, 0, 1, 3);
    // row is now past the last widget; this empty row takes the spare height and keeps the
    // controls together at the top.
    side->setRowStretch(row, 1);
    root->addLayout(side);
    m_view = new QChartView(this);
    m_view->setObjectName(QStringLiteral("VistaGrafica"));
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setMinimumSize(560, 400);
    root->addWidget(m_view, 1);
    connect(png, &QPushButton::clicked, this, [this] {
        const QString path = exportPath(QStringLiteral("png"), QStringLiteral("Imagen PNG (*.png)"));
        if (!path.isEmpty() && !exportPng(path))
            QMessageBox::warning(this, windowTitle(), QStringLiteral("No fue posible escribir ") + path);
    });
    connect(pdf, &QPushButton::clicked, this, [this] {
        const QString path = exportPath(QStringLiteral("pdf"), QStringLiteral("Documento PDF (*.pdf)"));
        if (!path.isEmpty() && !exportPdf(path))
            QMessageBox::warning(this, windowTitle(), QStringLiteral("No fue posible escribir ") + path);
    });
    connect(guardar, &QPushButton::clicked, this, &GraphWindow::save);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);

    m_filling = false;
    // A first chart: records by the first field, counted.
    GraphDefinition first;
    if (!m_rows.fieldNames().isEmpty()) {
        first.category = m_rows.fieldNames().first();
        first.values = {{m_rows.fieldNames().first(), Aggregate::Count}};
    }
    setDefinition(first);
}

// Puts a definition into the widgets with the signals muted, then draws once instead of once per
// combo. The form has three value slots, so values beyond the third are dropped and definition()
// will not return them.
void GraphWindow::setDefinition(const GraphDefinition& d)
{
    m_filling = true;
    // Finds the text without regard to case. An empty or unknown name falls back to the given
    // index: 0 is the first field for the category and "(ninguno)" for the series and values.
    const auto pick = [](QComboBox* c, const QString& text, int otherwise) {
        int i = text.isEmpty() ? -1 : c->findText(text, Qt::MatchFixedString);
        c->setCurrentIndex(i >= 0 ? i : otherwise);
    };
    pick(m_category, d.category, 0);
    pick(m_series, d.series, 0);
    for (int i = 0; i < m_valueFields.size(); ++i) {
        if (i < d.values.size()) {
            pick(m_valueFields[i], d.values[i].field, 0);
            m_aggregates[i]->setCurrentIndex(int(kAggregates.indexOf(d.values[i].aggregate)));
        } else {
            m_valueFields[i]->setCurrentIndex(0);
            m_aggregates[i]->setCurrentIndex(0);
        }
    }
    m_kind->setCurrentIndex(int(kKinds.indexOf(d.kind)));
    // An empty title leaves the name already typed in place.
    if (!d.title.isEmpty())
        m_name->setText(d.title);
    m_filling = false;
    redraw();
}

// Reads the widgets back into a definition. Value slots left at "(ninguno)" are skipped and the
// rest close up: with slot 1 empty and HOR_CURS in slot 2, values holds one entry, which
// setDefinition() would show in slot 1.
GraphDefinition GraphWindow::definition() const
{
    GraphDefinition d;
    d.category = m_category->currentText();
    d.series = m_series->currentIndex() > 0 ? m_series->currentText() : QString();
    for (int i = 0; i < m_valueFields.size(); ++i) {
        if (m_valueFields[i]->currentIndex() > 0)
            d.values << GraphValue{m_valueFields[i]->currentText(), kAggregates.value(m_aggregates[i]->currentIndex())};
    }
    d.kind = kKinds.value(m_kind->currentIndex());
    d.title = m_name->text().trimmed();
    return d;
}

// Rebuilds the whole chart from the widgets. Columns come from the cache, so a change of aggregate
// or chart type aggregates again without reading the rows again.
void GraphWindow::redraw()
{
    const GraphDefinition d = definition();
    auto* chart = new QChart;
    chart->setTitle(d.title.isEmpty() ? QStringLiteral("Cubo / Gráficas") : d.title);
    chart->legend()->setShowToolTips(true);
    chart->setAnimationOptions(QChart::NoAnimation);
    // The table is emptied along with the chart, so table() does not go on returning the figures
    // of the previous definition.
    if (!d.isValid()) {
        m_table = GraphTable();
        m_status->setText(QStringLiteral("Elija el campo de agrupación y al menos un valor."));
        m_view->setChart(chart);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_table = aggregate(m_rows.columnsFor(d), d);
    QApplication::restoreOverrideCursor();
    m_status->setText(QStringLiteral("%1 registros, %2 grupos").arg(m_rows.rowCount()).arg(m_table.categories.size()));
    // A cell without rows is NaN, which a chart cannot place; it is drawn as 0, while m_table
    // keeps the NaN.
    const auto valueOr0 = [](double v) { return std::isnan(v) ? 0.0 : v; };
    // A pie has room for one series, so it draws the first and leaves the others of the table out.
    // Zero and negative values get no slice, since a slice is a share of a total.
    if (d.kind == ChartKind::Pie) {
        auto* pie = new QPieSeries(chart);
        if (!m_table.series.isEmpty()) {
            for (int c = 0; c < m_table.categories.size(); ++c) {
                const double v = valueOr0(m_table.cell(0, c));
                // Up to 12 categories are labelled on the pie; with 13 the names appear in the
                // legend alone. The count is of categories, including those that got no slice.
                if (v > 0)
                    pie->append(m_table.categories[c], v)->setLabelVisible(m_table.categories.size() <= 12);
            }
            pie->setName(m_table.series.first());
        }
        chart->addSeries(pie);
        // Many slices: their names go in a legend beside the pie instead of on it.
        chart->legend()->setAlignment(Qt::AlignRight);
    } else if (d.kind == ChartKind::Lines) {
        // The axis names position c after category c, which is why the points below use the
        // category's index as their x.
        auto* axisX = new QBarCategoryAxis(chart);
        axisX->append(m_table.categories);
        auto* axisY = new QValueAxis(chart);
        chart->addAxis(axisX, Qt::AlignBottom);
        chart->addAxis(axisY, Qt::AlignLeft);
        double top = 0;
        for (int s = 0; s < m_table.series.size(); ++s) {
            auto* line = new QLineSeries(chart);
            line->setName(m_table.series[s]);
            for (int c = 0; c < m_table.categories.size(); ++c) {
                const double v = valueOr0(m_table.cell(s, c));
                line->append(c, v);
                top = std::max(top, v);
            }
            // The series must be in the chart before it is attached, and so must the axes, which
            // were added above.
            chart->addSeries(line);
            line->attachAxis(axisX);
            line->attachAxis(axisY);
        }
        // Leaves 5% of air above the highest point: a top of 200 gives a range of 0 to 210.
        // Without a positive value the range is 0 to 1, so that it is not empty.
        axisY->setRange(0, top > 0 ? top * 1.05 : 1);
    } else {
        // Both kinds take the same bar sets, so the rest works on their common base; the casts
        // give the two branches of the conditional one type.
        QAbstractBarSeries* bars = d.kind == ChartKind::StackedBars ? static_cast<QAbstractBarSeries*>(new QStackedBarSeries(chart))
                                                                    : static_cast<QAbstractBarSeries*>(new QBarSeries(chart));
        for (int s = 0; s < m_table.series.size(); ++s) {
            // One set per series, with one value per category in table order, so that value c
            // stands over category c.
            auto* set = new QBarSet(m_table.series[s], bars);
            for (int c = 0; c < m_table.categories.size(); ++c)
                *set << valueOr0(m_table.cell(s, c));
            bars->append(set);
        }
        chart->addSeries(bars);
        auto* axisX = new QBarCategoryAxis(chart);
        axisX->append(m_table.categories);
        chart->addAxis(axisX, Qt::AlignBottom);
        bars->attachAxis(axisX);
        auto* axisY = new QValueAxis(chart);
        chart->addAxis(axisY, Qt::AlignLeft);
        bars->attachAxis(axisY);
    }
    // setChart() makes the view own the new chart and hands the old one back to the caller, so it
    // is fetched first and deleted once the view no longer uses it.
    QChart* old = m_view->chart();
    m_view->setChart(chart);
    delete old;
}

// Chooses the file for an export. Empty means that the user cancelled the dialog, and the callers
// then write nothing.
QString GraphWindow::exportPath(const QString& suffix, const QString& filter)
{
    const QString base = QStringLiteral("grafica-%1.%2").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")), suffix);
    // Unattended (tests, the offscreen platform): into the folder TARVEL_HWRGRAFICA_EXPORT
    // names, or the temporary folder.
    const QString folder = qEnvironmentVariable("TARVEL_HWRGRAFICA_EXPORT");
    // The variable also suppresses the dialog on a normal desktop. The temporary folder is used
    // just when the variable is empty and the platform is offscreen.
    if (!folder.isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return QDir(folder.isEmpty() ? QDir::tempPath() : folder).filePath(base);
    return QFileDialog::getSaveFileName(this, windowTitle(), QDir::home().filePath(base), filter);
}

// Saves the chart view as it is on screen, so the image's size follows the window's. The format is
// PNG whatever the extension of path. The result is shown in the status line and returned.
bool GraphWindow::exportPng(const QString& path)
{
    const QImage image = m_view->grab().toImage();
    const bool ok = !image.isNull() && image.save(path, "PNG");
    m_status->setText(ok ? QStringLiteral("Gráfica exportada a ") + path : QStringLiteral("No fue posible escribir ") + path);
    return ok;
}

// Draws the view onto a landscape page through a painter instead of copying its pixels.
bool GraphWindow::exportPdf(const QString& path)
{
    QPdfWriter writer(path);
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.setTitle(windowTitle());
    QPainter painter;
    // The file is opened here, so a path that cannot be written fails at this point.
    if (!painter.begin(&writer)) {
        m_status->setText(QStringLiteral("No fue posible escribir ") + path);
        return false;
    }
    m_view->render(&painter);
    // Ending the painter completes the file; its size is checked after that, and a missing or
    // empty file counts as a failure.
    painter.end();
    const bool ok = QFileInfo(path).size() > 0;
    m_status->setText(ok ? QStringLiteral("Gráfica exportada a ") + path : QStringLiteral("No fue posible escribir ") + path);
    return ok;
}

// Stores the current definition under the typed name, after checking that there is a name and that
// the definition can be drawn. A graph opened from the saved ones goes through insert too, as the
// window does not keep its number.
void GraphWindow::save()
{
    GraphDefinition d = definition();
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        QMessageBox::information(this, windowTitle(), QStringLiteral("Escriba el nombre con el que se guarda la gráfica."));
        return;
    }
    if (!d.isValid()) {
        QMessageBox::information(this, windowTitle(), QStringLiteral("Elija el campo de agrupación y al menos un valor."));
        return;
    }
    QString error;
    // A positive result is the new graph's number; 0 or less is a failure, with the reason in
    // error.
    const int number = SavedGraphs::insert(m_data, m_program, m_user, name, d, &error);
    if (number <= 0) {
        QMessageBox::critical(this, windowTitle(), QStringLiteral("No fue posible guardar la gráfica: ") + error);
        return;
    }
    m_status->setText(QStringLiteral("Gráfica guardada con el número %1.").arg(number));
}
