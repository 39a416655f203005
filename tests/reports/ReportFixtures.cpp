/*
 * Builds shared test data in memory: a small PNG and a report whose settings vary from one band or
 * object to the next. The PNG bytes feed the report, which embeds them in a picture. Both come out
 * the same on each call, so a test can build a second copy and compare it with what it loaded. The
 * store tests reach bands and objects by position, so changing their order here changes what those
 * tests edit.
 */
#include "reports/ReportFixtures.h"

#include <QBuffer>
#include <QImage>

namespace reports::test {

QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is filled before one corner is made different.
    image.fill(QColor(10, 120, 200, 255));
    image.setPixelColor(0, 0, Qt::red);
    QByteArray bytes;
    // The buffer writes into bytes through a pointer, so bytes is declared first and outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a QBuffer has no file name from which QImage could take it.
    image.save(&buffer, "PNG");
    return bytes;
}

Report everyFeatureReport()
{
    Report r;
    r.name = QStringLiteral("Reporte de prueba «ñ»");
    r.page.orientation = Orientation::Landscape;
    r.page.leftMm = 12.5;
    r.page.topMm = 7;
    r.page.rightMm = 0.1;
    r.page.bottomMm = 33.333;

    Band header{BandKind::PageHeader, QStringLiteral("PageHeader1"), 94.49};
    header.stretch = true;
    ReportObject logo;
    logo.kind = ObjectKind::Picture;
    logo.name = QStringLiteral("Picture1");
    logo.width = 151.18;
    logo.height = 94.49;
    logo.dataSet = QStringLiteral("QryGnEmpre");
    logo.dataField = QStringLiteral("BMP_REPO");
    // This picture has both a data field and embedded bytes, so storing one must not drop the
    // other.
    logo.image = pngBytes();
    logo.keepAspect = false;
    header.objects.append(logo);
    ReportObject title;
    title.name = QStringLiteral("Memo1");
    title.left = 151.18;
    title.top = 11.34;
    title.width = 453.54;
    // Quotes, a line break, a tab and letters outside ASCII must survive the escaping in the
    // stored JSON.
    title.text = QStringLiteral("[QryGnEmpre.\"NOM_EMPR\"] — Página: [Page#]\nsegunda línea\t\"citada\"");
    title.font = FontSpec{QStringLiteral("DejaVu Serif"), 8.5, true, true, true};
    title.hAlign = HAlign::Justify;
    title.vAlign = VAlign::Bottom;
    title.wordWrap = false;
    title.stretch = true;
    title.frame = FrameSpec{true, false, true, false, 0.75, QColor(1, 2, 3, 200)};
    title.color = QColor(200, 0, 0);
    title.fill = QColor(255, 255, 200, 128);
    header.objects.append(title);
    ReportObject line;
    line.kind = ObjectKind::Line;
    line.name = QStringLiteral("Line1");
    line.top = 90;
    line.width = 740.41;
    line.height = 0;
    header.objects.append(line);
    r.bands.append(header);

    Band columns{BandKind::ColumnHeader, QStringLiteral("Header1"), 15.12};
    columns.width = 980.41;
    columns.reprintOnNewPage = false;
    ReportObject box;
    box.kind = ObjectKind::Rectangle;
    box.name = QStringLiteral("Shape1");
    box.width = 980.41;
    box.fill = QColor(220, 220, 220);
    columns.objects.append(box);
    r.bands.append(columns);

    Band data{BandKind::MasterData, QStringLiteral("MasterData1"), 15.12};
    data.dataSet = QStringLiteral("QryDatos");
    data.startNewPage = true;
    data.stretch = true;
    r.bands.append(data);
    r.bands.append(Band{BandKind::PageFooter, QStringLiteral("PageFooter1"), 15.12});
    r.bands.append(Band{BandKind::Summary, QStringLiteral("ReportSummary1"), 30});
    // The title band comes last in the list, so the order of bands has to be kept as given, not
    // sorted by kind.
    r.bands.append(Band{BandKind::ReportTitle, QStringLiteral("ReportTitle1"), 40});

    r.dataSets.append(DataSetDef{QStringLiteral("QryDatos"), {QStringLiteral("NOM_CURS"), QStringLiteral("VAL_CURS")}, {}});
    r.dataSets.append(DataSetDef{QStringLiteral("QryCursos"), {}, QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = :COD_EMPR")});
    r.variables.append(Variable{QStringLiteral(" Globales"), QStringLiteral("gStCodUsua"), QStringLiteral("ADMIN")});
    r.variables.append(Variable{QStringLiteral(" Reporte"), QStringLiteral("gStTitulo"), QStringLiteral("Reporte Dinámico Cursos")});
    r.parameters.append(Parameter{QStringLiteral("COD_EMPR"), ParamType::Integer, QStringLiteral("gSmCodEmpr")});
    r.parameters.append(Parameter{QStringLiteral("FEC_INIC"), ParamType::Date, {}});
    return r;
}

}  // namespace reports::test
