/*
 * Serves a dataset's rows as packets and writes changed rows back into it. Client datasets hold a
 * proxy that forwards to the provider while it exists. Reading copies the data fields into a
 * packet; applying walks the delta in order, lets the event handler see each row, then finds and
 * changes the matching source record. Both paths open the source when it is closed and leave it
 * open. A row's failure is recorded in its result, so later rows can still be tried.
 */
#include "data/TDataSetProvider.h"

#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/db/TClientDataSet.h"

namespace {

class ProviderProxy : public IDataProvider {
public:
    explicit ProviderProxy(TDataSetProvider* provider) : m_provider(provider) {}
    DataPacket getData(const DataRequest& request) override { return provider().getData(request); }
    ApplyResult applyUpdates(const ApplyRequest& request) override { return provider().applyUpdates(request); }

private:
    TDataSetProvider& provider()
    {
        if (!m_provider)
            throw EDatabaseError(QStringLiteral("Missing data provider or data packet"));
        return *m_provider;
    }
    QPointer<TDataSetProvider> m_provider;
};

// Fills indexes in step with the definitions, so a packet column can be traced to its source
// field. With data fields at 0 and 2 and a calculated one at 1, indexes is {0, 2} and packet
// column 1 reads source field 2.
FieldDefs dataFieldDefs(const TDataSet& ds, QVector<int>* indexes)
{
    FieldDefs defs;
    for (const TField* f : ds.fields()) {
        if (f->fieldKind() != FieldKind::Data)
            continue;
        FieldDef d;
        d.name = f->fieldName();
        d.type = f->dataType();
        d.size = f->size();
        d.required = f->required();
        d.providerFlags = f->providerFlags();
        d.readOnly = f->readOnly();
        defs << d;
        indexes->append(f->index());
    }
    return defs;
}

// The values a delta row stands for: the new ones over the originals.
QVariantList currentValuesOf(const DeltaRow& row, int fieldCount)
{
    QVariantList v;
    for (int i = 0; i < fieldCount; ++i) {
        // An empty new value means the column was not changed. Old values {7, A} with new values
        // {empty, B} give {7, B}; a delete gives {7, A}.
        const QVariant now = row.newValues.value(i);
        v << ((row.kind == UpdateKind::Delete || var::isEmpty(now)) ? row.oldValues.value(i, var::null()) : now);
    }
    return v;
}

} // namespace

TDataSetProvider::TDataSetProvider(QObject* owner) : TComponent(owner) {}

TDataSetProvider::~TDataSetProvider() = default;

DataProviderPtr TDataSetProvider::asProvider()
{
    // Created once and then shared, so repeated calls give the same provider.
    if (!m_proxy)
        m_proxy = std::make_shared<ProviderProxy>(this);
    return m_proxy;
}

TDataSet& TDataSetProvider::source() const
{
    if (!m_dataSet)
        throw EDatabaseError(QStringLiteral("%1: Missing DataSet property").arg(name()));
    return *m_dataSet;
}

DataPacket TDataSetProvider::getData(const DataRequest& request)
{
    TDataSet& ds = source();
    if (!ds.active())
        ds.open();
    QVector<int> indexes;
    DataPacket packet;
    packet.rows = RowStore(dataFieldDefs(ds, &indexes));
    // Metadata needs the source open for its fields but copies no rows.
    if (request.metadataOnly)
        return packet;
    // A negative maxRows means all rows. With 10 records, a limit of 3 gives 3 rows and sets
    // truncated, while a limit of 25 gives all 10 and leaves it false. Copying starts at the first
    // record on each request.
    const int n = request.maxRows >= 0 ? std::min(request.maxRows, ds.recordCount()) : ds.recordCount();
    packet.rows.reserve(n);
    for (int row = 0; row < n; ++row) {
        const int r = packet.rows.appendRow();
        for (int c = 0; c < indexes.size(); ++c)
            packet.rows.setValue(r, c, ds.valueAt(row, indexes[c]));
    }
    packet.truncated = n < ds.recordCount();
    return packet;
}

ApplyResult TDataSetProvider::applyUpdates(const ApplyRequest& request)
{
    TDataSet& ds = source();
    if (!ds.active())
        ds.open();
    const Delta& delta = request.delta;
    const int fieldCount = int(delta.fields.size());

    TClientDataSet deltaSet;
    deltaSet.setName(QStringLiteral("Delta"));
    DataPacket rows;
    rows.rows = RowStore(delta.fields);
    // One row is added per delta row, in the same order; the positioning in the loop below depends
    // on that.
    for (const DeltaRow& dr : delta.rows)
        rows.rows.setRowValues(rows.rows.appendRow(), currentValuesOf(dr, fieldCount));
    deltaSet.loadPacket(std::move(rows));

    ApplyResult result;
    for (int i = 0; i < delta.rows.size(); ++i) {
        AppliedRow out;
        out.deltaIndex = i;
        // Record numbers start at 1, delta indexes at 0.
        deltaSet.setRecNo(i + 1);
        applyRow(delta, i, deltaSet, out);
        if (!out.applied)
            ++result.errorCount;
        result.rows << out;
        // Checked after the row is added, so the failure that ends the run is reported too. With
        // maxErrors 0 the first failure stops it, with 2 the third does, and a negative value
        // never does. Rows after the stop get no entry in the result.
        if (request.maxErrors >= 0 && result.errorCount > request.maxErrors)
            break;
    }
    return result;
}

void TDataSetProvider::applyRow(const Delta& delta, int index, TClientDataSet& deltaSet, AppliedRow& out)
{
    TDataSet& ds = source();
    const DeltaRow& dr = delta.rows[index];
    try {
        bool applied = false;
        // Runs inside the try block, so an Exception thrown by the handler counts as this row's
        // error. It also runs before the search, so a handler that moves the source's position
        // does not affect which record is changed.
        if (BeforeUpdateRecord)
            BeforeUpdateRecord(this, &ds, &deltaSet, dr.kind, applied);
        if (applied) {
            out.applied = true;
            return;
        }
        if (dr.kind != UpdateKind::Insert) {
            QStringList keys;
            QVariantList values;
            // The in-where fields are used only if no field is marked in-key; the two sets are
            // never mixed.
            for (ProviderFlag flag : {ProviderFlag::InKey, ProviderFlag::InWhere}) {
                for (int c = 0; c < delta.fields.size(); ++c)
                    if (delta.fields[c].providerFlags.testFlag(flag)) {
                        keys << delta.fields[c].name;
                        // The source still holds the original values, so a changed key has to be
                        // searched by its old value.
                        values << dr.oldValues.value(c, var::null());
                    }
                if (!keys.isEmpty())
                    break;
            }
            if (keys.isEmpty())
                throw EDatabaseError(QStringLiteral("Unable to find record. No key specified"));
            // One key field is passed as a plain value, such as ID with 7. Several are passed as a
            // list, such as ID;LINE with {7, 2}.
            const QVariant key = keys.size() == 1 ? values.first() : QVariant(values);
            if (!ds.locate(keys.join(u';'), key))
                throw EDatabaseError(QStringLiteral("Record not found or changed by another user"));
        }
        if (dr.kind == UpdateKind::Delete) {
            ds.deleteRecord();
            out.applied = true;
            return;
        }
        if (dr.kind == UpdateKind::Insert)
            ds.append();
        else
            ds.edit();
        try {
            for (int c = 0; c < delta.fields.size(); ++c) {
                const QVariant v = dr.newValues.value(c);
                // Unchanged columns are skipped, so an edit leaves them as the source has them.
                if (var::isEmpty(v))
                    continue;
                if (TField* f = ds.findField(delta.fields[c].name))
                    f->setValue(v);
            }
            ds.post();
        } catch (...) {
            // Drops the unfinished edit or append so that it does not carry over into the next
            // row; the outer handlers then deal with the error.
            ds.cancel();
            throw;
        }
        // Read back after posting, so the caller gets what the source holds now. A field the
        // source lacks adds a null, which keeps the positions equal to those of delta.fields.
        for (const FieldDef& d : delta.fields) {
            const TField* f = ds.findField(d.name);
            out.storedValues << (f ? f->value() : var::null());
        }
        out.applied = true;
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        out.applied = false;
        out.errorMessage = e.message();
    }
}
