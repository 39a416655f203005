// The dataset's fields: binding them to the field definitions on open, persistent and
// default fields, reading and writing the active record's values, calculated and lookup
// fields, and row access for grids.
#include "platform/db/TDataSet.h"

#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/db/TBlobField.h"
#include "platform/db/TBooleanField.h"
#include "platform/db/TCurrencyField.h"
#include "platform/db/TDateField.h"
#include "platform/db/TDateTimeField.h"
#include "platform/db/TFixedCharField.h"
#include "platform/db/TFloatField.h"
#include "platform/db/TIntegerField.h"
#include "platform/db/TLargeintField.h"
#include "platform/db/TMemoField.h"
#include "platform/db/TSmallintField.h"
#include "platform/db/TStringField.h"
#include "platform/db/TTimeField.h"
#include "platform/db/TWideMemoField.h"
#include "platform/db/TDataSet_p.h"

#include <QCoreApplication>
#include <numeric>

using datasetimpl::isEditState;
using datasetimpl::splitNames;

namespace {
// The result is unowned; openOn and createField each hand it on to the dataset's field list.
// Unknown shares the String case and falls out of the switch to a text field, so a definition of
// unrecognised type still gets a field.
TField* newField(FieldType type)
{
    switch (type) {
    case FieldType::FixedChar:
        return new TFixedCharField();
    case FieldType::Smallint:
        return new TSmallintField();
    case FieldType::Integer:
        return new TIntegerField();
    case FieldType::Largeint:
        return new TLargeintField();
    case FieldType::Float:
        return new TFloatField();
    case FieldType::Currency:
        return new TCurrencyField();
    case FieldType::Boolean:
        return new TBooleanField();
    case FieldType::Date:
        return new TDateField();
    case FieldType::Time:
        return new TTimeField();
    case FieldType::DateTime:
        return new TDateTimeField();
    case FieldType::Memo:
        return new TMemoField();
    case FieldType::WideMemo:
        return new TWideMemoField();
    case FieldType::Blob:
        return new TBlobField();
    case FieldType::String:
    case FieldType::Unknown:
        break;
    }
    return new TStringField();
}

} // namespace

// Binds fields to columns first, then installs the rows, then sorts. Both binding errors are
// raised in the first loop, before a default field is created or the store is replaced, so a
// failed match adds no fields.
void TDataSet::openOn(const FieldDefs& defs, RowStore rows)
{
    // The caller may pass the dataset's own definition list, which then needs no copy.
    if (&defs != &m_fieldDefs)
        m_fieldDefs = defs;
    // Persistent data fields take their column by name.
    bool persistentData = false;
    QVector<bool> matched(defs.size(), false);
    for (TField* f : m_fields) {
        if (f->m_fieldKind != FieldKind::Data)
            continue;
        persistentData = true;
        const int col = indexOfField(defs, f->m_fieldName);
        if (col < 0)
            databaseError(QCoreApplication::translate("TDataSet", "Field '%1' not found").arg(f->m_fieldName));
        // Only the storage class has to agree, not the exact field type, because values are read
        // from the column by storage. Two types kept in the same storage can stand in for each
        // other.
        if (RowStore::storageOf(defs[col].type) != RowStore::storageOf(f->m_dataType))
            databaseError(QCoreApplication::translate("TDataSet", "Type mismatch for field '%1', expecting: %2 actual: %3")
                              .arg(f->m_fieldName, fieldTypeName(f->m_dataType), fieldTypeName(defs[col].type)));
        f->m_column = col;
        matched[col] = true;
        const FieldDef& d = defs[col];
        // A size of 0 counts as unset and is filled from the definition. A size that is already
        // set stays, also on later opens.
        if (f->m_size == 0)
            f->m_size = d.size;
        // The flags are combined with OR, so a definition can make a persistent field required or
        // read-only but cannot lift a restriction the field already has.
        f->m_required = f->m_required || d.required;
        f->m_readOnly = f->m_readOnly || d.readOnly;
        if (!f->m_flagsAssigned)
            f->m_providerFlags = d.providerFlags;
    }
    // Definitions without a persistent field get a default field.
    QVector<TField*> created;
    // Columns left unmatched get a default field even when persistent fields exist. For
    // definitions A, B, C with only B persistent, matched is 0,1,0 and fields are created for A
    // and C.
    for (int col = 0; col < defs.size(); ++col) {
        if (matched[col])
            continue;
        const FieldDef& d = defs[col];
        TField* f = newField(d.type);
        f->m_fieldName = d.name;
        f->m_size = d.size;
        f->m_required = d.required;
        f->m_readOnly = d.readOnly;
        f->m_providerFlags = d.providerFlags;
        // Marks the field for destroyDefaultFields, which deletes just the fields carrying this
        // flag.
        f->m_default = true;
        f->m_dataSet = this;
        f->m_column = col;
        created.append(f);
    }
    // Persistent fields keep their places and the created ones follow: with B persistent among A,
    // B, C the list becomes B, A, C.
    if (persistentData) {
        m_fields += created;
    } else {
        // Only calculated fields were made in code: data fields come first, in column order.
        created += m_fields;
        m_fields = created;
    }
    // Slots and indexes depend on the final list order, so this runs after the created fields are
    // merged in.
    reindexFields();

    // Without a primary or unique index, one is derived from the key columns. Definitions ID and
    // LINE flagged InKey give the field list "ID;LINE". m_autoPrimaryIndex records that the index
    // was derived here and not defined by the user of the dataset.
    if (m_indexDefs.primaryOrUnique() == nullptr) {
        QStringList keys;
        for (const FieldDef& d : defs)
            if (d.providerFlags & ProviderFlag::InKey)
                keys << d.name;
        if (!keys.isEmpty()) {
            m_indexDefs.add(QStringLiteral("PRIMARY_KEY"), keys.join(QLatin1Char(';')), IndexOption::Primary);
            m_autoPrimaryIndex = true;
        }
    }

    m_store = std::move(rows);
    // The edit buffer is a store of its own with the same column layout, so a column number is
    // valid in both stores.
    m_buffer = RowStore(defs);
    // Bookmarks carry the generation they were taken in, so those from an earlier open stop being
    // valid here.
    ++m_generation;
    // m_order maps a row position to a physical row of the store. It starts as the identity, 0,1,2
    // for three rows, with each row marked alive.
    m_order.resize(size_t(m_store.rowCount()));
    std::iota(m_order.begin(), m_order.end(), 0);
    m_alive.assign(size_t(m_store.rowCount()), 1);
    ++m_orderVersion;
    m_cacheRow = -1;
    // sortOrder resolves names to column numbers and compares stored rows, so both the binding and
    // the store must be in place by now.
    if (!m_indexFieldNames.isEmpty())
        sortOrder();
}

// Deletes the fields openOn made and unbinds the rest. A data field with column -1 reads as null
// until the next open binds it again.
void TDataSet::destroyDefaultFields()
{
    QVector<TField*> kept;
    bool removed = false;
    for (TField* f : m_fields) {
        if (f->m_default) {
            delete f;
            removed = true;
        } else {
            f->m_column = -1;
            kept.append(f);
        }
    }
    m_fields = kept;
    if (removed)
        reindexFields();
}

// Renumbers fields and gives each non-data field a slot in the calculated value arrays. The kinds
// Data, Calculated, Data, Lookup get slots -1, 0, -1, 1. It must follow every change to m_fields,
// since a stale slot would address another field's value.
void TDataSet::reindexFields()
{
    m_calcFields.clear();
    for (int i = 0; i < m_fields.size(); ++i) {
        TField* f = m_fields[i];
        f->m_index = i;
        f->m_calcSlot = -1;
        if (f->m_fieldKind != FieldKind::Data) {
            f->m_calcSlot = int(m_calcFields.size());
            m_calcFields.append(f);
        }
    }
    // Both arrays are replaced by nulls, so values calculated earlier are gone and the cached row
    // no longer counts.
    m_calc = QVector<QVariant>(m_calcFields.size(), var::null());
    m_cacheCalc = QVector<QVariant>(m_calcFields.size(), var::null());
    m_cacheRow = -1;
}

// --- fields ---------------------------------------------------------------------

void TDataSet::adoptField(TField* f)
{
    // A data field needs a column, and columns are bound only on open. The field is freed first
    // because checkInactive raises on an active dataset and would otherwise leak it.
    if (active() && f->m_fieldKind == FieldKind::Data) {
        delete f;
        checkInactive();
    }
    f->m_dataSet = this;
    m_fields.append(f);
    reindexFields();
    if (active()) {
        // reindexFields has just emptied the calculated values, so they are computed again before
        // controls are told to redraw.
        calculateCurrent();
        dataEvent(DataEvent::LayoutChange);
    }
}

// The dataset owns the returned field; callers must not delete it but pass it to removeField.
TField* TDataSet::createField(FieldType type, const QString& name, FieldKind kind, int size)
{
    TField* f = newField(type);
    f->m_fieldName = name;
    f->m_fieldKind = kind;
    f->m_size = size;
    adoptField(f);
    return f;
}

void TDataSet::makeFieldsPersistent()
{
    for (TField* f : m_fields) {
        f->m_default = false;
        // Also marks the provider flags as assigned, so the next openOn keeps the present ones
        // instead of taking those of the definition.
        f->m_flagsAssigned = true;
    }
}

void TDataSet::removeField(TField* field)
{
    // The membership test comes before any access through the pointer, so a field of another
    // dataset is left alone.
    if (!field || !m_fields.contains(field))
        return;
    // Data fields are bound to columns while the dataset is open, so they can go only when it is
    // closed; calculated and lookup fields can go at any time.
    if (field->m_fieldKind == FieldKind::Data)
        checkInactive();
    m_fields.removeAll(field);
    delete field;
    reindexFields();
    if (active())
        dataEvent(DataEvent::LayoutChange);
}

void TDataSet::clearFields()
{
    checkInactive();
    qDeleteAll(m_fields);
    m_fields.clear();
    reindexFields();
}

// Matches without regard to case or surrounding spaces, so " id " finds ID. The first match in
// field order wins, and null means there is none.
TField* TDataSet::findField(const QString& name) const
{
    const QString n = name.trimmed();
    for (TField* f : m_fields)
        if (f->m_fieldName.compare(n, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

TField* TDataSet::fieldByName(const QString& name) const
{
    TField* f = findField(name);
    if (!f)
        databaseError(QCoreApplication::translate("TDataSet", "Field '%1' not found").arg(name));
    return f;
}

// Keeps the order of the names, on which callers rely to pair fields with values by position. One
// unknown name raises and no partial list is returned.
QVector<TField*> TDataSet::fieldList(const QString& names) const
{
    QVector<TField*> out;
    for (const QString& n : splitNames(names))
        out.append(fieldByName(n));
    return out;
}

QVariant TDataSet::fieldValues(const QString& names) const
{
    const QVector<TField*> list = fieldList(names);
    // One name gives the bare value, several give a list in name order. setFieldValues takes the
    // same two shapes.
    if (list.size() == 1)
        return list[0]->value();
    QVariantList values;
    for (TField* f : list)
        values.append(f->value());
    return values;
}

void TDataSet::setFieldValues(const QString& names, const QVariant& values)
{
    const QVector<TField*> list = fieldList(names);
    if (list.size() == 1) {
        list[0]->setValue(values);
        return;
    }
    const QVariantList v = values.toList();
    // Fields are assigned one after another, each through its own setValue, so an error part way
    // leaves the earlier fields changed.
    for (int i = 0; i < list.size(); ++i)
        list[i]->setValue(var::value(v, i));
}

// --- reading and writing values -------------------------------------------------

int TDataSet::activePhysicalRow() const
{
    // A record being inserted has no physical row yet, hence -1 in Insert state even though m_cur
    // may still point at a row.
    if (m_state == TDataSetState::Insert || m_cur < 0 || size_t(m_cur) >= m_order.size())
        return -1;
    return m_order[size_t(m_cur)];
}

// Sources are tried in a fixed order: the row a grid read has put in force, then the edit buffer,
// then the stored row at the cursor. Calculated and lookup fields read from whichever value array
// m_activeCalc points to.
QVariant TDataSet::readValue(const TField* f) const
{
    if (f->m_column >= 0) {
        if (m_overridePhys >= 0)
            return m_store.value(m_overridePhys, f->m_column);
        if (m_useBuffer)
            return m_buffer.value(0, f->m_column);
        const int phys = activePhysicalRow();
        if (phys < 0 || !active())
            return var::null();
        return m_store.value(phys, f->m_column);
    }
    if (f->m_calcSlot >= 0 && f->m_calcSlot < m_activeCalc->size())
        return (*m_activeCalc)[f->m_calcSlot];
    return var::null();
}

// While a record is edited the changes sit in m_buffer, so the store still holds the old values.
// An inserted record has none and gives null; a field without a column gives its current value.
QVariant TDataSet::readOldValue(const TField* f) const
{
    if (f->m_column < 0)
        return f->value();
    if (m_overridePhys >= 0)
        return m_store.value(m_overridePhys, f->m_column);
    if (m_state == TDataSetState::Insert)
        return var::null();
    const int phys = activePhysicalRow();
    return phys < 0 ? var::null() : m_store.value(phys, f->m_column);
}

void TDataSet::checkWritable(const TField* f) const
{
    // During calculation the rule is reversed: calculated and lookup fields may be set without
    // edit mode, while data fields are refused.
    if (m_state == TDataSetState::CalcFields) {
        if (f->m_fieldKind == FieldKind::Data)
            databaseError(QCoreApplication::translate("TDataSet", "Field '%1' cannot be modified").arg(f->displayName()));
        return;
    }
    if (!isEditState(m_state))
        databaseError(QCoreApplication::translate("TDataSet", "Dataset not in edit or insert mode"));
    if (f->m_readOnly && f->m_fieldKind == FieldKind::Data)
        databaseError(QCoreApplication::translate("TDataSet", "Field '%1' cannot be modified").arg(f->displayName()));
}

void TDataSet::writeValue(TField* f, const QVariant& typed)
{
    if (f->m_column >= 0) {
        m_buffer.setValue(0, f->m_column, typed);
    } else if (f->m_calcSlot >= 0) {
        (*m_activeCalc)[f->m_calcSlot] = typed;
    }
    // Results set during a calculation do not mark the record modified or send events; the caller
    // of the calculation does the notifying.
    if (m_state == TDataSetState::CalcFields)
        return;
    QList<TField*> recalculated;
    if (f->m_fieldKind == FieldKind::Data) {
        m_modified = true;
        if (m_autoCalcFields && !m_calcFields.isEmpty()) {
            // Copies the calculated values so that only the fields whose value really changed are
            // announced below. Recalculation comes before OnChange, so the handler already sees
            // the new results.
            const QVector<QVariant> before = m_calc;
            calculateCurrent();
            // The slot checks guard against handlers that add or remove fields during the
            // recalculation and so resize the arrays.
            for (TField* c : std::as_const(m_calcFields))
                if (c->m_calcSlot >= 0 && c->m_calcSlot < m_calc.size()
                    && (c->m_calcSlot >= before.size() || before[c->m_calcSlot] != m_calc[c->m_calcSlot]))
                    recalculated.append(c);
        }
    }
    if (f->OnChange)
        f->OnChange(f);
    dataEvent(DataEvent::FieldChange, reinterpret_cast<qintptr>(f));
    // Controls of the calculated fields that changed with this value show them at once.
    for (TField* c : std::as_const(recalculated))
        dataEvent(DataEvent::FieldChange, reinterpret_cast<qintptr>(c));
}

// --- calculated fields ----------------------------------------------------------

void TDataSet::calculateFields(QVector<QVariant>& calc) const
{
    for (QVariant& v : calc)
        v = var::null();
    auto* self = const_cast<TDataSet*>(this);
    QVector<QVariant>* savedCalc = m_activeCalc;
    const TDataSetState saved = m_state;
    m_activeCalc = &calc;
    self->m_state = TDataSetState::CalcFields;
    try {
        // Lookups run before OnCalcFields so that the handler can use their results. They run in
        // slot order, so a lookup keyed on another lookup field finds a value only if that field
        // comes earlier.
        for (TField* f : m_calcFields) {
            if (f->m_fieldKind != FieldKind::Lookup || !f->m_lookupDataSet || !f->m_lookupDataSet->active())
                continue;
            QVariantList keys;
            for (const QString& k : splitNames(f->m_keyFields))
                keys.append(fieldByName(k)->value());
            // A missing or empty key part leaves the result null and saves the search.
            bool anyNull = keys.isEmpty();
            for (const QVariant& k : keys)
                anyNull = anyNull || var::isNullOrEmpty(k);
            if (anyNull)
                continue;
            // A single key is passed bare and several as a list, the two forms findRow accepts.
            const QVariant key = keys.size() == 1 ? keys[0] : QVariant(keys);
            calc[f->m_calcSlot] = f->m_lookupDataSet->lookup(f->m_lookupKeyFields, key, f->m_lookupResultField);
        }
        if (OnCalcFields)
            OnCalcFields(self);
    } catch (...) {
        self->m_state = saved;
        m_activeCalc = savedCalc;
        throw;
    }
    self->m_state = saved;
    m_activeCalc = savedCalc;
}

// Drops results taken from a lookup dataset that is going away.
void TDataSet::lookupDataSetFreed(TField* field)
{
    // No handlers run here (the dataset being destroyed may be one of their objects): the
    // active record's value empties now, other rows are recalculated when next read.
    if (field->m_calcSlot >= 0 && field->m_calcSlot < m_calc.size())
        m_calc[field->m_calcSlot] = var::null();
    m_cacheRow = -1;
}

void TDataSet::calculateCurrent()
{
    if (m_calcFields.isEmpty())
        return;
    // A record inserted into an empty dataset has m_cur at -1 but does have a buffer, so it is
    // still calculated.
    if (!active() || (m_cur < 0 && !m_useBuffer)) {
        for (QVariant& v : m_calc)
            v = var::null();
        return;
    }
    calculateFields(m_calc);
}

// Translates a grid row to a physical row. The result -1 means either the edit buffer or no such
// row, so callers must test isBuffer first.
int TDataSet::rowToPhysical(int row, bool* isBuffer) const
{
    *isBuffer = false;
    // An inserted record takes up a grid row that m_order does not contain. With m_insertPos 2,
    // grid row 1 maps to position 1, row 2 is the buffer and row 3 maps to position 2.
    if (m_useBuffer && m_insertPos >= 0) {
        if (row == m_insertPos) {
            *isBuffer = true;
            return -1;
        }
        if (row > m_insertPos)
            --row;
    } else if (m_useBuffer && row == m_cur) {
        *isBuffer = true;
        return -1;
    }
    if (row < 0 || size_t(row) >= m_order.size())
        return -1;
    return m_order[size_t(row)];
}

QVariant TDataSet::valueAt(int row, int fieldIndex) const
{
    if (!active() || fieldIndex < 0 || fieldIndex >= m_fields.size())
        return var::null();
    const TField* f = m_fields[fieldIndex];
    bool isBuffer = false;
    const int phys = rowToPhysical(row, &isBuffer);
    // The active record is read through the field, which gives unsaved edits and the values in
    // m_calc. While another row is in force the field would read that row instead, so the shortcut
    // is closed.
    if (isBuffer || (phys >= 0 && phys == activePhysicalRow() && m_overridePhys < 0))
        return f->value();
    if (phys < 0)
        return var::null();
    if (f->m_column >= 0)
        return m_store.value(phys, f->m_column);
    // One row of calculated values is cached. A grid that paints four calculated cells of a row
    // runs the calculation once; a different row or a new data version runs it again.
    if (m_cacheRow != phys || m_cacheVersion != m_dataVersion) {
        // The previous override is saved and not just cleared, because a handler may itself ask
        // for values of another row.
        const int savedPhys = m_overridePhys;
        const int savedRow = m_overrideRow;
        m_overridePhys = phys;
        m_overrideRow = row;
        try {
            calculateFields(m_cacheCalc);
        } catch (...) {
            m_overridePhys = savedPhys;
            m_overrideRow = savedRow;
            // The array may be half filled after an error, so it must not pass for this row's
            // values.
            m_cacheRow = -1;
            throw;
        }
        m_overridePhys = savedPhys;
        m_overrideRow = savedRow;
        m_cacheRow = phys;
        m_cacheVersion = m_dataVersion;
    }
    return m_cacheCalc[f->m_calcSlot];
}

QString TDataSet::displayTextAt(int row, int fieldIndex) const
{
    if (!active() || fieldIndex < 0 || fieldIndex >= m_fields.size())
        return QString();
    const TField* f = m_fields[fieldIndex];
    bool isBuffer = false;
    const int phys = rowToPhysical(row, &isBuffer);
    if (isBuffer || (phys >= 0 && phys == activePhysicalRow() && m_overridePhys < 0))
        return f->displayText();
    if (phys < 0)
        return QString();
    // Without a handler the text depends on the value alone, so the row need not be made active.
    if (!f->OnGetText)
        return f->textOf(valueAt(row, fieldIndex), true);
    // OnGetText reads the field: make the row active while it runs.
    if (f->m_calcSlot >= 0)
        valueAt(row, fieldIndex);
    const int savedPhys = m_overridePhys;
    const int savedRow = m_overrideRow;
    QVector<QVariant>* savedCalc = m_activeCalc;
    m_overridePhys = phys;
    m_overrideRow = row;
    m_activeCalc = &m_cacheCalc;
    QString text;
    try {
        text = f->displayText();
    } catch (...) {
        m_overridePhys = savedPhys;
        m_overrideRow = savedRow;
        m_activeCalc = savedCalc;
        throw;
    }
    m_overridePhys = savedPhys;
    m_overrideRow = savedRow;
    m_activeCalc = savedCalc;
    return text;
}
