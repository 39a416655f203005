// Whole-process measure of the report engine over 100,000 course records: one process logs
// in to the in-process server on the large tree (see bench/course), opens the records with
// eight fields through the scratch provider and either
//   pdf  renders them with the automatic layout (company header, a column per field, page
//        footer) to a PDF written page by page, or
//   csv  writes the same rows, every value's display text, as a CSV file (the floor: every
//        value touched and written once).
//   preview  renders them into the toolkit's print preview (which keeps a recording of
//        every page), to measure what previewing a large report holds.
// It prints one line "RESULT {json}" with its times, pages and peak memory (VmHWM).
//
//     bench_reports prepare               makes the large tree when it is missing
//     bench_reports pdf|csv|preview <file> [rows]
#include "CourseBenchData.h"
#include "CourseSession.h"
#include "data/SClientDataSet.h"
#include "platform/db/TField.h"
#include "reports/ReportDataSource.h"
#include "reports/ReportPainter.h"
#include "reports/ReportScript.h"
#include "reports/TVxFrxDataSet.h"

#include <QApplication>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <exception>

using namespace reports;

namespace {

// The order here sets the SELECT list, the report columns and the CSV columns alike. kLabels is
// matched to it by index, so a field added, removed or moved needs the same change there.
const char* const kFields[] = {"COD_EMPL", "NOM_CURS", "NOM_INST", "NUM_HORA", "ANO_CURS", "FEC_INIC", "FEC_TERM", "VAL_CURS"};
const char* const kLabels[] = {"Identificación", "Nombre Curso", "Nombre Institución", "Horas",
                               "Año Curso",      "Fecha Inicial", "Fecha Final",        "Valor"};

// Takes the process's peak resident memory from Linux's status file, or -1 when the file cannot be
// opened or has no such line. A line "VmHWM:   204800 kB" loses its six-character prefix and outer
// blanks, and the part before the next space gives 204800.
long peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The file is read whole because entries under /proc report a size of 0, so a loop on atEnd()
    // would stop before the first line.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Builds one framed table cell. The bold flag also tells titles from values: titles are centred,
// values justified. Top is left at its default, so the cell's place on the page comes from its
// band.
ReportObject cell(const QString& name, double left, double width, const QString& text, bool bold)
{
    ReportObject o;
    o.name = name;
    o.left = left;
    o.width = width;
    o.height = 15.12;
    o.text = text;
    o.font = FontSpec{QStringLiteral("Arial"), 8, bold, false, false};
    o.hAlign = bold ? HAlign::Center : HAlign::Justify;
    o.vAlign = VAlign::Center;
    // Long text makes the cell grow in height; the two table bands set stretch as well, so they
    // can grow with it.
    o.stretch = true;
    o.frame = FrameSpec{true, true, true, true, 0.5, Qt::black};
    return o;
}

// Builds an unframed line of text for the page header and footer. Bold also raises the font from 8
// to 10 points, and with word wrap off the content stays on one line.
ReportObject text(const QString& name, double left, double top, double width, const QString& content, bool bold = false)
{
    ReportObject o;
    o.name = name;
    o.left = left;
    o.top = top;
    o.width = width;
    o.height = 15.12;
    o.text = content;
    o.font = FontSpec{QStringLiteral("Arial"), bold ? 10.0 : 8.0, bold, false, false};
    o.wordWrap = false;
    return o;
}

// The automatic layout for eight fields: letter portrait, 10 mm margins, W / 8 per column.
Report automaticReport()
{
    Report r;
    r.name = QStringLiteral("Reporte Dinámico Cursos");
    // Column positions all derive from this width. If it were 740, each of the eight cells would
    // be 92.5 wide and the fourth (i = 3) would start at 277.5.
    const double w = r.page.printableWidth();
    Band header(BandKind::PageHeader, QStringLiteral("PageHeader1"), 94.49);
    header.stretch = true;
    ReportObject logo;
    logo.kind = ObjectKind::Picture;
    logo.name = QStringLiteral("Picture1");
    logo.width = 151.18;
    logo.height = 94.49;
    // The picture comes from a field of the company record, so BMP_REPO has to stay in the SELECT
    // that run() gives the company data set.
    logo.dataSet = QStringLiteral("QryGnEmpre");
    logo.dataField = QStringLiteral("BMP_REPO");
    header.objects << logo << text(QStringLiteral("Memo1"), 151.18, 11.34, 453.54, QStringLiteral("[QryGnEmpre.\"NOM_EMPR\"]"), true)
                   << text(QStringLiteral("Memo2"), 415.75, 30.24, 200, QStringLiteral("NIT: [QryGnEmpre.\"NIT_EMPR\"]"))
                   << text(QStringLiteral("Memo3"), 151.18, 45.24, 300, QStringLiteral("[gStTitulo]"))
                   << text(QStringLiteral("Memo4"), 642.52, 30.24, 110, QStringLiteral("Página: [Page#]"))
                   << text(QStringLiteral("Memo5"), 642.52, 45.35, 110, QStringLiteral("Fecha: [Date]"))
                   << text(QStringLiteral("Memo6"), 642.52, 60.47, 110, QStringLiteral("Hora: [Time]"));
    // Titles and values sit in separate bands with the same width and the same cell offsets, which
    // is what keeps each title above its column.
    Band columns(BandKind::ColumnHeader, QStringLiteral("Header1"), 15.12);
    columns.stretch = true;
    columns.width = w;
    Band data(BandKind::MasterData, QStringLiteral("MasterData1"), 15.12);
    data.stretch = true;
    data.width = w;
    data.dataSet = QStringLiteral("QryDatos");
    const int n = int(std::size(kFields));
    for (int i = 0; i < n; ++i) {
        columns.objects << cell(QStringLiteral("Titulo%1").arg(i + 1), i * w / n, w / n, QString::fromUtf8(kLabels[i]), true);
        // The cell holds an expression, not a value: for i = 0 the text is [QryDatos."COD_EMPL"],
        // to be resolved for each record through the source run() binds as QryDatos.
        data.objects << cell(QStringLiteral("Valor%1").arg(i + 1), i * w / n, w / n,
                             QStringLiteral("[QryDatos.\"%1\"]").arg(QLatin1String(kFields[i])), false);
    }
    Band footer(BandKind::PageFooter, QStringLiteral("PageFooter1"), 15.12);
    footer.objects << text(QStringLiteral("Memo7"), 0, 0, 151.18, QStringLiteral("TarveL: [gStNomProg]"))
                   << text(QStringLiteral("Memo8"), 226.77, 0, 180, QStringLiteral("Usuario: [gStCodUsua]"));
    r.bands << header << columns << data << footer;
    // These names have to match the ones passed to script.bind() in run(), and the variable names
    // below have to match the bracketed ones in the header and footer texts.
    r.dataSets << DataSetDef{QStringLiteral("QryDatos"), {}, {}} << DataSetDef{QStringLiteral("QryGnEmpre"), {}, {}};
    r.variables << Variable{QStringLiteral(" Reporte"), QStringLiteral("gStTitulo"), QStringLiteral("Reporte Dinámico Cursos")}
                << Variable{QStringLiteral(" Globales"), QStringLiteral("gStNomProg"), QStringLiteral("KBiZelcu")}
                << Variable{QStringLiteral(" Globales"), QStringLiteral("gStCodUsua"), QStringLiteral("TARVEL")};
    return r;
}

// Measures three steps in turn: login, opening with the full fetch, and the output work. The
// return value becomes the process's exit code: 0 when the number of records equals rows, 2 when
// it does not.
int run(const QString& mode, const QString& path, int rows)
{
    QElapsedTimer total;
    total.start();
    // The clock is already running, so login_ms covers finding the large tree as well as building
    // the session.
    CourseSession session(CourseBenchData::largeHome());
    const double loginMs = total.nsecsElapsed() / 1e6;

    QElapsedTimer step;
    step.start();
    SClientDataSet courses;
    courses.setName(QStringLiteral("QryDatos"));
    courses.setRemoteServer(session.connection());
    courses.setProviderName(QStringLiteral("DtsPTemporal"));
    QStringList fields;
    for (const char* f : kFields)
        fields << QLatin1String(f);
    // rows limits the value of RMT_ZELC rather than the number of records. With rows = 1000 the
    // final check passes only if exactly 1000 records of the company have a number up to 1000.
    courses.setCommandText(QStringLiteral("SELECT %1 FROM BI_ZELCU WHERE COD_EMPR = :P_COD_EMPR AND RMT_ZELC <= :P_RMT_ZELC "
                                          "ORDER BY RMT_ZELC")
                               .arg(fields.join(QStringLiteral(", "))));
    courses.params().paramByName(QStringLiteral("P_COD_EMPR")).setAsSmallInt(CourseBenchData::kCompany);
    courses.params().paramByName(QStringLiteral("P_RMT_ZELC")).setAsInteger(rows);
    courses.open();
    // Fetching every packet here puts the whole transfer into open_ms, keeps it out of work_ms and
    // lets recordCount() see the full result.
    while (courses.moreToFetch())
        courses.fetchNextPacket();
    // Only the CSV heading line reads these display labels; the report layout takes its titles
    // straight from kLabels.
    for (int i = 0; i < int(std::size(kFields)); ++i)
        courses.fieldByName(fields.at(i))->setDisplayLabel(QString::fromUtf8(kLabels[i]));
    const double openMs = step.nsecsElapsed() / 1e6;
    const int count = courses.recordCount();

    // The work time starts here, so in the report modes it also includes building the layout and
    // fetching the company record.
    step.restart();
    int pages = 0;
    if (mode == QLatin1String("csv")) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot write the CSV file");
        // The stream is declared after the file and so is destroyed first, flushing its buffer
        // while the file is still open. Both are gone before work_ms is taken and the file size is
        // read.
        QTextStream out(&file);
        // The fields are looked up by name once, so the loop over the records pays only for
        // reading and writing values.
        QVector<TField*> columns;
        for (const QString& f : fields)
            columns << courses.fieldByName(f);
        for (int i = 0; i < columns.size(); ++i)
            out << (i ? ";" : "") << columns.at(i)->displayLabel();
        out << "\r\n";
        courses.disableControls();
        for (courses.first(); !courses.eof(); courses.next()) {
            for (int i = 0; i < columns.size(); ++i) {
                QString v = columns.at(i)->displayText();
                // A value holding the separator or a quote is wrapped in quotes, with its inner
                // quotes doubled: a;b becomes "a;b" and 5" becomes "5""".
                if (v.contains(u';') || v.contains(u'"'))
                    v = u'"' + v.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
                out << (i ? ";" : "") << v;
            }
            out << "\r\n";
        }
        courses.enableControls();
    } else {
        const Report report = automaticReport();
        ReportScript script(report);
        // This record supplies the logo, name and tax number in the page header. It is opened and
        // placed on its first row before the renderer needs it.
        TVxFrxDataSet company;
        company.setDataBase(session.connection());
        company.setSQL(QStringLiteral(
            "SELECT COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR, PAI_EMPR FROM GN_EMPRE WHERE COD_EMPR = %1")
                           .arg(CourseBenchData::kCompany));
        company.open();
        company.first();
        // The source is given the address of the data set opened above, so the records are not
        // queried a second time for the report.
        TDataSetSource data(&courses);
        script.bind(QStringLiteral("QryDatos"), &data);
        script.bind(QStringLiteral("QryGnEmpre"), &company);
        if (mode == QLatin1String("pdf")) {
            pages = exportPdf(report, script, path);
        } else {
            // Serves only as the device the preview lays its pages out for. Full page puts the
            // origin at the paper's corner instead of the printer's margin, so the report's own
            // margins are not added to the device's.
            QPrinter printer(QPrinter::HighResolution);
            printer.setFullPage(true);
            printer.setPageLayout(pageLayout(report.page));
            QPrintPreviewWidget preview(&printer);
            // The handler captures the report and the script by reference. That holds because the
            // preview is declared after both and is destroyed before them.
            QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, [&](QPrinter* target) {
                PaintDeviceSink sink(target, false);
                // Each paint request gets its own sink and renderer, so a repeated request starts
                // a new run instead of continuing an earlier one.
                ReportRenderer renderer(report, script);
                renderer.run(sink);
            });
            // updatePreview() emits paintRequested before it returns, so the handler has rendered
            // the report by the time the pages are counted. Asked earlier, pageCount() would not
            // reflect this report.
            preview.updatePreview();
            pages = preview.pageCount();
        }
    }
    const double workMs = step.nsecsElapsed() / 1e6;
    // peak_kb is a high-water mark for the whole process, so it still includes the preview
    // although that is already destroyed. pages stays 0 for csv. preview writes nothing to the
    // path, so bytes is then the size of whatever is there, or 0 if nothing is.
    std::printf("RESULT {\"mode\": \"%s\", \"rows\": %d, \"login_ms\": %.1f, \"open_ms\": %.1f, \"work_ms\": %.1f, "
                "\"total_ms\": %.1f, \"pages\": %d, \"peak_kb\": %ld, \"bytes\": %lld}\n",
                qPrintable(mode), count, loginMs, openMs, workMs, total.nsecsElapsed() / 1e6, pages, peakKb(),
                QFileInfo(path).size());
    return count == rows ? 0 : 2;
}

}  // namespace

// Exits with 1 for wrong usage or an exception, and otherwise with what run() returns, so a caller
// can tell a failed run (1) from one with an unexpected record count (2).
int main(int argc, char** argv)
{
    QApplication app(argc, argv);  // fonts for the layout and the PDF
    const QStringList args = app.arguments();
    try {
        // value(1) gives an empty string when there is no argument, so a bare call falls through
        // to the usage message.
        if (args.value(1) == QLatin1String("prepare")) {
            CourseBenchData::prepareLarge();
            return 0;
        }
        // The size test has to come first: at(1) must not be reached with too few arguments.
        if (args.size() < 3 || !QStringList{QStringLiteral("pdf"), QStringLiteral("csv"), QStringLiteral("preview")}.contains(args.at(1))) {
            std::fprintf(stderr, "usage: bench_reports prepare | pdf|csv|preview <file> [rows]\n");
            return 1;
        }
        return run(args.at(1), args.at(2), args.size() > 3 ? args.at(3).toInt() : CourseBenchData::kLargeRecords);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_reports: %s\n", e.what());
        return 1;
    }
}
