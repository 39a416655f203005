#pragma once
// A list of observers that can be walked while the handlers it calls add, remove or delete
// observers, or destroy the list's owner: forEach() calls each observer that was in the
// list when the walk began and is still in it (an observer removes itself when it is
// destroyed), skips those removed meanwhile, leaves those added meanwhile for the next
// walk, and stops as soon as the list itself is destroyed.
//
//     ObserverList<TDataSource> m_sources;
//     if (!m_sources.forEach([&](TDataSource* s) { s->dataEvent(event, info); }))
//         return; // a handler destroyed this object: touch nothing of it
#include <algorithm>
#include <vector>

template <class T>
class ObserverList {
public:
    ObserverList() = default;
    ObserverList(const ObserverList&) = delete;
    ObserverList& operator=(const ObserverList&) = delete;
    ~ObserverList()
    {
        for (Walk* w = m_walks; w; w = w->outer)
            w->listGone = true;
    }

    // False when o is null or already listed.
    bool add(T* o)
    {
        if (!o || contains(o))
            return false;
        m_items.push_back(o);
        return true;
    }

    // False when o was not listed. During a walk the entry only empties, so positions hold.
    bool remove(const T* o)
    {
        if (!o)
            return false;
        const auto it = std::find(m_items.begin(), m_items.end(), o);
        if (it == m_items.end())
            return false;
        if (m_walks) {
            *it = nullptr;
            m_holes = true;
        } else {
            m_items.erase(it);
        }
        return true;
    }

    void clear()
    {
        if (m_walks) {
            std::fill(m_items.begin(), m_items.end(), nullptr);
            m_holes = !m_items.empty();
        } else {
            m_items.clear();
        }
    }

    bool contains(const T* o) const { return o && std::find(m_items.begin(), m_items.end(), o) != m_items.end(); }
    bool isEmpty() const { return size() == 0; }
    int size() const { return int(m_items.size() - size_t(std::count(m_items.begin(), m_items.end(), nullptr))); }
    // The listed observers in the order they were added.
    std::vector<T*> items() const
    {
        std::vector<T*> out;
        out.reserve(m_items.size());
        for (T* o : m_items)
            if (o)
                out.push_back(o);
        return out;
    }

    // Calls f(observer) as described above; false when a call destroyed the list. An
    // exception from f ends the walk and propagates.
    template <class F>
    bool forEach(F&& f)
    {
        Walk walk{m_walks};
        m_walks = &walk;
        const WalkGuard guard{this, &walk};
        const size_t end = m_items.size();
        for (size_t i = 0; i < end; ++i) {
            T* o = m_items[i];
            if (!o)
                continue;
            f(o);
            if (walk.listGone)
                return false;
        }
        return true;
    }

private:
    struct Walk {
        Walk* outer;
        bool listGone = false;
    };
    // Ends a walk, also by exception, without touching a list that is gone.
    struct WalkGuard {
        ObserverList* list;
        Walk* walk;
        ~WalkGuard()
        {
            if (walk->listGone)
                return;
            list->m_walks = walk->outer;
            if (!list->m_walks && list->m_holes) {
                list->m_items.erase(std::remove(list->m_items.begin(), list->m_items.end(), nullptr),
                                    list->m_items.end());
                list->m_holes = false;
            }
        }
    };

    std::vector<T*> m_items;
    Walk* m_walks = nullptr; // innermost walk in progress
    bool m_holes = false;
};
