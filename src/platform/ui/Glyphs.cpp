/*
 * Finds SVG glyphs in the application's resources and renders them as pixmaps and icons. One SVG
 * may hold several images side by side, a strip, which split() cuts apart. The Catalogue is built
 * on first use and shared by all calls: it lists the files once and keeps each rendered strip in
 * m_cache. pixmap(), image() and icon() go through lookup(), which logs an unknown name, while
 * contains() and imageCount() ask quietly.
 */
#include "platform/ui/Glyphs.h"

#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <QtDebug>

#include <cmath>

static void initGlyphResources()
{
    // Outside any namespace, as the resource initialiser requires.
    Q_INIT_RESOURCE(glyphs);
}

namespace {

struct Entry {
    QString name;     // as spelled by the resource
    QString path;     // resource path of the image file
    int imageCount = 1;
};

// m_entries is filled in the constructor and not changed afterwards, so the pointers find() hands
// out last as long as the instance.
class Catalogue {
public:
    static Catalogue& instance()
    {
        static Catalogue c;
        return c;
    }

    const Entry* find(const QString& name) const
    {
        auto it = m_entries.constFind(name.trimmed().toLower());
        return it == m_entries.cend() ? nullptr : &it.value();
    }
    QStringList names() const
    {
        QStringList out;
        out.reserve(m_entries.size());
        for (const Entry& e : m_entries)
            out << e.name;
        out.sort(Qt::CaseInsensitive);
        return out;
    }

    QPixmap render(const Entry& e, int height)
    {
        const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
        // The pixel ratio is part of the key because the same height needs a different number of
        // device pixels on another screen scale.
        const QString key = e.path + QLatin1Char('@') + QString::number(height) + QLatin1Char('x') + QString::number(dpr);
        auto it = m_cache.constFind(key);
        if (it != m_cache.cend())
            return it.value();
        QSvgRenderer renderer(e.path);
        const QSize size(height * e.imageCount, height);
        // Height 16 with two images is 32x16 in layout units; at a ratio of 1.5 the image gets
        // 48x24 device pixels. The ratio is set on the pixmap only after painting, so the SVG
        // fills them all.
        QImage img((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            renderer.render(&p);
        }
        QPixmap pm = QPixmap::fromImage(img);
        pm.setDevicePixelRatio(dpr);
        m_cache.insert(key, pm);
        return pm;
    }

private:
    Catalogue()
    {
        initGlyphResources();
        const QDir dir(QStringLiteral(":/glyphs"));
        const QStringList files = dir.entryList({QStringLiteral("*.svg")}, QDir::Files);
        for (const QString& file : files) {
            Entry e;
            e.name = file.chopped(4);
            e.path = dir.filePath(file);
            QSvgRenderer renderer(e.path);
            const QRectF box = renderer.viewBoxF();
            // Images are taken as square, so a 32x16 view box holds two. A box without height, as
            // from a file that did not load, keeps the count of 1.
            if (box.height() > 0)
                e.imageCount = qMax(1, int(std::lround(box.width() / box.height())));
            m_entries.insert(e.name.toLower(), e);
        }
    }

    QHash<QString, Entry> m_entries;
    QHash<QString, QPixmap> m_cache;
};

const Entry* lookup(const QString& name)
{
    const Entry* e = Catalogue::instance().find(name);
    if (!e)
        qWarning("Glyph not found: \"%s\"", qPrintable(name));
    return e;
}

int effectiveHeight(int height) { return height > 0 ? height : Glyphs::kDesignHeight; }

} // namespace

QStringList Glyphs::names() { return Catalogue::instance().names(); }

bool Glyphs::contains(const QString& name) { return Catalogue::instance().find(name) != nullptr; }

int Glyphs::imageCount(const QString& name)
{
    const Entry* e = Catalogue::instance().find(name);
    return e ? e->imageCount : 0;
}

QPixmap Glyphs::pixmap(const QString& name, int height)
{
    const Entry* e = lookup(name);
    return e ? Catalogue::instance().render(*e, effectiveHeight(height)) : QPixmap();
}

QPixmap Glyphs::image(const QString& name, int index, int height)
{
    const Entry* e = lookup(name);
    if (!e || index < 0 || index >= e->imageCount)
        return QPixmap();
    // The whole strip is rendered, or taken from the cache, and then cut; value() gives a null
    // pixmap when split() returned nothing.
    return split(Catalogue::instance().render(*e, effectiveHeight(height)), e->imageCount).value(index);
}

QIcon Glyphs::icon(const QString& name, int height)
{
    const Entry* e = lookup(name);
    if (!e)
        return QIcon();
    return iconFromStrip(Catalogue::instance().render(*e, effectiveHeight(height)), e->imageCount >= 2 ? 2 : 1);
}

QList<QPixmap> Glyphs::split(const QPixmap& strip, int count)
{
    QList<QPixmap> out;
    if (strip.isNull() || count <= 0)
        return out;
    // Integer division drops leftover columns on the right: a strip 49 pixels wide cut in two
    // gives parts of 24.
    const int w = strip.width() / count; // device pixels
    if (w <= 0)
        return out;
    for (int i = 0; i < count; ++i) {
        QPixmap part = strip.copy(i * w, 0, w, strip.height());
        part.setDevicePixelRatio(strip.devicePixelRatio());
        out << part;
    }
    return out;
}

QIcon Glyphs::iconFromStrip(const QPixmap& strip, int numGlyphs)
{
    if (strip.isNull())
        return QIcon();
    QIcon icon;
    if (numGlyphs <= 1) {
        // With no disabled image given, QIcon derives that look from the normal one.
        icon.addPixmap(strip, QIcon::Normal);
        return icon;
    }
    const QList<QPixmap> parts = split(strip, numGlyphs);
    icon.addPixmap(parts.value(0), QIcon::Normal);
    icon.addPixmap(parts.value(1), QIcon::Disabled);
    return icon;
}
