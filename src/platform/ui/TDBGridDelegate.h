#pragma once
// Paints and edits the cells of a TDBGrid: asks the grid's colouring hook for each cell,
// and edits in place with a line edit, a pick-list combo or a line edit with an ellipsis
// button, as the cell's column says.
#include <QPointer>
#include <QStyledItemDelegate>

class TDBGrid;

class TDBGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TDBGridDelegate(TDBGrid* grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    // The editor created last, while it is open.
    QWidget* openEditor() const { return m_editor; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    QWidget* editorOf(QObject* object) const;

    TDBGrid* m_grid;
    bool m_forwarding = false;
    mutable QPointer<QWidget> m_editor;
};
