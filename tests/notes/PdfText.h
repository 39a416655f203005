#pragma once
// The text of a PDF file written by Qt's PDF engine, as a reader would copy it: the glyphs
// each page shows, mapped back to characters through their font's ToUnicode table, one
// line per baseline in drawing order. Qt draws no glyphs for spaces, so words of a line run
// together; compare with PdfText::squeezed. Reads what QPdfWriter and QPrinter write (one
// cross-reference table, deflated content streams); not a general PDF reader.
#include <QString>
#include <QStringList>

class PdfText {
public:
    // Empty when the file cannot be read as such a PDF.
    static QStringList lines(const QString& fileName);
    // The text without any white space.
    static QString squeezed(const QString& text);
};
