/*
 * Walks two variants in parallel and reports the first place where they differ, as a text that
 * starts with a path such as list[2].name. The two functions call each other: the list version
 * hands each pair of items to the variant version, which returns to it for nested lists and
 * recurses itself for maps. An empty result means equal, so callers pass it on only when it holds
 * text.
 */
#include "VariantCompare.h"

#include <QDateTime>
#include <QVariantMap>
#include <cmath>

QString variantListDifference(const QVariantList& expected, const QVariantList& actual, const QString& path)
{
    // Sizes are compared first, so the loop can index both lists safely.
    if (expected.size() != actual.size())
        return QStringLiteral("%1: %2 items, expected %3").arg(path).arg(actual.size()).arg(expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const QString d = variantDifference(expected[i], actual[i], QStringLiteral("%1[%2]").arg(path).arg(i));
        if (!d.isEmpty())
            return d;
    }
    return {};
}

QString variantDifference(const QVariant& expected, const QVariant& actual, const QString& path)
{
    if (expected.isValid() != actual.isValid())
        return QStringLiteral("%1: validity differs").arg(path);
    if (!expected.isValid())
        return {};
    if (expected.typeId() != actual.typeId())
        return QStringLiteral("%1: type %2, expected %3").arg(path, QString::fromLatin1(actual.typeName()),
                                                              QString::fromLatin1(expected.typeName()));
    switch (expected.typeId()) {
    case QMetaType::QVariantList:
        return variantListDifference(expected.toList(), actual.toList(), path);
    case QMetaType::QVariantMap: {
        const QVariantMap e = expected.toMap(), a = actual.toMap();
        // Equal key lists guarantee that the lookup of each key in the other map below finds a
        // real entry.
        if (e.keys() != a.keys())
            return QStringLiteral("%1: keys differ").arg(path);
        for (auto it = e.cbegin(); it != e.cend(); ++it) {
            const QString d = variantDifference(it.value(), a.value(it.key()), path + u'.' + it.key());
            if (!d.isEmpty())
                return d;
        }
        return {};
    }
    case QMetaType::Double: {
        const double e = expected.toDouble(), a = actual.toDouble();
        // NaN is unequal to itself and -0.0 equals 0.0, so both need their own test. The 17 digits
        // in the message tell any two doubles apart.
        if ((std::isnan(e) && std::isnan(a)) || (e == a && std::signbit(e) == std::signbit(a)))
            return {};
        return QStringLiteral("%1: %2, expected %3").arg(path).arg(a, 0, 'g', 17).arg(e, 0, 'g', 17);
    }
    case QMetaType::QDateTime: {
        const QDateTime e = expected.toDateTime(), a = actual.toDateTime();
        // Date and time are compared by their parts, so a different time specification with the
        // same clock reading counts as equal.
        if (e.isValid() != a.isValid() || e.date() != a.date() || e.time() != a.time())
            return QStringLiteral("%1: %2, expected %3").arg(path, a.toString(Qt::ISODateWithMs), e.toString(Qt::ISODateWithMs));
        return {};
    }
    case QMetaType::Nullptr:
        return {};
    default:
        if (expected != actual)
            return QStringLiteral("%1: %2, expected %3").arg(path, actual.toString(), expected.toString());
        return {};
    }
}
