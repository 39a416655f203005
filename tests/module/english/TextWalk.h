#pragma once
// Every text a user reads in a window: captions, hints, list items, column titles, menu
// items, tab texts and place-holders, each under a path of object names, so the same window
// walked for a Spanish user and for an English one can be compared text by text. Texts
// that show data (bound labels and edits, the status panels) are left out.
#include <QMap>
#include <QString>

class QWidget;

namespace textwalk {

// path -> text, for the window and everything it holds.
QMap<QString, QString> texts(QWidget* window);

// The texts that read the same in both walks and hold a letter: what the translation left
// in Spanish, as "path: text" lines. neutral lists texts that are the same in both languages;
// column names ("DES_FILE") are no words of either.
QStringList untranslated(const QMap<QString, QString>& spanish, const QMap<QString, QString>& english,
                         const QStringList& neutral);

} // namespace textwalk
