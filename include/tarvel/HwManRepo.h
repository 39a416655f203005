/* HwManRepo: the suite's report manager.
 *
 * MostrarPantalla opens a window listing the saved dynamic reports of every program of the
 * suite (GN_DREPO, read through `data` and the provider "DtsPDRepo"): program, number,
 * name, author and date, filtered by program; the chosen one is run through `runner` (the
 * module's report engine: preview, print or PDF) or deleted. The window is modal.
 *
 * appWindow: the application's main window (its QWidget*), or null.
 * program: the calling program (the filter proposed at first); may be null.
 * runner: may be null, and then reports are listed and deleted but not run.
 *
 * Results: 0 the window was shown and closed; 1 no usable data table or no application
 * object; 3 the reports could not be read (reported in a message box).
 */
#pragma once

#include "tarvel/CompanionData.h"

enum {
    TARVEL_REPORT_PREVIEW = 0,
    TARVEL_REPORT_PRINT = 1,
    TARVEL_REPORT_PDF = 2
};

typedef struct TarvelReportRunner {
    uint32_t size;    /* sizeof(TarvelReportRunner) as the module was built */
    void* context;    /* the module's, passed back to each call */
    /* Runs the saved report `number` of `program` in the mode; pdfPath is the file for
     * TARVEL_REPORT_PDF (null otherwise). 0 when it ran. */
    int32_t (*run)(void* context, const char16_t* program, int32_t number, int32_t mode, const char16_t* pdfPath);
    /* Why the last run failed; "" after one that worked. */
    const char16_t* (*lastError)(void* context);
} TarvelReportRunner;

TARVEL_COMPANION_EXPORT int32_t MostrarPantalla(void* appWindow, const TarvelCompanionData* data, const char16_t* program,
                                                const TarvelReportRunner* runner);

typedef int32_t (*HwMostrarPantallaFunction)(void* appWindow, const TarvelCompanionData* data, const char16_t* program,
                                             const TarvelReportRunner* runner);
