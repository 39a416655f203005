#pragma once
// The in-process application server of protocol "LOCAL": the server core on the embedded
// SQLite database ($TARVEL_HOME/data/tarvel.db, created with the demo data on first use),
// reached through the same wire messages as a remote server (its data packets handed over
// without their wire form, LocalAppServer::inProcessTransport). This is the one client
// target that links the server core; a program that offers "LOCAL" calls install() once.
//
//     TInProcessServer::install();          // at start-up
//     AppServerPtr s = TInProcessServer::create();
#include "platform/remote/IAppServer.h"

#include <QString>

class TInProcessServer {
public:
    // Makes InProcessServer::create() (and so the local component) serve "LOCAL" here.
    static void install();
    // A connection to the server core of a database file (path empty: the embedded
    // database). Connections to one file share one core while any of them lives.
    static AppServerPtr create(const QString& path = {});
};
