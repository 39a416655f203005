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
struct TarvelCompanionData;
struct TarvelDataSession;

class CompanionDataLink {
public:
    explicit CompanionDataLink(TCustomRemoteServer* connection);
    ~CompanionDataLink();
    CompanionDataLink(const CompanionDataLink&) = delete;
    CompanionDataLink& operator=(const CompanionDataLink&) = delete;

    const TarvelCompanionData* data() const;
    // The last error the companion was given, for the caller's own reports.
    QString lastError() const;

private:
    std::unique_ptr<TarvelDataSession> m_session;
};
