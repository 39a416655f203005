/* KBiZelcu: the course records program of the suite, as a library that a host loads.
 *
 * A host loads libKBiZelcu.so (dlopen), calls HwLoadDllW (or HwLoadDll) with the session
 * values, docks the window it returns, tells the module how large the window may grow with
 * CambiarTamano / CambiarAltura as its own window changes size, and calls HwUnLoadDll
 * before it releases the library. Every function has C linkage and is looked up by its plain
 * name; all of them must be called on the thread of the host's QApplication.
 *
 *     void* lib = dlopen("libKBiZelcu.so", RTLD_NOW | RTLD_LOCAL);
 *     auto load = (HwLoadDllWFunction)dlsym(lib, "HwLoadDllW");
 *     TarvelWindowId id = load(0, u"LOCAL", u"", u"", u"TARVEL", u"tarvel", u"1D", u"", u"1.0;2026-01-01");
 *     if (id == 0) show(HwLastError());
 *     QWidget* form = QWidget::find(id);        // the same process: dock it
 *     ...
 *     HwUnLoadDll();
 *     dlclose(lib);
 *
 * Calling convention: on x86-64 Linux there is one, the System V AMD64 ABI, so the two
 * flavours of entry points differ only in how they pass texts, not in who removes the
 * arguments.
 *
 * Texts:
 * - The W entry points take NUL-terminated UTF-16 texts (const char16_t*); a null pointer
 *   is an empty text. The caller keeps ownership.
 * - The plain entry points take and return OLE strings (TarvelOleString): the pointer
 *   points at the UTF-16 text, a 32-bit byte count (without the NUL) stands in the four
 *   bytes before it and a NUL character follows it. A null pointer is an empty text. They
 *   are allocated and freed only with TarvelAllocString / TarvelFreeString: the caller keeps
 *   ownership of the strings it passes and frees the strings the module returns.
 *
 * Errors: no exception leaves the library. A load that fails returns 0, a resize call that
 * fails returns -1 and leaves the form as it was; either way HwLastError() tells why.
 */
#pragma once

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
#define TARVEL_MODULE_EXTERN_C extern "C"
#else
#define TARVEL_MODULE_EXTERN_C
#endif

#define TARVEL_MODULE_EXPORT TARVEL_MODULE_EXTERN_C __attribute__((visibility("default")))

/* A length-prefixed UTF-16 text; see above. */
typedef char16_t* TarvelOleString;
/* The native window id of a form (QWidget::winId()); 0 means no window. */
typedef uintptr_t TarvelWindowId;

/* ---- OLE strings ---- */

/* A new OLE string holding length UTF-16 units copied from text (text may be null when
 * length is 0). Returns null when the memory cannot be had or length is too large. */
TARVEL_MODULE_EXPORT TarvelOleString TarvelAllocString(const char16_t* text, uint32_t length);
/* Frees an OLE string of TarvelAllocString or of the module; null is ignored. */
TARVEL_MODULE_EXPORT void TarvelFreeString(TarvelOleString text);
/* The length of an OLE string in UTF-16 units (its byte count / 2); 0 for null. */
TARVEL_MODULE_EXPORT uint32_t TarvelStringLength(TarvelOleString text);

/* ---- Load and unload ---- */

/* Loads the module: stores the session values (argument 1 is accepted and ignored), creates
 * the module's data modules and windows, opens the program session with the application
 * server and returns the native window id of the course records form; 0 when the load
 * failed (HwLastError() says why; the objects made before the failure stay until
 * HwUnLoadDll).
 *   protocol      "DCOM", or the protocol of the local server component ("LOCAL", "HTTP",
 *                 "HTTPS")
 *   loginKey      opaque, sent first in the program login
 *   appServer     application-server host ("host" or "host:port")
 *   user, password
 *   companyType   company code, user-type letter "C"/"D"/"A", nine permission letters S/N
 *   initialFilter the filter wanted when the form opens: only its last token beginning with
 *                 "AND" is kept (double quotes group a token)
 *   versionDate   "version;build date-time" of the host */
TARVEL_MODULE_EXPORT TarvelWindowId HwLoadDllW(int32_t ignored, const char16_t* protocol, const char16_t* loginKey,
                                               const char16_t* appServer, const char16_t* user,
                                               const char16_t* password, const char16_t* companyType,
                                               const char16_t* initialFilter, const char16_t* versionDate);
/* HwLoadDllW with OLE strings. */
TARVEL_MODULE_EXPORT TarvelWindowId HwLoadDll(int32_t ignored, TarvelOleString protocol, TarvelOleString loginKey,
                                              TarvelOleString appServer, TarvelOleString user,
                                              TarvelOleString password, TarvelOleString companyType,
                                              TarvelOleString initialFilter, TarvelOleString versionDate);
/* Closes and destroys the course records form, the capture dialog, the course file load
 * window, the general services data module and the course records data module, each when
 * it exists. A second call does nothing. */
TARVEL_MODULE_EXPORT void HwUnLoadDll(void);

/* ---- Resize (between load and unload) ---- */

/* The form's maximum height becomes alto - 18 and its maximum width ancho - 2 pixels
 * (never below 0). Returns 0, or -1 when there is no form. */
TARVEL_MODULE_EXPORT int32_t CambiarTamano(int32_t alto, int32_t ancho);
/* CambiarTamano with decimal integer texts; -1 (a conversion error, form unchanged) when a
 * text is not one. */
TARVEL_MODULE_EXPORT int32_t CambiarTamanoW(const char16_t* alto, const char16_t* ancho);
/* The form's maximum height becomes alto - 18 pixels (never below 0). */
TARVEL_MODULE_EXPORT int32_t CambiarAltura(int32_t alto);

/* ---- Identity of the application-server component (no load needed) ---- */

/* New OLE strings; the caller frees them with TarvelFreeString. */
TARVEL_MODULE_EXPORT TarvelOleString getServerGuidNet(void);
TARVEL_MODULE_EXPORT TarvelOleString getServerNameNet(void);
TARVEL_MODULE_EXPORT TarvelOleString getServerPublicT(void);
/* Store into *text (when text is not null) and return the address of a constant
 * NUL-terminated text that lives as long as the library is loaded; the same address on
 * every call. The host must not free it. */
TARVEL_MODULE_EXPORT const char16_t* getServerGuidNetW(const char16_t** text);
TARVEL_MODULE_EXPORT const char16_t* getServerNameNetW(const char16_t** text);
TARVEL_MODULE_EXPORT const char16_t* getServerPublicTW(const char16_t** text);

/* ---- A bare master form ---- */

/* Makes applicationWindow (a native window id of the host, or 0) the owner window of the
 * module, creates a new master form without data module or session, makes it the form the
 * resize calls act on and returns it (a QWidget*); null on failure (HwLastError()). The
 * module keeps ownership: the form lives until the library is released. */
TARVEL_MODULE_EXPORT void* PFormCreate(TarvelWindowId applicationWindow);

/* ---- Diagnostics ---- */

/* The message of the last failed load, resize or form creation; empty after a call that
 * succeeded. Valid until the next call of an entry point. Never null. */
TARVEL_MODULE_EXPORT const char16_t* HwLastError(void);
/* The text of a session value by its name ("gStProtocolo", "gStCodiEmpr", ...; the
 * passwords are not given out), for the host's support tools; null for an unknown name.
 * Valid until the next call of an entry point. */
TARVEL_MODULE_EXPORT const char16_t* HwSessionValueW(const char16_t* name);

/* ---- Function pointer types, for dlsym ---- */

typedef TarvelOleString (*TarvelAllocStringFunction)(const char16_t*, uint32_t);
typedef void (*TarvelFreeStringFunction)(TarvelOleString);
typedef uint32_t (*TarvelStringLengthFunction)(TarvelOleString);
typedef TarvelWindowId (*HwLoadDllWFunction)(int32_t, const char16_t*, const char16_t*, const char16_t*,
                                             const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                             const char16_t*);
typedef TarvelWindowId (*HwLoadDllFunction)(int32_t, TarvelOleString, TarvelOleString, TarvelOleString,
                                            TarvelOleString, TarvelOleString, TarvelOleString, TarvelOleString,
                                            TarvelOleString);
typedef void (*HwUnLoadDllFunction)(void);
typedef int32_t (*CambiarTamanoFunction)(int32_t, int32_t);
typedef int32_t (*CambiarTamanoWFunction)(const char16_t*, const char16_t*);
typedef int32_t (*CambiarAlturaFunction)(int32_t);
typedef TarvelOleString (*ServerIdentityFunction)(void);
typedef const char16_t* (*ServerIdentityWFunction)(const char16_t**);
typedef void* (*PFormCreateFunction)(TarvelWindowId);
typedef const char16_t* (*HwLastErrorFunction)(void);
typedef const char16_t* (*HwSessionValueWFunction)(const char16_t*);
