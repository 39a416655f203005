/*
 * Exercises the two button classes: glyph images, click handlers, grouped buttons that stay down,
 * and dialog results. The speed button tests call the buttons directly and need no event loop. The
 * TBitBtn tests run a real modal dialog, so they queue the click with a zero timer before exec()
 * blocks; the click then arrives inside the dialog's own loop.
 */
#include "platform/ui/Glyphs.h"
#include "platform/ui/TBitBtn.h"
#include "platform/ui/TSpeedButton.h"

#include <QDialog>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

TEST(TSpeedButton, NamedTwoImageGlyphGivesNormalAndDisabledImages)
{
    TSpeedButton b;
    // The lower-case name finds the same images as KPFIELD, while glyphName() gives back the name
    // as it was passed.
    b.loadGlyph("kpfield");
    EXPECT_EQ(b.numGlyphs(), 2);
    EXPECT_EQ(b.glyphName(), "kpfield");
    EXPECT_EQ(b.iconSize(), QSize(16, 16));
    EXPECT_EQ(b.icon().pixmap(QSize(16, 16), QIcon::Normal).toImage(), Glyphs::image("KPFIELD", 0).toImage());
    EXPECT_EQ(b.icon().pixmap(QSize(16, 16), QIcon::Disabled).toImage(), Glyphs::image("KPFIELD", 1).toImage());
    EXPECT_TRUE(b.flat());
}

TEST(TSpeedButton, PixmapGlyphIsCutByNumGlyphs)
{
    // Two 20 by 20 images side by side: red on the left for the normal state, gray on the right
    // for the disabled one.
    QPixmap strip(40, 20);
    strip.fill(Qt::red);
    {
        QPainter p(&strip);
        p.fillRect(20, 0, 20, 20, Qt::gray);
    }
    TSpeedButton b;
    b.setGlyph(strip);
    // Until told otherwise the pixmap counts as one image, so the icon is the whole 40 by 20
    // strip. With two glyphs the width is divided: 40 / 2 = 20.
    EXPECT_EQ(b.numGlyphs(), 1);
    EXPECT_EQ(b.iconSize(), QSize(40, 20));
    EXPECT_TRUE(b.glyphName().isEmpty());

    b.setNumGlyphs(2);
    EXPECT_EQ(b.iconSize(), QSize(20, 20));
    EXPECT_EQ(b.icon().pixmap(QSize(20, 20), QIcon::Normal).toImage().pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(b.icon().pixmap(QSize(20, 20), QIcon::Disabled).toImage().pixelColor(5, 5), QColor(Qt::gray));
}

TEST(TSpeedButton, MissingGlyphLeavesNoIcon)
{
    TSpeedButton b;
    b.loadGlyph("NOTAS");
    b.loadGlyph("NOT_A_GLYPH");
    EXPECT_TRUE(b.icon().isNull());
    EXPECT_TRUE(b.glyphName().isEmpty());
}

TEST(TSpeedButton, ClickRunsOnClickOnlyWhenEnabled)
{
    TSpeedButton b;
    int clicks = 0;
    b.OnClick = [&] { ++clicks; };
    b.click();
    EXPECT_EQ(clicks, 1);
    b.setEnabled(false);
    b.click();
    EXPECT_EQ(clicks, 1);
}

TEST(TSpeedButton, GroupKeepsOneButtonDown)
{
    QWidget panel;
    auto* a = new TSpeedButton(&panel);
    auto* b = new TSpeedButton(&panel);
    auto* other = new TSpeedButton(&panel);
    a->setGroupIndex(1);
    b->setGroupIndex(1);
    other->setGroupIndex(2);
    other->setDown(true);

    a->click();
    EXPECT_TRUE(a->down());
    b->click();
    EXPECT_TRUE(b->down());
    EXPECT_FALSE(a->down());
    EXPECT_TRUE(other->down()) << "another group is left alone";

    // Clicking the button that is already down tries to release it, which would leave group 1 with
    // none down; AllowAllUp decides whether that may happen.
    b->click();
    EXPECT_TRUE(b->down()) << "without AllowAllUp the down button stays down";
    b->setAllowAllUp(true);
    b->click();
    EXPECT_FALSE(b->down());

    // Declared after panel, so it is destroyed first and has left its parent before the panel
    // deletes its remaining children.
    TSpeedButton ungrouped(&panel);
    ungrouped.setDown(true);
    EXPECT_FALSE(ungrouped.down()) << "only grouped buttons stay down";
}

TEST(TBitBtn, KindsCloseTheDialogWithTheirResult)
{
    struct Case {
        TBitBtn::Kind kind;
        const char* caption;
        int result;
    };
    for (const Case& c : {Case{TBitBtn::Kind::Ok, "Aceptar", QDialog::Accepted},
             Case{TBitBtn::Kind::Cancel, "Cancelar", QDialog::Rejected}}) {
        SCOPED_TRACE(c.caption);
        QDialog dlg;
        auto* btn = new TBitBtn(&dlg);
        btn->setKind(c.kind);
        EXPECT_EQ(btn->caption(), c.caption);
        EXPECT_FALSE(btn->icon().isNull());
        // If the click did not close the dialog, exec() would not return and the test would hang
        // here rather than fail.
        QTimer::singleShot(0, btn, [btn] { btn->click(); });
        EXPECT_EQ(dlg.exec(), c.result);
    }
}

TEST(TBitBtn, CustomButtonLeavesTheDialogOpen)
{
    QDialog dlg;
    auto* btn = new TBitBtn(&dlg);
    int clicks = 0;
    btn->OnClick = [&] { ++clicks; };
    QTimer::singleShot(0, btn, [&] {
        btn->click();
        EXPECT_TRUE(dlg.isVisible());
        // The test has to close the dialog itself. 7 differs from both Accepted (1) and Rejected
        // (0), so the result can't come from the button.
        dlg.done(7);
    });
    EXPECT_EQ(dlg.exec(), 7);
    EXPECT_EQ(clicks, 1);
}
