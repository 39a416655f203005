/* hwsrlocal: brings a local program of the suite up to date before it is started. */
#pragma once

#include "tarvel/Companion.h"

TARVEL_COMPANION_EXPORT int32_t actprogserv(const char16_t* program, const char16_t* folder, const char16_t* arguments);

/* program: the program to run; folder: where it is installed; arguments: its command line. */
typedef int32_t (*HwActProgServFunction)(const char16_t* program, const char16_t* folder, const char16_t* arguments);
