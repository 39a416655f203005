#pragma once
// The connection to the application server by class: the server class (ServerGUID /
// ServerName, looked up in the ServerRegistry) on the computer ComputerName.
//  - A computer name: the application server running on that computer, reached over
//    HTTP ("host" or "host:port", port 8211 by default). Connecting checks that it
//    answers.
//  - No computer name: the class is created on this workstation. The local server
//    component (TLocalServerComponent) for its class; the remote data module class means
//    the server on this machine (127.0.0.1:8211).
// A class that the registry does not know fails to connect with "Class not registered".
//
// Changing the server class or the computer disconnects first (not while loading).
#include "data/TCustomRemoteServer.h"

#include <QUuid>

class TDCOMConnection : public TCustomRemoteServer {
    Q_OBJECT
public:
    explicit TDCOMConnection(QObject* owner = nullptr);
    ~TDCOMConnection() override;

    QString computerName() const { return m_computerName; }
    void setComputerName(const QString& name);
    // Registry form of the class identifier; empty when it is all zero.
    QString serverGUID() const;
    // Empty: all zero. Otherwise parsed (EConvertError when it is no class identifier); a
    // class the registry knows gives its program identifier as ServerName.
    void setServerGUID(const QString& guid);
    QString serverName() const { return m_serverName; }
    // A different name takes its class identifier from the registry (all zero if unknown).
    void setServerName(const QString& name);

    QUuid classId() const { return m_classId; }

protected:
    AppServerPtr createAppServer() override;
    // Disconnects unless loading.
    void disconnectForChange();
    // Parses a class identifier in registry form; EConvertError when it is none.
    static QUuid parseClassId(const QString& text);

    // Kept as the platform component keeps them, so that derived connections can adjust
    // them together with their own settings.
    QString m_computerName;
    QUuid m_classId;
    QString m_serverName;
};
