/*
 * Fills two trees from the report and the function registry, and turns a double click into an edit
 * of the report. Leaf entries carry their expression or function name as item data and headings
 * carry none, so the insert methods ignore headings. Edits go through ReportDocument, whose
 * changed signal makes the data tree rebuild itself; the function tree is filled at construction
 * and otherwise only when reload is called.
 */
#include "reports/designer/DesignerLists.h"

#include "reports/ReportDataSource.h"
#include "reports/ReportFunctions.h"
#include "reports/StandardFunctions.h"
#include "reports/TReportComponent.h"
#include "reports/designer/ReportDocument.h"

#include <QHeaderView>

namespace reports {
namespace {

enum Roles { ExpressionRole = Qt::UserRole + 1, FunctionRole };

}  // namespace

// bindings may be null: reload then lists just what the report itself declares.
DataTree::DataTree(ReportDocument* doc, TReportComponent* bindings, QWidget* parent)
    : QTreeWidget(parent), m_doc(doc), m_bindings(bindings)
{
    setHeaderLabel(tr("Datos"));
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { insertItem(item); });
    connect(doc, &ReportDocument::changed, this, &DataTree::reload);
    reload();
}

QString DataTree::expressionOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, ExpressionRole).toString() : QString();
}

void DataTree::reload()
{
    clear();
    const Report& r = m_doc->report();
    auto* data = new QTreeWidgetItem(this, {tr("Conjuntos de datos")});
    QStringList names;
    for (const DataSetDef& d : r.dataSets)
        names << d.name;
    // Names are merged without regard to case, so a bound QRYDATOS does not repeat a declared
    // QryDatos; the report's spelling wins.
    if (m_bindings)
        for (const QString& n : m_bindings->boundNames())
            if (!names.contains(n, Qt::CaseInsensitive))
                names << n;
    for (const QString& name : names) {
        auto* ds = new QTreeWidgetItem(data, {name});
        QStringList fields;
        if (const DataSetDef* def = r.dataSet(name))
            fields = def->fields;
        if (m_bindings)
            for (const QString& f : m_bindings->fieldNamesOf(name))
                if (!fields.contains(f, Qt::CaseInsensitive))
                    fields << f;
        for (const QString& f : fields) {
            auto* field = new QTreeWidgetItem(ds, {f});
            field->setData(0, ExpressionRole, QStringLiteral("[%1.\"%2\"]").arg(name, f));
        }
    }
    auto* variables = new QTreeWidgetItem(this, {tr("Variables")});
    QHash<QString, QTreeWidgetItem*> categories;
    for (const Variable& v : r.variables) {
        // operator[] adds a null entry for a category not met before, and the reference lets the
        // new node be stored there, so each distinct category string gets one node.
        QTreeWidgetItem*& cat = categories[v.category];
        if (!cat)
            cat = new QTreeWidgetItem(variables, {v.category.trimmed().isEmpty() ? tr("Generales") : v.category.trimmed()});
        auto* item = new QTreeWidgetItem(cat, {v.name});
        item->setData(0, ExpressionRole, QStringLiteral("[%1]").arg(v.name));
    }
    auto* system = new QTreeWidgetItem(this, {tr("Del sistema")});
    for (const char* s : {"Page#", "TotalPages#", "Line#", "Date", "Time"}) {
        auto* item = new QTreeWidgetItem(system, {QLatin1String(s)});
        item->setData(0, ExpressionRole, QStringLiteral("[%1]").arg(QLatin1String(s)));
    }
    expandAll();
}

void DataTree::insertItem(const QTreeWidgetItem* item)
{
    // Copied before the insert, because insertObject raises changed and reload then deletes the
    // item.
    const QString expression = expressionOf(item);
    if (expression.isEmpty() || m_doc->currentBand().isEmpty())
        return;
    // Not checked for null: ReportDocument keeps a non-empty current band pointing at a band that
    // exists.
    const Band* band = m_doc->report().band(m_doc->currentBand());
    double left = 0;
    // The new object starts at the rightmost edge in use: objects ending at 100 and 200 put it at
    // 200. Its height follows the band between 1 and 15.12: a band of 10 gives 10, one of 40 gives
    // 15.12.
    for (const ReportObject& o : band->objects)
        left = std::max(left, o.left + o.width);
    m_doc->insertObject(band->name, ObjectKind::Text, QRectF(left, 0, 100, std::min(15.12, std::max(1.0, band->height))),
                        expression);
}

FunctionList::FunctionList(ReportDocument* doc, QWidget* parent) : QTreeWidget(parent), m_doc(doc)
{
    setColumnCount(2);
    setHeaderLabels({tr("Función"), tr("Descripción")});
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { insertItem(item); });
    // Must come before reload, which lists only what is registered by then.
    registerStandardFunctions();
    reload();
}

void FunctionList::reload()
{
    clear();
    const ReportFunctions& registry = ReportFunctions::instance();
    for (const QString& category : registry.categories()) {
        auto* cat = new QTreeWidgetItem(this, {category});
        for (const ReportFunction& f : registry.inCategory(category)) {
            auto* item = new QTreeWidgetItem(cat, {f.name, f.description});
            item->setToolTip(0, f.signature);
            item->setToolTip(1, f.signature + u'\n' + f.description);
            item->setData(0, FunctionRole, f.name);
        }
    }
    expandAll();
}

void FunctionList::insertItem(const QTreeWidgetItem* item)
{
    // A category row has no FunctionRole, so its name is empty and nothing is inserted.
    const QString name = item ? item->data(0, FunctionRole).toString() : QString();
    if (name.isEmpty() || m_doc->selection().size() != 1)
        return;
    const ReportObject* o = m_doc->report().object(m_doc->selection().first());
    if (!o || o->kind != ObjectKind::Text)
        return;
    m_doc->setProperty(QStringLiteral("text"), o->text + QStringLiteral("[%1()]").arg(name));
}

}  // namespace reports
