/* Conventions shared by the C interfaces of the suite's companion libraries.
 *
 * Every function has C linkage and is looked up by its plain name. Texts are
 * NUL-terminated UTF-16 (char16_t), as in the module's W entry points; the caller keeps
 * ownership of the texts it passes. Windows of the caller (the application window, a form)
 * travel as `void*` holding their QObject*, or null; a library that uses one casts it back
 * to QObject* and checks it with qobject_cast against Qt's own classes only. A library
 * that reads or writes the module's rows receives a TarvelCompanionData
 * (tarvel/CompanionData.h), never an object of the module. Results are int32_t: 0 when the
 * call did its work. */
#pragma once

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
#define TARVEL_COMPANION_EXTERN_C extern "C"
#else
#define TARVEL_COMPANION_EXTERN_C
#endif

#define TARVEL_COMPANION_EXPORT TARVEL_COMPANION_EXTERN_C __attribute__((visibility("default")))
