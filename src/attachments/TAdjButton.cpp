/*
 * Ties a button to a dataset's events and to short-lived attachment managers. setDataset saves the
 * dataset's handlers and puts its own in their place; from then on a scroll or a deletion on a
 * record builds a TFrmAdjuntar that is never shown and asks it whether attachments exist, while a
 * click builds one, configures it fully and runs it. The record key links them: it is computed
 * anew for each check or click or, in manual mode, comes from m_fieldsPrimary. After a first
 * upload to the document service, the group identifier is written into the record by a remote
 * statement.
 */
#include "attachments/TAdjButton.h"

#include "attachments/TFrmAdjuntar.h"
#include "data/TCustomRemoteServer.h"
#include "platform/core/Clock.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/db/TField.h"
#include "platform/remote/IAppServer.h"
#include "platform/ui/UiErrors.h"

TAdjButton::TAdjButton(QWidget* parent)
    : TSpeedButton(parent), m_dataSet([this] {
          m_oldAfterScroll = nullptr;
          m_oldAfterClose = nullptr;
          m_oldBeforeDelete = nullptr;
      })
{
    setFlat(true);
    setFixedSize(22, 22);
    loadGlyph(QStringLiteral("ADJ"), 2);
    setCursor(Qt::PointingHandCursor);
    OnClick = [this] {
        UiErrors::guard([this] {
            if (OnHostClick)
                OnHostClick();
            openManager();
        });
    };
}

TAdjButton::~TAdjButton()
{
    restoreHooks();
}

void TAdjButton::setTable(const QString& table)
{
    m_table = table.trimmed().toUpper();
}

TCustomRemoteServer* TAdjButton::remoteServer() const
{
    return m_remoteServer;
}

void TAdjButton::setRemoteServer(TCustomRemoteServer* connection)
{
    m_remoteServer = connection;
}

// Puts back the handlers as they were when setDataset ran, so the host must assign its own before
// binding the button. With no dataset left only the saved copies are dropped.
void TAdjButton::restoreHooks()
{
    if (m_dataSet) {
        m_dataSet->AfterScroll = m_oldAfterScroll;
        m_dataSet->AfterClose = m_oldAfterClose;
        m_dataSet->BeforeDelete = m_oldBeforeDelete;
    }
    m_oldAfterScroll = nullptr;
    m_oldAfterClose = nullptr;
    m_oldBeforeDelete = nullptr;
}

void TAdjButton::setDataset(TDataSet* dataSet)
{
    if (dataSet == m_dataSet)
        return;
    // Must come before m_dataSet changes, because restoreHooks writes to the dataset still held
    // there.
    restoreHooks();
    m_dataSet = dataSet;
    if (!dataSet)
        return;
    // Copied before the assignments below replace them; the new handlers call these copies.
    m_oldAfterScroll = dataSet->AfterScroll;
    m_oldAfterClose = dataSet->AfterClose;
    m_oldBeforeDelete = dataSet->BeforeDelete;
    dataSet->AfterScroll = [this](TDataSet* ds) { afterScroll(ds); };
    dataSet->AfterClose = [this](TDataSet* ds) { afterClose(ds); };
    dataSet->BeforeDelete = [this](TDataSet* ds) { beforeDelete(ds); };
}

void TAdjButton::setAttachmentsGlyph(bool any)
{
    loadGlyph(any ? QStringLiteral("ADJB") : QStringLiteral("ADJ"), 2);
}

bool TAdjButton::hasGuidField() const
{
    return m_dataSet && m_dataSet->findField(QStringLiteral("ADJ_GUID"));
}

// Empty for a missing dataset, a missing field or a null value alike, so callers test only for
// emptiness.
QString TAdjButton::guidText() const
{
    const TField* f = m_dataSet ? m_dataSet->findField(QStringLiteral("ADJ_GUID")) : nullptr;
    return f && !f->isNull() ? f->asString().trimmed() : QString();
}

QString TAdjButton::currentKeyText()
{
    if (m_fieldsManual) {
        // Lines are joined with a line break: "1" and "25" give a two-line key. Manual mode leaves
        // m_key untouched.
        const QString text = m_fieldsPrimary.join(QLatin1Char('\n')).trimmed();
        if (text.isEmpty()) {
            // Without a key no check can succeed, so the button is disabled as well as the error
            // raised.
            setEnabled(false);
            throw Exception(QStringLiteral("Error en AdjButton: Se encuentra Activa la Propiedad FieldsManual, Pero No Se ha Asignado "
                                           "la Propiedad FieldsPrimary.\rDebe Asignarla en el Evento AfterScroll del DataSet ")
                            + (m_dataSet ? m_dataSet->name() : QString()));
        }
        return text;
    }
    m_key = AttachmentKey::of(m_dataSet);
    return m_key.text;
}

bool TAdjButton::existenAdjuntos()
{
    if (!m_dataSet || !m_remoteServer)
        return false;
    const QString key = currentKeyText();
    // Serves the query alone and is never executed, so no window is built; only the properties
    // that the lookup needs are set.
    TFrmAdjuntar manager(parentWidget(), m_remoteServer);
    manager.setEmpresa(m_empresa);
    manager.setTabla(m_table);
    manager.setPrograma(m_programa);
    manager.setLlave(key);
    const bool guid = hasGuidField();
    if (guid)
        manager.setGUID(guidText());
    manager.GetSQLAdjuntos(guid);
    return manager.tieneAdjuntos();
}

void TAdjButton::afterScroll(TDataSet* ds)
{
    // The host's handler runs on an empty dataset too: it may clear what hangs on the record.
    if (m_oldAfterScroll)
        m_oldAfterScroll(ds);
    setAttachmentsGlyph(!ds->isEmpty() && existenAdjuntos());
}

void TAdjButton::afterClose(TDataSet* ds)
{
    if (m_oldAfterClose)
        m_oldAfterClose(ds);
    setAttachmentsGlyph(false);
}

void TAdjButton::beforeDelete(TDataSet* ds)
{
    // With no record there is nothing to check, and the previous handler is not run either.
    if (ds->isEmpty()) {
        setAttachmentsGlyph(false);
        return;
    }
    if (existenAdjuntos())
        throw Exception(QStringLiteral("Registro no puede ser eliminado. Existen archivos adjuntos asociados.!!!"));
    if (m_oldBeforeDelete)
        m_oldBeforeDelete(ds);
}

// The key is taken from m_fieldsPrimary and the null flag from m_key, so openManager must bring
// both up to date before calling this.
void TAdjButton::configure(TFrmAdjuntar& manager) const
{
    manager.setEmpresa(m_empresa);
    manager.setTabla(m_table);
    manager.setUsuario(m_usuario);
    manager.setPrograma(m_programa);
    manager.setLlave(m_fieldsPrimary.join(QLatin1Char('\n')).trimmed());
    manager.setTipoUsuario(m_tipoUsuario);
    manager.setInsert(m_insert);
    manager.setUpdate(m_update);
    manager.setDelete(m_delete);
    manager.setModAdjuntos(m_modAdjuntos);
    manager.setTipoAlmacenamiento(m_tipoAlmacenamiento);
    manager.setDataBaseOrigen(m_dataBaseOrigen);
    manager.setMaximoArchivos(m_maximoArchivos);
    manager.setFiltro(m_filter);
    manager.setLlaveNula(m_key.hasNull);
    manager.setNombreDataSet(m_dataSet ? m_dataSet->name() : QString());
}

void TAdjButton::openManager()
{
    if (!m_remoteServer)
        throw Exception(QStringLiteral("La propiedad Remoteserver no ha sido asignada..."));
    if (!m_dataSet)
        throw Exception(QStringLiteral("La propiedad Dataset no ha sido asignada..."));
    if (!m_dataSet->active() || m_dataSet->isEmpty())
        throw Exception(QStringLiteral("No ha seleccionado registros para asociar archivos..."));
    const TDataSetState state = m_dataSet->state();
    // A record being inserted has no settled key yet; the click is ignored without a message.
    if (state != TDataSetState::Browse && state != TDataSetState::Edit)
        return;
    if (m_table.isEmpty())
        throw Exception(QStringLiteral("No ha ingresado un valor para la propiedad Tabla..."));
    if (!m_fieldsManual) {
        m_key = AttachmentKey::of(m_dataSet);
        // Automatic mode keeps its key in the same property as manual mode, replacing what was
        // there, because configure reads it from there.
        m_fieldsPrimary = QStringList{m_key.text};
    } else {
        // Drops the key of an earlier automatic run, so that its null flag does not reach the
        // manager.
        m_key = AttachmentKey();
    }
    TFrmAdjuntar manager(window(), m_remoteServer);
    configure(manager);
    const bool guid = hasGuidField();
    if (guid)
        manager.setGUID(guidText());
    manager.GetSQLAdjuntos(guid);
    // The destructor notifies the host on every way out from here: the early return, the normal
    // end, and an exception from execute or writeBackGuid.
    struct Changed {
        const TAdjButton* b;
        ~Changed()
        {
            if (b->OnAdjuntosCambiados)
                b->OnAdjuntosCambiados();
        }
    } changed{this};
    manager.execute();
    if (!manager.Adjuntos()) {
        setAttachmentsGlyph(false);
        return;
    }
    setAttachmentsGlyph(true);
    // Needed only when the record had no identifier and the manager came back with one; a record
    // that already has its group is not updated.
    if (manager.documentMode() && guidText().isEmpty() && !manager.GUID().isEmpty())
        writeBackGuid(manager);
}

void TAdjButton::writeBackGuid(TFrmAdjuntar& manager)
{
    const AttachmentKey key = AttachmentKey::of(m_dataSet);
    QStringList conditions;
    // Both marks take the same name: COD_EMPR gives "COD_EMPR = :P_COD_EMPR", and several keys are
    // joined with AND.
    for (const QString& name : key.names)
        conditions << QStringLiteral("%1 = :P_%1").arg(name);
    const QString statement =
        QStringLiteral(" UPDATE %1 SET ADJ_GUID = :P_ADJ_GUID    , ACT_USUA = :P_ACT_USUA    , ACT_HORA = :P_ACT_HORA    , "
                       "ACT_ESTA = :P_ACT_ESTA  WHERE %2 ")
            .arg(m_table, conditions.join(QStringLiteral(" AND ")));
    // The statement comes first, then the values in the order their parameters appear in it: the
    // four SET values here, the key values after them.
    QVariantList values{statement, manager.GUID(), m_usuario, Clock::now(), QStringLiteral("M")};
    values += key.values;
    QVariantList args{QVariant(values), QVariant(QVariantList()), QVariant(QString())};
    m_dataSet->disableControls();
    struct Enable {
        TDataSet* ds;
        ~Enable() { ds->enableControls(); }
    } enable{m_dataSet};
    // Starts as a failure, so a call that raises ends in the same branch as one that answers a
    // non-zero code.
    int rc = -1;
    QString error;
    try {
        rc = var::toInt(m_remoteServer->appServer()->call(QStringLiteral("EjecutarSQL"), args));
        error = var::toString(args.value(2));
    } catch (const Exception& e) {
        error = e.message();
    }
    if (rc == 0) {
        // The statement went past the dataset, so it is reopened to read the new ADJ_GUID, and the
        // cursor is then put back by key.
        m_dataSet->close();
        m_dataSet->open();
        // A single key is passed as a plain value, several as a list matching the names joined
        // with semicolons.
        m_dataSet->locate(key.names.join(QLatin1Char(';')), key.values.size() == 1 ? key.values.first() : QVariant(key.values));
        return;
    }
    QStringList params;
    for (const QVariant& v : key.values)
        params << (var::isNullOrEmpty(v) ? QStringLiteral("NULL") : var::toString(v));
    // The record could not take the identifier, so nothing in it would lead to the uploaded files;
    // they are removed before the error is raised.
    manager.eliminarTodoSinPreguntar();
    setAttachmentsGlyph(false);
    throw Exception(QString::fromUtf8("Error Actualizando %1 : %2 \r\rSe eliminaron los Adjuntos Cargados.\rConsulta Ejecutada: <%3>\rADJ_GUID: %4\rParámetros: %5")
                        .arg(m_table, error, statement, manager.GUID(), params.join(QStringLiteral(" - "))));
}
