#pragma once
// The user functions the suite offers to report expressions, in the category "Funciones
// Tarvel" of the designer's function list:
//   ValorEscrito(pExValor)  the amount in words (MontoEscrito::EscribirMonto), any case.
// install() registers them (again only when missing); every window that runs or designs a report
// calls it first.
#include <QVariant>
#include <QVariantList>

namespace DynamicReportFunctions {

inline constexpr const char* kCategoria = "Funciones Tarvel";

void install();

// ValorEscrito with the report's arguments: a number (or a text holding one) in words; a
// null value prints nothing; anything else is an error naming the value.
QVariant valorEscrito(const QVariantList& args);

} // namespace DynamicReportFunctions
