/*
 * Turns mouse and key events inside an open cell editor into signals for the dialog. The
 * constructor makes the object the view's delegate, createEditor tags each editor with its cell,
 * and eventFilter reads that tag back when the editor is double-clicked. Events it does not handle
 * go on to QStyledItemDelegate.
 */
#include "qbe/dialog/QbeGridDelegate.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QPersistentModelIndex>

namespace {
const char* const kCell = "qbeCell";
}

QbeGridDelegate::QbeGridDelegate(QAbstractItemView* view) : QStyledItemDelegate(view)
{
    view->setItemDelegate(this);
}

QWidget* QbeGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // A persistent index follows its cell when rows are inserted or removed while the editor is
    // open; a plain QModelIndex could go stale.
    if (editor)
        editor->setProperty(kCell, QVariant::fromValue(QPersistentModelIndex(index)));
    return editor;
}

bool QbeGridDelegate::eventFilter(QObject* watched, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(watched);
    if (editor && event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex cell = editor->property(kCell).value<QPersistentModelIndex>();
        if (mouse->button() == Qt::LeftButton && cell.isValid()) {
            emit doubleClicked(cell);
            return true;
        }
    }
    if (editor && event->type() == QEvent::ContextMenu) {
        emit menuRequested(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    if (editor && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Enter carries KeypadModifier, so that one is allowed; Ctrl+Enter and the
        // like go to the base class.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & ~Qt::KeypadModifier)) {
            // The value is committed first, so that receivers of returnPressed find the typed text
            // in the model.
            emit commitData(editor);
            emit returnPressed();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}
