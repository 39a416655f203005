#pragma once
// The suite's connection to the application server. Adds the class and program
// identifiers used by the non-DCOM protocols (ServerGUIDNet, ServerNameNet), the local
// component's public key token, and a readable connection error:
//
//   "SDCOM DCOMCnction. Non successful connection Server!\r\r"
//   "ComputerName: LocalMachine\rServer Name: KBiZelcuBD.KBiZelcu\r\r"
//   "Error message:\r" + the message of the failing error
//
// ("ComputerName: " + the computer name when it is not blank). configure() points the
// connection at the server for the session's protocol before the master form connects.
#include "data/TDCOMConnection.h"

class TSessionContext;

class SDCOMConnection : public TDCOMConnection {
    Q_OBJECT
public:
    explicit SDCOMConnection(QObject* owner = nullptr);
    ~SDCOMConnection() override;

    // Registry form of the non-DCOM class identifier; empty when it is all zero.
    QString serverGUIDNet() const;
    // Disconnects unless loading; empty sets all zero, otherwise parsed (EConvertError
    // when it is no class identifier) and a class the registry knows gives ServerName.
    void setServerGUIDNet(const QString& guid);
    QString serverNameNet() const { return m_serverNameNet; }
    // When the name differs from ServerName (and not loading): disconnects and takes the
    // non-DCOM class identifier from the registry (all zero if unknown). Stores the name.
    void setServerNameNet(const QString& name);
    QString publicKeyToken() const { return m_publicKeyToken; }
    void setPublicKeyToken(const QString& token) { m_publicKeyToken = token; }

    // Connects or disconnects; a failure raises Exception with the text above.
    void setConnected(bool on) override;

    // The connection set-up of the session: computer, class and program identifiers;
    // for any protocol but "DCOM" the object is created on the workstation with the
    // non-DCOM identifiers and token.
    void configure(const TSessionContext& session);

    // The text of a failed connection.
    QString connectionErrorText(const QString& message) const;

private:
    QUuid m_classIdNet;
    QString m_serverNameNet;
    QString m_publicKeyToken;
};
