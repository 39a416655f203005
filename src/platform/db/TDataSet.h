#pragma once
// The dataset: a cursor over rows with the classic states, events and fields.
//
// Rows live in a RowStore (typed, column-wise); the dataset keeps its own order (a
// vector of physical row indices, sorted by indexFieldNames when set), a one-row edit
// buffer for the record being edited or inserted, and the calculated values of the
// active record. Calculated and lookup fields are computed on demand (OnCalcFields runs
// in the CalcFields state with the row in question as the active record) and never
// stored.
//
// Order of events (each a std::function taking the dataset; empty ones cost nothing):
//   open    BeforeOpen, (rows), AfterOpen, AfterScroll when not empty
//   close   BeforeClose, (close), AfterClose
//   scroll  BeforeScroll, (move), AfterScroll (after no move, e.g. next() at the end,
//           only BeforeScroll runs; first()/last() always run both)
//   insert  BeforeInsert, BeforeScroll, (new record), OnNewRecord, AfterInsert, AfterScroll
//   edit    BeforeEdit, (copy to the buffer), AfterEdit; edit() of an empty dataset inserts
//   post    data links' updateData, BeforePost, required fields check
//           ("Field 'X' must have a value"), (write), AfterPost
//   cancel  BeforeCancel, [BeforeScroll when inserting], (discard), AfterCancel, [AfterScroll]
//   delete  BeforeDelete, BeforeScroll, (delete), AfterDelete, AfterScroll
//   refresh BeforeRefresh, (reload), AfterRefresh
// Moving the cursor, inserting or refreshing while editing posts the record first when
// it was modified, else cancels it (checkBrowseMode).
//
// Abort: an EAbort (Abort()) thrown by a before-event stops the operation with nothing
// changed and propagates to the caller of post()/edit()/insert()/..., as in the classic
// library; callers that started the operation from a control swallow it silently. An
// exception in OnNewRecord cancels the insert and propagates.
//
// Error texts are the classic ones, prefixed by the dataset's name when it has one:
// "QryBiZelcu: Field 'X' not found", "Dataset not in edit or insert mode",
// "Cannot perform this operation on an empty dataset", "Cannot modify a read-only dataset".
#include "platform/core/ObserverList.h"
#include "platform/core/TComponent.h"
#include "platform/db/DataEvent.h"
#include "platform/db/FieldType.h"
#include "platform/db/RowStore.h"
#include "platform/db/TField.h"
#include "platform/db/TIndexDefs.h"

#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

class Exception;
class TDataSource;

enum class TDataSetState { Inactive, Browse, Edit, Insert, CalcFields };

enum class LocateOption : quint8 { CaseInsensitive = 0x1, PartialKey = 0x2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(LocateOptions)

// What an OnPostError / OnDeleteError handler asks for.
enum class DataAction { Fail, Abort, Retry };

// A position in a dataset that survives reordering; invalid once its row is deleted or
// the dataset is closed.
struct TBookmark {
    int row = -1;
    quint32 generation = 0;
    bool isNull() const { return row < 0; }
    bool operator==(const TBookmark&) const = default;
};

class TDataSet : public TComponent {
    Q_OBJECT
public:
    using Event = std::function<void(TDataSet*)>;
    using ErrorEvent = std::function<DataAction(TDataSet*, const Exception&)>;

    explicit TDataSet(QObject* owner = nullptr);
    ~TDataSet() override;

    TDataSetState state() const { return m_state; }
    bool active() const { return m_state != TDataSetState::Inactive; }
    void setActive(bool active);
    void open();
    void close();
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    virtual bool canModify() const;
    // A field of the record being edited or inserted was set since edit/insert.
    bool modified() const { return m_modified; }
    // Recompute calculated fields after each field change while editing (default on).
    bool autoCalcFields() const { return m_autoCalcFields; }
    void setAutoCalcFields(bool on) { m_autoCalcFields = on; }

    void first();
    void last();
    void next() { moveBy(1); }
    void prior() { moveBy(-1); }
    // Moves up to distance rows; returns how many rows it moved (signed).
    int moveBy(int distance);
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    bool isEmpty() const { return recordCount() == 0; }
    // 1-based position of the active record; -1 while inserting or when empty.
    int recNo() const;
    void setRecNo(int recNo);
    // Rows in the dataset (a record being inserted is counted once posted); of a dataset
    // whose rows come in packets, the rows fetched so far.
    int recordCount() const { return int(m_order.size()); }
    // Rows that come in packets (a client dataset reading more rows than one answer of the
    // server carries): more are still to be fetched as they are needed, and fetching the
    // next packet (returns the rows added; 0 when none, or outside browse state). Moving
    // past the last fetched row (next(), moveBy, a grid scrolled to its end), last(),
    // setRecNo, locate, lookup and a local order fetch what they need first.
    virtual bool moreToFetch() const { return false; }
    virtual int fetchNextPacket() { return 0; }
    // 0-based row of the active record in the current order (the insert position while
    // inserting); -1 when there is none.
    int currentRow() const;

    void insert();
    void append();
    void edit();
    virtual void post();
    void cancel();
    void deleteRecord();
    void refresh();
    // Posts a modified record or cancels an unmodified one.
    void checkBrowseMode();
    // Asks the data links to write pending control values into the fields.
    void updateRecord();

    const QVector<TField*>& fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    TField* fieldByName(const QString& name) const;
    TField* findField(const QString& name) const;
    // The value of one field, or a QVariantList with the values of "A;B".
    QVariant fieldValues(const QString& names) const;
    void setFieldValues(const QString& names, const QVariant& values);
    // Persistent fields: created in code, they stay over close and open (calculated and
    // lookup fields are created this way). Data fields are matched by name on open.
    TField* createField(FieldType type, const QString& name, FieldKind kind = FieldKind::Data, int size = 0);
    template <class T>
    T* addField(const QString& name, FieldKind kind = FieldKind::Data, int size = 0)
    {
        auto* f = new T();
        f->setFieldName(name);
        f->setFieldKind(kind);
        if (size > 0)
            f->setSize(size);
        adoptField(f);
        return f;
    }
    // Keeps the fields made from the field definitions over close and open, with the
    // labels, formats and flags given to them.
    void makeFieldsPersistent();
    void removeField(TField* field);
    // Removes every field (the dataset must be closed).
    void clearFields();

    FieldDefs& fieldDefs() { return m_fieldDefs; }
    const FieldDefs& fieldDefs() const { return m_fieldDefs; }
    TIndexDefs& indexDefs() { return m_indexDefs; }
    const TIndexDefs& indexDefs() const { return m_indexDefs; }
    // Local order by data fields "A;B" (ascending, case-sensitive, nulls first); empty for
    // the natural order. The active record stays active.
    QString indexFieldNames() const { return m_indexFieldNames; }
    void setIndexFieldNames(const QString& names);

    // Moves to the first row (in the current order) whose keyFields equal values (one
    // value, or a QVariantList with one per field). Runs BeforeScroll, and AfterScroll
    // when found.
    bool locate(const QString& keyFields, const QVariant& values, LocateOptions options = {});
    // The resultFields ("A" or "A;B") of the first matching row, without moving; null
    // when no row matches.
    QVariant lookup(const QString& keyFields, const QVariant& values, const QString& resultFields);

    TBookmark bookmark() const;
    void gotoBookmark(const TBookmark& bookmark);
    bool bookmarkValid(const TBookmark& bookmark) const;
    // <0, 0, >0 by position in the current order; null bookmarks come first.
    int compareBookmarks(const TBookmark& a, const TBookmark& b) const;

    // Computes the calculated fields again and tells the controls, for values that changed
    // outside the dataset (the attachment count of a record).
    void recalculate()
    {
        if (active())
            resync();
    }

    // Nested: while disabled, data links are not told anything; the last enableControls
    // sends one data-set-changed (and the state change, if any).
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // Row access for grids: row is 0-based in the current order; calculated and lookup
    // fields are computed for that row; the row being edited or inserted shows its buffer.
    QVariant valueAt(int row, int fieldIndex) const;
    QString displayTextAt(int row, int fieldIndex) const;

    const RowStore& rowStore() const { return m_store; }
    // Where the active record's data fields are read: the row store or the edit buffer and
    // the row in it; nullptr when there is no active record.
    const RowStore* activeRecordStore(int* row) const
    {
        if (m_overridePhys >= 0) {
            *row = m_overridePhys;
            return &m_store;
        }
        if (m_useBuffer) {
            *row = 0;
            return &m_buffer;
        }
        if (m_state == TDataSetState::Inactive || m_cur < 0 || m_state == TDataSetState::Insert)
            return nullptr;
        *row = m_order[size_t(m_cur)];
        return &m_store;
    }

    Event BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Event BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    Event BeforePost, AfterPost, BeforeCancel, AfterCancel;
    Event BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    Event BeforeRefresh, AfterRefresh;
    Event OnNewRecord, OnCalcFields;
    ErrorEvent OnPostError, OnDeleteError;

protected:
    // Fills the rows: call openOn() with the field definitions and rows. The default
    // opens on fieldDefs() with no rows.
    virtual void internalOpen();
    virtual void internalClose() {}
    // Reloads the rows (refresh); the default keeps them.
    virtual void internalRefresh() {}
    virtual void internalPost();
    virtual void internalDelete();
    // Hooks for change tracking: an existing row is about to take new values (only when
    // a value differs), a row was inserted, a row is about to be deleted.
    virtual void recordModifying(int physicalRow) {}
    virtual void recordInserted(int physicalRow) {}
    virtual void recordDeleting(int physicalRow) {}
    virtual QVariant readOldValue(const TField* field) const;

    // Binds the fields to defs (creating default fields) and takes the rows.
    void openOn(const FieldDefs& defs, RowStore rows);
    // Adds rows fetched after open (the same fields) after the others, or in their place
    // under a local order; the cursor stays on its record. Tells the links.
    void appendFetchedRows(const RowStore& rows);
    // Physical row of the active record; -1 while inserting or when there is none.
    int activePhysicalRow() const;
    int physicalRowAt(int row) const { return m_order[size_t(row)]; }
    int rowOfPhysical(int physicalRow) const;
    bool physicalAlive(int physicalRow) const
    {
        return physicalRow >= 0 && size_t(physicalRow) < m_alive.size() && m_alive[size_t(physicalRow)];
    }
    // Direct changes of the rows for change logs (no events): the caller tells the links.
    RowStore& mutableRows() { return m_store; }
    void removePhysicalRow(int physicalRow);
    void restorePhysicalRow(int physicalRow, int orderPosition);
    // Puts the cursor on a row without events.
    void setCursorRow(int row);
    // Recomputes the active record's calculated fields and tells the links everything changed.
    void resync();
    void dataChanged() { ++m_dataVersion; }
    void dataEvent(DataEvent event, qintptr info = 0);
    void checkActive() const;
    void checkInactive() const;
    [[noreturn]] void databaseError(const QString& message) const;
    void sortOrder();
    // Row (in the current order) of the first match, -1 when none; no events.
    int findRow(const QString& keyFields, const QVariant& values, LocateOptions options) const;

private:
    friend class TField;
    friend class TDataSource;

    // Fetches every packet still to come (browse state only).
    void fetchRemaining();
    void adoptField(TField* f);
    void reindexFields();
    void destroyDefaultFields();
    void setState(TDataSetState state);
    void doEvent(const Event& e) { if (e) e(this); }
    void checkCanModify() const;
    void beginInsertAppend(bool append);
    void checkOperation(void (TDataSet::*op)(), const ErrorEvent& handler);
    void checkRequiredFields();
    void calculateFields(QVector<QVariant>& calc) const;
    void calculateCurrent();
    QVariant readValue(const TField* f) const;
    void writeValue(TField* f, const QVariant& typed);
    void checkWritable(const TField* f) const;
    bool rowLess(int a, int b) const;
    void placeInOrder(int physicalRow, int preferredPos);
    void addSource(TDataSource* s);
    void removeSource(TDataSource* s);
    // The lookup dataset of field is being destroyed: its values are null from now on.
    void lookupDataSetFreed(TField* field);
    QVector<TField*> fieldList(const QString& names) const;
    int rowToPhysical(int row, bool* isBuffer) const;

    TDataSetState m_state = TDataSetState::Inactive;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_autoCalcFields = true;
    bool m_bof = true;
    bool m_eof = true;
    bool m_useBuffer = false; // the edit buffer holds the active record's data fields

    QVector<TField*> m_fields;   // owned
    QVector<TField*> m_calcFields;
    FieldDefs m_fieldDefs;
    TIndexDefs m_indexDefs;
    bool m_autoPrimaryIndex = false;
    QString m_indexFieldNames;
    std::vector<int> m_indexColumns;

    RowStore m_store;
    std::vector<int> m_order;
    std::vector<quint8> m_alive;
    RowStore m_buffer;
    int m_cur = -1;
    int m_insertPos = -1;
    QVector<QVariant> m_calc;
    quint32 m_generation = 1;
    quint64 m_dataVersion = 0;

    // Another row made active for calculated fields, display texts and lookups.
    mutable int m_overridePhys = -1;
    mutable int m_overrideRow = -1;
    mutable QVector<QVariant>* m_activeCalc = nullptr;
    mutable TDataSetState m_stateBeforeCalc = TDataSetState::Inactive;
    // Calculated values of the last non-active row read through valueAt.
    mutable int m_cacheRow = -1;
    mutable quint64 m_cacheVersion = 0;
    mutable QVector<QVariant> m_cacheCalc;
    mutable std::vector<int> m_posOf; // physical row -> order position, rebuilt when stale
    mutable quint64 m_posVersion = ~quint64(0);
    quint64 m_orderVersion = 0;

    ObserverList<TDataSource> m_sources;
    int m_disableCount = 0;
    TDataSetState m_disableState = TDataSetState::Inactive;
    DataEvent m_enableEvent = DataEvent::DataSetChange;
};
