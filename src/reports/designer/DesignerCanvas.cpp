/*
 * Draws the bands and objects of a ReportDocument at a zoom factor and turns mouse and keyboard
 * input into edits of it. A press chooses the kind of drag, moves update m_delta in whole report
 * units and repaint a preview, and the release commits the result to the document in one call. The
 * document's changed signal then resizes and repaints the canvas. Painting and hit testing share
 * objectRect() and bandBottom(), so what is seen is what is hit.
 */
#include "reports/designer/DesignerCanvas.h"

#include "reports/ReportRenderer.h"
#include "reports/designer/ReportDocument.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace reports {
namespace {

// Not scaled by the zoom: a unit x is drawn at kLeftMargin + x * m_zoom, while y has no offset.
// Code that turns units into pixels or back has to keep to this.
constexpr double kLeftMargin = 8;  // pixels left of the bands
constexpr double kHandle = 5;      // half the size of a resize handle, in pixels

QString bandCaption(const Band& b)
{
    QString kind;
    switch (b.kind) {
    case BandKind::ReportTitle: kind = QStringLiteral("Título del reporte"); break;
    case BandKind::PageHeader: kind = QStringLiteral("Encabezado de página"); break;
    case BandKind::ColumnHeader: kind = QStringLiteral("Encabezado de columnas"); break;
    case BandKind::MasterData: kind = QStringLiteral("Datos"); break;
    case BandKind::PageFooter: kind = QStringLiteral("Pie de página"); break;
    case BandKind::Summary: kind = QStringLiteral("Resumen"); break;
    }
    // Both values go into one arg() call so that a "%1" or "%2" inside a band's name is not taken
    // for a placeholder. A data band reads like "Datos: Band1 (QryDatos)".
    QString caption = QStringLiteral("%1: %2").arg(kind, b.name);
    if (!b.dataSet.isEmpty())
        caption += QStringLiteral(" (%1)").arg(b.dataSet);
    return caption;
}

}  // namespace

DesignerCanvas::DesignerCanvas(ReportDocument* doc, QWidget* parent) : QWidget(parent), m_doc(doc)
{
    setFocusPolicy(Qt::StrongFocus);
    // Move events must arrive with no button held, or the cursor could not change over handles and
    // band edges.
    setMouseTracking(true);
    // Makes Qt fill the widget with the palette's Window colour set below; paintEvent() paints
    // only the bands and what lies on them.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xd8, 0xd8, 0xd8));
    setPalette(pal);
    // An edit can change band sizes, so the canvas is measured again; a new selection only needs a
    // repaint.
    connect(doc, &ReportDocument::changed, this, [this] {
        updateSize();
        update();
    });
    connect(doc, &ReportDocument::selectionChanged, this, qOverload<>(&QWidget::update));
    updateSize();
}

void DesignerCanvas::setZoom(double zoom)
{
    // The lower limit also keeps the zoom away from zero, since mouse positions are divided by it.
    m_zoom = std::clamp(zoom, 0.25, 4.0);
    updateSize();
    update();
}

// A band wider than the printable page widens the canvas, so that its right end can still be
// reached.
double DesignerCanvas::contentWidth() const
{
    double w = m_doc->report().page.printableWidth();
    for (const Band& b : m_doc->report().bands)
        w = std::max(w, b.width);
    return w;
}

void DesignerCanvas::updateSize()
{
    const QSize s = sizeHint();
    setMinimumSize(s);
    // Enlarges the widget when the content needs it and otherwise keeps its size, so zooming out
    // lowers the minimum but does not shrink the canvas here.
    resize(std::max(width(), s.width()), std::max(height(), s.height()));
}

QSize DesignerCanvas::sizeHint() const
{
    double h = 0;
    for (const Band* b : m_doc->bandsInOrder())
        h += ReportDocument::kCaptionHeight + b->height;
    // The margins stay in pixels while the content scales: 700 units at zoom 2 need 16 + 1400 =
    // 1416 pixels. The 40 units added to the height leave room below the last band.
    return QSize(int(std::ceil(kLeftMargin * 2 + contentWidth() * m_zoom)), int(std::ceil((h + 40) * m_zoom)));
}

QRectF DesignerCanvas::unitsRect(const ReportObject& o, const QString& band) const
{
    // Objects store their top relative to their band, and bandTop() is where the band's area
    // starts, below its caption.
    const double top = m_doc->bandTop(band);
    return QRectF(o.left, top + o.top, o.width, o.height);
}

// Finds the object by name across the bands and converts its rectangle to widget pixels. The first
// match wins, so names have to be unique in the report; an unknown name gives a null rectangle.
QRectF DesignerCanvas::objectRect(const QString& name) const
{
    for (const Band& b : m_doc->report().bands)
        for (const ReportObject& o : b.objects)
            if (o.name == name) {
                const QRectF r = unitsRect(o, b.name);
                return QRectF(kLeftMargin + r.left() * m_zoom, r.top() * m_zoom, r.width() * m_zoom, r.height() * m_zoom);
            }
    return {};
}

double DesignerCanvas::bandBottom(const QString& band) const
{
    const Band* b = m_doc->report().band(band);
    // An unknown band gives -1, a position above the canvas.
    return b ? (m_doc->bandTop(band) + b->height) * m_zoom : -1;
}

QString DesignerCanvas::objectAt(const QPointF& p) const
{
    // The topmost object: the last drawn.
    QString found;
    for (const Band& b : m_doc->report().bands)
        for (const ReportObject& o : b.objects) {
            QRectF r = objectRect(o.name);
            // A horizontal line of height 0 would contain no point at all; three pixels on each
            // side make it a strip 6 pixels high.
            if (r.height() < 6)  // lines and thin objects are easier to hit
                r.adjust(0, -3, 0, 3);
            if (r.contains(p))
                found = o.name;
        }
    return found;
}

// Returns the edges to drag as a combination of Left, Right, Top and Bottom, or 0 with *object
// untouched. Only selected objects have handles. Corners are listed before sides, so on a small
// object whose handles overlap the corner wins.
int DesignerCanvas::handleAt(const QPointF& p, QString* object) const
{
    for (const QString& name : m_doc->selection()) {
        const QRectF r = objectRect(name);
        const struct {
            QPointF at;
            int edges;
        } handles[] = {{r.topLeft(), Left | Top},       {r.topRight(), Right | Top},
                       {r.bottomLeft(), Left | Bottom}, {r.bottomRight(), Right | Bottom},
                       {QPointF(r.center().x(), r.top()), Top},
                       {QPointF(r.center().x(), r.bottom()), Bottom},
                       {QPointF(r.left(), r.center().y()), Left},
                       {QPointF(r.right(), r.center().y()), Right}};
        // The sensitive square reaches kHandle pixels from the centre each way, a little more than
        // the 3 that paintEvent() draws.
        for (const auto& h : handles)
            if (std::abs(p.x() - h.at.x()) <= kHandle && std::abs(p.y() - h.at.y()) <= kHandle) {
                *object = name;
                return h.edges;
            }
    }
    return 0;
}

QString DesignerCanvas::bandEdgeAt(const QPointF& p) const
{
    for (const Band* b : m_doc->bandsInOrder())
        if (std::abs(p.y() - bandBottom(b->name)) <= 3 && p.x() >= kLeftMargin)
            return b->name;
    return {};
}

void DesignerCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const double width = contentWidth();
    const QStringList& selection = m_doc->selection();
    for (const Band* b : m_doc->bandsInOrder()) {
        const double top = m_doc->bandTop(b->name);
        const QRectF caption(kLeftMargin, (top - ReportDocument::kCaptionHeight) * m_zoom, width * m_zoom,
                             ReportDocument::kCaptionHeight * m_zoom);
        p.fillRect(caption, b->name == m_doc->currentBand() ? QColor(0x9f, 0xb6, 0xd6) : QColor(0xb8, 0xc4, 0xd4));
        p.setPen(Qt::black);
        QFont captionFont = font();
        // Below 8 pixels the caption would be unreadable: at zoom 0.25 the computed size is 2.
        captionFont.setPixelSize(std::max(8, int(11 * m_zoom)));
        p.setFont(captionFont);
        p.drawText(caption.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, bandCaption(*b));
        const QRectF area(kLeftMargin, top * m_zoom, width * m_zoom, b->height * m_zoom);
        p.fillRect(area, Qt::white);
        // A grid every 4 mm-ish (15 units) helps placing by eye.
        p.setPen(QColor(0xe4, 0xe4, 0xe4));
        for (double x = 15; x < width; x += 15)
            p.drawLine(QPointF(kLeftMargin + x * m_zoom, area.top()), QPointF(kLeftMargin + x * m_zoom, area.bottom()));
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawLine(area.bottomLeft(), area.bottomRight());

        p.save();
        // Cuts objects off at their band's area, also while they are dragged. The extra pixel
        // below keeps a line lying on the bottom edge visible. The restore() after the loop lifts
        // the clip, or the next band's caption would not show.
        p.setClipRect(area.adjusted(0, 0, 0, 1));
        for (const ReportObject& o : b->objects) {
            QRectF r = objectRect(o.name);
            const bool selected = selection.contains(o.name);
            // Preview only: the document keeps the old geometry until the button is released, so
            // the offset is added at drawing time to every selected object.
            if (selected && m_drag == Drag::Move)
                r.translate(m_delta * m_zoom);
            // A resize affects just the object whose handle was pressed, even when more are
            // selected.
            if (selected && m_drag == Drag::Resize && o.name == m_target) {
                const QPointF d = m_delta * m_zoom;
                if (m_edges & Left) r.setLeft(r.left() + d.x());
                if (m_edges & Right) r.setRight(r.right() + d.x());
                if (m_edges & Top) r.setTop(r.top() + d.y());
                if (m_edges & Bottom) r.setBottom(r.bottom() + d.y());
                // An edge dragged past the opposite one gives a negative size: a left edge moved
                // 30 units on an object 20 wide leaves -10, which becomes a width of 10 on the
                // other side. The release does the same.
                r = r.normalized();
            }
            if (o.fill.alpha())
                p.fillRect(r, o.fill);
            switch (o.kind) {
            case ObjectKind::Line:
                // At least one pixel wide, so thin lines survive a small zoom.
                p.setPen(QPen(o.color, std::max(1.0, o.frame.width * m_zoom)));
                p.drawLine(r.topLeft(), r.bottomRight());
                break;
            case ObjectKind::Rectangle:
                p.setPen(QPen(o.color, std::max(1.0, o.frame.width * m_zoom)));
                p.drawRect(r);
                break;
            case ObjectKind::Picture: {
                // Decoded again at each paint. Missing or unreadable image data falls through to a
                // dashed box naming the data field, or "Imagen" without one.
                QImage image = o.image.isEmpty() ? QImage() : QImage::fromData(o.image);
                if (!image.isNull()) {
                    p.drawImage(r, image);
                } else {
                    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1, Qt::DashLine));
                    p.drawRect(r);
                    p.drawText(r, Qt::AlignCenter, o.dataField.isEmpty() ? QStringLiteral("Imagen")
                                                                       : QStringLiteral("%1.%2").arg(o.dataSet, o.dataField));
                }
                break;
            }
            case ObjectKind::Text: {
                p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 1, Qt::DotLine));
                p.drawRect(r);
                FontSpec f = o.font;
                // Offsets the screen's own resolution so that text keeps its proportion to the
                // boxes, at 96 units per inch. At zoom 1 on a 120 dpi screen, 10 points become 8,
                // which take the same 13.3 pixels as 10 points at 96 dpi.
                f.pointSize = o.font.pointSize * m_zoom * 96.0 / std::max(1, logicalDpiY());
                p.setFont(reportFont(f));
                p.setPen(o.color);
                int flags = o.wordWrap ? Qt::TextWordWrap : 0;
                flags |= o.hAlign == HAlign::Center ? Qt::AlignHCenter
                         : o.hAlign == HAlign::Right ? Qt::AlignRight
                         : o.hAlign == HAlign::Justify ? Qt::AlignJustify
                                                       : Qt::AlignLeft;
                flags |= o.vAlign == VAlign::Center ? Qt::AlignVCenter : o.vAlign == VAlign::Bottom ? Qt::AlignBottom : Qt::AlignTop;
                // Uses the renderer's padding, scaled by the zoom. The text appears as stored; no
                // expression in it is evaluated.
                p.drawText(r.adjusted(ReportRenderer::kPaddingX * m_zoom, ReportRenderer::kPaddingY * m_zoom,
                                      -ReportRenderer::kPaddingX * m_zoom, -ReportRenderer::kPaddingY * m_zoom),
                           flags, o.text);
                break;
            }
            }
            // Drawn after the content so that neither the fill nor a picture covers it.
            if (o.frame.any()) {
                p.setPen(QPen(o.frame.color, std::max(1.0, o.frame.width * m_zoom)));
                if (o.frame.top) p.drawLine(r.topLeft(), r.topRight());
                if (o.frame.bottom) p.drawLine(r.bottomLeft(), r.bottomRight());
                if (o.frame.left) p.drawLine(r.topLeft(), r.bottomLeft());
                if (o.frame.right) p.drawLine(r.topRight(), r.bottomRight());
            }
        }
        p.restore();
    }
    // Selection handles over everything.
    p.setPen(QColor(0x10, 0x40, 0xa0));
    // Runs after all the bands and outside their clips, so handles stay visible on objects that
    // reach beyond their band. During a resize they keep marking the stored rectangle while the
    // object shows the new one.
    for (const QString& name : selection) {
        QRectF r = objectRect(name);
        if (m_drag == Drag::Move)
            r.translate(m_delta * m_zoom);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        p.setBrush(QColor(0x10, 0x40, 0xa0));
        for (const QPointF& at : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight(), QPointF(r.center().x(), r.top()),
                                  QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y()),
                                  QPointF(r.right(), r.center().y())})
            p.drawRect(QRectF(at.x() - 3, at.y() - 3, 6, 6));
    }
    // Only a dashed line follows the mouse; the bands below move once the release sets the height.
    if (m_drag == Drag::BandHeight) {
        p.setPen(QPen(Qt::blue, 1, Qt::DashLine));
        const double y = bandBottom(m_target) + m_delta.y() * m_zoom;
        p.drawLine(QPointF(kLeftMargin, y), QPointF(kLeftMargin + width * m_zoom, y));
    }
}

void DesignerCanvas::mousePressEvent(QMouseEvent* e)
{
    setFocus();
    if (e->button() != Qt::LeftButton)
        return;
    m_pressAt = e->position();
    m_delta = {};
    QString handled;
    // Handles come first because they stick out over neighbouring objects and band edges, which
    // would otherwise take the click.
    if (const int edges = handleAt(e->position(), &handled)) {
        m_drag = Drag::Resize;
        m_edges = edges;
        m_target = handled;
        return;
    }
    const QString band = bandEdgeAt(e->position());
    const QString hit = objectAt(e->position());
    // An object lying on the band's edge wins over the edge, so it can still be picked.
    if (!band.isEmpty() && hit.isEmpty()) {
        m_drag = Drag::BandHeight;
        m_target = band;
        return;
    }
    if (!hit.isEmpty()) {
        QStringList sel = m_doc->selection();
        // Ctrl adds the object to the selection or takes it out, and starts no drag.
        if (e->modifiers() & Qt::ControlModifier) {
            if (sel.contains(hit))
                sel.removeAll(hit);
            else
                sel << hit;
            m_doc->select(sel);
            m_drag = Drag::None;
            return;
        }
        // Pressing an object that is already selected keeps the whole selection, which lets a
        // group be dragged together.
        if (!sel.contains(hit))
            m_doc->select({hit});
        m_drag = Drag::Move;
        return;
    }
    m_doc->clearSelection();
    // bandAt() takes report units, so the pixel position is divided by the zoom; y has no margin
    // to subtract.
    if (const Band* b = m_doc->bandAt(e->position().y() / m_zoom))
        m_doc->setCurrentBand(b->name);
    m_drag = Drag::None;
    update();
}

void DesignerCanvas::mouseMoveEvent(QMouseEvent* e)
{
    // With no drag under way a move only picks the cursor. Opposite corners share a diagonal, and
    // what is left after the left and right sides is a top or bottom handle or a band's edge.
    if (m_drag == Drag::None) {
        QString object;
        const int edges = handleAt(e->position(), &object);
        if (edges == (Left | Top) || edges == (Right | Bottom))
            setCursor(Qt::SizeFDiagCursor);
        else if (edges == (Right | Top) || edges == (Left | Bottom))
            setCursor(Qt::SizeBDiagCursor);
        else if (edges == Left || edges == Right)
            setCursor(Qt::SizeHorCursor);
        else if (edges || !bandEdgeAt(e->position()).isEmpty())
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
        return;
    }
    // Measured from the press point and not from the previous event, so rounding errors do not add
    // up. At zoom 2, 25 pixels are 12.5 units, rounded to 13.
    const QPointF d = (e->position() - m_pressAt) / m_zoom;
    // Whole units, as the arrow keys move.
    m_delta = QPointF(std::round(d.x()), std::round(d.y()));
    update();
}

void DesignerCanvas::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // The drag state is cleared before the document is edited: its changed signal causes a
    // repaint, which would otherwise add the preview offset to objects that have already moved.
    const Drag drag = std::exchange(m_drag, Drag::None);
    const QPointF d = m_delta;
    m_delta = {};
    // A plain click, or a move that rounds to nothing, leaves the document untouched.
    if (d.isNull()) {
        update();
        return;
    }
    if (drag == Drag::Move) {
        m_doc->moveSelected(d.x(), d.y());
    } else if (drag == Drag::Resize) {
        // Looked up again by name, and skipped if the object is no longer in the report.
        const ReportObject* o = m_doc->report().object(m_target);
        if (o) {
            // The same edge arithmetic as the preview in paintEvent(), but in units relative to
            // the band; change both together or the object will jump on release.
            QRectF r(o->left, o->top, o->width, o->height);
            if (m_edges & Left) r.setLeft(r.left() + d.x());
            if (m_edges & Right) r.setRight(r.right() + d.x());
            if (m_edges & Top) r.setTop(r.top() + d.y());
            if (m_edges & Bottom) r.setBottom(r.bottom() + d.y());
            m_doc->setGeometry(m_target, r.normalized());
        }
    } else if (drag == Drag::BandHeight) {
        if (const Band* b = m_doc->report().band(m_target))
            m_doc->setBandHeight(m_target, b->height + d.y());
    }
    update();
}

void DesignerCanvas::keyPressEvent(QKeyEvent* e)
{
    // The modifiers combine: Ctrl+Shift+Right widens the selection by 10 units, while Right alone
    // moves it by 1.
    const double step = (e->modifiers() & Qt::ControlModifier) ? 10 : 1;
    const bool resize = e->modifiers() & Qt::ShiftModifier;
    double dx = 0, dy = 0;
    switch (e->key()) {
    case Qt::Key_Left: dx = -step; break;
    case Qt::Key_Right: dx = step; break;
    case Qt::Key_Up: dy = -step; break;
    case Qt::Key_Down: dy = step; break;
    case Qt::Key_Delete:
        m_doc->deleteSelected();
        return;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    // Without a selection the arrows go to the base class, which ignores them, so a parent such as
    // a scroll area can use them.
    if (m_doc->selection().isEmpty()) {
        QWidget::keyPressEvent(e);
        return;
    }
    if (resize)
        m_doc->resizeSelected(dx, dy);
    else
        m_doc->moveSelected(dx, dy);
}

}  // namespace reports
