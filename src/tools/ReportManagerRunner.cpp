/*
 * Runs a stored report for the report manager. The library receives a table of plain function
 * pointers whose context is this object; its run entry calls the method run and turns exceptions
 * into a result code plus a text for lastError. The method run reads the design from the server,
 * binds a data source to the script for each dataset of the report, and then renders to a PDF
 * file, the printer or the preview.
 */
#include "tools/ReportManagerRunner.h"

#include "data/SClientDataSet.h"
#include "platform/core/Exception.h"
#include "platform/db/TField.h"
#include "platform/db/TParams.h"
#include "reports/ReportDataSource.h"
#include "reports/ReportPainter.h"
#include "reports/ReportRenderer.h"
#include "reports/ReportScript.h"
#include "reports/ReportStore.h"
#include "reports/TVxFrxDataSet.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <memory>
#include <vector>

namespace {

const char16_t* wide(const QString& text)
{
    // The pointer belongs to the string passed in, so it holds only while that string lives
    // unchanged.
    return reinterpret_cast<const char16_t*>(text.utf16());
}

} // namespace

ReportManagerRunner::ReportManagerRunner(TCustomRemoteServer* connection, TDataSet* mainDataSet, QString program,
                                         QWidget* parent)
    : m_connection(connection), m_mainDataSet(mainDataSet), m_program(std::move(program)), m_parent(parent)
{
    m_table.size = sizeof(TarvelReportRunner);
    // The table keeps this object's address, so the runner must stay alive and in place for as
    // long as the table is in use.
    m_table.context = this;
    m_table.run = [](void* context, const char16_t* program, int32_t number, int32_t mode, const char16_t* pdfPath) -> int32_t {
        auto* self = static_cast<ReportManagerRunner*>(context);
        self->m_lastError.clear();
        // No exception may cross into the calling library, so all are caught here: 0 means done,
        // and 1 means that the text is in m_lastError.
        try {
            self->run(program ? QString::fromUtf16(program) : QString(), number, mode,
                      pdfPath ? QString::fromUtf16(pdfPath) : QString());
            return 0;
        } catch (const Exception& e) {
            self->m_lastError = e.message();
        } catch (const std::exception& e) {
            self->m_lastError = QString::fromUtf8(e.what());
        } catch (...) {
            self->m_lastError = QStringLiteral("Error desconocido");
        }
        return 1;
    };
    // The text returned is valid until the next run, which clears m_lastError first.
    m_table.lastError = [](void* context) { return wide(static_cast<ReportManagerRunner*>(context)->m_lastError); };
}

void ReportManagerRunner::run(const QString& program, int number, int mode, const QString& pdfPath)
{
    SClientDataSet stored;
    stored.setName(QStringLiteral("CdsDRepo"));
    stored.setProviderName(QStringLiteral("DtsPDRepo"));
    stored.setRemoteServer(m_connection);
    stored.setCommandText(QStringLiteral("SELECT * FROM GN_DREPO WHERE UPPER(FOR_DREP) = UPPER(:FOR_DREP) ORDER BY RMT_DREP"));
    stored.params().paramByName(QStringLiteral("FOR_DREP")).setValue(program);
    stored.open();
    // The report may have been deleted since the caller listed it.
    if (!stored.locate(QStringLiteral("RMT_DREP"), number, {}))
        throw Exception(QStringLiteral("El reporte %1 del programa %2 ya no existe.").arg(number).arg(program));
    const reports::Report report = reports::ReportStore::load(stored.fieldByName(QStringLiteral("REP_PLAN"))->value().toByteArray());

    reports::ReportScript script(report);
    std::vector<std::unique_ptr<reports::ReportDataSource>> sources;
    // Blanks around the caller's program code and differences of case do not make it another
    // program.
    const bool ownProgram = program.trimmed().compare(m_program, Qt::CaseInsensitive) == 0;
    for (const reports::DataSetDef& def : report.dataSets) {
        if (!def.sql.trimmed().isEmpty()) {
            auto ds = std::make_unique<reports::TVxFrxDataSet>();
            ds->setName(def.name);
            ds->setDataBase(m_connection);
            ds->setSQL(def.sql);
            ds->setScript(&script);
            script.bind(def.name, ds.get());
            // The script was given a bare pointer; sources owns the datasets and keeps them until
            // the rendering below has ended.
            sources.push_back(std::move(ds));
        } else if (ownProgram && m_mainDataSet && m_mainDataSet->active()) {
            auto ds = std::make_unique<reports::TDataSetSource>(m_mainDataSet);
            script.bind(def.name, ds.get());
            sources.push_back(std::move(ds));
        } else if (!ownProgram) {
            // The main dataset holds this form's rows, which would be the wrong data for a report
            // made over another program's query.
            throw Exception(QStringLiteral("El reporte \"%1\" lee los datos consultados en el programa %2: ábralo desde ese programa.")
                                .arg(stored.fieldByName(QStringLiteral("NOM_DREP"))->asString(), program));
        } else {
            throw Exception(QStringLiteral("No Hay Datos Abiertos. Por Favor Abra el Query Haciendo QBE"));
        }
    }

    switch (mode) {
    case TARVEL_REPORT_PDF:
        reports::exportPdf(report, script, pdfPath);
        return;
    case TARVEL_REPORT_PRINT: {
        QPrinter printer(QPrinter::HighResolution);
        QPrintDialog dialog(&printer, m_parent);
        // Cancelling the dialog is no error, so the table's run answers 0.
        if (dialog.exec() != QDialog::Accepted)
            return;
        reports::PaintDeviceSink sink(&printer, false);
        reports::ReportRenderer(report, script).run(sink);
        return;
    }
    // Any mode other than PDF and print opens the preview.
    default: {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageLayout(reports::pageLayout(report.page));
        QPrintPreviewDialog preview(&printer, m_parent);
        QString failure;
        // The preview asks for painting again when its page settings change, so each request gets
        // a new sink and renderer.
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* p) {
            try {
                reports::PaintDeviceSink sink(p, false);
                reports::ReportRenderer(report, script).run(sink);
            } catch (const Exception& e) {
                // The error is kept rather than thrown through Qt's signal and event handling, and
                // raised once the preview has closed.
                failure = e.message();
            }
        });
        preview.exec();
        if (!failure.isEmpty())
            throw Exception(failure);
        return;
    }
    }
}
