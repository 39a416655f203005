#pragma once
// A provider on the workstation that serves the rows of a dataset and resolves deltas
// back into it, for client datasets pointed at it (asProvider()).
//  - getData opens the source when needed and serves its data fields and rows (the
//    request's command text and parameters are not used).
//  - applyUpdates finds each changed row by its key fields (in-key; else in-where) with
//    the original values, then edits, appends or deletes it in the source. Before each
//    row, BeforeUpdateRecord sees the source, the delta as a dataset (its active record
//    is the row in question: new values over the original ones) and the kind; setting
//    applied to true there skips the provider's own work for that row. maxErrors as for
//    ApplyUpdates; the source has no transaction, so rows applied before the limit stay.
#include "platform/core/TComponent.h"
#include "platform/db/IDataProvider.h"
#include "platform/db/TDataSet.h"

#include <QPointer>
#include <functional>

class TClientDataSet;

class TDataSetProvider : public TComponent {
    Q_OBJECT
public:
    using UpdateRecordEvent = std::function<void(QObject* sender, TDataSet* source, TClientDataSet* delta, UpdateKind kind, bool& applied)>;

    explicit TDataSetProvider(QObject* owner = nullptr);
    ~TDataSetProvider() override;

    TDataSet* dataSet() const { return m_dataSet; }
    void setDataSet(TDataSet* dataSet) { m_dataSet = dataSet; }

    DataPacket getData(const DataRequest& request);
    ApplyResult applyUpdates(const ApplyRequest& request);

    // This provider for a client dataset's setRemoteServer(); requests made after the
    // component is gone raise EDatabaseError.
    DataProviderPtr asProvider();

    UpdateRecordEvent BeforeUpdateRecord;

private:
    TDataSet& source() const;
    void applyRow(const Delta& delta, int index, TClientDataSet& deltaSet, AppliedRow& out);

    QPointer<TDataSet> m_dataSet;
    DataProviderPtr m_proxy;
};
