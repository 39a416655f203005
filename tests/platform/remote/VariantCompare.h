#pragma once
// Exact comparison of variants for wire tests: the type must match as well as the
// value (QVariant's own == converts between numeric kinds), recursively for arrays and maps.
#include <QVariant>
#include <QString>

// Empty when equal, otherwise where and how they differ.
QString variantDifference(const QVariant& expected, const QVariant& actual, const QString& path = QStringLiteral("value"));
QString variantListDifference(const QVariantList& expected, const QVariantList& actual, const QString& path = QStringLiteral("list"));
