#pragma once
// The sort fields of the query-by-example dialog: items made of an SQL name followed by
// " - ASC" or " - DESC", in priority order.
//
//     QbeSortOrder s;
//     s.add(u"Z.NOM_CURS", false);   // "Z.NOM_CURS - ASC"
//     s.setDescending(0, true);      // "Z.NOM_CURS - DESC"
#include <QString>
#include <QStringList>
#include <QStringView>

class QbeSortOrder {
public:
    QbeSortOrder() = default;
    explicit QbeSortOrder(QStringList items) : m_items(std::move(items)) {}

    const QStringList& items() const { return m_items; }
    int count() const { return int(m_items.size()); }

    static QString item(QStringView sqlName, bool descending);
    // The SQL name of an item, without its direction.
    static QString name(QStringView item);
    static bool isDescending(QStringView item);

    // Adds the field unless an item with the same first eight characters is listed;
    // false when it was not added.
    bool add(QStringView sqlName, bool descending);
    void setDescending(int index, bool descending);
    // Swaps the item with its neighbour; the item's new index (unchanged at the ends).
    int moveUp(int index);
    int moveDown(int index);
    void remove(int index);
    void clear() { m_items.clear(); }

private:
    bool valid(int index) const { return index >= 0 && index < m_items.size(); }

    QStringList m_items;
};
