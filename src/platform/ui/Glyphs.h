#pragma once
// The glyph images of the client framework, looked up by the resource names the forms
// use ("KPFIELD", "QBE", "dbn_PRIMERO", "NOTASB", "excel", ...), without regard to case.
//
// An image file may hold several images side by side, each as wide as the file is high:
// button glyphs hold two (normal, then disabled), strips such as "Division" one per index.
//
//     button->setIcon(Glyphs::icon("notas"));        // normal and disabled images
//     QPixmap strip = Glyphs::pixmap("Division");    // the four images of the strip
//     QPixmap place = Glyphs::image("Division", 2);  // the third one
//
// A name that does not exist gives a null pixmap or icon and a warning.
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>

class Glyphs {
public:
    // The names of every glyph, as the resources spell them.
    static QStringList names();
    static bool contains(const QString& name);
    // The number of images the glyph holds side by side; 0 when it does not exist.
    static int imageCount(const QString& name);

    // The whole glyph, `height` device-independent pixels high (0: its design height, 16).
    static QPixmap pixmap(const QString& name, int height = 0);
    // One image of a glyph (square); null when the glyph or the index does not exist.
    static QPixmap image(const QString& name, int index, int height = 0);
    // Normal image, plus the disabled image when the glyph holds two.
    static QIcon icon(const QString& name, int height = 0);

    // Cuts a strip into `count` images of equal width, left to right.
    static QList<QPixmap> split(const QPixmap& strip, int count);
    // An icon from a strip as button glyphs are given: with two or more images the first is
    // the normal and the second the disabled image; with one, Qt greys the disabled state.
    static QIcon iconFromStrip(const QPixmap& strip, int numGlyphs);

    static constexpr int kDesignHeight = 16;
};
