#pragma once
// Word documents (.docx: Office Open XML in a zip) written by the report engine: the page
// (paper, orientation, margins) and paragraphs of text. An empty document is one empty
// page with the given margins, as a mail-merge template starts.
//
//   reports::DocxDocument doc = reports::DocxDocument::emptyLetter(30, 25, 30, 25);
//   doc.paragraphs.append({QStringLiteral("Estimado señor:")});
//   reports::DocxWriter::write(path, doc);   // throws EFCreateError
#include "platform/core/Exception.h"
#include "reports/ReportModel.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace reports {

struct DocxParagraph {
    DocxParagraph() = default;
    DocxParagraph(QString text) : text(std::move(text)) {}

    QString text;  // line breaks inside stay line breaks, tabs stay tabs
    bool bold = false;
    bool italic = false;
    bool underline = false;
    double pointSize = 0;  // 0: the document's default size
    QString fontFamily;    // empty: the document's default font
    HAlign align = HAlign::Left;
    bool pageBreakBefore = false;
};

struct DocxDocument {
    PageSetup page;
    QString defaultFont = QStringLiteral("Arial");
    double defaultPointSize = 11;
    QString title;
    QString author;
    QList<DocxParagraph> paragraphs;

    // Letter paper, portrait, the margins given in millimetres, no text.
    static DocxDocument emptyLetter(double leftMm, double topMm, double rightMm, double bottomMm);
};

class DocxWriter {
public:
    // Writes the document to path, replacing a file there only once the new one is whole.
    // A folder that is missing or cannot be written is EFCreateError with the path.
    static void write(const QString& path, const DocxDocument& document);

    // The parts of the package, by name inside the zip (for checks).
    static QList<QPair<QString, QByteArray>> parts(const DocxDocument& document);
};

class ReportScript;

// A report as a Word document: its paper and margins, and for every page the texts it
// prints, one paragraph per line of objects (objects side by side separated by tabs), a page
// break before each page after the first. Returns the page count; throws what rendering
// and writing throw.
int exportReportDocx(const Report& report, ReportScript& script, const QString& path);

// Twentieths of a point, the unit of page measures in the document.
int mmToTwips(double mm);

}  // namespace reports
