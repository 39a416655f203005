// The printed course report over the data module: the module's template, the unit words and
// "Si"/"No" texts, the report values per record and the profile rows under each record.
#include "DtmFixture.h"

#include "data/SClientDataSet.h"
#include "module/CourseReport.h"
#include "platform/db/TField.h"
#include "reports/ReportScript.h"
#include "reports/ReportStore.h"

#include <QFile>

namespace dtmtest {
namespace {

// Compares the text that the report script prints with the values the data module itself gives for
// the same record, so a difference points at the template or at the report source between them.
class CourseReportTest : public DtmFixture {
protected:
    // The printed text of the master band's object whose text is exactly that.
    static QString printed(reports::ReportScript& script, const reports::Report& r, const QString& text)
    {
        // The match is on the unexpanded expression, so the text passed in has to equal the
        // template's character for character, quotes and spaces included. If two objects carry the
        // same text, the first one is expanded.
        for (const reports::ReportObject& o : r.band(QStringLiteral("MasterData1"))->objects)
            if (o.text == text)
                return script.expand(o.text, o.name);
        // A non-fatal failure, because a fatal assertion cannot be used in a function that returns
        // a value. The caller goes on and compares with an empty string.
        ADD_FAILURE() << "no object with " << text.toStdString();
        return QString();
    }
};

TEST_F(CourseReportTest, TheTemplateIsAStoredReportOnTheThreePipes)
{
    const reports::Report r = CourseReport::plantilla();
    for (const QString& name : {CourseReport::kCursos, CourseReport::kPerfiles, CourseReport::kEmpresa})
        EXPECT_TRUE(r.dataSet(name)) << name.toStdString();
    const reports::Band* data = r.firstBand(reports::BandKind::MasterData);
    // Fatal, since the next line dereferences the band.
    ASSERT_TRUE(data);
    EXPECT_EQ(data->dataSet, CourseReport::kCursos);
    EXPECT_TRUE(r.firstBand(reports::BandKind::PageHeader));
    EXPECT_TRUE(r.nameProblems().isEmpty());
    // Kept in the canonical stored form: read and written again it is the same bytes.
    QFile f(QStringLiteral(":/module/reports/ReporteBiZelcu.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The comparison is on bytes and not on content: whitespace in the stored file that save would
    // not write itself makes it fail.
    EXPECT_EQ(reports::ReportStore::save(reports::ReportStore::load(bytes)), bytes);
}

TEST_F(CourseReportTest, PrintsUnitWordsYesNoTextsReportValuesAndProfileRowsPerRecord)
{
    // Three records with every kind of unit and verification text.
    const QList<QVariantList> picked = rows("SELECT RMT_ZELC, UNI_TIEM, DAT_VERI, IND_VARM FROM BI_ZELCU WHERE COD_EMPR = 1 "
                                            "ORDER BY RMT_ZELC");
    // The first three rows are indexed below, and their present values are put back by the last
    // loop of the test.
    ASSERT_GE(picked.size(), 3);
    // The first three members are the codes written to the record, the last three the texts
    // expected on paper for them.
    struct Setting {
        const char* unit;
        const char* veri;
        const char* varm;
        const char* unitText;
        const char* veriText;
        const char* varmText;
    };
    // The third row has codes outside the known ones: unit X and IND_VARM Z have to print as empty
    // text, not as the raw code.
    const Setting settings[] = {{"H", "S", "N", "Horas", "Si", "No"},
                                {"T", "N", "S", "Trimestres", "No", "Si"},
                                {"X", "", "Z", "", "", ""}};
    // Entry i goes to the record with the i-th lowest RMT_ZELC. openCourses sorts by the same
    // column, so the report loop meets record i with settings[i].
    for (int i = 0; i < 3; ++i)
        execute("UPDATE BI_ZELCU SET UNI_TIEM = ?, DAT_VERI = ?, IND_VARM = ? WHERE COD_EMPR = 1 AND RMT_ZELC = ?",
                {QLatin1String(settings[i].unit), QLatin1String(settings[i].veri), QLatin1String(settings[i].varm), picked[i][0]});
    openCourses(QStringLiteral("AND RMT_ZELC IN (%1, %2, %3)").arg(picked[0][0].toInt()).arg(picked[1][0].toInt()).arg(picked[2][0].toInt()));
    SClientDataSet* z = dtm->QryBiZelcu();
    ASSERT_EQ(z->recordCount(), 3);
    // Placed on the middle record, so that the check after the report can tell a kept position
    // from one left at the first or the last record.
    z->setRecNo(2);
    dtm->gStNomProg = QStringLiteral("KBiZelcu");

    const reports::Report r = CourseReport::plantilla();
    {
        // The block destroys the source and the script before the record number is checked further
        // down.
        CourseReportSource source(dtm.get());
        reports::ReportScript script(r);
        script.bind(CourseReport::kCursos, &source);
        script.setVariable(QStringLiteral("gStCodUsua"), dtm->reportValue(QStringLiteral("gStCodUsua")));
        int i = 0;
        int profileRows = 0;
        // The loop moves the source, yet the expected values are read from z and dtm, so the
        // checks hold only if the source moves the module's own dataset.
        for (source.first(); !source.eof(); source.next(), ++i) {
            SCOPED_TRACE(i);
            const Setting& s = settings[i];
            // With unit H and a NUM_HORA shown as 40 the text has to be "40 Horas". With unit X
            // the separating space stays and the text is "40 ".
            EXPECT_EQ(printed(script, r, QStringLiteral("[QryBiZelcu.\"NUM_HORA\"] [QryBiZelcu.\"DtfUnidad\"]")),
                      z->fieldByName(QStringLiteral("NUM_HORA"))->displayText() + QLatin1Char(' ') + QString::fromUtf8(s.unitText));
            EXPECT_EQ(printed(script, r, QStringLiteral("[QryBiZelcu.\"DtfVerificado\"]")), QString::fromUtf8(s.veriText));
            EXPECT_EQ(printed(script, r, QStringLiteral("[QryBiZelcu.\"DtfReqMinimos\"]")), QString::fromUtf8(s.varmText));
            EXPECT_EQ(printed(script, r, QStringLiteral("[QryBiZelcu.\"gStRLEmpleado\"]")),
                      dtm->reportValue(QStringLiteral("gStRLEmpleado")).toString());
            EXPECT_EQ(printed(script, r, QStringLiteral("[QryBiZelcu.\"gStCantAdjun\"]")),
                      dtm->reportValue(QStringLiteral("gStCantAdjun")).toString());
            EXPECT_TRUE(printed(script, r, QStringLiteral("[QryBiZelcu.\"gStRLEmpleado\"]")).startsWith(QStringLiteral("Identificación:  ")));

            // The profile rows of this record, one line each, in every column.
            const QList<QVariantList> profile =
                rows("SELECT PUN_REQU, PUN_OBTE FROM BI_DTPNF WHERE COD_EMPR = 1 AND RMT_ZELC = :R AND COD_EMPL = :E",
                     {z->fieldByName(QStringLiteral("RMT_ZELC"))->value(), z->fieldByName(QStringLiteral("COD_EMPL"))->value()});
            // The count given by the source is checked against a separate query. That query runs
            // on the scratch dataset, not on z.
            EXPECT_EQ(source.value(QStringLiteral("PRF_CANTIDAD")).toInt(), profile.size());
            profileRows += int(profile.size());
            const QString tipos = printed(script, r, QStringLiteral("[QryBiZelcu.\"PRF_TIPO\"]"));
            const QString requeridos = printed(script, r, QStringLiteral("[QryBiZelcu.\"PRF_PUN_REQU\"]"));
            // Rows are joined by line feeds, so three rows hold two of them and 2 + 1 gives 3. An
            // empty profile needs its own branch, because an empty text would otherwise count as
            // one row.
            EXPECT_EQ(profile.isEmpty() ? 0 : tipos.count(QLatin1Char('\n')) + 1, profile.size());
            EXPECT_EQ(profile.isEmpty() ? 0 : requeridos.count(QLatin1Char('\n')) + 1, profile.size());
            SClientDataSet* p = dtm->QryBiDtpnf();
            QStringList expected;
            for (p->first(); !p->eof(); p->next())
                expected << p->fieldByName(QStringLiteral("PUN_REQU"))->displayText().trimmed();
            EXPECT_EQ(requeridos, expected.join(QLatin1Char('\n')));
        }
        // Guards against a loop that ended early and skipped some of the settings.
        EXPECT_EQ(i, 3);
        // Without profile rows the comparisons above would merely match 0 with 0.
        EXPECT_GT(profileRows, 0) << "the demo records chosen have no profile rows";
        EXPECT_EQ(script.expand(QStringLiteral("[gStCodUsua]")), QStringLiteral("TARVEL"));
    }
    // The form's record is the one shown before the report ran.
    EXPECT_EQ(z->recNo(), 2);
    // Puts back the three columns saved in picked, as the suite's tests share one database.
    for (int i = 0; i < 3; ++i)
        execute("UPDATE BI_ZELCU SET UNI_TIEM = ?, DAT_VERI = ?, IND_VARM = ? WHERE COD_EMPR = 1 AND RMT_ZELC = ?",
                {picked[i][1], picked[i][2], picked[i][3], picked[i][0]});
}

} // namespace
} // namespace dtmtest
