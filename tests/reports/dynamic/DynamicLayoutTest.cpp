// The automatic layout of the chosen fields on the standard layout, and ValorEscrito in
// report expressions.
#include "platform/core/Exception.h"
#include "reports/ReportDataSource.h"
#include "reports/ReportFunctions.h"
#include "reports/ReportScript.h"
#include "reports/ReportStore.h"
#include "reports/dynamic/DynamicLayout.h"
#include "reports/dynamic/DynamicReportFunctions.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

using namespace reports;

namespace {

// The codes are in lower case with a trailing blank on purpose: the layout must turn "cam_1 " into
// CAM_1 when it writes the field expressions.
QList<ChosenField> fields(int n)
{
    QList<ChosenField> out;
    for (int i = 0; i < n; ++i)
        out << ChosenField{QStringLiteral("Campo %1").arg(i + 1), QStringLiteral("cam_%1 ").arg(i + 1)};
    return out;
}

// One number of chosen fields with the page orientation and band width it must lead to.
struct LayoutCase {
    int fields;
    Orientation orientation;
    double width; // W
};

class QuickDesignerGeometry : public ::testing::TestWithParam<LayoutCase> {};

// Checks that title and value objects split the band evenly and stand in the order of the chosen
// fields. Nine fields on 740.41 give columns of about 82.27, so the third starts at about 164.54.
TEST_P(QuickDesignerGeometry, ColumnsShareTheBandWidthInTheChosenOrder)
{
    const LayoutCase c = GetParam();
    const Report r = DynamicLayout::formaQuickDesigner(fields(c.fields));
    EXPECT_EQ(r.page.orientation, c.orientation);
    // The paper measures stay those of the upright sheet in landscape too; only the orientation
    // changes.
    EXPECT_DOUBLE_EQ(r.page.paperWidthMm, 215.9);
    EXPECT_DOUBLE_EQ(r.page.paperHeightMm, 279.4);
    const Band* header = r.band(QStringLiteral("Header1"));
    const Band* data = r.band(QStringLiteral("MasterData1"));
    // Both bands are dereferenced below, so the test must stop here if either is missing.
    ASSERT_TRUE(header && data);
    EXPECT_EQ(header->kind, BandKind::ColumnHeader);
    EXPECT_TRUE(header->reprintOnNewPage);
    EXPECT_EQ(data->kind, BandKind::MasterData);
    EXPECT_EQ(data->dataSet, QStringLiteral("QryDatos"));
    EXPECT_TRUE(header->stretch);
    EXPECT_TRUE(data->stretch);
    EXPECT_NEAR(header->width, c.width, 0.01);
    EXPECT_NEAR(data->width, c.width, 0.01);
    ASSERT_EQ(header->objects.size(), c.fields);
    ASSERT_EQ(data->objects.size(), c.fields);
    QSet<QString> names;
    for (int i = 0; i < c.fields; ++i) {
        SCOPED_TRACE(i);
        const ReportObject& title = header->objects[i];
        const ReportObject& value = data->objects[i];
        // Title and value are held to the same left edge and width, which keeps each heading over
        // its column.
        for (const ReportObject* o : {&title, &value}) {
            EXPECT_NEAR(o->left, i * c.width / c.fields, 0.01);
            EXPECT_NEAR(o->width, c.width / c.fields, 0.01);
            EXPECT_DOUBLE_EQ(o->top, 0);
            EXPECT_DOUBLE_EQ(o->height, 15.12);
            EXPECT_TRUE(o->stretch);
            EXPECT_EQ(o->font.family, QStringLiteral("Arial"));
            EXPECT_DOUBLE_EQ(o->font.pointSize, 8);
            EXPECT_EQ(o->vAlign, VAlign::Center);
            names << o->name;
        }
        EXPECT_EQ(title.text, QStringLiteral("Campo %1").arg(i + 1));
        EXPECT_TRUE(title.font.bold);
        EXPECT_EQ(title.hAlign, HAlign::Center);
        // The value is a bracketed expression on QryDatos, with the field code trimmed and in
        // upper case.
        EXPECT_EQ(value.text, QStringLiteral("[QryDatos.\"CAM_%1\"]").arg(i + 1));
        EXPECT_FALSE(value.font.bold);
        EXPECT_EQ(value.hAlign, HAlign::Justify);
    }
    // The set drops duplicates, so a name shared by two of these objects would make it smaller
    // than twice the number of fields.
    EXPECT_EQ(names.size(), 2 * c.fields);
    EXPECT_TRUE(r.nameProblems().isEmpty()) << r.nameProblems().join(u',').toStdString();
    // The last column ends at the band's right edge, inside the printable width.
    EXPECT_NEAR(data->objects.last().left + data->objects.last().width, r.page.printableWidth(), 0.01);
}

// Nine fields is the last portrait case and ten the first landscape one; thirteen is the most
// allowed. The widths are the paper less two margins of 10 mm, at 96 units an inch: 195.9 mm gives
// 740.41 and 259.4 mm gives 980.41. The field count names each case, so it must not repeat.
INSTANTIATE_TEST_SUITE_P(Fields, QuickDesignerGeometry,
                         ::testing::Values(LayoutCase{1, Orientation::Portrait, 740.41}, LayoutCase{9, Orientation::Portrait, 740.41},
                                           LayoutCase{10, Orientation::Landscape, 980.41},
                                           LayoutCase{13, Orientation::Landscape, 980.41}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::to_string(info.param.fields) + "Fields"; });

// Fourteen is the first refused number, as thirteen passes in the cases above. The whole message
// is compared, so a change of its wording must be made here too.
TEST(QuickDesigner, RefusesFourteenFieldsWithTheMessage)
{
    try {
        DynamicLayout::formaQuickDesigner(fields(14));
        FAIL() << "14 fields accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Para un correcto diseño automático del reporte, solo se permite seleccionar un "
                                              "máximo de 13 campos. Durante el diseño del mismo podrá modificar la presentación y "
                                              "cantidad de campos."));
    }
}

// Positions are in units of 96 to the inch while margins are in millimetres: a header of 94.49 is
// 25 mm high and the logo's 151.18 is 40 mm wide. The company name starts at 151.18, just where
// the logo's width ends.
TEST(StandardLayout, HasTheCompanyHeaderAndFooterAtTheirMeasures)
{
    const Report r = DynamicLayout::standardLayout({QStringLiteral("nom_curs")});
    EXPECT_DOUBLE_EQ(r.page.leftMm, 10);
    EXPECT_DOUBLE_EQ(r.page.rightMm, 10);
    EXPECT_DOUBLE_EQ(r.page.topMm, 10);
    EXPECT_DOUBLE_EQ(r.page.bottomMm, 10);
    const Band* header = r.firstBand(BandKind::PageHeader);
    ASSERT_TRUE(header);
    EXPECT_DOUBLE_EQ(header->height, 94.49);
    EXPECT_TRUE(header->stretch);
    struct Placed {
        const char* text;
        double left, top;
    };
    // Looks an object up by its exact text and returns the first match, or null if there is none.
    // The pointer leads into the band's own list, so it holds only as long as the report r.
    auto find = [&](const Band* band, const QString& text) -> const ReportObject* {
        for (const ReportObject& o : band->objects)
            if (o.text == text)
                return &o;
        return nullptr;
    };
    for (const Placed& p : {Placed{"[QryGnEmpre.\"NOM_EMPR\"]", 151.18, 11.34}, Placed{"NIT: [QryGnEmpre.\"NIT_EMPR\"]", 415.75, 30.24},
                            Placed{"[gStTitulo]", 151.18, 45.24}, Placed{"[gStDefinicion]", 151.18, 60.35},
                            Placed{"Página: [Page#]", 642.52, 30.24}, Placed{"Fecha: [Date]", 642.52, 45.35},
                            Placed{"Hora: [Time]", 642.52, 60.47}}) {
        SCOPED_TRACE(p.text);
        const ReportObject* o = find(header, QString::fromUtf8(p.text));
        // Stops the test at a missing text, so the company name can be looked up again after the
        // loop without a null check.
        ASSERT_TRUE(o);
        EXPECT_DOUBLE_EQ(o->left, p.left);
        EXPECT_DOUBLE_EQ(o->top, p.top);
    }
    EXPECT_DOUBLE_EQ(find(header, QStringLiteral("[QryGnEmpre.\"NOM_EMPR\"]"))->width, 453.54);
    // The logo has no text to be found by, so it is expected as the first object of the header.
    const ReportObject& logo = header->objects.first();
    EXPECT_EQ(logo.kind, ObjectKind::Picture);
    EXPECT_EQ(logo.dataSet, QStringLiteral("QryGnEmpre"));
    EXPECT_EQ(logo.dataField, QStringLiteral("BMP_REPO"));
    EXPECT_DOUBLE_EQ(logo.width, 151.18);
    EXPECT_DOUBLE_EQ(logo.height, 94.49);
    EXPECT_TRUE(logo.center);

    const Band* footer = r.firstBand(BandKind::PageFooter);
    ASSERT_TRUE(footer);
    EXPECT_DOUBLE_EQ(footer->height, 15.12);
    const ReportObject* prog = find(footer, QStringLiteral("TarveL: [gStNomProg]"));
    ASSERT_TRUE(prog);
    EXPECT_EQ(prog->hAlign, HAlign::Right);
    EXPECT_DOUBLE_EQ(prog->width, 151.18);
    EXPECT_DOUBLE_EQ(find(footer, QStringLiteral("Usuario: [gStCodUsua]"))->left, 226.77);
    EXPECT_EQ(footer->objects.size(), 4);
    // These two objects are reached by index, so the order in which the footer is filled matters
    // here.
    EXPECT_DOUBLE_EQ(footer->objects[2].left, 415.75);
    EXPECT_DOUBLE_EQ(footer->objects[3].left, 604.72);

    // The standard layout already holds the two column bands, at the height that the column
    // objects have in the automatic layout.
    for (const char* band : {"Header1", "MasterData1"})
        EXPECT_DOUBLE_EQ(r.band(QLatin1String(band))->height, 15.12) << band;
    ASSERT_TRUE(r.dataSet(QStringLiteral("QryGnEmpre")));
    ASSERT_TRUE(r.dataSet(QStringLiteral("QryDatos")));
    // The field code was passed as nom_curs and is stored in upper case.
    EXPECT_EQ(r.dataSet(QStringLiteral("QryDatos"))->fields, QStringList{QStringLiteral("NOM_CURS")});
    // The category names start with a blank, which is part of the compared text.
    for (const char* v : {"gStCodUsua", "gStDateFormat", "gStNomProg"})
        EXPECT_EQ(r.variable(QLatin1String(v))->category, QStringLiteral(" Globales")) << v;
    for (const char* v : {"gSmCodEmpr", "gStTitulo", "gStDefinicion"})
        EXPECT_EQ(r.variable(QLatin1String(v))->category, QStringLiteral(" Reporte")) << v;
}

TEST(QuickDesigner, TheLayoutSurvivesItsStoredForm)
{
    // Ten fields make the page landscape, so an orientation other than portrait goes through the
    // stored form as well.
    const Report r = DynamicLayout::formaQuickDesigner(fields(10), {QStringLiteral("CAM_1")});
    const QByteArray bytes = ReportStore::save(r);
    EXPECT_EQ(ReportStore::load(bytes), r);
    // Saving what was loaded must give the same bytes, so repeated loads and saves do not alter a
    // stored plan.
    EXPECT_EQ(ReportStore::save(ReportStore::load(bytes)), bytes);
}

TEST(ValorEscrito, IsOfferedAsATarvelFunctionAndRunsInExpressionsInAnyCase)
{
    TempDir home;
    // The home folder is set before any conversion, so the first texts use the default words.
    home.useAsTarvelHome();
    DynamicReportFunctions::install();
    // The lookup is in lower case, as the registry must ignore case just as the expressions do.
    const ReportFunction f = ReportFunctions::instance().find(QStringLiteral("valorescrito"));
    ASSERT_TRUE(bool(f.call));
    EXPECT_EQ(f.category, QStringLiteral("Funciones Tarvel"));
    EXPECT_EQ(f.description, QStringLiteral("Convierte un valor numérico a Letras"));
    EXPECT_EQ(f.signature, QStringLiteral("Function ValorEscrito(pExValor:Extended):string;"));
    EXPECT_TRUE(ReportFunctions::instance().inCategory(QStringLiteral("Funciones Tarvel")).size() >= 1);

    Report report;
    report.dataSets << DataSetDef{QStringLiteral("QryDatos"), {}, {}};
    // The first row holds a number and a text that reads as a number; the second holds a null and
    // a text that does not. The script is given the address of rows, so rows is declared before it
    // and outlives it.
    RowsSource rows({QStringLiteral("VAL_CURS"), QStringLiteral("TEXTO")}, {{1234.56, QStringLiteral("21")}, {QVariant(), QStringLiteral("x")}});
    ReportScript script(report);
    script.bind(QStringLiteral("QryDatos"), &rows);
    rows.first();
    EXPECT_EQ(script.expand(QStringLiteral("Son: [ValorEscrito(QryDatos.\"VAL_CURS\")]")),
              QStringLiteral("Son: UN MIL DOSCIENTOS TREINTA Y CUATRO PESOS CON CINCUENTA Y SEIS CENTAVOS  MCTE *****"));
    EXPECT_EQ(script.evaluate(QStringLiteral("VALORESCRITO(QryDatos.\"TEXTO\")")).toString(),
              QStringLiteral("VEINTIUN PESOS  MCTE *****"));
    EXPECT_EQ(script.evaluate(QStringLiteral("valorescrito(0)")).toString(), QStringLiteral("CERO PESOS MCTE"));

    // The words of the workstation settings apply in the report too.
    ASSERT_TRUE(QDir().mkpath(home.file(QStringLiteral("Version"))));
    // The file name is in lower case here and in upper case in the MontoEscrito tests, and both
    // spellings must be found.
    QFile ini(home.file(QStringLiteral("Version/textos.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[MONTO0]\nunidades=DOLARES\n");
    // Closing writes the buffered text out before the next evaluation reads the file.
    ini.close();
    // The same script object picks up the new unit, so the words are not kept from the earlier
    // evaluations. The terminal is not in the file and stays MCTE.
    EXPECT_EQ(script.evaluate(QStringLiteral("ValorEscrito(2)")).toString(), QStringLiteral("DOS DOLARES  MCTE *****"));

    // The script follows the current row of the bound source, so moving on needs no new bind.
    rows.next();
    // A null amount prints nothing; a text that is no number fails naming the object.
    EXPECT_EQ(script.expand(QStringLiteral("[ValorEscrito(QryDatos.\"VAL_CURS\")]")), QString());
    try {
        script.expand(QStringLiteral("[ValorEscrito(QryDatos.\"TEXTO\")]"), QStringLiteral("Memo7"));
        FAIL() << "no error";
    } catch (const EReportExpressionError& e) {
        EXPECT_EQ(e.objectName(), QStringLiteral("Memo7"));
        EXPECT_TRUE(e.message().contains(QStringLiteral("no es un valor numérico"))) << e.what();
    }
    try {
        // 1e16 has more than fifteen digits. The conversion's refusal must arrive as an expression
        // error that still carries its text.
        script.evaluate(QStringLiteral("ValorEscrito(1e16)"), QStringLiteral("Memo8"));
        FAIL() << "no error";
    } catch (const EReportExpressionError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("quince dígitos"))) << e.what();
    }
}

} // namespace
