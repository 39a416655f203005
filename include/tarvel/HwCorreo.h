/* HwCorreo: the suite's mail composer for the data of a program.
 *
 * FGenerarCorreo opens, modally, a composer over the rows the command text selects, read
 * through the module's data (tarvel/CompanionData.h, version 2: the sender's mailbox comes
 * from its `mailbox` call) with the provider "DtsPTemporal". The user picks the recipients
 * (the addresses of an e-mail column, or addresses typed), writes the subject and the body,
 * where "{FIELD}" is replaced by that field's value of each row, chooses one mail per row
 * or one mail to all, and may attach the rows as a CSV file (UTF-8; per row: that row, to
 * all: every row). "Enviar" sends through the suite's SMTP client with the workstation's
 * CORREO settings (Textos.ini), shows a progress window that can stop the sending, and
 * ends with a report of what was sent and what failed.
 *
 * appWindow: the application's main window (its QWidget*), or null.
 * data: the module's data for the call. program, user: the program and user codes.
 * password: the session's password; not used (the mailbox password comes from `mailbox`).
 * commandText: the main dataset's statement, as the provider runs it (a statement with
 * parameters fails with the provider's message).
 *
 * Results: 0 the composer was shown (whatever was sent); 1 no usable data table (null, too
 * small or older than version 2) or no application object; 3 the rows could not be read
 * (the provider's message is shown). Nothing is thrown.
 */
#pragma once

#include "tarvel/CompanionData.h"

TARVEL_COMPANION_EXPORT int32_t FGenerarCorreo(void* appWindow, const TarvelCompanionData* data, const char16_t* program,
                                               const char16_t* user, const char16_t* password,
                                               const char16_t* commandText);

typedef int32_t (*HwGenerarCorreoFunction)(void* appWindow, const TarvelCompanionData* data, const char16_t* program,
                                           const char16_t* user, const char16_t* password,
                                           const char16_t* commandText);
