#pragma once
// Lays a report out into pages. The master data bands print one band per row of their
// bound source; the page header opens every page, the column header follows it on every
// page while rows are printing (when it reprints), the page footer closes every page at
// the bottom of the printable area, the summary follows the last row. A band that does not
// fit in what is left of a page starts the next one; stretching objects grow with their
// text and their band follows the tallest of them.
//
// Pages go to a PageSink one at a time as each is finished, so no run holds more than one
// page: a PDF streams, a test records what it wants. A report that prints the number of
// pages (TotalPages#) is laid out twice, the first time only to count.
//
//     reports::ReportScript script(report);
//     script.bind("QryDatos", &rows);
//     reports::ReportRenderer renderer(report, script);
//     renderer.run(sink);      // throws EReportExpressionError, EReportRunError
#include "platform/core/Exception.h"
#include "reports/ReportModel.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QStringList>
#include <functional>

namespace reports {

class ReportScript;

// A report that cannot run: a band bound to a dataset that is not there.
TARVEL_EXCEPTION(EReportRunError, Exception)

// One object placed on a page, its expressions evaluated and its text broken into lines.
// The rectangle is in report units from the top left corner of the printable area (inside
// the margins); a line runs from its rectangle's top left to its bottom right corner.
struct RenderedItem {
    ObjectKind kind = ObjectKind::Text;
    QString name;  // the object's name
    QString band;  // the band's name
    QRectF rect;
    QString text;        // the text as evaluated
    QStringList lines;   // the text broken into the lines printed
    QList<bool> paragraphEnds;  // per line: the last line of its paragraph (not justified)
    double lineHeight = 0;
    const ReportObject* object = nullptr;  // font, alignment, frame, colours
    QImage image;
};

struct RenderedPage {
    int number = 0;  // from 1
    QList<RenderedItem> items;

    // The items of an object name, in the order placed.
    QList<const RenderedItem*> itemsOf(const QString& objectName) const;
};

class PageSink {
public:
    virtual ~PageSink() = default;
    virtual void begin(const PageSetup& page) { Q_UNUSED(page) }
    virtual void page(const RenderedPage& page) = 0;
    virtual void end() {}
};

// Keeps every page (for tests and small reports).
class RecordingSink : public PageSink {
public:
    void page(const RenderedPage& page) override { pages.append(page); }
    QList<RenderedPage> pages;
};

class ReportRenderer {
public:
    // The report and the script stay the caller's and must outlive the renderer.
    ReportRenderer(const Report& report, ReportScript& script);
    ~ReportRenderer();

    void run(PageSink& sink);
    // Pages of the last run.
    int pageCount() const { return m_pageCount; }
    // Called after each page with its number (progress of long runs); return false to stop.
    std::function<bool(int page)> onPage;

    // Text measures in report units, as the layout takes them.
    static constexpr double kPaddingX = 2;
    static constexpr double kPaddingY = 1;

private:
    struct Pass;
    void pass(PageSink& sink, bool counting);

    const Report& m_report;
    ReportScript& m_script;
    int m_pageCount = 0;
    QHash<QString, QImage> m_images;  // embedded pictures, decoded once per object
};

// A font of the model as the layout and the painter use it (96 dots per inch).
QFont reportFont(const FontSpec& spec);

}  // namespace reports
