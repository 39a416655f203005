#pragma once
// The data grid: a table view over a dataset (through TDataSetTableModel) whose current
// row follows the dataset's cursor and moves it, with in-place editing through the fields
// (a pick-list combo or an ellipsis button per column), the suite's grid events, options
// and a per-cell colouring hook.
//
//     grid->setDataSource(dtsFrm);
//     grid->OnDrawColumnCell = [](TDBGrid*, const TDBGrid::CellInfo& c) {
//         return TDBGrid::CellColors{c.recNo % 2 ? rowA : rowB, {}};
//     };
#include "platform/ui/TDataSetTableModel.h"

#include <QTableView>
#include <functional>

class TColumn;
class TDataSet;
class TDataSource;
class TDBGridColumns;
class TField;

class TDBGrid : public QTableView {
    Q_OBJECT
public:
    enum class Option {
        Editing = 0x1,
        AlwaysShowEditor = 0x2,
        Titles = 0x4,
        Indicator = 0x8,
        ColumnResize = 0x10,
        ColLines = 0x20,
        RowLines = 0x40,
        Tabs = 0x80,
        RowSelect = 0x100,
        AlwaysShowSelection = 0x200,
        ConfirmDelete = 0x400,
        CancelOnExit = 0x800,
        TitleClick = 0x1000,
        TitleHotTrack = 0x2000,
    };
    Q_DECLARE_FLAGS(Options, Option)

    // What the colouring hook is told about a cell.
    struct CellInfo {
        int row = -1;            // model row, 0-based
        int recNo = 0;           // the dataset's record number of the row (row + 1)
        int columnIndex = -1;    // index in columns()
        TColumn* column = nullptr;
        TField* field = nullptr;
        bool currentRow = false; // the dataset's cursor is on this row
        bool selected = false;   // the cell is drawn selected
        bool focused = false;    // the cell is the grid's current cell and the grid has the focus
    };
    // Colours for a cell; an invalid colour keeps the default.
    struct CellColors {
        QColor background;
        QColor foreground;
    };

    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    TDataSource* dataSource() const { return m_model->dataSource(); }
    void setDataSource(TDataSource* source);
    TDataSet* dataSet() const { return m_model->dataSet(); }
    TDBGridColumns* columns() const { return m_model->columns(); }
    TDataSetTableModel* tableModel() const { return m_model; }

    Options options() const { return m_options; }
    void setOptions(Options options);
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);

    // The selected column (index in columns()) and its field.
    int selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int index);
    TColumn* selectedColumn() const;
    TField* selectedField() const;
    void setSelectedField(TField* field);

    // Repaints every cell (after colours changed).
    void refresh();

    std::function<CellColors(TDBGrid*, const CellInfo&)> OnDrawColumnCell;
    std::function<void(TDBGrid*, TColumn*)> OnTitleClick;
    std::function<void(TDBGrid*)> OnColEnter;
    // Runs before the selected column changes; an exception keeps the old column.
    std::function<void(TDBGrid*)> OnColExit;
    // With a double-click command, a double click on a browsing row runs it and does not
    // start an edit; an editing row still opens the cell's editor.
    std::function<void(TDBGrid*)> OnDblClick;
    std::function<void(TDBGrid*)> OnEditButtonClick;
    // Key down: setting key to 0 swallows the key.
    std::function<void(TDBGrid*, int& key, Qt::KeyboardModifiers modifiers)> OnKeyDown;
    // A typed character, also while the in-place editor is open: it may be replaced, or
    // set to a null QChar to discard it.
    std::function<void(TDBGrid*, QChar& key)> OnKeyPress;

    // Runs OnEditButtonClick (the ellipsis button of the in-place editor calls it).
    void editButtonClick();
    // Passes a typed character through OnKeyPress; false when it was discarded.
    bool filterKeyPress(QKeyEvent* event, QKeyEvent** replacement);
    // The user changed the text of an editor the grid shows on every cell (always show
    // editor): the record goes into edit now, as the data source allows; refused, the
    // editor shows the record's value again.
    void startEditingRecord();

    CellColors cellColors(const CellInfo& info);

    // True while editor is the open in-place editor of the current cell; false once the
    // grid closes or lets it go (it is then hidden before it is deleted).
    bool holdsEditor(const QWidget* editor) const;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // True while the grid sizes its header from the columns: resizes then are no user's.
    bool applyingColumnWidths() const { return m_syncing; }

private:
    void onCursorMoved(int row);
    void commitOpenEditor();
    void closeOpenEditor();
    void applyOptions();
    void applyColumnWidths();
    bool handleDataKey(QKeyEvent* event);
    bool isLastRow() const;
    bool canModifyData() const;

    TDataSetTableModel* m_model;
    Options m_options;
    bool m_readOnly = false;
    bool m_syncing = false;
    int m_selectedIndex = -1;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TDBGrid::Options)
