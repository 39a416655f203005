#pragma once
// The title row of TTarvelDBgrid: paints each title with the font and colour the grid
// gives it (links show blue and underlined), and passes mouse moves and presses over the
// titles to the grid.
#include <QHeaderView>

class TTarvelDBgrid;

class TTarvelDBgridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TTarvelDBgridHeader(TTarvelDBgrid* grid);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TTarvelDBgrid* m_grid;
};
