#pragma once
// The names of the document service's SOAP contract, shared by the client and the
// reference service (tarvel-docstore).
#include <QLatin1StringView>
#include <QString>

namespace docservice {

inline constexpr QLatin1StringView kSoapNamespace{"http://www.w3.org/2003/05/soap-envelope"};
// The service's own namespace: request elements, header elements, answer wrappers.
inline constexpr QLatin1StringView kServiceNamespace{"Vexmoor.MTOM.Documentation"};
// Where the answer elements and the answer record T_SALIDA live.
inline constexpr QLatin1StringView kDataContractNamespace{"http://schemas.datacontract.org/2004/07/MTOMServiceManager"};
inline constexpr QLatin1StringView kXopNamespace{"http://www.w3.org/2004/08/xop/include"};
inline constexpr QLatin1StringView kInterface{"IMTOMServiceManager"};
// The address used when none is configured.
inline constexpr QLatin1StringView kDefaultAddress{"http://localhost:61887/SMTOMServiceManager.svc"};

// The operations the client sends (service names).
inline constexpr QLatin1StringView kIsServiceOnline{"IsServiceOnline"};
inline constexpr QLatin1StringView kViewListOfAttachments{"ViewListOfAttachments"};
inline constexpr QLatin1StringView kLoadFileOnNativeStorage{"LoadFileOnNativeStorageBrisol"};
inline constexpr QLatin1StringView kGetFileFromNativeStorage{"GetFileFromNativeStorage"};
inline constexpr QLatin1StringView kDropFileOnNativeStorage{"DropFileOnNativeStorage"};
inline constexpr QLatin1StringView kDropAllFilesOnNativeStorage{"DropAllFilesOnNativeStorage"};
// The one parameter of the upload.
inline constexpr QLatin1StringView kFileParameter{"P_ObjectFileSOAP"};

// The SOAP action of an operation: "Vexmoor.MTOM.Documentation/IMTOMServiceManager/<name>".
inline QString soapAction(QLatin1StringView operation)
{
    return QString(kServiceNamespace) + u'/' + QString(kInterface) + u'/' + QString(operation);
}

} // namespace docservice
