#pragma once
// A record being typed is never dropped without the user's answer. Before anything would
// throw it away (the window closing, the host closing the program, another company, a
// new query closing the main dataset, a paste) the user is asked "Desea Guardar los
// Cambios del Registro ?": Yes posts it, No cancels it, Cancel keeps it and stops what
// was about to happen. The records watched are the main dataset's and those of the
// navigators in the record view (a program's detail rows). A close of the main dataset
// asks through a guard in its chain, so every path that closes it is covered; a detail's
// close (the main record moved, the detail queried again) asks to save or discard, since
// what closes it has happened already.
//
//     if (!pendingChanges.resolve())   // the user stays on the record
//         return;
#include "features/IMasterFormFeature.h"

#include <QList>

#include <memory>
#include <vector>

class MasterGuardChain;
class TDataSet;
class TfrmFormaMaestro;

class MasterPendingChanges final : public IMasterFormFeature {
public:
    explicit MasterPendingChanges(TfrmFormaMaestro& form);
    ~MasterPendingChanges() override;

    void contribute(MasterFormHost& host) override;
    void startUp(MasterFormStage stage) override;

    // The datasets of the form with a change typed and not posted.
    QList<TDataSet*> pending() const;
    // Asks what to do with the pending changes, if any. True when none is left (posted or
    // cancelled); false when the user stays or a post failed (the error was shown). When
    // the form must go whatever the answer (mayStay false), only Yes and No are offered
    // and a failed post is asked again.
    bool resolve(bool mayStay = true);

    static QString question();

private:
    void beforeClose(TDataSet* dataSet);
    QList<TDataSet*> detailDataSets() const;
    bool resolve(const QList<TDataSet*>& pending, bool mayStay);
    static bool hasPendingChange(TDataSet* dataSet);

    TfrmFormaMaestro& m_form;
    bool m_asking = false;
    // The close guards of the record view's datasets.
    std::vector<std::unique_ptr<MasterGuardChain>> m_detailGuards;
};
