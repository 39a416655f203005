// The master form's permission table: what the effective permissions P1..P9 of the session
// do to the navigators, the datasets, the form's own buttons and menus. The features'
// items follow their own enable rules (EnableRule), applied from here on.
#include "forms/master/TfrmFormaMaestro.h"

#include "audit/TKDatasetLog.h"
#include "audit/TKDatasetLogList.h"
#include "components/TKNavegador.h"
#include "forms/master/MasterFeatureHost.h"
#include "platform/db/TDataSource.h"
#include "platform/ui/TSpeedButton.h"
#include "session/TSessionContext.h"

#include <QAction>
#include <QScrollArea>

namespace {

const QList<TNavigateBtn> kMoveButtons{TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext,
                                       TNavigateBtn::nbLast};

void hidePostAndCancel(TDBNavigator* nav)
{
    TNavButtonSet v = nav->visibleButtons();
    v.remove(TNavigateBtn::nbPost);
    v.remove(TNavigateBtn::nbCancel);
    nav->setVisibleButtons(v);
}

} // namespace

void TfrmFormaMaestro::applyNavigatorPermissions(TDBNavigator* nav, bool p1, bool p2, bool p3, bool p4)
{
    TNavButtonSet visible = nav->visibleButtons();
    if (!p4) {
        for (TNavigateBtn b : kMoveButtons)
            visible.remove(b);
    }
    if (!p1) {
        if (nav->dataSource())
            nav->dataSource()->setAutoEdit(false);
        visible.remove(TNavigateBtn::nbEdit);
    }
    if (!p2)
        visible.remove(TNavigateBtn::nbInsert);
    if (!p3)
        visible.remove(TNavigateBtn::nbDelete);
    nav->setVisibleButtons(visible);
}

void TfrmFormaMaestro::applyPermissions()
{
    const UserPermissions& p = sessionContext().gPermisos;

    // Main navigator and buttons (effects 1 to 3); the QBE button and item follow the
    // consult letter by their rule (MasterQbeButton).
    applyNavigatorPermissions(m_nav, p.edit, p.insert, p.remove, p.consult);
    m_qbeEnabled = p.consult;
    for (const char* name : {"spbReporte", "spbPreview", "SpdBttnGraph", "SpdBttnReportes", "SpBAyuda",
                             "SpExportaExcel", "spAccessExport"})
        m_features->setItemEnabled(speedButton(QString::fromLatin1(name)), p.print);
    m_features->setItemEnabled(menuItem(QStringLiteral("Imprimir3")), p.print);
    m_features->setItemEnabled(menuItem(QStringLiteral("Imprimir1")), p.print);

    // Navigators of the record view (effect 4).
    for (TKNavegador* nav : m_scroll->findChildren<TKNavegador*>()) {
        if (nav->metaObject() != &TKNavegador::staticMetaObject)
            continue;
        try {
            applyNavigatorPermissions(nav, p.edit, p.insert, p.remove, p.consult);
            // From the data source: the navigator names no dataset while it is closed,
            // and the profile rows open only once a course record is shown.
            TDataSet* ds = nav->dataSource() ? nav->dataSource()->dataSet() : nullptr;
            if (!p.edit && !p.insert && !p.remove) {
                hidePostAndCancel(nav);
                if (ds)
                    ds->setReadOnly(true);
            }
            if (ds && !mainTableOf(ds).isEmpty())
                m_logList->add(ds);
        } catch (...) {
            // One navigator that cannot be set must not stop the others.
        }
    }

    // Effect 5.
    m_logList->setUsua(sessionContext().gStCodiUsua);

    // Effect 6.
    if (!p.edit && !p.insert && !p.remove) {
        hidePostAndCancel(m_nav);
        if (TDataSet* ds = m_dtsFrm->dataSet())
            ds->setReadOnly(true);
    }

    // Effect 7.
    menuItem(QStringLiteral("BorradoenGrupo1"))->setVisible(p.deleteByRecord || p.deleteGeneral);
    menuItem(QStringLiteral("LogRegistro1"))->setVisible(p.deleteByRecord);
    menuItem(QStringLiteral("LogGeneral1"))->setVisible(p.deleteGeneral);
    menuItem(QStringLiteral("ActualizacionenGrupo1"))->setVisible(p.updateByRecord || p.updateGeneral);
    menuItem(QStringLiteral("LogRegistro2"))->setVisible(p.updateByRecord);
    menuItem(QStringLiteral("LogGeneral2"))->setVisible(p.updateGeneral);

    // Effect 8.
    m_btnNavigator = m_nav->visibleButtons();
}
