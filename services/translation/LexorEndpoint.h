#pragma once
// The SOAP 1.1 face of tarvel-translation (interface IKWsLexor): reads a request, runs its
// operation on the language store and writes the answer. A malformed request, an unknown
// operation, language or program gets a client fault (HTTP 500, faultcode s:Client); a
// definition that cannot be served a server fault (s:Server). Safe to call from several
// threads at once.
#include "appserver/http/HttpRequestHead.h"
#include "appserver/http/HttpResponse.h"

#include <QByteArray>

class LanguageStore;

class LexorEndpoint {
public:
    explicit LexorEndpoint(const LanguageStore& store);

    HttpResponse handle(const HttpRequestHead& head, const QByteArray& body);

private:
    const LanguageStore& m_store;
};
