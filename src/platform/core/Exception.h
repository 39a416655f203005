#pragma once
// The exception family of the suite. Every error carries a message (Spanish texts come
// from the callers). EAbort is the silent exception: handlers swallow it without showing
// anything, and Abort() is the usual way to raise it from a before-event.
#include <QString>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }
    // A short name of the exception class, as support people expect to see it.
    virtual const char* className() const noexcept { return "Exception"; }

private:
    QString m_message;
    QByteArray m_utf8;
};

#define TARVEL_EXCEPTION(Name, Base)                                                   \
    class Name : public Base {                                                         \
    public:                                                                            \
        using Base::Base;                                                              \
        const char* className() const noexcept override { return #Name; }             \
    };

TARVEL_EXCEPTION(EAbort, Exception)
TARVEL_EXCEPTION(EDatabaseError, Exception)
TARVEL_EXCEPTION(EConvertError, Exception)
TARVEL_EXCEPTION(EOutOfMemory, Exception)
TARVEL_EXCEPTION(EVariantError, Exception)
TARVEL_EXCEPTION(EListError, Exception)
TARVEL_EXCEPTION(EInOutError, Exception)
// Files that cannot be opened or created.
TARVEL_EXCEPTION(EStreamError, Exception)
TARVEL_EXCEPTION(EFOpenError, EStreamError)
TARVEL_EXCEPTION(EFCreateError, EStreamError)
// A settings file that cannot be written, or a section or key that cannot be stored in one.
TARVEL_EXCEPTION(EIniFileException, Exception)
// A failed call of the operating system (loading a library, starting a program).
TARVEL_EXCEPTION(EOSError, Exception)
// A variant array indexed outside its bounds.
TARVEL_EXCEPTION(EVariantBadIndexError, EVariantError)
// Raised by the wire layer for malformed, truncated or oversized messages and by the
// transports for failed calls.
TARVEL_EXCEPTION(ERemoteError, Exception)
// A server-side refusal of a call (no session, forged or expired token, no right).
TARVEL_EXCEPTION(EAccessDenied, ERemoteError)

// Raises the silent EAbort.
[[noreturn]] void Abort();
