#pragma once
// The FTP server of the attachment tests (Debian's python3-pyftpdlib, installed by
// scripts/install-deps), started on a free loopback port with one user and a root folder,
// stopped when it goes. A server that cannot be started fails the test that needs it.
#include <QProcess>
#include <QString>

class FtpTestServer {
public:
    static constexpr const char* kUser = "tarvel";
    static constexpr const char* kPassword = "clave-ftp";

    // dropAfter > 0: a data connection is dropped after that many bytes. tlsDir given: the
    // server makes a self-signed certificate there and speaks only FTP over TLS (or, with
    // tlsOptional, offers TLS and serves clear text too).
    FtpTestServer(const QString& root, int dropAfter = 0, const QString& tlsDir = {}, bool tlsOptional = false);
    ~FtpTestServer();

    bool running() const { return m_port > 0; }
    int port() const { return m_port; }
    QString error() const { return m_error; }
    // The certificate of a TLS server (PEM), for the client to trust.
    QString certificate() const { return m_certificate; }
    void stop();

private:
    QProcess m_process;
    int m_port = 0;
    QString m_error;
    QString m_certificate;
};
