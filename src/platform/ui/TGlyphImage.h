#pragma once
// The glyph of a button as the suite gives it: one bitmap that holds NumGlyphs images side
// by side (1: normal only, Qt greys the disabled state; 2: normal, disabled), loaded from a
// pixmap or by glyph name (see Glyphs).
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

class TGlyphImage {
public:
    const QPixmap& glyph() const { return m_glyph; }
    void setGlyph(const QPixmap& glyph);
    // The resource name the glyph came from; empty when set from a pixmap.
    const QString& glyphName() const { return m_name; }
    // Loads a named glyph. numGlyphs 0 takes the number of images the glyph holds.
    // A missing name leaves no glyph (and a warning).
    void loadGlyph(const QString& name, int numGlyphs, int height);

    int numGlyphs() const { return m_numGlyphs; }
    void setNumGlyphs(int n) { m_numGlyphs = qBound(1, n, 4); }

    bool isNull() const { return m_glyph.isNull(); }
    // The size of one image, in device-independent pixels.
    QSize imageSize() const;
    QIcon icon() const;

private:
    QPixmap m_glyph;
    QString m_name;
    int m_numGlyphs = 1;
};
