/*
 * Presents a dataset as a Qt table whose rows are records and whose columns are the visible grid
 * columns. The dataset tells Link about changes, and the handlers turn them into the narrowest
 * model signal that fits: rows inserted or removed, data changed, or a full reset. m_rowCount is
 * the count the views have been told, so it changes only between begin and end calls, while
 * computeRowCount gives the dataset's present count. m_lastRow remembers the cursor row from the
 * previous notification, which tells where a record vanished and which indicator to repaint.
 */
#include "platform/ui/TDataSetTableModel.h"

#include "platform/core/Variant.h"
#include "platform/db/TDataLink.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/ui/TColumn.h"
#include "platform/ui/TDBGridColumns.h"
#include "platform/ui/UiErrors.h"

#include <QScopedValueRollback>

class TDataSetTableModel::Link : public TDataLink {
public:
    explicit Link(TDataSetTableModel* model) : m_model(model) {}

protected:
    void activeChanged() override { m_model->onActiveChanged(); }
    void layoutChanged() override { m_model->onLayoutChanged(); }
    void dataSetChanged() override { m_model->onDataSetChanged(); }
    void dataSetScrolled(int) override { m_model->onScrolled(); }
    void recordChanged(TField* field) override { m_model->onRecordChanged(field); }
    void editingChanged() override { m_model->onEditingChanged(); }
    void updateData() override { emit m_model->updateDataRequested(); }

private:
    TDataSetTableModel* m_model;
};

TDataSetTableModel::TDataSetTableModel(QObject* parent)
    : QAbstractTableModel(parent), m_link(new Link(this)), m_columns(new TDBGridColumns(this))
{
    // A layout change can alter the number and order of visible columns, so the views are reset
    // rather than patched.
    connect(m_columns, &TDBGridColumns::layoutChanged, this, [this] {
        beginResetModel();
        rebuildColumns();
        endResetModel();
    });
    connect(m_columns, &TDBGridColumns::columnChanged, this, [this](int index) {
        // The signal carries a position among all columns; a hidden column has no model column and
        // needs no repaint.
        const int col = modelColumn(index);
        if (col < 0)
            return;
        emit headerDataChanged(Qt::Horizontal, col, col);
        if (m_rowCount > 0)
            emit dataChanged(this->index(0, col), this->index(m_rowCount - 1, col));
    });
}

// Detached while the members are still alive, since the link's handlers use them.
TDataSetTableModel::~TDataSetTableModel() { m_link->setDataSource(nullptr); }

TDataSource* TDataSetTableModel::dataSource() const { return m_link->dataSource(); }

void TDataSetTableModel::setDataSource(TDataSource* source)
{
    m_link->setDataSource(source);
    onActiveChanged();
}

TDataSet* TDataSetTableModel::dataSet() const { return m_link->active() ? m_link->dataSet() : nullptr; }

// m_visible lists the positions of the visible columns: with column 1 of four hidden it holds 0,
// 2, 3, so column 2 is model column 1 and column 1 gives -1.
int TDataSetTableModel::modelColumn(int columnIndex) const { return int(m_visible.indexOf(columnIndex)); }

TColumn* TDataSetTableModel::column(int modelColumn) const { return m_columns->items(columnIndex(modelColumn)); }

TField* TDataSetTableModel::fieldAt(int modelColumn) const
{
    TColumn* c = column(modelColumn);
    return c ? c->field() : nullptr;
}

int TDataSetTableModel::currentRow() const
{
    TDataSet* ds = dataSet();
    if (!ds || m_rowCount == 0)
        return -1;
    // The dataset may already have moved or grown while m_rowCount still holds the old count, so
    // the row is clamped to what the views know.
    return qBound(0, ds->currentRow(), m_rowCount - 1);
}

void TDataSetTableModel::setIndicator(bool on)
{
    m_indicator = on;
    if (m_rowCount > 0)
        emit headerDataChanged(Qt::Vertical, 0, m_rowCount - 1);
}

void TDataSetTableModel::setEditingAllowed(bool allowed) { m_editingAllowed = allowed; }

// Four things must agree: the grid allows editing, the column has a field, the column is not
// read-only, and the field can be modified.
bool TDataSetTableModel::canEditColumn(int modelColumn) const
{
    TColumn* c = column(modelColumn);
    TField* f = c ? c->field() : nullptr;
    return m_editingAllowed && f && !c->readOnly() && f->canModify();
}

// Unlike canEditColumn, this ignores the read-only flags, so the button stays usable on a column
// whose text cannot be changed.
bool TDataSetTableModel::hasEditButton(int modelColumn) const
{
    TColumn* c = column(modelColumn);
    return m_editingAllowed && c && c->field() && c->buttonStyle() == TColumn::ButtonStyle::Ellipsis;
}

int TDataSetTableModel::computeRowCount() const
{
    TDataSet* ds = dataSet();
    if (!ds)
        return 0;
    // A record being inserted is not counted by the dataset until posted; the grid shows
    // it at the insert position.
    return ds->recordCount() + (ds->state() == TDataSetState::Insert ? 1 : 0);
}

int TDataSetTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rowCount; }

int TDataSetTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_visible.size()); }

QVariant TDataSetTableModel::data(const QModelIndex& index, int role) const
{
    // Checked against the announced count, so a row that the views have not been told about yields
    // nothing.
    if (!index.isValid() || index.row() >= m_rowCount)
        return QVariant();
    TColumn* c = column(index.column());
    if (!c)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole: {
        TField* f = c->field();
        return f ? QVariant(dataSet()->displayTextAt(index.row(), f->index())) : QVariant();
    }
    case Qt::EditRole: {
        TField* f = c->field();
        if (!f)
            return QVariant();
        TDataSet* ds = dataSet();
        // The current record's text comes from the field itself; other rows are read by row
        // number.
        if (index.row() == ds->currentRow())
            return f->text();
        const QVariant v = ds->valueAt(index.row(), f->index());
        return var::isNullOrEmpty(v) ? QString() : v.toString();
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(c->alignment());
    case Qt::FontRole:
        return c->fontAssigned() ? QVariant(c->font()) : QVariant();
    case Qt::BackgroundRole:
        return c->color().isValid() ? QVariant(c->color()) : QVariant();
    case Qt::ForegroundRole:
        return c->fontColor().isValid() ? QVariant(c->fontColor()) : QVariant();
    default:
        return QVariant();
    }
}

QVariant TDataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        TColumn* c = column(section);
        if (!c)
            return QVariant();
        if (role == Qt::DisplayRole)
            return c->titleCaption();
        return QVariant();
    }
    // Rows other than the current one, or all rows while the indicator is off, get an empty label
    // instead of a row number.
    if (role != Qt::DisplayRole || !m_indicator || section != currentRow())
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    // The record indicator: current record, being edited, being inserted.
    switch (dataSet()->state()) {
    case TDataSetState::Edit:
        return QStringLiteral("I");
    case TDataSetState::Insert:
        return QStringLiteral("*");
    default:
        return QStringLiteral(">");
    }
}

Qt::ItemFlags TDataSetTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // An ellipsis column counts as editable so that its editor can open; setData still refuses
    // text unless canEditColumn agrees.
    if (canEditColumn(index.column()) || hasEditButton(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TDataSetTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !canEditColumn(index.column()))
        return false;
    TDataSet* ds = dataSet();
    TField* f = fieldAt(index.column());
    try {
        // Fields work on the current record, so the cursor goes to the edited row first: from row
        // 2 to row 5 is moveBy(3).
        if (ds->currentRow() != index.row())
            ds->moveBy(index.row() - ds->currentRow());
        if (ds->state() != TDataSetState::Edit && ds->state() != TDataSetState::Insert)
            ds->edit();
        const QString text = value.toString();
        // Unchanged text is not written to the field, yet still counts as success.
        if (text != f->text()) {
            // Its messages name the field by the column's title, as the user reads it.
            const TColumn* c = column(index.column());
            const TField::CaptionScope named(f, c ? c->titleCaption() : QString());
            f->setText(text);
        }
        return true;
    } catch (...) {
        // Errors are reported here, since an exception must not travel through the Qt view code
        // that calls setData.
        UiErrors::reportCurrent();
        return false;
    }
}

void TDataSetTableModel::rebuildColumns()
{
    m_visible.clear();
    for (int i = 0; i < m_columns->count(); ++i)
        if (m_columns->items(i)->visible())
            m_visible << i;
}

// Rebuilds columns and rows together inside one reset, so views never see new columns with an old
// row count. The default columns are built from the open dataset, or from null when it is closed.
void TDataSetTableModel::resetAll()
{
    beginResetModel();
    // Rebuilding the default columns re-enters through layoutChanged; keep it quiet.
    const QSignalBlocker block(m_columns);
    m_columns->rebuildDefault(dataSet());
    m_columns->setDataSet(m_link->dataSet());
    rebuildColumns();
    m_rowCount = computeRowCount();
    endResetModel();
    // Taken after m_rowCount is updated, because currentRow clamps to it.
    m_lastRow = currentRow();
    emit cursorMoved(m_lastRow);
}

void TDataSetTableModel::onActiveChanged() { resetAll(); }

void TDataSetTableModel::onLayoutChanged() { resetAll(); }

bool TDataSetTableModel::canFetchMore(const QModelIndex& parent) const
{
    TDataSet* ds = dataSet();
    // More rows are offered only in Browse state, so scrolling does not fetch during an edit or
    // insert.
    return !parent.isValid() && ds && ds->state() == TDataSetState::Browse && ds->moreToFetch();
}

void TDataSetTableModel::fetchMore(const QModelIndex& parent)
{
    TDataSet* ds = dataSet();
    if (parent.isValid() || !ds || m_fetching)
        return;
    // Serves two purposes: it blocks a nested fetch, and it tells onDataSetChanged that the growth
    // comes from a packet. It must therefore stay set until fetchNextPacket returns, and be
    // cleared on failure too.
    m_fetching = true;
    try {
        ds->fetchNextPacket();
    } catch (...) {
        m_fetching = false;
        UiErrors::reportCurrent();
        return;
    }
    m_fetching = false;
}

// Compares the dataset's count with the announced one to find what happened. Growth during an
// unsorted fetch is appended, a difference of one is taken as an insert or delete at the cursor,
// and other differences cause a reset. Equal counts repaint the contents.
void TDataSetTableModel::onDataSetChanged()
{
    const int newCount = computeRowCount();
    const int row = dataSet() ? dataSet()->currentRow() : -1;
    // Going from 100 to 150 rows announces rows 100 to 149. With a local order the new rows may
    // fall anywhere, so this branch is skipped.
    if (m_fetching && newCount > m_rowCount && dataSet()->indexFieldNames().trimmed().isEmpty()) {
        // A packet fetched for the view: without a local order its rows come after the others.
        beginInsertRows(QModelIndex(), m_rowCount, newCount - 1);
        m_rowCount = newCount;
        endInsertRows();
    } else if (newCount == m_rowCount + 1 && row >= 0 && row < newCount) {
        // One record inserted (or appended) at the cursor.
        const QScopedValueRollback changing(m_changingRows, true);
        // m_changingRows is true while the views handle the row signals, and the rollback restores
        // it even if an exception passes.
        beginInsertRows(QModelIndex(), row, row);
        m_rowCount = newCount;
        endInsertRows();
    } else if (newCount == m_rowCount - 1 && m_lastRow >= 0 && m_lastRow < m_rowCount) {
        // The record at the old cursor was deleted (or an insert was cancelled).
        const QScopedValueRollback changing(m_changingRows, true);
        // The dataset has already settled on another record, so the vanished row is m_lastRow: if
        // it was 4 and the count falls from 10 to 9, row 4 is removed.
        beginRemoveRows(QModelIndex(), m_lastRow, m_lastRow);
        m_rowCount = newCount;
        endRemoveRows();
    } else if (newCount != m_rowCount) {
        beginResetModel();
        m_rowCount = newCount;
        endResetModel();
    } else if (m_rowCount > 0 && !m_visible.isEmpty()) {
        emit dataChanged(index(0, 0), index(m_rowCount - 1, int(m_visible.size()) - 1));
        emit headerDataChanged(Qt::Vertical, 0, m_rowCount - 1);
    }
    // Updated last, since the removal branch needs the old value.
    m_lastRow = currentRow();
    emit cursorMoved(m_lastRow);
}

// Repaints the row that loses the mark and the one that gains it; when both are the same row, one
// signal is enough. The range checks cover a remembered row that no longer exists.
void TDataSetTableModel::indicatorChanged(int oldRow, int newRow)
{
    if (oldRow >= 0 && oldRow < m_rowCount)
        emit headerDataChanged(Qt::Vertical, oldRow, oldRow);
    if (newRow >= 0 && newRow < m_rowCount && newRow != oldRow)
        emit headerDataChanged(Qt::Vertical, newRow, newRow);
}

void TDataSetTableModel::onScrolled()
{
    const int row = currentRow();
    indicatorChanged(m_lastRow, row);
    m_lastRow = row;
    emit cursorMoved(row);
}

void TDataSetTableModel::onRecordChanged(TField*)
{
    const int row = currentRow();
    // The whole row is repainted, whichever field changed.
    if (row >= 0 && !m_visible.isEmpty())
        emit dataChanged(index(row, 0), index(row, int(m_visible.size()) - 1));
}

void TDataSetTableModel::onEditingChanged()
{
    // With 10 records, starting an insert makes the count 11, so onDataSetChanged adds a row, and
    // cancelling brings it back to 10. Posting leaves it at 11, because the record is now counted
    // by the dataset itself, and only the indicator and the current row are repainted.
    const int newCount = computeRowCount();
    if (newCount != m_rowCount) {
        onDataSetChanged();
    } else {
        indicatorChanged(m_lastRow, currentRow());
        onRecordChanged(nullptr);
    }
    TDataSet* ds = dataSet();
    emit editingChanged(ds && (ds->state() == TDataSetState::Edit || ds->state() == TDataSetState::Insert));
}
