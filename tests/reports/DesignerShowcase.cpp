// Opens the report designer on a report of the automatic layout's shape over a few course
// rows, with one value cell selected, for screenshots under Xvfb. With a PDF path as its
// argument it writes that report as PDF instead and ends.
#include "reports/ReportDataSource.h"
#include "reports/ReportPainter.h"
#include "reports/ReportScript.h"
#include "reports/TReportComponent.h"
#include "reports/designer/ReportDocument.h"
#include "reports/designer/TFrmReportDesigner.h"

#include <QApplication>
#include <QDate>
#include <cstdio>

using namespace reports;

namespace {

// Bold also picks the larger font, 10 points against 8. All objects made here get the same height
// of 15.12 and no word wrap, so a caller that needs something else changes the returned object.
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

Report sample()
{
    Report r;
    r.name = QStringLiteral("Reporte Dinámico Cursos");
    // The column cells share this width equally: with five fields, cell i starts at i * w / 5 and
    // is w / 5 wide, so the last one ends at the right margin.
    const double w = r.page.printableWidth();
    Band header(BandKind::PageHeader, QStringLiteral("PageHeader1"), 94.49);
    header.stretch = true;
    // The picture gets its content through dataSet and dataField, not through a bracketed
    // expression in its text as the memos do.
    ReportObject logo;
    logo.kind = ObjectKind::Picture;
    logo.name = QStringLiteral("Picture1");
    logo.width = 151.18;
    logo.height = 94.49;
    logo.dataSet = QStringLiteral("QryGnEmpre");
    logo.dataField = QStringLiteral("BMP_REPO");
    header.objects << logo << text(QStringLiteral("Memo1"), 151.18, 11.34, 453.54, QStringLiteral("[QryGnEmpre.\"NOM_EMPR\"]"), true)
                   << text(QStringLiteral("Memo2"), 415.75, 30.24, 200, QStringLiteral("NIT: [QryGnEmpre.\"NIT_EMPR\"]"))
                   << text(QStringLiteral("Memo3"), 151.18, 45.24, 300, QStringLiteral("[gStTitulo]"))
                   << text(QStringLiteral("Memo4"), 642.52, 30.24, 110, QStringLiteral("Página: [Page#] de [TotalPages#]"))
                   << text(QStringLiteral("Memo5"), 642.52, 45.35, 110, QStringLiteral("Fecha: [Date]"))
                   << text(QStringLiteral("Memo6"), 642.52, 60.47, 110, QStringLiteral("Hora: [Time]"));
    const QStringList fields{QStringLiteral("NOM_CURS"), QStringLiteral("NOM_INST"), QStringLiteral("NUM_HORA"),
                             QStringLiteral("FEC_INIC"), QStringLiteral("VAL_CURS")};
    const QStringList labels{QStringLiteral("Nombre Curso"), QStringLiteral("Nombre Institución"), QStringLiteral("Horas"),
                             QStringLiteral("Fecha Inicial"), QStringLiteral("Valor")};
    Band columns(BandKind::ColumnHeader, QStringLiteral("Header1"), 15.12);
    columns.stretch = true;
    Band data(BandKind::MasterData, QStringLiteral("MasterData1"), 15.12);
    data.stretch = true;
    data.dataSet = QStringLiteral("QryDatos");
    for (int i = 0; i < fields.size(); ++i) {
        ReportObject title = text(QStringLiteral("Titulo%1").arg(i + 1), i * w / fields.size(), 0, w / fields.size(), labels.at(i), true);
        // text() gave the title 10 points because it is bold; this puts it back to 8 so that
        // titles and values have one size.
        title.font.pointSize = 8;
        title.hAlign = HAlign::Center;
        title.vAlign = VAlign::Center;
        title.stretch = true;
        title.wordWrap = true;
        title.frame = FrameSpec{true, true, true, true, 0.5, Qt::black};
        title.fill = QColor(0xe6, 0xec, 0xf4);
        columns.objects << title;
        // The value cell starts as a copy of its title, so position, width, frame, stretch and
        // wrapping stay equal and the columns line up. Only what differs is set below.
        ReportObject value = title;
        value.name = QStringLiteral("Valor%1").arg(i + 1);
        // For i = 0 this gives [QryDatos."NOM_CURS"]. The quoted name has to be a field of the
        // QryDatos source bound in main().
        value.text = QStringLiteral("[QryDatos.\"%1\"]").arg(fields.at(i));
        value.font.bold = false;
        value.hAlign = HAlign::Justify;
        value.fill = Qt::transparent;
        data.objects << value;
    }
    Band footer(BandKind::PageFooter, QStringLiteral("PageFooter1"), 15.12);
    footer.objects << text(QStringLiteral("Memo7"), 0, 0, 151.18, QStringLiteral("TarveL: [gStNomProg]"))
                   << text(QStringLiteral("Memo8"), 226.77, 0, 180, QStringLiteral("Usuario: [gStCodUsua]"));
    r.bands << header << columns << data << footer;
    // These definitions hold only names. The rows come from the sources that main() binds under
    // the same two names, so a rename has to be made in both places.
    r.dataSets << DataSetDef{QStringLiteral("QryDatos"), fields, {}}
               << DataSetDef{QStringLiteral("QryGnEmpre"), {QStringLiteral("NOM_EMPR"), QStringLiteral("NIT_EMPR"), QStringLiteral("BMP_REPO")}, {}};
    r.variables << Variable{QStringLiteral(" Globales"), QStringLiteral("gStCodUsua"), QStringLiteral("TARVEL")}
                << Variable{QStringLiteral(" Globales"), QStringLiteral("gStNomProg"), QStringLiteral("KBiZelcu")}
                << Variable{QStringLiteral(" Reporte"), QStringLiteral("gStTitulo"), QStringLiteral("Reporte Dinámico Cursos de Educación No Formal")};
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt needs the application object before any font or widget is used, so it is made first for
    // the PDF run as well.
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("TarveL"));
    RowsSource company({QStringLiteral("NOM_EMPR"), QStringLiteral("NIT_EMPR"), QStringLiteral("BMP_REPO")},
                       {{QStringLiteral("Industrias Andinas S.A.S."), 900123456, QVariant()}});
    // No band has QryGnEmpre as its data set, so nothing would step through it; the source is put
    // on its single row here for the page header to read.
    company.first();
    RowsSource courses({QStringLiteral("NOM_CURS"), QStringLiteral("NOM_INST"), QStringLiteral("NUM_HORA"),
                        QStringLiteral("FEC_INIC"), QStringLiteral("VAL_CURS")});
    const char* const names[] = {"Excel avanzado", "Primeros auxilios", "Trabajo seguro en alturas",
                                 "Administración de proyectos de tecnología", "Inglés conversacional", "Negociación efectiva"};
    const char* const places[] = {"SENA", "Cruz Roja", "Universidad del Valle", "Pontificia Universidad Javeriana",
                                  "Centro Colombo Americano", "Universidad de los Andes"};
    // The values follow the field order given to courses. Names repeat every six rows while places
    // run backwards through their list (0, 5, 4, 3, 2, 1), so row 1 pairs "Primeros auxilios" with
    // the last place. Hours stay between 8 and 127, and dates advance 11 days a row.
    for (int i = 0; i < 140; ++i)
        courses.append({QString::fromUtf8(names[i % 6]), QString::fromUtf8(places[(i * 5) % 6]), 8 + (i * 7) % 120,
                        QDate(2020, 1, 1).addDays(i * 11), 250000.0 + i * 12500});
    TReportComponent component;
    component.setReport(sample());
    // The sources are passed by address. They are declared before the component and so are
    // destroyed after it.
    component.bindSource(QStringLiteral("QryDatos"), &courses);
    component.bindSource(QStringLiteral("QryGnEmpre"), &company);
    component.setVariable(QStringLiteral("gStCodUsua"), QStringLiteral("TARVEL"));
    // This branch returns before a designer is made and before the event loop starts.
    if (argc > 1) {
        const int pages = component.exportPdf(QString::fromLocal8Bit(argv[1]));
        std::printf("%d pages\n", pages);
        return 0;
    }
    TFrmReportDesigner designer(&component);
    // Valor1 is the first cell of MasterData1, made by the loop in sample() with i = 0.
    designer.document()->select({QStringLiteral("Valor1")});
    designer.show();
    return app.exec();
}
