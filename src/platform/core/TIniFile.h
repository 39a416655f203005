#pragma once
// A settings file with the semantics of the suite's INI files:
//  - sections and keys are matched without regard to case; a section that appears twice
//    is read as one (the first occurrence of a key wins);
//  - a value is everything after the first '=' of its line, kept raw: blanks, quotes, '%'
//    and further '=' survive exactly;
//  - comments (';'), blank lines and the order of sections and keys are kept when the file
//    is rewritten; new keys go to the end of their section, new sections to the end;
//  - files are read as UTF-8, or as Windows Latin-1 when they are not valid UTF-8, and
//    written as UTF-8 with their own line endings, atomically;
//  - every write reaches the disk at once (as the suite expects), unless autoSave is off,
//    in which case updateFile() writes; reads see changes made by other programs.
// Windows paths of the suite ("C:\Tarvel\Version\Textos.ini") are mapped by SuitePaths.
//
//     TIniFile ini(QStringLiteral("C:\\Tarvel\\Version\\Textos.ini"));
//     QString fmt = ini.readString("FormatoFechaServidor", "Formato", "");
//     int version = ini.readInteger("VERSION", "MSSQL", 65);
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

class TIniFile {
public:
    explicit TIniFile(const QString& fileName);

    // The local path of the file.
    QString fileName() const { return m_fileName; }

    QString readString(const QString& section, const QString& key, const QString& defaultValue = QString()) const;
    // Decimal or hexadecimal ("0x1F", "$1F") 32-bit integers; anything else gives the default.
    int readInteger(const QString& section, const QString& key, int defaultValue = 0) const;
    // The integer value is non-zero; a value that is not an integer gives the default.
    bool readBool(const QString& section, const QString& key, bool defaultValue = false) const;

    // Throw EIniFileException when the file cannot be written, or when the section or key
    // could not be read back (empty, line breaks, '=' in a key, ']' in a section) or the
    // value holds a line break.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);

    // Keys of a section, each once, in file order.
    QStringList readSection(const QString& section) const;
    // Section names, each once, in file order.
    QStringList readSections() const;
    // "key=value" lines of a section.
    QStringList readSectionValues(const QString& section) const;
    // A section exists when it holds at least one key.
    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;

    // Removes every occurrence of the section with its lines.
    void eraseSection(const QString& section);
    // Removes every line of the key in the section.
    void deleteKey(const QString& section, const QString& key);

    bool autoSave() const { return m_autoSave; }
    void setAutoSave(bool on) { m_autoSave = on; }
    // Writes pending changes.
    void updateFile();

private:
    struct Line {
        enum Type { Other, Section, Key };
        Type type = Other;
        QString text; // the line as written, without its line ending
        QString name; // section name or key, trimmed
        int valueStart = 0; // Key: offset of the value in text
        QString value() const { return text.mid(valueStart); }
    };

    void refresh() const;
    void load() const;
    void changed();
    void save();
    QDateTime stampOnDisk(qint64* size, bool* exists) const;
    // Index of the first key line of key in section, -1 when absent.
    int findKey(const QString& section, const QString& key) const;
    static bool sameName(const QString& a, const QString& b);

    QString m_fileName;
    bool m_autoSave = true;
    bool m_dirty = false;
    mutable QVector<Line> m_lines;
    mutable bool m_hadBom = false;
    mutable QString m_eol = QStringLiteral("\n");
    mutable bool m_loaded = false;
    mutable bool m_existed = false;
    mutable QDateTime m_stamp;
    mutable qint64 m_size = -1;
};
