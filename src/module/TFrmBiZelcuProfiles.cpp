// The profile tab: the grid of the course record's profile rows, its navigator and its
// query by example.
#include "module/TFrmBiZelcu.h"

#include "components/TKNavegador.h"
#include "components/TKPField.h"
#include "components/TTarvelDBgrid.h"
#include "module/TDtmBiZelcu.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TParams.h"
#include "platform/ui/TColumn.h"
#include "platform/ui/TDBGridColumns.h"
#include "platform/ui/UiErrors.h"
#include "qbe/dialog/TKSDBQbe.h"
#include "session/TSessionContext.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// Builds the tab that shows and edits the profile rows, and supplies the values its query needs.
// Navigator, grid and query by example all work on the data module's one profile dataset, so they
// follow the same current row. A button in a grid cell leads to one of three hidden lookups, whose
// pick is written back into that row. When the query by example asks for parameters,
// KbeBiDtpnfSetupParametros fills them from the main record, which must be open by then.
QWidget* TFrmBiZelcu::buildProfileTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("TbShPerfiles"));
    auto* layout = new QVBoxLayout(tab);
    auto* bar = new QHBoxLayout;
    auto* nav = new TKNavegador(tab);
    nav->setObjectName(QStringLiteral("KNvgdrPerfiles"));
    bar->addWidget(nav);
    m_qbePerfiles = new TKSDBQbe(tab);
    m_qbePerfiles->setObjectName(QStringLiteral("KbeBiDtpnf"));
    m_qbePerfiles->setTag(1);
    bar->addWidget(m_qbePerfiles);
    bar->addStretch(1);
    layout->addLayout(bar);
    m_gridPerfiles = new TTarvelDBgrid(tab);
    m_gridPerfiles->setObjectName(QStringLiteral("DBGPerfiles"));
    struct ProfileColumn {
        const char* field;
        bool ellipsis;
        int width; // wide enough for the names the lookups bring
    };
    // The columns flagged true get an ellipsis button, and each of them needs a matching branch in
    // OnEditButtonClick below; a button without one would do nothing. The names beside the codes
    // have no button because the lookups fill them.
    const ProfileColumn cols[] = {{"DtfTipo", true, 150},      {"COD_REQU", true, 80},
                                  {"DtfNmbPerfil", false, 220}, {"COD_ESPE", true, 80},
                                  {"DtfNmbEspecificacion", false, 220}, {"PUN_REQU", false, 90},
                                  {"PUN_OBTE", false, 90}};
    for (const ProfileColumn& col : cols) {
        TColumn* c = m_gridPerfiles->columns()->add();
        c->setFieldName(QString::fromLatin1(col.field));
        c->setWidth(col.width);
        if (col.ellipsis)
            c->setButtonStyle(TColumn::ButtonStyle::Ellipsis);
    }
    layout->addWidget(m_gridPerfiles, 1);
    // Without a data module the widgets are still built but stay unbound, and the lookups further
    // down receive a null dataset.
    if (m_dtm) {
        nav->setDataSource(m_dtm->DtsBiDtpnf());
        m_gridPerfiles->setDataSource(m_dtm->DtsBiDtpnf());
        // The widths above are for the values; a title longer than that widens its column.
        m_gridPerfiles->columns()->setTitlesFit(true);
        m_qbePerfiles->setDataset(m_dtm->QryBiDtpnf());
        // Lets the data module hand over the profile dataset whenever the query has to be prepared
        // again. The dataset and tag are set before inicializar, so it starts from the current
        // ones.
        m_dtm->OnPrepararQbePerfiles = [this](SClientDataSet* profiles) {
            m_qbePerfiles->setDataset(profiles);
            m_qbePerfiles->setTag(1);
            m_qbePerfiles->inicializar(sessionContext().gBoUsuaAudi);
        };
    }
    m_qbePerfiles->setOnSetupParametros([this](TClientDataSet* profiles) { KbeBiDtpnfSetupParametros(profiles); });
    m_gridPerfiles->OnEditButtonClick = [this](TDBGrid* grid) {
        // The guard is needed because the requirement and specification handlers throw when the
        // row lacks the value they depend on.
        UiErrors::guard([this, grid] {
            TField* f = grid->selectedField();
            // Upper case makes the comparison independent of how the field is spelled, so DtfTipo
            // matches DTFTIPO. With no selected field the name is empty and no lookup opens.
            const QString name = f ? f->fieldName().toUpper() : QString();
            if (name == QLatin1String("COD_ESPE"))
                KPFldEspecificacionClick();
            else if (name == QLatin1String("DTFTIPO"))
                KPFldTipoClick();
            else if (name == QLatin1String("COD_REQU"))
                KPFldPerfilClick();
        });
    };
    // The profile lookups are reached from the grid's buttons only.
    TDataSet* profiles = m_dtm ? static_cast<TDataSet*>(m_dtm->QryBiDtpnf()) : nullptr;
    // Source and target lists pair up by position: COD_REGI goes to TIP_REGI and NOM_REGI to
    // DtfTipo. Hiding the widget does not stop it from working, since openLookup finds it by
    // object name among the form's children.
    addLookup(tab, QStringLiteral("KPFldTipo"), profiles, TKPField::kDefaultTitulo, {"COD_REGI", "NOM_REGI"},
              {"TIP_REGI", "DtfTipo"}, {"Tipo ", QString::fromUtf8("Descripción")})->hide();
    addLookup(tab, QStringLiteral("KPFldPerfil"), profiles, TKPField::kDefaultTitulo, {"cod_requ", "nom_requ"},
              {"cod_requ", "DtfNmbPerfil"}, {"Requisito", QString::fromUtf8("Descripción")})->hide();
    // The third title belongs to the tip_regi column, which is shown in the list but has no target
    // field.
    addLookup(tab, QStringLiteral("KPFldEspecificacion"), profiles, QStringLiteral("Detalle De Perfiles / Requisitos"),
              {"cod_espe", "nom_espe"}, {"COD_ESPE", "DtfNmbEspecificacion"},
              {"Detalle", QString::fromUtf8("Descripción Especificación"), "Tipo Registro"})->hide();
    return tab;
}

// Ties the profile query to the current main record. If either dataset is missing or the main one
// is closed, the parameters keep whatever they held.
void TFrmBiZelcu::KbeBiDtpnfSetupParametros(TClientDataSet* profiles)
{
    TClientDataSet* ds = mainData();
    if (!profiles || !ds || !ds->active())
        return;
    // A field absent from the main dataset gives an invalid QVariant instead of an error.
    const auto recordValue = [ds](const char* field) {
        TField* f = ds->findField(QString::fromLatin1(field));
        return f ? f->value() : QVariant();
    };
    // Company and record number are listed under two spellings, so the same code serves statements
    // using either one. For company 12, both cod_empr and P_COD_EMPR receive 12, converted to a
    // 16-bit integer.
    const std::pair<QStringList, QVariant> values[] = {
        {{QStringLiteral("cod_empr"), QStringLiteral("P_COD_EMPR")}, QVariant::fromValue(qint16(company().toInt()))},
        {{QStringLiteral("rmt_zelc"), QStringLiteral("P_RMT_ZELC")}, recordValue("RMT_ZELC")},
        {{QStringLiteral("P_COD_EMPL")}, recordValue("COD_EMPL")},
    };
    // Parameters the statement does not declare are skipped, so a name can be listed here without
    // every query having to use it.
    for (const auto& [names, value] : values)
        for (const QString& name : names)
            if (TParam* p = profiles->params().findParam(name))
                p->setValue(value);
}
