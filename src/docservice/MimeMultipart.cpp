/*
 * Reads and writes the text framing of multipart messages. For reading, parameter takes the
 * boundary from a Content-Type value and parse walks from delimiter to delimiter, recording where
 * each part's content lies; the offsets are meaningful only with the same body. For writing, the
 * caller sends partHead and the content for each part, then closing, all with one boundary. Both
 * directions treat the line break before a delimiter as belonging to the delimiter, not to the
 * content.
 */
#include "docservice/MimeMultipart.h"

#include <QUuid>

// The first match wins when a name is repeated; an absent header gives an empty array, like one
// without a value.
QByteArray MimePart::header(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

QByteArray MimePart::contentId() const
{
    QByteArray id = header("Content-ID").trimmed();
    if (id.startsWith('<') && id.endsWith('>'))
        id = id.mid(1, id.size() - 2);
    return id;
}

namespace MimeMultipart {

QByteArray mediaType(const QByteArray& contentType)
{
    const qsizetype semi = contentType.indexOf(';');
    return (semi < 0 ? contentType : contentType.left(semi)).trimmed().toLower();
}

QByteArray parameter(const QByteArray& headerValue, const QByteArray& name)
{
    // A value without a semicolon has no parameters: i is -1 and the loop does not run. The same
    // -1 ends the loop after the last parameter.
    qsizetype i = headerValue.indexOf(';');
    const qsizetype n = headerValue.size();
    while (i >= 0 && i < n) {
        ++i; // past ';'
        while (i < n && (headerValue[i] == ' ' || headerValue[i] == '\t'))
            ++i;
        const qsizetype eq = headerValue.indexOf('=', i);
        if (eq < 0)
            return {};
        const QByteArray key = headerValue.mid(i, eq - i).trimmed();
        i = eq + 1;
        while (i < n && (headerValue[i] == ' ' || headerValue[i] == '\t'))
            ++i;
        QByteArray value;
        // Quoted values are read character by character, so a semicolon inside them does not end
        // the parameter: boundary="a;b" gives a;b. A backslash is dropped and the character after
        // it kept, which undoes quoted().
        if (i < n && headerValue[i] == '"') {
            ++i;
            while (i < n && headerValue[i] != '"') {
                if (headerValue[i] == '\\' && i + 1 < n)
                    ++i;
                value += headerValue[i];
                ++i;
            }
            ++i; // past the closing quote
            const qsizetype semi = headerValue.indexOf(';', i);
            i = semi;
        } else {
            const qsizetype semi = headerValue.indexOf(';', i);
            value = headerValue.mid(i, semi < 0 ? -1 : semi - i).trimmed();
            i = semi;
        }
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QByteArray quoted(const QByteArray& value)
{
    QByteArray out = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

QList<MimePart> parse(const QByteArray& body, const QByteArray& boundary, QString* error)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return QList<MimePart>();
    };
    // An empty boundary would reduce the delimiter to "--", which ordinary content may contain.
    if (boundary.isEmpty() || boundary.size() > 200)
        return fail(QStringLiteral("the multipart message has no usable boundary"));
    const QByteArray delimiter = "--" + boundary;
    // The first delimiter may open the body or follow a preamble line.
    qsizetype pos = 0;
    if (!body.startsWith(delimiter)) {
        pos = body.indexOf("\r\n" + delimiter);
        if (pos < 0)
            return fail(QStringLiteral("the multipart message does not contain its boundary"));
        pos += 2;
    }
    const QByteArray next = "\r\n" + delimiter;
    QList<MimePart> parts;
    // At the top of each round pos is at the dashes of a delimiter. With boundary b, "--b\r\nA:
    // 1\r\n\r\nhi\r\n--b--" gives one part with offset 13 and length 2, then pos 17, where the
    // closing delimiter ends the loop.
    for (;;) {
        pos += delimiter.size();
        // A message without parts is an error, so an empty list means failure in every case.
        if (body.mid(pos, 2) == "--")
            return parts.isEmpty() ? fail(QStringLiteral("the multipart message has no parts")) : parts;
        // Transport padding after the delimiter, then the line break.
        while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t'))
            ++pos;
        if (body.mid(pos, 2) != "\r\n")
            return fail(QStringLiteral("a multipart delimiter is not followed by a line break"));
        pos += 2;
        MimePart part;
        // The search starts at the delimiter's own line break, so a part without headers is found
        // too: headEnd is then pos - 2, the header block is skipped and the content starts after
        // the blank line.
        const qsizetype headEnd = body.indexOf("\r\n\r\n", pos - 2);
        if (headEnd < 0)
            return fail(QStringLiteral("a part of the multipart message has no end of headers"));
        if (headEnd >= pos) {
            const QList<QByteArray> lines = body.mid(pos, headEnd - pos).split('\n');
            for (QByteArray line : lines) {
                line = line.trimmed();
                if (line.isEmpty())
                    continue;
                const qsizetype colon = line.indexOf(':');
                if (colon <= 0)
                    return fail(QStringLiteral("a part of the multipart message has a malformed header"));
                part.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            }
        }
        part.offset = headEnd + 4;
        const qsizetype end = body.indexOf(next, part.offset);
        if (end < 0)
            return fail(QStringLiteral("the multipart message ends before its closing boundary"));
        part.length = end - part.offset;
        parts.append(part);
        // Skips the line break found with the delimiter, to land on its dashes.
        pos = end + 2;
    }
}

// Header names and values are written as given, without escaping or checks for line breaks.
QByteArray partHead(const QByteArray& boundary, const QList<QPair<QByteArray, QByteArray>>& headers, bool first)
{
    QByteArray out = first ? QByteArray() : QByteArray("\r\n");
    out += "--" + boundary + "\r\n";
    for (const auto& h : headers)
        out += h.first + ": " + h.second + "\r\n";
    out += "\r\n";
    return out;
}

QByteArray closing(const QByteArray& boundary)
{
    return "\r\n--" + boundary + "--\r\n";
}

// The result contains ':' and '=', so it has to be quoted when used as a Content-Type parameter.
// Its 46 characters are within the limit of parse.
QByteArray newBoundary()
{
    return "uuid:" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "+id=1";
}

} // namespace MimeMultipart
