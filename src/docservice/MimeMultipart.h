#pragma once
// MIME pieces of the MTOM/XOP messages the document service speaks: header parameters
// ("multipart/related; boundary=..."), and multipart/related bodies read in place (a part
// is an offset and a length into the body, never a copy) or written as segments that the
// caller sends one after the other.
//
//     const QByteArray boundary = MimeMultipart::parameter(contentType, "boundary");
//     QString error;
//     const QList<MimePart> parts = MimeMultipart::parse(body, boundary, &error);
//     const QByteArray xml = body.mid(parts[0].offset, parts[0].length);
#include <QByteArray>
#include <QList>
#include <QPair>

struct MimePart {
    QList<QPair<QByteArray, QByteArray>> headers; // names as sent, values trimmed
    qsizetype offset = 0;                          // of the content within the body
    qsizetype length = 0;

    QByteArray header(const QByteArray& name) const;
    // The Content-ID without its angle brackets.
    QByteArray contentId() const;
};

namespace MimeMultipart {

// The media type of a Content-Type value, lower case, without parameters.
QByteArray mediaType(const QByteArray& contentType);
// One parameter of a header value (case-insensitive name; quotes and backslash escapes of
// a quoted value removed); empty when absent.
QByteArray parameter(const QByteArray& headerValue, const QByteArray& name);
// A parameter value quoted for a header, with quotes and backslashes escaped.
QByteArray quoted(const QByteArray& value);

// The parts of a multipart body with that boundary. False-y (an empty list) with error
// set when the body has no opening or closing delimiter or a part has no header end.
QList<MimePart> parse(const QByteArray& body, const QByteArray& boundary, QString* error);

// The delimiter and header lines that open a part ("--b\r\nName: v\r\n\r\n"); the first
// part has no line break before its delimiter.
QByteArray partHead(const QByteArray& boundary, const QList<QPair<QByteArray, QByteArray>>& headers, bool first);
// The closing delimiter ("\r\n--b--\r\n").
QByteArray closing(const QByteArray& boundary);

// A fresh boundary, unlikely to occur in any content.
QByteArray newBoundary();

} // namespace MimeMultipart
