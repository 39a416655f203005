#pragma once
// The suite's navigator: the data navigator with its twelve buttons placed 24 × 18 side by
// side, the "dbn_" glyphs (two images each) and the suite's hints.
//
//     auto* nav = new TKNavegador(panel);
//     nav->setDataSource(dtsFrm);
#include "platform/ui/TDBNavigator.h"

class TKNavegador : public TDBNavigator {
    Q_OBJECT
public:
    explicit TKNavegador(QWidget* parent = nullptr);

    // "Primer Registro", "Anterior", ... "Cancelar Cambios", in button order.
    static QStringList suiteHints();
    static constexpr int kButtonWidth = 24;
    static constexpr int kButtonHeight = 18;
};
