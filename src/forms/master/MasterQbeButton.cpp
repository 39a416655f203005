#include "forms/master/MasterQbeButton.h"

#include "features/MasterFormHost.h"
#include "forms/master/TfrmFormaMaestro.h"
#include "platform/ui/UiErrors.h"
#include "qbe/dialog/TKSDBQbe.h"

#include <QAction>

MasterQbeButton::MasterQbeButton(TfrmFormaMaestro& form) : m_form(form) {}

void MasterQbeButton::contribute(MasterFormHost& host)
{
    const EnableRule consult = EnableRule::needs(EnableRule::Permission::Consult);
    m_button = new TKSDBQbe(host.form());
    m_button->setObjectName(QStringLiteral("DBQbe1"));
    m_button->setPermiteFiltro(true);
    host.decorate(m_button);
    // The new query closes the main dataset: a record being typed is settled first.
    m_button->OnBeforeQuery = [this] { return m_form.resolvePendingChanges(); };
    // Connected after the button's own handler: the grid comes forward once the dialog ran.
    QObject::connect(m_button, &QToolButton::clicked, host.form(),
                     [this] { UiErrors::guard([this] { m_form.DBQbe1Click(); }); });
    host.addToolWidget(m_button, ItemPlace::after(QString::fromLatin1(MasterFormHost::kTopBar), QStringLiteral("KNvgdrFrm")),
                       consult);

    QAction* item = host.addMenuItem(QStringLiteral("QBE1"), QStringLiteral("QBE"),
                                     ItemPlace::before(QString::fromLatin1(MasterFormHost::kEditMenu), QStringLiteral("Tabla1")),
                                     consult);
    UiErrors::connect(item, &QAction::triggered, m_button, [this] { m_button->click(); });
}
