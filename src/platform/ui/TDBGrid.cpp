/*
 * Keeps a table view and a dataset cursor in step and turns keys and mouse gestures into dataset
 * operations. Movement in the view goes through currentChanged() to the dataset, and movement of
 * the dataset comes back through onCursorMoved(); m_syncing stops one from setting off the other.
 * m_selectedIndex counts in the column collection, not in the model, so modelColumn() and
 * columnIndex() translate between the two. Cell editing passes through edit(), which puts the
 * record into edit before the editor opens where needed. Exceptions from handlers and from the
 * dataset are reported through UiErrors.
 */
#include "platform/ui/TDBGrid.h"

#include "platform/core/DialogService.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/ui/KeyKinds.h"
#include "platform/ui/PickerKey.h"
#include "platform/ui/TColumn.h"
#include "platform/ui/TDBGridColumns.h"
#include "platform/ui/TDBGridDelegate.h"
#include "platform/ui/UiErrors.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionHeader>

namespace {
bool isEditing(const TDataSet* ds)
{
    return ds && (ds->state() == TDataSetState::Edit || ds->state() == TDataSetState::Insert);
}
} // namespace

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent), m_model(new TDataSetTableModel(this))
{
    setModel(m_model);
    setItemDelegate(new TDBGridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setMinimumWidth(14);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);

    connect(m_model, &TDataSetTableModel::cursorMoved, this, &TDBGrid::onCursorMoved);
    // A post from elsewhere (the navigator) takes the text of the open cell editor first,
    // and the editor closes once the row is posted or cancelled.
    connect(m_model, &TDataSetTableModel::updateDataRequested, this, &TDBGrid::commitOpenEditor);
    connect(m_model, &TDataSetTableModel::editingChanged, this, [this](bool editing) {
        // Only the end of editing matters here; entering edit must leave the editor that caused it
        // open.
        if (!editing)
            closeOpenEditor();
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, &TDBGrid::applyColumnWidths);
    // A column whose look changed may have a new width (its own, or the font's measure).
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation orientation, int first, int last) {
        if (orientation != Qt::Horizontal || m_syncing)
            return;
        // resizeSection() emits sectionResized, whose handler below would store the width as if
        // the user had dragged it. The column would then count as assigned and stop following its
        // field.
        m_syncing = true;
        for (int i = first; i <= last; ++i)
            if (TColumn* c = m_model->column(i))
                if (const int width = c->width(); horizontalHeader()->sectionSize(i) != width)
                    horizontalHeader()->resizeSection(i, width);
        m_syncing = false;
    });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // TitleClick is not among the options set at the end of this constructor, so a handler
        // alone is not enough to get title clicks.
        if (!m_options.testFlag(Option::TitleClick) || !OnTitleClick)
            return;
        if (TColumn* c = m_model->column(section))
            UiErrors::guard([&] { OnTitleClick(this, c); });
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (m_syncing)
            return;
        if (TColumn* c = m_model->column(section)) {
            // The header already has this size. With the collection's signals blocked, storing it
            // does not come back as a column change while the user is still dragging.
            const QSignalBlocker block(columns());
            c->setWidth(size);
        }
    });

    // TColumn::width() multiplies a field's display width by this measure.
    columns()->setCharWidth(fontMetrics().averageCharWidth());
    // The header's style adds its margins (and room for a sort arrow) around the text.
    columns()->setTitleMeasure([this](const QString& title) {
        QHeaderView* header = horizontalHeader();
        QStyleOptionHeader option;
        option.initFrom(header);
        option.text = title;
        option.fontMetrics = header->fontMetrics();
        option.orientation = Qt::Horizontal;
        const QSize need = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header);
        // The larger of two measures wins: if the style asks for 60 and the bare text takes 70,
        // the title gets 78.
        return qMax(need.width(), header->fontMetrics().horizontalAdvance(title) + 8);
    });
    // This call also applies the options, so it comes after the model and headers are set up.
    setOptions(Options(Option::Editing) | Option::Titles | Option::Indicator | Option::ColumnResize | Option::ColLines
               | Option::RowLines | Option::Tabs | Option::ConfirmDelete | Option::CancelOnExit);
}

TDBGrid::~TDBGrid()
{
    // The model goes with the widget's children and resets when it lets its source go;
    // the half-destroyed grid must not lay out its header for it.
    disconnect(m_model, nullptr, this, nullptr);
    // The measuring function captures this grid, while the columns live on with the model until
    // the child objects are deleted.
    columns()->setTitleMeasure(nullptr);
}

void TDBGrid::setDataSource(TDataSource* source) { m_model->setDataSource(source); }

void TDBGrid::setOptions(Options options)
{
    m_options = options;
    applyOptions();
}

void TDBGrid::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    applyOptions();
}

void TDBGrid::applyOptions()
{
    // Read-only overrides the Editing option without changing it, so clearing read-only brings the
    // earlier setting back.
    m_model->setEditingAllowed(m_options.testFlag(Option::Editing) && !m_readOnly);
    m_model->setIndicator(m_options.testFlag(Option::Indicator));
    horizontalHeader()->setVisible(m_options.testFlag(Option::Titles));
    verticalHeader()->setVisible(m_options.testFlag(Option::Indicator));
    // Qt has a single switch for the grid lines, so either option shows both kinds.
    setShowGrid(m_options.testFlag(Option::ColLines) || m_options.testFlag(Option::RowLines));
    setTabKeyNavigation(m_options.testFlag(Option::Tabs));
    setSelectionBehavior(m_options.testFlag(Option::RowSelect) ? QAbstractItemView::SelectRows
                                                               : QAbstractItemView::SelectItems);
    // Fixed only stops the user from dragging; resizeSection() calls from the code still work.
    horizontalHeader()->setSectionResizeMode(m_options.testFlag(Option::ColumnResize) ? QHeaderView::Interactive
                                                                                      : QHeaderView::Fixed);
    QAbstractItemView::EditTriggers triggers = QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                               | QAbstractItemView::AnyKeyPressed;
    // With these two triggers a cell opens its editor as soon as it becomes current. See edit()
    // for why that alone does not start editing the record.
    if (m_options.testFlag(Option::AlwaysShowEditor))
        triggers |= QAbstractItemView::SelectedClicked | QAbstractItemView::CurrentChanged;
    setEditTriggers(triggers);
    viewport()->update();
}

void TDBGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The new measure has to be in place first, because the widths applied next are calculated
        // from it.
        columns()->setCharWidth(fontMetrics().averageCharWidth());
        applyColumnWidths();
    }
}

void TDBGrid::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    // Titles a dataset gave its fields after it opened (the profile rows name theirs then)
    // are measured once the grid is seen.
    applyColumnWidths();
}

void TDBGrid::applyColumnWidths()
{
    // Applied widths must not be taken for widths set by the user, as in the header handler of the
    // constructor.
    m_syncing = true;
    for (int i = 0; i < m_model->columnCount(); ++i)
        if (TColumn* c = m_model->column(i))
            horizontalHeader()->resizeSection(i, c->width());
    m_syncing = false;
    // The selected column may have left the model, by being hidden for instance. The selection
    // then falls back to the column the model shows first.
    if (m_selectedIndex >= 0 && m_model->modelColumn(m_selectedIndex) < 0)
        m_selectedIndex = m_model->columnIndex(0);
    if (m_selectedIndex < 0)
        m_selectedIndex = m_model->columnIndex(0);
}

TColumn* TDBGrid::selectedColumn() const { return columns()->items(m_selectedIndex); }

TField* TDBGrid::selectedField() const
{
    TColumn* c = selectedColumn();
    return c ? c->field() : nullptr;
}

// The index counts in the column collection; one the model does not show is ignored. With rows
// present, the move goes through currentChanged(), so OnColExit and OnColEnter run and the exit
// can be refused.
void TDBGrid::setSelectedIndex(int index)
{
    const int col = m_model->modelColumn(index);
    if (col < 0)
        return;
    const int row = qMax(0, m_model->currentRow());
    // Without rows there is no cell to make current. The index is only remembered, and
    // onCursorMoved() uses it once the dataset has a row.
    if (m_model->rowCount() == 0) {
        m_selectedIndex = index;
        return;
    }
    setCurrentIndex(m_model->index(row, col));
}

void TDBGrid::setSelectedField(TField* field)
{
    if (!field)
        return;
    // If several columns show the same field, the first one in the model is taken. A field without
    // a column leaves the selection alone.
    for (int i = 0; i < m_model->columnCount(); ++i)
        if (m_model->fieldAt(i) == field) {
            setSelectedIndex(m_model->columnIndex(i));
            return;
        }
}

void TDBGrid::refresh() { viewport()->update(); }

// A handler that throws costs the cell only its special colours; the error is reported and the
// default colours are used.
TDBGrid::CellColors TDBGrid::cellColors(const CellInfo& info)
{
    if (!OnDrawColumnCell)
        return {};
    try {
        return OnDrawColumnCell(this, info);
    } catch (...) {
        UiErrors::reportCurrent();
        return {};
    }
}

void TDBGrid::editButtonClick()
{
    if (OnEditButtonClick)
        UiErrors::guard([this] { OnEditButtonClick(this); });
}

// True only for the visible editor of the current cell while the view is in its editing state. The
// commit and close functions rely on this, since indexWidget() alone could return a widget that is
// not an open editor.
bool TDBGrid::holdsEditor(const QWidget* editor) const
{
    return editor && state() == EditingState && !editor->isHidden() && indexWidget(currentIndex()) == editor;
}

void TDBGrid::commitOpenEditor()
{
    if (QWidget* editor = indexWidget(currentIndex()); holdsEditor(editor))
        commitData(editor);
}

void TDBGrid::closeOpenEditor()
{
    // NoHint closes the editor without opening one in a neighbouring cell.
    if (QWidget* editor = indexWidget(currentIndex()); holdsEditor(editor))
        closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// Called for the first change in an editor that was opened on a record not yet in edit. It tries
// to start editing, and if that fails the editor is loaded again from the model, which undoes what
// was typed.
void TDBGrid::startEditingRecord()
{
    TDataSet* ds = dataSet();
    if (!ds || isEditing(ds))
        return;
    TDataSource* source = dataSource();
    try {
        if (source && source->autoEdit()) {
            const int row = currentIndex().row();
            // edit() acts on the dataset's current record, so the cursor must reach the grid's row
            // first. With the grid on row 5 and the dataset on row 3, this moves by 2.
            if (row >= 0 && ds->currentRow() != row)
                ds->moveBy(row - ds->currentRow());
            ds->edit();
        }
    } catch (...) {
        UiErrors::reportCurrent();
    }
    // This check comes after the try block so that it covers each way of failing: no AutoEdit, an
    // exception, or a dataset that did not enter edit.
    if (isEditing(ds))
        return;
    auto* delegate = qobject_cast<TDBGridDelegate*>(itemDelegate());
    if (QWidget* editor = delegate ? delegate->openEditor() : nullptr)
        delegate->setEditorData(editor, currentIndex());
}

void TDBGrid::onCursorMoved(int row)
{
    if (row < 0 || m_model->columnCount() == 0)
        return;
    // The dataset knows only rows, so the selected column is kept; if the model does not show it,
    // column 0 is used.
    int col = m_model->modelColumn(m_selectedIndex);
    if (col < 0)
        col = 0;
    const QModelIndex target = m_model->index(row, col);
    if (currentIndex() == target)
        return;
    // The dataset is already on this row, so currentChanged() must neither move it again nor run
    // the column handlers.
    m_syncing = true;
    const auto flags = m_options.testFlag(Option::RowSelect)
                           ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                           : QItemSelectionModel::ClearAndSelect;
    selectionModel()->setCurrentIndex(target, flags);
    m_syncing = false;
    scrollTo(target);
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // Moves made by the grid itself stop here; the rest of this method is for moves by the user or
    // through setSelectedIndex().
    if (m_syncing || !current.isValid())
        return;

    const int newIndex = m_model->columnIndex(current.column());
    if (newIndex != m_selectedIndex) {
        // OnColExit runs while m_selectedIndex still names the old column, and OnColEnter after it
        // names the new one. Handlers that call selectedColumn() depend on this order.
        if (OnColExit) {
            try {
                OnColExit(this);
            } catch (...) {
                UiErrors::reportCurrent();
                // The column keeps the selection.
                const int keep = m_model->modelColumn(m_selectedIndex);
                if (keep >= 0) {
                    // Putting the old cell back must not run OnColExit a second time. The return
                    // below also leaves the dataset cursor where it was.
                    m_syncing = true;
                    selectionModel()->setCurrentIndex(m_model->index(previous.isValid() ? previous.row() : current.row(), keep),
                                                      QItemSelectionModel::ClearAndSelect);
                    m_syncing = false;
                }
                return;
            }
        }
        m_selectedIndex = newIndex;
        if (OnColEnter)
            UiErrors::guard([this] { OnColEnter(this); });
    }

    TDataSet* ds = dataSet();
    // While the model is adding or removing rows, the view may shift its current cell by itself,
    // and that is no request to move the cursor.
    if (!ds || m_model->changingRows() || current.row() == ds->currentRow())
        return;
    try {
        ds->moveBy(current.row() - ds->currentRow());
    } catch (...) {
        UiErrors::reportCurrent();
    }
    // The cursor may not have gone where asked (a failed post, the end of the data).
    onCursorMoved(m_model->currentRow());
}

bool TDBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (!index.isValid() || !(m_model->flags(index) & Qt::ItemIsEditable))
        return false;
    // These two values name no single user gesture, so the call goes straight to Qt and does not
    // touch the dataset's state.
    if (trigger == NoEditTriggers || trigger == AllEditTriggers)
        return QTableView::edit(index, trigger, event);
    // A gesture that is not enabled opens no editor, so it must not put the record into edit
    // either.
    if (!editTriggers().testFlag(trigger))
        return QTableView::edit(index, trigger, event);
    TDataSet* ds = dataSet();
    if (!ds)
        return false;
    // A grid with its own double-click command keeps the double click for it: a browsing
    // row is not put into edit by the same gesture.
    if (trigger == DoubleClicked && OnDblClick && !isEditing(ds))
        return false;
    // A cell that only offers its button opens read-only and leaves the record as it is.
    if (!m_model->canEditColumn(index.column()))
        return QTableView::edit(index, trigger, event);
    // The editor shown on every cell opens on the record as it is; the first change the
    // user types puts it into edit (startEditingRecord).
    if (trigger == CurrentChanged && !isEditing(ds))
        return QTableView::edit(index, trigger, event);
    // The record enters edit before the editor is created, so the editor starts from the record as
    // it is being edited. Without AutoEdit, a browsing row opens no editor here.
    if (!isEditing(ds)) {
        TDataSource* source = dataSource();
        if (!source || !source->autoEdit())
            return false;
        try {
            // The clicked row may not be the dataset's current one yet; without this move, another
            // record would be put into edit.
            if (ds->currentRow() != index.row())
                ds->moveBy(index.row() - ds->currentRow());
            ds->edit();
        } catch (...) {
            UiErrors::reportCurrent();
            return false;
        }
        // edit() can return without an exception and still leave the dataset browsing.
        if (!isEditing(ds))
            return false;
    }
    return QTableView::edit(index, trigger, event);
}

// Returns false when the character is to be swallowed. A character changed by OnKeyPress comes
// back as a new event in replacement, which the caller must delete; otherwise replacement stays
// null and the original event is used.
bool TDBGrid::filterKeyPress(QKeyEvent* event, QKeyEvent** replacement)
{
    *replacement = nullptr;
    // Only a single printable character reaches the handler, so keys such as Enter, Backspace and
    // the arrows pass through untouched.
    if (!OnKeyPress || event->text().size() != 1 || !event->text().at(0).isPrint())
        return true;
    QChar key = event->text().at(0);
    const QChar original = key;
    try {
        OnKeyPress(this, key);
    } catch (...) {
        UiErrors::reportCurrent();
        return false;
    }
    // A handler rejects a character by setting it to null.
    if (key.isNull())
        return false;
    // Only the text differs: if the handler turns "a" into "A", the new event keeps the key code
    // and modifiers of the old one.
    if (key != original)
        *replacement = new QKeyEvent(event->type(), event->key(), event->modifiers(), QString(key),
                                     event->isAutoRepeat(), ushort(event->count()));
    return true;
}

bool TDBGrid::canModifyData() const
{
    TDataSet* ds = dataSet();
    return ds && m_options.testFlag(Option::Editing) && !m_readOnly && ds->canModify();
}

bool TDBGrid::isLastRow() const { return m_model->currentRow() == m_model->rowCount() - 1; }

// Returns true when the key has been dealt with and must not reach Qt. Exceptions from the dataset
// are left to keyPressEvent(), which reports them and consumes the key.
bool TDBGrid::handleDataKey(QKeyEvent* event)
{
    TDataSet* ds = dataSet();
    if (!ds)
        return false;
    // The keypad flag is dropped so that Insert, Delete and the arrows on the numeric keypad count
    // as unmodified.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // A column with a button opens its picker with Alt+Down; F2 keeps opening the cell's
    // editor, where F2 again (or Alt+Down) opens the picker.
    if (event->key() == Qt::Key_Down && PickerKey::matches(event) && currentIndex().isValid()
        && m_model->hasEditButton(currentIndex().column())) {
        editButtonClick();
        return true;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        // Outside edit the key is passed on, so Escape can still close the surrounding dialog.
        if (isEditing(ds)) {
            ds->cancel();
            return true;
        }
        return false;
    case Qt::Key_Insert:
        if (mods == Qt::NoModifier && canModifyData()) {
            ds->insert();
            return true;
        }
        return false;
    case Qt::Key_Delete:
        // Delete needs Ctrl, and the record goes as a whole. Answering the question with anything
        // but Ok still consumes the key.
        if (mods == Qt::ControlModifier && canModifyData() && !ds->isEmpty()) {
            if (m_options.testFlag(Option::ConfirmDelete)
                && DialogService::instance().messageBox(QApplication::applicationDisplayName(),
                                                        QStringLiteral("Eliminar Registro ?"), MsgIcon::Confirmation,
                                                        MsgButtons::OkCancel)
                       != MsgButton::Ok)
                return true;
            ds->deleteRecord();
            return true;
        }
        return false;
    case Qt::Key_Down:
        if (mods == Qt::NoModifier && isLastRow()) {
            // Down on the last row starts a new one, unless that row is an untouched new one.
            if (ds->state() == TDataSetState::Insert && !ds->modified())
                return true;
            // When the dataset cannot be modified, the key falls through to Qt's normal handling.
            if (canModifyData()) {
                ds->append();
                return true;
            }
        }
        return false;
    case Qt::Key_Up:
        // The counterpart of Down: moving up from an untouched new last row takes that row away
        // again. Returning true keeps Qt from moving up once more after the cancel.
        if (mods == Qt::NoModifier && ds->state() == TDataSetState::Insert && !ds->modified() && isLastRow()) {
            ds->cancel();
            return true;
        }
        return false;
    default:
        return false;
    }
}

// A key passes four stages, each of which can end its journey: OnKeyDown, the dataset keys,
// OnKeyPress and finally Qt's own handling. Consumed keys are accepted, also after an error, so
// that they do not travel on to the parent widget.
void TDBGrid::keyPressEvent(QKeyEvent* event)
{
    if (OnKeyDown) {
        int key = event->key();
        try {
            OnKeyDown(this, key, event->modifiers());
        } catch (...) {
            UiErrors::reportCurrent();
            event->accept();
            return;
        }
        // A handler consumes the key by setting it to 0. No other value is looked at, since the
        // later stages read the event itself.
        if (key == 0) {
            event->accept();
            return;
        }
    }
    try {
        if (handleDataKey(event)) {
            event->accept();
            return;
        }
    } catch (...) {
        UiErrors::reportCurrent();
        event->accept();
        return;
    }
    QKeyEvent* replacement = nullptr;
    if (!filterKeyPress(event, &replacement)) {
        event->accept();
        return;
    }
    if (replacement) {
        QTableView::keyPressEvent(replacement);
        // Qt judged the substitute, so its verdict is copied to the real event before the
        // substitute is deleted.
        event->setAccepted(replacement->isAccepted());
        delete replacement;
        return;
    }
    QTableView::keyPressEvent(event);
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt's handling comes first and may call edit(). That refuses to put a browsing row into edit
    // when OnDblClick is set, so the command runs on an unchanged record.
    QTableView::mouseDoubleClickEvent(event);
    if (OnDblClick)
        UiErrors::guard([this] { OnDblClick(this); });
}

void TDBGrid::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    TDataSet* ds = dataSet();
    QWidget* now = QApplication::focusWidget();
    // Focus moving to a child, such as a cell editor, does not count as leaving the grid;
    // otherwise opening an editor on a new row would cancel that row.
    const bool inside = now && (now == this || isAncestorOf(now));
    // Leaving the grid drops a new row the user did not fill.
    if (!inside && m_options.testFlag(Option::CancelOnExit) && ds && ds->state() == TDataSetState::Insert
        && !ds->modified())
        UiErrors::guard([ds] { ds->cancel(); });
    viewport()->update();
}
