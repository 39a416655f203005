#include "translation/TKLngDictionary.h"

QString TKLngDictionary::keyOf(const QString& sourceText)
{
    return sourceText.trimmed().toUpper();
}

void TKLngDictionary::add(const QString& original, const QString& translated)
{
    const QString key = keyOf(original);
    // A pair without a translation would blank the text: the source text stays.
    const QString text = translated.trimmed();
    if (key.isEmpty() || text.isEmpty())
        return;
    m_entries.insert(key, TKLanguage{text});
    static const QRegularExpression marker(QStringLiteral("%([1-9])"));
    if (!key.contains(marker))
        return;
    // Blanks inside a text put together at run time vary; any run of them matches any other,
    // but never none ("%1 de %2" is no pattern of "Identificación"), and a marker stands for
    // some text. A marker opening the pattern stands for a number: texts put together that
    // way begin with a count ("%1 registros", "%1 de %2"), while a text beginning with a word
    // is a fixed phrase ("Tipo de gráfica:") that needs its own pair.
    Pattern p;
    QString regex;
    qsizetype at = 0;
    for (auto it = marker.globalMatch(key); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const bool opening = m.capturedStart() == 0;
        regex += QRegularExpression::escape(key.mid(at, m.capturedStart() - at))
            + (opening ? QStringLiteral("([-+]?\\d[\\d.,]*)") : QStringLiteral("(.+?)"));
        p.markers << m.captured(1).toInt();
        at = m.capturedEnd();
    }
    regex += QRegularExpression::escape(key.mid(at));
    regex.replace(QStringLiteral("\\ "), QStringLiteral(" "));
    static const QRegularExpression blanks(QStringLiteral(" +"));
    regex.replace(blanks, QStringLiteral("\\s+"));
    p.source = QRegularExpression(QRegularExpression::anchoredPattern(regex),
                                  QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    p.translation = text;
    for (qsizetype i = 0; i < m_patterns.size(); ++i)
        if (m_patterns[i].source.pattern() == p.source.pattern()) {
            m_patterns[i] = p;
            return;
        }
    m_patterns << p;
}

std::optional<QString> TKLngDictionary::translate(const QString& text) const
{
    if (const TKLanguage* found = find(text))
        return found->TRA_DUCC;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (const Pattern& p : m_patterns) {
        const QRegularExpressionMatch m = p.source.match(trimmed);
        if (!m.hasMatch())
            continue;
        QString out = p.translation;
        // Markers are replaced from the highest, so %1 never eats the start of %10-like text.
        for (int n = 9; n >= 1; --n) {
            const qsizetype group = p.markers.indexOf(n);
            if (group >= 0)
                out.replace(QLatin1Char('%') + QString::number(n), m.captured(int(group) + 1));
        }
        return out;
    }
    return std::nullopt;
}

const TKLanguage* TKLngDictionary::find(const QString& sourceText) const
{
    const QString key = keyOf(sourceText);
    if (key.isEmpty())
        return nullptr;
    const auto it = m_entries.constFind(key);
    return it == m_entries.constEnd() ? nullptr : &it.value();
}
