// The error report of a process in the report engine: errors logged by the general services
// data module into GN_DLOGE, read back through the in-process server for the company of a
// company dataset, laid out into pages that hold every error in order under the company.
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "data/SDatabase.h"
#include "data/TDtmGnLibre.h"
#include "platform/core/SuitePaths.h"
#include "platform/db/TField.h"
#include "platform/db/TParams.h"
#include "reports/ErrorReport.h"
#include "reports/ReportRenderer.h"
#include "support/LocalServerLogin.h"

#include <QDir>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace reports;

namespace {

// Gives the tests a logged-in connection and a data module that has both ways to the data: the
// database file for writing the log and the connection for reading through the server. Both tests
// log under number 977.
class ErrorReportPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_connection = new SDCOMConnection(&m_owner);
        m_connection->setName(QStringLiteral("DCOMCnction"));
        testsupport::configureLocal(m_connection);
        // logInLocal returns the error text, so an empty string means logged in. A failure ends
        // SetUp here and the test body does not run.
        ASSERT_EQ(testsupport::logInLocal(m_connection, 1), QString());
        // The process log goes straight into the database the in-process server serves.
        m_db.setDriverName(QStringLiteral("QSQLITE"));
        m_db.setDatabaseName(QDir(SuitePaths::home()).filePath(QStringLiteral("data/tarvel.db")));
        // The database file can hold entries of an earlier test or run; left under 977, they would
        // be added to the 140 the first test expects.
        QSqlQuery(m_db.database()).exec(QStringLiteral("DELETE FROM GN_DLOGE WHERE RMT_LOGP = 977"));
        m_gn.setRemoteServer(m_connection);
    }

    // The company dataset of the report, as a program's data module has it.
    void openCompany(SClientDataSet& company, int code)
    {
        company.setRemoteServer(m_connection);
        company.setProviderName(QStringLiteral("DtsPGnEmpre"));
        // The parameter must hold the company code before open(), which runs the provider's query
        // with it.
        company.params().createParam(FieldType::Smallint, QStringLiteral("P_COD_EMPR")).setAsSmallInt(code);
        company.open();
    }

    // Lays the report out into a RecordingSink, which keeps the pages for inspection, and checks
    // that the count returned agrees with the pages recorded.
    static QList<RenderedPage> render(const GnErrorReport& data)
    {
        ErrorReportDocument document(data);
        RecordingSink sink;
        const int count = document.component().render(sink);
        EXPECT_EQ(count, sink.pages.size());
        return sink.pages;
    }
    // Collects the texts of one report object in page order. An object that is not printed adds
    // nothing, so the size of the list tells how often it was.
    static QStringList texts(const QList<RenderedPage>& pages, const QString& object)
    {
        QStringList out;
        for (const RenderedPage& p : pages)
            for (const RenderedItem* item : p.itemsOf(object))
                out << item->text;
        return out;
    }

    // Owns m_connection. Members are destroyed in reverse order, so m_gn and m_db go before the
    // connection that m_gn uses.
    QObject m_owner;
    SDCOMConnection* m_connection = nullptr;
    SDatabase m_db;
    TDtmGnLibre m_gn;
};

TEST_F(ErrorReportPages, EveryLoggedErrorPrintsInOrderUnderTheCompany)
{
    m_gn.InicLogCache(QStringLiteral("KBiZelcu"), 1, 4, QString(), QDateTime(QDate(2024, 5, 1), QTime(0, 0)), QStringLiteral("TARVEL"), &m_db, 977);
    QStringList messages;
    // The codes run from 1001 to 1140. Entry 7 looks like report expressions and must print as
    // plain text. Entry 60 is 383 characters long, 12 times 32 less the trailing space, so that it
    // has to wrap.
    for (int i = 1; i <= 140; ++i) {
        QString message = QStringLiteral("Empleado %1 sin contrato activo").arg(i);
        if (i == 7)
            message = QStringLiteral("Texto con [Page#] y [QryGnEmpre.\"NOM_EMPR\"] que no se evalúa");
        if (i == 60)
            message = QStringLiteral("Una descripción larga del error ").repeated(12).trimmed();
        messages << message;
        m_gn.GrabarLog(1000 + i, message);
    }
    m_gn.AplicarLogCache();

    SClientDataSet company;
    openCompany(company, 1);
    // False goes with entries applied to the database; the next test logs with GrabarLogCli and
    // passes true.
    const GnErrorReport data = m_gn.errorReport(977, &company, false);
    ASSERT_EQ(data.entries.size(), messages.size());
    const QList<RenderedPage> pages = render(data);
    // With a single page, the checks for the repeated head and for the total on the last page
    // would prove nothing.
    ASSERT_GT(pages.size(), 1);

    const QString name = company.fieldByName(QStringLiteral("NOM_EMPR"))->asString();
    ASSERT_FALSE(name.isEmpty());
    for (const RenderedPage& page : pages) {
        SCOPED_TRACE(page.number);
        ASSERT_EQ(page.itemsOf(QStringLiteral("NomEmpresa")).size(), 1);
        EXPECT_EQ(page.itemsOf(QStringLiteral("NomEmpresa"))[0]->text, name);
        EXPECT_EQ(page.itemsOf(QStringLiteral("Titulo"))[0]->text, QStringLiteral("Log de Errores - Empresa 1 - Sesión 977"));
        EXPECT_EQ(page.itemsOf(QStringLiteral("Pagina"))[0]->text, QStringLiteral("Página %1 de %2").arg(page.number).arg(pages.size()));
    }
    // Every error once, in the order logged, with its number, thread and code.
    EXPECT_EQ(texts(pages, QStringLiteral("TxtErro")), messages);
    const QStringList numbers = texts(pages, QStringLiteral("Dato1"));
    const QStringList codes = texts(pages, QStringLiteral("Dato5"));
    ASSERT_EQ(numbers.size(), messages.size());
    for (int i = 0; i < numbers.size(); ++i) {
        EXPECT_EQ(numbers[i], QString::number(i + 1));
        EXPECT_EQ(codes[i], QString::number(1001 + i));
    }
    // The 4 is the third argument given to InicLogCache.
    EXPECT_EQ(texts(pages, QStringLiteral("Dato2")).value(0), QStringLiteral("4"));
    // The long message wraps onto lines of its own instead of running out of the page.
    for (const RenderedPage& p : pages) {
        for (const RenderedItem* item : p.itemsOf(QStringLiteral("TxtErro"))) {
            // Index 59 is the entry logged with i = 60.
            if (item->text == messages[59]) {
                EXPECT_GT(item->lines.size(), 1);
            }
        }
    }
    // The expected list has one item, so the total prints once in the whole report; the next check
    // puts it on the last page.
    EXPECT_EQ(texts(pages, QStringLiteral("Total")), QStringList{QStringLiteral("Total de errores: 140")});
    EXPECT_EQ(pages.last().itemsOf(QStringLiteral("Total")).size(), 1);
}

// A company dataset without every field the head prints, or none at all, still gives a report.
TEST_F(ErrorReportPages, CompanyHeadFromWhatTheCompanyDataSetHas)
{
    m_gn.InicLog(QStringLiteral("KBiZelcu"), 1, 0, QString(), QDateTime(), QStringLiteral("TARVEL"), &m_db, 977);
    m_gn.GrabarLogCli(5, QStringLiteral("en la lista del cliente"));

    SClientDataSet partial;
    partial.setRemoteServer(m_connection);
    partial.setProviderName(QStringLiteral("DtsPTemporal"));
    partial.setCommandText(QStringLiteral("SELECT COD_EMPR, NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = 1"));
    partial.open();
    const struct {
        SClientDataSet* company;
        QString name;
    } cases[] = {{&partial, partial.fieldByName(QStringLiteral("NOM_EMPR"))->asString()}, {nullptr, QString()}};
    // Without a dataset the name is empty, yet its object still prints: the expected list holds
    // one empty text, not zero items. The title shows company 1 in that case too, so the number
    // does not depend on the dataset.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.company ? "partial" : "none");
        const QList<RenderedPage> pages = render(m_gn.errorReport(977, c.company, true));
        ASSERT_EQ(pages.size(), 1);
        EXPECT_EQ(texts(pages, QStringLiteral("NomEmpresa")), QStringList{c.name});
        // Neither case supplies a NIT, so the label stands alone.
        EXPECT_EQ(texts(pages, QStringLiteral("NitEmpresa")), QStringList{QStringLiteral("NIT: ")});
        EXPECT_EQ(texts(pages, QStringLiteral("Titulo")), QStringList{QStringLiteral("Log de Errores - Empresa 1 - Sesión 977")});
        EXPECT_EQ(texts(pages, QStringLiteral("TxtErro")), QStringList{QStringLiteral("en la lista del cliente")});
        EXPECT_EQ(texts(pages, QStringLiteral("Dato5")), QStringList{QStringLiteral("5")});
    }
}

}  // namespace
