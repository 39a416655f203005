#pragma once
// The client of the suite's translation service (GN_WEBSE row of type "EML"). One object
// per use; each call sends one SOAP 1.1 request to the address, waits for the answer in a
// local event loop (user input excluded) and gives it back. Calls never throw: a failure
// (no connection, HTTP error, SOAP fault, an answer that cannot be read or is too large,
// no answer within the timeout) is result 1 with the reason in pStError, in English.
//
//     TLEXORClientObject client(url);                  // empty: lexor::kDefaultAddress
//     QVariantList out; QString error;
//     if (client.Especificacion({languageId, programCode}, out, error) == 0)
//         lngDefi->setJsonText(out.value(0).toString());   // empty when the service has none
//
//     client.Traducir({u"Nombre"_s, 2}, out, error);  // the service's own result and texts
//
// The calls block the calling thread, which must be able to run an event loop.
#include <QString>
#include <QVariantList>

class TLEXORClientObject {
public:
    explicit TLEXORClientObject(const QString& url = {});

    // The service address.
    QString FURL;
    // A call is given up when no byte moves for this long, or when it lasts three times
    // as long in all.
    int TimeoutMs = 8000;
    // Larger answers are refused (a language definition is a few hundred KiB).
    qint64 MaxAnswerBytes = qint64(64) << 20;

    // pDataIN = [language identifier, program code]; pDataOUT = [the definition (JSON
    // text), or empty when the service's exit code is not 0]. 0, or 1 on an error.
    int Especificacion(const QVariantList& pDataIN, QVariantList& pDataOUT, QString& pStError);
    // The service's result with its pDataOUT and pStError; 1 on an error of the call.
    int Traducir(const QVariantList& pDataIN, QVariantList& pDataOUT, QString& pStError);
    int Diccionario(const QVariantList& pDataIN, QVariantList& pDataOUT, QString& pStError);

    // TranslateByAPI: the answer's ExitCode and Especification (the translated text).
    struct TServiceResponse {
        bool ok = false; // false: the call failed, error says why
        int ExitCode = 0;
        QString Especification;
        QString error;
    };
    TServiceResponse TranslateByAPI(const QString& text, const QString& source, const QString& target);

    // The address a call goes to: FURL, or the default.
    QString address() const;
};
