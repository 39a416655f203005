/*
 * Sets up the program's translations and number formats in one call.
 */
#include "platform/ui/SessionLocale.h"

#include "platform/core/Translations.h"
#include "platform/db/FormatSettings.h"

void SessionLocale::install()
{
    Translations::install();
    FormatSettings::useWorkstationNumbers();
}
