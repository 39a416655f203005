/* HwParams: the launch text that the suite menu leaves for a program it starts.
 *
 * The text is kept for the current user only, in the file "params" of a private folder:
 * $XDG_RUNTIME_DIR/tarvel when XDG_RUNTIME_DIR names an absolute folder, otherwise
 * ${TMPDIR:-/tmp}/tarvel-<uid>. The folder is created with mode 0700 and refused when it is
 * a symbolic link, belongs to another user or is open to others; the file has mode 0600
 * and holds the text as UTF-16 code units in the machine's byte order.
 *
 *     SetParams(u"launch text");          // the menu, before it starts the program
 *     const char16_t* text = nullptr;
 *     GetParams(&text);                   // the program: u"launch text", and the file is gone
 *     GetParams(&text);                   // u""
 */
#pragma once

#include "tarvel/Companion.h"

/* Stores into *text the launch text and removes it from the store, so that it is read only
 * once; with no text stored, *text is an empty text. The text belongs to the library and
 * stays valid until the next GetParams call or until the library is
 * unloaded. Returns 0, or -1 when the store cannot be used (then *text is empty too). */
TARVEL_COMPANION_EXPORT int32_t GetParams(const char16_t** text);

/* Stores the text for the next GetParams, replacing what was there; a null or empty text
 * clears the store. Texts longer than HWPARAMS_MAX_LENGTH code units are refused. Returns 0,
 * or -1 when the text could not be stored. */
TARVEL_COMPANION_EXPORT int32_t SetParams(const char16_t* text);

#define HWPARAMS_MAX_LENGTH 1048576

typedef int32_t (*HwGetParamsFunction)(const char16_t** text);
typedef int32_t (*HwSetParamsFunction)(const char16_t* text);
