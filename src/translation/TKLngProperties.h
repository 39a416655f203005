#pragma once
// The text properties the language passes read and write (Caption, Hint, Items or
// Titulos, ItemIndex), found on any component. A property declared with Q_PROPERTY (or set
// as a dynamic property) under the suite's name in lower camel case ("caption", "hint",
// "items", "titulos", "itemIndex") comes first, so a component of ours publishes its texts
// that way; otherwise the usual Qt classes map them:
//   Caption   buttons, labels, check and radio boxes: text; group boxes: title; menus: title;
//             actions: text; a page of a tab widget: its tab text; windows and dock
//             widgets: window title
//   Hint      widgets: tool tip; actions: status tip
//   Items     combo boxes and list widgets: their item texts
//   Titulos   table and tree widgets, views over a standard item model and data grids: their column
//             titles (a data grid's own titles only; the others are its fields' labels)
//   ItemIndex combo boxes: current index; list widgets: current row
//   Placeholder line, plain text and rich text edits: the grey text an empty edit shows
// A getter gives nothing when the component has no such property.
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class TKLngProperties {
public:
    static std::optional<QString> caption(const QObject* c);
    static void setCaption(QObject* c, const QString& caption);

    static std::optional<QString> hint(const QObject* c);
    static void setHint(QObject* c, const QString& hint);

    // The list items: Items, or else Titulos.
    static std::optional<QStringList> items(const QObject* c);
    // Writes the lines back into the property items() read; for combo boxes and list
    // widgets only changed lines are touched, so item data stays.
    static void setItems(QObject* c, const QStringList& items);

    static std::optional<int> itemIndex(const QObject* c);
    static void setItemIndex(QObject* c, int index);

    // Nothing for an edit without one, as for any other component.
    static std::optional<QString> placeholder(const QObject* c);
    static void setPlaceholder(QObject* c, const QString& placeholder);
};
