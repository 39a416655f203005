/*
 * Turns the bytes received on a connection into a request head, starting again from the front of
 * the buffer on every call. parse() skips blank lines, has parseRequestLine() check the first line
 * and looks for the empty line that ends the headers. Then parseHeaders() splits the block into
 * names and values, and interpretHeaders() derives the body length, keep-alive and similar fields
 * from them. A step that refuses the input goes through fail(), which keeps the status and reason
 * for the caller to read after Result::Error.
 */
#include "appserver/http/HttpRequestParser.h"

#include <cstring>
#include <limits>

namespace {

// RFC 9110 token characters.
bool isTokenChar(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return true;
    // Setting bit 0x20 maps upper case onto lower case, so 'A' (0x41) is tested as 0x61. Bytes
    // above 0x7f stay above 'z' and are refused.
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
        return true;
    // strchr() also matches the terminating zero of its string, so a NUL byte would pass as a
    // token character without the second test.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != 0;
}

bool isToken(const char* p, qsizetype len)
{
    if (len <= 0)
        return false;
    for (qsizetype i = 0; i < len; ++i) {
        if (!isTokenChar(static_cast<unsigned char>(p[i])))
            return false;
    }
    return true;
}

// Field values: visible characters, obs-text, space and tab; no other control bytes.
bool isFieldValueChar(unsigned char c)
{
    return c == '\t' || (c >= 0x20 && c != 0x7f);
}

QByteArray trimmedOws(const char* p, qsizetype len)
{
    qsizetype b = 0;
    qsizetype e = len;
    while (b < e && (p[b] == ' ' || p[b] == '\t'))
        ++b;
    while (e > b && (p[e - 1] == ' ' || p[e - 1] == '\t'))
        --e;
    return QByteArray(p + b, e - b);
}

// Content-Length: digits only; an overlong value saturates so it is refused as too large.
bool parseLength(const QByteArray& v, qint64* out)
{
    if (v.isEmpty())
        return false;
    qint64 n = 0;
    for (char c : v) {
        if (c < '0' || c > '9')
            return false;
        // Tested before multiplying, so the sum cannot overflow. Once n exceeds 922337203685477579
        // the next digit sets it to the maximum, and further digits leave it there.
        if (n > (std::numeric_limits<qint64>::max() - 9) / 10)
            n = std::numeric_limits<qint64>::max();
        else
            n = n * 10 + (c - '0');
    }
    *out = n;
    return true;
}

} // namespace

HttpRequestParser::HttpRequestParser(int maxHeaderBytes, int maxHeaderCount)
    : m_maxHeaderBytes(maxHeaderBytes), m_maxHeaderCount(maxHeaderCount)
{
}

HttpRequestParser::Result HttpRequestParser::fail(int status, const char* reason)
{
    m_errorStatus = status;
    m_errorReason = reason;
    return Result::Error;
}

HttpRequestParser::Result HttpRequestParser::parse(const QByteArray& buffer)
{
    // Results of an earlier call are dropped, so after NeedMore the caller has to pass the whole
    // buffer again, not just the new bytes.
    m_head = HttpRequestHead();
    m_headBytes = 0;
    m_errorStatus = 0;
    m_errorReason.clear();

    const char* data = buffer.constData();
    const qsizetype size = buffer.size();

    // Blank lines before a request are tolerated (some clients send one after a body).
    qsizetype start = 0;
    while (start + 1 < size && data[start] == '\r' && data[start + 1] == '\n')
        start += 2;
    if (start < size && data[start] == '\n')
        return fail(400, "bare line feed");
    // A lone CR may be the first half of a CRLF still arriving, so "\r\n\r" waits for more. The
    // size test stops a client from sending blank lines without end.
    if (start >= size || (start + 1 == size && data[start] == '\r'))
        return start > m_maxHeaderBytes ? fail(400, "too many blank lines") : Result::NeedMore;

    const char* head = data + start;
    const qsizetype avail = size - start;
    // The searches below look at no more than m_maxHeaderBytes, so a head passes only if it fits
    // in that size together with its closing empty line. When more bytes than that are there and
    // no end is found, waiting gives way to 431.
    const qsizetype window = qMin<qsizetype>(avail, qsizetype(m_maxHeaderBytes));

    // The request line is checked as soon as it is complete, so garbage is refused at once.
    const char* lineEnd = static_cast<const char*>(std::memchr(head, '\n', size_t(window)));
    if (!lineEnd)
        return avail > m_maxHeaderBytes ? fail(431, "request line too long") : Result::NeedMore;
    if (lineEnd == head || lineEnd[-1] != '\r')
        return fail(400, "bare line feed");
    if (!parseRequestLine(head, lineEnd - 1 - head))
        return Result::Error;

    QByteArrayView view(head, window);
    // The search starts at the request line, not after it, so that a request without headers is
    // found too. For "GET / HTTP/1.0\r\n\r\n" end is 14, the header block computed below has
    // length 0, and the head takes 14 + 4 = 18 bytes.
    const qsizetype end = view.indexOf(QByteArrayView("\r\n\r\n", 4));
    if (end < 0) {
        // A bare LF anywhere in what arrived is refused now rather than at the limit.
        for (const char* c = lineEnd + 1; c < head + window; ++c) {
            if (*c == '\n' && c[-1] != '\r')
                return fail(400, "bare line feed");
        }
        return avail > m_maxHeaderBytes ? fail(431, "headers too large") : Result::NeedMore;
    }

    const char* headersBegin = lineEnd + 1;
    const char* headersEnd = head + end + 2; // keeps the CRLF of the last header line
    const Result r = parseHeaders(headersBegin, headersEnd - headersBegin);
    if (r != Result::Complete)
        return r;
    m_headBytes = start + end + 4;
    return interpretHeaders();
}

// Splits the line at its first two spaces. Two spaces after the method give an empty target, and a
// third space ends up in the version and breaks its length of 8, so both are refused. On false,
// fail() has already stored the status.
bool HttpRequestParser::parseRequestLine(const char* p, qsizetype len)
{
    const char* sp1 = static_cast<const char*>(std::memchr(p, ' ', size_t(len)));
    if (!sp1) {
        fail(400, "malformed request line");
        return false;
    }
    const char* rest = sp1 + 1;
    const qsizetype restLen = len - (rest - p);
    const char* sp2 = static_cast<const char*>(std::memchr(rest, ' ', size_t(restLen)));
    if (!sp2) {
        fail(400, "malformed request line");
        return false;
    }
    const qsizetype methodLen = sp1 - p;
    const qsizetype targetLen = sp2 - rest;
    const char* version = sp2 + 1;
    const qsizetype versionLen = len - (version - p);

    if (!isToken(p, methodLen)) {
        fail(400, "malformed method");
        return false;
    }
    if (targetLen <= 0 || rest[0] != '/') {
        fail(400, "malformed request target");
        return false;
    }
    for (qsizetype i = 0; i < targetLen; ++i) {
        const auto c = static_cast<unsigned char>(rest[i]);
        if (c <= 0x20 || c >= 0x7f) {
            fail(400, "malformed request target");
            return false;
        }
    }
    if (versionLen != 8 || std::memcmp(version, "HTTP/", 5) != 0 || version[6] != '.' || version[5] < '0'
        || version[5] > '9' || version[7] < '0' || version[7] > '9') {
        fail(400, "malformed protocol version");
        return false;
    }
    // The shape was checked first, so "HTTP/2.0" is answered 505 while "HTTP/12" is a malformed
    // version and gets 400.
    if (version[5] != '1') {
        fail(505, "protocol version not supported");
        return false;
    }

    m_head.method = QByteArray(p, methodLen);
    m_head.target = QByteArray(rest, targetLen);
    const qsizetype q = m_head.target.indexOf('?');
    m_head.path = q < 0 ? m_head.target : m_head.target.left(q);
    // Any digit passes here. interpretHeaders() applies the HTTP/1.0 rules to 0 and the HTTP/1.1
    // rules to 1 and above.
    m_head.versionMinor = version[7] - '0';
    return true;
}

HttpRequestParser::Result HttpRequestParser::parseHeaders(const char* p, qsizetype len)
{
    const char* end = p + len;
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        // The block ends with CRLF, so every line has one.
        if (nl == p || nl[-1] != '\r')
            return fail(400, "bare line feed");
        const char* lineEnd = nl - 1;
        if (*p == ' ' || *p == '\t')
            return fail(400, "folded header line");
        const char* colon = static_cast<const char*>(std::memchr(p, ':', size_t(lineEnd - p)));
        // A space is not a token character, so "Host : a" is refused as well as a line with an
        // empty name or no colon.
        if (!colon || !isToken(p, colon - p))
            return fail(400, "malformed header line");
        for (const char* c = colon + 1; c < lineEnd; ++c) {
            if (!isFieldValueChar(static_cast<unsigned char>(*c)))
                return fail(400, "control character in a header");
        }
        // Checked before appending, so the list holds at most m_maxHeaderCount entries; the next
        // line is refused.
        if (m_head.headers.size() >= m_maxHeaderCount)
            return fail(431, "too many headers");
        m_head.headers.append({QByteArray(p, colon - p), trimmedOws(colon + 1, lineEnd - colon - 1)});
        p = nl + 1;
    }
    return Result::Complete;
}

HttpRequestParser::Result HttpRequestParser::interpretHeaders()
{
    bool closeToken = false;
    bool keepAliveToken = false;
    int hostCount = 0;
    for (const auto& [name, value] : std::as_const(m_head.headers)) {
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
            // "n, n" and repeated headers are accepted only when they agree.
            for (const QByteArray& part : value.split(',')) {
                // "5, 5" yields 5 twice and passes, "5, 6" conflicts, and "5," fails because its
                // second part is empty. contentLength carries over between headers, so repeated
                // ones are compared in the same way.
                qint64 n = 0;
                if (!parseLength(part.trimmed(), &n))
                    return fail(400, "malformed Content-Length");
                if (m_head.contentLength >= 0 && m_head.contentLength != n)
                    return fail(400, "conflicting Content-Length");
                m_head.contentLength = n;
            }
        } else if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0) {
            m_head.hasTransferEncoding = true;
        } else if (name.compare("connection", Qt::CaseInsensitive) == 0) {
            for (const QByteArray& part : value.split(',')) {
                const QByteArray t = part.trimmed().toLower();
                closeToken = closeToken || t == "close";
                keepAliveToken = keepAliveToken || t == "keep-alive";
            }
        } else if (name.compare("expect", Qt::CaseInsensitive) == 0) {
            if (value.compare("100-continue", Qt::CaseInsensitive) != 0)
                return fail(417, "unsupported expectation");
            m_head.expectContinue = true;
        } else if (name.compare("content-type", Qt::CaseInsensitive) == 0) {
            const qsizetype semi = value.indexOf(';');
            m_head.mediaType = (semi < 0 ? value : value.left(semi)).trimmed().toLower();
        } else if (name.compare("host", Qt::CaseInsensitive) == 0) {
            ++hostCount;
        }
    }
    // These checks wait until the loop is done because headers may come in any order.
    if (m_head.hasTransferEncoding && m_head.contentLength >= 0)
        return fail(400, "Content-Length beside Transfer-Encoding");
    if (m_head.versionMinor >= 1 && hostCount != 1)
        return fail(400, "a request needs exactly one Host header");
    // Reached with a count other than one only for HTTP/1.0, which may leave Host out but not
    // repeat it.
    if (hostCount > 1)
        return fail(400, "a request needs exactly one Host header");
    // HTTP/1.1 keeps the connection unless told to close; HTTP/1.0 closes it unless asked to keep
    // it. "close" wins when both tokens are present.
    m_head.keepAlive = m_head.versionMinor >= 1 ? !closeToken : (keepAliveToken && !closeToken);
    return Result::Complete;
}
