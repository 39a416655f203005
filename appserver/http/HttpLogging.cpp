/*
 * Defines the transport's logging category, with debug messages off by default.
 */
#include "appserver/http/HttpLogging.h"

Q_LOGGING_CATEGORY(lcHttp, "tarvel.appserver.http", QtInfoMsg)
