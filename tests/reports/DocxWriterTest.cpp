// Word documents of the report engine: the package holds well-formed parts with the page
// and margins asked for, and LibreOffice (when installed) opens it as one letter page.
#include "reports/DocxWriter.h"
#include "reports/ReportDataSource.h"
#include "reports/ReportScript.h"
#include "support/TempDir.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <zip.h>

using namespace reports;

namespace {

// The parts of a written package, read back with libzip.
QMap<QString, QByteArray> readPackage(const QString& path)
{
    // Keys are the part names inside the package, such as word/document.xml, and values are the
    // unpacked bytes. An archive that cannot be opened gives an empty map, so a caller notices it
    // as a missing part.
    QMap<QString, QByteArray> out;
    int error = 0;
    // ZIP_CHECKCONS adds consistency checks on opening, so a package whose directory does not
    // agree with its contents is refused here rather than read in part.
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!zip)
        return out;
    const zip_int64_t n = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(zip, zip_uint64_t(i), 0, &st);
        // st.size is the unpacked length, so the buffer takes the whole part in one zip_fread.
        QByteArray bytes(qsizetype(st.size), '\0');
        zip_file_t* f = zip_fopen_index(zip, zip_uint64_t(i), 0);
        zip_fread(f, bytes.data(), st.size);
        zip_fclose(f);
        out.insert(QString::fromUtf8(st.name), bytes);
    }
    zip_close(zip);
    return out;
}

// Walks the part token by token. atEnd() also turns true on the first error, so broken XML ends
// the loop, and the reader's message goes into error, which stays untouched for a well-formed
// part. Empty bytes count as an error, since a document needs a root element.
bool wellFormed(const QByteArray& xml, QString* error)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        *error = reader.errorString();
    return !reader.hasError();
}

// Empty when no soffice is on the PATH; the tests use that to skip the conversion steps.
QString soffice()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

// Converts with LibreOffice in its own profile folder; returns the PDF path or empty.
QString convertToPdf(const TempDir& dir, const QString& docx)
{
    QProcess p;
    p.start(soffice(), {QStringLiteral("-env:UserInstallation=file://") + dir.file(QStringLiteral("lo-profile")),
                        QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                        QStringLiteral("--outdir"), dir.path(), docx});
    // False after two minutes, or when the program did not start.
    if (!p.waitForFinished(120000))
        return {};
    // The PDF is named after the document: carta.docx gives carta.pdf in the same folder. Its
    // existence decides the result; the exit code is not looked at.
    const QString pdf = dir.file(QFileInfo(docx).completeBaseName() + QStringLiteral(".pdf"));
    return QFile::exists(pdf) ? pdf : QString();
}

// Gives the text printed by pdfinfo, whose Pages and Page size lines the callers match. When the
// tool cannot be run the text is empty and those matches fail.
QString pdfInfo(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString& pdf)
{
    QProcess p;
    // The final dash sends the text to standard output instead of a file.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

// Margins in millimetres become twentieths of a point: 25 / 25.4 * 1440 is 1417 for top and
// bottom, 30 / 25.4 * 1440 is 1701 for left and right. The letter page of 8.5 by 11 inches is
// 12240 by 15840 in the same unit.
TEST(DocxWriter, EmptyLetterPageWithItsMargins)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("CW_Plan01_FrmBiZelcu.docx"));
    DocxWriter::write(path, DocxDocument::emptyLetter(30, 25, 30, 25));
    const auto parts = readPackage(path);
    ASSERT_TRUE(parts.contains(QStringLiteral("[Content_Types].xml")));
    ASSERT_TRUE(parts.contains(QStringLiteral("_rels/.rels")));
    ASSERT_TRUE(parts.contains(QStringLiteral("word/document.xml")));
    for (auto it = parts.begin(); it != parts.end(); ++it) {
        QString error;
        EXPECT_TRUE(wellFormed(it.value(), &error)) << it.key().toStdString() << ": " << error.toStdString();
    }
    const QString doc = QString::fromUtf8(parts.value(QStringLiteral("word/document.xml")));
    EXPECT_TRUE(doc.contains(QStringLiteral("<w:pgSz w:w=\"12240\" w:h=\"15840\"/>"))) << doc.toStdString();
    EXPECT_TRUE(doc.contains(QStringLiteral("w:top=\"1417\" w:right=\"1701\" w:bottom=\"1417\" w:left=\"1701\"")))
        << doc.toStdString();
    // The pattern is left open at its end, so it rules out tab and table elements as well as text.
    EXPECT_FALSE(doc.contains(QStringLiteral("<w:t")));
}

TEST(DocxWriter, ParagraphsKeepTheirTextAndMarks)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("carta.docx"));
    DocxDocument d = DocxDocument::emptyLetter(20, 20, 20, 20);
    // Landscape swaps the two measures as well as setting the orient attribute: width 15840,
    // height 12240.
    d.page.orientation = Orientation::Landscape;
    DocxParagraph heading{QStringLiteral("Señores <Compañía> & \"Asociados\"")};
    heading.bold = true;
    heading.align = HAlign::Center;
    // The size is written in half points, so 14 becomes 28.
    heading.pointSize = 14;
    // The newline becomes a w:br and the tab a w:tab. The character \x01, which XML 1.0 does not
    // allow, is dropped: the expectation below has the text element close right after "tabulador".
    d.paragraphs << heading << DocxParagraph{QStringLiteral("línea uno\nlínea dos\tcon tabulador\x01")};
    DocxParagraph second{QStringLiteral("Segunda página")};
    second.pageBreakBefore = true;
    d.paragraphs << second;
    DocxWriter::write(path, d);
    const QString doc = QString::fromUtf8(readPackage(path).value(QStringLiteral("word/document.xml")));
    EXPECT_TRUE(doc.contains(QStringLiteral("Señores &lt;Compañía&gt; &amp; &quot;Asociados&quot;")));
    EXPECT_TRUE(doc.contains(QStringLiteral("<w:jc w:val=\"center\"/>")));
    EXPECT_TRUE(doc.contains(QStringLiteral("<w:b/>")));
    EXPECT_TRUE(doc.contains(QStringLiteral("<w:sz w:val=\"28\"/>")));
    EXPECT_TRUE(doc.contains(QStringLiteral("línea uno</w:t><w:br/>")));
    EXPECT_TRUE(doc.contains(QStringLiteral("<w:tab/><w:t xml:space=\"preserve\">con tabulador</w:t>")));
    EXPECT_TRUE(doc.contains(QStringLiteral("<w:pgSz w:w=\"15840\" w:h=\"12240\" w:orient=\"landscape\"/>")));
    EXPECT_TRUE(doc.contains(QStringLiteral("<w:pageBreakBefore/>")));
}

TEST(DocxWriter, AMissingFolderIsAClearError)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("no/hay/carpeta.docx"));
    try {
        DocxWriter::write(path, DocxDocument::emptyLetter(30, 25, 30, 25));
        // Reached when write returned without an error. An exception of another type is not caught
        // below and fails the test too.
        ADD_FAILURE() << "written";
    } catch (const EFCreateError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("la carpeta no existe"))) << e.message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(path));
}

// pdfinfo gives sizes in points, 72 to the inch, so 612 x 792 is 8.5 by 11 inches. The letter has
// two paragraphs on its first page and one with a break before it, hence 2 pages.
TEST(DocxWriter, LibreOfficeOpensTheDocument)
{
    if (soffice().isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: the documents are not opened by a word processor";
    TempDir dir;
    const QString empty = dir.file(QStringLiteral("vacio.docx"));
    DocxWriter::write(empty, DocxDocument::emptyLetter(30, 25, 30, 25));
    const QString emptyPdf = convertToPdf(dir, empty);
    ASSERT_FALSE(emptyPdf.isEmpty()) << "LibreOffice did not convert the empty template";
    const QString info = pdfInfo(emptyPdf);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+612 x 792 pts")))) << info.toStdString();

    const QString letter = dir.file(QStringLiteral("carta.docx"));
    DocxDocument d = DocxDocument::emptyLetter(30, 25, 30, 25);
    d.paragraphs << DocxParagraph{QStringLiteral("Estimado señor Pérez:")} << DocxParagraph{QStringLiteral("Cordialmente,")};
    DocxParagraph next{QStringLiteral("Anexo")};
    next.pageBreakBefore = true;
    d.paragraphs << next;
    DocxWriter::write(letter, d);
    const QString letterPdf = convertToPdf(dir, letter);
    ASSERT_FALSE(letterPdf.isEmpty());
    EXPECT_TRUE(pdfInfo(letterPdf).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
    const QString text = pdfText(letterPdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Estimado señor Pérez:"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Anexo")));
}

TEST(DocxWriter, AReportBecomesOneParagraphPerLineAndAPageBreakPerPage)
{
    Report r;
    r.page.orientation = Orientation::Landscape;
    Band data(BandKind::MasterData, QStringLiteral("MasterData1"), 15.12);
    data.dataSet = QStringLiteral("QryDatos");
    // Two rows, each starting a page, give two pages. The first page needs no break before it, so
    // the document holds a single pageBreakBefore.
    data.startNewPage = true;
    ReportObject name;
    name.name = QStringLiteral("Curso");
    name.width = 300;
    name.text = QStringLiteral("[QryDatos.\"NOM_CURS\"]");
    // Copied from name, so it keeps the width of 300 and the data set; its name, place and text
    // are replaced.
    ReportObject hours = name;
    hours.name = QStringLiteral("Horas");
    hours.left = 300;
    hours.text = QStringLiteral("[QryDatos.\"HOR_CURS\"] horas");
    data.objects << hours << name;  // made right to left: the line still reads left to right
    r.bands << data;
    RowsSource rows({QStringLiteral("NOM_CURS"), QStringLiteral("HOR_CURS")},
                    {{QStringLiteral("Excel & Word"), 40}, {QStringLiteral("Primeros auxilios"), 12}});
    ReportScript script(r);
    // The name must match data.dataSet and the bracketed expressions, which find their fields
    // through it. The script is given a pointer, so rows has to outlive its use.
    script.bind(QStringLiteral("QryDatos"), &rows);
    TempDir dir;
    const QString path = dir.file(QStringLiteral("reporte.docx"));
    EXPECT_EQ(exportReportDocx(r, script, path), 2);
    const QString doc = QString::fromUtf8(readPackage(path).value(QStringLiteral("word/document.xml")));
    EXPECT_TRUE(doc.contains(QStringLiteral("Excel &amp; Word</w:t><w:tab/><w:t xml:space=\"preserve\">40 horas")))
        << doc.toStdString();
    EXPECT_EQ(doc.count(QStringLiteral("<w:pageBreakBefore/>")), 1);
    EXPECT_TRUE(doc.contains(QStringLiteral("w:orient=\"landscape\"")));
    // Skipping at this point leaves the checks above in force: a failure among them still fails
    // the test.
    if (soffice().isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: the report document is not opened by a word processor";
    const QString pdf = convertToPdf(dir, path);
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_TRUE(pdfInfo(pdf).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("Primeros auxilios")));
}
