#pragma once
// The course records data module: every dataset of the non-formal education program on
// the application-server connection of the course records form, and its business rules:
// new-record defaults and audit stamps, field validations, the checks before a course
// record or a profile row is posted, the profile rows proposed for a new course record,
// the display columns and the values of the printed course report.
//
//     auto* dtm = new TDtmBiZelcu(app);
//     dtm->QryBiZelcu()->setRemoteServer(connection);   // the form's SDCOMConnection
//     dtm->inicializar(dtm->QryBiZelcu(), s.gStCodiUsua, s.gStDriverDB);
//     dtm->OnHabilitarAdjuntos = [btn](bool on) { btn->setEnabled(on); };
//
// Display columns read per-company lists, division names, verifier names and attachment
// counts once and keep what was found while the course records stay open; a key that was
// not found is asked for again. Reopening or refreshing the course records drops them all
// (invalidarCache()); a change of a record's attachments drops its count
// (adjuntosCambiados(), also run when the module's own attachment datasets write).
//
// The module attaches its own handlers to the events of its datasets, fields and data
// sources; a form that needs one of those events must call the module's handler too.
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "data/SDataSource.h"
#include "data/TKDtmCliente.h"

#include <QHash>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class TField;

class TDtmBiZelcu : public TKDtmCliente {
    Q_OBJECT
public:
    explicit TDtmBiZelcu(QObject* owner = nullptr);
    ~TDtmBiZelcu() override;

    static QString mainStatement() { return QStringLiteral("SELECT * FROM BI_ZELCU"); }
    static QString mainProvider() { return QStringLiteral("DtsPBiZelcu"); }
    static QString mainTable() { return QStringLiteral("bi_zelcu"); }
    static QString profileStatement()
    {
        return QStringLiteral("SELECT * FROM BI_DTPNF WHERE COD_EMPR = :P_COD_EMPR AND RMT_ZELC = :P_RMT_ZELC AND "
                              "COD_EMPL = :P_COD_EMPL");
    }

    // The course records.
    SClientDataSet* QryBiZelcu() const { return m_qryBiZelcu; }
    SDataSource* DtsBiZelcu() const { return m_dtsBiZelcu; }
    // Profile rows of the current course record.
    SClientDataSet* QryBiDtpnf() const { return m_qryBiDtpnf; }
    SDataSource* DtsBiDtpnf() const { return m_dtsBiDtpnf; }
    SClientDataSet* QryBusEmpl() const { return m_qryBusEmpl; }
    SClientDataSet* QryBiModac() const { return m_qryBiModac; }
    SClientDataSet* QryDModac() const { return m_qryDModac; }
    SClientDataSet* QryAcTiprg() const { return m_qryAcTiprg; }
    SClientDataSet* QryAcRequi() const { return m_qryAcRequi; }
    SDataSource* DtsAcTiprg() const { return m_dtsAcTiprg; }
    SDataSource* DtsAcRequi() const { return m_dtsAcRequi; }
    SClientDataSet* QryPerfiles() const { return m_qryPerfiles; }
    SClientDataSet* QryEspec() const { return m_qryEspec; }
    SClientDataSet* QryNmContr() const { return m_qryNmContr; }
    SClientDataSet* QryNmContrSE() const { return m_qryNmContrSE; }
    SClientDataSet* QryBIDtpca() const { return m_qryBIDtpca; }
    SClientDataSet* QryAcPlant() const { return m_qryAcPlant; }
    SClientDataSet* QryAcRepla() const { return m_qryAcRepla; }
    SClientDataSet* QrySlParsl() const { return m_qrySlParsl; }
    SClientDataSet* QryBiEmple() const { return m_qryBiEmple; }
    SClientDataSet* QryGnPapai() const { return m_qryGnPapai; }
    SClientDataSet* QryPeConfi() const { return m_qryPeConfi; }
    SClientDataSet* QryValAdjun() const { return m_qryValAdjun; }
    SClientDataSet* QryGnEmpre() const { return m_qryGnEmpre; }
    SClientDataSet* QryGnUsuar() const { return m_qryGnUsuar; }
    SClientDataSet* QryGnRadju() const { return m_qryGnRadju; }
    SClientDataSet* QryGnAdjun() const { return m_qryGnAdjun; }
    SClientDataSet* QrySlArcon() const { return m_qrySlArcon; }
    SClientDataSet* QryGnPazol() const { return m_qryGnPazol; }

    bool gBoEdit = false;       // the current course record is being modified, not added
    QString gStSqlBiDtpnf;      // the profile statement restored before every reopening
    QString gsArcAux;           // course file load: file names and folders
    QString gSPhatMemorandos;
    QString gSPhatArchivos;
    // Set by the form's verification box when it fills the verifier itself; the verifier
    // check skips the contract lookup once and clears it.
    bool gBoVerificadorAuto = false;
    // The caption of the form's program panel, printed on the report.
    QString gStNomProg;

    // The form's attachment button follows this.
    std::function<void(bool enabled)> OnHabilitarAdjuntos;
    // Hands the profile dataset to the form's profile query-by-example button and
    // initialises it, before the profile rows are reopened.
    std::function<void(SClientDataSet* profiles)> OnPrepararQbePerfiles;

    // ---- Company and employee (TDtmBiZelcu.cpp) ----
    // The company's country code; 0 when it has none.
    qint16 ConsultarPaiEmpr();
    // The current company when the employee has an active contract there, otherwise the
    // company of the employee's contract found in any company (0 when none).
    int EmpresaOrigen(double pDbCodEmpl);
    // Forgets what the display columns read from the server.
    void invalidarCache();
    // The attachments stored under a record's ADJ_GUID, or under an attachment header
    // (RAD_CONT), changed: their count is read again.
    void adjuntosCambiados(const QVariant& guid);
    void adjuntosCambiadosEnGrupo(const QVariant& radCont);
    // The attachments of the current record of a course records dataset changed (through
    // the attachment button): its count is read again.
    void adjuntosDeRegistroCambiados(const TDataSet* ds);

    // ---- Course record events (TDtmBiZelcuCourseRules.cpp), attached at creation ----
    void qryBiZelcuNewRecord(TDataSet* ds);
    void qryBiZelcuAfterEdit(TDataSet* ds);
    void qryBiZelcuBeforePost(TDataSet* ds);
    void qryBiZelcuAfterPost(TDataSet* ds);
    void qryBiZelcuAfterOpen(TDataSet* ds);
    void qryBiZelcuAfterCancel(TDataSet* ds);
    void qryBiZelcuAfterScroll(TDataSet* ds);

    // ---- Display columns (TDtmBiZelcuDisplayColumns.cpp) ----
    void qryBiZelcuCalcFields(TDataSet* ds);
    // Writes the names of the political division codes (country, department,
    // municipality, locality) as texts into the named fields of the target.
    void LocalQuerys(const QVariantList& codes, TDataSet* target, const QStringList& fieldNames);

    // ---- Profile rows (TDtmBiZelcuProfiles.cpp) ----
    // Proposes the profile row of a newly added course record.
    void InsertarPerfiles();
    // Reopens the profile rows of the current course record.
    void AbrirDetalles();
    // Presence check of a profile row: false (with an error dialog) when the dataset is
    // inactive; the first missing key column raises its message.
    bool Validar_Nulos(TDataSet* ADataSet);
    // Handlers of the profile rows, attached at creation.
    void qryBiDtpnfNewRecord(TDataSet* ds);
    void qryBiDtpnfAfterEdit(TDataSet* ds);
    void qryBiDtpnfBeforePost(TDataSet* ds);
    void qryBiDtpnfCalcFields(TDataSet* ds);

    // ---- Report (TDtmBiZelcuReport.cpp) ----
    // The value of a report variable ("gStCodUsua", "gStNomProg", "gStRLEmpleado",
    // "gStCantAdjun"); empty for any other name.
    QVariant reportValue(const QString& name);
    // The report's texts of the time unit and of the yes/no columns.
    static QString unidadTiempoTexto(const QString& code);
    static QString siNoTexto(const QString& code);

private:
    struct Employee {
        QString nom, ape, inte;
    };

    // ---- Creation (TDtmBiZelcu.cpp) ----
    SClientDataSet* newDataSet(const QString& name, const QString& provider, const QString& sql = QString());
    void createCourseFields();
    void createProfileFields();
    void attachHandlers();
    qint16 company() const;
    static QDateTime now();
    void setHabilitarAdjuntos(bool on);

    // ---- Field validations (TDtmBiZelcuValidations.cpp) ----
    void validarModAcad(TField* f);
    void validarFecInic(TField* f);
    void validarFecTerm(TField* f);
    void validarCodEver(TField* f);
    void validarCodProf(TField* f);

    // ---- Display columns (TDtmBiZelcuDisplayColumns.cpp) ----
    void cargarListas();
    // Opens QryBiEmple on one employee; false when the company has no such employee.
    bool leerEmpleado(const QVariant& empresa, const QVariant& empleado);
    const Employee* empleado(double codigo);
    QString nombreModalidad(const QString& codigo);
    QString nombreVerificador(const QVariant& empresa, const QVariant& empleado);
    QStringList nombresDivision(const QVariantList& codes);
    // The number of files attached to a course record: under its ADJ_GUID when it has one,
    // otherwise under its key text (COD_EMPR_RMT_ZELC_COD_EMPL), as the attachment button
    // stores them.
    int cantidadAdjuntos(const TDataSet* ds);
    QString claveAdjuntos(const TDataSet* ds);
    std::optional<int> cabeceraPorLlave(const QString& keyText);
    int contarAdjuntosDeCabecera(int radCont);

    // ---- Profile rows (TDtmBiZelcuProfiles.cpp) ----
    void abrirPerfiles();
    QString nombreTemporal(const QString& sql, const QVariantList& values, const QString& field);
    void requisitoActual();

    SClientDataSet* m_qryBiZelcu = nullptr;
    SDataSource* m_dtsBiZelcu = nullptr;
    SClientDataSet* m_qryBiDtpnf = nullptr;
    SDataSource* m_dtsBiDtpnf = nullptr;
    SClientDataSet* m_qryBusEmpl = nullptr;
    SClientDataSet* m_qryBiModac = nullptr;
    SClientDataSet* m_qryDModac = nullptr;
    SClientDataSet* m_qryAcTiprg = nullptr;
    SClientDataSet* m_qryAcRequi = nullptr;
    SDataSource* m_dtsAcTiprg = nullptr;
    SDataSource* m_dtsAcRequi = nullptr;
    SClientDataSet* m_qryPerfiles = nullptr;
    SClientDataSet* m_qryEspec = nullptr;
    SClientDataSet* m_qryNmContr = nullptr;
    SClientDataSet* m_qryNmContrSE = nullptr;
    SClientDataSet* m_qryBIDtpca = nullptr;
    SClientDataSet* m_qryAcPlant = nullptr;
    SClientDataSet* m_qryAcRepla = nullptr;
    SClientDataSet* m_qrySlParsl = nullptr;
    SClientDataSet* m_qryBiEmple = nullptr;
    SClientDataSet* m_qryGnPapai = nullptr;
    SClientDataSet* m_qryPeConfi = nullptr;
    SClientDataSet* m_qryValAdjun = nullptr;
    SClientDataSet* m_qryGnEmpre = nullptr;
    SClientDataSet* m_qryGnUsuar = nullptr;
    SClientDataSet* m_qryGnRadju = nullptr;
    SClientDataSet* m_qryGnAdjun = nullptr;
    SClientDataSet* m_qrySlArcon = nullptr;
    SClientDataSet* m_qryGnPazol = nullptr;

    // What the display columns read, kept while the course records stay open.
    bool m_listsLoaded = false;
    qint16 m_listsCompany = -1;
    QHash<QString, QString> m_modalidades;     // MOD_ACAD -> NOM_MODI
    QHash<qint64, Employee> m_empleados;       // COD_EMPL -> names
    QHash<QString, QString> m_verificadores;   // "company|employee" -> name
    QHash<QString, QStringList> m_divisiones;  // "c|d|m|l" -> names
    struct AttachmentCount {
        int radCont = 0;
        int count = 0;
    };
    QHash<QString, AttachmentCount> m_adjuntos; // "G:" ADJ_GUID or "K:" key text -> header and count
    QHash<QString, QString> m_nombresPerfil;   // statement|values -> name
};
