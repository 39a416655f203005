#pragma once
// The command line of tarvel-docstore.
//
//   tarvel-docstore --root /srv/tarvel/docstore --listen 127.0.0.1:8091 --path /documentos
//   tarvel-docstore --root ./store --suite-db sqlite:$HOME/.local/share/tarvel/data/tarvel.db
//   tarvel-docstore --root ./store --suite-db "host=db dbname=tarvel user=docstore" --suite-schema tarvel
#include "appserver/http/HttpServerConfig.h"

#include <QCommandLineParser>
#include <QString>

struct DocStoreOptions {
    HttpServerConfig http;
    QString root;
    QString suiteDatabase;
    // PostgreSQL schema of the suite tables (search_path); empty: the role's default.
    QString suiteSchema;
    QString stampUser = QStringLiteral("DOCSTORE");
    qint64 maxFileBytes = qint64(100) * 1024 * 1024;

    static void declare(QCommandLineParser& parser);
    // False with error set when a value is malformed.
    bool read(const QCommandLineParser& parser, QString* error);
};
