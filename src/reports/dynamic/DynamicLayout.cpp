/*
 * Builds the report definitions a dynamic report starts from, purely in memory. standardLayout
 * makes the datasets, the variables and four bands (page header, column header, data, page
 * footer), and leaves the column header and data bands empty. formaQuickDesigner starts from that
 * result and fills those two bands with one title and one value per chosen field. Bands are found
 * again by name, so the names given here are what ties the two steps together. Expressions in
 * square brackets stay plain text until a run binds the datasets and variables.
 */
#include "reports/dynamic/DynamicLayout.h"

#include "platform/core/Exception.h"

using namespace reports;

namespace DynamicLayout {

namespace {

// The object is returned without being added to r, so callers append each one before asking for
// the next, which keeps uniqueName working on an up-to-date report.
ReportObject text(Report& r, const QString& content, double left, double top, double width, double height = 15.12)
{
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.name = r.uniqueName(QStringLiteral("Memo"));
    o.text = content;
    o.left = left;
    o.top = top;
    o.width = width;
    o.height = height;
    o.font.family = QStringLiteral("Arial");
    o.font.pointSize = 8;
    return o;
}

} // namespace

// The default-company query in DynamicReportRun::openCompany selects these same six columns; a
// field added here has to be added there too.
QStringList companyFields()
{
    return {QStringLiteral("COD_EMPR"), QStringLiteral("INI_EMPR"), QStringLiteral("NOM_EMPR"),
            QStringLiteral("BMP_REPO"), QStringLiteral("NIT_EMPR"), QStringLiteral("PAI_EMPR")};
}

Report standardLayout(const QStringList& dataFields)
{
    Report r;
    r.name = QStringLiteral("ReporteDinamico");
    r.page = PageSetup{}; // letter, 10 mm margins, portrait

    r.addDataSet({kEmpresa, companyFields(), QString()});
    QStringList upper;
    for (const QString& f : dataFields)
        upper << f.trimmed().toUpper();
    // Field names are upper-cased here just as formaQuickDesigner does in its expressions, so "
    // nom_curs " is listed as NOM_CURS and matches [QryDatos."NOM_CURS"].
    r.addDataSet({kDatos, upper, QString()});

    // Variables are declared with no value; the binder of a run sets the values on the script, not
    // on this report.
    for (const char* v : {"gStCodUsua", "gStDateFormat", "gStNomProg"})
        r.setVariable(QStringLiteral(" Globales"), QLatin1String(v), QString());
    for (const char* v : {"gSmCodEmpr", "gStTitulo", "gStDefinicion"})
        r.setVariable(QStringLiteral(" Reporte"), QLatin1String(v), QString());

    // Measured while the page is still portrait. formaQuickDesigner may turn the page later, but
    // the header and footer objects keep the positions computed here.
    const double printable = r.page.printableWidth();

    Band header;
    header.kind = BandKind::PageHeader;
    header.name = QStringLiteral("PageHeader1");
    header.height = 94.49;
    header.stretch = true;
    r.bands << header;
    // The list holds its own copy of the band, so objects must be added through r.band() and not
    // to the local header. h is used only before the next band is appended, which could move the
    // list's elements.
    Band* h = r.band(header.name);
    {
        ReportObject logo;
        logo.kind = ObjectKind::Picture;
        logo.name = r.uniqueName(QStringLiteral("Picture"));
        logo.left = 0;
        logo.top = 0;
        logo.width = 151.18;
        logo.height = 94.49;
        logo.dataSet = kEmpresa;
        logo.dataField = QStringLiteral("BMP_REPO");
        logo.center = true;
        logo.keepAspect = true;
        h->objects << logo;
    }
    const double rightColumn = 642.52;
    const double middleWidth = rightColumn - 151.18;
    // Looks the band up on each call, so it stays valid as bands are added. The band must already
    // be in r.bands, because the result is used without a null test.
    auto put = [&r](const QString& band, ReportObject o) { r.band(band)->objects << o; };
    {
        // The dataset name is spelled out inside the expression, so a change to kEmpresa must be
        // repeated here and in the NIT line.
        ReportObject o = text(r, QStringLiteral("[QryGnEmpre.\"NOM_EMPR\"]"), 151.18, 11.34, 453.54);
        o.font.pointSize = 10;
        o.font.bold = true;
        put(header.name, o);
    }
    put(header.name, text(r, QStringLiteral("NIT: [QryGnEmpre.\"NIT_EMPR\"]"), 415.75, 30.24, rightColumn - 415.75));
    {
        ReportObject o = text(r, QStringLiteral("[gStTitulo]"), 151.18, 45.24, middleWidth);
        o.font.bold = true;
        put(header.name, o);
    }
    put(header.name, text(r, QStringLiteral("[gStDefinicion]"), 151.18, 60.35, middleWidth));
    put(header.name, text(r, QStringLiteral("Página: [Page#]"), rightColumn, 30.24, printable - rightColumn));
    put(header.name, text(r, QStringLiteral("Fecha: [Date]"), rightColumn, 45.35, printable - rightColumn));
    put(header.name, text(r, QStringLiteral("Hora: [Time]"), rightColumn, 60.47, printable - rightColumn));

    Band columns;
    columns.kind = BandKind::ColumnHeader;
    columns.name = kHeader;
    columns.height = 15.12;
    columns.reprintOnNewPage = true;
    r.bands << columns;

    Band data;
    data.kind = BandKind::MasterData;
    data.name = kMasterData;
    data.height = 15.12;
    data.dataSet = kDatos;
    r.bands << data;

    Band footer;
    footer.kind = BandKind::PageFooter;
    footer.name = QStringLiteral("PageFooter1");
    footer.height = 15.12;
    r.bands << footer;
    {
        ReportObject o = text(r, QStringLiteral("TarveL: [gStNomProg]"), 0, 0, 151.18);
        o.hAlign = HAlign::Right;
        put(footer.name, o);
    }
    put(footer.name, text(r, QStringLiteral("Usuario: [gStCodUsua]"), 226.77, 0, 415.75 - 226.77));
    put(footer.name, text(r, QStringLiteral("TARVEL HCM"), 415.75, 0, 604.72 - 415.75));
    put(footer.name, text(r, QStringLiteral("Vexmoor"), 604.72, 0, printable - 604.72));
    return r;
}

Report formaQuickDesigner(const QList<ChosenField>& fields, const QStringList& dataFields)
{
    // Exactly 13 fields pass and 14 are refused.
    if (fields.size() > kMaximoCampos)
        throw Exception(QStringLiteral(
            "Para un correcto diseño automático del reporte, solo se permite seleccionar un máximo de 13 campos. "
            "Durante el diseño del mismo podrá modificar la presentación y cantidad de campos."));
    Report r = standardLayout(dataFields);
    // Nine fields stay in portrait and ten turn the page to landscape. This comes before the width
    // is computed, so the columns divide the width of the page as finally oriented.
    r.page.orientation = fields.size() > kCamposVertical ? Orientation::Landscape : Orientation::Portrait;
    Band* header = r.band(kHeader);
    Band* data = r.band(kMasterData);
    header->stretch = true;
    data->stretch = true;
    data->dataSet = kDatos;
    const double w = (r.page.pageWidthMm() - r.page.leftMm - r.page.rightMm) * kUnitsPerMm;
    header->width = w;
    data->width = w;
    const int n = int(fields.size());
    // An empty selection skips the loop, so the divisions by n never run with zero and both bands
    // stay without objects.
    for (int i = 0; i < n; ++i) {
        // Equal columns, computed in floating point from the index so that rounding does not add
        // up: with w = 700 and n = 4 they start at 0, 175, 350 and 525.
        const double left = i * w / n;
        ReportObject title = text(r, fields[i].label, left, 0, w / n);
        title.font.bold = true;
        title.hAlign = HAlign::Center;
        title.vAlign = VAlign::Center;
        title.stretch = true;
        r.band(kHeader)->objects << title;
        ReportObject value = text(r, QStringLiteral("[QryDatos.\"%1\"]").arg(fields[i].name.trimmed().toUpper()), left, 0, w / n);
        value.hAlign = HAlign::Justify;
        value.vAlign = VAlign::Center;
        value.stretch = true;
        r.band(kMasterData)->objects << value;
    }
    return r;
}

} // namespace DynamicLayout
