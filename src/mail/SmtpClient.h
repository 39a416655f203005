#pragma once
// The suite's SMTP client (libcurl). One call sends one message and returns what became
// of it; nothing is thrown and the password is neither kept nor written anywhere.
//
//     SmtpClient client(SmtpSettings::readFile(SmtpSettings::suiteFile()));
//     const SmtpResult r = client.send(message, mailbox, password);
//     if (!r.ok()) show(r.stage == SmtpResult::Stage::Connect ? connectMessage(r) : sendMessage(r));
//
// Connecting covers the TCP connection, TLS (implicit or STARTTLS, with the certificate
// verified unless the settings say otherwise) and the login; sending covers the sender,
// the recipients and the message. A caller that must keep its window painted passes a
// progress callback, called while the transfer runs (returning false cancels it).
#include "mail/MailMessage.h"
#include "mail/SmtpSettings.h"

#include <QString>
#include <functional>

struct SmtpResult {
    enum class Kind {
        Sent,
        Settings,        // the settings cannot be used (no host, no port, STARTTLS without TLS)
        Unreachable,     // the server cannot be reached or does not answer in time
        Tls,             // the TLS handshake or the certificate check failed
        StartTlsMissing, // the server does not offer STARTTLS
        LoginRefused,
        SenderRefused,
        RecipientRefused,
        NoRecipients,
        MessageRefused,
        Timeout,         // no progress while sending
        Cancelled,
        Failed,          // anything else
    };
    enum class Stage { None, Connect, Send };

    Kind kind = Kind::Sent;
    Stage stage = Stage::None;
    QString error; // the reason, in the server's or the library's words (never a password)
    long serverCode = 0;

    bool ok() const { return kind == Kind::Sent; }
    // A short name of the kind ("ESmtpLoginRefused", ...), for messages.
    QString kindName() const;
};

class SmtpClient {
public:
    explicit SmtpClient(SmtpSettings settings);

    using Progress = std::function<bool(qint64 sent, qint64 total)>;
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // Sends as `login` (with `password`, unless the settings switch authentication off).
    SmtpResult send(const MailMessage& message, const QString& login, const QString& password) const;

    // The message as it goes over the wire (for a caller that wants its size or a copy).
    static QByteArray wireMessage(const MailMessage& message);

    const SmtpSettings& settings() const { return m_settings; }

private:
    SmtpSettings m_settings;
    Progress m_progress;
};
