#pragma once
// The recording SMTP server of the mail tests (tests/support/smtp_test_server.py, on Debian's
// python3-aiosmtpd), started on a free loopback port, stopped when it goes. In the TLS
// modes it makes a self-signed certificate for 127.0.0.1 in its folder; certificate() is
// the file a client trusts. A server that cannot be started fails the test that needs it
// (check running() with ASSERT_TRUE and print error()).
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

class SmtpTestServer {
public:
    enum class Mode { Plain, Auth, StartTls, Tls };
    static constexpr const char* kUser = "buzon@tarvel.test";
    static constexpr const char* kPassword = "clave-correo";

    explicit SmtpTestServer(Mode mode = Mode::Plain);
    ~SmtpTestServer();

    bool running() const { return m_port > 0; }
    int port() const { return m_port; }
    QString error() const { return m_error; }
    QString certificate() const;

    // The messages accepted so far, oldest first (see the script for their members).
    QVector<QJsonObject> messages() const;
    // Waits up to timeoutMs for at least n messages.
    QVector<QJsonObject> waitForMessages(int n, int timeoutMs = 10000) const;
    // The commands and AUTH attempts the server saw ("EHLO", "STARTTLS", "AUTH PLAIN", "MAIL").
    QStringList commands() const;
    QStringList authAttempts() const;

    // A Textos.ini CORREO section for this server: the given flags, the certificate
    // trusted in the TLS modes.
    QString iniSection(bool useSsl, bool useTls, bool exchange, int timeoutSeconds = 10) const;

    void stop();

private:
    QStringList lines(const char* file) const;

    Mode m_mode;
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};
