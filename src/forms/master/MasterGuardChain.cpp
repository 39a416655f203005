/*
 * Swaps a dataset's event handlers for closures that call run, and gives the old ones back in
 * unhook. Links are made by add, before or after hook, and outlive an unhook, so the same guards
 * can move to another dataset. The closures hold this object's address, hence the unhook in the
 * destructor.
 */
#include "forms/master/MasterGuardChain.h"

MasterGuardChain::~MasterGuardChain()
{
    unhook();
}

MasterGuardChain::Link* MasterGuardChain::find(Event event)
{
    for (Link& l : m_links) {
        if (l.event == event)
            return &l;
    }
    return nullptr;
}

const MasterGuardChain::Link* MasterGuardChain::find(Event event) const
{
    for (const Link& l : m_links) {
        if (l.event == event)
            return &l;
    }
    return nullptr;
}

void MasterGuardChain::add(Event event, TDataSet::Event guard)
{
    if (!event || !guard)
        return;
    Link* link = find(event);
    if (!link) {
        m_links.push_back(Link{event, {}, {}, false});
        link = &m_links.back();
    }
    link->guards << std::move(guard);
    if (m_dataSet && !link->hooked)
        hookLink(*link);
}

// Only for a link not yet hooked: a second pass would save the chain's own closure as the earlier
// handler, and run would call itself without end.
void MasterGuardChain::hookLink(Link& link)
{
    TDataSet* ds = m_dataSet;
    link.saved = ds->*link.event;
    const Event event = link.event;
    // Captures the event and not the link, since m_links may move its links as it grows.
    ds->*event = [this, event](TDataSet* d) { run(event, d); };
    link.hooked = true;
}

void MasterGuardChain::hook(TDataSet* dataSet)
{
    unhook();
    m_dataSet = dataSet;
    if (!dataSet)
        return;
    for (Link& l : m_links)
        hookLink(l);
}

void MasterGuardChain::unhook()
{
    for (Link& l : m_links) {
        if (l.hooked && m_dataSet)
            m_dataSet->*l.event = l.saved;
        l.saved = nullptr;
        l.hooked = false;
    }
    m_dataSet = nullptr;
}

void MasterGuardChain::run(Event event, TDataSet* dataSet) const
{
    const Link* link = find(event);
    if (!link)
        return;
    // Copies: a guard may add guards or unhook while the chain runs.
    const QList<TDataSet::Event> guards = link->guards;
    const TDataSet::Event saved = link->saved;
    for (const TDataSet::Event& g : guards)
        g(dataSet);
    if (saved)
        saved(dataSet);
}
