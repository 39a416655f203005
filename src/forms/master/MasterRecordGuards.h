#pragma once
// The master form's own guards of its main dataset, first in its guard chain: edit,
// insert and delete need their permission letters (refused silently), a delete is
// confirmed, and an opened or changed dataset sets auto-edit and the navigator's edit
// button by the edit permission and whether there is a row. Also the optional before-post
// hook that program forms register datasets for: the audit time from the server first.
#include "features/IMasterFormFeature.h"

#include <QList>
#include <QPointer>
#include <functional>

class TDataSet;
class TfrmFormaMaestro;

class MasterRecordGuards final : public IMasterFormFeature {
public:
    explicit MasterRecordGuards(TfrmFormaMaestro& form);

    void contribute(MasterFormHost& host) override;

    void afterOpen(TDataSet* dataSet);
    void beforeDelete(TDataSet* dataSet);
    void beforeEdit(TDataSet* dataSet);
    void beforeInsert(TDataSet* dataSet);
    // The main data source's data change.
    void dataChange();
    // After the rows changed (a post, a delete, a cancelled insert, a scroll): the record
    // count of the status line.
    void showRecordCount();

    // Keeps the dataset's before-post handler and puts beforePost in its place.
    void registerBeforePost(TDataSet* dataSet);
    void beforePost(TDataSet* dataSet);
    // The start-up begins the list afresh.
    void clearBeforePost() { m_beforePost.clear(); }

private:
    TfrmFormaMaestro& m_form;
    struct BeforePostEntry {
        QPointer<TDataSet> dataSet;
        std::function<void(TDataSet*)> previous;
    };
    QList<BeforePostEntry> m_beforePost;
};
