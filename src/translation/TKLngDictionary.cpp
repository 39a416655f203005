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
}

const TKLanguage* TKLngDictionary::find(const QString& sourceText) const
{
    const QString key = keyOf(sourceText);
    if (key.isEmpty())
        return nullptr;
    const auto it = m_entries.constFind(key);
    return it == m_entries.constEnd() ? nullptr : &it.value();
}
