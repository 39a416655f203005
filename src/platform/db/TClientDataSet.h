#pragma once
// The client dataset: rows served by a provider of the application server (or built in
// memory, or loaded from a packet or an XML file), a change log of the posts and deletes,
// and the apply of those changes back to the provider.
//
//     auto* qry = new TClientDataSet(dm);
//     qry->setRemoteServer(server);          // DataProviderPtr
//     qry->setProviderName("DtsPBiZelcu");
//     qry->setCommandText("SELECT * FROM BI_ZELCU WHERE COD_EMPR = :COD_EMPR");
//     qry->params().paramByName("COD_EMPR").setAsSmallInt(1);
//     qry->open();                           // getData(DataRequest)
//     qry->edit(); qry->fieldByName("NOM_CURS")->setAsString("Excel"); qry->post();
//     int errors = qry->applyUpdates(-1);    // applyUpdates(ApplyRequest)
//
// Rows come from the provider in packets when there are more than one answer carries:
// packetRecords() rows each (-1: as many as the server sends at once). With
// fetchOnDemand() (the default) the next packet is fetched when a loop or a grid reaches
// the last row fetched (see TDataSet::moreToFetch); getNextPacket() fetches one by hand.
// The server keeps nothing between packets: each packet carries where the next starts.
//
// Setting the command text makes the parameters its ":NAME" placeholders, keeping the
// values of the names that stay. Persistent fields made before open (calculated and
// lookup fields among them) stay over close and open.
//
// applyUpdates(maxErrors) posts a pending edit, sends the delta and returns the number of
// errors: -1 no limit, 0 stop at the first error, n stop once errors exceed n (the
// provider then rolls back and nothing is applied). Applied rows take the values the
// server stored (numbers it assigned appear in the row) and leave the change log; each
// failed row goes to OnReconcileError (see ReconcileError.h; without a handler it is
// skipped and stays in the log).
#include "platform/db/ChangeLog.h"
#include "platform/db/IDataProvider.h"
#include "platform/db/ReconcileError.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TParams.h"

#include <QByteArray>
#include <QHash>
#include <functional>
#include <optional>

class XmlDataPacket;

class TClientDataSet : public TDataSet {
    Q_OBJECT
public:
    explicit TClientDataSet(QObject* owner = nullptr);
    ~TClientDataSet() override;

    QString commandText() const { return m_commandText; }
    virtual void setCommandText(const QString& text);
    QString providerName() const { return m_providerName; }
    void setProviderName(const QString& name) { m_providerName = name; }
    TParams& params() { return m_params; }
    const TParams& params() const { return m_params; }
    // Rows per packet; -1 (the default) every row the server sends at once, 0 the fields only.
    int packetRecords() const { return m_packetRecords; }
    void setPacketRecords(int rows) { m_packetRecords = rows < 0 ? -1 : rows; }
    bool fetchOnDemand() const { return m_fetchOnDemand; }
    void setFetchOnDemand(bool on) { m_fetchOnDemand = on; }
    // Fetches the next packet, whatever fetchOnDemand says; returns the rows added (0 when
    // every row is here).
    int getNextPacket();
    bool moreToFetch() const override { return m_fetchOnDemand && !m_continuation.isEmpty(); }
    int fetchNextPacket() override { return getNextPacket(); }
    DataProviderPtr remoteServer() const { return m_provider; }
    void setRemoteServer(DataProviderPtr provider) { m_provider = std::move(provider); }

    // Opens an empty in-memory dataset on fieldDefs() (or, without definitions, on the
    // persistent data fields).
    void createDataSet();
    // Opens on the given rows (closing first); no provider is asked.
    void loadPacket(DataPacket packet);
    // The rows in the current order (deleted rows left out) with the field definitions.
    DataPacket toPacket() const;
    // Removes every row and the change log.
    void emptyDataSet();

    bool logChanges() const { return m_logChanges; }
    void setLogChanges(bool on) { m_logChanges = on; }
    int changeCount() const { return m_log.count(); }
    UpdateStatus updateStatus() const;
    Delta delta() const;
    virtual int applyUpdates(int maxErrors);
    // Backs out every change of the log.
    void cancelUpdates();
    // Accepts every change as the new original state.
    void mergeChangeLog();
    // Backs out the changes of the active record.
    void revertRecord();
    // During OnReconcileError: a value to write into the failed row when the handler
    // answers Correct.
    void setReconcileValue(const QString& fieldName, const QVariant& value);

    std::function<ReconcileAction(TClientDataSet*, const ReconcileError&, UpdateKind)> OnReconcileError;

    QByteArray saveToXml() const;
    void loadFromXml(const QByteArray& xml);
    // EFCreateError / EFOpenError when the file cannot be written / read.
    void saveToFile(const QString& fileName) const;
    void loadFromFile(const QString& fileName);

protected:
    void internalOpen() override;
    void internalClose() override;
    void internalRefresh() override;
    void recordModifying(int physicalRow) override;
    void recordInserted(int physicalRow) override;
    void recordDeleting(int physicalRow) override;
    QVariant readOldValue(const TField* field) const override;

private:
    void revertRow(int physicalRow);
    void mergeStored(int physicalRow, const QVariantList& values);
    int orderPositionFor(int physicalRow) const;
    void applyPendingLog();
    DataRequest dataRequest() const;
    // The first packet of the provider's rows.
    DataPacket firstPacket();
    void checkSameFields(const DataPacket& packet) const;

    QString m_commandText;
    QString m_providerName;
    TParams m_params;
    DataProviderPtr m_provider;
    int m_packetRecords = -1;
    bool m_fetchOnDemand = true;
    QVariantList m_continuation; // where the next packet starts; empty: every row is here
    bool m_logChanges = true;
    ChangeLog m_log;
    std::optional<DataPacket> m_pendingPacket;
    std::unique_ptr<XmlDataPacket> m_pendingXml;
    QHash<QString, QVariant> m_corrections;
    bool m_reconciling = false;
};
