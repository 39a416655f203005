// Report expressions: fields of the bound datasets, variables, page and date values, user
// functions registered by category, and failures that name the object and never crash.
#include "reports/ReportDataSource.h"
#include "reports/ReportFunctions.h"
#include "reports/ReportScript.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace reports;

namespace {

// The second variable has an empty value, which must print as nothing and not count as an unknown
// name.
Report coursesReport()
{
    Report r;
    r.dataSets.append(DataSetDef{QStringLiteral("QryDatos"), {}, {}});
    r.variables.append(Variable{QStringLiteral(" Reporte"), QStringLiteral("gStTitulo"), QStringLiteral("Reporte Dinámico Cursos")});
    r.variables.append(Variable{QStringLiteral(" Globales"), QStringLiteral("gStCodUsua"), QString()});
    return r;
}

// The second row has a null amount, to show how a missing value prints. The caller moves to a row
// with first() or next() before it expands a text.
RowsSource courses()
{
    return RowsSource({QStringLiteral("NOM_CURS"), QStringLiteral("HOR_CURS"), QStringLiteral("FEC_INIC"), QStringLiteral("VAL_CURS")},
                      {{QStringLiteral("Excel avanzado"), 40, QDate(2026, 3, 2), 1250000.5},
                       {QStringLiteral("Primeros auxilios"), 12, QDate(2025, 11, 30), QVariant()}});
}

// A user function for the tests, registered as a subsystem registers its own.
struct TestFunctions {
    // The registry is one shared instance, so the function is added for the life of this object
    // and taken out by the destructor. A test holds it as a local, and the function goes away even
    // when an ASSERT leaves the test early.
    TestFunctions()
    {
        ReportFunctions::instance().add({QStringLiteral("Funciones Tarvel"), QStringLiteral("Duplicar"),
                                         QStringLiteral("Function Duplicar(pExValor:Extended):Extended;"),
                                         QStringLiteral("Duplica un valor"),
                                         [](const QVariantList& args) -> QVariant {
                                             // The text of this exception has to reach the
                                             // report's error detail unchanged; the test of
                                             // failing expressions looks for it.
                                             if (args.size() != 1)
                                                 throw Exception(QStringLiteral("Duplicar espera un valor."));
                                             return args.at(0).toDouble() * 2;
                                         }});
    }
    ~TestFunctions() { ReportFunctions::instance().remove(QStringLiteral("Duplicar")); }
};

}  // namespace

TEST(ReportScript, TextsWithFieldsVariablesAndPageValues)
{
    RowsSource rows = courses();
    ReportScript script(coursesReport());
    script.bind(QStringLiteral("QryDatos"), &rows);
    // A fixed start time makes the date and time values the same on each run.
    script.setStartTime(QDateTime(QDate(2026, 12, 25), QTime(9, 5, 7)));
    script.setPage(3);
    script.setTotalPages(7);
    // The script was bound before the source stood on a row: fields are read when a text is
    // expanded, not when the source is bound.
    rows.first();
    struct Case {
        const char* text;
        const char* printed;
    };
    // Text outside brackets is copied as it stands, so "[HOR_CURS] * 2" prints "40 * 2", while the
    // product inside the brackets prints 80. A bracket that is not closed stays plain text, and
    // brackets inside quotes neither open nor close an expression. Operators may be written as =,
    // <>, and, or, not, and a doubled quote inside single quotes stands for one quote. The title
    // has 23 characters, hence "[23]".
    const Case cases[] = {
        {"[QryDatos.\"NOM_CURS\"]", "Excel avanzado"},
        {"Curso: [QryDatos.NOM_CURS] ([QryDatos.\"HOR_CURS\"] horas)", "Curso: Excel avanzado (40 horas)"},
        {"[qrydatos.\"nom_curs\"]", "Excel avanzado"},
        {"[QryDatos.\"FEC_INIC\"]", "02/03/2026"},
        {"[QryDatos.\"VAL_CURS\"]", "1250000.5"},
        {"[QryDatos.\"HOR_CURS\" ] * 2 = [QryDatos.\"HOR_CURS\" * 2]", "40 * 2 = 80"},
        {"[gStTitulo]", "Reporte Dinámico Cursos"},
        {"[GSTTITULO]", "Reporte Dinámico Cursos"},
        {"Página: [Page#] de [TotalPages#]", "Página: 3 de 7"},
        {"Fecha: [Date] Hora: [Time]", "Fecha: 25/12/2026 Hora: 09:05:07"},
        {"sin cerrar [QryDatos.\"NOM_CURS\"", "sin cerrar [QryDatos.\"NOM_CURS\""},
        {"sin expresiones", "sin expresiones"},
        {"['it''s' + \" ok\"]", "it's ok"},
        {"[QryDatos.\"HOR_CURS\" > 30 and QryDatos.\"HOR_CURS\" <> 41]", "true"},
        {"[QryDatos.\"HOR_CURS\" = 40]", "true"},
        {"[QryDatos.\"HOR_CURS\" >= 41 or not (QryDatos.\"HOR_CURS\" <= 40)]", "false"},
        {"[\"[\" + gStTitulo.length + \"]\"]", "[23]"},
        {"[gStCodUsua]", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(script.expand(QString::fromUtf8(c.text), QStringLiteral("Memo1")), QString::fromUtf8(c.printed));
    }
    rows.next();
    // After next() the same script reads the second row without a new bind, and the null amount
    // prints as an empty text.
    EXPECT_EQ(script.expand(QStringLiteral("[QryDatos.\"NOM_CURS\"]: [QryDatos.\"VAL_CURS\"]")), QStringLiteral("Primeros auxilios: "));
}

TEST(ReportScript, RunTimeVariablesWinOverTheReportsOwn)
{
    ReportScript script(coursesReport());
    // The name is given in another case and must still replace the report's own variable, not
    // stand beside it.
    script.setVariable(QStringLiteral("gsttitulo"), QStringLiteral("Otro título"));
    // This variable is not declared in the report at all. It keeps its number type, so adding 1
    // gives 13 and not the joined text "121".
    script.setVariable(QStringLiteral("gSmCodEmpr"), 12);
    EXPECT_EQ(script.expand(QStringLiteral("[gStTitulo] [gSmCodEmpr + 1]")), QStringLiteral("Otro título 13"));
    // Here the expression is given without brackets, and the result is a value instead of a
    // printed text.
    EXPECT_EQ(script.evaluate(QStringLiteral("gSmCodEmpr")).toInt(), 12);
}

TEST(ReportScript, UserFunctionsByCategoryRegardlessOfCase)
{
    const TestFunctions registered;
    const auto inCategory = ReportFunctions::instance().inCategory(QStringLiteral("Funciones Tarvel"));
    // ASSERT stops here if the registration failed, since the expansions below need the function.
    ASSERT_FALSE(inCategory.isEmpty());
    EXPECT_TRUE(ReportFunctions::instance().categories().contains(QStringLiteral("Funciones Tarvel")));
    EXPECT_TRUE(ReportFunctions::instance().contains(QStringLiteral("DUPLICAR")));

    RowsSource rows = courses();
    ReportScript script(coursesReport());
    script.bind(QStringLiteral("QryDatos"), &rows);
    rows.first();
    EXPECT_EQ(script.expand(QStringLiteral("[Duplicar(QryDatos.\"HOR_CURS\")]")), QStringLiteral("80"));
    // Results are doubles, yet a whole one prints without decimals: 21 gives 42, and 1.25 gives
    // 2.5.
    EXPECT_EQ(script.expand(QStringLiteral("[duplicar(21)] [DUPLICAR(1.25)]")), QStringLiteral("42 2.5"));

    // A function registered after the engine was made is offered too.
    ReportFunctions::instance().add({QStringLiteral("Funciones Tarvel"), QStringLiteral("Saludo"), {}, {},
                                     [](const QVariantList& a) -> QVariant { return QStringLiteral("Hola ") + a.value(0).toString(); }});
    EXPECT_EQ(script.expand(QStringLiteral("[saludo('Ana')]")), QStringLiteral("Hola Ana"));
    // This function has no guard object, so it is taken out of the shared registry by hand to keep
    // it from later tests.
    ReportFunctions::instance().remove(QStringLiteral("Saludo"));
}

TEST(ReportScript, FailingExpressionsNameTheObjectAndTheReason)
{
    const TestFunctions registered;
    RowsSource rows = courses();
    ReportScript script(coursesReport());
    script.bind(QStringLiteral("QryDatos"), &rows);
    rows.first();
    struct Case {
        const char* text;
        const char* detail;
    };
    // Each detail is a part of the message expected. Errors of the script engine are matched by
    // their type name, while errors raised for fields and functions are matched by their own text.
    // Empty brackets are an error too, unlike a variable with an empty value, which prints
    // nothing.
    const Case cases[] = {
        {"[NoExiste + 1]", "ReferenceError"},
        {"[1 +* 2]", "SyntaxError"},
        {"[QryDatos.\"NO_HAY\"]", "El campo \"NO_HAY\" no existe en \"QryDatos\"."},
        {"total [QryDatos.\"NO_HAY\" + 1]", "El campo \"NO_HAY\" no existe en \"QryDatos\"."},
        {"[Duplicar()]", "Duplicar espera un valor."},
        {"[QryDatos.\"NOM_CURS\".noHay()]", "TypeError"},
        {"[]", "la expresión está vacía."},
        {"[(function(){ throw new Error('a propósito'); })()]", "a propósito"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            script.expand(QString::fromUtf8(c.text), QStringLiteral("MemoCurso"));
            ADD_FAILURE() << "no error";
        } catch (const EReportExpressionError& e) {
            // The object name given to expand() must come back in the error, both as its own value
            // and inside the full message.
            EXPECT_EQ(e.objectName(), QStringLiteral("MemoCurso"));
            EXPECT_TRUE(e.detail().contains(QString::fromUtf8(c.detail))) << e.detail().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("MemoCurso"))) << e.message().toStdString();
        }
    }
    // The engine is still sound after the failures.
    EXPECT_EQ(script.expand(QStringLiteral("[QryDatos.\"HOR_CURS\" + 2]")), QStringLiteral("42"));
}

TEST(ReportScript, ADatasetNamedButNotBoundIsAClearError)
{
    // The report declares the dataset but bind() is never called, so the failure comes when the
    // field is read, not when the script is made.
    ReportScript script(coursesReport());
    try {
        script.expand(QStringLiteral("[QryDatos.\"NOM_CURS\"]"), QStringLiteral("Memo7"));
        ADD_FAILURE() << "no error";
    } catch (const EReportExpressionError& e) {
        EXPECT_EQ(e.objectName(), QStringLiteral("Memo7"));
        // The whole detail is compared here, so the reader is told which dataset is missing
        // instead of getting an engine error.
        EXPECT_EQ(e.detail(), QStringLiteral("El conjunto de datos \"QryDatos\" no está disponible."));
    }
}
