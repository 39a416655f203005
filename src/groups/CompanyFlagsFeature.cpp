#include "groups/CompanyFlagsFeature.h"

#include "data/SDCOMConnection.h"
#include "features/MasterFormHost.h"
#include "groups/TDlgVexflags.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/UiErrors.h"
#include "session/TSessionContext.h"

#include <QAction>
#include <QWidget>

void CompanyFlagsFeature::contribute(MasterFormHost& host)
{
    m_host = &host;
    const EnableRule rule = EnableRule().when([](const MasterFormState&) { return !sessionContext().gLsVexflags.isEmpty(); });
    if (auto* item = qobject_cast<QAction*>(host.claim(QStringLiteral("MnuIGnVexif"), rule)))
        UiErrors::connect(item, &QAction::triggered, this, [this] { MnuIGnVexifClick(); });
}

void CompanyFlagsFeature::MnuIGnVexifClick()
{
    // Parented to the window, not to the form: the form disables its own controls while a
    // modal dialog is open.
    TDlgVexflags dlg(m_host->form()->window(), sessionContext().gLsVexflags, m_host->connection());
    dlg.load();
    ModalRunner::run(&dlg);
}
