#pragma once
// Writes a MailMessage as an Internet message (RFC 5322 / MIME):
//   - headers Date, From, To, Subject, Message-ID, MIME-Version; line breaks and other
//     control characters in any value become blanks, so no value adds a header;
//   - non-ASCII subjects and names as RFC 2047 encoded words (UTF-8, base64), folded;
//   - the body as text/plain; charset=UTF-8 in base64, line breaks made CR LF;
//   - without attachments a single text part, otherwise multipart/mixed with the text
//     first and one base64 part per attachment, its name as an encoded word and as an
//     RFC 2231 parameter.
#include "mail/MailMessage.h"

#include <QByteArray>
#include <QDateTime>

class MimeWriter {
public:
    static QByteArray write(const MailMessage& message, const QDateTime& date = QDateTime::currentDateTime());

    // A header value with every control character (CR, LF, TAB, ...) made a blank.
    static QString oneLine(const QString& value);
    // The value as one or more encoded words ("=?UTF-8?B?...?="), each at most 75
    // characters, split between characters, joined by CRLF + blank; plain ASCII that needs
    // no encoding is returned as it is.
    static QByteArray encodeWords(const QString& value);
    // Base64 in lines of 76 characters ending in CRLF.
    static QByteArray base64Lines(const QByteArray& data);
};
