#pragma once
// One dataset offered by the spreadsheet export beside the main one: its title in the
// choice dialog, the command text it had when it was registered, and a callback run just
// before it is exported. The dataset is not owned.
#include "platform/db/TClientDataSet.h"

#include <QPointer>
#include <QString>
#include <functional>

class TKDatasetToExportItem {
public:
    using Notify = std::function<void(TKDatasetToExportItem*)>;

    QString titulo() const { return m_titulo; }
    void setTitulo(const QString& titulo) { m_titulo = titulo.trimmed(); }
    QString sqlInicial() const { return m_sqlInicial; }
    void setSqlInicial(const QString& sql) { m_sqlInicial = sql; }
    TClientDataSet* dataSet() const { return m_dataSet; }
    // Also captures the dataset's trimmed command text as the initial SQL.
    void setDataSet(TClientDataSet* dataSet);
    const Notify& onBeforeExport() const { return m_onBeforeExport; }
    void setOnBeforeExport(Notify callback) { m_onBeforeExport = std::move(callback); }

private:
    QString m_titulo;
    QString m_sqlInicial;
    QPointer<TClientDataSet> m_dataSet;
    Notify m_onBeforeExport;
};
