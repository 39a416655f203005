#include "platform/ui/TGlyphImage.h"

#include "platform/ui/Glyphs.h"

void TGlyphImage::setGlyph(const QPixmap& glyph)
{
    m_glyph = glyph;
    m_name.clear();
}

void TGlyphImage::loadGlyph(const QString& name, int numGlyphs, int height)
{
    m_glyph = Glyphs::pixmap(name, height);
    m_name = m_glyph.isNull() ? QString() : name;
    // A named glyph holds the images it was drawn with: asking for more would cut its
    // normal image apart.
    const int images = qMax(1, Glyphs::imageCount(name));
    setNumGlyphs(numGlyphs > 0 ? qMin(numGlyphs, images) : images);
}

QSize TGlyphImage::imageSize() const
{
    if (m_glyph.isNull())
        return QSize();
    const QSizeF s = m_glyph.deviceIndependentSize();
    return QSize(int(s.width()) / m_numGlyphs, int(s.height()));
}

QIcon TGlyphImage::icon() const { return Glyphs::iconFromStrip(m_glyph, m_numGlyphs); }
