#pragma once
// The attachment manager "Archivos adjuntos": lists, adds, downloads, opens and deletes the
// files attached to one record of a host table, kept in the company's storage (database
// "A", shared directory "D", FTP "F"; web addresses "U") or in the document service.
//
// The attachment button creates it for one click or one check and frees it afterwards:
//
//     TFrmAdjuntar w(button, connection);
//     w.setEmpresa(1); w.setTabla(u"BI_ZELCU"_s); w.setPrograma(u"KBiZelcu"_s); w.setLlave(u"1_250_1001"_s); ...
//     w.GetSQLAdjuntos(hasGuidField);
//     w.execute();                      // shown modally (ModalRunner)
//     bool any = w.Adjuntos();
//
// Questions, messages and file dialogs go through the dialog service. Every row written is
// applied to the server at once; the server numbers headers (RAD_CONT) and files (ADJ_CONT).
// FTP_PASS is kept scrambled by the suite's general-parameters program; the program that
// knows its routine installs it (passwordUnscrambler), otherwise the value is used as stored.
#include "attachments/IAttachmentService.h"

#include <QDialog>
#include <QString>

#include <functional>

struct FtpSettings;
class QLabel;
class QPushButton;
class QStatusBar;
class QTabWidget;
class SClientDataSet;
class TClientDataSet;
class TCustomRemoteServer;
class TDataSet;
class TDataSource;
class TDBGrid;

class TFrmAdjuntar : public QDialog {
    Q_OBJECT
public:
    TFrmAdjuntar(QWidget* owner, TCustomRemoteServer* connection);
    ~TFrmAdjuntar() override;

    // ---- What the button hands over ----
    void setEmpresa(int company) { FEmpresa = company; }
    int empresa() const { return FEmpresa; }
    void setTabla(const QString& table) { FTabla = table; }
    void setUsuario(const QString& user) { FUsuario = user; }
    void setPrograma(const QString& program) { FPrograma = program; }
    void setLlave(const QString& key) { FLlave = key; }
    void setTipoUsuario(const QString& type) { FTipoUsuario = type; }
    void setInsert(int right) { FInsert = right; }
    void setUpdate(int right) { FUpdate = right; }
    void setDelete(int right) { FDelete = right; }
    void setModAdjuntos(bool on) { FModAdjuntos = on; }
    void setTipoAlmacenamiento(int kind) { FTipoAlmacenamiento = kind; }
    void setDataBaseOrigen(const QString& name) { FDataBaseOrigen = name; }
    void setMaximoArchivos(int maximum) { FMaximoArchivos = maximum; }
    void setFiltro(const QString& filter) { FFiltro = filter; }
    void setLlaveNula(bool on) { FLlaveNula = on; }
    void setNombreDataSet(const QString& name) { FNombreDataSet = name; }

    // ---- Public operations and properties ----
    // The company's service configuration, the document types and the header query; in
    // document-service mode also the record's list.
    void GetSQLAdjuntos(bool hostHasGuid);
    // Shows the window modally; the has-attachments flag is set when it returns.
    int execute();
    // The record has attachments, without showing anything (the button's existence check).
    bool tieneAdjuntos();
    // Deletes every stored file of the record and its rows ("Eliminar Todo" without asking:
    // the button's failed identifier write-back).
    void eliminarTodoSinPreguntar();
    // Deletes the record's detail rows and header, not the stored content.
    void BorrarTodo();

    QString URLService() const { return FURLService; }
    bool UseMTOM() const { return FUseMTOM; }
    bool UseGUID() const { return FUseGUID; }
    void setUseGUID(bool on) { FUseGUID = on; }
    QString GUID() const { return FGUID; }
    void setGUID(const QString& guid) { FGUID = guid; }
    bool Adjuntos() const { return FAdjuntos; }
    // Document-service mode: a service is configured and the host has ADJ_GUID.
    bool documentMode() const { return FUseMTOM && FUseGUID; }
    // "A", "F" or "D" (company storage), chosen when the window is shown.
    QString storageCode() const { return FTipo; }

    // Turns the stored FTP_PASS into the password (empty: the value as stored).
    static std::function<QString(const QString&)>& passwordUnscrambler();

    // ---- The buttons' actions ----
    void Adicionar();
    void Descargar();
    void DescargarTodo();
    void Abrir();
    void Eliminar();
    void EliminarTodo();

    // ---- Controls and datasets (for the host and tests) ----
    TDataSet* lista() const;
    SClientDataSet* qryGnRadju() const { return m_qryGnRadju; }
    SClientDataSet* qryGnAdjun() const { return m_qryGnAdjun; }
    SClientDataSet* qryAdjFile() const { return m_qryAdjFile; }
    TClientDataSet* cdsServicio() const { return m_cdsServicio; }
    QTabWidget* pages() const { return m_pages; }
    TDBGrid* grid() const { return m_grid; }
    TDBGrid* typesGrid() const { return m_gridTipos; }
    QPushButton* button(const QString& objectName) const;
    QStatusBar* statusBar() const { return m_status; }
    QString statusText(int panel) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildWindow();
    void bindAll(TCustomRemoteServer* connection);
    void readServiceConfiguration();
    void loadDocumentTypes();
    void prepareHeaderQuery();
    void readCompanyParameters();
    void prepareShowing();
    void prepareCompanyStorage();
    void openHeaderAndDetails();
    void openDetails();
    void closeLists();
    void refreshButtons();
    void setListButtonsEnabled(bool on);

    void loadServiceList();
    void serviceRowChanged();
    void addToService(int documentType);
    void showTypes();
    void showList();
    void addChosenType();

    void auditorCheck();
    void maximumCheck(int listed);
    void checkChosenFile(const QString& path);
    QString storedNameOf(int radCont, int adjCont) const;
    QString companyFolderPath() const;
    FtpSettings ftpSettings() const;
    void storeContent(const QString& path, int radCont, int adjCont);
    void fetchContent(const QString& path);
    void removeStoredContent();
    // Eliminar on the current row; true when the row was deleted.
    bool eliminarActual(bool ask);
    void saveAddressCorrection();
    void openAddress(const QString& address);
    QString currentName() const;
    QString currentType() const;
    int currentNumber(const char* field) const;
    void showError(const QString& text);
    QString title() const;

    // Handed in.
    int FEmpresa = 0;
    QString FTabla;
    QString FUsuario;
    QString FPrograma;
    QString FLlave;
    QString FTipoUsuario;
    int FInsert = 0;
    int FUpdate = 0;
    int FDelete = 0;
    bool FModAdjuntos = false;
    int FTipoAlmacenamiento = 0;
    QString FDataBaseOrigen;
    int FMaximoArchivos = 0;
    QString FFiltro = QStringLiteral("Todos los archivos|*.*");
    bool FLlaveNula = false;
    QString FNombreDataSet;

    // Kept by the window.
    QString FTipo;
    int FModo = 0;
    QString FURLService;
    bool FUseMTOM = false;
    bool FUseGUID = false;
    QString FGUID;
    bool FAdjuntos = false;
    bool FGestionExterna = false;
    bool FAdicionando = false;
    bool m_canWrite = true;
    bool m_storageReady = true;
    bool m_serviceListed = false;
    bool m_built = false;

    // Company parameters.
    QString m_arcPhat;
    int m_pesArch = 0;

    SClientDataSet* m_qryGnRadju;
    SClientDataSet* m_qryGnAdjun;
    SClientDataSet* m_qryAdjFile;
    SClientDataSet* m_qryParams;
    SClientDataSet* m_qryTemporal;
    SClientDataSet* m_qryTipos;
    TClientDataSet* m_cdsServicio;
    TDataSource* m_dtsLista;
    TDataSource* m_dtsTipos;

    QTabWidget* m_pages = nullptr;
    QWidget* m_listPage = nullptr;
    QWidget* m_typesPage = nullptr;
    TDBGrid* m_grid = nullptr;
    TDBGrid* m_gridTipos = nullptr;
    QStatusBar* m_status = nullptr;
    QLabel* m_panel0 = nullptr;
    QLabel* m_panel1 = nullptr;
};
