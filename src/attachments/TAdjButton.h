#pragma once
// The attachment button: a flat 22 × 22 speed button bound to a dataset. Its glyph tells,
// record by record, whether the current record has attachments ("ADJB") or not ("ADJ"); a
// click opens the attachment manager (TFrmAdjuntar) for the current record; a record that
// still has attachments cannot be deleted; and where the document service keeps the files,
// the first upload writes the service's group identifier into the record's ADJ_GUID.
//
//     auto* adj = new TAdjButton(panel);
//     adj->setTable(u"BI_ZELCU"_s);
//     adj->setDataset(qryBiZelcu);          // hooks after-scroll, after-close, before-delete
//     adj->setRemoteServer(connection);     // the master form also hands over the session:
//     adj->setEmpresa(1); adj->setUsuario(u"TARVEL"_s); adj->setPrograma(u"KBiZelcu"_s); ...
//
// The record's key is its provider key fields in field order, their texts joined with "_"
// (AttachmentKey). The hooks chain to the handlers the dataset had: after-scroll and
// after-close run the previous handler first, before-delete runs it only when the record
// has no attachments. They are given back when the button is pointed at another dataset
// or destroyed.
#include "attachments/AttachmentKey.h"
#include "platform/core/TComponentRef.h"
#include "platform/db/TDataSet.h"
#include "platform/ui/TSpeedButton.h"

#include <QStringList>

class TCustomRemoteServer;
class TFrmAdjuntar;

class TAdjButton : public TSpeedButton {
    Q_OBJECT
public:
    explicit TAdjButton(QWidget* parent = nullptr);
    ~TAdjButton() override;

    QString table() const { return m_table; }
    void setTable(const QString& table);
    QString programa() const { return m_programa; }
    void setPrograma(const QString& program) { m_programa = program; }
    QStringList fieldsPrimary() const { return m_fieldsPrimary; }
    void setFieldsPrimary(const QStringList& lines) { m_fieldsPrimary = lines; }
    bool fieldsManual() const { return m_fieldsManual; }
    void setFieldsManual(bool on) { m_fieldsManual = on; }
    int empresa() const { return m_empresa; }
    void setEmpresa(int company) { m_empresa = company; }
    QString usuario() const { return m_usuario; }
    void setUsuario(const QString& user) { m_usuario = user; }
    QString tipoUsuario() const { return m_tipoUsuario; }
    void setTipoUsuario(const QString& type) { m_tipoUsuario = type; }
    int insertRight() const { return m_insert; }
    void setInsert(int right) { m_insert = right; }
    int updateRight() const { return m_update; }
    void setUpdate(int right) { m_update = right; }
    int deleteRight() const { return m_delete; }
    void setDelete(int right) { m_delete = right; }
    bool modAdjuntos() const { return m_modAdjuntos; }
    void setModAdjuntos(bool on) { m_modAdjuntos = on; }
    int tipoAlmacenamiento() const { return m_tipoAlmacenamiento; }
    void setTipoAlmacenamiento(int kind) { m_tipoAlmacenamiento = kind; }
    QString dataBaseOrigen() const { return m_dataBaseOrigen; }
    void setDataBaseOrigen(const QString& name) { m_dataBaseOrigen = name; }
    int maximoArchivos() const { return m_maximoArchivos; }
    void setMaximoArchivos(int maximum) { m_maximoArchivos = maximum; }
    QString filter() const { return m_filter; }
    void setFilter(const QString& filter) { m_filter = filter; }
    QString formatoFechaCR() const { return m_formatoFechaCR; }
    void setFormatoFechaCR(const QString& v) { m_formatoFechaCR = v; }
    QString formatoFechaBD() const { return m_formatoFechaBD; }
    void setFormatoFechaBD(const QString& v) { m_formatoFechaBD = v; }
    QString motorBD() const { return m_motorBD; }
    void setMotorBD(const QString& v) { m_motorBD = v; }
    QString sistema() const { return m_sistema; }
    void setSistema(const QString& v) { m_sistema = v; }

    TCustomRemoteServer* remoteServer() const;
    void setRemoteServer(TCustomRemoteServer* connection);
    TDataSet* dataset() const { return m_dataSet; }
    void setDataset(TDataSet* dataSet);

    // The key of the current record as the last scroll, check or click computed it.
    const AttachmentKey& key() const { return m_key; }
    // Whether the current record has attachments (the existence check).
    bool existenAdjuntos();
    // What a click does, raising its errors; a click reports them through UiErrors.
    void openManager();
    // "ADJB" when the record has attachments, "ADJ" otherwise.
    void setAttachmentsGlyph(bool any);

    // The host's click handler, run before the button acts (the course form hands over
    // the dataset, user and company there).
    std::function<void()> OnHostClick;
    // After the manager closed: the record's attachments may have changed.
    std::function<void()> OnAdjuntosCambiados;

private:
    void restoreHooks();
    void afterScroll(TDataSet* ds);
    void afterClose(TDataSet* ds);
    void beforeDelete(TDataSet* ds);
    // The key text of the current record (FieldsPrimary when FieldsManual is on).
    QString currentKeyText();
    bool hasGuidField() const;
    QString guidText() const;
    void configure(TFrmAdjuntar& manager) const;
    void writeBackGuid(TFrmAdjuntar& manager);

    QString m_table;
    QString m_programa;
    QStringList m_fieldsPrimary;
    bool m_fieldsManual = false;
    int m_empresa = 0;
    QString m_usuario;
    QString m_tipoUsuario;
    int m_insert = 0;
    int m_update = 0;
    int m_delete = 0;
    bool m_modAdjuntos = false;
    int m_tipoAlmacenamiento = 0;
    QString m_dataBaseOrigen;
    int m_maximoArchivos = 0;
    QString m_filter = QStringLiteral("Todos los archivos|*.*");
    QString m_formatoFechaCR;
    QString m_formatoFechaBD;
    QString m_motorBD;
    QString m_sistema;

    TComponentRef<TCustomRemoteServer> m_remoteServer;
    TComponentRef<TDataSet> m_dataSet;
    TDataSet::Event m_oldAfterScroll;
    TDataSet::Event m_oldAfterClose;
    TDataSet::Event m_oldBeforeDelete;
    AttachmentKey m_key;
};
