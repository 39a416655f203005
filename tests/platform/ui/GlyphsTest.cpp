/*
 * Checks the lookup of named glyphs, where one name stands for a strip of square images side by
 * side. A name leads to a pixmap of the whole strip, which is split into single images or turned
 * into an icon with a normal and a disabled state. The tests compare these routes pixel by pixel,
 * so they must all cut the strip at the same places. They also cover other heights, names that do
 * not exist and strips that cannot be split.
 */
#include "platform/ui/Glyphs.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// Collects the warnings written while alive.
class WarningCatcher {
public:
    // Qt takes a plain function as its message handler, so the messages are kept in a static list.
    // It is cleared here because it would otherwise still hold the warnings of an earlier catcher.
    // Since the list is shared, two catchers alive at once would mix their messages.
    WarningCatcher() { s_messages.clear(); m_previous = qInstallMessageHandler(&WarningCatcher::handler); }
    ~WarningCatcher() { qInstallMessageHandler(m_previous); }
    const QStringList& messages() const { return s_messages; }

private:
    // Messages of other types are dropped, not passed on to the previous handler, for as long as
    // the catcher lives.
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& msg)
    {
        if (type == QtWarningMsg)
            s_messages << msg;
    }
    static inline QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};

bool isGrey(QRgb px) { return qRed(px) == qGreen(px) && qGreen(px) == qBlue(px); }

// Counts opaque pixels that are coloured (not grey) in an image.
int colouredPixels(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb px = img.pixel(x, y);
            // A partly transparent pixel, such as a soft edge, does not count even when it has a
            // colour.
            if (qAlpha(px) == 255 && !isGrey(px))
                ++n;
        }
    return n;
}

// Counts pixels with any alpha above 0, so the soft edges that colouredPixels passes over are
// included here.
int opaquePixels(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qAlpha(img.pixel(x, y)) > 0;
    return n;
}

} // namespace

// The names the forms ask for, spelled as they spell them, with the images each holds.
struct NamedGlyph {
    const char* name;
    int images;
};

class GlyphNames : public ::testing::TestWithParam<NamedGlyph> {};

TEST_P(GlyphNames, ExistsWithItsImageCount)
{
    const NamedGlyph g = GetParam();
    EXPECT_TRUE(Glyphs::contains(g.name));
    EXPECT_EQ(Glyphs::imageCount(g.name), g.images);
    const QPixmap pm = Glyphs::pixmap(g.name);
    ASSERT_FALSE(pm.isNull());
    // The size is taken in device independent units, so it holds on a screen with a higher pixel
    // ratio. With 4 images, Division must measure 64 by 16.
    EXPECT_EQ(pm.deviceIndependentSize().toSize(), QSize(16 * g.images, 16));
    EXPECT_GT(opaquePixels(pm.toImage()), 0) << "blank image";
}

// Each entry runs as a test of its own. The number is the count of images in the strip, so an
// entry must change together with its drawing. Some names contain a space, which is part of the
// name.
INSTANTIATE_TEST_SUITE_P(Forms, GlyphNames,
    ::testing::Values(NamedGlyph{"KPFIELD", 2}, NamedGlyph{"QBE", 2}, NamedGlyph{"Fecha", 2},
        NamedGlyph{"FECHA1", 2}, NamedGlyph{"KsDivPol", 2}, NamedGlyph{"NOTAS", 2}, NamedGlyph{"NOTASB", 2},
        NamedGlyph{"ADJ", 2}, NamedGlyph{"ADJB", 2}, NamedGlyph{"Division", 4}, NamedGlyph{"EJECFILTRO", 2},
        NamedGlyph{"excel", 2}, NamedGlyph{"TKAccessExport", 2}, NamedGlyph{"correo", 2},
        NamedGlyph{"reportes", 2}, NamedGlyph{"graficas", 2}, NamedGlyph{"word", 2},
        NamedGlyph{"imprimir", 2}, NamedGlyph{"preview", 2}, NamedGlyph{"formatabla", 2},
        NamedGlyph{"copiar", 2}, NamedGlyph{"pegar", 2},
        NamedGlyph{"sumatoria", 1}, NamedGlyph{"calculadora", 1}, NamedGlyph{"AYUDA", 2},
        NamedGlyph{"dbn_PRIMERO", 2}, NamedGlyph{"dbn_ANTERIOR", 2}, NamedGlyph{"dbn_PROXIMO", 2},
        NamedGlyph{"dbn_ULTIMO", 2}, NamedGlyph{"dbn_INSERTAR", 2}, NamedGlyph{"dbn_BORRAR", 2},
        NamedGlyph{"dbn_EDITAR", 2}, NamedGlyph{"dbn_APLICAR", 2}, NamedGlyph{"dbn_CANCELAR", 2},
        NamedGlyph{"dbn_REFRESCAR", 2}, NamedGlyph{"dbn_APLICAR CAMBIOS", 2},
        NamedGlyph{"dbn_CANCELAR CAMBIOS", 2}));

TEST(Glyphs, NamesMatchWithoutRegardToCase)
{
    const QImage reference = Glyphs::pixmap("dbn_APLICAR CAMBIOS").toImage();
    for (const char* spelling : {"DBN_APLICAR CAMBIOS", "dbn_aplicar cambios", "Dbn_Aplicar Cambios"}) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(Glyphs::pixmap(spelling).toImage(), reference);
    }
    // Two names that differ only by a digit stay apart.
    EXPECT_NE(Glyphs::pixmap("fecha").toImage(), Glyphs::pixmap("fecha1").toImage());
}

TEST(Glyphs, TwoImageGlyphSplitsIntoNormalAndGreyDisabled)
{
    const QPixmap strip = Glyphs::pixmap("NOTASB");
    const QList<QPixmap> parts = Glyphs::split(strip, 2);
    ASSERT_EQ(parts.size(), 2);
    const QImage normal = parts[0].toImage();
    const QImage disabled = parts[1].toImage();
    EXPECT_EQ(normal.size(), QSize(16, 16));
    EXPECT_EQ(disabled.size(), QSize(16, 16));
    EXPECT_GT(colouredPixels(normal), 0);
    EXPECT_EQ(colouredPixels(disabled), 0) << "the disabled image is drawn in greys";
    // Equal counts show that the grey half covers as many pixels as the coloured one; they do not
    // compare positions.
    EXPECT_EQ(opaquePixels(normal), opaquePixels(disabled)) << "same drawing in both halves";

    // Image 0 is the normal state and image 1 the disabled one. The same order must reach the icon
    // below, or enabled buttons would show the grey drawing.
    EXPECT_EQ(Glyphs::image("NOTASB", 0).toImage(), normal);
    EXPECT_EQ(Glyphs::image("NOTASB", 1).toImage(), disabled);

    const QIcon icon = Glyphs::icon("NOTASB");
    EXPECT_EQ(icon.pixmap(QSize(16, 16), QIcon::Normal).toImage(), normal);
    EXPECT_EQ(icon.pixmap(QSize(16, 16), QIcon::Disabled).toImage(), disabled);
}

TEST(Glyphs, StripImagesAreDistinct)
{
    QList<QImage> images;
    for (int i = 0; i < Glyphs::imageCount("Division"); ++i)
        images << Glyphs::image("Division", i).toImage();
    ASSERT_EQ(images.size(), 4);
    // Starting j after i compares each pair once, 6 pairs for 4 images, and no image with itself.
    for (int i = 0; i < images.size(); ++i)
        for (int j = i + 1; j < images.size(); ++j)
            EXPECT_NE(images[i], images[j]) << i << " and " << j;
    // Valid positions run from 0 to the count less one. One past the end and a negative position
    // both give a null pixmap.
    EXPECT_TRUE(Glyphs::image("Division", 4).isNull());
    EXPECT_TRUE(Glyphs::image("Division", -1).isNull());
}

TEST(Glyphs, RendersAtTheAskedHeight)
{
    // The height is that of one image, and the strip's width follows from it: two images at 28
    // make 56 by 28.
    EXPECT_EQ(Glyphs::pixmap("QBE", 28).deviceIndependentSize().toSize(), QSize(56, 28));
    EXPECT_EQ(Glyphs::image("QBE", 1, 28).deviceIndependentSize().toSize(), QSize(28, 28));
    EXPECT_EQ(Glyphs::pixmap("sumatoria", 24).deviceIndependentSize().toSize(), QSize(24, 24));
}

TEST(Glyphs, MissingNameGivesNullAndAWarning)
{
    // Must exist before the first lookup, or the warning for the missing name would go to the
    // usual handler.
    WarningCatcher warnings;
    EXPECT_FALSE(Glyphs::contains("NO_SUCH_GLYPH"));
    EXPECT_EQ(Glyphs::imageCount("NO_SUCH_GLYPH"), 0);
    EXPECT_TRUE(Glyphs::pixmap("NO_SUCH_GLYPH").isNull());
    EXPECT_TRUE(Glyphs::image("NO_SUCH_GLYPH", 0).isNull());
    EXPECT_TRUE(Glyphs::icon("NO_SUCH_GLYPH").isNull());
    EXPECT_TRUE(Glyphs::pixmap("").isNull());
    // Stops the test here when nothing was caught, because first() may not be called on an empty
    // list. The empty name is looked up last, so the first warning has to be about NO_SUCH_GLYPH.
    ASSERT_FALSE(warnings.messages().isEmpty());
    EXPECT_TRUE(warnings.messages().first().contains("NO_SUCH_GLYPH"));
}

TEST(Glyphs, SplitOfNullOrBadCountIsEmpty)
{
    EXPECT_TRUE(Glyphs::split(QPixmap(), 2).isEmpty());
    // A real strip with a count of 0 must also come back empty, so the count is checked before the
    // width is divided by it.
    EXPECT_TRUE(Glyphs::split(Glyphs::pixmap("QBE"), 0).isEmpty());
    EXPECT_TRUE(Glyphs::iconFromStrip(QPixmap(), 2).isNull());
}
