/*
 * Splits a boolean field's display text into a true and a false part, which parsing matches by
 * prefix and formatting returns whole.
 */
#include "platform/db/TBooleanField.h"

void TBooleanField::setDisplayValues(const QString& values)
{
    m_displayValues = values;
    const qsizetype semi = values.indexOf(QLatin1Char(';'));
    // Without a semicolon the whole text stands for true and false gets an empty text, which
    // parseText skips.
    m_true = semi < 0 ? values : values.left(semi);
    m_false = semi < 0 ? QString() : values.mid(semi + 1);
}

QVariant TBooleanField::parseText(const QString& text) const
{
    // The false text is tried first, as the classic field does.
    if (!m_false.isEmpty() && m_false.startsWith(text, Qt::CaseInsensitive))
        return QVariant(false);
    if (!m_true.isEmpty() && m_true.startsWith(text, Qt::CaseInsensitive))
        return QVariant(true);
    invalidValue(ValueKind::Boolean, text);
}

QString TBooleanField::formatValue(const QVariant& typed, TextMode) const { return typed.toBool() ? m_true : m_false; }
