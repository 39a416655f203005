#pragma once
// The suite's data source: the platform's, with the navigator control that works on it
// (stored only; the navigator reads it).
#include "platform/db/TDataSource.h"

#include <QPointer>

class SDataSource : public TDataSource {
    Q_OBJECT
public:
    explicit SDataSource(QObject* owner = nullptr);
    ~SDataSource() override;

    QObject* sNavigator() const { return m_navigator; }
    void setSNavigator(QObject* navigator) { m_navigator = navigator; }

private:
    QPointer<QObject> m_navigator;
};
