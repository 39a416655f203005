/*
 * Cuts a multipart body into parts with a state machine whose input may break at any byte. feed()
 * appends to m_pending and runs step() until it returns false, which means that more bytes are
 * needed, the closing delimiter was read or m_error is set. Each step removes what it has used
 * from the front of m_pending and reports through the callbacks, so these are set before the first
 * feed(). finish() comes after the last feed() and turns a body that stopped short into an error.
 */
#include "docservice/MimeStreamReader.h"

namespace {
// A header block longer than this is not a header block.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
}

MimeStreamReader::MimeStreamReader(const QByteArray& boundary)
    : m_delimiter("\r\n--" + boundary),
      // The first delimiter may open the body: read as if a line break came before it.
      m_pending("\r\n")
{
    // An error set here makes feed() and finish() return false from the first call.
    if (boundary.isEmpty() || boundary.size() > 200)
        m_error = QStringLiteral("the multipart message has no usable boundary");
}

// The first error wins and later ones are dropped. The false it returns is what ends the loop in
// feed().
bool MimeStreamReader::fail(const QString& text)
{
    if (m_error.isEmpty())
        m_error = text;
    m_pending.clear();
    return false;
}

bool MimeStreamReader::feed(QByteArrayView bytes)
{
    if (failed())
        return false;
    if (m_state == State::Epilogue)
        return true;
    m_pending.append(bytes);
    while (step()) {
    }
    return !failed();
}

bool MimeStreamReader::step()
{
    switch (m_state) {
    case State::Preamble: {
        const qsizetype at = m_pending.indexOf(m_delimiter);
        if (at < 0) {
            // A delimiter may be split between two feeds, so its length less one stays: with the
            // boundary abc the delimiter has 7 bytes and the last 6 are kept.
            m_pending.remove(0, qMax<qsizetype>(0, m_pending.size() - (m_delimiter.size() - 1)));
            return false;
        }
        m_pending.remove(0, at + m_delimiter.size());
        m_state = State::AfterDelimiter;
        return true;
    }
    case State::AfterDelimiter: {
        if (m_pending.size() < 2)
            return false;
        // Two dashes right after the delimiter make it the closing one, which takes two bytes to
        // tell, hence the wait above.
        if (m_pending.startsWith("--")) {
            m_state = State::Epilogue;
            m_pending.clear();
            if (m_parts == 0)
                return fail(QStringLiteral("the multipart message has no parts"));
            return false;
        }
        // Transport padding after the delimiter, then the line break.
        qsizetype i = 0;
        while (i < m_pending.size() && (m_pending[i] == ' ' || m_pending[i] == '\t'))
            ++i;
        if (i + 2 > m_pending.size()) {
            if (i > kMaxHeaderBytes)
                return fail(QStringLiteral("a multipart delimiter is not followed by a line break"));
            return false;
        }
        if (m_pending[i] != '\r' || m_pending[i + 1] != '\n')
            return fail(QStringLiteral("a multipart delimiter is not followed by a line break"));
        m_pending.remove(0, i + 2);
        m_state = State::Headers;
        return true;
    }
    case State::Headers: {
        MimePart part;
        // A part without headers starts with the empty line itself, which is two bytes. Otherwise
        // the block runs to the first empty line, and the 4 bytes of line breaks are removed with
        // it.
        if (m_pending.size() < 2)
            return false;
        qsizetype consumed = 2;
        if (!m_pending.startsWith("\r\n")) {
            const qsizetype end = m_pending.indexOf("\r\n\r\n");
            if (end < 0) {
                if (m_pending.size() > kMaxHeaderBytes)
                    return fail(QStringLiteral("a part of the multipart message has no end of headers"));
                return false;
            }
            for (QByteArray line : m_pending.left(end).split('\n')) {
                line = line.trimmed();
                if (line.isEmpty())
                    continue;
                const qsizetype colon = line.indexOf(':');
                if (colon <= 0)
                    return fail(QStringLiteral("a part of the multipart message has a malformed header"));
                part.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            }
            consumed = end + 4;
        }
        m_pending.remove(0, consumed);
        ++m_parts;
        if (onPartBegins)
            onPartBegins(part);
        m_state = State::Content;
        return true;
    }
    case State::Content: {
        const qsizetype at = m_pending.indexOf(m_delimiter);
        // Without a delimiter, all but what could be its start is content.
        const qsizetype n = at >= 0 ? at : m_pending.size() - (m_delimiter.size() - 1);
        // n is zero or negative while fewer bytes than a delimiter are pending; they wait for the
        // next feed. The slice points into m_pending, so it is valid only during the handler's
        // call.
        if (n > 0) {
            if (onPartData && !onPartData(QByteArrayView(m_pending.constData(), n)))
                return fail(handlerError ? handlerError() : QStringLiteral("the content of a part could not be kept"));
            m_pending.remove(0, n);
        }
        if (at < 0)
            return false;
        m_pending.remove(0, m_delimiter.size());
        if (onPartEnds)
            onPartEnds();
        m_state = State::AfterDelimiter;
        return true;
    }
    case State::Epilogue:
        return false;
    }
    return false;
}

bool MimeStreamReader::finish()
{
    if (failed())
        return false;
    if (m_state == State::Epilogue)
        return true;
    if (m_state == State::Preamble && m_parts == 0)
        return fail(QStringLiteral("the multipart message does not contain its boundary"));
    if (m_state == State::Headers)
        return fail(QStringLiteral("a part of the multipart message has no end of headers"));
    return fail(QStringLiteral("the multipart message ends before its closing boundary"));
}
