/*
 * Turns four menu actions into group deletes and updates over the rows the main query selects. A
 * command checks the user's permission, takes the main dataset, asks for confirmation and then
 * either walks the rows under runRows() or hands one statement to ejecutarSql(). contribute() has
 * to run first, because the helpers work through the m_host it sets. The two updates share the
 * field descriptors in m_lista and work on copies of them. On success a command closes the
 * dataset, whose rows no longer match the server; a cancel or an error leaves it open.
 */
#include "groups/GroupCommandsFeature.h"

#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "dialogs/TFrmInfoP50.h"
#include "features/MasterFormHost.h"
#include "groups/TFrmGnUpdate.h"
#include "notes/TKNotas.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/ui/UiErrors.h"
#include "qbe/dialog/TKSDBQbe.h"
#include "session/TSessionContext.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

namespace {

// The wait cursor while the server works; the normal one on every way out.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack, so a copy would restore twice and pop a cursor set by
    // someone else.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The dataset's controls come back however the loop ends.
class ControlsDisabled {
public:
    explicit ControlsDisabled(TDataSet* ds) : m_ds(ds) { m_ds->disableControls(); }
    ~ControlsDisabled() { m_ds->enableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    TDataSet* m_ds;
};

QString rowName(TDataSet* ds)
{
    return QCoreApplication::translate("groups", "Registro %1").arg(ds->recNo());
}

} // namespace

void GroupCommandsFeature::contribute(MasterFormHost& host)
{
    m_host = &host;
    const EnableRule rule = EnableRule().inStates({TDataSetState::Browse}).withRecords();
    const std::pair<const char*, void (GroupCommandsFeature::*)()> items[] = {
        {"LogRegistro1", &GroupCommandsFeature::LogRegistro1Click},
        {"LogGeneral1", &GroupCommandsFeature::LogGeneral1Click},
        {"LogRegistro2", &GroupCommandsFeature::LogRegistro2Click},
        {"LogGeneral2", &GroupCommandsFeature::LogGeneral2Click},
    };
    for (const auto& [name, handler] : items) {
        auto* action = qobject_cast<QAction*>(host.claim(QString::fromLatin1(name), rule));
        // The init-capture copies the member pointer out of the structured binding, which lives
        // only for this pass of the loop, while the lambda runs at a later click.
        if (action)
            UiErrors::connect(action, &QAction::triggered, this, [this, handler = handler] { (this->*handler)(); });
    }
}

void GroupCommandsFeature::startUp(MasterFormStage stage)
{
    if (stage == MasterFormStage::DataReady)
        ensureLista();
}

// Throws both before contribute() has set the host and when the main source has no dataset, so the
// callers can use the pointer unchecked.
TDataSet* GroupCommandsFeature::mainDataSet() const
{
    TDataSet* ds = m_host ? m_host->mainSource()->dataSet() : nullptr;
    if (!ds)
        throw Exception(QCoreApplication::translate("groups", "El formulario no tiene una consulta principal."));
    return ds;
}

// A dataset bound to its own remote server gets its statement run there; anything else, including
// a dataset of another class, goes to the form's connection.
TCustomRemoteServer* GroupCommandsFeature::serverOf(TDataSet* dataSet) const
{
    if (auto* s = qobject_cast<SClientDataSet*>(dataSet); s && s->remoteServerComponent())
        return s->remoteServerComponent();
    return m_host->connection();
}

QString GroupCommandsFeature::title() const
{
    if (const auto* notes = m_host->form()->findChild<TKNotas*>(QStringLiteral("NotasTarvel")); notes && !notes->tituloForma().isEmpty())
        return notes->tituloForma();
    return QApplication::applicationDisplayName();
}

bool GroupCommandsFeature::upperCase() const
{
    const auto* qbe = m_host->form()->findChild<TKSDBQbe*>(QStringLiteral("DBQbe1"));
    return qbe && qbe->sqlUpperCase();
}

// A filled list is kept as it is, so later changes to the dataset's fields or to upperCase() do
// not reach it. Without a dataset it stays empty and the next call tries again.
void GroupCommandsFeature::ensureLista()
{
    if (!m_lista.isEmpty())
        return;
    TDataSet* ds = m_host ? m_host->mainSource()->dataSet() : nullptr;
    if (ds)
        PLsGn_GenerarEstructura(ds, m_lista, upperCase());
}

QVariant GroupCommandsFeature::serverDateTime(TCustomRemoteServer* server) const
{
    QVariantList none;
    return server->appServer()->call(QStringLiteral("BuscarFechaServidor"), none);
}

// The first element of input is the SQL and the rest are its parameter values in placeholder
// order. They travel as one argument; the third argument is the slot the server's error text is
// read back from. The callers take zero as success.
int GroupCommandsFeature::ejecutarSql(TCustomRemoteServer* server, const QVariantList& input, QString& error) const
{
    QVariantList args{QVariant(input), QVariant(QVariantList()), QString()};
    const int rc = var::toInt(server->appServer()->call(QStringLiteral("EjecutarSQL"), args));
    error = args.value(2).toString();
    return rc;
}

// A change count of zero means nothing waits to be sent, as with a dataset that applies by itself.
// applyUpdates(0) tolerates no error, so one refused row becomes an exception and ends the
// caller's loop.
void GroupCommandsFeature::applyPending(TDataSet* dataSet)
{
    auto* cds = qobject_cast<TClientDataSet*>(dataSet);
    if (!cds || cds->changeCount() == 0)
        return;
    if (cds->applyUpdates(0) > 0)
        throw EDatabaseError(QCoreApplication::translate("groups", "El servidor no aceptó el cambio del registro %1.").arg(dataSet->recNo()));
}

void GroupCommandsFeature::writeAuditLine(const QString& type, const QString& statement, const QVariant& when)
{
    try {
        SClientDataSet log;
        log.setRemoteServer(m_host->connection());
        log.setProviderName(QStringLiteral("DtsPTemporal"));
        log.setAutoApply(false);
        // The condition is false for every row, so the query brings the column layout without any
        // log lines and append() starts from an empty dataset.
        log.setCommandText(QStringLiteral("SELECT LOG_TIPO,LOG_USUA,LOG_FECH,LOG_TABL,LOG_REGI FROM GN_LOGBO WHERE 1 = 0"));
        log.open();
        log.append();
        log.fieldByName(QStringLiteral("LOG_TIPO"))->setAsString(type);
        log.fieldByName(QStringLiteral("LOG_USUA"))->setAsString(sessionContext().gStCodiUsua);
        log.fieldByName(QStringLiteral("LOG_FECH"))->setAsDateTime(var::toDateTime(when));
        log.fieldByName(QStringLiteral("LOG_TABL"))->setAsString(groups::auditTableName(statement, type));
        log.fieldByName(QStringLiteral("LOG_REGI"))->setAsString(statement);
        log.post();
        log.applyUpdates(-1);
        log.close();
    } catch (const Exception&) {
        // The operation itself is done; a summary line that cannot be written does not undo it.
    }
}

TFrmInfoP50* GroupCommandsFeature::progressWindow(int rows)
{
    // It stays on screen with the run's figures until the user leaves it ("&Salir").
    auto* info = new TFrmInfoP50(m_host->form());
    // Closing destroys the window, and the QPointer in m_lastProgress then turns null by itself.
    info->setAttribute(Qt::WA_DeleteOnClose);
    info->setShowOnInitialize(m_showProgress);
    m_lastProgress = info;
    info->Inicializar(rows, true);
    return info;
}

// Runs the loop with the controls disabled and finishes the progress window on each way out.
// Errors are thrown on, so the caller's ds->close() is skipped after a failure but runs when the
// user merely stops the loop.
void GroupCommandsFeature::runRows(TFrmInfoP50* info, TDataSet* ds, const std::function<void()>& loop)
{
    try {
        // Declared inside the try block, so the controls are enabled again before a handler
        // touches the window.
        ControlsDisabled disabled(ds);
        loop();
    } catch (const EAbort&) {
        info->Finalizar();
        throw;
    } catch (const Exception& e) {
        // The rows before stay changed; the window tells where the run stopped.
        info->UltimoError(e.message());
        info->Finalizar();
        throw;
    }
    info->Finalizar();
}

void GroupCommandsFeature::LogRegistro1Click()
{
    IDialogService& dialogs = DialogService::instance();
    if (!sessionContext().gPermisos.remove) {
        dialogs.messageBox(title(), QStringLiteral("Usuario No Tiene Permiso De Borrado"), MsgIcon::Warning, MsgButtons::Ok);
        return;
    }
    TDataSet* ds = mainDataSet();
    if (dialogs.messageBox(title(), QStringLiteral("Realmente Desea Borrar Toda La Selección ?"), MsgIcon::Confirmation,
                           MsgButtons::OkCancel)
        != MsgButton::Ok)
        return;
    TFrmInfoP50* info = progressWindow(ds->recordCount());
    runRows(info, ds, [&] {
        // The whole selection, whichever row was current; each delete passes the form's guard.
        ds->first();
        // There is no next(): a delete leaves the cursor on a remaining row, so the loop ends when
        // the dataset is empty.
        while (info->continuar()) {
            // An empty dataset may only mean that the fetched packet is used up. With 100 rows
            // loaded out of 250, the hundredth delete leads to another fetch, and the loop stops
            // when a fetch brings no rows.
            if (ds->isEmpty() && !(ds->moreToFetch() && ds->fetchNextPacket() > 0))
                break;
            info->NombreItemActual(rowName(ds));
            ds->deleteRecord();
            applyPending(ds);
            info->ItemActualTerminado();
        }
    });
    ds->close();
}

void GroupCommandsFeature::LogRegistro2Click()
{
    IDialogService& dialogs = DialogService::instance();
    if (!sessionContext().gPermisos.edit) {
        dialogs.messageBox(title(), QStringLiteral("Usuario No Tiene Permiso De Actualización en Grupo"), MsgIcon::Warning, MsgButtons::Ok);
        return;
    }
    TDataSet* ds = mainDataSet();
    ensureLista();
    // A copy, so values typed in the dialog do not stay in m_lista for the next run.
    QList<TArregloCampos> campos = m_lista;
    TFrmGnUpdate dlg(m_host->form());
    QString cambios;
    if (!dlg.FboGn_EstructurarCambios(campos, cambios, upperCase()))
        return;
    if (dialogs.messageBox(title(), QStringLiteral("Realmente Desea Actualizar Toda La Selección?"), MsgIcon::Confirmation,
                           MsgButtons::OkCancel)
        != MsgButton::Ok)
        return;
    // "OBS=uno,dos" gives OBS with "uno" and a second item without a field name, "dos", which the
    // check below rejects and quotes in its message.
    const QList<groups::ChangeItem> items = groups::splitChanges(cambios);
    // Every item names a field before any row changes: a value that held a comma comes
    // apart here, and half of it would otherwise be written into every row.
    QList<TField*> fields;
    for (const groups::ChangeItem& item : items) {
        TField* f = item.field.isEmpty() ? nullptr : ds->findField(item.field);
        if (!f)
            throw Exception(QCoreApplication::translate("groups", "No es posible actualizar registro por registro con \"%1\": "
                                                                  "cada cambio es CAMPO=valor y los valores no pueden contener comas.")
                                .arg(item.field.isEmpty() ? item.value : item.field));
        fields << f;
    }
    const bool upper = upperCase();
    TFrmInfoP50* info = progressWindow(ds->recordCount());
    runRows(info, ds, [&] {
        for (ds->first(); !ds->eof() && info->continuar(); ds->next()) {
            info->NombreItemActual(rowName(ds));
            ds->edit();
            for (int i = 0; i < items.size(); ++i)
                fields[i]->setAsString(upper && isTextType(fields[i]->dataType()) ? items[i].value.toUpper() : items[i].value);
            ds->post();
            applyPending(ds);
            info->ItemActualTerminado();
        }
    });
    ds->close();
}

void GroupCommandsFeature::LogGeneral1Click()
{
    IDialogService& dialogs = DialogService::instance();
    if (!sessionContext().gPermisos.remove) {
        dialogs.messageBox(title(), QStringLiteral("Usuario No Tiene Permiso De Borrado"), MsgIcon::Warning, MsgButtons::Ok);
        return;
    }
    TDataSet* ds = mainDataSet();
    const QString statement = groups::statementText(ds);
    // Raises the single-table error before requireWhere() tests the condition. Both run ahead of
    // the question, so the user is not asked to confirm a statement that will be refused.
    const QString sql = groups::GenerarSqlBorrado(statement).trimmed();
    groups::requireWhere(groups::analyse(statement));
    if (dialogs.messageBox(title(), QStringLiteral("Realmente Desea Borrar Toda La Selección?"), MsgIcon::Confirmation,
                           MsgButtons::YesNo)
        != MsgButton::Yes)
        return;
    TCustomRemoteServer* server = serverOf(ds);
    QVariant when;
    {
        WaitCursor wait;
        QString error;
        if (ejecutarSql(server, {sql}, error) != 0)
            throw Exception(QStringLiteral("Error al borrar los Registros seleccionados: \r") + error);
        when = serverDateTime(server);
        writeAuditLine(QStringLiteral("D"), sql, when);
    }
    ds->close();
}

void GroupCommandsFeature::LogGeneral2Click()
{
    IDialogService& dialogs = DialogService::instance();
    if (!sessionContext().gPermisos.edit) {
        dialogs.messageBox(title(), QStringLiteral("Usuario No Tiene Permiso De Actualización en Grupo"), MsgIcon::Warning, MsgButtons::Ok);
        return;
    }
    TDataSet* ds = mainDataSet();
    // Both checks on this result come before the dialog, so the user does not type values for a
    // statement that is going to be refused.
    const groups::MainStatement main = groups::analyse(groups::statementText(ds));
    if (!main.singleTable)
        throw Exception(QString::fromUtf8(groups::kSingleTableMessage));
    groups::requireWhere(main);
    ensureLista();
    QList<TArregloCampos> campos = m_lista;
    const QString user = sessionContext().gStCodiUsua;
    TFrmGnUpdate dlg(m_host->form());
    QString bloqueo;
    QString sql;
    QVariantList values;
    if (!dlg.FboGn_EstructurarUpdate(campos, bloqueo, upperCase(), user, sql, ds, values))
        return;
    sql = sql.trimmed();
    if (dialogs.messageBox(title(), QStringLiteral("Realmente Desea Actualizar Toda La Selección?"), MsgIcon::Confirmation,
                           MsgButtons::OkCancel)
        != MsgButton::Ok)
        return;
    QString error;
    try {
        WaitCursor wait;
        SDCOMConnection* connection = m_host->connection();
        // Read before the update because the same moment is both the bound ACT_HORA value and the
        // time of the log line.
        const QVariant when = serverDateTime(connection);
        // The typed values first (their placeholders come first), then the stamp's three.
        QVariantList input{sql};
        input << values << user << when << QStringLiteral("M");
        if (ejecutarSql(connection, input, error) != 0)
            throw Exception(QStringLiteral("Error al actualizar los Registros seleccionados: \r") + error);
        // The statement carries placeholders only: its values go into the line beside it.
        QString regi = sql;
        // Counts the values used so far and moves on only for a field that supplied one. With
        // NOMBRE blank, CIUDAD "Cali" and ZONA "4", values holds two entries: CIUDAD takes index 0
        // and ZONA index 1.
        int v = 0;
        for (const TArregloCampos& c : campos) {
            // These skips must stay in line with the ones that filled values, as in
            // groups::buildGroupUpdate(); a difference would print values beside the wrong names.
            if (v >= values.size() || c.valor.trimmed().isEmpty() || c.tipo.isEmpty())
                continue;
            regi += QStringLiteral("\r\nP_%1 = %2").arg(c.campo.trimmed(), var::toString(values[v++]));
        }
        writeAuditLine(QStringLiteral("E"), regi, when);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("No fue posible actualizar la selección: \r") + error + e.message());
    }
    ds->close();
}
