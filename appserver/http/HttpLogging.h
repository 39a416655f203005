#pragma once
// The logging category of the HTTP transport ("tarvel.appserver.http").
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcHttp)
