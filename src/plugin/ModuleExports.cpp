// The module's C entry points (include/tarvel/KBiZelcu.h). Each one catches everything: an
// error ends the call with its failure value and leaves its message for HwLastError.
#include "tarvel/KBiZelcu.h"

#include "forms/master/TfrmFormaMaestro.h"
#include "localserver/TInProcessServer.h"
#include "plugin/IntegerText.h"
#include "plugin/OleString.h"
#include "plugin/QtLibraryPin.h"
#include "plugin/SessionValueLookup.h"
#include "plugin/TModuleApplication.h"
#include "session/HostLoadArguments.h"
#include "session/ServerIdentity.h"
#include "session/TSessionContext.h"
#include "platform/core/Exception.h"

#include <new>
#include <string>

namespace {

// At the library's load, before any entry point runs.
const int g_pinnedQtLibraries = QtLibraryPin::pinLoaded();
// Qt's type registry keeps, for the rest of the process, pointers to the type descriptions
// this library registered (item-model roles, flags); the library is kept loaded for as long
// and starts clean at every load instead.
const bool g_modulePinned = QtLibraryPin::pinLibraryOf(&g_pinnedQtLibraries);
// The module offers protocol "LOCAL" with its own copy of the server core.
const bool g_inProcessServer = (TInProcessServer::install(), true);

// The message behind HwLastError. It is held in the module because the host gets a bare pointer
// into it, which stays good only until the text changes.
std::u16string& lastError()
{
    static std::u16string text;
    return text;
}

// Separate from lastError, so reading a session value does not disturb a pending error message.
std::u16string& sessionValueText()
{
    static std::u16string text;
    return text;
}

void setLastError(const QString& message)
{
    lastError().assign(reinterpret_cast<const char16_t*>(message.utf16()), size_t(message.size()));
}

// Runs the body of an entry point and turns whatever it throws into a stored message plus the
// given failure value, since no C++ exception may cross into a C host. The message is cleared
// first, so after a successful call HwLastError gives an empty text.
template <typename R, typename Body>
R guarded(R failure, Body&& body) noexcept
{
    try {
        lastError().clear();
        return body();
    } catch (const EAbort& e) {
        // A cancellation may carry no message; the host still gets a text to tell it from success.
        setLastError(e.message().isEmpty() ? QStringLiteral("Operación cancelada.") : e.message());
    } catch (const Exception& e) {
        setLastError(e.message());
    } catch (const std::bad_alloc&) {
        setLastError(QStringLiteral("Memoria insuficiente."));
    } catch (const std::exception& e) {
        setLastError(QString::fromUtf8(e.what()));
    } catch (...) {
        setLastError(QStringLiteral("Error desconocido."));
    }
    return failure;
}

// Reads up to the first NUL; a null pointer becomes an empty text, so hosts may leave arguments
// out.
QString fromWide(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

TarvelWindowId load(const HostLoadArguments& arguments)
{
    return TarvelWindowId(TModuleApplication::instance().load(arguments));
}

// Makes a new OLE string on each call; the host owns it and releases it with TarvelFreeString.
TarvelOleString identity(const char16_t* text)
{
    return OleString::fromQString(QString::fromUtf16(text));
}

// Gives the same pointer as result and through out, which may be null. Nothing is allocated, so
// the host must not free it.
const char16_t* identityW(const char16_t* text, const char16_t** out)
{
    if (out)
        *out = text;
    return text;
}

} // namespace

// Returns null when the length is too large, memory runs out, or text is null with a length above
// 0. These string helpers bypass guarded and leave the last error as it was.
TARVEL_MODULE_EXPORT TarvelOleString TarvelAllocString(const char16_t* text, uint32_t length)
{
    return OleString::alloc(text, length);
}

TARVEL_MODULE_EXPORT void TarvelFreeString(TarvelOleString text)
{
    OleString::free(text);
}

// Counts UTF-16 units, not bytes.
TARVEL_MODULE_EXPORT uint32_t TarvelStringLength(TarvelOleString text)
{
    return OleString::length(text);
}

// The first argument is accepted for the signature and ignored. The result is the window id, or 0
// after an error.
TARVEL_MODULE_EXPORT TarvelWindowId HwLoadDllW(int32_t, const char16_t* protocol, const char16_t* loginKey,
                                               const char16_t* appServer, const char16_t* user,
                                               const char16_t* password, const char16_t* companyType,
                                               const char16_t* initialFilter, const char16_t* versionDate)
{
    return guarded<TarvelWindowId>(0, [&] {
        HostLoadArguments a;
        a.protocol = fromWide(protocol);
        a.loginKey = fromWide(loginKey);
        a.appServer = fromWide(appServer);
        a.user = fromWide(user);
        a.password = fromWide(password);
        a.companyType = fromWide(companyType);
        a.initialFilter = fromWide(initialFilter);
        a.versionAndDate = fromWide(versionDate);
        return load(a);
    });
}

// Same load as HwLoadDllW, but with OLE strings: their lengths come from the prefix, so embedded
// NULs survive. The arguments are copied and stay the host's to free.
TARVEL_MODULE_EXPORT TarvelWindowId HwLoadDll(int32_t, TarvelOleString protocol, TarvelOleString loginKey,
                                              TarvelOleString appServer, TarvelOleString user,
                                              TarvelOleString password, TarvelOleString companyType,
                                              TarvelOleString initialFilter, TarvelOleString versionDate)
{
    return guarded<TarvelWindowId>(0, [&] {
        HostLoadArguments a;
        a.protocol = OleString::toQString(protocol);
        a.loginKey = OleString::toQString(loginKey);
        a.appServer = OleString::toQString(appServer);
        a.user = OleString::toQString(user);
        a.password = OleString::toQString(password);
        a.companyType = OleString::toQString(companyType);
        a.initialFilter = OleString::toQString(initialFilter);
        a.versionAndDate = OleString::toQString(versionDate);
        return load(a);
    });
}

TARVEL_MODULE_EXPORT void HwUnLoadDll(void)
{
    // The int is there only because guarded must return something; the host learns of a failed
    // unload through HwLastError alone.
    guarded<int>(0, [] {
        TModuleApplication::instance().unload();
        return 0;
    });
}

// Height comes first, then width, in all the resize calls. Returns 0 when done and -1 after an
// error.
TARVEL_MODULE_EXPORT int32_t CambiarTamano(int32_t alto, int32_t ancho)
{
    return guarded<int32_t>(-1, [&] {
        TModuleApplication::instance().resize(alto, ancho);
        return 0;
    });
}

// With "600" and "abc" the height converts, the width throws EConvertError, and the call returns
// -1 with the form still at its old size. A null pointer reads as an empty text and fails the same
// way.
TARVEL_MODULE_EXPORT int32_t CambiarTamanoW(const char16_t* alto, const char16_t* ancho)
{
    return guarded<int32_t>(-1, [&] {
        // Both texts are converted before the form is touched.
        const int32_t height = IntegerText::parse(fromWide(alto));
        // Parsed after the height, so when both texts are bad the message names the height.
        const int32_t width = IntegerText::parse(fromWide(ancho));
        TModuleApplication::instance().resize(height, width);
        return 0;
    });
}

TARVEL_MODULE_EXPORT int32_t CambiarAltura(int32_t alto)
{
    return guarded<int32_t>(-1, [&] {
        TModuleApplication::instance().resizeHeight(alto);
        return 0;
    });
}

// The three getters without W return a fresh copy that the host must free; the W forms below
// return the module's own constant.
TARVEL_MODULE_EXPORT TarvelOleString getServerGuidNet(void)
{
    return guarded<TarvelOleString>(nullptr, [] { return identity(serveridentity::kServerGuidNet); });
}

TARVEL_MODULE_EXPORT TarvelOleString getServerNameNet(void)
{
    return guarded<TarvelOleString>(nullptr, [] { return identity(serveridentity::kServerNameNet); });
}

TARVEL_MODULE_EXPORT TarvelOleString getServerPublicT(void)
{
    return guarded<TarvelOleString>(nullptr, [] { return identity(serveridentity::kPublicKeyToken); });
}

TARVEL_MODULE_EXPORT const char16_t* getServerGuidNetW(const char16_t** text)
{
    return identityW(serveridentity::kServerGuidNet, text);
}

TARVEL_MODULE_EXPORT const char16_t* getServerNameNetW(const char16_t** text)
{
    return identityW(serveridentity::kServerNameNet, text);
}

TARVEL_MODULE_EXPORT const char16_t* getServerPublicTW(const char16_t** text)
{
    return identityW(serveridentity::kPublicKeyToken, text);
}

TARVEL_MODULE_EXPORT void* PFormCreate(TarvelWindowId applicationWindow)
{
    return guarded<void*>(nullptr, [&]() -> void* {
        // Held as QWidget* before it becomes void*, so the host must cast the result back to
        // exactly QWidget*.
        QWidget* form = TModuleApplication::instance().createMasterForm(quintptr(applicationWindow));
        return form;
    });
}

// Does not go through guarded, which would clear the very message being asked for. Copy the text
// before the next guarded call, since that call clears or replaces it.
TARVEL_MODULE_EXPORT const char16_t* HwLastError(void)
{
    return lastError().c_str();
}

// Null means an unknown name or a failure, while a known name with an empty value gives an empty
// text. The result points into a shared buffer that the next successful lookup overwrites. Errors
// here are not stored for HwLastError.
TARVEL_MODULE_EXPORT const char16_t* HwSessionValueW(const char16_t* name)
{
    try {
        const std::optional<QString> value = SessionValueLookup::value(sessionContext(), fromWide(name));
        if (!value)
            return nullptr;
        sessionValueText().assign(reinterpret_cast<const char16_t*>(value->utf16()), size_t(value->size()));
        return sessionValueText().c_str();
    } catch (...) {
        return nullptr;
    }
}
