/*
 * Paints each tab of the notes window by hand in place of the style's own drawing, then writes its
 * caption on top.
 */
#include "notes/NotesTabBar.h"

#include <QPainter>
#include <QStyleOptionTab>

NotesTabBar::NotesTabBar(QWidget* parent) : QTabBar(parent) {}

void NotesTabBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QFontMetrics fm(font());
    for (int i = 0; i < count(); ++i) {
        const QRect r = tabRect(i);
        p.fillRect(r, tabColor());
        p.setPen(palette().color(QPalette::Mid));
        // With a one-pixel pen drawRect reaches one pixel past the given width and height, hence
        // the shrink by 1.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        QFont f = font();
        f.setBold(i == currentIndex());
        p.setFont(f);
        p.setPen(palette().color(isTabEnabled(i) ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        const QPoint at = r.topLeft() + captionOffset();
        p.drawText(QRect(at, r.bottomRight()), Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, tabText(i));
    }
}
