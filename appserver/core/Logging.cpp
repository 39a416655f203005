/*
 * Defines the logging categories: core and auth start at info level, SQL and resolver at warnings.
 */
#include "appserver/core/Logging.h"

Q_LOGGING_CATEGORY(lcCore, "tarvel.appserver.core", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSql, "tarvel.appserver.sql", QtWarningMsg)
Q_LOGGING_CATEGORY(lcAuth, "tarvel.appserver.auth", QtInfoMsg)
Q_LOGGING_CATEGORY(lcResolver, "tarvel.appserver.resolver", QtWarningMsg)
