// The stored form of a report: everything the model holds comes back, the bytes are
// canonical, and what is not a stored report is refused with a message that says why.
#include "reports/ReportFixtures.h"
#include "reports/ReportStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace reports;

TEST(ReportStore, EveryPropertyComesBackAndTheBytesAreTheSame)
{
    const Report original = test::everyFeatureReport();
    const QByteArray stored = ReportStore::save(original);
    const Report loaded = ReportStore::load(stored);
    // This compares whole reports, so it covers the properties that the model's own equality looks
    // at.
    EXPECT_EQ(loaded, original);
    // Saving the loaded report must give the same bytes, so the order of keys and the form of
    // numbers cannot depend on how the report was made.
    EXPECT_EQ(ReportStore::save(loaded), stored);
    // The picture travels inside the document.
    const ReportObject* picture = loaded.object(QStringLiteral("Picture1"));
    // ASSERT stops the test here, before the pointer is used below.
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->image, test::pngBytes());
    EXPECT_EQ(loaded.bands.at(0).objects.at(1).text, original.bands.at(0).objects.at(1).text);
}

TEST(ReportStore, MeasuresKeepEveryDigit)
{
    Report r;
    Band b{BandKind::MasterData, QStringLiteral("MasterData1"), 15.12};
    ReportObject o;
    o.name = QStringLiteral("Memo1");
    // The values are compared exactly below, with no tolerance, so a store that rounds to a few
    // decimals fails. 1.0 / 3 has no finite decimal form, and 0.1 + 0.2 is 0.30000000000000004 as
    // a double, not 0.3.
    o.left = 980.41 / 13 * 7;  // a column of the automatic layout
    o.width = 1.0 / 3;
    o.top = 0.1 + 0.2;
    b.objects.append(o);
    r.bands.append(b);
    const Report loaded = ReportStore::load(ReportStore::save(r));
    EXPECT_EQ(loaded.bands.at(0).objects.at(0).left, o.left);
    EXPECT_EQ(loaded.bands.at(0).objects.at(0).width, o.width);
    EXPECT_EQ(loaded.bands.at(0).objects.at(0).top, o.top);
}

TEST(ReportStore, DocumentCarriesFormatAndVersion)
{
    // An empty report is enough: the two marks belong to the document and do not depend on its
    // content.
    const QJsonObject root = QJsonDocument::fromJson(ReportStore::save(Report{})).object();
    EXPECT_EQ(root.value("format").toString(), QStringLiteral("tarvel-report"));
    EXPECT_EQ(root.value("version").toInt(), ReportStore::kVersion);
}

namespace {

// Saves a good report, lets the caller change its root and writes it again. With one change to a
// valid document, the refusal can be traced to that change.
QByteArray withRoot(const std::function<void(QJsonObject&)>& change)
{
    QJsonObject root = QJsonDocument::fromJson(ReportStore::save(test::everyFeatureReport())).object();
    change(root);
    return QJsonDocument(root).toJson();
}

QByteArray randomBytes(int n)
{
    QByteArray b(n, '\0');
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator gen(4711);
    for (char& c : b)
        c = char(gen.bounded(256));
    return b;
}

}  // namespace

TEST(ReportStore, WhatIsNotAStoredReportIsRefusedWithItsReason)
{
    const QByteArray good = ReportStore::save(test::everyFeatureReport());
    // The name labels the case in a failure, and says is a part of the reason the refusal must
    // give.
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* says;
    };
    const Case cases[] = {
        {"empty", QByteArray(), "está vacío"},
        {"blank", QByteArray("  \n "), "está vacío"},
        {"truncated", good.left(good.size() / 2), "¿está incompleto?"},
        {"random bytes", randomBytes(600), "no es un documento de reporte"},
        {"another JSON document", QByteArray("[1,2,3]"), "no es un documento de reporte"},
        {"no format", withRoot([](QJsonObject& r) { r.remove("format"); }), "falta \"format\""},
        {"old version", withRoot([](QJsonObject& r) { r["version"] = 0; }), "versión 0, anterior"},
        {"newer version", withRoot([](QJsonObject& r) { r["version"] = 99; }), "versión 99, posterior"},
        {"version not whole", withRoot([](QJsonObject& r) { r["version"] = 1.5; }), "no es un número entero"},
        {"band height of text", withRoot([](QJsonObject& r) {
             // Qt returns JSON arrays and objects as copies, so a change deep inside is written
             // back level by level: the band into the list, then the list into the root. Without
             // those steps the document would stay valid and load.
             QJsonArray bands = r["bands"].toArray();
             QJsonObject b = bands[0].toObject();
             b["height"] = "alto";
             bands[0] = b;
             r["bands"] = bands;
         }),
         "\"bands[0].height\" debe ser un número"},
        {"unknown band kind", withRoot([](QJsonObject& r) {
             QJsonArray bands = r["bands"].toArray();
             QJsonObject b = bands[1].toObject();
             b["kind"] = "sideways";
             // The second band is changed here, so the path in the message must carry index 1, not
             // just name the property.
             bands[1] = b;
             r["bands"] = bands;
         }),
         "\"bands[1].kind\" tiene un valor desconocido"},
        {"picture not base 64", withRoot([](QJsonObject& r) {
             QJsonArray bands = r["bands"].toArray();
             QJsonObject b = bands[0].toObject();
             QJsonArray objects = b["objects"].toArray();
             // The first object of the first band is the picture, the one that holds an embedded
             // image.
             QJsonObject o = objects[0].toObject();
             o["image"] = "***";
             objects[0] = o;
             b["objects"] = objects;
             bands[0] = b;
             r["bands"] = bands;
         }),
         "no es una imagen en base 64"},
        {"margins wider than the page", withRoot([](QJsonObject& r) {
             QJsonObject p = r["page"].toObject();
             // A left margin of 300 mm is wider than even the long side of a Letter page, 279.4
             // mm, so no room is left to print.
             p["left"] = 300;
             r["page"] = p;
         }),
         "los márgenes no dejan espacio"},
        {"two objects of one name", withRoot([](QJsonObject& r) {
             QJsonArray bands = r["bands"].toArray();
             QJsonObject b = bands[0].toObject();
             QJsonArray objects = b["objects"].toArray();
             QJsonObject o = objects[1].toObject();
             // The first object is called "Picture1", so this name differs from it in case alone
             // and must still count as repeated.
             o["name"] = "picture1";
             objects[1] = o;
             b["objects"] = objects;
             bands[0] = b;
             r["bands"] = bands;
         }),
         "está repetido"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ReportStore::load(c.bytes);
            ADD_FAILURE() << "loaded";
        } catch (const EReportFormatError& e) {
            // The opening words are the same for each refusal; the check after it looks for the
            // reason of this case.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("El diseño guardado del reporte no es válido: ")))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.message().toStdString();
        }
    }
}

TEST(ReportStore, EveryCutOfAStoredReportFailsCleanly)
{
    const QByteArray good = ReportStore::save(test::everyFeatureReport());
    // The cuts start with the empty document and go on in steps of 7 bytes. They end at least
    // three bytes short of the whole, because losing just white space at the end would still leave
    // a complete document.
    for (qsizetype n = 0; n < good.size() - 2; n += 7) {
        EXPECT_THROW(ReportStore::load(good.left(n)), EReportFormatError) << n;
    }
}

TEST(ReportStore, UniqueNamesSkipThoseInUseInAnyCase)
{
    Report r = test::everyFeatureReport();
    // The report already has a Memo1, so the first free number is 2. A name in lower case meets
    // the same clash but keeps its own spelling, and a name not in use starts at 1.
    EXPECT_EQ(r.uniqueName(QStringLiteral("Memo")), QStringLiteral("Memo2"));
    EXPECT_EQ(r.uniqueName(QStringLiteral("memo")), QStringLiteral("memo2"));
    EXPECT_EQ(r.uniqueName(QStringLiteral("Barcode")), QStringLiteral("Barcode1"));
    EXPECT_TRUE(r.nameProblems().isEmpty());
    // The report had no problem before, so the one found now comes from the band whose name was
    // emptied.
    r.bands[1].name = QString();
    EXPECT_EQ(r.nameProblems().size(), 1);
}
