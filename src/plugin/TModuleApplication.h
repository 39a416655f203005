#pragma once
// The module's application object: it owns the five module objects that a load creates and
// an unload destroys (the course records data module, the general services data module,
// the course records form, the course file load window and the lookup capture dialog),
// the main form reference the resize calls act on, and the master forms made by
// PFormCreate. Whatever is left when the library is released is destroyed with it.
//
//     TModuleApplication& app = TModuleApplication::instance();
//     WId id = app.load(arguments);        // throws what stopped the load
//     app.resize(alto, ancho);             // throws when there is no form
//     app.unload();
// Only the host's user-interface thread calls it.
#include "data/TDtmGnLibre.h"
#include "forms/master/TfrmFormaMaestro.h"
#include "session/HostLoadArguments.h"
#include "components/TCaptura.h"
#include "module/TDtmBiZelcu.h"
#include "module/TFrmBiZelcu.h"
#include "module/TFrmSlArcon.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class TModuleApplication : public QObject {
    Q_OBJECT
public:
    static TModuleApplication& instance();
    ~TModuleApplication() override;

    // Stores the session values and creates the five objects in their order; the course
    // records form runs its start-up (the program session) and is shown. Returns the form's
    // native window id. Throws the error that stopped it; the objects made before the
    // failure stay until unload(). A module that is still loaded is unloaded first.
    WId load(const HostLoadArguments& arguments);
    // Closes and destroys the form, destroys the capture dialog, closes and destroys the
    // course file load window, destroys the general services and then the course records
    // data module; each only when it exists. A second call does nothing.
    void unload();

    // The main form's CambiarTamano with alto - 9 (its own takes 9 more off the height),
    // and CambiarAltura; the limits never go below 0 nor beyond what a widget can take.
    // Throw Exception when there is no main form.
    void resize(int alto, int ancho);
    void resizeHeight(int alto);

    // Records the host's application window as the owner window, creates a master form
    // without data module or session and makes it the main form reference.
    TfrmFormaMaestro* createMasterForm(quintptr ownerWindow);
    quintptr ownerWindow() const { return m_ownerWindow; }

    // The objects, null while they do not exist.
    TDtmBiZelcu* DtmBiZelcu() const { return m_dtmBiZelcu; }
    TDtmGnLibre* DtmGnLibre() const { return m_dtmGnLibre; }
    TFrmBiZelcu* FrmBiZelcu() const { return m_frmBiZelcu; }
    TFrmSlArcon* FrmSlArcon() const { return m_frmSlArcon; }
    TCaptura* Captura() const { return m_captura; }
    TfrmFormaMaestro* mainForm() const { return m_mainForm; }

private:
    TModuleApplication();
    static void ensureUserInterfaceThread();
    static void ensureDialogService();
    TfrmFormaMaestro& requireMainForm() const;

    QPointer<TDtmBiZelcu> m_dtmBiZelcu;
    QPointer<TDtmGnLibre> m_dtmGnLibre;
    QPointer<TFrmBiZelcu> m_frmBiZelcu;
    QPointer<TFrmSlArcon> m_frmSlArcon;
    QPointer<TCaptura> m_captura;
    QPointer<TfrmFormaMaestro> m_mainForm;
    QList<QPointer<TfrmFormaMaestro>> m_masterForms;
    quintptr m_ownerWindow = 0;
};
