#pragma once
// The module's side of the companion data interface (tarvel/CompanionData.h): a connection
// component lent to a companion library for one call, as a session handle and a table of
// C functions over client datasets of that connection.
//
//     CompanionDataLink link(connection);
//     THwNotaLibrary::pImprimirNota(window, link.data(), ...);
//
// The table is valid while the link lives; statements the companion left open are freed
// with it. Without a connection (or once it is gone) every prepare fails with a message.
#include <QString>

#include <memory>

class TCustomRemoteServer;
class TDataSet;
struct TarvelDataStatement;
struct TarvelCompanionData;
struct TarvelDataSession;

class CompanionDataLink {
public:
    explicit CompanionDataLink(TCustomRemoteServer* connection);
    ~CompanionDataLink();
    CompanionDataLink(const CompanionDataLink&) = delete;
    CompanionDataLink& operator=(const CompanionDataLink&) = delete;

    const TarvelCompanionData* data() const;
    // The dataset's rows as a statement of the table, read in place (no copy, no server
    // call): field names, types, row count and values; every change, parameter, open or
    // apply on it fails, and close does nothing. Valid while the link lives and the dataset
    // stays open; null for a dataset that is absent or closed.
    TarvelDataStatement* lend(TDataSet* dataSet);
    // The last error the companion was given, for the caller's own reports.
    QString lastError() const;

private:
    std::unique_ptr<TarvelDataSession> m_session;
};
