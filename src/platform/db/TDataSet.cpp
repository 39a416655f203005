#include "platform/db/TDataSet.h"

#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/db/TBlobField.h"
#include "platform/db/TBooleanField.h"
#include "platform/db/TCurrencyField.h"
#include "platform/db/TDataSource.h"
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

#include <algorithm>
#include <numeric>

namespace {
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

QStringList splitNames(const QString& names)
{
    QStringList out;
    for (const QString& n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = n.trimmed();
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

bool isEditState(TDataSetState s) { return s == TDataSetState::Edit || s == TDataSetState::Insert; }

// Compares a stored non-null value with a typed search value of the same field.
bool storedEquals(const RowStore& store, int row, int col, const QVariant& typed, bool caseInsensitive, bool partial)
{
    switch (store.storage(col)) {
    case RowStore::Storage::Text: {
        const QStringView have = store.textViewAt(row, col);
        const QString want = typed.toString();
        const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (partial)
            return have.startsWith(want, cs);
        return have.compare(want, cs) == 0;
    }
    case RowStore::Storage::Int:
        if (typed.typeId() == QMetaType::Bool)
            return (store.intAt(row, col) != 0) == typed.toBool();
        return store.intAt(row, col) == typed.toLongLong();
    case RowStore::Storage::Double:
        return store.doubleAt(row, col) == typed.toDouble();
    case RowStore::Storage::Wall:
    case RowStore::Storage::Bytes:
        return var::equals(store.value(row, col), typed);
    }
    return false;
}
} // namespace

TDataSet::TDataSet(QObject* owner) : TComponent(owner) { m_activeCalc = &m_calc; }

TDataSet::~TDataSet()
{
    // Data sources forget the dataset; their links see it go inactive.
    const auto sources = m_sources;
    m_state = TDataSetState::Inactive;
    for (TDataSource* s : sources) {
        s->m_dataSet = nullptr;
        s->updateState();
    }
    qDeleteAll(m_fields);
}

void TDataSet::databaseError(const QString& message) const
{
    if (name().isEmpty())
        throw EDatabaseError(message);
    throw EDatabaseError(name() + QStringLiteral(": ") + message);
}

void TDataSet::checkActive() const
{
    if (!active())
        databaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDataSet::checkInactive() const
{
    if (active())
        databaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
}

bool TDataSet::canModify() const { return active() && !m_readOnly; }

void TDataSet::checkCanModify() const
{
    if (!canModify())
        databaseError(QStringLiteral("Cannot modify a read-only dataset"));
}

void TDataSet::setState(TDataSetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    m_modified = false;
    dataEvent(DataEvent::UpdateState);
}

void TDataSet::dataEvent(DataEvent event, qintptr info)
{
    if (m_disableCount > 0) {
        if (event == DataEvent::LayoutChange)
            m_enableEvent = DataEvent::LayoutChange;
        return;
    }
    if (m_sources.isEmpty())
        return;
    const auto sources = m_sources;
    for (TDataSource* s : sources)
        s->dataEvent(event, info);
}

void TDataSet::addSource(TDataSource* s)
{
    if (!m_sources.contains(s))
        m_sources.append(s);
}

void TDataSet::removeSource(TDataSource* s) { m_sources.removeAll(s); }

// --- open and close --------------------------------------------------------------

void TDataSet::setActive(bool on)
{
    if (on)
        open();
    else
        close();
}

void TDataSet::open()
{
    if (active())
        return;
    doEvent(BeforeOpen);
    try {
        internalOpen();
    } catch (...) {
        destroyDefaultFields();
        m_store = RowStore();
        m_order.clear();
        m_alive.clear();
        throw;
    }
    m_cur = m_order.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_order.empty();
    m_useBuffer = false;
    ++m_dataVersion;
    // The active record's calculated fields are ready before the links first read it.
    m_state = TDataSetState::Browse;
    m_modified = false;
    calculateCurrent();
    dataEvent(DataEvent::UpdateState);
    doEvent(AfterOpen);
    if (!isEmpty())
        doEvent(AfterScroll);
}

void TDataSet::close()
{
    if (!active())
        return;
    doEvent(BeforeClose);
    m_useBuffer = false;
    setState(TDataSetState::Inactive);
    internalClose();
    m_store = RowStore();
    m_buffer = RowStore();
    m_order.clear();
    m_alive.clear();
    m_cur = -1;
    m_bof = m_eof = true;
    ++m_generation;
    ++m_dataVersion;
    ++m_orderVersion;
    if (m_autoPrimaryIndex) {
        const int i = m_indexDefs.indexOf(QStringLiteral("PRIMARY_KEY"));
        if (i >= 0)
            m_indexDefs.remove(i);
        m_autoPrimaryIndex = false;
    }
    destroyDefaultFields();
    doEvent(AfterClose);
}

void TDataSet::internalOpen() { openOn(m_fieldDefs, RowStore(m_fieldDefs)); }

void TDataSet::openOn(const FieldDefs& defs, RowStore rows)
{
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
            databaseError(QStringLiteral("Field '%1' not found").arg(f->m_fieldName));
        if (RowStore::storageOf(defs[col].type) != RowStore::storageOf(f->m_dataType))
            databaseError(QStringLiteral("Type mismatch for field '%1', expecting: %2 actual: %3")
                              .arg(f->m_fieldName, fieldTypeName(f->m_dataType), fieldTypeName(defs[col].type)));
        f->m_column = col;
        matched[col] = true;
        const FieldDef& d = defs[col];
        if (f->m_size == 0)
            f->m_size = d.size;
        f->m_required = f->m_required || d.required;
        f->m_readOnly = f->m_readOnly || d.readOnly;
        if (!f->m_flagsAssigned)
            f->m_providerFlags = d.providerFlags;
    }
    // Definitions without a persistent field get a default field.
    QVector<TField*> created;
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
        f->m_default = true;
        f->m_dataSet = this;
        f->m_column = col;
        created.append(f);
    }
    if (persistentData) {
        m_fields += created;
    } else {
        // Only calculated fields were made in code: data fields come first, in column order.
        created += m_fields;
        m_fields = created;
    }
    reindexFields();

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
    m_buffer = RowStore(defs);
    ++m_generation;
    m_order.resize(size_t(m_store.rowCount()));
    std::iota(m_order.begin(), m_order.end(), 0);
    m_alive.assign(size_t(m_store.rowCount()), 1);
    ++m_orderVersion;
    m_cacheRow = -1;
    if (!m_indexFieldNames.isEmpty())
        sortOrder();
}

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
    m_calc = QVector<QVariant>(m_calcFields.size(), var::null());
    m_cacheCalc = QVector<QVariant>(m_calcFields.size(), var::null());
    m_cacheRow = -1;
}

// --- fields ---------------------------------------------------------------------

void TDataSet::adoptField(TField* f)
{
    if (active() && f->m_fieldKind == FieldKind::Data) {
        delete f;
        checkInactive();
    }
    f->m_dataSet = this;
    m_fields.append(f);
    reindexFields();
    if (active()) {
        calculateCurrent();
        dataEvent(DataEvent::LayoutChange);
    }
}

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
        f->m_flagsAssigned = true;
    }
}

void TDataSet::removeField(TField* field)
{
    if (!field || !m_fields.contains(field))
        return;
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
        databaseError(QStringLiteral("Field '%1' not found").arg(name));
    return f;
}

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
    for (int i = 0; i < list.size(); ++i)
        list[i]->setValue(var::value(v, i));
}

// --- reading and writing values -------------------------------------------------

int TDataSet::activePhysicalRow() const
{
    if (m_state == TDataSetState::Insert || m_cur < 0 || size_t(m_cur) >= m_order.size())
        return -1;
    return m_order[size_t(m_cur)];
}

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
    if (m_state == TDataSetState::CalcFields) {
        if (f->m_fieldKind == FieldKind::Data)
            databaseError(QStringLiteral("Field '%1' cannot be modified").arg(f->displayName()));
        return;
    }
    if (!isEditState(m_state))
        databaseError(QStringLiteral("Dataset not in edit or insert mode"));
    if (f->m_readOnly && f->m_fieldKind == FieldKind::Data)
        databaseError(QStringLiteral("Field '%1' cannot be modified").arg(f->displayName()));
}

void TDataSet::writeValue(TField* f, const QVariant& typed)
{
    if (f->m_column >= 0) {
        m_buffer.setValue(0, f->m_column, typed);
    } else if (f->m_calcSlot >= 0) {
        (*m_activeCalc)[f->m_calcSlot] = typed;
    }
    if (m_state == TDataSetState::CalcFields)
        return;
    QList<TField*> recalculated;
    if (f->m_fieldKind == FieldKind::Data) {
        m_modified = true;
        if (m_autoCalcFields && !m_calcFields.isEmpty()) {
            const QVector<QVariant> before = m_calc;
            calculateCurrent();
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
        for (TField* f : m_calcFields) {
            if (f->m_fieldKind != FieldKind::Lookup || !f->m_lookupDataSet || !f->m_lookupDataSet->active())
                continue;
            QVariantList keys;
            for (const QString& k : splitNames(f->m_keyFields))
                keys.append(fieldByName(k)->value());
            bool anyNull = keys.isEmpty();
            for (const QVariant& k : keys)
                anyNull = anyNull || var::isNullOrEmpty(k);
            if (anyNull)
                continue;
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

void TDataSet::calculateCurrent()
{
    if (m_calcFields.isEmpty())
        return;
    if (!active() || (m_cur < 0 && !m_useBuffer)) {
        for (QVariant& v : m_calc)
            v = var::null();
        return;
    }
    calculateFields(m_calc);
}

int TDataSet::rowToPhysical(int row, bool* isBuffer) const
{
    *isBuffer = false;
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
    if (isBuffer || (phys >= 0 && phys == activePhysicalRow() && m_overridePhys < 0))
        return f->value();
    if (phys < 0)
        return var::null();
    if (f->m_column >= 0)
        return m_store.value(phys, f->m_column);
    if (m_cacheRow != phys || m_cacheVersion != m_dataVersion) {
        const int savedPhys = m_overridePhys;
        const int savedRow = m_overrideRow;
        m_overridePhys = phys;
        m_overrideRow = row;
        try {
            calculateFields(m_cacheCalc);
        } catch (...) {
            m_overridePhys = savedPhys;
            m_overrideRow = savedRow;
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

// --- navigation -----------------------------------------------------------------

int TDataSet::recNo() const
{
    if (m_overrideRow >= 0)
        return m_overrideRow + 1;
    if (!active() || m_state == TDataSetState::Insert || m_cur < 0)
        return -1;
    return m_cur + 1;
}

int TDataSet::currentRow() const
{
    if (!active())
        return -1;
    if (m_state == TDataSetState::Insert)
        return m_insertPos;
    return m_cur;
}

void TDataSet::setCursorRow(int row)
{
    if (m_order.empty()) {
        m_cur = -1;
        m_bof = m_eof = true;
        return;
    }
    m_cur = std::clamp(row, 0, int(m_order.size()) - 1);
}

void TDataSet::resync()
{
    if (m_cur >= int(m_order.size()))
        m_cur = int(m_order.size()) - 1;
    if (m_cur < 0 && !m_order.empty())
        m_cur = 0;
    if (m_order.empty())
        m_bof = m_eof = true;
    ++m_dataVersion;
    calculateCurrent();
    dataEvent(DataEvent::DataSetChange);
}

int TDataSet::moveBy(int distance)
{
    checkBrowseMode();
    doEvent(BeforeScroll);
    if (!((distance > 0 && !m_eof) || (distance < 0 && !m_bof)))
        return 0;
    const int n = int(m_order.size());
    const int from = m_cur;
    m_bof = m_eof = false;
    if (distance > 0) {
        if (qint64(from) + distance > n - 1) {
            m_cur = n - 1;
            m_eof = true;
        } else {
            m_cur = from + distance;
        }
    } else {
        if (qint64(from) + distance < 0) {
            m_cur = n > 0 ? 0 : -1;
            m_bof = true;
        } else {
            m_cur = from + distance;
        }
    }
    if (n == 0)
        m_bof = m_eof = true;
    const int moved = m_cur - from;
    if (moved != 0) {
        calculateCurrent();
        dataEvent(DataEvent::DataSetScroll, moved);
    }
    doEvent(AfterScroll);
    return moved;
}

void TDataSet::first()
{
    checkBrowseMode();
    doEvent(BeforeScroll);
    m_cur = m_order.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_order.empty();
    calculateCurrent();
    dataEvent(DataEvent::DataSetChange);
    doEvent(AfterScroll);
}

void TDataSet::last()
{
    checkBrowseMode();
    doEvent(BeforeScroll);
    m_cur = int(m_order.size()) - 1;
    m_eof = true;
    m_bof = m_order.empty();
    calculateCurrent();
    dataEvent(DataEvent::DataSetChange);
    doEvent(AfterScroll);
}

void TDataSet::setRecNo(int recNo)
{
    checkBrowseMode();
    if (m_order.empty() || recNo == this->recNo())
        return;
    doEvent(BeforeScroll);
    m_cur = std::clamp(recNo - 1, 0, int(m_order.size()) - 1);
    m_bof = m_eof = false;
    calculateCurrent();
    dataEvent(DataEvent::DataSetChange);
    doEvent(AfterScroll);
}

// --- editing --------------------------------------------------------------------

void TDataSet::checkBrowseMode()
{
    checkActive();
    dataEvent(DataEvent::CheckBrowseMode);
    if (isEditState(m_state)) {
        updateRecord();
        if (m_modified)
            post();
        else
            cancel();
    }
}

void TDataSet::updateRecord()
{
    if (!isEditState(m_state))
        databaseError(QStringLiteral("Dataset not in edit or insert mode"));
    dataEvent(DataEvent::UpdateRecord);
}

void TDataSet::beginInsertAppend(bool append)
{
    checkActive();
    checkBrowseMode();
    checkCanModify();
    doEvent(BeforeInsert);
    doEvent(BeforeScroll);
    m_insertPos = append ? int(m_order.size()) : std::max(m_cur, 0);
    m_buffer.clear();
    m_buffer.appendRow();
    m_useBuffer = true;
    if (append) {
        m_bof = false;
        m_eof = true;
    } else {
        m_bof = m_eof = false;
    }
    setState(TDataSetState::Insert);
    try {
        calculateCurrent();
        if (OnNewRecord)
            OnNewRecord(this);
    } catch (...) {
        m_useBuffer = false;
        setState(TDataSetState::Browse);
        resync();
        throw;
    }
    m_modified = false;
    calculateCurrent();
    dataEvent(DataEvent::DataSetChange);
    doEvent(AfterInsert);
    doEvent(AfterScroll);
}

void TDataSet::insert() { beginInsertAppend(false); }

void TDataSet::append() { beginInsertAppend(true); }

void TDataSet::edit()
{
    if (isEditState(m_state))
        return;
    checkActive();
    if (m_order.empty()) {
        insert();
        return;
    }
    checkBrowseMode();
    checkCanModify();
    doEvent(BeforeEdit);
    m_buffer.clear();
    m_buffer.appendRowFrom(m_store, m_order[size_t(m_cur)]);
    m_useBuffer = true;
    setState(TDataSetState::Edit);
    calculateCurrent();
    dataEvent(DataEvent::RecordChange);
    doEvent(AfterEdit);
}

void TDataSet::checkOperation(void (TDataSet::*op)(), const ErrorEvent& handler)
{
    for (;;) {
        try {
            (this->*op)();
            return;
        } catch (const EAbort&) {
            throw;
        } catch (const EDatabaseError& e) {
            if (!handler)
                throw;
            const DataAction action = handler(this, e);
            if (action == DataAction::Fail)
                throw;
            if (action == DataAction::Abort)
                Abort();
        }
    }
}

void TDataSet::checkRequiredFields()
{
    for (TField* f : m_fields)
        if (f->m_required && !f->m_readOnly && f->m_fieldKind == FieldKind::Data && f->isNull())
            throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(f->displayName()));
}

void TDataSet::post()
{
    updateRecord();
    if (!isEditState(m_state))
        return;
    dataEvent(DataEvent::CheckBrowseMode);
    doEvent(BeforePost);
    checkOperation(&TDataSet::internalPost, OnPostError);
    m_useBuffer = false;
    m_insertPos = -1;
    m_bof = m_eof = false;
    setState(TDataSetState::Browse);
    resync();
    doEvent(AfterPost);
}

bool TDataSet::rowLess(int a, int b) const
{
    for (int col : m_indexColumns) {
        const bool na = m_store.isNull(a, col), nb = m_store.isNull(b, col);
        if (na || nb) {
            if (na != nb)
                return na;
            continue;
        }
        switch (m_store.storage(col)) {
        case RowStore::Storage::Int:
        case RowStore::Storage::Wall:
            if (m_store.intAt(a, col) != m_store.intAt(b, col))
                return m_store.intAt(a, col) < m_store.intAt(b, col);
            break;
        case RowStore::Storage::Double:
            if (m_store.doubleAt(a, col) != m_store.doubleAt(b, col))
                return m_store.doubleAt(a, col) < m_store.doubleAt(b, col);
            break;
        case RowStore::Storage::Text: {
            const int c = m_store.textViewAt(a, col).compare(m_store.textViewAt(b, col));
            if (c != 0)
                return c < 0;
            break;
        }
        case RowStore::Storage::Bytes: {
            const QByteArray ba = m_store.bytesAt(a, col), bb = m_store.bytesAt(b, col);
            if (ba != bb)
                return ba < bb;
            break;
        }
        }
    }
    return false;
}

void TDataSet::sortOrder()
{
    m_indexColumns.clear();
    for (const QString& n : splitNames(m_indexFieldNames)) {
        TField* f = fieldByName(n);
        if (f->m_column < 0)
            databaseError(QStringLiteral("Field '%1' cannot be used in an index").arg(f->fieldName()));
        m_indexColumns.push_back(f->m_column);
    }
    if (!m_indexColumns.empty())
        std::stable_sort(m_order.begin(), m_order.end(), [this](int a, int b) { return rowLess(a, b); });
    ++m_orderVersion;
}

void TDataSet::placeInOrder(int physicalRow, int preferredPos)
{
    int pos = std::clamp(preferredPos, 0, int(m_order.size()));
    if (!m_indexColumns.empty()) {
        const auto it = std::upper_bound(m_order.begin(), m_order.end(), physicalRow,
                                         [this](int a, int b) { return rowLess(a, b); });
        pos = int(it - m_order.begin());
    }
    m_order.insert(m_order.begin() + pos, physicalRow);
    m_cur = pos;
    ++m_orderVersion;
}

void TDataSet::internalPost()
{
    checkRequiredFields();
    if (m_state == TDataSetState::Insert) {
        const int phys = m_store.appendRowFrom(m_buffer, 0);
        m_alive.push_back(1);
        placeInOrder(phys, m_insertPos);
        recordInserted(phys);
    } else {
        const int phys = m_order[size_t(m_cur)];
        bool changed = false;
        for (int c = 0; c < m_store.columnCount() && !changed; ++c)
            changed = !m_store.sameValue(phys, c, m_buffer, 0);
        if (changed) {
            recordModifying(phys);
            m_store.assignRowFrom(phys, m_buffer, 0);
            if (!m_indexColumns.empty()) {
                m_order.erase(m_order.begin() + m_cur);
                placeInOrder(phys, m_cur);
            }
        }
    }
    ++m_dataVersion;
}

void TDataSet::cancel()
{
    if (!isEditState(m_state))
        return;
    dataEvent(DataEvent::CheckBrowseMode);
    doEvent(BeforeCancel);
    const bool scroll = m_state == TDataSetState::Insert;
    if (scroll)
        doEvent(BeforeScroll);
    m_useBuffer = false;
    m_insertPos = -1;
    setState(TDataSetState::Browse);
    if (scroll && !m_order.empty())
        m_bof = m_eof = false;
    resync();
    doEvent(AfterCancel);
    if (scroll)
        doEvent(AfterScroll);
}

void TDataSet::internalDelete()
{
    const int phys = m_order[size_t(m_cur)];
    recordDeleting(phys);
    removePhysicalRow(phys);
}

void TDataSet::removePhysicalRow(int physicalRow)
{
    const auto it = std::find(m_order.begin(), m_order.end(), physicalRow);
    if (it != m_order.end()) {
        const int pos = int(it - m_order.begin());
        m_order.erase(it);
        if (m_cur > pos || m_cur >= int(m_order.size()))
            --m_cur;
        if (m_cur < 0 && !m_order.empty())
            m_cur = 0;
    }
    if (size_t(physicalRow) < m_alive.size())
        m_alive[size_t(physicalRow)] = 0;
    ++m_orderVersion;
    ++m_dataVersion;
}

void TDataSet::restorePhysicalRow(int physicalRow, int orderPosition)
{
    if (size_t(physicalRow) >= m_alive.size() || m_alive[size_t(physicalRow)])
        return;
    m_alive[size_t(physicalRow)] = 1;
    const int keep = m_cur;
    const int pos = std::clamp(orderPosition, 0, int(m_order.size()));
    if (!m_indexColumns.empty()) {
        const auto it = std::upper_bound(m_order.begin(), m_order.end(), physicalRow,
                                         [this](int a, int b) { return rowLess(a, b); });
        m_order.insert(it, physicalRow);
    } else {
        m_order.insert(m_order.begin() + pos, physicalRow);
    }
    m_cur = keep < 0 ? 0 : keep;
    ++m_orderVersion;
    ++m_dataVersion;
}

void TDataSet::deleteRecord()
{
    checkActive();
    if (m_state == TDataSetState::Insert) {
        cancel();
        return;
    }
    if (m_order.empty())
        databaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    checkCanModify();
    dataEvent(DataEvent::CheckBrowseMode);
    doEvent(BeforeDelete);
    doEvent(BeforeScroll);
    checkOperation(&TDataSet::internalDelete, OnDeleteError);
    m_useBuffer = false;
    setState(TDataSetState::Browse);
    m_bof = m_eof = m_order.empty();
    resync();
    doEvent(AfterDelete);
    doEvent(AfterScroll);
}

void TDataSet::refresh()
{
    doEvent(BeforeRefresh);
    checkBrowseMode();
    internalRefresh();
    resync();
    doEvent(AfterRefresh);
}

// --- order, search, bookmarks ---------------------------------------------------

void TDataSet::setIndexFieldNames(const QString& names)
{
    if (names == m_indexFieldNames)
        return;
    if (!active()) {
        m_indexFieldNames = names;
        return;
    }
    checkBrowseMode();
    const int phys = activePhysicalRow();
    const QString previous = m_indexFieldNames;
    m_indexFieldNames = names;
    try {
        if (names.trimmed().isEmpty()) {
            m_indexColumns.clear();
            std::sort(m_order.begin(), m_order.end());
            ++m_orderVersion;
        } else {
            sortOrder();
        }
    } catch (...) {
        m_indexFieldNames = previous;
        throw;
    }
    if (phys >= 0)
        m_cur = rowOfPhysical(phys);
    resync();
}

int TDataSet::rowOfPhysical(int physicalRow) const
{
    if (m_posVersion != m_orderVersion) {
        m_posOf.assign(m_alive.size(), -1);
        for (size_t i = 0; i < m_order.size(); ++i)
            m_posOf[size_t(m_order[i])] = int(i);
        m_posVersion = m_orderVersion;
    }
    if (physicalRow < 0 || size_t(physicalRow) >= m_posOf.size())
        return -1;
    return m_posOf[size_t(physicalRow)];
}

int TDataSet::findRow(const QString& keyFields, const QVariant& values, LocateOptions options) const
{
    const QVector<TField*> keys = fieldList(keyFields);
    if (keys.isEmpty())
        return -1;
    QVariantList wanted;
    if (keys.size() == 1)
        wanted.append(var::isArray(values) && var::count(values) == 1 ? var::at(values, 0) : values);
    else
        wanted = values.toList();
    if (wanted.size() < keys.size())
        return -1;
    // Search values in each field's type; one that does not convert matches nothing.
    QVector<QVariant> typed(keys.size());
    for (int i = 0; i < keys.size(); ++i) {
        const QVariant& w = wanted[i];
        if (var::isNullOrEmpty(w)) {
            typed[i] = var::null();
            continue;
        }
        if (isTextType(keys[i]->dataType())) {
            typed[i] = QVariant(var::isTextKind(w) ? w.toString() : keys[i]->convert(w).toString());
            continue;
        }
        try {
            typed[i] = keys[i]->convert(w);
        } catch (const Exception&) {
            return -1;
        }
    }
    const bool ci = options.testFlag(LocateOption::CaseInsensitive);
    const bool partial = options.testFlag(LocateOption::PartialKey);
    const int n = int(m_order.size());
    for (int row = 0; row < n; ++row) {
        const int phys = m_order[size_t(row)];
        bool all = true;
        for (int i = 0; i < keys.size() && all; ++i) {
            const TField* f = keys[i];
            if (f->m_column >= 0) {
                const bool isNull = m_store.isNull(phys, f->m_column);
                if (var::isNull(typed[i]))
                    all = isNull;
                else
                    all = !isNull && storedEquals(m_store, phys, f->m_column, typed[i], ci, partial && isTextType(f->dataType()));
            } else {
                const QVariant v = valueAt(row, f->index());
                if (var::isNull(typed[i]))
                    all = var::isNullOrEmpty(v);
                else if (isTextType(f->dataType()) && !var::isNullOrEmpty(v)) {
                    const Qt::CaseSensitivity cs = ci ? Qt::CaseInsensitive : Qt::CaseSensitive;
                    all = partial ? v.toString().startsWith(typed[i].toString(), cs)
                                  : v.toString().compare(typed[i].toString(), cs) == 0;
                } else
                    all = var::equals(v, typed[i]);
            }
        }
        if (all)
            return row;
    }
    return -1;
}

bool TDataSet::locate(const QString& keyFields, const QVariant& values, LocateOptions options)
{
    checkBrowseMode();
    doEvent(BeforeScroll);
    const int row = findRow(keyFields, values, options);
    if (row < 0)
        return false;
    m_cur = row;
    m_bof = m_eof = false;
    calculateCurrent();
    dataEvent(DataEvent::DataSetChange);
    doEvent(AfterScroll);
    return true;
}

QVariant TDataSet::lookup(const QString& keyFields, const QVariant& values, const QString& resultFields)
{
    checkActive();
    const int row = findRow(keyFields, values, {});
    if (row < 0)
        return var::null();
    const QVector<TField*> results = fieldList(resultFields);
    QVariantList out;
    for (TField* f : results)
        out.append(valueAt(row, f->index()));
    if (out.size() == 1)
        return out[0];
    return out;
}

TBookmark TDataSet::bookmark() const
{
    const int phys = activePhysicalRow();
    if (phys < 0)
        return TBookmark{};
    return TBookmark{phys, m_generation};
}

bool TDataSet::bookmarkValid(const TBookmark& b) const
{
    return active() && !b.isNull() && b.generation == m_generation && physicalAlive(b.row);
}

void TDataSet::gotoBookmark(const TBookmark& b)
{
    checkBrowseMode();
    if (!bookmarkValid(b))
        databaseError(QStringLiteral("Record not found"));
    doEvent(BeforeScroll);
    m_cur = rowOfPhysical(b.row);
    m_bof = m_eof = false;
    calculateCurrent();
    dataEvent(DataEvent::DataSetChange);
    doEvent(AfterScroll);
}

int TDataSet::compareBookmarks(const TBookmark& a, const TBookmark& b) const
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    const int pa = bookmarkValid(a) ? rowOfPhysical(a.row) : -1;
    const int pb = bookmarkValid(b) ? rowOfPhysical(b.row) : -1;
    return pa < pb ? -1 : (pa > pb ? 1 : 0);
}

// --- controls -------------------------------------------------------------------

void TDataSet::disableControls()
{
    if (m_disableCount == 0) {
        m_disableState = m_state;
        m_enableEvent = DataEvent::DataSetChange;
    }
    ++m_disableCount;
}

void TDataSet::enableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    if (m_disableState != m_state)
        dataEvent(DataEvent::UpdateState);
    if (m_disableState != TDataSetState::Inactive && m_state != TDataSetState::Inactive)
        dataEvent(m_enableEvent);
}
