// tarvel-docstore: the reference document service, served over HTTP until SIGTERM or SIGINT.
#include "appserver/http/HttpServer.h"
#include "appserver/http/ServiceProgram.h"
#include "services/docstore/DocStore.h"
#include "services/docstore/DocStoreOptions.h"
#include "services/docstore/SoapEndpoint.h"

// Exits with 2 when the options cannot be read, 1 when the store cannot be opened, and otherwise
// with whatever serve() returns.
int main(int argc, char** argv)
{
    ServiceProgram program(argc, argv, QStringLiteral("tarvel-docstore"), QStringLiteral(TARVEL_VERSION));
    DocStoreOptions options;
    if (!program.readOptions(options))
        return 2;

    DocStore store(options.root, options.suiteDatabase, options.stampUser, options.suiteSchema);
    try {
        store.open();
    } catch (const std::exception& e) {
        program.fail(QString::fromUtf8(e.what()));
        return 1;
    }
    // The endpoint keeps a reference to the store and the handler one to the endpoint, so the
    // declaration order matters: locals are destroyed in reverse, the server first and the store
    // last.
    SoapEndpoint endpoint(store, options.maxFileBytes);
    HttpServer server(options.http, HttpServer::RequestHandler([&endpoint](const HttpRequestHead& head, const QByteArray& body,
                                                                           const HttpPeer&) { return endpoint.handle(head, body); }));
    return program.serve(server, options.http.rpcPath, QStringLiteral("files in %1").arg(store.root()));
}
