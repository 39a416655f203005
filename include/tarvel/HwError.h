/* HwError: the suite's error window.
 *
 * PGnMostrarError shows an error to the user: a critical message box titled with the form
 * title, holding the message, the meaning of the kind letter and, under "details", a report
 * for support (date and time, program, user, form, kind, class, message) with a button that
 * copies it to the clipboard.
 *
 * Where no one could answer a window the report is appended to a file instead:
 *   - TARVEL_HWERROR_LOG=<file> appends every report to that file (created with mode 0600;
 *     the standard error stream when it cannot be opened);
 *   - otherwise, on the offscreen platform (QT_QPA_PLATFORM=offscreen) or without a
 *     QApplication, the report goes to the standard error stream;
 *   - TARVEL_HWERROR_WINDOW=1 shows the window on the offscreen platform too, for a
 *     driver that answers it (a test finds it among the top-level widgets).
 * The window is modal: the call returns once it is closed.
 *
 * Kind letters: "R" out of resources, "D" database error, "C" conversion error, "X" any
 * other error, "G" no error object.
 */
#pragma once

#include "tarvel/Companion.h"

/* The error being shown. Texts may be null. */
typedef struct HwErrorInfo {
    uint32_t size;              /* sizeof(HwErrorInfo), so later fields can be added */
    const char16_t* className;  /* class of the error, e.g. u"EDatabaseError" */
    const char16_t* message;    /* its message */
    const char16_t* program;    /* program code; the application name when null or empty */
    const char16_t* user;       /* user code; left out of the report when null or empty */
    const char16_t* timeText;   /* when it happened, as the session writes dates and times
                                   ("25/12/2026 02:22:37"); the report writes its own time
                                   when null or empty (or the structure ends before it) */
} HwErrorInfo;

/* window: the form (its QObject*), parent of the message box, or null.
 * formTitle: caption of the message box.
 * kind: one of the kind letters.
 * reserved: 0.
 * error: the error, or null (kind "G"). */
TARVEL_COMPANION_EXPORT void PGnMostrarError(void* window, const char16_t* formTitle, const char16_t* kind, int32_t reserved,
                                             const HwErrorInfo* error);

typedef void (*HwMostrarErrorFunction)(void* window, const char16_t* formTitle, const char16_t* kind, int32_t reserved,
                                       const HwErrorInfo* error);
