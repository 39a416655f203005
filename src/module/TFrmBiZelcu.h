#pragma once
// The course records form, the module's main window that the host docks. Over the master
// form it sets the program code, binds the master form to the course records data module
// (grid and query by example on QryBiZelcu) and points every dataset of the module at the
// master form's application-server connection DCOMCnction, configured from the session.
// Its record view (inside ScBFrm) holds the employee strip and the tabs "Datos Básicos",
// "Datos Adicionales", "Perfiles" and "Verificación"; the place labels follow the country
// of the current company; the record state, the study check boxes, the end-date check and
// the verification box keep the record consistent.
//
//     auto* frm = new TFrmBiZelcu(dtm);   // after sessionContext().applyLoad(...)
//     frm->FormCreate();                 // program session; throws what stopped it
//     frm->show();
#include "forms/master/TfrmFormaMaestro.h"
#include "module/CourseFormLabels.h"

#include <QPointer>
#include <memory>

class QGridLayout;
class QGroupBox;
class QLabel;
class QTabWidget;
class TAdjButton;
class SClientDataSet;
class TDBCheckBox;
class TField;
class TDBGrid;
class TDataSource;
class TDBCmbCodigoBox;
class TDBEdit;
class TDBMemo;
class TDBRadioGroup;
class TDtmBiZelcu;
class TKNavegador;
class TKPField;
class TKNotas;
class TKSDBQbe;
class TKsDivPol;
class TKsFecha;
class TKsInfoAyuda;
class TTarvelDBgrid;

class TFrmBiZelcu : public TfrmFormaMaestro {
    Q_OBJECT
public:
    explicit TFrmBiZelcu(TDtmBiZelcu* dtm, QWidget* parent = nullptr);
    ~TFrmBiZelcu() override;

    static QString programCode() { return QStringLiteral("KBiZelcu"); }
    static QString caption() { return QStringLiteral("GESTION ADMON. DE REC. HUMANOS - DovUdir - Educación No Formal"); }
    // The program codes whose locations the information help keys are given.
    static QString helpProgramCodes() { return QStringLiteral("\"KNmContr\",\"KBiModac\""); }

    TDtmBiZelcu* dtmBiZelcu() const { return m_dtm; }
    // The course records dataset's command text as designed.
    QString gStSQLQryBiZelcu() const { return m_gStSQLQryBiZelcu; }
    qint16 gSmPaiEmpr() const { return m_gSmPaiEmpr; }
    bool gBoGruEmpr() const { return m_gBoGruEmpr; }
    bool gBoMarVeri() const { return m_gBoMarVeri; }
    // COD_EMPL of the logged-in user's GN_USUAR row (0 without one).
    double userEmployee() const { return m_userEmployee; }
    // The program locations of the last company change (element 0 of the server's answer).
    QString programLocations() const { return m_programLocations; }
    const CourseFormLabels& placeLabels() const { return m_labels; }

    // ---- Record view (TFrmBiZelcuLayout.cpp and the tab files) ----
    QTabWidget* PgCtrlFrm() const { return m_tabs; }
    TDBEdit* DBEcod_empl() const { return m_dbeCodEmpl; }
    TDBEdit* DBEfec_inic() const { return m_dbeFecInic; }
    TDBEdit* DBEfec_term() const { return m_dbeFecTerm; }
    TKsFecha* KsFecha1() const { return m_ksFecha1; }
    TKsFecha* KsFecha2() const { return m_ksFecha2; }
    TDBCheckBox* DBCBActual() const { return m_dbcbActual; }
    TDBCheckBox* DBCBTermino() const { return m_dbcbTermino; }
    TDBCheckBox* DBCBVerifica() const { return m_dbcbVerifica; }
    QGroupBox* GrpBxVerificador() const { return m_grpVerificador; }
    TDBEdit* DBEEMP_ORVE() const { return m_dbeEmpOrve; }
    TDBEdit* DBECOD_EVER() const { return m_dbeCodEver; }
    TDBEdit* DBEDtfNmbVerficador() const { return m_dbeNmbVerificador; }
    TTarvelDBgrid* DBGPerfiles() const { return m_gridPerfiles; }
    TKsDivPol* KsDivPol1() const { return m_divPol; }
    // The attachment button of the course record (under "Visualización y/o Cargue Archivos:").
    TAdjButton* AdjButton1() const { return m_adjButton; }
    // The attachment button's click, before the button acts: while the record is being
    // edited or inserted it is given the dataset, the user and the company.
    void AdjButton1Click();
    // The information help keys of the labels "Identificación" and "Modalidad Académica".
    TKsInfoAyuda* KsInfoAyuda() const { return m_infoAyuda; }
    // The three place labels of "&Lugar curso" (department, municipality, locality).
    QLabel* placeLabel(int index) const { return m_placeLabels[index]; }

    // ---- Start-up (TFrmBiZelcu.cpp) ----
    // The form's start-up (its show handler): the main dataset, the program code and the
    // data module's initialisation, then the master form's start-up with the program
    // session, the start-up labels and the user's employee. Runs once; throws what stopped it.
    void FormCreate() override;
    QString CodiUsua() const;

    // ---- Company change (TFrmBiZelcuCompany.cpp) ----
    // The company selector's change: country labels, level names, the master form's
    // change, then the program locations, the company's lists and settings.
    void cmbEmpresaChange() override;
    void CambiarLabels();

    // ---- Record rules (TFrmBiZelcuRecordRules.cpp) ----
    void dtsFrmStateChange();
    void DBCBActualClick();
    void DBCBTerminoClick();
    void DBEfec_termExit();
    void DBGFrmEditButtonClick();
    void DBGFrmColExit();
    void DBGFrmKeyPress(QChar& key);
    // Index of the record grid's column bound to a field name (case-insensitive); -1 without.
    int NumCol(const QString& fieldName) const;

    // ---- Verification (TFrmBiZelcuVerifier.cpp) ----
    void DBCBVerificaClick();

    // ---- Lookups (TFrmBiZelcuLookups.cpp) ----
    // Each sets its statement for the current company and record, then opens the capture
    // dialog, only in the record states it belongs to.
    void KPFldCod_emplClick();
    void KPField2Click();
    void KPField1Click();
    void KPldCOD_EVERClick();
    void KPFldTipoClick();
    void KPFldPerfilClick();
    void KPFldEspecificacionClick();
    TKPField* lookup(const QString& name) const;
    // Opens a lookup's capture dialog; true when a row was accepted. Tests replace it.
    std::function<bool(TKPField*)> abrirLupa;
    // A text written as a quoted SQL literal, embedded quotes doubled.
    static QString quoted(const QString& text);

    // ---- Profiles (TFrmBiZelcuProfiles.cpp) ----
    // Before the profile query by example runs: the company and the current course record
    // (its number and employee) as the profile statement's parameters.
    void KbeBiDtpnfSetupParametros(TClientDataSet* profiles);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // ---- Start-up (TFrmBiZelcu.cpp) ----
    void buildGridColumns();
    void bindAttachmentButton();
    void hookDataSource();
    void readUserEmployee();
    // Opens a query of the form on a provider with its parameters (name, value).
    SClientDataSet* openQuery(const QString& provider, const QString& commandText,
                              const QList<QPair<QString, QVariant>>& params);
    bool editingRecord() const;
    TClientDataSet* mainData() const;

    // ---- Record view (TFrmBiZelcuLayout.cpp) ----
    void buildRecordView();
    static void pairLabelsWithBoxes(QWidget* view);
    QWidget* buildEmployeeStrip(QWidget* parent);
    QWidget* buildBasicTab();
    QWidget* buildStudyChecks(QWidget* parent);
    void addCourseDates(QWidget* tab, QGridLayout* g, int row);
    QWidget* buildAdditionalTab();
    TDBEdit* addEdit(QWidget* parent, const QString& name, const QString& field, int width = 0);

    // ---- Company change (TFrmBiZelcuCompany.cpp) ----
    // The steps of the company change before and after the master form's.
    void companyLabels();
    void companySettings();
    void initQbeOnDesignedStatement();
    void applyStartLabels();
    void applyLabels();
    void readProgramLocations();
    void readCompanySettings();

    // ---- Record rules (TFrmBiZelcuRecordRules.cpp) ----
    void setEndDateEnabled(bool enabled);

    // ---- Verification (TFrmBiZelcuVerifier.cpp) ----
    QWidget* buildVerificationTab();
    void applyVerifierLook();

    // ---- Lookups (TFrmBiZelcuLookups.cpp) ----
    TKPField* addLookup(QWidget* parent, const QString& name, TDataSet* dataSet, const QString& titulo,
                        const QStringList& variables, const QStringList& destino, const QStringList& titulos);
    void openLookup(const QString& name, const QStringList& sql);
    // Puts the profile rows into edit (or insert when empty) before a profile lookup.
    bool prepareProfileLookup();
    // The current company's code as the lookup statements write it.
    QString company() const;

    // ---- Profiles (TFrmBiZelcuProfiles.cpp) ----
    QWidget* buildProfileTab();

    QPointer<TDtmBiZelcu> m_dtm;
    QString m_gStSQLQryBiZelcu;
    bool m_created = false;

    qint16 m_gSmPaiEmpr = 0;
    bool m_gBoGruEmpr = false;
    bool m_gBoMarVeri = false;
    bool m_pwbTeno = false;
    double m_userEmployee = 0;
    QString m_programLocations;
    CourseFormLabels m_labels;
    std::function<void(TDataSource*)> m_prevStateChange;
    std::function<void(TDataSource*, TField*)> m_prevDataChange;
    std::function<void(TDBGrid*, QChar&)> m_prevKeyPress;

    QTabWidget* m_tabs = nullptr;
    TDBEdit* m_dbeCodEmpl = nullptr;
    TDBEdit* m_dbeFecInic = nullptr;
    TDBEdit* m_dbeFecTerm = nullptr;
    TKsFecha* m_ksFecha1 = nullptr;
    TKsFecha* m_ksFecha2 = nullptr;
    TDBCheckBox* m_dbcbActual = nullptr;
    TDBCheckBox* m_dbcbTermino = nullptr;
    TDBCheckBox* m_dbcbVerifica = nullptr;
    QGroupBox* m_grpVerificador = nullptr;
    TDBEdit* m_dbeEmpOrve = nullptr;
    TDBEdit* m_dbeCodEver = nullptr;
    TDBEdit* m_dbeNmbVerificador = nullptr;
    TTarvelDBgrid* m_gridPerfiles = nullptr;
    TKsDivPol* m_divPol = nullptr;
    TKsInfoAyuda* m_infoAyuda = nullptr;
    TKSDBQbe* m_qbePerfiles = nullptr;
    TKNotas* m_notasEmpleado = nullptr;
    TAdjButton* m_adjButton = nullptr;
    QLabel* m_placeLabels[3] = {nullptr, nullptr, nullptr};
};
