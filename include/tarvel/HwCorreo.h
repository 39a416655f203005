/* HwCorreo: the suite's mail composer for the data of a program. */
#pragma once

#include "tarvel/Companion.h"

/* Opens the composer for the rows the command text selects. */
typedef int32_t (*HwGenerarCorreoFunction)(void* appWindow, void* connection, const char16_t* program,
                                           const char16_t* user, const char16_t* password,
                                           const char16_t* commandText);
