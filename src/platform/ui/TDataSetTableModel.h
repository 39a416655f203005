#pragma once
// A table model over a dataset, for the data grid. Rows are read straight from the
// dataset (valueAt / displayTextAt), so painting never moves the cursor; the row being
// edited shows its edit buffer. The model follows the dataset through a data link: open,
// close, refresh, insert, delete, post, cancel, field changes and scrolls become model
// signals, inserts and deletes of one row as row insertions and removals.
//
// Columns come from a TDBGridColumns (default: one per visible field); hidden columns are
// not model columns.
#include <QAbstractTableModel>
#include <QVector>
#include <memory>

class TColumn;
class TDataSet;
class TDataSource;
class TDBGridColumns;
class TField;

class TDataSetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataSetTableModel(QObject* parent = nullptr);
    ~TDataSetTableModel() override;

    TDataSource* dataSource() const;
    void setDataSource(TDataSource* source);
    TDataSet* dataSet() const;
    TDBGridColumns* columns() const { return m_columns; }

    // The model column showing a column of the set (-1 when hidden), and back.
    int modelColumn(int columnIndex) const;
    int columnIndex(int modelColumn) const { return m_visible.value(modelColumn, -1); }
    TColumn* column(int modelColumn) const;
    TField* fieldAt(int modelColumn) const;

    // The dataset's cursor as a model row; -1 when closed or empty.
    int currentRow() const;
    // While rows go in or out for a record inserted, cancelled or deleted: the view moves
    // its current index with them, which is not the user choosing another record.
    bool changingRows() const { return m_changingRows; }
    // Shows the record indicator (current, editing, inserting) in the vertical header.
    void setIndicator(bool on);
    // Whether cells may be edited in place (the grid's editing option and read-only flag).
    void setEditingAllowed(bool allowed);
    bool editingAllowed() const { return m_editingAllowed; }
    // True when the cell's column and field can take a value now (ignoring the dataset state).
    bool canEditColumn(int modelColumn) const;
    // An ellipsis column opens its in-place editor even over a field that cannot be
    // written (a calculated name), read-only, so its button stays within reach.
    bool hasEditButton(int modelColumn) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A view scrolled to the end fetches the dataset's next packet (TDataSet::moreToFetch).
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // Writes the text of an edited cell to its field: moves the cursor to the row and puts
    // the dataset into edit first. Errors are reported through UiErrors; false then.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // The dataset's cursor is now at this row (-1: none).
    void cursorMoved(int row);
    // The dataset went into or out of edit or insert state.
    void editingChanged(bool editing);
    // The dataset asks for the pending values of its controls (before a post): a cell
    // editor still open writes its text now.
    void updateDataRequested();

private:
    class Link;
    friend class Link;

    void onActiveChanged();
    void onLayoutChanged();
    void onDataSetChanged();
    void onScrolled();
    void onRecordChanged(TField* field);
    void onEditingChanged();
    void rebuildColumns();
    void resetAll();
    int computeRowCount() const;
    void indicatorChanged(int oldRow, int newRow);

    std::unique_ptr<Link> m_link;
    TDBGridColumns* m_columns;
    QVector<int> m_visible; // model column -> index in m_columns
    int m_rowCount = 0;
    int m_lastRow = -1;
    bool m_changingRows = false;
    bool m_indicator = true;
    bool m_editingAllowed = true;
    bool m_fetching = false; // rows the model fetches itself come after the others
};
