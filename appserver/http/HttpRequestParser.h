#pragma once
// Reads the head of an HTTP/1.x request (request line and headers) from the bytes a
// connection has received so far. Strict on purpose: a request that two parsers could
// read differently (bare LF, folded lines, two lengths, a length beside a transfer
// coding) is refused rather than guessed at.
//
//     HttpRequestParser p(limits.maxHeaderBytes, limits.maxHeaderCount);
//     switch (p.parse(buffer)) {
//     case HttpRequestParser::Result::NeedMore: wait for more bytes
//     case HttpRequestParser::Result::Complete: body starts at buffer[p.headBytes()]
//     case HttpRequestParser::Result::Error:    answer p.errorStatus() and close
//     }
#include "appserver/http/HttpRequestHead.h"

class HttpRequestParser {
public:
    enum class Result { NeedMore, Complete, Error };

    HttpRequestParser(int maxHeaderBytes, int maxHeaderCount);

    // Parses from the start of buffer, which may hold bytes past the head. Can be called
    // again with a longer buffer after NeedMore; a malformed request line is reported as
    // soon as its line is complete.
    Result parse(const QByteArray& buffer);

    const HttpRequestHead& head() const { return m_head; }
    // Bytes of buffer the head took, blank lines before the request line included.
    qsizetype headBytes() const { return m_headBytes; }
    // When parse() returned Error: the status to answer (400, 417, 431, 501, 505).
    int errorStatus() const { return m_errorStatus; }
    // A short explanation for the log and the error body.
    const QByteArray& errorReason() const { return m_errorReason; }

private:
    Result fail(int status, const char* reason);
    bool parseRequestLine(const char* p, qsizetype len);
    Result parseHeaders(const char* p, qsizetype len);
    Result interpretHeaders();

    int m_maxHeaderBytes;
    int m_maxHeaderCount;
    HttpRequestHead m_head;
    qsizetype m_headBytes = 0;
    int m_errorStatus = 0;
    QByteArray m_errorReason;
};
