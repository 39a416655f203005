#pragma once
// Source text -> translation. Keys are the source texts trimmed and upper-cased, so a
// caption that differs from the listed text only in case or surrounding blanks still
// finds it; a source text added twice keeps the last translation.
//
//     TKLngDictionary d;
//     d.add(" Nombre ", "Name ");
//     d.find("NOMBRE")->TRA_DUCC;   // "Name"
#include "translation/TKLanguage.h"

#include <QHash>
#include <QString>

class TKLngDictionary {
public:
    static QString keyOf(const QString& sourceText);

    // Both texts are trimmed. A blank source text is not a key: an empty caption is never
    // meant to be translated; a blank translation is left out, so the source text stays.
    void add(const QString& original, const QString& translated);
    // The entry for a source text, or nullptr.
    const TKLanguage* find(const QString& sourceText) const;

    bool isEmpty() const { return m_entries.isEmpty(); }
    int count() const { return int(m_entries.size()); }
    void clear() { m_entries.clear(); }

private:
    QHash<QString, TKLanguage> m_entries;
};
