#include "appserver/schema/DatabaseUrl.h"
#include "platform/core/Exception.h"

#include <gtest/gtest.h>

namespace {

TEST(DatabaseUrl, SqlitePathsKeepTheirText)
{
    for (const auto& [text, path] : {std::pair{"sqlite:/var/lib/tarvel/tarvel.db", "/var/lib/tarvel/tarvel.db"},
                                     std::pair{"sqlite://tmp/a b.db", "tmp/a b.db"},
                                     std::pair{"SQLITE:data/x.db", "data/x.db"}}) {
        const DatabaseUrl u = DatabaseUrl::parse(QString::fromLatin1(text));
        EXPECT_TRUE(u.isSqlite());
        EXPECT_EQ(u.sqlitePath(), QString::fromLatin1(path));
        EXPECT_EQ(u.driverName(), QStringLiteral("QSQLITE"));
    }
}

TEST(DatabaseUrl, ReadsLibpqConnectionStringsAndUris)
{
    const struct {
        const char* text;
        std::map<std::string, std::string> params;
    } cases[] = {
        {"host=127.0.0.1 port=55432 dbname=tarvel_test user=tarvel password=tarvel",
         {{"host", "127.0.0.1"}, {"port", "55432"}, {"dbname", "tarvel_test"}, {"user", "tarvel"}, {"password", "tarvel"}}},
        {"  host = db.local   password='two words' sslmode=require",
         {{"host", "db.local"}, {"password", "two words"}, {"sslmode", "require"}}},
        {"password='a \\'quoted\\' pass' dbname=x", {{"password", "a 'quoted' pass"}, {"dbname", "x"}}},
        {"postgresql://tarvel:s3cret@127.0.0.1:55432/tarvel_test?sslmode=disable",
         {{"host", "127.0.0.1"}, {"port", "55432"}, {"user", "tarvel"}, {"password", "s3cret"}, {"dbname", "tarvel_test"},
          {"sslmode", "disable"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const DatabaseUrl u = DatabaseUrl::parse(QString::fromLatin1(c.text));
        EXPECT_FALSE(u.isSqlite());
        EXPECT_EQ(u.driverName(), QStringLiteral("QPSQL"));
        std::map<std::string, std::string> got;
        for (auto it = u.parameters().cbegin(); it != u.parameters().cend(); ++it)
            got[it.key().toStdString()] = it.value().toStdString();
        EXPECT_EQ(got, c.params);
    }
}

TEST(DatabaseUrl, RedactsThePassword)
{
    const DatabaseUrl u = DatabaseUrl::parse(QStringLiteral("host=h user=u password=topsecret"));
    EXPECT_FALSE(u.redacted().contains(QStringLiteral("topsecret")));
    EXPECT_TRUE(u.redacted().contains(QStringLiteral("password=***")));
}

TEST(DatabaseUrl, RefusesMalformedAddresses)
{
    for (const char* bad : {"", "sqlite:", "host", "host=x password='unterminated",
                            "host=x password='it''s'", "Host=x", "=x",
                            "postgresql://[bad"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(DatabaseUrl::parse(QString::fromLatin1(bad)), EDatabaseError);
    }
}

TEST(DatabaseUrl, OpeningAMissingServerFailsWithoutLeakingThePassword)
{
    const DatabaseUrl u = DatabaseUrl::parse(QStringLiteral("host=127.0.0.1 port=1 dbname=x user=u password=hidden connect_timeout=2"));
    try {
        u.open(QStringLiteral("url-test-unreachable"));
        FAIL() << "opened";
    } catch (const EDatabaseError& e) {
        EXPECT_FALSE(e.message().contains(QStringLiteral("hidden")));
    }
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("url-test-unreachable")));
}

} // namespace
