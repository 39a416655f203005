#pragma once
// A data table for a companion (tarvel/CompanionData.h) that serves fixed text rows, or
// fails at the step a test names with the message it gives, as a provider would. It
// records what the companion asked, so a test sees the statement and the bound values.
#include "tarvel/CompanionData.h"

#include <QMap>
#include <QStringList>

class ScriptedCompanionData {
public:
    enum class FailAt { Nothing, Prepare, Open };

    ScriptedCompanionData(QStringList fieldNames, QList<QStringList> rows);

    void failAt(FailAt step, const QString& message);
    const TarvelCompanionData* data() const { return &m_table; }

    QString provider;
    QString commandText;
    QMap<QString, QString> bound;
    int openStatements = 0;

private:
    struct Call;
    TarvelCompanionData m_table{};
    QStringList m_fieldNames;
    QList<QStringList> m_rows;
    QStringList m_params;
    FailAt m_failAt = FailAt::Nothing;
    QString m_failure;
    QString m_lastError;
    QString m_valueText;
    bool m_open = false;
};
