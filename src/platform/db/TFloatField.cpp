/*
 * Formats a float by the first rule that applies: the mode's pattern, the currency format, then
 * general digits.
 */
#include "platform/db/TFloatField.h"

#include "platform/db/NumberFormat.h"

QString TFloatField::formatValue(const QVariant& typed, TextMode mode) const
{
    const FormatSettings& fs = FormatSettings::current();
    const QString pattern = mode == TextMode::Display ? displayFormat() : mode == TextMode::Edit ? editFormat() : QString();
    // A pattern wins over currency(); Plain mode has none and ends at general().
    if (!pattern.isEmpty())
        return NumberFormat::format(pattern, typed.toDouble(), fs);
    if (mode == TextMode::Display && m_currency)
        return NumberFormat::currency(typed.toDouble(), fs);
    return NumberFormat::general(typed.toDouble(), fs, m_precision);
}
