#include "qbe/dialog/QbeConditionGrid.h"

#include <QScrollBar>

QbeConditionGrid::QbeConditionGrid(int rows, int columns, QWidget* parent) : QTableWidget(rows, columns, parent)
{
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void QbeConditionGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // The description and condition columns come first: reaching them never needs the grid
    // to leave its left edge. The type and field columns may still be scrolled to.
    if (index.column() > 1) {
        QTableWidget::scrollTo(index, hint);
        return;
    }
    QTableWidget::scrollTo(index, hint);
    horizontalScrollBar()->setValue(0);
}
