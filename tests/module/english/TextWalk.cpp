/*
 * Collects the texts a window shows into a map from object path to text, then compares two such
 * maps to find what was left untranslated. The walk goes depth first through the QObject tree, and
 * each step adds a name to the path, so the Spanish and English maps can be matched key by key.
 * The comparison works on finished maps alone, so the window may change or go away between the two
 * walks.
 */
#include "TextWalk.h"

#include "platform/ui/IDataAwareWidget.h"
#include "translation/TKLngProperties.h"

#include <QAbstractItemView>
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTableWidget>
#include <QWidget>

namespace textwalk {

namespace {

// An unnamed object gets its class and its position among earlier siblings of the same class: a
// second QLabel becomes "QLabel#1". Named siblings count too, so adding or reordering children
// shifts these keys, and both walks need the same child order for them to match.
QString nameOf(const QObject* o)
{
    if (!o->objectName().isEmpty())
        return o->objectName();
    int index = 0;
    if (const QObject* parent = o->parent())
        for (const QObject* sibling : parent->children()) {
            if (sibling == o)
                break;
            if (sibling->metaObject() == o->metaObject())
                ++index;
        }
    return QStringLiteral("%1#%2").arg(QLatin1String(o->metaObject()->className())).arg(index);
}

// Blank texts leave no entry, and a repeated path keeps the last text put there.
void put(QMap<QString, QString>& out, const QString& path, const QString& text)
{
    if (!text.trimmed().isEmpty())
        out.insert(path, text.trimmed());
}

// Data from a record is not for translation. Being data-aware exempts just labels and line edits;
// another data-aware widget still has its texts read unless the property is set. An unset property
// reads as false.
bool showsData(const QObject* o)
{
    if (dynamic_cast<const IDataAwareWidget*>(o) && (qobject_cast<const QLabel*>(o) || qobject_cast<const QLineEdit*>(o)))
        return true;
    return o->property("tarvelShowsData").toBool();
}

// Submenus are followed through their actions, so an entry's path runs through the actions that
// lead to it.
void actionTexts(QMap<QString, QString>& out, const QString& path, const QList<QAction*>& actions)
{
    for (QAction* a : actions) {
        if (a->isSeparator())
            continue;
        const QString p = path + QLatin1Char('/') + nameOf(a);
        put(out, p + QStringLiteral(".text"), a->text());
        put(out, p + QStringLiteral(".statusTip"), a->statusTip());
        if (QMenu* m = a->menu())
            actionTexts(out, p, m->actions());
    }
}

void walk(QObject* o, const QString& path, QMap<QString, QString>& out)
{
    // Skips the texts of Qt's internal objects and of data widgets, but not their children, which
    // are still walked below.
    const bool internal = o->objectName().startsWith(QLatin1String("qt_"));
    if (!internal && !showsData(o)) {
        if (const auto caption = TKLngProperties::caption(o))
            put(out, path + QStringLiteral(".caption"), *caption);
        if (const auto hint = TKLngProperties::hint(o))
            put(out, path + QStringLiteral(".hint"), *hint);
        if (const auto items = TKLngProperties::items(o))
            for (int i = 0; i < items->size(); ++i)
                put(out, path + QStringLiteral(".items[%1]").arg(i), items->at(i));
        // A message box's text sits in a label of Qt's own.
        if (auto* box = qobject_cast<QMessageBox*>(o))
            put(out, path + QStringLiteral(".text"), box->text());
        if (const auto placeholder = TKLngProperties::placeholder(o))
            put(out, path + QStringLiteral(".placeholder"), *placeholder);
        if (auto* view = qobject_cast<QAbstractItemView*>(o); view && view->model()) {
            for (int c = 0; c < view->model()->columnCount(); ++c)
                put(out, path + QStringLiteral(".column[%1]").arg(c), view->model()->headerData(c, Qt::Horizontal).toString());
        }
        // The rows of a table the window fills (the query by example's field descriptions).
        if (auto* table = qobject_cast<QTableWidget*>(o))
            for (int c = 0; c < table->columnCount(); ++c) {
                if (table->isColumnHidden(c))
                    continue;
                for (int r = 0; r < table->rowCount(); ++r)
                    if (const QTableWidgetItem* item = table->item(r, c))
                        put(out, path + QStringLiteral(".cell[%1,%2]").arg(r).arg(c), item->text());
            }
        if (auto* tabs = qobject_cast<QTabWidget*>(o))
            for (int i = 0; i < tabs->count(); ++i)
                put(out, path + QStringLiteral(".tab[%1]").arg(i), tabs->tabText(i));
        // A menu bar or menu lists its actions directly under its path; other widgets put theirs
        // under "@actions", which keeps them apart from child objects of the same name.
        if (auto* bar = qobject_cast<QMenuBar*>(o))
            actionTexts(out, path, bar->actions());
        else if (auto* w = qobject_cast<QWidget*>(o); w && !qobject_cast<QMenu*>(o))
            actionTexts(out, path + QStringLiteral("@actions"), w->actions());
        if (auto* menu = qobject_cast<QMenu*>(o))
            actionTexts(out, path, menu->actions());
    }
    // A QMenu is itself a window, hence its exemption from the test that stops at other windows.
    for (QObject* child : o->children()) {
        // Another window holds texts of its own; it is walked when it is shown.
        if (auto* w = qobject_cast<QWidget*>(child); w && w->isWindow() && !qobject_cast<QMenu*>(w))
            continue;
        walk(child, path + QLatin1Char('/') + nameOf(child), out);
    }
}

bool hasLetter(const QString& s)
{
    for (const QChar c : s)
        if (c.isLetter())
            return true;
    return false;
}

} // namespace

QMap<QString, QString> texts(QWidget* window)
{
    QMap<QString, QString> out;
    walk(window, nameOf(window), out);
    return out;
}

// Returns "path: text" for each English entry that still reads as Spanish, in path order.
QStringList untranslated(const QMap<QString, QString>& spanish, const QMap<QString, QString>& english,
                         const QStringList& neutral)
{
    QStringList out;
    QSet<QString> spanishTexts;
    for (const QString& t : spanish)
        spanishTexts.insert(t);
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        const QString text = it.value();
        // A column name shown as it is (a grid over a closed dataset) is no word of either.
        static const QRegularExpression columnName(QStringLiteral("^[A-Z0-9]+_[A-Z0-9_]+$"));
        // One letter is a code ("I", "S": the kinds of the query's fields), no word.
        if (!hasLetter(text) || text.size() < 2 || neutral.contains(text, Qt::CaseInsensitive) || columnName.match(text).hasMatch())
            continue;
        // A window whose parts are named otherwise in the English walk is still caught
        // by its texts.
        const auto same = spanish.constFind(it.key());
        // With the path in both maps, just that pair is compared, case-sensitively: "Total"
        // against "Total" is reported, "Close" against "Cerrar" is not, even if "Close" occurs
        // elsewhere in the Spanish map.
        if (same != spanish.cend() ? same.value() == text : spanishTexts.contains(text))
            out << it.key() + QStringLiteral(": ") + text;
    }
    return out;
}

} // namespace textwalk
