/*
 * Builds a program's translations from JSON files on disk and answers look-ups in them.
 * languageFolder() and definition() turn the caller's language and program into paths, readFile()
 * loads and checks each file, and definition() joins their pairs into one document, from which
 * translate(), pairs() and lookUp() all start. Nothing read is kept between calls; the only state
 * is the root folder and the size limit. A bad request is thrown as LanguageStoreRefusal, a bad
 * file as LanguageStoreFailure.
 */
#include "services/translation/LanguageStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

// definition() indexes this list in step with its array of 3, and pairs() names the same sections,
// so a new one has to be added in all three places.
const char* const kSections[] = {"texto", "campo", "etiqueta"};

// Stored originals and the texts looked up must both pass through here to match: " Guardar " and
// "GUARDAR" give the same key.
QString key(const QString& text)
{
    return text.trimmed().toUpper();
}

// The "texto" pairs as a dictionary (key: trimmed, upper-cased source); pairs with an empty
// translation are left out.
QHash<QString, QString> textDictionary(const QJsonObject& document)
{
    QHash<QString, QString> out;
    for (const QJsonValue& pair : document.value(QLatin1String("texto")).toObject().value(QLatin1String("traducciones")).toArray()) {
        const QJsonObject o = pair.toObject();
        const QString translated = o.value(QLatin1String("traducido")).toString().trimmed();
        const QString original = key(o.value(QLatin1String("original")).toString());
        // A later pair replaces an earlier one with the same key, which is how a program's text
        // wins over the framework's. An empty translation is skipped, so it leaves the earlier one
        // in force.
        if (!original.isEmpty() && !translated.isEmpty())
            out.insert(original, translated);
    }
    return out;
}

} // namespace

LanguageStore::LanguageStore(const QString& root, qint64 maxDefinitionBytes)
    : m_root(QDir(root).absolutePath()), m_maxDefinitionBytes(maxDefinitionBytes)
{
}

QString LanguageStore::languageFolder(const QString& language) const
{
    // Allowing digits only keeps separators and dots out of the path built below, and nine of them
    // fit toLongLong() without overflow.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    const QString id = language.trimmed();
    if (!digits.match(id).hasMatch())
        throw LanguageStoreRefusal(QStringLiteral("The language identifier '%1' is not a positive whole number").arg(language).toStdString());
    // Going through the number drops leading zeros, so "007" opens the folder 7. Zero passes the
    // pattern and is refused by the next check.
    const QString folder = m_root + u'/' + QString::number(id.toLongLong());
    if (id.toLongLong() <= 0 || !QFileInfo(folder).isDir())
        throw LanguageStoreRefusal(QStringLiteral("This service has no definitions for the language %1").arg(id).toStdString());
    return folder;
}

QJsonObject LanguageStore::readFile(const QString& path) const
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw LanguageStoreFailure(QStringLiteral("The definition %1 cannot be read: %2").arg(QDir(m_root).relativeFilePath(path), f.errorString()).toStdString());
    if (f.size() > m_maxDefinitionBytes)
        throw LanguageStoreFailure(QStringLiteral("The definition %1 is larger than the %2 bytes this service serves")
                                       .arg(QDir(m_root).relativeFilePath(path))
                                       .arg(m_maxDefinitionBytes)
                                       .toStdString());
    QJsonParseError error{};
    // The bounded read limits memory even if the file has grown since its size was checked.
    const QJsonDocument document = QJsonDocument::fromJson(f.read(m_maxDefinitionBytes + 1), &error);
    if (error.error != QJsonParseError::NoError)
        throw LanguageStoreFailure(QStringLiteral("The definition %1 is not valid JSON: %2 (offset %3)")
                                       .arg(QDir(m_root).relativeFilePath(path), error.errorString())
                                       .arg(error.offset)
                                       .toStdString());
    if (!document.isObject())
        throw LanguageStoreFailure(QStringLiteral("The definition %1 is not a JSON object").arg(QDir(m_root).relativeFilePath(path)).toStdString());
    const QJsonObject o = document.object();
    for (const char* section : kSections) {
        const QJsonValue s = o.value(QLatin1String(section));
        // A missing section is allowed: its value is undefined and the loop over its pairs runs
        // zero times. One that is present must have the full shape, so callers can read its pairs
        // without checking again.
        if (!s.isUndefined() && (!s.isObject() || !s.toObject().value(QLatin1String("traducciones")).isArray()))
            throw LanguageStoreFailure(
                QStringLiteral("The section \"%1\" of %2 is not an object with an array \"traducciones\"").arg(QLatin1String(section), QDir(m_root).relativeFilePath(path)).toStdString());
        for (const QJsonValue& pair : s.toObject().value(QLatin1String("traducciones")).toArray())
            if (!pair.toObject().value(QLatin1String("original")).isString() || !pair.toObject().value(QLatin1String("traducido")).isString())
                throw LanguageStoreFailure(
                    QStringLiteral("A pair of \"%1\" in %2 lacks the texts \"original\" and \"traducido\"").arg(QLatin1String(section), QDir(m_root).relativeFilePath(path)).toStdString());
    }
    return o;
}

QJsonObject LanguageStore::definition(const QString& language, const QString& program) const
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_]{1,32}$"));
    const QString folder = languageFolder(language);
    const QString wanted = program.trimmed();
    if (!name.match(wanted).hasMatch())
        throw LanguageStoreRefusal(QStringLiteral("'%1' is not a program code").arg(program).toStdString());
    QString programFile;
    // Searching the listing makes the match independent of the file system's own case rules. If
    // two names differ only in case, the last in name order is taken.
    for (const QFileInfo& f : QDir(folder).entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        if (f.completeBaseName().compare(wanted, Qt::CaseInsensitive) == 0)
            programFile = f.filePath();
    if (programFile.isEmpty())
        throw LanguageStoreRefusal(
            QStringLiteral("This service has no definition of the program %1 in the language %2").arg(wanted, language.trimmed()).toStdString());

    QStringList files;
    for (const QFileInfo& f : QDir(folder + QStringLiteral("/marco")).entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        files << f.filePath();
    files << programFile;
    QJsonArray merged[3];
    qint64 total = 0;
    for (const QString& path : files) {
        // The limit applies to the sum and is tested before the file is read: with a limit of 100
        // bytes, files of 60 and 50 fail at the second.
        total += QFileInfo(path).size();
        if (total > m_maxDefinitionBytes)
            throw LanguageStoreFailure(QStringLiteral("The definition of %1 is larger than the %2 bytes this service serves")
                                           .arg(wanted)
                                           .arg(m_maxDefinitionBytes)
                                           .toStdString());
        const QJsonObject o = readFile(path);
        // Duplicates are kept here. The overriding happens in textDictionary(), while pairs()
        // hands out both entries.
        for (int i = 0; i < 3; ++i)
            for (const QJsonValue& pair : o.value(QLatin1String(kSections[i])).toObject().value(QLatin1String("traducciones")).toArray())
                merged[i].append(pair);
    }
    QJsonObject out;
    for (int i = 0; i < 3; ++i)
        if (!merged[i].isEmpty())
            out.insert(QLatin1String(kSections[i]), QJsonObject{{QStringLiteral("traducciones"), merged[i]}});
    return out;
}

QStringList LanguageStore::translate(const QString& language, const QString& program, const QStringList& texts) const
{
    const QHash<QString, QString> dictionary = textDictionary(definition(language, program));
    QStringList out;
    // Gives one result per text, in the same order. The key serves only the search, so an unlisted
    // text keeps its own spaces and case.
    for (const QString& t : texts)
        out << dictionary.value(key(t), t);
    return out;
}

QStringList LanguageStore::pairs(const QString& language, const QString& program, const QString& section) const
{
    const QString name = section.trimmed().isEmpty() ? QStringLiteral("texto") : section.trimmed().toLower();
    if (name != u"texto" && name != u"campo" && name != u"etiqueta")
        throw LanguageStoreRefusal(QStringLiteral("'%1' is not a section of a definition (texto, campo, etiqueta)").arg(section).toStdString());
    QStringList out;
    for (const QJsonValue& pair : definition(language, program).value(name).toObject().value(QLatin1String("traducciones")).toArray())
        out << pair.toObject().value(QLatin1String("original")).toString().trimmed()
            << pair.toObject().value(QLatin1String("traducido")).toString().trimmed();
    return out;
}

QString LanguageStore::lookUp(const QString& language, const QString& text) const
{
    const QString folder = languageFolder(language);
    // The first program in name order that translates the text decides. Each definition brings the
    // framework's pairs with it, and one that fails to load before a match ends the search with
    // its exception.
    for (const QFileInfo& f : QDir(folder).entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        const QString found = textDictionary(definition(language, f.completeBaseName())).value(key(text));
        if (!found.isEmpty())
            return found;
    }
    return {};
}
