#pragma once
// The general services data module of the module, created once when the module loads.
// For now it carries the working company number and gives the session's current company
// (gSmEmpresaActual) to the data modules that stamp and number rows.
//
//     auto* gn = new TDtmGnLibre(app);          // TDtmGnLibre::instance() == gn
//     qint16 company = TDtmGnLibre::gSmEmpresaActual();
#include "platform/core/TComponent.h"

class TDtmGnLibre : public TComponent {
    Q_OBJECT
public:
    explicit TDtmGnLibre(QObject* owner = nullptr);
    ~TDtmGnLibre() override;

    // The working company number (set by the program form on every company change).
    qint16 gSmCodigoEmpresa = 0;

    // The session's current company number.
    static qint16 gSmEmpresaActual();
    static void setGSmEmpresaActual(qint16 company);

    // The module's general services data module: the last one created that still lives;
    // nullptr when there is none.
    static TDtmGnLibre* instance();
};
