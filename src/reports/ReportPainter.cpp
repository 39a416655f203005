/*
 * Draws laid-out report pages with a QPainter and delivers them to a paged device, a PDF file or
 * an image. Coordinates stay in units of 1/96 inch: whoever owns the painter scales it to the
 * device, and paintPage adds the margins. The sink expects begin, then page for each page, then
 * end, and starts its painter only at the first page. exportPdf runs the renderer into such a sink
 * and commits the file once the run is over.
 */
#include "reports/ReportPainter.h"

#include "reports/ReportScript.h"

#include <QDir>
#include <QHash>
#include <QFileInfo>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QSaveFile>

namespace reports {

QPageLayout pageLayout(const PageSetup& page)
{
    const QPageSize size(QSizeF(page.paperWidthMm, page.paperHeightMm), QPageSize::Millimeter, QString(),
                         QPageSize::FuzzyMatch);
    // The upright paper size goes in and the orientation turns it. Margins are zero because
    // paintPage shifts by them itself; set here too, they would count twice.
    return QPageLayout(size,
                       page.orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

namespace {

QFont deviceFont(const FontSpec& spec, const QPaintDevice* device)
{
    // The painter is scaled from report units to device dots; the font is sized for the
    // device, so it is given in points that the scale brings back to its size. Fonts are
    // kept: a report uses a few, on every page.
    const int dpi = device ? device->logicalDpiY() : 96;
    // One cache per thread, so painting on several threads needs no lock.
    static thread_local QHash<QString, QFont> fonts;
    // The resolution belongs in the key, since the same font needs another point size on another
    // device.
    const QString key = QStringLiteral("%1|%2|%3|%4%5%6")
                            .arg(spec.family)
                            .arg(spec.pointSize)
                            .arg(dpi)
                            .arg(spec.bold)
                            .arg(spec.italic)
                            .arg(spec.underline);
    auto it = fonts.constFind(key);
    if (it != fonts.constEnd())
        return *it;
    FontSpec scaled = spec;
    // At 600 dpi, 10 points become 1.6, which is 13.3 dots, as many as 10 points take at 96 dpi.
    // Text metrics therefore come out in report units, and the painter's 6.25 scale restores the
    // size.
    scaled.pointSize = spec.pointSize * 96.0 / dpi;
    return *fonts.insert(key, reportFont(scaled));
}

void drawFrame(QPainter& p, const QRectF& r, const FrameSpec& f)
{
    if (!f.any())
        return;
    QPen pen(f.color, f.width);
    // Square caps run half a pen width past each end, so the sides meet in full corners.
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    if (f.top)
        p.drawLine(r.topLeft(), r.topRight());
    if (f.bottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
    if (f.left)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (f.right)
        p.drawLine(r.topRight(), r.bottomRight());
}

void drawText(QPainter& p, const RenderedItem& item)
{
    const ReportObject& o = *item.object;
    if (item.lines.isEmpty())
        return;
    p.setFont(deviceFont(o.font, p.device()));
    p.setPen(o.color);
    const QFontMetricsF fm = p.fontMetrics();
    const QRectF inner = item.rect.adjusted(ReportRenderer::kPaddingX, ReportRenderer::kPaddingY,
                                            -ReportRenderer::kPaddingX, -ReportRenderer::kPaddingY);
    const double block = item.lines.size() * item.lineHeight;
    double y = inner.top();
    // A block 30 high in a space of 50 starts 10 down when centred and 20 down at the bottom. If
    // the text is taller than the space the offset is negative, and the clip set in paintPage cuts
    // what sticks out.
    if (o.vAlign == VAlign::Center)
        y += (inner.height() - block) / 2;
    else if (o.vAlign == VAlign::Bottom)
        y += inner.height() - block;
    for (qsizetype i = 0; i < item.lines.size(); ++i, y += item.lineHeight) {
        const QString& line = item.lines.at(i);
        const double baseline = y + fm.ascent();
        // The last line of a paragraph isn't spread out; a line without a flag is treated as such
        // a last line.
        if (o.hAlign == HAlign::Justify && !item.paragraphEnds.value(i, true)) {
            const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
            // A lone word has no gap to widen and would divide by zero, so it falls through to the
            // left-aligned drawing below.
            if (words.size() > 1) {
                double total = 0;
                for (const QString& w : words)
                    total += fm.horizontalAdvance(w);
                // Three words 80 wide in total, in a space of 100, get two gaps of 10.
                const double gap = (inner.width() - total) / double(words.size() - 1);
                double x = inner.left();
                for (const QString& w : words) {
                    p.drawText(QPointF(x, baseline), w);
                    x += fm.horizontalAdvance(w) + gap;
                }
                continue;
            }
        }
        double x = inner.left();
        if (o.hAlign == HAlign::Right || o.hAlign == HAlign::Center) {
            const double extra = inner.width() - fm.horizontalAdvance(line);
            x += o.hAlign == HAlign::Right ? extra : extra / 2;
        }
        p.drawText(QPointF(x, baseline), line);
    }
}

void drawPicture(QPainter& p, const RenderedItem& item)
{
    if (item.image.isNull())
        return;
    const ReportObject& o = *item.object;
    QRectF target = item.rect;
    if (o.keepAspect) {
        QSizeF size = item.image.size();
        // A 200 by 100 image in a 100 by 100 box becomes 100 by 50. Centred, it starts 25 down;
        // otherwise it stays at the top left.
        size.scale(item.rect.size(), Qt::KeepAspectRatio);
        target.setSize(size);
        if (o.center)
            target.moveCenter(item.rect.center());
    }
    p.drawImage(target, item.image);
}

}  // namespace

void paintPage(QPainter& painter, const RenderedPage& page, const PageSetup& setup)
{
    painter.save();
    painter.translate(mmToUnits(setup.leftMm), mmToUnits(setup.topMm));
    for (const RenderedItem& item : page.items) {
        const ReportObject& o = *item.object;
        switch (item.kind) {
        case ObjectKind::Line: {
            painter.setPen(QPen(o.color, o.frame.width));
            painter.drawLine(item.rect.topLeft(), item.rect.bottomRight());
            // Skips the frame drawing below, since the frame width has already served as the
            // thickness of the line.
            continue;
        }
        case ObjectKind::Rectangle:
            painter.setPen(QPen(o.color, o.frame.width));
            // A fully transparent fill means outline only.
            painter.setBrush(o.fill.alpha() ? QBrush(o.fill) : QBrush(Qt::NoBrush));
            painter.drawRect(item.rect);
            painter.setBrush(Qt::NoBrush);
            break;
        case ObjectKind::Text:
            if (o.fill.alpha())
                painter.fillRect(item.rect, o.fill);
            painter.save();
            // Cuts text at the edges of its box while respecting a clip the caller has set; the
            // restore lifts it before the frame is drawn.
            painter.setClipRect(item.rect, Qt::IntersectClip);
            drawText(painter, item);
            painter.restore();
            break;
        case ObjectKind::Picture:
            if (o.fill.alpha())
                painter.fillRect(item.rect, o.fill);
            drawPicture(painter, item);
            break;
        }
        // Drawn last so that the fill and the content don't cover the border.
        drawFrame(painter, item.rect, o.frame);
    }
    painter.restore();
}

PaintDeviceSink::PaintDeviceSink(QPagedPaintDevice* device, bool setLayout) : m_device(device), m_setLayout(setLayout) {}

PaintDeviceSink::~PaintDeviceSink()
{
    // Covers a run that broke off with an exception before end() was called.
    if (m_painter.isActive())
        m_painter.end();
}

void PaintDeviceSink::begin(const PageSetup& page)
{
    m_setup = page;
    m_pages = 0;
    // Done before the painter starts on the first page, so that page already has the right size.
    if (m_setLayout)
        m_device->setPageLayout(pageLayout(page));
}

void PaintDeviceSink::page(const RenderedPage& page)
{
    // A paged device begins on its first page, so newPage() is asked for only from the second;
    // calling it earlier would leave a blank sheet in front.
    if (m_pages == 0) {
        if (!m_painter.begin(m_device))
            throw EInOutError(QStringLiteral("No fue posible empezar a dibujar el reporte."));
        m_painter.setRenderHint(QPainter::Antialiasing);
        m_painter.setRenderHint(QPainter::TextAntialiasing);
    } else if (!m_device->newPage()) {
        throw EInOutError(QStringLiteral("No fue posible empezar la página %1 del reporte.").arg(page.number));
    }
    // The scale is set afresh for each page; without the reset it would multiply from page to
    // page.
    m_painter.resetTransform();
    m_painter.scale(m_device->logicalDpiX() / 96.0, m_device->logicalDpiY() / 96.0);
    paintPage(m_painter, page, m_setup);
    ++m_pages;
}

void PaintDeviceSink::end()
{
    if (m_painter.isActive())
        m_painter.end();
}

int exportPdf(const Report& report, ReportScript& script, const QString& path, const std::function<bool(int)>& progress)
{
    // Output goes to a temporary file that replaces the target only on commit, so a stopped or
    // failed export leaves an existing file as it was.
    QSaveFile file(path);
    if (!QFileInfo(path).absoluteDir().exists() || !file.open(QIODevice::WriteOnly))
        throw EFCreateError(QStringLiteral("No fue posible crear el archivo \"%1\".").arg(QDir::toNativeSeparators(path)));
    bool stopped = false;
    int pages = 0;
    {
        // This scope ends the painter and the writer before the commit, so the PDF is complete by
        // then.
        QPdfWriter writer(&file);
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("TarveL"));
        writer.setTitle(report.name);
        PaintDeviceSink sink(&writer);
        ReportRenderer renderer(report, script);
        renderer.onPage = [&](int page) {
            // Without a callback the run goes on. A refusal is remembered, because the file has to
            // be dropped after the run.
            if (progress && !progress(page)) {
                stopped = true;
                return false;
            }
            return true;
        };
        try {
            renderer.run(sink);
        } catch (...) {
            // Cancelled before unwinding destroys the sink and the writer, which still refer to
            // this file.
            file.cancelWriting();
            throw;
        }
        sink.end();
        pages = renderer.pageCount();
    }
    if (stopped) {
        file.cancelWriting();
        // The count still comes from the renderer, although this run leaves no file behind.
        return pages;
    }
    if (!file.commit())
        throw EFCreateError(QStringLiteral("No fue posible escribir el archivo \"%1\": %2")
                                .arg(QDir::toNativeSeparators(path), file.errorString()));
    return pages;
}

QImage paintPageImage(const RenderedPage& page, const PageSetup& setup, double dpi)
{
    const double scale = dpi / 96.0;
    // Letter paper of 215.9 by 279.4 mm gives 816 by 1056 pixels at 96 dpi.
    QImage image(QSize(qRound(mmToUnits(setup.pageWidthMm()) * scale), qRound(mmToUnits(setup.pageHeightMm()) * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    // Dots per metre: 96 dpi gives 3780. It must be set before painting, because deviceFont sizes
    // the text from the image's resolution.
    const int dpm = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    paintPage(painter, page, setup);
    return image;
}

}  // namespace reports
