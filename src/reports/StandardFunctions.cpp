/*
 * Registers the text, number and choice functions that report expressions can call. Each entry
 * carries a category, a name, a signature and a description for people, plus a lambda that
 * receives the arguments as variants. The lambdas first check the argument count, then convert
 * each value with QVariant, and signal misuse by throwing Exception. Registration happens once per
 * process, however often it is requested.
 */
#include "reports/StandardFunctions.h"

#include "platform/core/Exception.h"
#include "reports/ReportFunctions.h"

#include <QLocale>
#include <cmath>
#include <mutex>

namespace reports {
namespace {

// Called first in each function, so that the at() calls after it stay within the list. Extra
// values are refused as well as missing ones.
void needArgs(const QString& name, const QVariantList& args, int n)
{
    if (args.size() != n)
        throw Exception(QStringLiteral("%1 espera %2 valores y recibió %3.").arg(name).arg(n).arg(args.size()));
}

// "#,##0.00": thousands separated when the format has a comma, as many decimals as the
// format has figures after its point.
QString formatFloat(const QString& format, double value)
{
    // Refused up front, since infinities and NaN have no digits to group or round.
    if (std::isnan(value) || std::isinf(value))
        throw Exception(QStringLiteral("FormatFloat no da formato a un valor que no es un número."));
    const qsizetype point = format.indexOf(u'.');
    int decimals = 0;
    // Counting stops at the first character that is neither 0 nor #, so "0.00 %" gives 2 decimals.
    // Both characters count alike, and a format without a point gives 0.
    if (point >= 0)
        for (qsizetype i = point + 1; i < format.size() && (format.at(i) == u'0' || format.at(i) == u'#'); ++i)
            ++decimals;
    // The locale is fixed so that output does not depend on the machine's settings: with
    // "#,##0.00", 1234567.5 prints as 1.234.567,50. The comma and point in the format are only
    // markers, not the characters printed.
    QLocale locale(QLocale::Spanish, QLocale::Colombia);
    if (!format.contains(u','))
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

}  // namespace

void registerStandardFunctions()
{
    // Concurrent first callers wait until the registration is complete. If it throws, the flag
    // stays unset and the next call tries again.
    static std::once_flag once;
    std::call_once(once, [] {
        ReportFunctions& f = ReportFunctions::instance();
        const QString text = QStringLiteral("Texto");
        const QString numbers = QStringLiteral("Números");
        const QString other = QStringLiteral("Otras");
        f.add({text, QStringLiteral("UpperCase"), QStringLiteral("Function UpperCase(s: String): String;"),
               QStringLiteral("Convierte un texto a mayúsculas"), [](const QVariantList& a) -> QVariant {
                   needArgs(QStringLiteral("UpperCase"), a, 1);
                   return a.at(0).toString().toUpper();
               }});
        f.add({text, QStringLiteral("LowerCase"), QStringLiteral("Function LowerCase(s: String): String;"),
               QStringLiteral("Convierte un texto a minúsculas"), [](const QVariantList& a) -> QVariant {
                   needArgs(QStringLiteral("LowerCase"), a, 1);
                   return a.at(0).toString().toLower();
               }});
        f.add({text, QStringLiteral("Trim"), QStringLiteral("Function Trim(s: String): String;"),
               QStringLiteral("Quita los espacios de los extremos"), [](const QVariantList& a) -> QVariant {
                   needArgs(QStringLiteral("Trim"), a, 1);
                   return a.at(0).toString().trimmed();
               }});
        f.add({text, QStringLiteral("Copy"), QStringLiteral("Function Copy(s: String; Desde, Cuantos: Integer): String;"),
               QStringLiteral("Parte de un texto, desde la posición 1"), [](const QVariantList& a) -> QVariant {
                   needArgs(QStringLiteral("Copy"), a, 3);
                   // Positions count from 1 while mid counts from 0. A start below 1 is raised to
                   // 1, so Copy('abcdef', 0, 2) gives "ab".
                   const int from = std::max(1, a.at(1).toInt());
                   // The count is raised to at least 0 because mid takes a negative length as "up
                   // to the end". Past the end of the text the result is simply shorter or empty.
                   return a.at(0).toString().mid(from - 1, std::max(0, a.at(2).toInt()));
               }});
        f.add({text, QStringLiteral("Length"), QStringLiteral("Function Length(s: String): Integer;"),
               QStringLiteral("Número de caracteres de un texto"), [](const QVariantList& a) -> QVariant {
                   needArgs(QStringLiteral("Length"), a, 1);
                   // Counts UTF-16 units, so a character outside the basic plane counts as 2.
                   return int(a.at(0).toString().size());
               }});
        f.add({numbers, QStringLiteral("Round"), QStringLiteral("Function Round(x: Extended): Int64;"),
               QStringLiteral("Redondea al entero más cercano"), [](const QVariantList& a) -> QVariant {
                   needArgs(QStringLiteral("Round"), a, 1);
                   // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The result goes back
                   // as a double, the number type of JavaScript.
                   return double(std::llround(a.at(0).toDouble()));
               }});
        f.add({numbers, QStringLiteral("FormatFloat"), QStringLiteral("Function FormatFloat(Formato: String; x: Extended): String;"),
               QStringLiteral("Número con separador de miles y decimales, p. ej. '#,##0.00'"),
               [](const QVariantList& a) -> QVariant {
                   needArgs(QStringLiteral("FormatFloat"), a, 2);
                   return formatFloat(a.at(0).toString(), a.at(1).toDouble());
               }});
        f.add({other, QStringLiteral("IIF"), QStringLiteral("Function IIF(Condicion: Boolean; SiVerdad, SiFalso: Variant): Variant;"),
               QStringLiteral("Un valor u otro según la condición"), [](const QVariantList& a) -> QVariant {
                   needArgs(QStringLiteral("IIF"), a, 3);
                   // Both alternatives arrive already evaluated, so an error in the one not chosen
                   // still stops the expression.
                   return a.at(0).toBool() ? a.at(1) : a.at(2);
               }});
    });
}

}  // namespace reports
