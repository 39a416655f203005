/*
 * Reads and writes the texts of a form's objects (caption, hint, list lines or column titles,
 * selected index, place-holder) without the caller knowing their class. Each getter looks first
 * for a property of the agreed name, then tries the known widget classes, and returns nothing when
 * the object has no such text. Each setter tests in the same order as its getter, so a text goes
 * back to the place it was read from; a new class must be added to both at the same rank. List
 * lines are matched by position.
 */
#include "translation/TKLngProperties.h"

#include "platform/ui/TColumn.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/TDBGridColumns.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QVariant>

namespace {

// A declared (Q_PROPERTY) or dynamic property of that name.
bool hasProperty(const QObject* c, const char* name)
{
    // Setters depend on this test too: setProperty() with an undeclared name would add a dynamic
    // property to the object instead of failing.
    return c->metaObject()->indexOfProperty(name) >= 0 || c->dynamicPropertyNames().contains(name);
}

std::optional<QString> textProperty(const QObject* c, const char* name)
{
    if (!hasProperty(c, name))
        return std::nullopt;
    const QVariant v = c->property(name);
    // A string list is refused explicitly because QVariant also converts one to a string, which
    // would make a list property look like a single text.
    if (v.typeId() == QMetaType::QStringList || !v.canConvert<QString>())
        return std::nullopt;
    return v.toString();
}

std::optional<QStringList> listProperty(const QObject* c, const char* name)
{
    if (!hasProperty(c, name))
        return std::nullopt;
    const QVariant v = c->property(name);
    if (v.typeId() != QMetaType::QStringList)
        return std::nullopt;
    return v.toStringList();
}

// The tab widget holding a page, with the page's index.
QTabWidget* tabOf(const QObject* c, int* index)
{
    const auto* w = qobject_cast<const QWidget*>(c);
    // QTabWidget keeps its pages in an internal QStackedWidget, so a page's parent is that stack
    // and its grandparent the tab widget.
    if (!w || !qobject_cast<QStackedWidget*>(w->parentWidget()))
        return nullptr;
    auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget());
    if (!tabs)
        return nullptr;
    *index = tabs->indexOf(const_cast<QWidget*>(w));
    // A widget that is not a page gives -1 and counts as having no tab.
    return *index >= 0 ? tabs : nullptr;
}

// The model of a view over a QStandardItemModel (its column titles are texts of the window).
QStandardItemModel* standardModelOf(const QObject* c)
{
    const auto* view = qobject_cast<const QAbstractItemView*>(c);
    if (!view || qobject_cast<const QTableWidget*>(c) || qobject_cast<const QListWidget*>(c))
        return nullptr;
    // A view without a model, or over another kind of model, ends up as nullptr here.
    return qobject_cast<QStandardItemModel*>(view->model());
}

void setListLines(QComboBox* combo, const QStringList& items)
{
    // Stops at the shorter of the two lists, so lines are neither added nor removed. Changing the
    // text in place keeps the selection and the item data, and equal lines are left alone to avoid
    // needless change signals.
    for (int i = 0; i < combo->count() && i < items.size(); ++i)
        if (combo->itemText(i) != items[i])
            combo->setItemText(i, items[i]);
}

void setListLines(QListWidget* list, const QStringList& items)
{
    for (int i = 0; i < list->count() && i < items.size(); ++i)
        if (list->item(i)->text() != items[i])
            list->item(i)->setText(items[i]);
}

} // namespace

std::optional<QString> TKLngProperties::caption(const QObject* c)
{
    if (!c)
        return std::nullopt;
    // A caption property takes precedence over the widget's own text, even when it is empty.
    if (auto v = textProperty(c, "caption"))
        return v;
    if (auto* b = qobject_cast<const QAbstractButton*>(c))
        return b->text();
    if (auto* l = qobject_cast<const QLabel*>(c))
        return l->text();
    if (auto* g = qobject_cast<const QGroupBox*>(c))
        return g->title();
    // Must come before the window test below: a menu is a popup window as well, and would
    // otherwise answer with its window title.
    if (auto* m = qobject_cast<const QMenu*>(c))
        return m->title();
    if (auto* a = qobject_cast<const QAction*>(c))
        return a->text();
    // A page has no caption of its own; its text is the one on its tab.
    int page = -1;
    if (QTabWidget* tabs = tabOf(c, &page))
        return tabs->tabText(page);
    // A docked dock widget is not a window but still shows its window title, hence the separate
    // test. Other plain widgets have no caption.
    if (auto* w = qobject_cast<const QWidget*>(c); w && (w->isWindow() || qobject_cast<const QDockWidget*>(w)))
        return w->windowTitle();
    return std::nullopt;
}

void TKLngProperties::setCaption(QObject* c, const QString& caption)
{
    if (!c)
        return;
    // Testing with textProperty() and not just for existence means a caption property that is not
    // text is passed over, as it is when reading.
    if (textProperty(c, "caption")) {
        c->setProperty("caption", caption);
        return;
    }
    if (auto* b = qobject_cast<QAbstractButton*>(c))
        b->setText(caption);
    else if (auto* l = qobject_cast<QLabel*>(c))
        l->setText(caption);
    else if (auto* g = qobject_cast<QGroupBox*>(c))
        g->setTitle(caption);
    else if (auto* m = qobject_cast<QMenu*>(c))
        m->setTitle(caption);
    else if (auto* a = qobject_cast<QAction*>(c))
        a->setText(caption);
    else if (int page = -1; QTabWidget* tabs = tabOf(c, &page))
        tabs->setTabText(page, caption);
    else if (auto* w = qobject_cast<QWidget*>(c); w && (w->isWindow() || qobject_cast<QDockWidget*>(w)))
        w->setWindowTitle(caption);
}

std::optional<QString> TKLngProperties::hint(const QObject* c)
{
    if (!c)
        return std::nullopt;
    if (auto v = textProperty(c, "hint"))
        return v;
    // A widget without a tool tip gives an empty text, not nothing.
    if (auto* w = qobject_cast<const QWidget*>(c))
        return w->toolTip();
    // An action's tool tip falls back to its caption when none was set, while its status tip stays
    // empty, so the caption is not reported a second time as a hint.
    if (auto* a = qobject_cast<const QAction*>(c))
        return a->statusTip();
    return std::nullopt;
}

void TKLngProperties::setHint(QObject* c, const QString& hint)
{
    if (!c)
        return;
    if (textProperty(c, "hint"))
        c->setProperty("hint", hint);
    else if (auto* w = qobject_cast<QWidget*>(c))
        w->setToolTip(hint);
    else if (auto* a = qobject_cast<QAction*>(c))
        a->setStatusTip(hint);
}

std::optional<QStringList> TKLngProperties::items(const QObject* c)
{
    if (!c)
        return std::nullopt;
    if (auto v = listProperty(c, "items"))
        return v;
    if (auto* combo = qobject_cast<const QComboBox*>(c)) {
        QStringList lines;
        for (int i = 0; i < combo->count(); ++i)
            lines << combo->itemText(i);
        return lines;
    }
    if (auto* list = qobject_cast<const QListWidget*>(c)) {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }
    if (auto v = listProperty(c, "titulos"))
        return v;
    // The titles of all columns are listed to keep positions aligned, although setItems() writes
    // only those the program assigned.
    if (auto* grid = qobject_cast<const TDBGrid*>(c)) {
        QStringList titles;
        for (int i = 0; i < grid->columns()->count(); ++i)
            titles << (*grid->columns())[i]->titleCaption();
        return titles;
    }
    if (auto* table = qobject_cast<const QTableWidget*>(c)) {
        QStringList titles;
        // A column without a header item takes an empty place: with only the second of three
        // titled "Nombre", the list is "", "Nombre", "".
        for (int i = 0; i < table->columnCount(); ++i)
            titles << (table->horizontalHeaderItem(i) ? table->horizontalHeaderItem(i)->text() : QString());
        return titles;
    }
    if (auto* tree = qobject_cast<const QTreeWidget*>(c)) {
        QStringList titles;
        for (int i = 0; i < tree->columnCount(); ++i)
            titles << tree->headerItem()->text(i);
        return titles;
    }
    if (auto* model = standardModelOf(c)) {
        QStringList titles;
        // For a column without a title the model answers its number, "1" for the first.
        for (int i = 0; i < model->columnCount(); ++i)
            titles << model->headerData(i, Qt::Horizontal).toString();
        return titles;
    }
    return std::nullopt;
}

void TKLngProperties::setItems(QObject* c, const QStringList& items)
{
    if (!c)
        return;
    // A list property is replaced as a whole, unlike the widgets below, which are changed line by
    // line.
    if (listProperty(c, "items"))
        c->setProperty("items", items);
    else if (auto* combo = qobject_cast<QComboBox*>(c))
        setListLines(combo, items);
    else if (auto* list = qobject_cast<QListWidget*>(c))
        setListLines(list, items);
    else if (listProperty(c, "titulos"))
        c->setProperty("titulos", items);
    else if (auto* grid = qobject_cast<TDBGrid*>(c)) {
        // A title the program gave a column; the others follow their field's label.
        for (int i = 0; i < grid->columns()->count() && i < items.size(); ++i)
            if (TColumn* column = (*grid->columns())[i]; column->titleCaptionAssigned() && column->titleCaption() != items[i])
                column->setTitleCaption(items[i]);
    } else if (auto* table = qobject_cast<QTableWidget*>(c)) {
        // Columns without a header item are skipped, and no item is created for them.
        for (int i = 0; i < table->columnCount() && i < items.size(); ++i)
            if (QTableWidgetItem* title = table->horizontalHeaderItem(i); title && title->text() != items[i])
                title->setText(items[i]);
    } else if (auto* tree = qobject_cast<QTreeWidget*>(c)) {
        for (int i = 0; i < tree->columnCount() && i < items.size(); ++i)
            if (tree->headerItem()->text(i) != items[i])
                tree->headerItem()->setText(i, items[i]);
    } else if (QStandardItemModel* model = standardModelOf(c)) {
        // Because untouched titles are not written, an untitled column keeps its automatic number
        // instead of getting that number as a fixed title.
        for (int i = 0; i < model->columnCount() && i < items.size(); ++i)
            if (model->headerData(i, Qt::Horizontal).toString() != items[i])
                model->setHeaderData(i, Qt::Horizontal, items[i]);
    }
}

std::optional<int> TKLngProperties::itemIndex(const QObject* c)
{
    if (!c)
        return std::nullopt;
    if (hasProperty(c, "itemIndex")) {
        bool ok = false;
        const int index = c->property("itemIndex").toInt(&ok);
        // An index of -1 is returned as a value, meaning no selection; nothing is returned only
        // for objects without an index. A property that does not convert to a number falls through
        // to the widget classes.
        if (ok)
            return index;
    }
    if (auto* combo = qobject_cast<const QComboBox*>(c))
        return combo->currentIndex();
    if (auto* list = qobject_cast<const QListWidget*>(c))
        return list->currentRow();
    return std::nullopt;
}

void TKLngProperties::setItemIndex(QObject* c, int index)
{
    if (!c)
        return;
    // For a combo box or list, -1 clears the current item.
    if (hasProperty(c, "itemIndex"))
        c->setProperty("itemIndex", index);
    else if (auto* combo = qobject_cast<QComboBox*>(c))
        combo->setCurrentIndex(index);
    else if (auto* list = qobject_cast<QListWidget*>(c))
        list->setCurrentRow(index);
}

// Line, plain text and rich text edits publish it under one property name.
static bool hasPlaceholder(const QObject* c)
{
    // A cast of a null pointer gives null, so the callers need no null check of their own.
    return qobject_cast<const QLineEdit*>(c) || qobject_cast<const QPlainTextEdit*>(c) || qobject_cast<const QTextEdit*>(c);
}

std::optional<QString> TKLngProperties::placeholder(const QObject* c)
{
    if (!hasPlaceholder(c))
        return std::nullopt;
    const QString text = c->property("placeholderText").toString();
    // An empty place-holder counts as none, unlike an empty caption or hint, which is returned as
    // an empty text.
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

void TKLngProperties::setPlaceholder(QObject* c, const QString& placeholder)
{
    if (hasPlaceholder(c))
        c->setProperty("placeholderText", placeholder);
}
