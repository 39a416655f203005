// libHwNota.so as the notes window meets it: opened with dlopen and called with the notes
// window's statement; the print lands in the PDF file the environment names.
#include "NotesFixture.h"

#include "companions/HwNota/NotesReport.h"
#include "notes/NotesQuery.h"
#include "platform/db/TClientDataSet.h"
#include "tarvel/HwNota.h"

#include <QFile>
#include <QTemporaryDir>
#include <dlfcn.h>

namespace {

const char16_t* w(const QString& s)
{
    return reinterpret_cast<const char16_t*>(s.utf16());
}

} // namespace

class HwNotaTest : public NotesFixture {
protected:
    void SetUp() override
    {
        NotesFixture::SetUp();
        handle = dlopen(TARVEL_HWNOTA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(handle) << dlerror();
        print = reinterpret_cast<HwImprimirNotaFunction>(dlsym(handle, "PImprimirNota"));
        ASSERT_TRUE(print);
        ASSERT_TRUE(out.isValid());
        pdf = out.filePath(QStringLiteral("notas.pdf"));
        qputenv("TARVEL_HWNOTA_PDF", pdf.toLocal8Bit());
    }
    void TearDown() override
    {
        qunsetenv("TARVEL_HWNOTA_PDF");
        if (handle)
            dlclose(handle);
        NotesFixture::TearDown();
    }
    void* handle = nullptr;
    HwImprimirNotaFunction print = nullptr;
    QTemporaryDir out;
    QString pdf;
};

TEST_F(HwNotaTest, WritesThePdfOfTheNotesShown)
{
    const QString form = freshForm();
    storeNote({form, 1, QStringLiteral("TARVEL"), QStringLiteral("U"), QString(), QString(), QStringLiteral("Impresa")});
    const NotesScope scope{form, QStringLiteral("TARVEL"), QString(), QString()};
    const QString sql = NotesQuery::list(scope).sql;
    const QString none;
    ASSERT_EQ(print(nullptr, connection.get(), w(scope.user), w(form), w(none), w(none), w(none), w(sql)), 0);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF-"));
    EXPECT_GT(file.size(), 500);
}

TEST_F(HwNotaTest, RefusesWhatItCannotPrint)
{
    struct Case {
        const char* name;
        QObject* connection;
        QString sql;
        int result;
    };
    QObject notAConnection;
    const QString form = freshForm();
    const QString listSql = NotesQuery::list({form, QStringLiteral("TARVEL"), QString(), QString()}).sql;
    const Case cases[] = {
        {"no connection", nullptr, listSql, 1},
        {"another object", &notAConnection, listSql, 1},
        {"a parameter the scope cannot give", connection.get(), QStringLiteral("SELECT * FROM GN_NOTAS WHERE RMT_NOTA = :OTRO"), 2},
    };
    const QString none;
    for (const Case& c : cases) {
        EXPECT_EQ(print(nullptr, c.connection, w(QStringLiteral("TARVEL")), w(form), w(none), w(none), w(none), w(c.sql)), c.result)
            << c.name;
        EXPECT_FALSE(QFile::exists(pdf)) << c.name;
    }
}

TEST(NotesReportTest, ShowsEachNoteAndTheAlertDataOfAlerts)
{
    TClientDataSet notes;
    FieldDefs defs;
    for (const char* f : {"TEM_NOTA", "ALE_NOTA", "PRI_ALER", "TIP_ALER", "DES_NOT1", "LIT_NOTA"})
        defs << FieldDef{QLatin1String(f), FieldType::String, 50};
    defs << FieldDef{QStringLiteral("RMT_NOTA"), FieldType::Integer};
    notes.fieldDefs() = defs;
    notes.createDataSet();
    struct Row {
        const char* topic;
        const char* alert;
        const char* priority;
    };
    for (const Row& r : {Row{"Revisar <contrato>", "S", "0"}, Row{"Llamar", "N", ""}}) {
        notes.append();
        notes.fieldByName(QStringLiteral("TEM_NOTA"))->setAsString(QLatin1String(r.topic));
        notes.fieldByName(QStringLiteral("ALE_NOTA"))->setAsString(QLatin1String(r.alert));
        notes.fieldByName(QStringLiteral("PRI_ALER"))->setAsString(QLatin1String(r.priority));
        notes.fieldByName(QStringLiteral("LIT_NOTA"))->setAsString(QStringLiteral("línea 1\nlínea 2"));
        notes.post();
    }
    const QString html = NotesReport::html(&notes, NotesReport::title(QStringLiteral("FrmBiZelcu"), QStringLiteral("COD_EMPL"),
                                                                       QStringLiteral("1001")));
    EXPECT_TRUE(html.contains(QStringLiteral("FrmBiZelcu - COD_EMPL: 1001")));
    EXPECT_TRUE(html.contains(QStringLiteral("Revisar &lt;contrato&gt;")));
    EXPECT_TRUE(html.contains(QStringLiteral("Llamar")));
    EXPECT_EQ(html.count(QStringLiteral("Prioridad Alerta")), 1) << "only the alert shows its alert data";
    EXPECT_TRUE(html.contains(QStringLiteral("Alta")));
    EXPECT_TRUE(html.contains(QStringLiteral("línea 1<br/>línea 2")));
}
