#pragma once
// The command line the suite's reference services share: where a service listens, the HTTP
// path it answers on, the folder it works in and its worker threads, each with its default,
// its check and its message. A service declares its own options between these and reads
// them with readBounded.
//
//   const ServiceOptions common{8092, QStringLiteral("/lexor"), QStringLiteral("translation"),
//                               QStringLiteral("Folder of the language definitions (...)."), 2, 64};
//   common.declare(parser, description, {QCommandLineOption{...}});
//   if (!common.read(parser, &http, &root, &error)) ...
#include "appserver/http/HttpServerConfig.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>

struct ServiceOptions {
    quint16 port = 0;
    QString path;
    // The folder's default: this name under the user's data folder's "tarvel".
    QString folderName;
    QString folderHelp;
    int workers = 1;
    int maxWorkers = 1;

    // Help, version, --listen, --path and --root, then the service's own options, then
    // --workers.
    void declare(QCommandLineParser& parser, const QString& description, const QList<QCommandLineOption>& own) const;
    // The address, path and workers into http (its other settings untouched) and the folder
    // into root; false with error set when one is malformed.
    bool read(const QCommandLineParser& parser, HttpServerConfig* http, QString* root, QString* error) const;
    // A whole number from min to max when the option is given (value untouched otherwise);
    // false with "--NAME takes MIN to MAX, not 'TEXT'".
    static bool readBounded(const QCommandLineParser& parser, const QString& name, qint64 min, qint64 max, qint64* value,
                            QString* error);
};
