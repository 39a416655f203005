#pragma once
// Logging categories of the application server core.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCore)     // tarvel.appserver.core
Q_DECLARE_LOGGING_CATEGORY(lcSql)      // tarvel.appserver.sql
Q_DECLARE_LOGGING_CATEGORY(lcAuth)     // tarvel.appserver.auth
Q_DECLARE_LOGGING_CATEGORY(lcResolver) // tarvel.appserver.resolver
