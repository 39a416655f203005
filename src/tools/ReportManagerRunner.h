#pragma once
// How the report manager (HwManRepo) runs a saved dynamic report: the report's stored design
// (GN_DREPO.REP_PLAN) through the report engine, to the preview, the printer or a PDF file.
// A dataset of the report with SQL of its own reads it through the server; one without
// (made over a program's query) reads the form's main dataset, when the report is of this
// program; a report of another program without data of its own is refused, naming that
// program.
//
//     ReportManagerRunner runner(connection, mainDataSet, u"KBiZelcu"_s, window);
//     library.mostrarPantalla(window, link.data(), program, runner.table());
#include "tarvel/HwManRepo.h"

#include <QPointer>
#include <QString>

class QWidget;
class TCustomRemoteServer;
class TDataSet;

class ReportManagerRunner {
public:
    ReportManagerRunner(TCustomRemoteServer* connection, TDataSet* mainDataSet, QString program, QWidget* parent);
    ReportManagerRunner(const ReportManagerRunner&) = delete;
    ReportManagerRunner& operator=(const ReportManagerRunner&) = delete;

    const TarvelReportRunner* table() const { return &m_table; }

    // Raises the engine's or the server's error.
    void run(const QString& program, int number, int mode, const QString& pdfPath);
    const QString& lastError() const { return m_lastError; }

private:
    TarvelReportRunner m_table{};
    TCustomRemoteServer* m_connection;
    TDataSet* m_mainDataSet;
    QString m_program;
    QPointer<QWidget> m_parent;
    QString m_lastError;
};
