/*
 * Writes Word packages from page settings and paragraphs, and turns rendered reports into such
 * documents. parts() produces the content of each package member and write() zips them with
 * libzip. exportReportDocx() hands a DocxSink to the report renderer: every page arrives as
 * positioned objects and leaves as paragraphs added to one DocxDocument. That document is written
 * only after the whole report has been rendered.
 */
#include "reports/DocxWriter.h"

#include "reports/ReportRenderer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <zip.h>

namespace reports {
namespace {

// Escapes text for element content and for attributes in double quotes; an apostrophe stays as it
// is, so the result does not fit an attribute in single quotes. Each character is handled once, so
// the ampersand of an entity just written is not escaped again.
QString xmlText(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        default:
            // Control characters are not allowed in XML 1.0; they are left out.
            if (c.unicode() >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r')
                out += c;
        }
    }
    return out;
}

// Word stores font sizes in half points: 11 gives 22, 10.5 gives 21, and 9.3 (18.6) is rounded to
// 19.
QString halfPoints(double pointSize)
{
    return QString::number(qRound(pointSize * 2));
}

// Makes one run for the whole text. Only properties that are set are written; a missing font or
// size falls back to the defaults that stylesXml() puts in the package.
QString runXml(const DocxParagraph& p, const QString& text)
{
    QString props;
    if (!p.fontFamily.isEmpty())
        props += QStringLiteral("<w:rFonts w:ascii=\"%1\" w:hAnsi=\"%1\" w:cs=\"%1\"/>").arg(xmlText(p.fontFamily));
    if (p.bold)
        props += QStringLiteral("<w:b/>");
    if (p.italic)
        props += QStringLiteral("<w:i/>");
    if (p.underline)
        props += QStringLiteral("<w:u w:val=\"single\"/>");
    if (p.pointSize > 0)
        props += QStringLiteral("<w:sz w:val=\"%1\"/><w:szCs w:val=\"%1\"/>").arg(halfPoints(p.pointSize));
    QString body;
    QString chunk;
    // Closes the text collected so far as one text element. It has to run before a break or tab is
    // added, or that element would land ahead of the text preceding it. xml:space="preserve" keeps
    // leading and trailing blanks, which Word would otherwise drop.
    auto flush = [&] {
        if (!chunk.isEmpty())
            body += QStringLiteral("<w:t xml:space=\"preserve\">%1</w:t>").arg(xmlText(chunk));
        chunk.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // In a CR LF pair the CR is skipped and the LF writes the break, so "a\r\nb" gets one
        // break, as does a lone CR or LF.
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            continue;
        if (c == u'\n' || c == u'\r') {
            flush();
            body += QStringLiteral("<w:br/>");
        } else if (c == u'\t') {
            flush();
            body += QStringLiteral("<w:tab/>");
        } else {
            chunk += c;
        }
    }
    // Writes what follows the last break or tab, or the whole text when there was none.
    flush();
    // The two-argument arg() fills both places in one pass, so a "%1" typed in the text survives.
    // Chained arg() calls would substitute into the text itself.
    return QStringLiteral("<w:r>%1%2</w:r>").arg(props.isEmpty() ? QString() : QStringLiteral("<w:rPr>") + props + QStringLiteral("</w:rPr>"), body);
}

QString paragraphXml(const DocxParagraph& p)
{
    // Indexed by the numeric value of HAlign, so the order here must follow the enum; "both" is
    // Word's word for justified.
    static const char* const jc[] = {"left", "center", "right", "both"};
    QString props;
    if (p.pageBreakBefore)
        props += QStringLiteral("<w:pageBreakBefore/>");
    if (p.align != HAlign::Left)
        props += QStringLiteral("<w:jc w:val=\"%1\"/>").arg(QLatin1String(jc[int(p.align)]));
    // An empty text gives a paragraph without a run, which still takes up a line and can still
    // carry a page break.
    return QStringLiteral("<w:p>%1%2</w:p>")
        .arg(props.isEmpty() ? QString() : QStringLiteral("<w:pPr>") + props + QStringLiteral("</w:pPr>"), p.text.isEmpty() ? QString() : runXml(p, p.text));
}

QByteArray documentXml(const DocxDocument& d)
{
    QString body;
    for (const DocxParagraph& p : d.paragraphs)
        body += paragraphXml(p);
    // A document needs at least one paragraph: the empty page holds one empty paragraph.
    if (d.paragraphs.isEmpty())
        body += QStringLiteral("<w:p/>");
    // The section properties go last in the body, where they apply to the whole document. The
    // orient attribute does not turn the page by itself: width and height must already be those of
    // the page as turned.
    const PageSetup& pg = d.page;
    const QString orient = pg.orientation == Orientation::Landscape ? QStringLiteral(" w:orient=\"landscape\"") : QString();
    const QString sect =
        QStringLiteral("<w:sectPr><w:pgSz w:w=\"%1\" w:h=\"%2\"%3/>"
                       "<w:pgMar w:top=\"%4\" w:right=\"%5\" w:bottom=\"%6\" w:left=\"%7\" w:header=\"709\" "
                       "w:footer=\"709\" w:gutter=\"0\"/></w:sectPr>")
            .arg(mmToTwips(pg.pageWidthMm()))
            .arg(mmToTwips(pg.pageHeightMm()))
            .arg(orient)
            .arg(mmToTwips(pg.topMm))
            .arg(mmToTwips(pg.rightMm))
            .arg(mmToTwips(pg.bottomMm))
            .arg(mmToTwips(pg.leftMm));
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                          "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                          "<w:body>%1%2</w:body></w:document>")
        .arg(body, sect)
        .toUtf8();
}

// The document defaults hold the font and size for runs that name none of their own, and the
// Normal style adds nothing to them.
QByteArray stylesXml(const DocxDocument& d)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                          "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                          "<w:docDefaults><w:rPrDefault><w:rPr>"
                          "<w:rFonts w:ascii=\"%1\" w:hAnsi=\"%1\" w:cs=\"%1\" w:eastAsia=\"%1\"/>"
                          "<w:sz w:val=\"%2\"/><w:szCs w:val=\"%2\"/><w:lang w:val=\"es-CO\"/>"
                          "</w:rPr></w:rPrDefault><w:pPrDefault/></w:docDefaults>"
                          "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
                          "<w:qFormat/></w:style></w:styles>")
        .arg(xmlText(d.defaultFont), halfPoints(d.defaultPointSize))
        .toUtf8();
}

QByteArray coreXml(const DocxDocument& d)
{
    // UTC time in ISO form ends in "Z", which the W3CDTF type accepts. The time is taken at each
    // call, so this part can differ between two exports of the same document.
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                          "<cp:coreProperties "
                          "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                          "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
                          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
                          "<dc:title>%1</dc:title><dc:creator>%2</dc:creator>"
                          "<dcterms:created xsi:type=\"dcterms:W3CDTF\">%3</dcterms:created>"
                          "</cp:coreProperties>")
        .arg(xmlText(d.title), xmlText(d.author), now)
        .toUtf8();
}

// Gives the content type of each part by its absolute name. A part added to parts() with a type of
// its own needs an Override here, and a relationship through which Word can find it.
const char kContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "<Override PartName=\"/docProps/core.xml\" "
    "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
    "</Types>";

// The entry point of the package: a reader finds the main document and the core properties through
// these targets, which are relative to the package root.
const char kRootRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
    "Target=\"docProps/core.xml\"/>"
    "</Relationships>";

// Targets here are relative to the folder of document.xml, so "styles.xml" means word/styles.xml.
const char kDocumentRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/>"
    "</Relationships>";

}  // namespace

// An inch is 25.4 mm or 1440 twips, so 25.4 gives 1440 and 30 gives 1701 (1700.8 rounded).
int mmToTwips(double mm)
{
    return int(std::lround(mm * 1440.0 / 25.4));
}

DocxDocument DocxDocument::emptyLetter(double leftMm, double topMm, double rightMm, double bottomMm)
{
    // 215.9 x 279.4 mm is 8.5 x 11 inches, written as 12240 x 15840 twips. The paragraph list
    // stays empty, and documentXml() supplies the one a document needs.
    DocxDocument d;
    d.page.paperWidthMm = 215.9;
    d.page.paperHeightMm = 279.4;
    d.page.orientation = Orientation::Portrait;
    d.page.leftMm = leftMm;
    d.page.topMm = topMm;
    d.page.rightMm = rightMm;
    d.page.bottomMm = bottomMm;
    return d;
}

// The names must agree with the content types and relationship targets above; renaming a part
// means changing them as well.
QList<QPair<QString, QByteArray>> DocxWriter::parts(const DocxDocument& document)
{
    return {{QStringLiteral("[Content_Types].xml"), QByteArray(kContentTypes)},
            {QStringLiteral("_rels/.rels"), QByteArray(kRootRels)},
            {QStringLiteral("word/document.xml"), documentXml(document)},
            {QStringLiteral("word/_rels/document.xml.rels"), QByteArray(kDocumentRels)},
            {QStringLiteral("word/styles.xml"), stylesXml(document)},
            {QStringLiteral("docProps/core.xml"), coreXml(document)}};
}

void DocxWriter::write(const QString& path, const DocxDocument& document)
{
    // Builds the exception without throwing it; each caller throws the result.
    auto failed = [&](const QString& why) {
        return EFCreateError(QStringLiteral("No fue posible crear el documento \"%1\": %2")
                                 .arg(QDir::toNativeSeparators(path), why));
    };
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        throw failed(QStringLiteral("la carpeta no existe."));
    int error = 0;
    const QByteArray local = QFile::encodeName(path);
    // ZIP_TRUNCATE ignores the contents of an existing archive, but the file on disk stays as it
    // was until zip_close() succeeds.
    zip_t* zip = zip_open(local.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) {
        // A failed open leaves no handle to ask, so the code is turned into text through a
        // temporary zip_error_t. The text is copied before zip_error_fini() releases it.
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const QString why = QString::fromLocal8Bit(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        throw failed(why);
    }
    // libzip copies nothing until zip_close: the bytes must live until then.
    const auto contents = parts(document);
    for (const auto& [name, bytes] : contents) {
        // The final 0 tells libzip not to free the buffer, which belongs to contents.
        zip_source_t* src = zip_source_buffer(zip, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!src || zip_file_add(zip, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            // zip_file_add() takes over the source only when it succeeds; after a failure it is
            // still ours to free.
            if (src)
                zip_source_free(src);
            // The message belongs to the archive handle, so it is copied before zip_discard()
            // destroys the handle.
            const QString why = QString::fromLocal8Bit(zip_strerror(zip));
            zip_discard(zip);
            throw failed(why);
        }
    }
    // The parts are really written here, so a full disk or a read-only folder shows up at this
    // call. After a failure the handle is still open and must be discarded.
    if (zip_close(zip) != 0) {
        const QString why = QString::fromLocal8Bit(zip_strerror(zip));
        zip_discard(zip);
        throw failed(why);
    }
}

namespace {

// Turns each page into paragraphs as it comes; only the texts are kept.
class DocxSink : public PageSink {
public:
    // Keeps a reference, so the document must outlive the sink.
    explicit DocxSink(DocxDocument& doc) : m_doc(doc) {}
    void page(const RenderedPage& page) override
    {
        // Pointers into the page's own items, used only during this call. Blank texts are left out
        // so they add neither paragraphs nor stray tabs.
        QList<const RenderedItem*> texts;
        for (const RenderedItem& i : page.items)
            if (i.kind == ObjectKind::Text && !i.text.trimmed().isEmpty())
                texts << &i;
        std::stable_sort(texts.begin(), texts.end(), [](const RenderedItem* a, const RenderedItem* b) {
            if (std::abs(a->rect.top() - b->rect.top()) > 0.5)
                return a->rect.top() < b->rect.top();
            return a->rect.left() < b->rect.left();
        });
        bool first = true;
        for (qsizetype i = 0; i < texts.size();) {
            // Objects whose tops are within half a line of each other make one line.
            const double top = texts.at(i)->rect.top();
            QStringList parts;
            const RenderedItem* lead = texts.at(i);
            // Tops are compared with the line's first object, not with the previous one, so a line
            // cannot creep downwards: tops of 100, 103 and 106 make one line of the first two and
            // another of the third.
            while (i < texts.size() && std::abs(texts.at(i)->rect.top() - top) < 4) {
                // An object's wrapped lines are joined by blanks, leaving Word to wrap them again.
                parts << texts.at(i)->lines.join(u' ');
                ++i;
            }
            DocxParagraph p(parts.join(u'\t'));
            // The whole paragraph takes the weight and size of the line's first object, since a
            // DocxParagraph has a single format.
            p.bold = lead->object->font.bold;
            p.pointSize = lead->object->font.pointSize;
            p.pageBreakBefore = first && m_pages > 0;
            first = false;
            m_doc.paragraphs << p;
        }
        // A later page without text still gets an empty paragraph with a break, so the pages after
        // it keep their place.
        if (first && m_pages > 0) {
            DocxParagraph empty;
            empty.pageBreakBefore = true;
            m_doc.paragraphs << empty;
        }
        ++m_pages;
    }

private:
    DocxDocument& m_doc;
    int m_pages = 0;
};

}  // namespace

int exportReportDocx(const Report& report, ReportScript& script, const QString& path)
{
    DocxDocument doc;
    doc.page = report.page;
    doc.title = report.name;
    DocxSink sink(doc);
    ReportRenderer renderer(report, script);
    // Fills doc through the sink. If rendering throws, write() is never reached and a file already
    // at path is left alone.
    renderer.run(sink);
    DocxWriter::write(path, doc);
    return renderer.pageCount();
}

}  // namespace reports
