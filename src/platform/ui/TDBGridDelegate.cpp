/*
 * Paints the cells of the grid and provides their in-place editors: a combo for a pick list, a
 * line edit with a button, or a plain line edit. An editor is created, filled from the model and
 * written back to it only when its text differs. In between, the event filter takes the keys of
 * the editor, lets the grid replace or discard them, and leaves the rest to the standard delegate.
 * For a compound editor it also translates between the inner line edit and the outer widget, the
 * one the view knows.
 */
#include "platform/ui/TDBGridDelegate.h"

#include "platform/ui/FieldInput.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TField.h"
#include "platform/ui/PickerKey.h"
#include "platform/ui/TColumn.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/UiErrors.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace {

// A line edit with an ellipsis button at its right.
class EllipsisEditor : public QWidget {
public:
    EllipsisEditor(QWidget* parent, TDBGrid* grid) : QWidget(parent), edit(new QLineEdit(this))
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* button = new QToolButton(this);
        button->setText(QStringLiteral("..."));
        // A click on the button must not take the focus from the line edit, since losing it makes
        // the delegate commit and close the editor.
        button->setFocusPolicy(Qt::NoFocus);
        button->setObjectName(QStringLiteral("EditButton"));
        layout->addWidget(edit, 1);
        layout->addWidget(button);
        setFocusProxy(edit);
        UiErrors::connect(button, &QToolButton::clicked, grid, [grid] { grid->editButtonClick(); });
    }
    QLineEdit* edit;
};

// Finds the line edit inside whichever editor createEditor made. EllipsisEditor has no Q_OBJECT
// macro, so it needs dynamic_cast where the Qt classes use qobject_cast.
QLineEdit* lineEditOf(QWidget* editor)
{
    if (auto* e = qobject_cast<QLineEdit*>(editor))
        return e;
    if (auto* c = qobject_cast<QComboBox*>(editor))
        return c->lineEdit();
    if (auto* e = dynamic_cast<EllipsisEditor*>(editor))
        return e->edit;
    return nullptr;
}

} // namespace

TDBGridDelegate::TDBGridDelegate(TDBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

void TDBGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    TDataSetTableModel* model = m_grid->tableModel();
    // Done before info.selected is read, so the colouring hook is told how the cell is really
    // drawn.
    if (!m_grid->hasFocus() && !m_grid->options().testFlag(TDBGrid::Option::AlwaysShowSelection))
        opt.state &= ~QStyle::State_Selected;

    TDBGrid::CellInfo info;
    info.row = index.row();
    info.recNo = index.row() + 1;
    info.columnIndex = model->columnIndex(index.column());
    info.column = model->column(index.column());
    info.field = model->fieldAt(index.column());
    info.currentRow = index.row() == model->currentRow();
    info.selected = opt.state.testFlag(QStyle::State_Selected);
    info.focused = m_grid->hasFocus() && m_grid->currentIndex() == index;

    // The hook's colours win over the column's and over the selection colours.
    const TDBGrid::CellColors colors = m_grid->cellColors(info);
    if (colors.background.isValid()) {
        opt.backgroundBrush = colors.background;
        // A selected cell is filled from the palette's highlight and not from backgroundBrush, so
        // both have to be set.
        opt.palette.setColor(QPalette::Highlight, colors.background);
    }
    if (colors.foreground.isValid()) {
        opt.palette.setColor(QPalette::Text, colors.foreground);
        opt.palette.setColor(QPalette::HighlightedText, colors.foreground);
    }
    // Drawn through the style directly: the base class's paint would start from its own copy of
    // the option and lose the colours set above.
    const QWidget* widget = option.widget ? option.widget : m_grid;
    widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

QWidget* TDBGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    TDataSetTableModel* model = m_grid->tableModel();
    TColumn* column = model->column(index.column());
    TField* field = model->fieldAt(index.column());
    QWidget* editor = nullptr;
    // A pick list takes precedence over the ellipsis style when a column has both.
    if (column && !column->pickList().isEmpty()) {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        // Text typed by the user and confirmed with Enter is not added to the list.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItems(column->pickList());
        editor = combo;
    } else if (column && column->buttonStyle() == TColumn::ButtonStyle::Ellipsis) {
        editor = new EllipsisEditor(parent, m_grid);
    } else {
        editor = new QLineEdit(parent);
    }
    // Without a filled background the cell's painted text could show through the editor.
    editor->setAutoFillBackground(true);
    if (QLineEdit* line = lineEditOf(editor)) {
        if (field && isTextType(field->dataType()) && field->size() > 0)
            line->setMaxLength(field->size());
        // A pick-list combo is left out here, and setModelData likewise reads it with currentText
        // and not through FieldInput.
        if (!column || column->pickList().isEmpty())
            FieldInput::apply(line, field);
        line->setFrame(false);
        line->setReadOnly(!model->canEditColumn(index.column()));
        // The view filters only the widget returned from here, so the line edit inside a compound
        // editor needs the filter itself. On a plain line edit Qt keeps a single registration of
        // the same filter, so keys are not handled twice.
        line->installEventFilter(const_cast<TDBGridDelegate*>(this));
        // textEdited is emitted for the user's changes but not for setText, so filling the editor
        // in setEditorData does not put the record into edit.
        QObject::connect(line, &QLineEdit::textEdited, m_grid, [grid = m_grid] { grid->startEditingRecord(); });
    }
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        QObject::connect(combo, &QComboBox::activated, m_grid, [grid = m_grid] { grid->startEditingRecord(); });
    m_editor = editor;
    return editor;
}

void TDBGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // findText gives -1 for a value that is not in the list, which selects no entry;
        // setEditText then still shows it. With the entry "S-Verificado" and the value "S" there
        // is no exact match, and the editor shows "S".
        combo->setCurrentIndex(combo->findText(text));
        combo->setEditText(text);
        return;
    }
    if (QLineEdit* line = lineEditOf(editor))
        line->setText(text);
}

void TDBGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    QString text;
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        text = combo->currentText();
    else if (QLineEdit* line = lineEditOf(editor))
        text = FieldInput::text(line);
    else
        return;
    // An editor opened and closed without a change writes nothing to the model.
    if (text == index.data(Qt::EditRole).toString())
        return;
    model->setData(index, text, Qt::EditRole);
}

QWidget* TDBGridDelegate::editorOf(QObject* object) const
{
    // The view knows the widget createEditor returned, a child of its viewport; the keys
    // and the focus of a compound editor arrive at the line edit inside it.
    auto* w = qobject_cast<QWidget*>(object);
    // Climbs until the parent is the viewport: from the inner line edit it stops at the
    // EllipsisEditor, and a plain line edit is its own result. An object that is not a widget
    // gives nullptr.
    while (w && w->parentWidget() && w->parentWidget() != m_grid->viewport())
        w = w->parentWidget();
    return w;
}

bool TDBGridDelegate::eventFilter(QObject* object, QEvent* event)
{
    QWidget* editor = editorOf(object);
    if (editor && editor != object) {
        // Once the grid closed the editor (or let it go on a reset) the inner line edit
        // still loses the focus: nothing is left to commit or close.
        if (!m_grid->holdsEditor(editor))
            return false;
        // The picker key does the same as a click on the button and goes no further.
        if (event->type() == QEvent::KeyPress && dynamic_cast<EllipsisEditor*>(editor)
            && PickerKey::matches(static_cast<QKeyEvent*>(event))) {
            m_grid->editButtonClick();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The replacement sent below comes through this filter again; it has already been through
        // OnKeyPress and goes straight to the widget.
        if (m_forwarding)
            return false;
        QKeyEvent* replacement = nullptr;
        if (!m_grid->filterKeyPress(key, &replacement))
            return true;
        // The replacement is deleted here, which is fine right after sendEvent because delivery is
        // synchronous and does not take ownership. Returning true drops the original key.
        if (replacement) {
            m_forwarding = true;
            QCoreApplication::sendEvent(object, replacement);
            m_forwarding = false;
            delete replacement;
            return true;
        }
    }
    // The base filter commits and closes the widget it is given, so it must get the editor the
    // view knows and not the line edit inside it.
    return QStyledItemDelegate::eventFilter(editor ? editor : object, event);
}
