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

    // dropAfter > 0: a data connection is dropped after that many bytes.
    FtpTestServer(const QString& root, int dropAfter = 0);
    ~FtpTestServer();

    bool running() const { return m_port > 0; }
    int port() const { return m_port; }
    QString error() const { return m_error; }
    void stop();

private:
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};
