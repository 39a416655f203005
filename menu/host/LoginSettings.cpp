/*
 * Builds the demo login; address stays empty because LOCAL needs no host.
 */
#include "menu/host/LoginSettings.h"

LoginSettings LoginSettings::demo()
{
    LoginSettings s;
    s.protocol = QStringLiteral("LOCAL");
    s.user = QStringLiteral("TARVEL");
    s.password = QStringLiteral("tarvel");
    s.company = QStringLiteral("1");
    return s;
}
