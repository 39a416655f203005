#include "plugin/TModuleApplication.h"

#include "data/SDCOMConnection.h"
#include "data/TDtmGnLibre.h"
#include "forms/master/TfrmFormaMaestro.h"
#include "session/TSessionContext.h"
#include "components/TCaptura.h"
#include "module/TDtmBiZelcu.h"
#include "module/TFrmBiZelcu.h"
#include "module/TFrmSlArcon.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/LocalTimeZone.h"
#include "platform/ui/QtDialogService.h"
#include "platform/ui/SessionLocale.h"
#include "reports/designer/ErrorReportPreview.h"

#include <QApplication>
#include <QThread>
#include <QWindow>

#include <type_traits>

namespace {

// The master form's CambiarTamano takes 9 pixels off the height itself.
constexpr int kExportHeightMargin = 9;

template <typename T>
void destroy(QPointer<T>& object, bool close)
{
    if (!object)
        return;
    T* doomed = object.data();
    object.clear();
    if constexpr (std::is_base_of_v<QWidget, T>) {
        if (close)
            doomed->close();
    }
    delete doomed;
}

} // namespace

TModuleApplication& TModuleApplication::instance()
{
    static TModuleApplication app;
    return app;
}

TModuleApplication::TModuleApplication()
{
    setObjectName(QStringLiteral("Application"));
}

TModuleApplication::~TModuleApplication()
{
    if (QCoreApplication::instance()) {
        unload();
        for (QPointer<TfrmFormaMaestro>& form : m_masterForms)
            delete form.data();
        return;
    }
    // The host's application is gone already (the process is ending): windows can no longer
    // be destroyed, and the data modules are left to the process's end with them.
    for (QObject* child : children())
        child->setParent(nullptr);
}

void TModuleApplication::ensureUserInterfaceThread()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        throw Exception(QStringLiteral("El programa necesita la aplicación de ventanas (QApplication) del anfitrión."));
    if (QThread::currentThread() != app->thread())
        throw Exception(QStringLiteral("El programa debe llamarse desde el hilo de la interfaz del anfitrión."));
}

void TModuleApplication::ensureDialogService()
{
    // The module keeps its own dialog service; the program's windows ask their questions
    // through it.
    IDialogService* current = DialogService::set(nullptr);
    if (current)
        DialogService::set(current);
    else
        QtDialogService::install();
}

WId TModuleApplication::load(const HostLoadArguments& arguments)
{
    ensureUserInterfaceThread();
    // A host that left TZ unset would have every local date-time read look at the zone file.
    localtimezone::pin();
    unload();
    // The library may outlive an unload (the host's dlclose does not always release it): a
    // load starts from an empty session, never from the values of the previous user's.
    sessionContext().clear();
    sessionContext().applyLoad(arguments);
    ensureDialogService();
    SessionLocale::install();

    m_dtmBiZelcu = new TDtmBiZelcu(this);
    m_dtmGnLibre = new TDtmGnLibre(this);
    m_dtmGnLibre->setName(QStringLiteral("DtmGnLibre"));

    m_frmBiZelcu = new TFrmBiZelcu(m_dtmBiZelcu);
    m_mainForm = m_frmBiZelcu.data();
    // The general services read their lists and the error report on the form's connection,
    // and show the report in the report engine's preview.
    m_dtmGnLibre->setRemoteServer(m_frmBiZelcu->DCOMCnction());
    reports::installErrorReportPreview();
    m_frmBiZelcu->FormCreate();
    if (m_frmBiZelcu->terminateRequested())
        throw Exception(QStringLiteral("Acceso denegado al programa %1.").arg(TFrmBiZelcu::programCode()));
    m_frmBiZelcu->show();

    m_frmSlArcon = new TFrmSlArcon();
    m_frmSlArcon->setCourseDataSet(m_dtmBiZelcu->QryBiZelcu());
    m_frmSlArcon->setFileDataSet(m_dtmBiZelcu->QrySlArcon());
    m_captura = new TCaptura();
    return m_frmBiZelcu->winId();
}

void TModuleApplication::unload()
{
    // The host may unload without closing the window first: a record being typed is then
    // saved or discarded as the user says, never dropped unasked.
    if (m_frmBiZelcu)
        m_frmBiZelcu->closeForGood();
    destroy(m_frmBiZelcu, true);
    destroy(m_captura, false);
    destroy(m_frmSlArcon, true);
    destroy(m_dtmGnLibre, false);
    destroy(m_dtmBiZelcu, false);
}

TfrmFormaMaestro& TModuleApplication::requireMainForm() const
{
    if (!m_mainForm)
        throw Exception(QStringLiteral("El programa no está cargado: no hay una forma que ajustar."));
    return *m_mainForm;
}

void TModuleApplication::resize(int alto, int ancho)
{
    TfrmFormaMaestro& form = requireMainForm();
    // Kept within a widget's range before the form takes its own margins off.
    const int height = int(qBound<qint64>(kExportHeightMargin, qint64(alto) - kExportHeightMargin,
                                          qint64(QWIDGETSIZE_MAX) + kExportHeightMargin));
    const int width = int(qBound<qint64>(2, qint64(ancho), qint64(QWIDGETSIZE_MAX) + 2));
    form.CambiarTamano(height, width);
}

void TModuleApplication::resizeHeight(int alto)
{
    TfrmFormaMaestro& form = requireMainForm();
    form.CambiarAltura(int(qBound<qint64>(18, qint64(alto), qint64(QWIDGETSIZE_MAX) + 18)));
}

TfrmFormaMaestro* TModuleApplication::createMasterForm(quintptr ownerWindow)
{
    ensureUserInterfaceThread();
    ensureDialogService();
    m_ownerWindow = ownerWindow;
    auto* form = new TfrmFormaMaestro(nullptr);
    m_masterForms.removeAll(nullptr);
    m_masterForms << form;
    m_mainForm = form;
    // A host window of this process becomes the parent its dialogs stay above.
    if (QWidget* owner = ownerWindow ? QWidget::find(WId(ownerWindow)) : nullptr) {
        form->winId();
        if (QWindow* handle = form->windowHandle())
            handle->setTransientParent(owner->window()->windowHandle());
    }
    return form;
}
