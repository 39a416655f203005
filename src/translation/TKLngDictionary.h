#pragma once
// Source text -> translation. Keys are the source texts trimmed and upper-cased, so a
// caption that differs from the listed text only in case or surrounding blanks still
// finds it; a source text added twice keeps the last translation.
//
//     TKLngDictionary d;
//     d.add(" Nombre ", "Name ");
//     d.find("NOMBRE")->TRA_DUCC;   // "Name"
//
// A source text with the markers %1 ... %9 is a pattern for texts put together at run time:
// each marker stands for any text, which the translation repeats where it names the same
// marker. It is used only when no source text matches exactly.
//
//     d.add("Motor :%1 Base :%2", "Engine: %1 Database: %2");
//     d.translate("Motor :PG Base :tarvel");   // "Engine: PG Database: tarvel"
#include "translation/TKLanguage.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <optional>

class TKLngDictionary {
public:
    static QString keyOf(const QString& sourceText);

    // Both texts are trimmed. A blank source text is not a key: an empty caption is never
    // meant to be translated; a blank translation is left out, so the source text stays.
    void add(const QString& original, const QString& translated);
    // The entry for a source text, or nullptr. Patterns are not looked at.
    const TKLanguage* find(const QString& sourceText) const;
    // The translation of a text: an exact entry, else the first pattern that matches it
    // whole; nothing when neither does.
    std::optional<QString> translate(const QString& text) const;

    bool isEmpty() const { return m_entries.isEmpty(); }
    int count() const { return int(m_entries.size()); }
    void clear()
    {
        m_entries.clear();
        m_patterns.clear();
    }

private:
    struct Pattern {
        QRegularExpression source;
        QList<int> markers; // the marker each group captures
        QString translation;
    };
    QHash<QString, TKLanguage> m_entries;
    QList<Pattern> m_patterns;
};
