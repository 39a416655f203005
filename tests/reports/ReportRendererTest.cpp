// Paging: how many pages a known report takes, where every band and object lands, the
// column header again at the top of every page, stretching bands, the summary, the page
// footer; failures while printing; the PDF written page by page.
#include "reports/ReportDataSource.h"
#include "reports/ReportPainter.h"
#include "reports/ReportRenderer.h"
#include "reports/ReportScript.h"
#include "reports/ReportFixtures.h"
#include "support/TempDir.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace reports;

namespace {

// Makes an object with the default kind and top, so a caller that wants it lower in its band sets
// top afterwards. The default height of 15.12 is one row of the listing.
ReportObject text(const QString& name, double left, double width, const QString& content, double height = 15.12)
{
    ReportObject o;
    o.name = name;
    o.left = left;
    o.width = width;
    o.height = height;
    o.text = content;
    o.font.pointSize = 8;
    return o;
}

// Letter portrait, 10 mm margins: 980.41 units between top and bottom margin. Below the
// page header (94.49) and the column header (15.12), above the footer (15.12), 56 rows of
// 15.12 fit a page.
Report listing()
{
    // The count of 56 comes from 980.41 - 94.49 - 15.12 - 15.12 = 855.68 units for rows, and
    // 855.68 / 15.12 is about 56.6. The 8.96 units left over are too few for another row, and the
    // page counts expected below depend on that.
    Report r;
    Band header(BandKind::PageHeader, QStringLiteral("PageHeader1"), 94.49);
    header.objects << text(QStringLiteral("MemoPagina"), 642.52, 98, QStringLiteral("Página: [Page#] de [TotalPages#]"));
    header.objects[0].top = 30.24;
    Band columns(BandKind::ColumnHeader, QStringLiteral("Header1"), 15.12);
    columns.objects << text(QStringLiteral("TituloCurso"), 0, 370.2, QStringLiteral("Curso"))
                    << text(QStringLiteral("TituloHoras"), 370.2, 370.2, QStringLiteral("Horas"));
    Band data(BandKind::MasterData, QStringLiteral("MasterData1"), 15.12);
    // The band finds its rows by this name, so a script must have a source bound under the same
    // name before the report runs.
    data.dataSet = QStringLiteral("QryDatos");
    data.objects << text(QStringLiteral("Curso"), 0, 370.2, QStringLiteral("[QryDatos.\"NOM_CURS\"]"))
                 << text(QStringLiteral("Horas"), 370.2, 370.2, QStringLiteral("[Line#]: [QryDatos.\"HOR_CURS\"]"));
    Band footer(BandKind::PageFooter, QStringLiteral("PageFooter1"), 15.12);
    footer.objects << text(QStringLiteral("Pie"), 0, 200, QStringLiteral("Pie [Page#]"));
    r.bands << header << columns << data << footer;
    r.dataSets << DataSetDef{QStringLiteral("QryDatos"), {QStringLiteral("NOM_CURS"), QStringLiteral("HOR_CURS")}, {}};
    return r;
}

// Makes n rows numbered from 1, with the number in both fields, so a printed cell shows which row
// it came from. The field names must match those the listing prints.
RowsSource rows(int n)
{
    RowsSource s({QStringLiteral("NOM_CURS"), QStringLiteral("HOR_CURS")});
    for (int i = 1; i <= n; ++i)
        s.append({QStringLiteral("Curso %1").arg(i), i});
    return s;
}

// Runs the report into a recording sink and returns the pages for inspection. The script is given
// a pointer to the caller's rows, which therefore have to live through the run.
QList<RenderedPage> render(const Report& report, RowsSource& data)
{
    ReportScript script(report);
    script.bind(QStringLiteral("QryDatos"), &data);
    ReportRenderer renderer(report, script);
    RecordingSink sink;
    renderer.run(sink);
    // EXPECT is used because ASSERT returns without a value and does not compile in a function
    // that returns one.
    EXPECT_EQ(renderer.pageCount(), sink.pages.size());
    return sink.pages;
}

constexpr double kBody = 94.49 + 15.12;  // first row of every page
// The long side of a Letter page less two margins of 10 mm is 259.4 mm, or about 980.41 units.
// Tops are measured from the top margin, so this is also the lowest edge a band may reach.
constexpr double kPrintable = (279.4 - 20) * kUnitsPerMm;

}  // namespace

TEST(ReportRenderer, RowsPageByPageUnderRepeatedColumnHeaders)
{
    const Report report = listing();
    RowsSource data = rows(200);
    const QList<RenderedPage> pages = render(report, data);
    ASSERT_EQ(pages.size(), 4);  // 56 + 56 + 56 + 32
    // The count runs on from page to page, so a row lost or printed twice at a page break shifts
    // the names expected after it.
    int row = 0;
    for (const RenderedPage& page : pages) {
        SCOPED_TRACE(page.number);
        const auto titles = page.itemsOf(QStringLiteral("TituloCurso"));
        ASSERT_EQ(titles.size(), 1);
        EXPECT_DOUBLE_EQ(titles.at(0)->rect.top(), 94.49);
        // Page 1 must already print the total of 4, so the number of pages has to be known before
        // the text of the first page is final.
        EXPECT_EQ(page.itemsOf(QStringLiteral("MemoPagina")).at(0)->text,
                  QStringLiteral("Página: %1 de 4").arg(page.number));
        const auto courses = page.itemsOf(QStringLiteral("Curso"));
        EXPECT_EQ(courses.size(), page.number < 4 ? 56 : 32);
        for (qsizetype k = 0; k < courses.size(); ++k) {
            ++row;
            // Tops may be sums of many heights, so they are compared with a small tolerance
            // instead of exactly.
            EXPECT_NEAR(courses.at(k)->rect.top(), kBody + k * 15.12, 1e-9);
            EXPECT_DOUBLE_EQ(courses.at(k)->rect.left(), 0);
            EXPECT_EQ(courses.at(k)->text, QStringLiteral("Curso %1").arg(row));
        }
        const auto footer = page.itemsOf(QStringLiteral("Pie"));
        ASSERT_EQ(footer.size(), 1);
        // The footer stands at the bottom margin, at 980.41 - 15.12 = 965.29, even on the last
        // page, where 32 rows end far above it.
        EXPECT_NEAR(footer.at(0)->rect.top(), kPrintable - 15.12, 1e-9);
        EXPECT_EQ(footer.at(0)->text, QStringLiteral("Pie %1").arg(page.number));
        // Nothing below the footer's top but the footer.
        for (const RenderedItem& item : page.items) {
            if (item.band != QStringLiteral("PageFooter1")) {
                // On a full page the last row ends at 109.61 + 56 * 15.12 = 956.33, above the
                // footer's top at 965.29.
                EXPECT_LE(item.rect.bottom(), kPrintable - 15.12 + 1e-9) << item.name.toStdString();
            }
        }
    }
    EXPECT_EQ(row, 200);
    // The line number goes on across pages instead of starting again at 1, so the last row prints
    // 200 twice.
    EXPECT_EQ(pages.at(3).itemsOf(QStringLiteral("Horas")).last()->text, QStringLiteral("200: 200"));
}

TEST(ReportRenderer, EdgesOfPaging)
{
    struct Case {
        int rows;
        bool summary;
        int pages;
        int rowsOnLast;
    };
    // The summary cases turn on one row. After 56 rows a summary would end at 956.33 + 15.12 =
    // 971.45, past the footer's top at 965.29, and moves to a new page. After 55 rows it ends at
    // 956.33 and stays.
    const Case cases[] = {
        {0, false, 1, 0},    // the headers and footer alone
        {1, false, 1, 1},
        {56, false, 1, 56},  // exactly one full page
        {57, false, 2, 1},
        {56, true, 2, 0},    // the summary does not fit: a page of its own, without column headers
        {55, true, 1, 55},   // the summary takes the last free place
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, summary " << c.summary);
        Report report = listing();
        if (c.summary) {
            Band summary(BandKind::Summary, QStringLiteral("ReportSummary1"), 15.12);
            summary.objects << text(QStringLiteral("Total"), 0, 300, QStringLiteral("Total: [Line#] cursos"));
            // The summary is added after the footer in the list, yet it is expected right under
            // the last row: its kind decides the place, not its position in the list.
            report.bands << summary;
        }
        RowsSource data = rows(c.rows);
        const QList<RenderedPage> pages = render(report, data);
        ASSERT_EQ(pages.size(), c.pages);
        EXPECT_EQ(pages.last().itemsOf(QStringLiteral("Curso")).size(), c.rowsOnLast);
        if (c.summary) {
            const auto total = pages.last().itemsOf(QStringLiteral("Total"));
            ASSERT_EQ(total.size(), 1);
            // In the summary the line number holds the count of rows printed, also when the
            // summary stands alone on a new page.
            EXPECT_EQ(total.at(0)->text, QStringLiteral("Total: %1 cursos").arg(c.rows));
            // With 55 rows the summary starts at 109.61 + 55 * 15.12 = 941.21. Alone on its page
            // it has no column header above it, so one height of 15.12 is taken off and it starts
            // at 94.49, right under the page header.
            EXPECT_NEAR(total.at(0)->rect.top(), kBody + c.rowsOnLast * 15.12 - (c.rowsOnLast ? 0 : 15.12), 1e-9);
            EXPECT_EQ(pages.last().itemsOf(QStringLiteral("TituloCurso")).size(), c.rowsOnLast ? 1 : 0);
        }
    }
}

TEST(ReportRenderer, StretchingBandFollowsItsTallestObject)
{
    Report report = listing();
    // The reference changes the band inside the report, so these settings must be made before the
    // report is rendered.
    Band& data = *report.band(QStringLiteral("MasterData1"));
    data.stretch = true;
    data.objects[0].stretch = true;
    data.objects[0].width = 80;  // long names wrap
    // The hours text still fits one line. Its cell can only grow because the name beside it does.
    data.objects[1].stretch = true;
    RowsSource source({QStringLiteral("NOM_CURS"), QStringLiteral("HOR_CURS")});
    source.append({QStringLiteral("Corto"), 1});
    source.append({QStringLiteral("Administración de proyectos de tecnología de la información"), 2});
    source.append({QStringLiteral("Otro"), 3});
    const QList<RenderedPage> pages = render(report, source);
    ASSERT_EQ(pages.size(), 1);
    const auto names = pages.at(0).itemsOf(QStringLiteral("Curso"));
    const auto hours = pages.at(0).itemsOf(QStringLiteral("Horas"));
    ASSERT_EQ(names.size(), 3);
    // A short text keeps the designed height: stretching makes a cell taller but does not shrink
    // it.
    EXPECT_DOUBLE_EQ(names.at(0)->rect.height(), 15.12);
    EXPECT_GT(names.at(1)->lines.size(), 2);
    // The height expected is that of the wrapped lines plus the padding above and below them.
    const double tall = names.at(1)->lines.size() * names.at(1)->lineHeight + 2 * ReportRenderer::kPaddingY;
    EXPECT_NEAR(names.at(1)->rect.height(), tall, 1e-9);
    // The other cell of the row is as tall, and the next row starts below both.
    EXPECT_NEAR(hours.at(1)->rect.height(), tall, 1e-9);
    EXPECT_NEAR(names.at(2)->rect.top(), names.at(1)->rect.top() + tall, 1e-9);
    for (const QString& line : names.at(1)->lines)
        EXPECT_FALSE(line.isEmpty());
}

TEST(ReportRenderer, ANewPageForEveryRowWhenTheBandAsks)
{
    Report report = listing();
    report.band(QStringLiteral("MasterData1"))->startNewPage = true;
    RowsSource data = rows(3);
    const QList<RenderedPage> pages = render(report, data);
    // Three rows give three pages, not four: the first row stays on the page already begun, so no
    // page without rows comes first.
    ASSERT_EQ(pages.size(), 3);
    for (const RenderedPage& p : pages) {
        EXPECT_EQ(p.itemsOf(QStringLiteral("Curso")).size(), 1);
        EXPECT_EQ(p.itemsOf(QStringLiteral("TituloCurso")).size(), 1);
    }
}

TEST(ReportRenderer, FailuresWhilePrintingNameTheirCause)
{
    Report report = listing();
    // The unknown name stands beside a valid field, so the error has to come from evaluating the
    // expression, not from a missing dataset.
    report.band(QStringLiteral("MasterData1"))->objects[1].text = QStringLiteral("[QryDatos.\"HOR_CURS\" + Desconocido]");
    RowsSource data = rows(3);
    ReportScript script(report);
    script.bind(QStringLiteral("QryDatos"), &data);
    ReportRenderer renderer(report, script);
    RecordingSink sink;
    try {
        renderer.run(sink);
        // Reaching this line means the run ended without the error, which must fail the test.
        ADD_FAILURE() << "printed";
    } catch (const EReportExpressionError& e) {
        EXPECT_EQ(e.objectName(), QStringLiteral("Horas"));
        EXPECT_TRUE(e.detail().contains(QStringLiteral("Desconocido"))) << e.detail().toStdString();
    }

    // Nothing is bound to this script. The missing dataset must come as a run error that names the
    // band, not as an expression error that names an object.
    ReportScript unbound(listing());
    const Report plain = listing();
    ReportRenderer noData(plain, unbound);
    try {
        noData.run(sink);
        ADD_FAILURE() << "printed";
    } catch (const EReportRunError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("La banda \"MasterData1\" imprime el conjunto de datos \"QryDatos\", que no está disponible."));
    }
}

TEST(ReportRenderer, PicturesFromABlobFieldOrEmbedded)
{
    Report report = listing();
    ReportObject logo;
    logo.kind = ObjectKind::Picture;
    logo.name = QStringLiteral("Logo");
    logo.width = 151.18;
    logo.height = 94.49;
    logo.dataSet = QStringLiteral("QryGnEmpre");
    logo.dataField = QStringLiteral("BMP_REPO");
    // The copy also takes over the data field, so dataset and field are cleared below to leave the
    // embedded image as its one source.
    ReportObject fixed = logo;
    fixed.name = QStringLiteral("Sello");
    fixed.left = 300;
    fixed.dataSet.clear();
    fixed.dataField.clear();
    fixed.image = test::pngBytes(8, 6);
    report.band(QStringLiteral("PageHeader1"))->objects << logo << fixed;
    for (const bool withLogo : {true, false}) {
        SCOPED_TRACE(withLogo);
        RowsSource company({QStringLiteral("NOM_EMPR"), QStringLiteral("BMP_REPO")},
                           {{QStringLiteral("Empresa"), withLogo ? QVariant(test::pngBytes(20, 10)) : QVariant()}});
        // No band prints this source, so the test itself puts it on its row before the header
        // reads the logo.
        company.first();
        RowsSource data = rows(2);
        ReportScript script(report);
        script.bind(QStringLiteral("QryDatos"), &data);
        script.bind(QStringLiteral("QryGnEmpre"), &company);
        ReportRenderer renderer(report, script);
        RecordingSink sink;
        renderer.run(sink);
        ASSERT_EQ(sink.pages.size(), 1);
        // Without a logo the item is still recorded, with a null image of size 0 by 0, so taking
        // the first item is valid in both rounds.
        EXPECT_EQ(sink.pages.at(0).itemsOf(QStringLiteral("Logo")).at(0)->image.size(), withLogo ? QSize(20, 10) : QSize(0, 0));
        EXPECT_EQ(sink.pages.at(0).itemsOf(QStringLiteral("Sello")).at(0)->image.size(), QSize(8, 6));
        // A company without a logo paints as well.
        const QImage page = paintPageImage(sink.pages.at(0), report.page);
        EXPECT_FALSE(page.isNull());
    }
}

namespace {

// Returns what the program wrote to standard output. A program that cannot start gives an empty
// text, which the caller takes as not installed; the exit code is not looked at.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

TEST(ReportPdf, PagesWrittenWithTheirTexts)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("cursos.pdf"));
    const Report report = listing();
    RowsSource data = rows(120);
    ReportScript script(report);
    script.bind(QStringLiteral("QryDatos"), &data);
    // The 120 rows fill two pages of 56 and leave 8 for a third. This check comes before the skip
    // below, so it runs without the external tools too.
    EXPECT_EQ(exportPdf(report, script, path), 3);
    const QString info = run(QStringLiteral("pdfinfo"), {path});
    if (info.isEmpty())
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    // The line break after the 3 keeps a count such as 30 from matching.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << info.toStdString();
    // Letter is 8.5 by 11 inches, which at 72 points to the inch is 612 by 792.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+612 x 792 pts")))) << info.toStdString();
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Página: 2 de 3"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Curso 120")));
    // The word stands in the column header alone, since rows print just numbers there, so three
    // hits mean one header on each page.
    EXPECT_EQ(text.count(QStringLiteral("Horas")), 3);
}

TEST(ReportPdf, AFailedRunLeavesTheFileThereAsItWas)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("cursos.pdf"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("anterior");
    }
    Report report = listing();
    // An unfinished expression in the footer makes the export fail while it prints.
    report.band(QStringLiteral("PageFooter1"))->objects[0].text = QStringLiteral("[1 +]");
    RowsSource data = rows(10);
    ReportScript script(report);
    script.bind(QStringLiteral("QryDatos"), &data);
    EXPECT_THROW(exportPdf(report, script, path), EReportExpressionError);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("anterior"));
    // A fresh listing has a valid footer, so the error left to meet is the missing folder,
    // reported as a failure to create the file.
    EXPECT_THROW(exportPdf(listing(), script, dir.file(QStringLiteral("no/hay/x.pdf"))), EFCreateError);
}
