#pragma once
// An owning list of components: the registry where the master form keeps what it creates
// at run time (its extra menu items, the language component "KLngDefiTarvel"). Freeing
// the list frees every item still alive, last first; an item already freed by its owner
// leaves an empty slot.
//
//     registry.add(item);
//     auto* lng = qobject_cast<TKLngDefi*>(registry.itemByName(" klngdefitarvel "));
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

class TKListComponents {
public:
    TKListComponents() = default;
    ~TKListComponents();
    TKListComponents(const TKListComponents&) = delete;
    TKListComponents& operator=(const TKListComponents&) = delete;

    int add(QObject* component);
    int count() const { return int(m_items.size()); }
    // The component of a slot; null for a freed item or an index outside the list.
    QObject* items(int index) const;
    // The first item whose trimmed name equals the trimmed name asked for, ignoring case.
    QObject* itemByName(const QString& name) const;
    // The item of that name is of exactly this class (false when there is no such item).
    bool isClass(const QString& name, const QMetaObject& metaObject) const;
    bool isClassAt(int index, const QMetaObject& metaObject) const;
    // Frees every item, last first, ignoring errors of single items, and empties the list.
    void clear();

private:
    QList<QPointer<QObject>> m_items;
};
