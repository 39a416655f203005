#pragma once
// Shared pieces of the dataset tests: a small course table, an event recorder and a
// provider fake that serves a packet, fails chosen rows and numbers inserts.
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/db/IDataProvider.h"
#include "platform/db/TClientDataSet.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace dbtest {

// COD_EMPR (key), RMT_ZELC (key, numbered by the server), NOM_CURS text 20, HOR_CURS float,
// FEC_INIC date.
inline FieldDefs courseDefs()
{
    FieldDefs defs;
    FieldDef f;
    f.name = "COD_EMPR";
    f.type = FieldType::Smallint;
    f.providerFlags = ProviderFlags(ProviderFlag::InUpdate) | ProviderFlag::InWhere | ProviderFlag::InKey;
    defs << f;
    f.name = "RMT_ZELC";
    f.type = FieldType::Integer;
    defs << f;
    f = FieldDef{};
    f.name = "NOM_CURS";
    f.type = FieldType::String;
    f.size = 20;
    defs << f;
    f = FieldDef{};
    f.name = "HOR_CURS";
    f.type = FieldType::Float;
    defs << f;
    f = FieldDef{};
    f.name = "FEC_INIC";
    f.type = FieldType::Date;
    defs << f;
    return defs;
}

// Rows (1, n, name, n * 10, 2024-01-n) for each name.
inline DataPacket coursePacket(const QStringList& names)
{
    DataPacket p;
    p.rows = RowStore(courseDefs());
    for (int i = 0; i < names.size(); ++i) {
        const int r = p.rows.appendRow();
        p.rows.setRowValues(r, var::array(1, i + 1, names[i], double((i + 1) * 10), QDate(2024, 1, i + 1)));
    }
    return p;
}

inline QStringList column(TDataSet* ds, const QString& name)
{
    QStringList out;
    const int fi = ds->fieldByName(name)->index();
    for (int r = 0; r < ds->recordCount(); ++r)
        out << var::toString(ds->valueAt(r, fi));
    return out;
}

// Records the events of a dataset by name, chaining to what was there.
class EventRecorder {
public:
    explicit EventRecorder(TDataSet* ds)
    {
        hook(ds->BeforeOpen, "BeforeOpen");
        hook(ds->AfterOpen, "AfterOpen");
        hook(ds->BeforeClose, "BeforeClose");
        hook(ds->AfterClose, "AfterClose");
        hook(ds->BeforeInsert, "BeforeInsert");
        hook(ds->AfterInsert, "AfterInsert");
        hook(ds->BeforeEdit, "BeforeEdit");
        hook(ds->AfterEdit, "AfterEdit");
        hook(ds->BeforePost, "BeforePost");
        hook(ds->AfterPost, "AfterPost");
        hook(ds->BeforeCancel, "BeforeCancel");
        hook(ds->AfterCancel, "AfterCancel");
        hook(ds->BeforeDelete, "BeforeDelete");
        hook(ds->AfterDelete, "AfterDelete");
        hook(ds->BeforeScroll, "BeforeScroll");
        hook(ds->AfterScroll, "AfterScroll");
        hook(ds->BeforeRefresh, "BeforeRefresh");
        hook(ds->AfterRefresh, "AfterRefresh");
        hook(ds->OnNewRecord, "OnNewRecord");
    }
    QStringList events;
    // Event that throws EAbort when it runs (empty: none).
    QString abortOn;

private:
    void hook(TDataSet::Event& e, const char* name)
    {
        TDataSet::Event previous = e;
        const QString n = QString::fromLatin1(name);
        e = [this, previous, n](TDataSet* ds) {
            if (previous)
                previous(ds);
            events << n;
            if (n == abortOn)
                Abort();
        };
    }
};

// A provider that serves a packet and applies deltas the way the server does: rows listed
// in failKeys (by RMT_ZELC of the new or old values) fail; inserts get RMT_ZELC = nextNumber++;
// maxErrors is honoured with the classic meaning, rolling back when errors exceed it, and a
// rolled-back answer has the server's form.
class FakeProvider : public IDataProvider {
public:
    DataPacket packet;
    QList<int> failKeys;
    int nextNumber = 100;
    QVector<DataRequest> requests;
    QVector<ApplyRequest> applies;
    QVariantList currentValuesForFailures; // sent as the server's row for conflicts

    DataPacket getData(const DataRequest& request) override
    {
        requests << request;
        return packet;
    }

    ApplyResult applyUpdates(const ApplyRequest& request) override
    {
        applies << request;
        ApplyResult result;
        const int keyCol = indexOfField(request.delta.fields, u"RMT_ZELC");
        for (int i = 0; i < request.delta.rows.size(); ++i) {
            const DeltaRow& row = request.delta.rows[i];
            AppliedRow ar;
            ar.deltaIndex = i;
            const QVariantList& keySource = row.kind == UpdateKind::Insert ? row.newValues : row.oldValues;
            const int key = var::toInt(var::value(keySource, keyCol));
            if (failKeys.contains(key)) {
                ar.applied = false;
                ar.errorMessage = QStringLiteral("Row %1 rejected").arg(key);
                ar.errorCode = 2627;
                ar.currentValues = currentValuesForFailures;
                ++result.errorCount;
                result.rows << ar;
                if (request.maxErrors >= 0 && result.errorCount > request.maxErrors) {
                    // Rolled back: as the server answers, no row is applied and only the
                    // failed ones carry their error.
                    result.rolledBack = true;
                    for (AppliedRow& done : result.rows) {
                        done.applied = false;
                        done.storedValues.clear();
                    }
                    break;
                }
                continue;
            }
            ar.applied = true;
            if (row.kind != UpdateKind::Delete) {
                QVariantList stored = row.kind == UpdateKind::Insert ? row.newValues : row.oldValues;
                for (int c = 0; c < row.newValues.size(); ++c)
                    if (!var::isEmpty(row.newValues[c]))
                        stored[c] = row.newValues[c];
                if (row.kind == UpdateKind::Insert)
                    stored[keyCol] = nextNumber++;
                ar.storedValues = stored;
            }
            result.rows << ar;
        }
        return result;
    }
};

} // namespace dbtest
