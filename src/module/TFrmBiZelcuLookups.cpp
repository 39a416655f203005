// The seven lookups of the form: how each is made, and the statement each sets for the
// current company and record before its capture dialog opens.
#include "module/TFrmBiZelcu.h"
#include "module/TFrmBiZelcu_p.h"

#include "components/TCaptura.h"
#include "components/TKPField.h"
#include "data/SDCOMConnection.h"
#include "module/TDtmBiZelcu.h"
#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/ui/UiErrors.h"
#include "session/TSessionContext.h"

#include <QHash>

using namespace courseform;

// Creates the form's lookup fields and answers their clicks. addLookup gives each field a click
// handler chosen by its object name; that handler checks whether the lookup may run now, builds
// its SELECT and hands it to openLookup, which finds the field again by the same name. Lookups on
// the main record depend on that record's state, while the three profile lookups go through
// prepareProfileLookup, which first puts a profile row into edit. Profile picks follow an order: a
// requirement needs a record type, and a specification needs a requirement.
TKPField* TFrmBiZelcu::addLookup(QWidget* parent, const QString& name, TDataSet* dataSet, const QString& titulo,
                                 const QStringList& variables, const QStringList& destino, const QStringList& titulos)
{
    auto* lupa = new TKPField(parent);
    lupa->setObjectName(name);
    lupa->setDataSet(dataSet);
    lupa->setServidor(DCOMCnction());
    lupa->setTitulo(titulo);
    lupa->setVariables(variables);
    lupa->setDestino(destino);
    lupa->setTitulos(titulos);
    static const QHash<QString, void (TFrmBiZelcu::*)()> handlers{
        {QStringLiteral("KPFldCod_empl"), &TFrmBiZelcu::KPFldCod_emplClick},
        {QStringLiteral("KPField2"), &TFrmBiZelcu::KPField2Click},
        {QStringLiteral("KPField1"), &TFrmBiZelcu::KPField1Click},
        {QStringLiteral("KPldCOD_EVER"), &TFrmBiZelcu::KPldCOD_EVERClick},
        {QStringLiteral("KPFldTipo"), &TFrmBiZelcu::KPFldTipoClick},
        {QStringLiteral("KPFldPerfil"), &TFrmBiZelcu::KPFldPerfilClick},
        {QStringLiteral("KPFldEspecificacion"), &TFrmBiZelcu::KPFldEspecificacionClick},
    };
    // The name must be one of the keys above. For another name QHash::value returns a null member
    // pointer, and the click would call through it.
    const auto handler = handlers.value(name);
    lupa->OnClick = [this, handler] { UiErrors::guard([this, handler] { (this->*handler)(); }); };
    return lupa;
}

TKPField* TFrmBiZelcu::lookup(const QString& name) const { return findChild<TKPField*>(name); }

// Turns text into an SQL string literal by doubling inner quotes before adding the outer ones, so
// O'Neil becomes 'O''Neil'.
QString TFrmBiZelcu::quoted(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// Going through an integer leaves plain digits, so the statements can append the result without
// quotes; a code that does not parse becomes 0.
QString TFrmBiZelcu::company() const { return QString::number(sessionContext().gStCodiEmpr.toInt()); }

// The name must match one given to addLookup, because the field found is used without a null
// check. The SQL is set before opening, and abrirLupa, when assigned, replaces the form's own way
// of opening the lookup.
void TFrmBiZelcu::openLookup(const QString& name, const QStringList& sql)
{
    TKPField* lupa = lookup(name);
    lupa->setSQL(sql);
    if (abrirLupa)
        abrirLupa(lupa);
    else
        FBoAbrirLupa(lupa);
}

// Runs only while a record is being inserted, in step with dtsFrmStateChange, which enables the
// employee code box in that state alone.
void TFrmBiZelcu::KPFldCod_emplClick()
{
    TClientDataSet* ds = mainData();
    if (!ds || ds->state() != TDataSetState::Insert)
        return;
    openLookup(QStringLiteral("KPFldCod_empl"),
               {QStringLiteral("select cod_empl,nom_empl,ape_empl,cod_inte "), QStringLiteral("from bi_emple where cod_empr = ") + company()});
}

void TFrmBiZelcu::KPField2Click()
{
    if (!editingRecord())
        return;
    openLookup(QStringLiteral("KPField2"), {QStringLiteral(" SELECT COD_MODI, NOM_MODI FROM BI_MODAC "),
                                            QStringLiteral(" WHERE COD_EMPR=") + company(), QStringLiteral(" AND TIP_EDUC = 'N'")});
}

// Offers only the programmes of the modality already on the record: with MOD_ACAD equal to X1 the
// statement ends in COD_MODI = 'X1'. A missing field becomes an empty literal, which keeps the SQL
// well formed.
void TFrmBiZelcu::KPField1Click()
{
    if (!editingRecord())
        return;
    TField* modality = mainData()->findField(QStringLiteral("MOD_ACAD"));
    openLookup(QStringLiteral("KPField1"),
               {QStringLiteral(" SELECT COD_PROF,NOM_PROF FROM BI_DMODA "), QStringLiteral(" WHERE COD_EMPR = ") + company(),
                QStringLiteral(" AND TIP_EDUC = 'N' AND COD_MODI = ") + quoted(modality ? modality->asString() : QString())});
}

// DISTINCT lists an employee once even when several active contracts match the join.
void TFrmBiZelcu::KPldCOD_EVERClick()
{
    if (!editingRecord())
        return;
    QStringList sql{QStringLiteral("SELECT DISTINCT A.COD_EMPR, A.COD_EMPL, B.NOM_EMPL, B.APE_EMPL FROM NM_CONTR A, BI_EMPLE B   "
                                   "WHERE A.COD_EMPR = B.COD_EMPR   AND A.COD_EMPL = B.COD_EMPL   AND A.IND_ACTI = 'A'")};
    // With m_gBoGruEmpr set the list spans companies, which is why COD_EMPR is also selected and
    // copied to EMP_ORVE along with the employee code. The added condition can start with AND
    // because the base statement already has its WHERE.
    if (!m_gBoGruEmpr)
        sql << QStringLiteral(" AND A.COD_EMPR = ") + company();
    openLookup(QStringLiteral("KPldCOD_EVER"), sql);
}

// Returns true only when the profile dataset is open and has a row in an edit state, ready to
// receive the pick. It refuses while the main record is being edited, so that has to be posted or
// cancelled first.
bool TFrmBiZelcu::prepareProfileLookup()
{
    if (editingRecord() || !m_dtm)
        return false;
    TClientDataSet* profiles = m_dtm->QryBiDtpnf();
    if (!profiles->active())
        return false;
    // An edit already under way is kept as it is. Otherwise an empty set gets a new row, since
    // there is none to edit, and a filled one has its current row put into edit.
    if (!isEditState(profiles)) {
        if (profiles->isEmpty())
            profiles->insert();
        else
            profiles->edit();
    }
    return true;
}

void TFrmBiZelcu::KPFldTipoClick()
{
    if (!prepareProfileLookup())
        return;
    openLookup(QStringLiteral("KPFldTipo"),
               {QStringLiteral("select COD_REGI,NOM_REGI from AC_TIPRG          "), QStringLiteral("where  COD_EMPR = ") + company(),
                QStringLiteral("  and  TIP_ESTA = 'A'"), QStringLiteral("and    TIP_APLI = 'AC'")});
}

void TFrmBiZelcu::KPFldPerfilClick()
{
    if (!prepareProfileLookup())
        return;
    // TIP_REGI is filled by the KPFldTipo lookup and filters the statement below, so a blank type
    // stops here with a message instead of opening an empty list.
    TField* type = m_dtm->QryBiDtpnf()->findField(QStringLiteral("TIP_REGI"));
    if (!type || type->asString().trimmed().isEmpty())
        throw Exception(QStringLiteral("No Existe Tipo de Registro Para Seleccionar Requisitos!!!"));
    openLookup(QStringLiteral("KPFldPerfil"),
               {QStringLiteral("select cod_requ,nom_requ from AC_REQUI          "), QStringLiteral("where  COD_EMPR = ") + company(),
                QStringLiteral("  and  TIP_ESTA = 'A'"), QStringLiteral(" and    TIP_APLI = 'AC'"),
                QStringLiteral(" and    TIP_REGI = ") + quoted(type->asString())});
}

void TFrmBiZelcu::KPFldEspecificacionClick()
{
    if (!prepareProfileLookup())
        return;
    // The row is already in edit at this point, and COD_REQU comes from the KPFldPerfil lookup, so
    // that one has to be used first.
    TField* requirement = m_dtm->QryBiDtpnf()->findField(QStringLiteral("COD_REQU"));
    if (!requirement || requirement->asString().trimmed().isEmpty())
        throw Exception(QStringLiteral("Perfil / Requisito No Existe. Seleccione uno para Continuar!!!"));
    // The join keeps a specification only when its requirement is active too. Three columns are
    // selected to match the lookup's three titles, though only the code and name are copied to the
    // row.
    openLookup(QStringLiteral("KPFldEspecificacion"),
               {QStringLiteral("select b.cod_espe,b.nom_espe,b.tip_regi "), QStringLiteral("from   ac_requi a,ac_espec b            "),
                QStringLiteral("where  a.cod_empr = b.cod_empr          "), QStringLiteral("and    a.cod_requ = b.cod_requ          "),
                QStringLiteral("and    a.tip_apli = b.tip_apli          "), QStringLiteral("and    a.tip_regi = b.tip_regi          "),
                QStringLiteral("and    a.TIP_ESTA = 'A'"), QStringLiteral("and    b.TIP_ESTA = 'A'"),
                QStringLiteral("and    a.tip_apli =  'AC'"), QStringLiteral("and    b.tip_regi <> 'S'"),
                QStringLiteral("and    a.cod_empr =  ") + company(), QStringLiteral("and    a.cod_requ =  ") + requirement->asString()});
}
