#pragma once
// The master form's guards on its main dataset, one chain per dataset event. Hooking the
// dataset follows the suite's chaining rule: for each event that has guards, the handler
// that was there is saved and the chain put in its place; the chain runs the guards in the
// order they were added (the form's own record guards first, then each feature's) and
// then the saved handler. A guard that throws (Abort() for a silent stop) ends the chain,
// so neither the later guards nor the saved handler run and the operation is refused.
//
//     MasterGuardChain chain;
//     chain.add(&TDataSet::BeforeDelete, [](TDataSet*) { if (!allowed) Abort(); });
//     chain.hook(qry);     // qry->BeforeDelete: the guard, then the program's handler
//     chain.unhook();      // the program's handler again
#include "platform/db/TDataSet.h"

#include <QList>
#include <QPointer>
#include <vector>

class MasterGuardChain {
public:
    using Event = TDataSet::Event TDataSet::*;

    MasterGuardChain() = default;
    ~MasterGuardChain();
    MasterGuardChain(const MasterGuardChain&) = delete;
    MasterGuardChain& operator=(const MasterGuardChain&) = delete;

    // A guard added once the dataset is hooked joins its chain at once; an event without
    // guards so far is hooked then (saving the handler there at that moment).
    void add(Event event, TDataSet::Event guard);
    void hook(TDataSet* dataSet);
    // Puts back the saved handlers of a dataset still alive.
    void unhook();
    TDataSet* dataSet() const { return m_dataSet; }

    // Runs one event's chain: its guards, then the handler saved from the dataset.
    void run(Event event, TDataSet* dataSet) const;

private:
    struct Link {
        Event event = nullptr;
        QList<TDataSet::Event> guards;
        TDataSet::Event saved;
        bool hooked = false;
    };
    Link* find(Event event);
    const Link* find(Event event) const;
    void hookLink(Link& link);

    std::vector<Link> m_links;
    QPointer<TDataSet> m_dataSet;
};
