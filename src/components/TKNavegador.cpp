/*
 * Dresses the base navigator for the suite: the constructor merges the hints, then sets up each
 * button by its position, which also picks its hint.
 */
#include "components/TKNavegador.h"

#include "platform/ui/TSpeedButton.h"

TKNavegador::TKNavegador(QWidget* parent) : TDBNavigator(parent)
{
    // The hint list keeps any entries past the twelve it overwrites.
    QStringList hints = this->hints();
    const QStringList own = suiteHints();
    for (int i = 0; i < kNavigateBtnCount; ++i) {
        if (i < hints.size())
            hints[i] = own[i];
        else
            hints << own[i];
    }
    setHints(hints);
    // The enum value doubles as the column: button 3 starts at x = 24 * 3 = 72.
    for (int i = 0; i < kNavigateBtnCount; ++i) {
        const auto which = TNavigateBtn(i);
        TSpeedButton* b = button(which);
        b->setEnabled(true);
        b->setGeometry(kButtonWidth * i, 0, kButtonWidth, kButtonHeight);
        b->loadGlyph(QStringLiteral("dbn_") + glyphWord(which), 2);
        b->setHint(own[i]);
    }
}

QStringList TKNavegador::suiteHints()
{
    // The constructor indexes this list by button number, so it needs at least kNavigateBtnCount
    // entries, in button order.
    return {QStringLiteral("Primer Registro"), QStringLiteral("Anterior"),        QStringLiteral("Siguiente"),
            QStringLiteral("Último Registro"), QStringLiteral("Insertar"),        QStringLiteral("Borrar"),
            QStringLiteral("Editar"),          QStringLiteral("Aplicar"),         QStringLiteral("Cancelar"),
            QStringLiteral("Refrescar"),       QStringLiteral("Aplicar Cambios"), QStringLiteral("Cancelar Cambios")};
}
