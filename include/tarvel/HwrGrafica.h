/* HwrGrafica: graphs of a dataset and the saved dynamic graphs of a program. */
#pragma once

#include "tarvel/Companion.h"

/* Creates a graph of the dataset. */
typedef int32_t (*HwGenerarGraficaFunction)(void* appWindow, void* connection, void* dataset, const char16_t* program,
                                            const char16_t* user);
/* Edits, or deletes, a saved dynamic graph of the program. */
typedef int32_t (*HwEditarGraficaDinamicaFunction)(void* appWindow, void* connection, const char16_t* program);
typedef int32_t (*HwEliminarGraficaDinamicaFunction)(void* appWindow, void* connection, const char16_t* program);
/* Opens the saved dynamic graph with that number over the dataset. */
typedef int32_t (*HwAbrirGraficaDinamicaFunction)(void* appWindow, void* connection, int16_t graph,
                                                  const char16_t* program, void* dataset);
