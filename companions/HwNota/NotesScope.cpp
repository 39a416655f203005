/*
 * Answers the named parameters of a notes statement from the scope, upper-cased except for
 * FORM_EXAC, which keeps the form name's case.
 */
#include "companions/HwNota/NotesScope.h"

// For an unknown name, out is left untouched.
bool NotesScope::parameterValue(const QString& name, QString* out) const
{
    const QString n = name.toUpper();
    if (n == QLatin1String("USUA"))
        *out = user.toUpper();
    else if (n == QLatin1String("FORM"))
        *out = form.toUpper();
    else if (n == QLatin1String("FORM_EXAC"))
        *out = form;
    else if (n == QLatin1String("CAMP"))
        *out = field.toUpper();
    else if (n == QLatin1String("VALO"))
        *out = value.toUpper();
    else
        return false;
    return true;
}
