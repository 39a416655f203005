#pragma once
// The editors of the query-by-example grids. A condition cell opens its editor as soon as
// it becomes current, so the second click of a double click, a right click and the Enter
// key reach the editor, not the grid: the delegate hands them on, a double click as the
// cell's own (doubleClicked with the cell), a right click as the grid's (menuRequested,
// for the operator menu instead of the line editor's) and Enter as the dialog's
// (returnPressed, after the text typed so far is committed to the cell).
#include <QModelIndex>
#include <QStyledItemDelegate>

class QAbstractItemView;

class QbeGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Becomes the delegate of view (and its child).
    explicit QbeGridDelegate(QAbstractItemView* view);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

signals:
    void doubleClicked(const QModelIndex& index);
    void returnPressed();
    // At globalPos, in global coordinates.
    void menuRequested(const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
