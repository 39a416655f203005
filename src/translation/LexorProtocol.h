#pragma once
// The names of the translation service's SOAP contract (service SKWsLexor, interface
// IKWsLexor, port BasicHttpBinding_IKWsLexor): SOAP 1.1, document/literal, UTF-8. Each
// operation's body element is its wrapper ("parameters"), in the service namespace; the
// answer is <operation>Response holding the fields in the order given below.
//
//   Translate                     pDataIN                -> TranslateResult, pDataOUT, pStError
//   Diccionario                   pDataIN                -> DiccionarioResult, pDataOUT, pStError
//   GetEspecificactionByLenguage  LangId, ProgramId      -> GetEspecificactionByLenguageResult (TServiceResponse)
//   TranslateByAPI                Text, Source, Target   -> TranslateByAPIResult (TServiceResponse)
//
// pDataIN and pDataOUT are ArrayOfanyType: items named "anyType" in the serialization-arrays
// namespace, each typed with xsi:type (xsd:string, xsd:int, ...) or xsi:nil. TServiceResponse
// holds Especification (text) and ExitCode (integer) in the data-contract namespace.
#include <QLatin1StringView>
#include <QString>

namespace lexor {

inline constexpr QLatin1StringView kSoapNamespace{"http://schemas.xmlsoap.org/soap/envelope/"};
// The service's target namespace: operation wrappers and their fields.
inline constexpr QLatin1StringView kServiceNamespace{"http://tarvel.localhost/lexor/"};
// Where TServiceResponse's fields live.
inline constexpr QLatin1StringView kDataContractNamespace{"http://schemas.datacontract.org/2004/07/Lexor.Common"};
inline constexpr QLatin1StringView kArraysNamespace{"http://schemas.microsoft.com/2003/10/Serialization/Arrays"};
inline constexpr QLatin1StringView kXsiNamespace{"http://www.w3.org/2001/XMLSchema-instance"};
inline constexpr QLatin1StringView kXsdNamespace{"http://www.w3.org/2001/XMLSchema"};
inline constexpr QLatin1StringView kInterface{"IKWsLexor"};
// The address used when none is configured: tarvel-translation on this machine.
inline constexpr QLatin1StringView kDefaultAddress{"http://127.0.0.1:8092/lexor"};

inline constexpr QLatin1StringView kTranslate{"Translate"};
inline constexpr QLatin1StringView kDiccionario{"Diccionario"};
inline constexpr QLatin1StringView kGetEspecificaction{"GetEspecificactionByLenguage"};
inline constexpr QLatin1StringView kTranslateByAPI{"TranslateByAPI"};

// "<target namespace>IKWsLexor/<operation>".
inline QString soapAction(QLatin1StringView operation)
{
    return QString(kServiceNamespace) + QString(kInterface) + u'/' + QString(operation);
}

} // namespace lexor
