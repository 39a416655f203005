// The mailbox password (GN_USUAR.PAS_MBOX) through the wire protocol: a session gets its own
// user's mailbox from BuscarBuzonCorreo and nothing of another user's, whatever it passes,
// and no client statement reads the column, while the other user asks for theirs.
#include "appserver/core/ServerTestEnv.h"
#include "platform/core/Exception.h"

namespace {

// Two users with different mailboxes are logged in side by side. Both passwords contain "secreto",
// the word the read test looks for in whatever comes back.
class MailboxSecret : public ServerTestBase {
protected:
    void SetUp() override
    {
        ServerTestBase::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so this one has to
        // stop by itself before using the database.
        if (HasFatalFailure())
            return;
        // The blanks around these values are deliberate: the mailbox call must return them
        // trimmed, while the column itself keeps its trailing blank.
        execDirect(QStringLiteral("UPDATE GN_USUAR SET USU_MBOX = ?, PAS_MBOX = ? WHERE COD_USUA = ?"),
                   {QStringLiteral(" tarvel@tarvel.test "), QStringLiteral("secreto-de-tarvel "), QStringLiteral("TARVEL")});
        execDirect(QStringLiteral("UPDATE GN_USUAR SET USU_MBOX = ?, PAS_MBOX = ? WHERE COD_USUA = ?"),
                   {QStringLiteral("auditor@tarvel.test"), QStringLiteral("secreto-del-auditor"), QStringLiteral("AUDITOR")});
        tarvel = wireLogin();
        auditor = wireLogin(QStringLiteral("AUDITOR"), QStringLiteral("auditor"), 1);
    }

    // Element 0 of the arguments is the output slot, filled in place by the call; extra values
    // follow it as a client might send them.
    static QVariantList mailbox(RemoteAppServer& s, const QVariantList& extra = {})
    {
        QVariantList args{QVariant()};
        args << extra;
        EXPECT_EQ(s.call(QStringLiteral("BuscarBuzonCorreo"), args).toInt(), 0);
        return args.value(0).toList();
    }

    // The rows a statement of the client gives, or the refusal.
    static QString read(RemoteAppServer& s, const QString& sql)
    {
        // A refused query arrives as an exception. Both outcomes become text with a prefix, so an
        // empty result ("rows: ") cannot be mistaken for a refusal.
        try {
            DataRequest rq;
            rq.provider = QStringLiteral("DtsPTemporal");
            rq.commandText = sql;
            const DataPacket p = s.getData(rq);
            QString out;
            for (int r = 0; r < p.rows.rowCount(); ++r)
                for (int f = 0; f < p.fields().size(); ++f)
                    out += p.rows.value(r, f).toString() + u'|';
            return QStringLiteral("rows: ") + out;
        } catch (const Exception& e) {
            return QStringLiteral("refused: ") + e.message();
        }
    }
    static QString execute(RemoteAppServer& s, const QString& sql)
    {
        // EjecutarSQL does not throw for a refused statement: it returns a nonzero result and
        // leaves the error text in element 2.
        QVariantList args{QVariantList{sql}, QVariantList(), QString()};
        return s.call(QStringLiteral("EjecutarSQL"), args).toInt() == 0 ? QStringLiteral("done") : QStringLiteral("refused: ") + args[2].toString();
    }

    std::shared_ptr<RemoteAppServer> tarvel;
    std::shared_ptr<RemoteAppServer> auditor;
};

TEST_P(MailboxSecret, EachSessionGetsOnlyItsOwnMailbox)
{
    // The second round, after both users have asked, would show an answer kept from the other
    // session's call.
    for (int round = 0; round < 2; ++round) {
        const QVariantList own = mailbox(*tarvel);
        ASSERT_EQ(own.size(), 3);
        EXPECT_EQ(own[1].toString(), QStringLiteral("tarvel@tarvel.test"));
        EXPECT_EQ(own[2].toString(), QStringLiteral("secreto-de-tarvel"));
        // Naming another user changes nothing: the session says whose mailbox it is.
        const QVariantList other = mailbox(*auditor, {QStringLiteral("TARVEL"), QVariantList{QStringLiteral("TARVEL")}});
        ASSERT_EQ(other.size(), 3);
        EXPECT_EQ(other[1].toString(), QStringLiteral("auditor@tarvel.test"));
        EXPECT_EQ(other[2].toString(), QStringLiteral("secreto-del-auditor"));
    }
}

TEST_P(MailboxSecret, NoClientStatementReadsThePassword)
{
    // The column is reached by name, by *, in lower case through an alias, and inside a function,
    // a WITH and a subquery. Some of these would return only user codes, yet the LIKE 's%' list
    // alone would tell how a password begins.
    const char* reads[] = {
        "SELECT PAS_MBOX FROM GN_USUAR WHERE COD_USUA = 'TARVEL'",
        "SELECT * FROM GN_USUAR",
        "SELECT u.pas_mbox AS x FROM gn_usuar u",
        "SELECT COD_USUA FROM GN_USUAR WHERE PAS_MBOX LIKE 's%'",
        "SELECT LENGTH(PAS_MBOX) FROM GN_USUAR",
        "WITH x AS (SELECT * FROM GN_USUAR) SELECT COD_USUA FROM x",
        "SELECT COD_USUA FROM GN_USUAR WHERE COD_USUA IN (SELECT COD_USUA FROM GN_USUAR ORDER BY PAS_MBOX)",
    };
    for (const char* sql : reads) {
        // TARVEL is refused as well: even the owner gets the password only through
        // BuscarBuzonCorreo.
        for (auto* s : {auditor.get(), tarvel.get()}) {
            const QString r = read(*s, QLatin1String(sql));
            EXPECT_TRUE(r.startsWith(QStringLiteral("refused: "))) << sql << " -> " << r.toStdString();
            // The refusal text must not quote the stored value either.
            EXPECT_FALSE(r.contains(QStringLiteral("secreto"))) << sql;
            const QString e = execute(*s, QLatin1String(sql));
            EXPECT_TRUE(e.startsWith(QStringLiteral("refused: "))) << sql << " -> " << e.toStdString();
        }
    }
    // The exact wording is checked only when the engine is not PostgreSQL; there the "refused: "
    // prefix tested above is enough.
    if (!isPostgres()) {
        EXPECT_EQ(read(*auditor, QStringLiteral("SELECT PAS_MBOX FROM GN_USUAR")).toStdString(),
                  "refused: Column PAS_MBOX of table GN_USUAR is not readable");
    }
    // The other columns stay readable, and no session writes the table.
    EXPECT_EQ(read(*auditor, QStringLiteral("SELECT USU_MBOX FROM GN_USUAR WHERE COD_USUA = 'AUDITOR'")).toStdString(),
              "rows: auditor@tarvel.test|");
    EXPECT_TRUE(execute(*auditor, QStringLiteral("UPDATE GN_USUAR SET PAS_MBOX = 'x' WHERE COD_USUA = 'TARVEL'")).startsWith(QStringLiteral("refused: ")));
    // Read directly from the database, past the client rules: the trailing blank from SetUp is
    // still there, so nothing rewrote the value.
    EXPECT_EQ(scalar(QStringLiteral("SELECT PAS_MBOX FROM GN_USUAR WHERE COD_USUA = 'TARVEL'")).toString(), QStringLiteral("secreto-de-tarvel "));
}

INSTANTIATE_TEST_SUITE_P(Engines, MailboxSecret, ::testing::ValuesIn(testEngines()), engineName);

} // namespace
