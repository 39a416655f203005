#pragma once
// The SOAP 1.2 face of tarvel-docstore: reads a request (MTOM/XOP multipart or a plain
// SOAP envelope with base64 content), checks its header group and parameters, runs the
// operation on the store and writes the answer in the encoding the request came in.
// Malformed requests get a sender fault (HTTP 400), failures of the store a receiver
// fault (HTTP 500). Safe to call from several threads at once.
#include "appserver/http/HttpRequestHead.h"
#include "appserver/http/HttpResponse.h"

#include <QByteArray>

class DocStore;

class SoapEndpoint {
public:
    // maxFileBytes bounds one uploaded file.
    SoapEndpoint(DocStore& store, qint64 maxFileBytes);

    HttpResponse handle(const HttpRequestHead& head, const QByteArray& body);

private:
    DocStore& m_store;
    qint64 m_maxFileBytes;
};
