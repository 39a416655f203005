#pragma once
// One mail as the suite sends it: a subject, a sender, recipients, a plain-text body and
// attachments. Texts are taken as given; whatever reaches a header is cleaned when the
// message is written (see MimeWriter), so no value can add a header of its own.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

struct MailAttachment {
    QString fileName;   // the name the recipient sees (no folder)
    QByteArray data;
    QString contentType; // empty: guessed from the name
};

struct MailMessage {
    QString subject;
    QString fromAddress;
    QString fromName;
    QStringList to;      // addresses
    QString body;        // plain text; any line breaks
    QVector<MailAttachment> attachments;

    // Splits a stored address list ("a@x, b@y"; ';' too) into addresses, blanks removed.
    static QStringList splitAddresses(const QString& list);
    // True when the text can stand between < > on an SMTP command line: one '@', no
    // blanks, control characters, '<', '>', ',', ';', quotes or backslashes.
    static bool isPlainAddress(const QString& address);
};
