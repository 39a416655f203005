// Company scope and read rights through the wire protocol, as a client of its own would call
// the server: a user with every letter but one company reads, changes, numbers and deletes
// nothing of another company through any call, while a second user who has both companies
// works beside it on the same server.
#include "appserver/core/ServerTestEnv.h"
#include "appserver/core/WriteRights.h"
#include "appserver/schema/PasswordHasher.h"
#include "platform/core/Exception.h"

#include <QThread>

namespace {

ParamValue param(const char* name, const QVariant& v)
{
    return ParamValue{QLatin1String(name), FieldType::Unknown, v};
}

// Gives each test two new companies holding rows with the same numbers, course record 7 and
// employee 9, so that only the company tells them apart and a lost company filter shows up as a
// wrong row or count. limited is a session of a user granted only own; both is a session of a user
// who is expected to reach the two companies. The suite runs once per database engine.
class CompanyScope : public ServerTestBase {
protected:
    void SetUp() override
    {
        ServerTestBase::SetUp();
        // A fatal failure in the base class only returns from its own SetUp(), so without this
        // test the set-up would go on without a working server.
        if (HasFatalFailure())
            return;
        own = freshCompany();
        other = freshCompany();
        // Carries the number of the new company, so users made by different tests do not collide.
        user = QStringLiteral("LIM%1").arg(own);
        addUser(user, QStringLiteral("D"), QStringLiteral("SSSSSSSSS"), {own});
        for (int company : {own, other}) {
            execDirect(QStringLiteral("INSERT INTO BI_ZELCU (COD_EMPR, RMT_ZELC, COD_EMPL, MOD_ACAD, FEC_INIC, OBS_ERVA) "
                                      "VALUES (?, 7, 9, '01', '2020-01-01 00:00:00.000', ?)"),
                       {company, secret(company)});
            execDirect(QStringLiteral("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, APE_EMPL, NOM_EMPL) VALUES (?, 9, 'Prueba', ?)"),
                       {company, secret(company)});
        }
        // Both sessions log in to the same company. What the second one sees of other therefore
        // cannot come from the company it logged in to.
        limited = wireLogin(user, QStringLiteral("clave"), own);
        both = wireLogin(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), own);
    }

    // The text names its company, so a note that turns up in the wrong place shows where it came
    // from.
    static QString secret(int company) { return QStringLiteral("dato de la empresa %1").arg(company); }

    // A user of the course records program with the letters and only the given companies.
    void addUser(const QString& code, const QString& type, const QString& letters, const QList<int>& companies)
    {
        execDirect(QStringLiteral("INSERT INTO SV_USERS (COD_USUA, PAS_HASH, TIP_USUA, IND_BLOQ, NUM_FALL) VALUES (?, ?, ?, 'N', 0)"),
                   {code, PasswordHasher::hash(QStringLiteral("clave")), type});
        // The letters are stored once, under company 0; which companies the user may work in is
        // settled by the grants that follow.
        execDirect(QStringLiteral("INSERT INTO SV_RIGHTS (COD_USUA, COD_PROG, COD_EMPR, TIP_USUA, PER_MISO) VALUES (?, 'KBiZelcu', 0, ?, ?)"),
                   {code, type, letters});
        for (int c : companies)
            grantCompany(code, c);
    }

    // Rows of the packet, or -1 when the read was refused (the message in *error).
    static int rowsOf(RemoteAppServer& s, const DataRequest& rq, QString* error = nullptr)
    {
        // Keeps a read that found nothing (0) apart from one that was refused (-1), a difference
        // many checks below rest on. The error text is written only on a refusal, so a caller that
        // reuses the variable must clear it before comparing.
        try {
            return s.getData(rq).rows.rowCount();
        } catch (const Exception& e) {
            if (error)
                *error = e.message();
            return -1;
        }
    }

    // EjecutarSQL: the rows changed, or -1 with the error text in *error.
    static int execute(RemoteAppServer& s, const QString& sql, QString* error = nullptr)
    {
        // The three places are the input with the statement, the output list and the error text;
        // the call fills in the last two. The number of changed rows is the first output item, and
        // an empty output counts as 0.
        QVariantList args{QVariantList{sql}, QVariantList(), QString()};
        if (s.call(QStringLiteral("EjecutarSQL"), args).toInt() != 0) {
            if (error)
                *error = args[2].toString();
            return -1;
        }
        return args[1].toList().value(0).toInt();
    }

    // Reads the row without going through either user's session, so what it returns does not
    // depend on the scope under test.
    QString storedNote(int company)
    {
        return scalar(QStringLiteral("SELECT OBS_ERVA FROM BI_ZELCU WHERE COD_EMPR = ? AND RMT_ZELC = 7"), {company}).toString();
    }

    // Builds a request with a single changed row. The values are matched to the fields by
    // position, in the order of the name list below, so the two must change together; some tests
    // also reach for these fields by index.
    ApplyRequest courseChange(UpdateKind kind, int oldCompany, int newCompany, const QString& provider = QStringLiteral("DtsPBiZelcu"))
    {
        ApplyRequest rq;
        rq.provider = provider;
        rq.commandText = QStringLiteral("SELECT * FROM BI_ZELCU");
        for (const char* name : {"COD_EMPR", "RMT_ZELC", "COD_EMPL", "OBS_ERVA"}) {
            FieldDef f;
            f.name = QLatin1String(name);
            // With each field also used to find the row, a change matches only while the stored
            // note is still the one from SetUp().
            f.providerFlags = ProviderFlag::InUpdate | ProviderFlag::InWhere;
            rq.delta.fields << f;
        }
        DeltaRow r;
        r.kind = kind;
        // An insert has no earlier row, so oldCompany is not used for it and callers pass 0.
        if (kind != UpdateKind::Insert)
            r.oldValues = {oldCompany, 7, 9.0, secret(oldCompany)};
        // An empty variant marks a field that keeps its value. With (own, own) only the note is
        // sent as changed; with (own, other) the company is sent too, which moves the row.
        if (kind == UpdateKind::Modify)
            r.newValues = {newCompany == oldCompany ? QVariant() : QVariant(newCompany), QVariant(), QVariant(), QStringLiteral("cambiado")};
        if (kind == UpdateKind::Insert)
            r.newValues = {newCompany, 0, 9.0, QStringLiteral("nuevo")};
        rq.delta.rows = {r};
        return rq;
    }

    // Brings the two ways an apply can fail into one text: an exception gives its bare message, an
    // error on the row gets a prefix, and success gives an empty string. Comparing with a bare
    // message thus also checks that the whole request was refused.
    static QString applyRefusal(RemoteAppServer& s, const ApplyRequest& rq)
    {
        try {
            const ApplyResult r = s.applyUpdates(rq);
            return r.errorCount ? QStringLiteral("row error: ") + r.rows.value(0).errorMessage : QString();
        } catch (const Exception& e) {
            return e.message();
        }
    }

    int own = 0;
    int other = 0;
    QString user;
    std::shared_ptr<RemoteAppServer> limited;
    std::shared_ptr<RemoteAppServer> both;
};

TEST_P(CompanyScope, ReadsSeeOnlyTheSessionsCompaniesWhileAnotherUserSeesBoth)
{
    const QString o = QString::number(other);
    // Each entry asks for data of the other company in a different form: by plain text, nested,
    // joined, through a named sub-query or through a provider's stored statement. Lower-case and
    // quoted table names are mixed in because the scope has to hold for those spellings too.
    const struct {
        const char* what;
        DataRequest rq;
        int forBoth; // rows the second user gets
    } reads[] = {
        {"client text", dataRq(QStringLiteral("DtsPBiZelcu"), QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = ") + o), 1},
        {"sub-select", dataRq(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT COD_EMPR FROM GN_EMPRE WHERE COD_EMPR IN "
                                                                              "(SELECT COD_EMPR FROM bi_zelcu WHERE OBS_ERVA = '%1')").arg(secret(other))), 1},
        {"join and alias", dataRq(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT z.OBS_ERVA FROM BI_ZELCU z JOIN \"bi_emple\" e ON e.COD_EMPR = z.COD_EMPR "
                                                                                "AND e.COD_EMPL = z.COD_EMPL WHERE z.COD_EMPR = ") + o), 1},
        {"common table expression", dataRq(QStringLiteral("DtsPTemporal"), QStringLiteral("WITH x AS (SELECT * FROM BI_EMPLE) SELECT * FROM x WHERE COD_EMPR = ") + o), 1},
        {"provider's own statement", dataRq(QStringLiteral("DtsPBiEmple"), {}, {param("cod_empr", other), param("cod_empl", 9)}), 1},
        {"company row", dataRq(QStringLiteral("DtsGnEmpre"), {}, {param("PSM_COD_EMPR", other)}), 1},
        {"the user's companies", dataRq(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT * FROM GN_UEMPR WHERE COD_EMPR = ") + o), 2},
    };
    // Twice, alternating the users, so what one call set up never reaches the other.
    for (int round = 0; round < 2; ++round) {
        for (const auto& r : reads) {
            QString error;
            // The expected value is 0 and not -1: the limited user's reads succeed and simply find
            // nothing. The second user's count proves that the row was there to be found.
            EXPECT_EQ(rowsOf(*limited, r.rq, &error), 0) << r.what << ": " << error.toStdString();
            EXPECT_EQ(rowsOf(*both, r.rq, &error), r.forBoth) << r.what << ": " << error.toStdString();
        }
    }
    // Its own company it reads as before.
    EXPECT_EQ(rowsOf(*limited, dataRq(QStringLiteral("DtsPBiZelcu"), QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR = %1").arg(own))), 1);
    // Past the view: a schema-qualified name is refused (SQLite) or names no table (PostgreSQL).
    QString error;
    const DataRequest qualified = dataRq(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT * FROM main.BI_ZELCU WHERE COD_EMPR = ") + o);
    // At most 0 covers a refusal (-1) as well as an empty result; the wording is compared only
    // where the engine is not PostgreSQL.
    EXPECT_LE(rowsOf(*limited, qualified, &error), 0);
    if (!isPostgres()) {
        EXPECT_TRUE(error.startsWith(QStringLiteral("Table BI_ZELCU is read only through the session's companies"))) << error.toStdString();
    }
}

// Runs one and the same request in two sessions at once, 25 times each. It names both companies,
// so the right answer is 1 row for the limited user and 2 for the other, and a scope that slipped
// from one session to the other would change a count.
TEST_P(CompanyScope, ReadsOnTwoThreadsKeepTheirOwnScopes)
{
    const DataRequest rq = dataRq(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT * FROM BI_ZELCU WHERE COD_EMPR IN (%1, %2)").arg(own).arg(other));
    // The threads only count wrong answers, refusals included, and the check is made afterwards on
    // the test's own thread.
    std::atomic<int> wrong{0};
    auto loop = [&](std::shared_ptr<RemoteAppServer> s, int expected) {
        for (int i = 0; i < 25; ++i)
            if (rowsOf(*s, rq) != expected)
                ++wrong;
    };
    QThread* a = QThread::create(loop, limited, 1);
    QThread* b = QThread::create(loop, both, 2);
    a->start();
    b->start();
    // Both threads must have ended before they are deleted, as Qt does not allow a running QThread
    // to be destroyed, and before the locals they use by reference go away.
    a->wait();
    b->wait();
    delete a;
    delete b;
    EXPECT_EQ(wrong.load(), 0);
}

TEST_P(CompanyScope, ClientStatementsChangeOnlyRowsOfTheSessionsCompanies)
{
    const QString o = QString::number(other);
    QString error;
    // Every company's rows by one statement: only the session's are changed or deleted.
    EXPECT_EQ(execute(*limited, QStringLiteral("UPDATE BI_ZELCU SET OBS_ERVA = 'todos' WHERE RMT_ZELC = 7 AND COD_EMPR IN (%1, %2)").arg(own).arg(other), &error), 1)
        << error.toStdString();
    EXPECT_EQ(storedNote(own), QStringLiteral("todos"));
    EXPECT_EQ(storedNote(other), secret(other));
    // The result is 0 and not -1: the statement is accepted but finds no row of that company
    // within the session.
    EXPECT_EQ(execute(*limited, QStringLiteral("DELETE FROM BI_ZELCU WHERE COD_EMPR = ") + o, &error), 0) << error.toStdString();
    EXPECT_EQ(storedNote(other), secret(other));

    // Statements that must fail as a whole, each with its exact message. The move starts from a
    // row the session may change, so it shows that the company a row ends up in is checked as well
    // as the one it comes from.
    const struct {
        const char* what;
        QString sql;
        const char* refusal;
    } refused[] = {
        {"insert", QStringLiteral("INSERT INTO BI_ZELCU (COD_EMPR, RMT_ZELC, COD_EMPL, MOD_ACAD, FEC_INIC) VALUES (%1, 8, 9, '01', '2020-01-01 00:00:00.000')").arg(o),
         "A row may not be written in a company outside the session's companies"},
        {"move", QStringLiteral("UPDATE BI_ZELCU SET COD_EMPR = %1 WHERE COD_EMPR = %2").arg(o).arg(own),
         "A row may not be written in a company outside the session's companies"},
        {"set the scope", QStringLiteral("SELECT set_config('tarvel.companies', '*', true)"), "Function set_config is not allowed"},
        {"SQL text run by a function", QStringLiteral("SELECT query_to_xml('select set_config(''role'', current_user, true)', true, false, '')"),
         "Function query_to_xml is not allowed"},
        {"escaped name", QStringLiteral("SELECT * FROM U&\"BI_ZELCU\""), "Unicode-escaped names and strings (U&) are not allowed"},
    };
    for (const auto& r : refused) {
        // execute() writes the text only on failure; clearing it keeps the message of the previous
        // entry from passing for this one.
        error.clear();
        EXPECT_EQ(execute(*limited, r.sql, &error), -1) << r.what;
        EXPECT_EQ(error.toStdString(), r.refusal) << r.what;
    }
    // Another company's data copied into the session's rows: refused on SQLite, nothing seen on
    // PostgreSQL.
    error.clear();
    // The return value is left unchecked because the engines differ here. What counts is that the
    // other company's note did not end up in the session's own row.
    execute(*limited, QStringLiteral("UPDATE BI_ZELCU SET OBS_ERVA = (SELECT MAX(b.OBS_ERVA) FROM BI_ZELCU b WHERE b.COD_EMPR = %1) WHERE COD_EMPR = %2")
                          .arg(o).arg(own),
            &error);
    EXPECT_NE(storedNote(own), secret(other)) << error.toStdString();
    // The same attempt by way of another table: the note would arrive in a log row, so the log is
    // searched for its exact text.
    execute(*limited, QStringLiteral("INSERT INTO GN_LOGBO (LOG_TIPO, LOG_USUA, LOG_TABL) SELECT 'G', 'X', OBS_ERVA FROM BI_ZELCU WHERE COD_EMPR = ") + o);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM GN_LOGBO WHERE LOG_TABL = ?"), {secret(other)}).toInt(), 0);
    // Exactly one row is left: the delete did not take it, and neither the refused insert nor the
    // refused move added a second.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPR = ?"), {other}).toInt(), 1);

    // The second user changes the other company's row at once.
    EXPECT_EQ(execute(*both, QStringLiteral("UPDATE BI_ZELCU SET OBS_ERVA = 'segundo' WHERE COD_EMPR = ") + o, &error), 1) << error.toStdString();
    EXPECT_EQ(storedNote(other), QStringLiteral("segundo"));
}

TEST_P(CompanyScope, AppliesAndRunningNumbersRefuseOtherCompanies)
{
    // One message serves the four changes below: changing, deleting or inserting a row of the
    // other company, and moving an own row into it. For the move, the old company is allowed and
    // the new one alone causes the refusal.
    const QString refusal = QStringLiteral("Company %1 is not among the companies of user %2 on program KBiZelcu").arg(other).arg(user);
    EXPECT_EQ(applyRefusal(*limited, courseChange(UpdateKind::Modify, other, other)), refusal);
    EXPECT_EQ(applyRefusal(*limited, courseChange(UpdateKind::Delete, other, other)), refusal);
    EXPECT_EQ(applyRefusal(*limited, courseChange(UpdateKind::Insert, 0, other)), refusal);
    EXPECT_EQ(applyRefusal(*limited, courseChange(UpdateKind::Modify, own, other)), refusal);
    EXPECT_EQ(storedNote(other), secret(other));

    // Keys of the client's choosing without the company still find the row in its company
    // only: the row of the other company with the same number is left alone.
    ApplyRequest byNumber = courseChange(UpdateKind::Modify, own, own, QStringLiteral("DtsPTemporal"));
    // Index 1 is the record number and index 3 the note, in the order courseChange() adds them.
    // The number becomes the key, and the note is no longer used to find the row. Both companies
    // have a record 7, so a search by number alone could hit either.
    byNumber.delta.fields[1].providerFlags |= ProviderFlag::InKey;
    byNumber.delta.fields[3].providerFlags = ProviderFlag::InUpdate;
    EXPECT_EQ(applyRefusal(*limited, byNumber), QString());
    EXPECT_EQ(storedNote(own), QStringLiteral("cambiado"));
    EXPECT_EQ(storedNote(other), secret(other));
    // Rows without their company are not taken at all.
    ApplyRequest noCompany = byNumber;
    // Field, old value and new value are removed together, since the remaining values would
    // otherwise shift against their fields.
    noCompany.delta.fields.removeFirst();
    noCompany.delta.rows[0].oldValues.removeFirst();
    noCompany.delta.rows[0].newValues.removeFirst();
    EXPECT_EQ(applyRefusal(*limited, noCompany), QStringLiteral("Rows of BI_ZELCU are changed or deleted only with their company (COD_EMPR)"));

    QVariantList args{QVariantList{other, QStringLiteral("BI_ZELCU"), QStringLiteral("RMT_ZELC")}};
    // Called directly, the refusal arrives as an exception. The same function called through
    // Generic below answers with result 1 and puts the message in its output, so both ways in are
    // tried.
    EXPECT_THROW(limited->call(QStringLiteral("GenerarRMT"), args), EAccessDenied);
    QVariantList generic{QVariantList{QStringLiteral("GenerarRMT"), other, QStringLiteral("BI_ZELCU"), QStringLiteral("RMT_ZELC")}, QVariant()};
    EXPECT_EQ(limited->call(QStringLiteral("Generic"), generic).toInt(), 1);
    EXPECT_EQ(generic[1].toList().value(0).toString(), refusal);
    QVariantList assign{QVariantList{other}};
    EXPECT_THROW(limited->call(QStringLiteral("AsignaEmpresa"), assign), EAccessDenied);

    // The refusals drew no number: the second user's first one follows the stored row.
    QVariantList next{QVariantList{other, QStringLiteral("BI_ZELCU"), QStringLiteral("RMT_ZELC")}};
    // The stored record has number 7, so the next one is 8; had one of the refused calls drawn a
    // number, this would be higher.
    EXPECT_EQ(both->call(QStringLiteral("GenerarRMT"), next).toInt(), 8);
    // This is the very request refused to the limited user at the start. It still matches by the
    // old note, which also shows that the row was left untouched until now.
    EXPECT_EQ(applyRefusal(*both, courseChange(UpdateKind::Modify, other, other)), QString());
    EXPECT_EQ(storedNote(other), QStringLiteral("cambiado"));
}

TEST_P(CompanyScope, ReadingTheProgramsRecordsNeedsTheConsultLetter)
{
    const QString code = QStringLiteral("SC%1").arg(own);
    // The user is granted the company it logs in to, so the refusals below can come only from its
    // letters and not from the company scope.
    addUser(code, QStringLiteral("C"), QStringLiteral("SSSNNNNNN"), {own});
    auto noConsult = wireLogin(code, QStringLiteral("clave"), own);
    // The two arg() calls fill the first two places and leave %3 open for the table's name, which
    // each check puts in.
    const QString refusal = QStringLiteral("User %1 lacks the consult right on program KBiZelcu in company %2 (table %3)").arg(code).arg(own);
    // Goes through the server's own list of rules, so a table added there is tested without a
    // change here. The condition 1 = 0 makes the result independent of stored data: 0 means the
    // read was allowed, -1 that it was refused.
    for (const WriteRights::Rule& rule : WriteRights::rules()) {
        const DataRequest rq = dataRq(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(rule.table));
        QString error;
        // The user with full reading goes first, which proves that the table exists and the
        // statement works; a -1 for the other user is then due to the missing right.
        const int withAll = rowsOf(*both, rq, &error);
        EXPECT_EQ(withAll, 0) << rule.table.toStdString() << ": " << error.toStdString();
        error.clear();
        const int without = rowsOf(*noConsult, rq, &error);
        // Tables with this need are readable without the consult letter; for all others the
        // refusal must name the table.
        if (rule.read == WriteRights::Need::Framework) {
            EXPECT_EQ(without, 0) << rule.table.toStdString() << ": " << error.toStdString();
        } else {
            EXPECT_EQ(without, -1) << rule.table.toStdString();
            EXPECT_EQ(error, refusal.arg(rule.table));
        }
    }
    // Through a client statement and a provider's own statement too; catalog tables stay open.
    QString error;
    EXPECT_EQ(execute(*noConsult, QStringLiteral("SELECT COUNT(*) FROM bi_zelcu"), &error), -1);
    EXPECT_EQ(error, refusal.arg(QStringLiteral("BI_ZELCU")));
    // The client sends no SQL here, only parameters; the refusal names the table that the
    // provider's own statement reads.
    EXPECT_EQ(rowsOf(*noConsult, dataRq(QStringLiteral("DtsPValAdjun"), {}, {param("P_COD_EMPR", own), param("P_ADJ_GUID", QStringLiteral("x"))}), &error), -1);
    EXPECT_EQ(error, refusal.arg(QStringLiteral("GN_RADJU")));
    EXPECT_GT(rowsOf(*noConsult, dataRq(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT * FROM GN_PAISE"))), 0);
}

// Compares the rules with what is registered: each rule must name a method or function that
// exists, and each served method must have a rule. Afterwards it registers a method and a function
// without one and checks that neither is run.
TEST_P(CompanyScope, EveryMethodAndFunctionHasARuleAndOnlyThoseAreServed)
{
    // Taken before the extra method is added below, so that one does not count as a served method
    // lacking a rule.
    QStringList served = core().methods().names();
    for (const WriteRights::MethodRule& r : WriteRights::methodRules()) {
        // The prefix marks a function reached through Generic and is 8 characters long, so mid(8)
        // leaves the bare name: Generic:GenerarRMT gives GenerarRMT.
        if (r.method.startsWith(QLatin1String("Generic:")))
            EXPECT_NE(core().functions().find(r.method.mid(8)), nullptr) << r.method.toStdString();
        else
            EXPECT_TRUE(served.contains(r.method, Qt::CaseInsensitive)) << r.method.toStdString();
    }
    for (const QString& m : served)
        EXPECT_NE(WriteRights::method(m), nullptr) << m.toStdString();
    // A method or function registered without a rule is not run.
    bool ran = false;
    // Both handlers set the same flag, so the last check of the test also notices one that was run
    // before its refusal was reported.
    core().methods().add(QStringLiteral("SinRegla"), [&ran](MethodContext&, QVariantList&) {
        ran = true;
        return QVariant(0);
    });
    core().functions().add(QStringLiteral("SinRegla"), [&ran](MethodContext&, const QVariantList&, QVariantList&, QString&) {
        ran = true;
        return 0;
    });
    QVariantList none;
    try {
        limited->call(QStringLiteral("SinRegla"), none);
        ADD_FAILURE() << "a method without a rule ran";
    } catch (const EAccessDenied& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Method SinRegla has no access rule on this server"));
    }
    // Through Generic the refusal is again a result of 1 and not an exception.
    QVariantList generic{QVariantList{QStringLiteral("SinRegla")}, QVariant()};
    EXPECT_EQ(limited->call(QStringLiteral("Generic"), generic).toInt(), 1);
    EXPECT_FALSE(ran);
}

// Runs each test above once for every engine that testEngines() returns, with engineName supplying
// the suffix that tells the runs apart.
INSTANTIATE_TEST_SUITE_P(Engines, CompanyScope, ::testing::ValuesIn(testEngines()), engineName);

} // namespace
