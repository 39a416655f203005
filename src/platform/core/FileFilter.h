#pragma once
// File dialog filters. The suite writes them as description|mask pairs, masks separated
// by ';': "Base de Datos (*.accdb)|*.accdb|Todos los archivos|*.*". Qt writes
// "Base de Datos (*.accdb) (*.accdb);;Todos los archivos (*.*)".
#include <QString>
#include <QStringList>

class FileFilter {
public:
    struct Entry {
        QString description;
        QStringList masks;
        bool operator==(const Entry&) const = default;
    };

    // The pairs of a suite filter; a trailing description without a mask is dropped,
    // empty masks are skipped.
    static QList<Entry> parse(const QString& suiteFilter);
    // The Qt name filters of a suite filter, one per pair.
    static QStringList toQtFilters(const QString& suiteFilter);
};
