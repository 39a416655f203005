#pragma once
// The change logs of a whole form: one TKDatasetLog per dataset, all with the form's
// user code.
//
//     TKDatasetLogList logs(form, sessionContext().gStCodiUsua);
//     logs.add(navigator->dataSource()->dataSet());
//
// The logs belong to the list's owner (to the application when it has none); the list
// only refers to them, so a log its owner freed simply drops out of the list.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class TDataSet;
class TKDatasetLog;

class TKDatasetLogList {
public:
    explicit TKDatasetLogList(QObject* owner = nullptr, const QString& userCode = QString());

    QObject* owner() const { return m_owner; }
    QString usua() const { return m_usua; }
    // Sets the user code of the list and of every log in it.
    void setUsua(const QString& userCode);

    // A dataset already in the list gets its log re-enabled with the list's user code
    // and yields 0 (not its index); any other gets a new, enabled log attached to it and
    // yields that log's index.
    int add(TDataSet* dataSet);
    bool contains(TDataSet* dataSet) const { return indexOf(dataSet) >= 0; }
    // Index of the first log watching the dataset, -1 when none.
    int indexOf(TDataSet* dataSet) const;
    // Drops the first log watching the dataset from the list (the log itself stays with
    // its owner); its former index, or -1.
    int remove(TDataSet* dataSet);

    int count() const { return int(m_items.size()); }
    // The log at index, nullptr once its owner freed it.
    TKDatasetLog* items(int index) const { return m_items.at(index); }

private:
    QPointer<QObject> m_owner;
    QString m_usua;
    QList<QPointer<TKDatasetLog>> m_items;
};
