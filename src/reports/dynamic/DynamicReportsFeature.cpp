/*
 * Puts the create, delete, edit and run actions for saved reports on a master form. contribute
 * stores the host from which the actions take their connection, form and main dataset, so it has
 * to run before them. Each action hands its work as a lambda to onFirstRow, which moves the main
 * dataset to its first row and back, and the lambda opens a report window with values from the
 * session. Creating and deleting report their outcome through locals captured by reference.
 */
#include "reports/dynamic/DynamicReportsFeature.h"

#include "data/SDCOMConnection.h"
#include "features/MasterFormHost.h"
#include "platform/db/TDataSource.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TSpeedButton.h"
#include "reports/dynamic/TFrmEditarDRepo.h"
#include "reports/dynamic/TFrmEliminarDRepo.h"
#include "reports/dynamic/TFrmUDRepor.h"
#include "session/TSessionContext.h"

#include <QApplication>
#include <QWidget>

namespace {

int company()
{
    // toInt gives 0 when the text is not a whole number.
    return sessionContext().gStCodiEmpr.toInt();
}

} // namespace

void DynamicReportsFeature::contribute(MasterFormHost& host)
{
    m_host = &host;
    const EnableRule print = EnableRule::needs(EnableRule::Permission::Print).inStates({TDataSetState::Browse});
    if (auto* button = qobject_cast<TSpeedButton*>(host.claim(QStringLiteral("SpdBttnReportes"), print)))
        button->OnClick = [this] { insertar(); };
}

TDataSet* DynamicReportsFeature::mainData() const
{
    return m_host && m_host->mainSource() ? m_host->mainSource()->dataSet() : nullptr;
}

void DynamicReportsFeature::onFirstRow(const std::function<void()>& f)
{
    TDataSet* ds = mainData();
    // Without an open dataset there is no row to keep, so f runs directly and has to cope with a
    // null or closed mainData.
    if (!ds || !ds->active()) {
        f();
        return;
    }
    const TBookmark row = ds->bookmark();
    ds->disableControls();
    // The destructor also runs when f throws. It returns to the row before enabling the controls,
    // so they do not follow the jump. An invalid bookmark is skipped, but the controls are enabled
    // all the same.
    struct Restore {
        TDataSet* ds;
        TBookmark row;
        ~Restore()
        {
            if (ds->active() && ds->bookmarkValid(row))
                ds->gotoBookmark(row);
            ds->enableControls();
        }
    } restore{ds, row};
    ds->first();
    f();
}

bool DynamicReportsFeature::insertar()
{
    bool created = false;
    onFirstRow([&] {
        const TSessionContext& s = sessionContext();
        QWidget* form = m_host->form();
        TFrmUDRepor w(form);
        w.IniciarReporteDinamico(m_host->connection(), company(), mainData(), s.gBoUsuaAudi, form->windowTitle(),
                                 form->objectName(), s.gStCodiUsua, s.gStNombProg);
        // CargarCampos filters by the auditor flag that IniciarReporteDinamico stores, so it has
        // to come second.
        w.CargarCampos(mainData());
        ModalRunner::run(&w);
        created = w.CreoReporte();
    });
    return created;
}

bool DynamicReportsFeature::eliminar()
{
    bool deleted = false;
    onFirstRow([&] {
        const TSessionContext& s = sessionContext();
        QWidget* form = m_host->form();
        TFrmEliminarDRepo::EliminarReporteDinamico(m_host->connection(), company(), deleted, form->windowTitle(),
                                                   form->objectName(), QString(), s.gStCodiUsua, s.gStNombProg, form);
    });
    return deleted;
}

bool DynamicReportsFeature::editar()
{
    onFirstRow([&] {
        const TSessionContext& s = sessionContext();
        QWidget* form = m_host->form();
        TFrmEditarDRepo::EditarReporteDinamico(m_host->connection(), mainData(), form->windowTitle(), form->objectName(),
                                               s.gStCodiUsua, s.gStNombProg, company(), form);
    });
    return true;
}

void DynamicReportsFeature::abrir(int number)
{
    onFirstRow([&] {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        const TSessionContext& s = sessionContext();
        QWidget* form = m_host->form();
        TFrmUDRepor w(form);
        try {
            w.IniciarReporteDinamico(m_host->connection(), company(), mainData(), s.gBoUsuaAudi, form->windowTitle(),
                                     form->objectName(), s.gStCodiUsua, s.gStNombProg);
        } catch (...) {
            QApplication::restoreOverrideCursor();
            throw;
        }
        // The busy cursor covers only the preparation and is gone before the preview opens.
        QApplication::restoreOverrideCursor();
        w.AbrirReporteDinamico(number);
    });
}
