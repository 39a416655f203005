/*
 * Holds an INI file as a list of lines, each marked as section, key or other, and answers lookups
 * by scanning that list. Lookups and edits call refresh() before they use the lines; it reloads
 * the file when it changed on disk, unless unsaved edits are pending. An edit alters the list and
 * calls changed(), which marks it dirty and, with autosave on, has save() rewrite the whole file.
 * Lines that are not edited keep their text, which is how comments and order survive. An index
 * from findKey() holds only until the list changes.
 */
#include "platform/core/TIniFile.h"

#include "platform/core/Exception.h"
#include "platform/core/SuitePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <limits>

namespace {

// Windows-1252 differs from Latin-1 in 0x80..0x9F; the five unassigned bytes keep their
// Latin-1 meaning.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Each byte becomes one UTF-16 unit, so the result can be sized beforehand. Byte 0x80 takes table
// entry 0, 0x20AC, while 0xF1 stays 0x00F1.
QString decodeWindowsLatin1(QByteArrayView bytes)
{
    QString out;
    out.resize(bytes.size());
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return out;
}

QString decode(const QByteArray& bytes, bool* hadBom)
{
    QByteArrayView view(bytes);
    *hadBom = view.startsWith("\xEF\xBB\xBF");
    if (*hadBom)
        view = view.sliced(3);
    // Stateless makes a sequence cut off at the end of the data count as an error instead of being
    // held back for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(view);
    if (!utf8.hasError())
        return text;
    *hadBom = false;
    // One invalid sequence sends the whole content here. A mark at the start stays stripped and
    // hadBom is false, so a later save writes none.
    return decodeWindowsLatin1(view);
}

// Writes *out only on success. "-$10" gives -16 and "$FFFFFFFF" gives -1, but "-$FFFFFFFF" is out
// of range and fails.
bool parseInteger(const QString& raw, int* out)
{
    QString t = raw.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t = t.mid(1);
    }
    int base = 10;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t = t.mid(2);
    } else if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t = t.mid(1);
    }
    // Refuses what toLongLong() would still accept after the prefix, such as the second sign of
    // "--5" or the blank in "- 5".
    if (t.isEmpty() || !t.at(0).isLetterOrNumber())
        return false;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok, base);
    if (!ok)
        return false;
    // The sign was taken off above, so v is not negative and -v cannot overflow.
    const qint64 signedValue = negative ? -v : v;
    // Hexadecimal texts may spell a negative 32-bit value as its bit pattern.
    if (base == 16 && !negative && v > std::numeric_limits<int>::max() && v <= 0xFFFFFFFFLL) {
        *out = int(quint32(v));
        return true;
    }
    if (signedValue < std::numeric_limits<int>::min() || signedValue > std::numeric_limits<int>::max())
        return false;
    *out = int(signedValue);
    return true;
}

bool hasLineBreak(const QString& s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

} // namespace

TIniFile::TIniFile(const QString& fileName) : m_fileName(SuitePaths::toLocal(fileName)) {}

bool TIniFile::sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A missing file reports size -1 and a null time, so refresh() notices when the file appears or
// disappears.
QDateTime TIniFile::stampOnDisk(qint64* size, bool* exists) const
{
    const QFileInfo info(m_fileName);
    *exists = info.exists();
    *size = *exists ? info.size() : -1;
    return *exists ? info.lastModified() : QDateTime();
}

void TIniFile::refresh() const
{
    if (!m_loaded) {
        load();
        return;
    }
    // A reload would discard the unsaved edits, so changes on disk are ignored until save() has
    // run.
    if (m_dirty)
        return;
    qint64 size = 0;
    bool exists = false;
    const QDateTime stamp = stampOnDisk(&size, &exists);
    if (exists != m_existed || size != m_size || stamp != m_stamp)
        load();
}

// Const because it fills only the mutable cache. A file that is missing or cannot be opened leaves
// an empty list that still counts as loaded, so reads give their defaults.
void TIniFile::load() const
{
    m_lines.clear();
    m_hadBom = false;
    m_eol = QStringLiteral("\n");
    m_loaded = true;
    // The stamp is taken before the content is read: if another program writes in between, the
    // stamp no longer matches and the next refresh() loads again.
    m_stamp = stampOnDisk(&m_size, &m_existed);
    QFile file(m_fileName);
    if (!m_existed || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    const QString text = decode(bytes, &m_hadBom);
    // The first line break decides the ending for the whole file; save() uses it for every line.
    const qsizetype firstLf = text.indexOf(QLatin1Char('\n'));
    if (firstLf > 0 && text.at(firstLf - 1) == QLatin1Char('\r'))
        m_eol = QStringLiteral("\r\n");

    QStringList rawLines = text.split(QLatin1Char('\n'));
    // "a\nb\n" splits into "a", "b" and an empty piece. Keeping that piece would add a blank line
    // to the file at each save.
    if (!rawLines.isEmpty() && rawLines.last().isEmpty())
        rawLines.removeLast(); // the line ending of the last line
    bool inSection = false;
    m_lines.reserve(rawLines.size());
    for (QString& raw : rawLines) {
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        Line line;
        line.text = raw;
        const QString trimmed = raw.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.contains(QLatin1Char(']'))) {
            line.type = Line::Section;
            // The name ends at the first ']' and what follows is ignored: "[ Red ] x" gives "Red".
            line.name = trimmed.mid(1, trimmed.indexOf(QLatin1Char(']')) - 1).trimmed();
            inSection = true;
        } else if (inSection && !trimmed.startsWith(QLatin1Char(';'))) {
            // Lines before the first section, and lines with nothing in front of the '=', stay
            // Other: they are saved again but no lookup finds them.
            const qsizetype eq = raw.indexOf(QLatin1Char('='));
            if (eq >= 0) {
                const QString key = raw.left(eq).trimmed();
                if (!key.isEmpty()) {
                    line.type = Line::Key;
                    line.name = key;
                    // The offset counts in the untrimmed text: in " Ancho = 5" the '=' is at 7, so
                    // the value starts at 8 and keeps its leading blank.
                    line.valueStart = int(eq + 1);
                }
            }
        }
        m_lines.push_back(std::move(line));
    }
}

// Looks only at the lines in memory, so callers refresh first. Each header sets inside anew, which
// lets the scan continue in a later section of the same name.
int TIniFile::findKey(const QString& section, const QString& key) const
{
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    bool inside = false;
    for (int i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines.at(i);
        if (line.type == Line::Section)
            inside = sameName(line.name, s);
        else if (inside && line.type == Line::Key && sameName(line.name, k))
            return i;
    }
    return -1;
}

QString TIniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    refresh();
    const int i = findKey(section, key);
    return i < 0 ? defaultValue : m_lines.at(i).value();
}

int TIniFile::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    refresh();
    const int i = findKey(section, key);
    int value = 0;
    if (i < 0 || !parseInteger(m_lines.at(i).value(), &value))
        return defaultValue;
    return value;
}

bool TIniFile::readBool(const QString& section, const QString& key, bool defaultValue) const
{
    // The default travels as 1 or 0 and comes back unchanged when the key is absent or its value
    // is not an integer, as with the text "True".
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

QStringList TIniFile::readSection(const QString& section) const
{
    refresh();
    const QString s = section.trimmed();
    QStringList keys;
    bool inside = false;
    for (const Line& line : m_lines) {
        if (line.type == Line::Section)
            inside = sameName(line.name, s);
        else if (inside && line.type == Line::Key && !keys.contains(line.name, Qt::CaseInsensitive))
            keys << line.name;
    }
    return keys;
}

QStringList TIniFile::readSections() const
{
    refresh();
    QStringList names;
    for (const Line& line : m_lines)
        if (line.type == Line::Section && !names.contains(line.name, Qt::CaseInsensitive))
            names << line.name;
    return names;
}

QStringList TIniFile::readSectionValues(const QString& section) const
{
    // readSection() makes the only refresh here. The lines do not change afterwards, so findKey()
    // finds each of these keys and never gives -1.
    const QStringList keys = readSection(section);
    QStringList out;
    out.reserve(keys.size());
    for (const QString& key : keys)
        out << key + QLatin1Char('=') + m_lines.at(findKey(section, key)).value();
    return out;
}

bool TIniFile::sectionExists(const QString& section) const
{
    return !readSection(section).isEmpty();
}

bool TIniFile::valueExists(const QString& section, const QString& key) const
{
    refresh();
    return findKey(section, key) >= 0;
}

void TIniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    // The names are checked before anything is touched, so a refused write leaves lines and file
    // as they were. The refused forms are those load() would read back as something else, such as
    // a key starting with ';' that would turn into a comment.
    if (s.isEmpty() || hasLineBreak(s) || s.contains(QLatin1Char(']')))
        throw EIniFileException(QStringLiteral("Nombre de sección no válido en %1: \"%2\"").arg(m_fileName, section));
    if (k.isEmpty() || hasLineBreak(k) || k.contains(QLatin1Char('=')) || k.startsWith(QLatin1Char(';')) || k.startsWith(QLatin1Char('[')))
        throw EIniFileException(QStringLiteral("Nombre de clave no válido en %1: \"%2\"").arg(m_fileName, key));
    if (hasLineBreak(value))
        throw EIniFileException(QStringLiteral("El valor de la clave %1 de %2 no puede tener saltos de línea").arg(k, m_fileName));

    refresh();
    const int existing = findKey(s, k);
    if (existing >= 0) {
        Line& line = m_lines[existing];
        // Writing the value already present does not mark the lines dirty or rewrite the file.
        if (line.value() == value)
            return;
        // Everything up to and including the '=' is kept: writing 7 over "Ancho =5" gives "Ancho
        // =7".
        line.text = line.text.left(line.valueStart) + value;
        changed();
        return;
    }

    Line line;
    line.type = Line::Key;
    line.name = k;
    line.text = k + QLatin1Char('=') + value;
    line.valueStart = int(k.size() + 1);

    // After the last non-blank line of the first occurrence of the section.
    int header = -1;
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines.at(i).type == Line::Section && sameName(m_lines.at(i).name, s)) {
            header = i;
            break;
        }
    if (header >= 0) {
        // With the header at 3, keys at 4 and 5, a blank line at 6 and the next section at 7,
        // insertAt ends as 6: the new key goes before the blank line that separates the sections.
        int insertAt = header + 1;
        for (int i = header + 1; i < m_lines.size() && m_lines.at(i).type != Line::Section; ++i)
            if (!m_lines.at(i).text.trimmed().isEmpty())
                insertAt = i + 1;
        m_lines.insert(insertAt, std::move(line));
    } else {
        // A new section gets one blank line before it, unless the file is empty or already ends in
        // a blank line.
        if (!m_lines.isEmpty() && !m_lines.last().text.trimmed().isEmpty())
            m_lines.push_back(Line{});
        Line head;
        head.type = Line::Section;
        head.name = s;
        head.text = QLatin1Char('[') + s + QLatin1Char(']');
        m_lines.push_back(std::move(head));
        m_lines.push_back(std::move(line));
    }
    changed();
}

void TIniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void TIniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::eraseSection(const QString& section)
{
    refresh();
    const QString s = section.trimmed();
    bool erasing = false;
    bool any = false;
    QVector<Line> kept;
    kept.reserve(m_lines.size());
    for (Line& line : m_lines) {
        if (line.type == Line::Section)
            erasing = sameName(line.name, s);
        if (erasing)
            any = true;
        else
            kept.push_back(std::move(line));
    }
    // The kept lines were moved out of m_lines, so they have to go back even when nothing was
    // erased.
    m_lines = std::move(kept);
    if (any)
        changed();
}

void TIniFile::deleteKey(const QString& section, const QString& key)
{
    refresh();
    bool any = false;
    // Removing a line shifts the indexes, so the search starts again each time. It ends when no
    // duplicate is left that could take the place of the deleted key.
    for (int i = findKey(section, key); i >= 0; i = findKey(section, key)) {
        m_lines.removeAt(i);
        any = true;
    }
    if (any)
        changed();
}

// If save() throws, the edit stays in memory and dirty, so the next change or updateFile() tries
// to write it again.
void TIniFile::changed()
{
    m_dirty = true;
    if (m_autoSave)
        save();
}

void TIniFile::updateFile()
{
    if (m_dirty)
        save();
}

void TIniFile::save()
{
    const QFileInfo info(m_fileName);
    QDir().mkpath(info.absolutePath());
    QString text;
    for (const Line& line : std::as_const(m_lines)) {
        text += line.text;
        // Each line gets an ending, so the saved file ends with one even if the file read did not.
        text += m_eol;
    }
    QByteArray bytes;
    if (m_hadBom)
        bytes = "\xEF\xBB\xBF";
    // The text goes out as UTF-8 even when it was read as Windows-1252, so the first save converts
    // such a file.
    bytes += text.toUtf8();

    // QSaveFile writes to a temporary file and replaces the real one in commit(); a failure at any
    // of the three steps leaves the old content in place.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EIniFileException(QStringLiteral("No fue posible escribir el archivo %1: %2").arg(m_fileName, file.errorString()));
    m_dirty = false;
    // Taking the stamp of the file just written keeps the next refresh() from reloading it.
    m_stamp = stampOnDisk(&m_size, &m_existed);
}
