/*
 * Runs the four export commands of a master form: spreadsheet, database, text and XML. The
 * commands work on the main dataset, which is looked up again at each click, and the spreadsheet
 * one can switch to a registered detail or to the form's own export statement. Spreadsheet and
 * database go through the field dialog in runDialog, while text and XML ask for a file and write
 * at once. contribute must run first, since without a host there is no main dataset. Unusable
 * sources raise an Exception, but a stopped export ends in a plain message.
 */
#include "exports/ExportsFeature.h"

#include "exports/ExportFields.h"
#include "exports/ExportFile.h"
#include "exports/ExportProgress.h"
#include "exports/TFrmExcelex.h"
#include "exports/TextExport.h"
#include "features/MasterFormHost.h"
#include "platform/core/DialogService.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TFloatField.h"
#include "platform/ui/TSpeedButton.h"
#include "platform/ui/UiErrors.h"
#include "session/TSessionContext.h"

#include <QAction>
#include <QApplication>
#include <QWidget>

namespace {

// Override cursors are stacked in Qt, so each one set must be restored once; the destructor does
// it on exceptions too, and copying is barred because a copy would restore twice.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The form's export statement as it was before the click, back on every path.
class ExportSqlScope {
public:
    // Holds a reference to the access object, which therefore has to outlive the scope; the
    // statement text itself is copied here.
    explicit ExportSqlScope(const ExportsFormAccess& access) : m_access(access)
    {
        if (m_access.exportSql)
            m_saved = m_access.exportSql();
    }
    ~ExportSqlScope()
    {
        if (m_access.setExportSql)
            m_access.setExportSql(m_saved);
    }
    ExportSqlScope(const ExportSqlScope&) = delete;
    ExportSqlScope& operator=(const ExportSqlScope&) = delete;

    // Empties the statement for the rest of the click; the destructor puts the saved text back.
    void clear()
    {
        if (m_access.setExportSql)
            m_access.setExportSql(QString());
    }

private:
    const ExportsFormAccess& m_access;
    QString m_saved;
};

void reportStopped(const EExportStopped& e)
{
    DialogService::instance().messageBox(QString(), e.message(), MsgIcon::Information, MsgButtons::Ok);
}

} // namespace

ExportsFeature::ExportsFeature(ExportsFormAccess access) : m_access(std::move(access)) {}

ExportsFeature::~ExportsFeature() = default;

// A control that is not found, or is of another class, is left out without an error. All four need
// the Print permission; the two menu actions also need the dataset in Browse state, added to a
// copy of the rule so that the buttons' rule stays as it was.
void ExportsFeature::contribute(MasterFormHost& host)
{
    m_host = &host;
    const EnableRule print = EnableRule::needs(EnableRule::Permission::Print);
    if (auto* excel = qobject_cast<TSpeedButton*>(host.claim(QStringLiteral("SpExportaExcel"), print)))
        excel->OnClick = [this] { SpBExcelClick(); };
    if (auto* access = qobject_cast<TSpeedButton*>(host.claim(QStringLiteral("spAccessExport"), print)))
        access->OnClick = [this] { spAccessExportClick(); };
    const EnableRule browse = EnableRule(print).inStates({TDataSetState::Browse});
    if (auto* text = qobject_cast<QAction*>(host.claim(QStringLiteral("Texto1"), browse)))
        UiErrors::connect(text, &QAction::triggered, this, [this] { Texto1Click(); });
    if (auto* xml = qobject_cast<QAction*>(host.claim(QStringLiteral("MnuIExportXML"), browse)))
        UiErrors::connect(xml, &QAction::triggered, this, [this] { MnuIExportXMLClick(); });
}

// Null before contribute, without a main source, or when its dataset is not a TClientDataSet;
// callers have to check.
TClientDataSet* ExportsFeature::mainDataSet() const
{
    if (!m_host || !m_host->mainSource())
        return nullptr;
    return qobject_cast<TClientDataSet*>(m_host->mainSource()->dataSet());
}

std::unique_ptr<ExportProgress> ExportsFeature::makeProgress() const
{
    QWidget* parent = m_host ? m_host->form() : nullptr;
    if (m_progressFactory)
        return m_progressFactory(parent);
    return std::make_unique<ExportProgressWindows>(parent);
}

// Returns what the dialog's export returns, and false when the export was stopped. The dialog only
// borrows the progress object, so that object has to live until the export call is over. The hook
// comes after setProgress and before the dialog shows, so what it sets on the writers holds for
// this export.
bool ExportsFeature::runDialog(TDataSet* dataSet, bool spreadsheet)
{
    TFrmExcelex dlg(m_host ? m_host->form() : nullptr);
    const std::unique_ptr<ExportProgress> progress = makeProgress();
    dlg.setProgress(progress.get());
    if (m_dialogHook)
        m_dialogHook(dlg);
    const QString user = sessionContext().gStTipoUsuario;
    try {
        return spreadsheet ? dlg.PStGn_CamposExp(dataSet, user) : dlg.AccessExport(dataSet, user);
    } catch (const EExportStopped& e) {
        reportStopped(e);
        return false;
    }
}

// A null result has two meanings: with cancelled set the user backed out, otherwise there is no
// main dataset. Without registered details, or without a chooser, the main dataset is taken.
TDataSet* ExportsFeature::sourceForSpreadsheet(bool* cancelled)
{
    *cancelled = false;
    TClientDataSet* main = mainDataSet();
    const QList<ExportDetail> details = m_access.details ? m_access.details() : QList<ExportDetail>();
    if (details.isEmpty())
        return main;
    QStringList options{QStringLiteral("Exportación estándar")};
    for (const ExportDetail& d : details)
        options << d.titulo.trimmed();
    const int k = m_access.chooseOption ? m_access.chooseOption(QStringLiteral("Exportar a Excel"), options) : 0;
    if (k < 0) {
        *cancelled = true;
        return nullptr;
    }
    if (k == 0)
        return main;
    // Option 0 is the standard export, so the details are shifted by one: with two details there
    // are three options, and k = 2 picks details[1].
    const ExportDetail& entry = details[k - 1];
    TClientDataSet* detail = entry.dataSet;
    if (!detail)
        throw Exception(QStringLiteral("Debe establecer un dataset de detalle válido para exportar."));
    detail->close();
    detail->setCommandText(entry.sqlInicial);
    if (entry.onBeforeExport)
        entry.onBeforeExport();
    if (main) {
        // The callback may have opened the detail or changed its statement, so it is closed again
        // and its present text, not sqlInicial, receives the main conditions. The parameter values
        // follow the text they belong to and must be there before open.
        detail->close();
        detail->setCommandText(ExportSql::detailStatement(detail->commandText(), main->commandText()));
        detail->params().assignValues(main->params());
    }
    detail->open();
    return detail;
}

void ExportsFeature::SpBExcelClick()
{
    // Declared first so that the form's statement comes back however the click ends: cancelled,
    // failed or exported.
    ExportSqlScope sqlScope(m_access);
    bool cancelled = false;
    TDataSet* source = sourceForSpreadsheet(&cancelled);
    if (cancelled)
        return;
    // The export statement belongs to the main dataset. For a detail it is emptied before it is
    // read below, so the detail goes straight to the dialog with its own columns.
    if (source != mainDataSet())
        sqlScope.clear();
    if (!source)
        throw Exception(QStringLiteral("Debe establecer un dataset válido para exportar."));
    if (!source->active() || source->isEmpty())
        throw Exception(QStringLiteral("No ha seleccionado registros para Exportar."));
    const QString exportSql = m_access.exportSql ? m_access.exportSql() : QString();
    if (exportSql.trimmed().isEmpty()) {
        runDialog(source, true);
        return;
    }
    exportStatement(source);
}

// Opens the export dataset twice: first without rows, to learn and prepare its fields, then with
// the source's conditions to get the data. Failures, the binary field one included, leave with the
// "Error al Exportar a Excel: " prefix.
void ExportsFeature::exportStatement(TDataSet* source)
{
    auto* sourceCds = qobject_cast<TClientDataSet*>(source);
    TClientDataSet* cds = m_access.exportDataSet ? m_access.exportDataSet() : nullptr;
    if (!sourceCds || !cds)
        throw Exception(QStringLiteral("Debe establecer un dataset válido para exportar."));
    // Closes the dataset and drops its handler on every path, after the dialog has finished with
    // it.
    struct CloseAfter {
        TClientDataSet* ds;
        ~CloseAfter()
        {
            ds->close();
            ds->OnCalcFields = nullptr;
        }
    } closeAfter{cds};
    try {
        const QString exportSql = m_access.exportSql();
        {
            WaitCursor wait;
            // Fields, definitions and handler of an earlier export are dropped, so that open
            // builds the columns of this statement.
            cds->close();
            cds->clearFields();
            cds->fieldDefs().clear();
            cds->OnCalcFields = nullptr;
            cds->setName(sessionContext().gStNombProg);
            cds->setCommandText(ExportSql::exportStatement(exportSql, sourceCds->commandText(), true));
            ExportSql::copyByPosition(cds->params(), sourceCds->params());
            cds->open();
            for (const TField* f : cds->fields())
                if (f->dataType() == FieldType::Blob)
                    throw Exception(TscExcelExport::binaryFieldsMessage());
            // The order matters: the fields are made persistent so that they outlast the close,
            // and the level fields can be added only to a closed dataset with persistent fields.
            cds->makeFieldsPersistent();
            cds->close();
            ExportLevels::addLevelFields(*cds);
            if (ExportLevels::hasAllLevels(*cds))
                ExportLevels::computeLevels(*cds, m_access.levels ? m_access.levels() : nullptr);
            for (TField* f : cds->fields()) {
                if (f->fieldKind() != FieldKind::Data)
                    continue;
                // Data columns are matched by name, so each column of the statement must exist in
                // the source; one extra column stops the export. Label and visibility then follow
                // the main dataset.
                const TField* from = source->findField(f->fieldName());
                if (!from)
                    throw Exception(QStringLiteral(
                        "La estructura de Dataset de exportación no es igual al Dataset principal. Valide por favor."));
                f->setDisplayLabel(from->displayLabel());
                f->setVisible(from->visible());
                auto* to = dynamic_cast<TFloatField*>(f);
                const auto* src = dynamic_cast<const TFloatField*>(from);
                if (to && src) {
                    if (!src->displayFormat().isEmpty())
                        to->setDisplayFormat(src->displayFormat());
                    to->setCurrency(src->currency());
                }
            }
            // The real statement replaces the one without rows, and the parameters are copied
            // again for the new text.
            cds->setCommandText(ExportSql::exportStatement(exportSql, sourceCds->commandText(), false));
            ExportSql::copyByPosition(cds->params(), sourceCds->params());
            cds->open();
        }
        if (cds->isEmpty())
            throw Exception(QStringLiteral("No se han encontrado registros para exportar."));
        // Runs outside the block above, so the wait cursor is gone while the user chooses fields.
        // A stopped export is dealt with inside runDialog and does not get the prefix below.
        runDialog(cds, true);
    } catch (const EAbort&) {
        // Passed on unchanged; this handler stands before the general one so that an abort gets no
        // error text.
        throw;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Error al Exportar a Excel: ") + e.message());
    }
}

void ExportsFeature::spAccessExportClick()
{
    TClientDataSet* source = mainDataSet();
    if (!source)
        throw Exception(QStringLiteral("Debe establecer un dataset válido para exportar."));
    if (!source->active() || source->isEmpty())
        throw Exception(QStringLiteral("No ha seleccionado registros para Exportar."));
    runDialog(source, false);
}

void ExportsFeature::Texto1Click()
{
    TClientDataSet* source = mainDataSet();
    if (!source)
        throw Exception(QStringLiteral("Debe establecer un dataset válido para exportar."));
    FileRequest request;
    request.filter = QStringLiteral("Texto|*.txt");
    request.defaultExtension = QStringLiteral("txt");
    const std::optional<QString> file = DialogService::instance().saveFile(request);
    if (!file || file->isEmpty())
        return;
    const std::unique_ptr<ExportProgress> progress = makeProgress();
    // Set only after the file dialog has closed, so the user picks the file with the normal
    // cursor.
    WaitCursor wait;
    try {
        TextExport::writeText(*source, ExportFields::textFields(*source, sessionContext().gStTipoUsuario), *file,
                              progress.get());
    } catch (const EExportStopped& e) {
        reportStopped(e);
    }
}

void ExportsFeature::MnuIExportXMLClick()
{
    TClientDataSet* source = mainDataSet();
    if (!source)
        throw Exception(QStringLiteral("Debe establecer un dataset válido para exportar."));
    FileRequest request;
    request.filter = QStringLiteral("Archivos XML|*.xml");
    request.defaultExtension = QStringLiteral("xml");
    const std::optional<QString> file = DialogService::instance().saveFile(request);
    if (!file || file->isEmpty())
        return;
    WaitCursor wait;
    TextExport::writeXml(*source, *file);
}
