/*
 * Cuts a suite filter at each '|' into pairs of description and masks, then writes each pair in
 * Qt's form.
 */
#include "platform/core/FileFilter.h"

QList<FileFilter::Entry> FileFilter::parse(const QString& suiteFilter)
{
    QList<Entry> out;
    const QStringList parts = suiteFilter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        Entry e;
        e.description = parts.at(i).trimmed();
        for (const QString& mask : parts.at(i + 1).split(QLatin1Char(';')))
            if (!mask.trimmed().isEmpty())
                e.masks << mask.trimmed();
        // A pair with only blank masks is dropped, so the result can be shorter than the input.
        if (e.masks.isEmpty())
            continue;
        // The masks stand in for a blank description: "|*.a;*.b" ends up as "*.a;*.b (*.a *.b)".
        if (e.description.isEmpty())
            e.description = e.masks.join(QLatin1Char(';'));
        out << e;
    }
    return out;
}

QStringList FileFilter::toQtFilters(const QString& suiteFilter)
{
    QStringList out;
    for (const Entry& e : parse(suiteFilter)) {
        // Qt reads the patterns from the last parentheses, separated by blanks.
        out << e.description + QStringLiteral(" (") + e.masks.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}
