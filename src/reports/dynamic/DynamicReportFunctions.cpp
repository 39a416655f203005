/*
 * Offers the amount-in-words conversion to report expressions by registering it in the shared
 * function list.
 */
#include "reports/dynamic/DynamicReportFunctions.h"

#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "reports/ReportFunctions.h"
#include "reports/amount/MontoEscrito.h"

namespace DynamicReportFunctions {

QVariant valorEscrito(const QVariantList& args)
{
    if (args.size() != 1)
        throw Exception(QStringLiteral("ValorEscrito recibe un solo valor."));
    const QVariant& value = args.first();
    // Tested before the conversion, so a missing amount gives empty text and not the error below.
    if (var::isNullOrEmpty(value))
        return QString();
    bool ok = false;
    // Text is read in the C locale whatever the user's settings: "1234.5" converts, while
    // "1.234,5" is refused.
    const double amount = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("ValorEscrito: \"%1\" no es un valor numérico.").arg(value.toString()));
    return MontoEscrito::EscribirMonto(static_cast<long double>(amount));
}

void install()
{
    reports::ReportFunctions& functions = reports::ReportFunctions::instance();
    // Makes repeated calls harmless, since each window calls install() without knowing whether
    // another already did.
    if (functions.contains(QStringLiteral("ValorEscrito")))
        return;
    functions.add({QLatin1String(kCategoria), QStringLiteral("ValorEscrito"),
                   QStringLiteral("Function ValorEscrito(pExValor:Extended):string;"),
                   QStringLiteral("Convierte un valor numérico a Letras"), &valorEscrito});
}

} // namespace DynamicReportFunctions
