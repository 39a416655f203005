#pragma once
// The language definitions tarvel-translation serves, read from a folder:
//
//   ROOT/<language>/<PROGRAM>.json    the texts of one program (KBiZelcu.json)
//   ROOT/<language>/marco/*.json      the texts of the framework's windows, shared by every
//                                     program of that language (one file per window)
//
// <language> is the language identifier (GN_USUAR.COD_LANG, digits); program names are
// matched without regard to case. A program's definition is the framework files in name
// order followed by the program's own file, section by section ("texto", "campo",
// "etiqueta"), so a program's pair overrides the framework's (the last translation wins).
// Files are read at every request, so an edited definition is served at once.
// Safe to use from several threads.
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <stdexcept>

// A request for a language or program the folder does not hold, or a malformed name.
class LanguageStoreRefusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A definition that cannot be read or is not a language definition document.
class LanguageStoreFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LanguageStore {
public:
    LanguageStore(const QString& root, qint64 maxDefinitionBytes);

    QString root() const { return m_root; }

    // The merged definition document of a program in a language.
    QJsonObject definition(const QString& language, const QString& program) const;
    // The translation of each text from the "texto" pairs; a text not listed (or listed
    // with an empty translation) is given back as it is.
    QStringList translate(const QString& language, const QString& program, const QStringList& texts) const;
    // The pairs of one section as original, translation, original, translation, ...
    QStringList pairs(const QString& language, const QString& program, const QString& section) const;
    // The "texto" translation of a text in any definition of the language, or an empty
    // text when none lists it.
    QString lookUp(const QString& language, const QString& text) const;

private:
    QString languageFolder(const QString& language) const;
    QJsonObject readFile(const QString& path) const;

    QString m_root;
    qint64 m_maxDefinitionBytes;
};
