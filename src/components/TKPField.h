#pragma once
// The lookup field: a speed button beside the edit control of a code field that carries
// the whole parametrization of one lookup (the list query, which of its columns go into
// which fields of which dataset, the dialog's title and column titles). Clicking it does
// nothing by itself: the form's click handler fills SQL for the current context and calls
// FBoAbrirLupa (TCaptura.h).
//
//     auto* lupa = new TKPField(panel);
//     lupa->setVariables({"COD_PROF", "NOM_PROF"});
//     lupa->setDestino({"COD_PROF", "NOM_PROF"});
//     lupa->setDataSet(QryBiZelcu);
//     lupa->setServidor(connection);
//     lupa->OnClick = [=] { lupa->setSQL({...}); FBoAbrirLupa(lupa); };
//
// With Validate set, Conectar_Eventos also checks values typed into the first destination
// field against the same list query, on the module-wide validation query QryValidaLupa.
#include "platform/core/TComponentRef.h"
#include "platform/ui/TSpeedButton.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class TClientDataSet;
class TCustomRemoteServer;
class TDataSet;
class TField;

class TKPField : public TSpeedButton {
    Q_OBJECT
public:
    explicit TKPField(QWidget* parent = nullptr);
    ~TKPField() override;

    const QStringList& variables() const { return m_variables; }
    void setVariables(const QStringList& lines) { m_variables = lines; }
    const QStringList& valores() const { return m_valores; }
    void setValores(const QStringList& lines) { m_valores = lines; }
    const QStringList& sql() const { return m_sql; }
    void setSQL(const QStringList& lines) { m_sql = lines; }
    const QStringList& destino() const { return m_destino; }
    void setDestino(const QStringList& lines) { m_destino = lines; }
    QString titulo() const { return m_titulo; }
    void setTitulo(const QString& title) { m_titulo = title; }
    const QStringList& titulos() const { return m_titulos; }
    void setTitulos(const QStringList& lines) { m_titulos = lines; }
    TDataSet* dataSet() const { return m_dataSet; }
    // Not owned: null once the dataset is destroyed.
    void setDataSet(TDataSet* dataSet);
    TCustomRemoteServer* servidor() const { return m_servidor; }
    void setServidor(TCustomRemoteServer* server);
    QString dataBaseName() const { return m_dataBaseName; }
    void setDataBaseName(const QString& name) { m_dataBaseName = name; }
    QString aliasField() const { return m_aliasField; }
    void setAliasField(const QString& alias) { m_aliasField = alias; }
    bool validate() const { return m_validate; }
    void setValidate(bool on) { m_validate = on; }
    bool abortOnError() const { return m_abortOnError; }
    void setAbortOnError(bool on) { m_abortOnError = on; }
    QString lookUpField() const { return m_lookUpField; }
    void setLookUpField(const QString& column) { m_lookUpField = column; }
    QString lookUpValue() const { return m_lookUpValue; }
    void setLookUpValue(const QString& value) { m_lookUpValue = value; }

    // Runs before each validation with the lookup field, so the application can reload SQL.
    std::function<void(TKPField*)> AssignSQL;

    static const QString kDefaultTitulo;

    // Clears SQL, Valores, Variables, Destino and Titulos.
    void Inicializar();

    // Takes LookUpValue from the LookUpField column of the current row of rows (empty when
    // LookUpField is empty); a missing column shows the parametrization error and leaves
    // that error as the value.
    void refreshLookUpValue(const TDataSet& rows);

    // Checks the parametrization for validation; every problem found is shown in an error
    // box, and any makes it false.
    bool checkParametrization() const;

    // Registers every lookup field with Validate set on the application's windows (or on
    // the given ones), so values typed into its first destination field are checked. A bad
    // parametrization or more validated lookup fields than kMaxLupas is shown, ends the
    // application and gives false.
    static bool Conectar_Eventos();
    static bool Conectar_Eventos(const QList<QWidget*>& forms);

    // The validation handler installed on the destination fields.
    static void validarCampo(TField* field);

    // The query on which validation statements run; whoever enables Validate sets it.
    static TClientDataSet* qryValidaLupa();
    static void setQryValidaLupa(TClientDataSet* query);

    // The registered lookup fields, 1 to numLupas(); the destination field's Tag holds the
    // index (raised by kTagPassThrough while a chosen value is assigned).
    static constexpr int kMaxLupas = 30;
    static constexpr int kTagPassThrough = 1000;
    static int numLupas();
    static TKPField* registrada(int index);

    // The name of the validation statement's parameter holding the typed value.
    static const QString kValorParam;

private:
    void runSavedCallbacks(TField* field) const;
    void validateTyped(TField* field);
    QString validationStatement() const;
    void hook(TField* field, int index);
    void forgetHooked();

    QStringList m_variables;
    QStringList m_valores;
    QStringList m_sql;
    QStringList m_destino;
    QString m_titulo;
    QStringList m_titulos;
    TComponentRef<TDataSet> m_dataSet;
    TComponentRef<TCustomRemoteServer> m_servidor;
    QString m_dataBaseName;
    QString m_aliasField;
    bool m_validate = false;
    bool m_abortOnError = false;
    QString m_lookUpField;
    QString m_lookUpValue;

    // The destination field's callbacks from before the validation handler took over; the
    // field goes with its dataset, and so does what was saved from it.
    std::function<void(TField*)> m_savedValidate;
    std::function<void(TField*)> m_savedChange;
    TField* m_hooked = nullptr;
    TComponentRef<TDataSet> m_hookedDataSet{[this] { forgetHooked(); }};
};
