// tarvel-translation: the reference translation service, served over HTTP until SIGTERM or SIGINT.
#include "appserver/http/HttpServer.h"
#include "appserver/http/ServiceProgram.h"
#include "services/translation/LanguageStore.h"
#include "services/translation/LexorEndpoint.h"
#include "services/translation/LexorOptions.h"

#include <QFileInfo>

int main(int argc, char** argv)
{
    ServiceProgram program(argc, argv, QStringLiteral("tarvel-translation"), QStringLiteral(TARVEL_VERSION));
    LexorOptions options;
    // Exit code 2 means the options gave nothing to run with; 1, below, means the definitions
    // folder is missing.
    if (!program.readOptions(options))
        return 2;

    // The order of these locals matters: the endpoint keeps a reference to the store and the
    // handler one to the endpoint. Destruction runs in reverse, so the server goes first and
    // neither reference outlives its object.
    LanguageStore store(options.root, options.maxDefinitionBytes);
    if (!QFileInfo(store.root()).isDir()) {
        program.fail(QStringLiteral("the definitions folder %1 does not exist").arg(store.root()));
        return 1;
    }
    LexorEndpoint endpoint(store);
    // The peer is dropped because the endpoint answers from head and body alone.
    HttpServer server(options.http, HttpServer::RequestHandler([&endpoint](const HttpRequestHead& head, const QByteArray& body,
                                                                           const HttpPeer&) { return endpoint.handle(head, body); }));
    return program.serve(server, options.http.rpcPath, QStringLiteral("definitions in %1").arg(store.root()));
}
