// The suite's navigator: hints, glyphs, places and the buttons it shows.
#include "components/TKNavegador.h"

#include "platform/ui/Glyphs.h"
#include "platform/ui/TSpeedButton.h"

#include <gtest/gtest.h>

// Walks one table through each button's hint, glyph and position. Row order matters: the loop
// gathers the hints in table order, and that list must equal both the navigator's own list and the
// static one.
TEST(TKNavegador, EveryButtonHasItsHintGlyphAndPlace)
{
    TKNavegador nav;
    struct Case {
        TNavigateBtn button;
        const char* glyph;
        const char* hint;
    } cases[] = {
        {TNavigateBtn::nbFirst, "dbn_PRIMERO", "Primer Registro"},
        {TNavigateBtn::nbPrior, "dbn_ANTERIOR", "Anterior"},
        {TNavigateBtn::nbNext, "dbn_PROXIMO", "Siguiente"},
        {TNavigateBtn::nbLast, "dbn_ULTIMO", "Último Registro"},
        {TNavigateBtn::nbInsert, "dbn_INSERTAR", "Insertar"},
        {TNavigateBtn::nbDelete, "dbn_BORRAR", "Borrar"},
        {TNavigateBtn::nbEdit, "dbn_EDITAR", "Editar"},
        {TNavigateBtn::nbPost, "dbn_APLICAR", "Aplicar"},
        {TNavigateBtn::nbCancel, "dbn_CANCELAR", "Cancelar"},
        {TNavigateBtn::nbRefresh, "dbn_REFRESCAR", "Refrescar"},
        {TNavigateBtn::nbApplyUpdates, "dbn_APLICAR CAMBIOS", "Aplicar Cambios"},
        {TNavigateBtn::nbCancelUpdates, "dbn_CANCELAR CAMBIOS", "Cancelar Cambios"},
    };
    QStringList hints;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.glyph);
        const int i = int(c.button);
        TSpeedButton* b = nav.button(c.button);
        EXPECT_EQ(b->hint(), QString::fromUtf8(c.hint));
        EXPECT_EQ(nav.hintOf(c.button), QString::fromUtf8(c.hint));
        // Case is ignored here, so only the spelling of the glyph name counts.
        EXPECT_EQ(b->glyphName().compare(QString::fromLatin1(c.glyph), Qt::CaseInsensitive), 0) << b->glyphName().toStdString();
        EXPECT_EQ(b->numGlyphs(), 2);
        // An image is demanded only for glyphs the collection holds; for the others the name is
        // the sole check.
        if (Glyphs::contains(QString::fromLatin1(c.glyph))) {
            EXPECT_FALSE(b->glyph().isNull());
        }
        // The place follows from the enum value: a button of value 3 must sit at x = 72, 24 wide
        // and 18 high.
        EXPECT_EQ(b->geometry(), QRect(24 * i, 0, 24, 18));
        hints << QString::fromUtf8(c.hint);
    }
    EXPECT_EQ(nav.hints(), hints);
    EXPECT_EQ(TKNavegador::suiteHints(), hints);
}

TEST(TKNavegador, ShowsTheButtonsItIsGiven)
{
    TKNavegador nav;
    // Nine buttons are listed; refresh, apply updates and cancel updates stay out and must be
    // hidden.
    const TNavButtonSet shown{TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext, TNavigateBtn::nbLast,
                              TNavigateBtn::nbInsert, TNavigateBtn::nbDelete, TNavigateBtn::nbEdit, TNavigateBtn::nbPost,
                              TNavigateBtn::nbCancel};
    nav.resize(252, 28);
    nav.setVisibleButtons(shown);
    nav.show();
    // isVisible is true only while the parent is shown too, which is why show() comes before this
    // loop.
    for (int i = 0; i < kNavigateBtnCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(nav.button(TNavigateBtn(i))->isVisible(), shown.contains(TNavigateBtn(i)));
    }
    // QRect::right() is left + width - 1, so 251 is the last pixel column of a navigator 252 wide:
    // the last shown button must reach the edge.
    EXPECT_EQ(nav.button(TNavigateBtn::nbCancel)->geometry().right(), 251);
    EXPECT_EQ(nav.button(TNavigateBtn::nbFirst)->hint(), QStringLiteral("Primer Registro"));
}
