// Column letters, number and date formats and the fields each export offers.
#include "ExportsTestData.h"

#include "exports/ExportFields.h"
#include "exports/ExportFormats.h"
#include "exports/ExportSql.h"
#include "exports/TKAccessExport.h"
#include "exports/TscExcelExport.h"
#include "platform/db/TFloatField.h"
#include "platform/db/TStringField.h"
#include "platform/db/TParams.h"

#include <gtest/gtest.h>

using namespace exporttest;

// Column letters count in base 26 without a zero digit, so Z (26) is followed by AA (27), and ZZ
// (26*26 + 26 = 702) by AAA. The last sheet column, 16384, is 24*676 + 6*26 + 4, which gives X, F,
// D. Column 0 has no letters and yields an empty text, not an error.
TEST(ExportFormats, ColumnLetters)
{
    const struct {
        int column;
        const char* letters;
    } cases[] = {{1, "A"}, {2, "B"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"},
                 {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}, {0, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(ExportFormats::columnLetter(c.column), QString::fromLatin1(c.letters)) << c.column;
}

// Each field stands for one way a format is chosen: by type, by the field's own display format, by
// its name or by its label. COD_EMPL and NUM_HORA are both plain Float fields, yet the first gets
// "0" and the second grouping with two decimals. A text field gets an empty format.
TEST(ExportFormats, NumberFormatsWithEitherSeparators)
{
    // The dataset has no rows: formats come from the field definitions and the settings, not from
    // values.
    auto ds = dataSet(QStringLiteral("Qry"),
                      {{"VAL_CURS", FieldType::Currency}, {"POR_ASIS", FieldType::Float}, {"NUM_HORA", FieldType::Float},
                       {"COD_EMPL", FieldType::Float}, {"NRO_DOCU", FieldType::Float}, {"NUM_PART", FieldType::Integer},
                       {"ANO_CURS", FieldType::Smallint}, {"TOT_FILA", FieldType::Largeint}, {"NOM_CURS", FieldType::String, 40}},
                      {});
    // Display formats are written with ',' for thousands and '.' for decimals whatever the session
    // uses. The session's separators are swapped in later, so "#,##0.0" becomes "#.##0,0" for a
    // comma session, while the quoted '%' stays a literal.
    ds->fieldByName(QStringLiteral("POR_ASIS"))->setDisplayFormat(QStringLiteral("#,##0.0 '%'"));
    ds->fieldByName(QStringLiteral("NRO_DOCU"))->setDisplayLabel(QStringLiteral("Número de Identificación"));
    // A display format of the field's own wins over the plain "0" that the other whole-number
    // fields get.
    ds->fieldByName(QStringLiteral("ANO_CURS"))->setDisplayFormat(QStringLiteral("0000"));
    const struct {
        const char* field;
        const char* commaDecimals; // session: decimal ',' thousands '.'
        const char* dotDecimals;   // session: decimal '.' thousands ','
        // Literals stand in double quotes here, so '%' turns into "%" and the currency sign is
        // quoted too.
        const char* workbook;      // the workbook's own notation
    } cases[] = {
        {"VAL_CURS", "$ #.##0,00", "$ #,##0.00", "\"$\" #,##0.00"},
        {"POR_ASIS", "#.##0,0 '%'", "#,##0.0 '%'", "#,##0.0 \"%\""},
        {"NUM_HORA", "#.##0,00", "#,##0.00", "#,##0.00"},
        {"COD_EMPL", "0", "0", "0"},
        {"NRO_DOCU", "0", "0", "0"},
        {"NUM_PART", "0", "0", "0"},
        {"ANO_CURS", "0000", "0000", "0000"},
        {"TOT_FILA", "0", "0", "0"},
        {"NOM_CURS", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const TField& f = *ds->fieldByName(QString::fromLatin1(c.field));
        // Just the separators are replaced; the currency sign and the number of decimals stay
        // those of the current settings, and the expected "$" and two decimals rely on them.
        FormatSettings comma = FormatSettings::current();
        comma.decimalSeparator = u',';
        comma.thousandSeparator = u'.';
        FormatSettings dot = comma;
        dot.decimalSeparator = u'.';
        dot.thousandSeparator = u',';
        EXPECT_EQ(ExportFormats::numberFormat(f, comma), QString::fromUtf8(c.commaDecimals));
        EXPECT_EQ(ExportFormats::numberFormat(f, dot), QString::fromUtf8(c.dotDecimals));
        // The comma session is passed on purpose: the result must still use '.' for decimals,
        // because the workbook notation does not follow the session.
        EXPECT_EQ(ExportFormats::workbookNumberFormat(f, comma), QString::fromUtf8(c.workbook));
    }
    // As many decimals as the currency has; none without decimals.
    FormatSettings none = FormatSettings::current();
    // With 0 decimals the decimal separator must go as well, giving "#,##0" and not "#,##0.". The
    // setting also governs NUM_HORA, which is no currency field.
    none.currencyDecimals = 0;
    none.currencyString = QStringLiteral("COP");
    EXPECT_EQ(ExportFormats::numberFormat(*ds->fieldByName(QStringLiteral("NUM_HORA")), none), QStringLiteral("#,##0"));
    EXPECT_EQ(ExportFormats::workbookNumberFormat(*ds->fieldByName(QStringLiteral("VAL_CURS")), none),
              QStringLiteral("\"COP\" #,##0"));
}

// Qt tells months (M) from minutes (m) by case, while the workbook uses a lower-case m for both.
// Quoted words change from single to double quotes, AP becomes AM/PM and the milliseconds zzz
// become 000.
TEST(ExportFormats, DateFormatsInTheWorkbooksLetters)
{
    const struct {
        const char* qt;
        const char* workbook;
    } cases[] = {
        {"dd/MM/yyyy", "dd/mm/yyyy"},
        {"d/M/yy", "d/m/yy"},
        {"yyyy-MM-dd", "yyyy-mm-dd"},
        {"dd.MM.yyyy", "dd.mm.yyyy"},
        {"dd-MMM-yyyy", "dd-mmm-yyyy"},
        {"dddd d 'de' MMMM", "dddd d \"de\" mmmm"},
        {"HH:mm:ss", "hh:mm:ss"},
        {"h:mm AP", "h:mm AM/PM"},
        {"hh:mm:ss.zzz", "hh:mm:ss.000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportFormats::workbookDateFormat(QString::fromLatin1(c.qt)), QString::fromLatin1(c.workbook)) << c.qt;

    FormatSettings fs = FormatSettings::current();
    fs.dateFormat = QStringLiteral("dd/MM/yyyy");
    fs.timeFormat = QStringLiteral("h:mm AP");
    // The flag decides whether a DateTime shows its time after the date, parted by a space. It has
    // no effect on the other two types: a Date stays without time when it is true, and a Time
    // keeps its time when it is false.
    EXPECT_EQ(ExportFormats::workbookDateFormat(fs, FieldType::DateTime, true), QStringLiteral("dd/mm/yyyy h:mm AM/PM"));
    EXPECT_EQ(ExportFormats::workbookDateFormat(fs, FieldType::DateTime, false), QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(ExportFormats::workbookDateFormat(fs, FieldType::Date, true), QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(ExportFormats::workbookDateFormat(fs, FieldType::Time, false), QStringLiteral("h:mm AM/PM"));
}

// The offered list depends on the user type, the field's visibility and kind, and the target. One
// dataset serves all cases, with a field for each rule: a memo, a blob, the three ACT_ fields, a
// hidden field and a calculated one.
TEST(ExportFields, OfferedByUserTypeAndTarget)
{
    auto ds = dataSet(QStringLiteral("QryBiZelcu"),
                      {{"COD_EMPR", FieldType::Smallint}, {"NOM_CURS", FieldType::String, 40}, {"OBS_CURS", FieldType::Memo},
                       {"ADJ_FILE", FieldType::Blob}, {"CAS_CONT", FieldType::Integer}, {"ACT_USUA", FieldType::String, 8},
                       {"ACT_HORA", FieldType::DateTime}, {"ACT_ESTA", FieldType::String, 1}, {"RMT_OCUL", FieldType::Integer}},
                      {}, [](TClientDataSet& d) {
                          // The calculated field is added in the callback and so comes after the
                          // data fields, which is why it ends the expected lists.
                          auto* calc = d.addField<TStringField>(QStringLiteral("DtfNmbEmpleado"), FieldKind::Calculated, 50);
                          calc->setDisplayLabel(QStringLiteral("Nombre Empleado"));
                      });
    ds->fieldByName(QStringLiteral("NOM_CURS"))->setDisplayLabel(QStringLiteral("Nombre del Curso"));
    ds->fieldByName(QStringLiteral("RMT_OCUL"))->setVisible(false);

    // The blob ADJ_FILE and the hidden RMT_OCUL are missing here, so even user type A is not
    // offered them. The memo is.
    const QStringList all{"COD_EMPR", "NOM_CURS", "OBS_CURS", "CAS_CONT", "ACT_USUA", "ACT_HORA", "ACT_ESTA", "DtfNmbEmpleado"};
    // The same list without the three ACT_ fields.
    const QStringList clerk{"COD_EMPR", "NOM_CURS", "OBS_CURS", "CAS_CONT", "DtfNmbEmpleado"};
    // An empty user type is treated like A and B, and "d" like "D". For the database target the
    // calculated field drops out: all.mid(0, 7) leaves off the eighth entry and clerk.mid(0, 4)
    // the fifth.
    const struct {
        const char* userType;
        bool casContVisible;
        ExportFields::Target target;
        QStringList codes;
    } cases[] = {
        {"A", true, ExportFields::Target::Spreadsheet, all},
        {"B", true, ExportFields::Target::Spreadsheet, all},
        {"", true, ExportFields::Target::Spreadsheet, all},
        {"C", true, ExportFields::Target::Spreadsheet, clerk},
        {"D", true, ExportFields::Target::Spreadsheet, clerk},
        {"d", true, ExportFields::Target::Spreadsheet, clerk},
        {"C", false, ExportFields::Target::Spreadsheet, {"COD_EMPR", "NOM_CURS", "OBS_CURS", "DtfNmbEmpleado"}},
        {"A", false, ExportFields::Target::Spreadsheet,
         {"COD_EMPR", "NOM_CURS", "OBS_CURS", "ACT_USUA", "ACT_HORA", "ACT_ESTA", "DtfNmbEmpleado"}},
        {"A", true, ExportFields::Target::Database, all.mid(0, 7)},
        {"D", true, ExportFields::Target::Database, clerk.mid(0, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("user ") + c.userType + (c.casContVisible ? "" : ", CAS_CONT hidden") +
                     (c.target == ExportFields::Target::Database ? ", database" : ", spreadsheet"));
        // Set on each turn because the cases share the dataset; otherwise a case that hides the
        // field would change the ones after it.
        ds->fieldByName(QStringLiteral("CAS_CONT"))->setVisible(c.casContVisible);
        QStringList codes;
        for (const ExportFields::Item& i : ExportFields::available(*ds, QString::fromLatin1(c.userType), c.target))
            codes << i.code;
        EXPECT_EQ(codes, c.codes);
    }
    const QList<ExportFields::Item> items =
        ExportFields::available(*ds, QStringLiteral("A"), ExportFields::Target::Spreadsheet);
    EXPECT_EQ(items[1].text, QStringLiteral("Nombre del Curso"));
    EXPECT_EQ(items[0].text, QStringLiteral("COD_EMPR")) << "the name when there is no label";

    // The text export: data fields, and the stamp only for an auditor.
    const auto names = [&](const QString& userType) {
        QStringList out;
        for (const TField* f : ExportFields::textFields(*ds, userType))
            out << f->fieldName();
        return out;
    };
    // Unlike the offered list, the text export keeps the blob and the hidden field and leaves out
    // the calculated one.
    EXPECT_EQ(names(QStringLiteral("A")),
              (QStringList{"COD_EMPR", "NOM_CURS", "OBS_CURS", "ADJ_FILE", "CAS_CONT", "ACT_USUA", "ACT_HORA", "ACT_ESTA", "RMT_OCUL"}));
    EXPECT_EQ(names(QStringLiteral("D")),
              (QStringList{"COD_EMPR", "NOM_CURS", "OBS_CURS", "ADJ_FILE", "CAS_CONT", "RMT_OCUL"}));
}

// The main statement's text from its WHERE, or else from its ORDER BY, is appended to the detail.
// If the detail already has a WHERE, the main one becomes AND. Conditions are not merged, so
// COD_EMPR = :PSM_COD_EMPR appears twice in the first case, and the keywords keep the case they
// were typed in.
TEST(ExportSql, DetailStatementTakesTheMainConditionsAndOrder)
{
    const struct {
        const char* detail;
        const char* main;
        const char* expected;
    } cases[] = {
        {"SELECT * FROM BI_PZELC WHERE COD_EMPR = :PSM_COD_EMPR",
         "SELECT * FROM BI_ZELCU WHERE COD_EMPR = :PSM_COD_EMPR AND NOM_CURS LIKE 'A%' ORDER BY NOM_CURS",
         "SELECT * FROM BI_PZELC WHERE COD_EMPR = :PSM_COD_EMPR AND COD_EMPR = :PSM_COD_EMPR AND NOM_CURS LIKE 'A%' ORDER BY NOM_CURS"},
        {"SELECT * FROM BI_PZELC", "SELECT * FROM BI_ZELCU where COD_EMPR = 1 order by RMT_ZELC",
         "SELECT * FROM BI_PZELC where COD_EMPR = 1 order by RMT_ZELC"},
        {"SELECT * FROM BI_PZELC WHERE X = 1", "SELECT * FROM BI_ZELCU", "SELECT * FROM BI_PZELC WHERE X = 1"},
        {"SELECT * FROM BI_PZELC", "SELECT * FROM BI_ZELCU ORDER BY 1", "SELECT * FROM BI_PZELC ORDER BY 1"},
        // A column whose name holds the word is not a WHERE.
        {"SELECT * FROM BI_PZELC", "SELECT NOWHERE_X FROM BI_ZELCU", "SELECT * FROM BI_PZELC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportSql::detailStatement(QString::fromLatin1(c.detail), QString::fromLatin1(c.main)),
                  QString::fromLatin1(c.expected))
            << c.main;
}

// For the structure form, AND 1=0 goes in before ORDER BY, since a condition after it would not be
// valid SQL. The comparison is exact, including line breaks and the trailing blank.
TEST(ExportSql, ExportStatementReadsTheStructureFirst)
{
    const QString main = QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = :PSM_COD_EMPR ORDER BY NOM_CURS");
    const QString sql = QStringLiteral("SELECT Z.*, N.COD_NIV1 FROM BI_ZELCU Z, GN_NIVEL N");
    EXPECT_EQ(ExportSql::exportStatement(sql, main, true),
              sql + QStringLiteral(" WHERE COD_EMPR = :PSM_COD_EMPR\r\n AND 1=0 ORDER BY NOM_CURS"));
    EXPECT_EQ(ExportSql::exportStatement(sql, main, false),
              sql + QStringLiteral(" WHERE COD_EMPR = :PSM_COD_EMPR ORDER BY NOM_CURS"));
    // Without conditions the structure query still returns no row.
    EXPECT_EQ(ExportSql::exportStatement(sql, QStringLiteral("SELECT * FROM BI_ZELCU"), true),
              sql + QStringLiteral(" \r\n WHERE 1=0 "));

    // Parameters are matched by index, not by name: A takes the value of PSM_COD_EMPR and B that
    // of PDT_FEC_INIC.
    TParams source;
    source.createParam(FieldType::Smallint, QStringLiteral("PSM_COD_EMPR")).setAsSmallInt(3);
    source.createParam(FieldType::Date, QStringLiteral("PDT_FEC_INIC")).setAsDate(QDate(2024, 5, 6));
    TParams target;
    target.createParam(FieldType::Unknown, QStringLiteral("A"));
    target.createParam(FieldType::Unknown, QStringLiteral("B"));
    ExportSql::copyByPosition(target, source);
    EXPECT_EQ(target[0].asInteger(), 3);
    // The target's Unknown type is replaced, and a Date arrives as a DateTime at midnight.
    EXPECT_EQ(target[1].dataType(), FieldType::DateTime);
    EXPECT_EQ(target[1].asDateTime(), QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
}

// The first level's code does not appear in the result. The others are joined without a separator,
// so the fixed widths are what tells them apart: "2" is padded to "02", "4444" is cut to "44".
TEST(ExportLevels, LevelCodesArePaddedOrCut)
{
    IPayrollTreeLevels::Levels levels;
    const char* codes[] = {"1", "2", "3", "4444", "5", "66", "7777"};
    for (int i = 0; i < 7; ++i)
        levels[size_t(i)].code = QString::fromLatin1(codes[i]);
    // Levels 2..7: two, three, two, two, three and three digits.
    EXPECT_EQ(ExportLevels::levelCodes(levels), QStringLiteral("02" "003" "44" "05" "066" "777"));
}

TEST(ExportWriters, NamesAndTypes)
{
    // Without a title the sheet is named after the dataset.
    EXPECT_EQ(TscExcelExport::sheetName(QString(), QStringLiteral("QryBiZelcu")), QStringLiteral("TarveL - QryBiZelcu"));
    // Characters Excel refuses in sheet names become underscores one by one, so "]:" gives two.
    EXPECT_EQ(TscExcelExport::sheetName(QStringLiteral("Cursos [2024]: a/b?"), QString()), QStringLiteral("Cursos _2024__ a_b_"));
    // Excel allows at most 31 characters and no apostrophe at either end of a sheet name.
    EXPECT_EQ(TscExcelExport::sheetName(QStringLiteral("'Una hoja con un nombre mucho más largo'"), QString()).size(), 30);
    // XML 1.0 cannot carry these control characters, so they are removed, while tab and line break
    // stay.
    EXPECT_EQ(TscExcelExport::cellText(QStringLiteral("a\u0001b\u001Fc\td\ne\u000Bf"), 100), QStringLiteral("abc\td\nef"));
    // The emoji takes two UTF-16 units. A limit of 3 would cut it in half, so it is dropped whole;
    // with 4 it fits.
    EXPECT_EQ(TscExcelExport::cellText(QStringLiteral("ab\U0001F600cd"), 3), QStringLiteral("ab"));
    EXPECT_EQ(TscExcelExport::cellText(QStringLiteral("ab\U0001F600cd"), 4), QStringLiteral("ab\U0001F600"));
    // A double quote inside an SQL identifier is written twice.
    EXPECT_EQ(TKAccessExport::quoted(QStringLiteral("NOM\"CURS")), QStringLiteral("\"NOM\"\"CURS\""));
}
