#pragma once
// The command line of tarvel-translation.
//
//   tarvel-translation --root /srv/tarvel/translation --listen 127.0.0.1:8092 --path /lexor
#include "appserver/http/HttpServerConfig.h"

#include <QCommandLineParser>
#include <QString>

struct LexorOptions {
    HttpServerConfig http;
    QString root;
    qint64 maxDefinitionBytes = qint64(16) * 1024 * 1024;

    static void declare(QCommandLineParser& parser);
    // False with error set when a value is malformed.
    bool read(const QCommandLineParser& parser, QString* error);
};
