/*
 * Sets TZ to the system zone file, unless TZ already has a value or that file is missing.
 */
#include "platform/core/LocalTimeZone.h"

#include <QFileInfo>
#include <QtGlobal>
#include <ctime>

namespace localtimezone {

bool pin()
{
    if (!qEnvironmentVariableIsEmpty("TZ"))
        return false;
    if (!QFileInfo::exists(QStringLiteral("/etc/localtime")))
        return false;
    qputenv("TZ", ":/etc/localtime");
    tzset();
    return true;
}

} // namespace localtimezone
