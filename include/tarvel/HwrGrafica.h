/* HwrGrafica: graphs of a dataset and the saved dynamic graphs of a program.
 *
 * The graph window aggregates, on the client, the rows the module lends with the call
 * (`rows`: a statement of the data table over the form's main dataset, already open and
 * read only; the library reads it and never closes it). Saved graphs live in GN_DGRAF
 * (provider "DtsPDGraf": FOR_DGRA the program, RMT_DGRA numbered by the server within the
 * program, NOM_DGRA the name, GRA_PLAN the definition as JSON), read and written through
 * `data`. Every window is modal, so the table stays valid while it is open.
 *
 * appWindow: the application's main window (its QWidget*), or null.
 *
 * Results: 0 done (a graph saved, opened, changed or deleted, or the window closed);
 * 1 no usable data table or no application object; 2 the saved graph does not exist or
 * its fields are not in the rows; 3 the provider failed (reported in a message box).
 */
#pragma once

#include "tarvel/CompanionData.h"

TARVEL_COMPANION_EXPORT int32_t FGenerarGrafica(void* appWindow, const TarvelCompanionData* data, TarvelDataStatement* rows,
                                                const char16_t* program, const char16_t* user);
TARVEL_COMPANION_EXPORT int32_t FEditarGraficaDinamica(void* appWindow, const TarvelCompanionData* data,
                                                       const char16_t* program);
TARVEL_COMPANION_EXPORT int32_t FEliminarGraficaDinamica(void* appWindow, const TarvelCompanionData* data,
                                                         const char16_t* program);
TARVEL_COMPANION_EXPORT int32_t FAbrirGraficaDinamica(void* appWindow, const TarvelCompanionData* data, int16_t graph,
                                                      const char16_t* program, TarvelDataStatement* rows);

/* Creates a graph of the rows. */
typedef int32_t (*HwGenerarGraficaFunction)(void* appWindow, const TarvelCompanionData* data, TarvelDataStatement* rows,
                                            const char16_t* program, const char16_t* user);
/* Edits (renames, changes), or deletes, the saved dynamic graphs of the program. */
typedef int32_t (*HwEditarGraficaDinamicaFunction)(void* appWindow, const TarvelCompanionData* data, const char16_t* program);
typedef int32_t (*HwEliminarGraficaDinamicaFunction)(void* appWindow, const TarvelCompanionData* data, const char16_t* program);
/* Opens the saved dynamic graph with that number over the rows. */
typedef int32_t (*HwAbrirGraficaDinamicaFunction)(void* appWindow, const TarvelCompanionData* data, int16_t graph,
                                                  const char16_t* program, TarvelDataStatement* rows);
