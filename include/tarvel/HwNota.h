/* HwNota: printing the notes of a record. */
#pragma once

#include "tarvel/Companion.h"

/* Prints the notes that the SQL text selects for the field value of the form. */
typedef int32_t (*HwImprimirNotaFunction)(void* appWindow, void* connection, const char16_t* user,
                                          const char16_t* formName, const char16_t* fieldName,
                                          const char16_t* fieldValue, const char16_t* alias, const char16_t* sql);
