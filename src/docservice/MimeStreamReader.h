#pragma once
// A multipart body read as it arrives, in pieces of any size: each part's headers, then its
// content in slices, then its end, handed to the caller as they are recognised. Only a
// header block and a delimiter's length of content are ever kept, so a file part can go
// straight to its target while the answer is still coming.
//
//     MimeStreamReader reader(boundary);
//     reader.onPartBegins = [&](const MimePart& p) { target = p.contentId() == start ? &xml : &file; };
//     reader.onPartData = [&](QByteArrayView slice) { return target->write(slice); };
//     while (more)
//         if (!reader.feed(next()))
//             return reader.error();
//     if (!reader.finish())
//         return reader.error();
#include "docservice/MimeMultipart.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

class MimeStreamReader {
public:
    explicit MimeStreamReader(const QByteArray& boundary);

    // The part's headers (offset and length are not used).
    std::function<void(const MimePart&)> onPartBegins;
    // A slice of the current part's content; false stops the reading (the handler's own
    // failure, reported as its error text).
    std::function<bool(QByteArrayView)> onPartData;
    std::function<void()> onPartEnds;
    // What a refusing onPartData says; read when it returns false.
    std::function<QString()> handlerError;

    // False once the body is malformed or a handler refused; the rest is then ignored.
    bool feed(QByteArrayView bytes);
    // The body is over: false unless its closing delimiter was read.
    bool finish();
    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }

private:
    enum class State { Preamble, AfterDelimiter, Headers, Content, Epilogue };

    bool fail(const QString& text);
    bool step();

    QByteArray m_delimiter; // "\r\n--boundary"
    QByteArray m_pending;   // bytes read but not yet handed on
    State m_state = State::Preamble;
    int m_parts = 0;
    QString m_error;
};
