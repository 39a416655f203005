/*
 * Paints the grid's titles in the look that the grid's titleLook gives, and reports the mouse to
 * the grid. It keeps no link or style state of its own: each paint or size request asks the grid
 * again, and without a look the plain header behaviour remains.
 */
#include "components/TTarvelDBgridHeader.h"

#include "components/TTarvelDBgrid.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

TTarvelDBgridHeader::TTarvelDBgridHeader(TTarvelDBgrid* grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
{
    setMouseTracking(true);
}

void TTarvelDBgridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (const auto look = m_grid->titleLook(logicalIndex))
        painter->setFont(look->font);
    QHeaderView::paintSection(painter, rect, logicalIndex);
}

void TTarvelDBgridHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    if (const auto look = m_grid->titleLook(logicalIndex)) {
        // The colour travels in the palette and the font in the painter, so both overrides are
        // needed for a complete look.
        option->palette.setColor(QPalette::ButtonText, look->color);
        option->fontMetrics = QFontMetrics(look->font);
    }
}

QSize TTarvelDBgridHeader::sectionSizeFromContents(int logicalIndex) const
{
    const QSize base = QHeaderView::sectionSizeFromContents(logicalIndex);
    const auto look = m_grid->titleLook(logicalIndex);
    if (!look)
        return base;
    const QString text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    const QFontMetrics fm(look->font);
    // Grows the base size where needed: a text 60 wide and 14 high asks for at least 68 by 18.
    return base.expandedTo(QSize(fm.horizontalAdvance(text) + 8, fm.height() + 4));
}

void TTarvelDBgridHeader::mouseMoveEvent(QMouseEvent* event)
{
    QHeaderView::mouseMoveEvent(event);
    m_grid->titleMouseMove(logicalIndexAt(event->position().toPoint()));
}

void TTarvelDBgridHeader::mousePressEvent(QMouseEvent* event)
{
    const int section = logicalIndexAt(event->position().toPoint());
    // titleRightPress stands last because it follows the link; the other tests must pass first.
    if (event->button() == Qt::RightButton && event->buttons() == Qt::RightButton
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && m_grid->titleRightPress(section)) {
        event->accept();
        return;
    }
    QHeaderView::mousePressEvent(event);
}
