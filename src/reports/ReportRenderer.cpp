/*
 * Walks a report's bands in print order and turns them into pages of positioned items, handing
 * each finished page to a sink. A Pass holds the state of one walk: place() lays a band out and
 * turns the page when it overflows, and put() moves its items to their spot. Texts are evaluated
 * at layout time, so the script's page and line numbers and the source's row must be set first. A
 * report that mentions the total of pages is walked once before, without output, just to count.
 */
#include "reports/ReportRenderer.h"

#include "reports/ReportDataSource.h"
#include "reports/ReportScript.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>

namespace reports {

QList<const RenderedItem*> RenderedPage::itemsOf(const QString& objectName) const
{
    QList<const RenderedItem*> out;
    for (const RenderedItem& i : items)
        if (i.name == objectName)
            out << &i;
    return out;
}

QFont reportFont(const FontSpec& spec)
{
    QFont f(spec.family);
    f.setPointSizeF(spec.pointSize);
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setUnderline(spec.underline);
    // The same advances on every device: what was measured is what is printed.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

namespace {

// The device texts are measured on: 96 dots per inch, so one pixel is one report unit.
QImage& measuringDevice()
{
    static QImage image = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        // 3780 dots per metre x 0.0254 gives 96.01, which Qt rounds to 96 dpi; a 12 point font
        // then measures 16 units.
        i.setDotsPerMeterX(3780);
        i.setDotsPerMeterY(3780);
        return i;
    }();
    return image;
}

struct Measure {
    QFont font;
    std::unique_ptr<QFontMetricsF> metrics;
};

class TextMeasurer {
public:
    const Measure& measure(const FontSpec& spec)
    {
        // The key carries each attribute reportFont() reads: 10 point bold Arial gives
        // "Arial|10|100". An attribute added there must be added here, or two different fonts
        // would share one set of metrics.
        const QString key = QStringLiteral("%1|%2|%3%4%5")
                                .arg(spec.family)
                                .arg(spec.pointSize)
                                .arg(spec.bold)
                                .arg(spec.italic)
                                .arg(spec.underline);
        auto it = m_cache.find(key);
        if (it == m_cache.end()) {
            auto m = std::make_shared<Measure>();
            m->font = reportFont(spec);
            m->metrics = std::make_unique<QFontMetricsF>(m->font, &measuringDevice());
            it = m_cache.insert(key, m);
        }
        return **it;
    }

    // Breaks the text into the lines that fit the width.
    void breakLines(const ReportObject& o, const QString& text, RenderedItem& item)
    {
        const Measure& m = measure(o.font);
        item.lineHeight = m.metrics->height();
        // The floor of 1 keeps a very narrow object from asking for a zero or negative line width;
        // an object 100 wide leaves 96 for text.
        const double width = std::max(1.0, o.width - 2 * ReportRenderer::kPaddingX);
        QStringList paragraphs;
        if (text.contains(u'\n') || text.contains(u'\r')) {
            QString unified = text;
            // Pairs go first: replacing a lone \r before them would turn "a\r\nb" into three
            // paragraphs instead of two.
            unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
            paragraphs = unified.split(u'\n');
        } else {
            paragraphs << text;
        }
        for (const QString& para : paragraphs) {
            // An unwrapped paragraph stays one line however wide it is. An empty text gives one
            // empty line here, so a stretching object keeps room for at least one line.
            if (!o.wordWrap || m.metrics->horizontalAdvance(para) <= width) {
                item.lines << para;
                item.paragraphEnds << true;
                continue;
            }
            QTextLayout layout(para, m.font, &measuringDevice());
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            QStringList lines;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                QString part = para.mid(line.textStart(), line.textLength());
                while (part.endsWith(u' '))
                    part.chop(1);
                lines << part;
            }
            layout.endLayout();
            for (qsizetype i = 0; i < lines.size(); ++i) {
                item.lines << lines.at(i);
                item.paragraphEnds << (i == lines.size() - 1);
            }
        }
    }

private:
    QHash<QString, std::shared_ptr<Measure>> m_cache;
};

bool mentionsTotalPages(const Report& r)
{
    for (const Band& b : r.bands)
        for (const ReportObject& o : b.objects)
            if (o.kind == ObjectKind::Text && o.text.contains(QStringLiteral("TotalPages#"), Qt::CaseInsensitive))
                return true;
    return false;
}

}  // namespace

// One walk over the report. A counting walk evaluates the same texts and moves the cursor by the
// same rules, but stores no items, leaves the sink alone and does not call onPage.
struct ReportRenderer::Pass {
    Pass(ReportRenderer& renderer, PageSink& pageSink, bool onlyCounting)
        : r(renderer), sink(pageSink), counting(onlyCounting)
    {
    }

    ReportRenderer& r;
    PageSink& sink;
    bool counting;
    TextMeasurer measurer;
    RenderedPage current;
    double cursor = 0;       // where the next band goes
    double bodyTop = 0;      // below the page header (and column header) of this page
    double bottomLimit = 0;  // above the page footer
    double pageHeight = 0;
    bool inData = false;
    const Band* pageHeader = nullptr;
    const Band* pageFooter = nullptr;
    const Band* columnHeader = nullptr;
    bool stopped = false;

    struct Placed {
        double height = 0;
        QList<RenderedItem> items;
    };

    // Sizes a band from its contents without placing it. In a stretching band 20 high, a
    // stretching object at top 5 with three lines of 15 becomes 3 x 15 + 2 = 47 high, so the band
    // grows to 52; a stretching neighbour at top 0 is then drawn out to 52 as well.
    Placed layoutBand(const Band& band)
    {
        Placed p;
        p.height = band.height;
        QList<double> natural;  // per object: its height after stretching to its text
        for (const ReportObject& o : band.objects) {
            RenderedItem item;
            item.kind = o.kind;
            item.name = o.name;
            item.band = band.name;
            item.object = &o;
            double height = o.height;
            if (o.kind == ObjectKind::Text) {
                // Evaluated in the counting pass too, so a malformed expression in a report that
                // counts its pages throws before the sink has received anything.
                item.text = r.m_script.expand(o.text, o.name);
                if (!counting || o.stretch || band.stretch)
                    measurer.breakLines(o, item.text, item);
                if (o.stretch)
                    height = std::max(height, item.lines.size() * item.lineHeight + 2 * kPaddingY);
            } else if (o.kind == ObjectKind::Picture && !counting) {
                item.image = picture(o);
            }
            item.rect = QRectF(o.left, o.top, o.width, height);
            if (band.stretch)
                p.height = std::max(p.height, o.top + height);
            p.items.append(item);
        }
        // Stretching objects follow the tallest object of their band.
        if (band.stretch)
            for (RenderedItem& item : p.items)
                if (item.object->stretch)
                    item.rect.setHeight(std::max(item.rect.height(), p.height - item.rect.top()));
        return p;
    }

    QImage picture(const ReportObject& o)
    {
        // A bound picture follows the current row and is not cached. A missing source, field or
        // value gives a null image, with no error and no fallback to the embedded one.
        if (!o.dataSet.isEmpty() && !o.dataField.isEmpty()) {
            if (ReportDataSource* src = r.m_script.source(o.dataSet); src && src->hasField(o.dataField)) {
                const QVariant v = src->value(o.dataField);
                if (v.isValid() && !v.isNull())
                    return QImage::fromData(v.toByteArray());
            }
            return {};
        }
        if (o.image.isEmpty())
            return {};
        // Cached under the object's name, which must therefore be unique among the report's
        // embedded pictures.
        auto it = r.m_images.find(o.name);
        if (it == r.m_images.end())
            it = r.m_images.insert(o.name, QImage::fromData(o.image));
        return *it;
    }

    void put(Placed& placed, double top)
    {
        if (counting)
            return;
        for (RenderedItem& item : placed.items) {
            item.rect.translate(0, top);
            current.items.append(std::move(item));
        }
    }

    void startPage()
    {
        current = RenderedPage{};
        // finishPage() raises the count, so the page being built is one more; the script must know
        // it before the header is laid out.
        current.number = r.m_pageCount + 1;
        r.m_script.setPage(current.number);
        cursor = 0;
        bottomLimit = pageHeight - (pageFooter ? pageFooter->height : 0);
        if (pageHeader) {
            Placed p = layoutBand(*pageHeader);
            put(p, 0);
            cursor = p.height;
        }
        bodyTop = cursor;
        if (inData && columnHeader && columnHeader->reprintOnNewPage) {
            Placed p = layoutBand(*columnHeader);
            put(p, cursor);
            cursor += p.height;
        }
    }

    void finishPage()
    {
        if (pageFooter) {
            Placed p = layoutBand(*pageFooter);
            put(p, pageHeight - p.height);
        }
        ++r.m_pageCount;
        if (!counting)
            sink.page(current);
        if (r.onPage && !counting && !r.onPage(r.m_pageCount))
            stopped = true;
    }

    void newPage()
    {
        finishPage();
        startPage();
    }

    // A cursor at 950 plus a band of 20 passes a limit of 960 and turns the page. The 1e-6 absorbs
    // rounding from summed heights, so a band that fits exactly stays.
    void place(const Band& band)
    {
        Placed p = layoutBand(band);
        // A band that does not fit starts the next page, unless the page holds nothing
        // but its headers (then it is printed as far as the page goes).
        if (cursor + p.height > bottomLimit + 1e-6 && cursor > bodyTop + 1e-6) {
            newPage();
            // Laid out again because its text may hold the page number, which has just changed.
            p = layoutBand(band);
        }
        put(p, cursor);
        cursor += p.height;
    }

    void run()
    {
        const Report& report = r.m_report;
        pageHeight = report.page.printableHeight();
        pageHeader = report.firstBand(BandKind::PageHeader);
        pageFooter = report.firstBand(BandKind::PageFooter);
        columnHeader = report.firstBand(BandKind::ColumnHeader);
        QList<const Band*> data;
        for (const Band& b : report.bands)
            if (b.kind == BandKind::MasterData)
                data << &b;
        // Checked before sink.begin(), so a missing data set fails the run with no output begun.
        for (const Band* b : data)
            if (!b->dataSet.isEmpty() && !r.m_script.source(b->dataSet))
                throw EReportRunError(QStringLiteral("La banda \"%1\" imprime el conjunto de datos \"%2\", que no está disponible.")
                                          .arg(b->name, b->dataSet));
        r.m_pageCount = 0;
        r.m_script.setLine(0);
        if (!counting)
            sink.begin(report.page);
        startPage();
        if (const Band* title = report.firstBand(BandKind::ReportTitle))
            place(*title);
        if (columnHeader) {
            place(*columnHeader);
            // Set only after the header is placed: earlier, a header that overflowed would be
            // reprinted by startPage() and then placed a second time.
            inData = true;
        }
        for (const Band* band : data) {
            if (stopped)
                break;
            if (band->dataSet.isEmpty()) {
                r.m_script.setLine(1);
                place(*band);
                continue;
            }
            ReportDataSource* src = r.m_script.source(band->dataSet);
            // Going back to the first row lets the real pass start where the counting pass did;
            // line numbers restart at 1 for each band.
            src->open();
            src->first();
            int line = 0;
            while (!src->eof() && !stopped) {
                r.m_script.setLine(++line);
                place(*band);
                // Advancing comes before the test, so a page is turned only between rows and none
                // is opened after the last.
                src->next();
                if (band->startNewPage && !src->eof())
                    newPage();
            }
        }
        // A summary that overflows must not bring the column header back.
        inData = false;
        if (const Band* summary = report.firstBand(BandKind::Summary); summary && !stopped)
            place(*summary);
        // After onPage has asked to stop, the page under construction is dropped; those already
        // delivered stay, and the sink still gets its end().
        if (!stopped)
            finishPage();
        if (!counting)
            sink.end();
    }
};

ReportRenderer::ReportRenderer(const Report& report, ReportScript& script) : m_report(report), m_script(script) {}

ReportRenderer::~ReportRenderer() = default;

void ReportRenderer::pass(PageSink& sink, bool counting)
{
    Pass p{*this, sink, counting};
    p.run();
}

void ReportRenderer::run(PageSink& sink)
{
    if (mentionsTotalPages(m_report)) {
        m_script.setTotalPages(0);
        RecordingSink none;
        pass(none, true);
        m_script.setTotalPages(m_pageCount);
    }
    pass(sink, false);
}

}  // namespace reports
