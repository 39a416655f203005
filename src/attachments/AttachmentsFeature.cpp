/*
 * Passes the session's values to the attachment buttons found under the form. Two things must come
 * first: contribute, which supplies the host, and the SessionReady stage. No list of buttons is
 * kept; each pass searches the form again, so calling applySession once more reaches buttons added
 * since.
 */
#include "attachments/AttachmentsFeature.h"

#include "attachments/TAdjButton.h"
#include "data/SDCOMConnection.h"
#include "features/MasterFormHost.h"
#include "session/TSessionContext.h"

#include <QWidget>

void AttachmentsFeature::contribute(MasterFormHost& host)
{
    m_host = &host;
}

void AttachmentsFeature::startUp(MasterFormStage stage)
{
    if (stage != MasterFormStage::SessionReady)
        return;
    m_sessionReady = true;
    applySession();
}

void AttachmentsFeature::applySession()
{
    // Called too early, this does nothing; startUp runs it again when the session is ready.
    if (!m_host || !m_sessionReady)
        return;
    const TSessionContext& s = sessionContext();
    const UserPermissions rights = m_host->state().permissions;
    for (TAdjButton* b : m_host->form()->findChildren<TAdjButton*>()) {
        b->setRemoteServer(m_host->connection());
        b->setUsuario(s.gStCodiUsua);
        b->setPrograma(s.gStNombProg);
        b->setTipoUsuario(s.gStTipoUsuario);
        b->setInsert(rights.insert ? 1 : 0);
        b->setDelete(rights.remove ? 1 : 0);
        b->setModAdjuntos(rights.edit || rights.insert);
        b->setEmpresa(s.gSmEmpresaActual);
    }
}

void AttachmentsFeature::companyChanged(const QString& code)
{
    if (!m_host)
        return;
    // toInt gives 0 for a code that is not a number. Unlike applySession, this does not wait for
    // the session, which later sets the company again.
    const int company = code.toInt();
    for (TAdjButton* b : m_host->form()->findChildren<TAdjButton*>())
        b->setEmpresa(company);
}
