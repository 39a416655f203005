/* HwNota: printing the notes of a record.
 *
 * PImprimirNota prints the notes that the SQL text selects, through the module's data
 * (tarvel/CompanionData.h) and the provider "DtsPGnNotas". The statement's parameters are
 * bound from the scope given: USUA the user code, FORM the form name, CAMP the field name
 * and VALO the field value, each upper-cased, and FORM_EXAC the form name as given. The
 * print opens in a preview parented to appWindow, or goes to a PDF file: the one that
 * TARVEL_HWNOTA_PDF names, or one in the temporary folder on the offscreen platform or
 * without a QApplication.
 *
 * appWindow: the application's main window (its QWidget*), or null.
 * data: the module's data for the call; texts may be null.
 *
 * Results: 0 printed; 1 no usable data table (null, too small or of an earlier version) or
 * no application object; 2 the statement has a parameter the scope cannot give; 3 the
 * provider failed (the statement could not be prepared, bound or run); 4 the print itself
 * failed. A failure other than 1 is reported on the standard error stream with the
 * provider's message.
 */
#pragma once

#include "tarvel/CompanionData.h"

TARVEL_COMPANION_EXPORT int32_t PImprimirNota(void* appWindow, const TarvelCompanionData* data, const char16_t* user,
                                              const char16_t* formName, const char16_t* fieldName,
                                              const char16_t* fieldValue, const char16_t* alias, const char16_t* sql);

typedef int32_t (*HwImprimirNotaFunction)(void* appWindow, const TarvelCompanionData* data, const char16_t* user,
                                          const char16_t* formName, const char16_t* fieldName,
                                          const char16_t* fieldValue, const char16_t* alias, const char16_t* sql);
