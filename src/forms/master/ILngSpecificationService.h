#pragma once
// The translation service as the ancestor form uses it: its specification operation gives
// the language document of a program for a language. By default the form asks the suite's
// service through its SOAP client (TLEXORClientObject); a test may install another factory
// of clients (one per service address); with none, programs keep their built-in texts.
//
//     TFrmCliAncestro::setLanguageServiceFactory([](const QString& url) {
//         return std::make_unique<MyClient>(url);
//     });
#include <QVariantList>

class ILngSpecificationService {
public:
    virtual ~ILngSpecificationService() = default;
    // input: [language identifier, program code]. Returns 0 on success, with the
    // language document (JSON text) as output element 0.
    virtual int specification(const QVariantList& input, QVariantList& output) = 0;
};
