/* HwManRepo: the suite's report manager. */
#pragma once

#include "tarvel/Companion.h"

/* Opens the report manager. */
typedef int32_t (*HwMostrarPantallaFunction)(void);
