// Write rights on the server, through the wire protocol as a client of its own would call
// it: every rule of the table with a user that has the letter and one that lacks it, and
// the demo users' letters on real course records.
#include "appserver/core/ServerTestEnv.h"
#include "appserver/core/WriteRights.h"
#include "platform/core/Exception.h"

namespace {

// Builds change sets by hand and sends them through a logged-in client, so that a refusal travels
// the whole way back as an exception. The tests compare the refusal texts, which tell which rule
// stopped a change.
class WriteRightsOnTheWire : public ServerTestBase {
protected:
    // One row of the given kind carrying only the company: the rights are decided before
    // anything is written, and what follows may fail on its own (missing key, no values).
    static ApplyRequest oneRow(const QString& table, UpdateKind kind, int company)
    {
        ApplyRequest rq;
        rq.provider = QStringLiteral("DtsPTemporal");
        rq.commandText = QStringLiteral("SELECT * FROM %1").arg(table);
        FieldDef f;
        f.name = QStringLiteral("COD_EMPR");
        f.type = FieldType::Smallint;
        rq.delta.fields = {f};
        DeltaRow r;
        r.kind = kind;
        // An insert has only new values, a delete only old ones and a modify both, so the company
        // to check sits on a different side depending on the kind.
        if (kind == UpdateKind::Insert)
            r.newValues = {company};
        else
            r.oldValues = {company};
        // An invalid QVariant among the new values of a modify means the field is unchanged; the
        // row then names its company through the old value alone.
        if (kind == UpdateKind::Modify)
            r.newValues = {QVariant()};
        rq.delta.rows = {r};
        return rq;
    }

    // The EAccessDenied message, or empty when the apply was not refused for rights.
    static QString refusal(RemoteAppServer& s, const ApplyRequest& rq)
    {
        // An empty result does not prove that a row was written: other exceptions are swallowed
        // and the errors inside the ApplyResult are dropped. A test that depends on the write has
        // to count rows or look at the result itself.
        try {
            s.applyUpdates(rq);
        } catch (const EAccessDenied& e) {
            return e.message();
        } catch (const Exception&) {
        }
        return {};
    }

    // One change to a BI_ZELCU record. The values of a row are matched to the six fields by index,
    // so both lists must keep the order of the names below.
    ApplyRequest courseRecord(UpdateKind kind, int company, int number, const QString& note)
    {
        ApplyRequest rq;
        rq.provider = QStringLiteral("DtsPBiZelcu");
        rq.commandText = QStringLiteral("SELECT * FROM BI_ZELCU");
        for (const char* name : {"COD_EMPR", "RMT_ZELC", "COD_EMPL", "MOD_ACAD", "FEC_INIC", "OBS_ERVA"}) {
            FieldDef f;
            f.name = QLatin1String(name);
            rq.delta.fields << f;
        }
        rq.delta.fields[0].providerFlags |= ProviderFlag::InKey;
        DeltaRow r;
        r.kind = kind;
        const QDateTime start(QDate(2022, 2, 1), QTime(8, 0));
        const QVariantList row{company, number, 9.0, QStringLiteral("01"), start, QStringLiteral("original")};
        if (kind != UpdateKind::Insert)
            r.oldValues = row;
        // Only the sixth value is set, so the modify changes OBS_ERVA and leaves the other five
        // fields alone.
        if (kind == UpdateKind::Modify)
            r.newValues = {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), note};
        // An insert ignores the number parameter and sends 0 for RMT_ZELC; only modify and delete
        // look for a given number.
        if (kind == UpdateKind::Insert)
            r.newValues = {company, 0, 9.0, QStringLiteral("01"), start, note};
        rq.delta.rows = {r};
        return rq;
    }
};

TEST_P(WriteRightsOnTheWire, EveryRuleOfTheTableHoldsForAUserWithAndWithoutTheLetter)
{
    // Both users have this company, so what separates their results is the letters they hold and
    // not their access to the company.
    const int company = freshCompany();
    auto tarvel = wireLogin();
    auto auditor = wireLogin(QStringLiteral("AUDITOR"), QStringLiteral("auditor"), 1);
    // Walks the server's own rule table, so a rule added there is tested for all three kinds of
    // change without an edit here.
    for (const WriteRights::Rule& rule : WriteRights::rules()) {
        for (UpdateKind kind : {UpdateKind::Insert, UpdateKind::Modify, UpdateKind::Delete}) {
            const WriteRights::Need need = rule.need(kind);
            const ApplyRequest rq = oneRow(rule.table, kind, company);
            const std::string where = rule.table.toStdString() + " kind " + std::to_string(int(kind));
            const QString withAll = refusal(*tarvel, rq);
            const QString withNone = refusal(*auditor, rq);
            switch (need) {
            // Needs no letter: even AUDITOR, who fails every check in the default branch, must get
            // through.
            case WriteRights::Need::Framework:
                EXPECT_TRUE(withAll.isEmpty()) << where << ": " << withAll.toStdString();
                EXPECT_TRUE(withNone.isEmpty()) << where << ": " << withNone.toStdString();
                break;
            case WriteRights::Need::Own:
                // The row names no note of the user's: refused whatever the letters.
                for (const auto& [who, text] : {std::pair{"TARVEL", withAll}, std::pair{"AUDITOR", withNone}})
                    EXPECT_TRUE(text.startsWith(QStringLiteral("User %1 ").arg(QLatin1String(who)))
                                && (text.contains(QStringLiteral("notes of their own")) || text.contains(QStringLiteral("as their author"))))
                        << where << ": " << text.toStdString();
                break;
            // Refused before anyone's letters matter, so the text names no user and must be
            // identical for both. It ends with the table, as in "No client right allows rows to be
            // changed in GN_LOGBO".
            case WriteRights::Need::Never:
                EXPECT_TRUE(withAll.startsWith(QStringLiteral("No client right allows rows to be "))) << where << ": " << withAll.toStdString();
                EXPECT_TRUE(withAll.endsWith(rule.table)) << where << ": " << withAll.toStdString();
                EXPECT_EQ(withNone, withAll) << where;
                break;
            // Every other need stands for one letter. TARVEL has it and passes, while AUDITOR's
            // text must match in full: the word from nameOf, the program, and the company of the
            // row, which is not the company 1 of the login.
            default:
                EXPECT_TRUE(withAll.isEmpty()) << where << ": " << withAll.toStdString();
                EXPECT_EQ(withNone.toStdString(), QStringLiteral("User AUDITOR lacks the %1 right on program KBiZelcu in company %2 (table %3)")
                                                      .arg(WriteRights::nameOf(need))
                                                      .arg(company)
                                                      .arg(rule.table)
                                                      .toStdString())
                    << where;
            }
        }
    }
    // A table outside the table is written by nobody.
    for (const char* table : {"GN_USUAR", "GN_EMPRE", "GN_UEMPR", "GN_CORMT"}) {
        // TARVEL passed every letter check above, so the missing rule alone causes this refusal,
        // and the text blames the program instead of the user.
        const QString refused = refusal(*tarvel, oneRow(QLatin1String(table), UpdateKind::Insert, company));
        EXPECT_EQ(refused.toStdString(), QStringLiteral("Program KBiZelcu does not write table %1").arg(QLatin1String(table)).toStdString());
    }
}

TEST_P(WriteRightsOnTheWire, DemoUsersChangeCourseRecordsAsTheirLettersSay)
{
    // CONSULTA: consult and insert only, by its row for every company; company 2 also
    // edit; delete nowhere. Company 2 is only asked for a row that does not exist.
    const int own = freshCompany();
    // freshCompany gives the company to TARVEL and AUDITOR only, so CONSULTA gets it separately,
    // before it logs in.
    grantCompany(QStringLiteral("CONSULTA"), own);
    // The edit allowed in company 2 passes the rights check and then finds no record with this
    // number, so the demo data stays as it was and refusal still returns an empty text.
    const int number = 999999;
    auto consulta = wireLogin(QStringLiteral("CONSULTA"), QStringLiteral("consulta"), 1);
    auto auditor = wireLogin(QStringLiteral("AUDITOR"), QStringLiteral("auditor"), 1);
    const QString note = QStringLiteral("cambio de prueba");
    struct Case {
        std::shared_ptr<RemoteAppServer> session;
        UpdateKind kind;
        int company;
        const char* missing; // nullptr: allowed
    };
    // The company of the row decides, not that of the session: all sessions are logged in to
    // company 1, yet CONSULTA's edit is refused in the fresh company and allowed in 2.
    const Case cases[] = {
        {auditor, UpdateKind::Insert, own, "insert"}, {auditor, UpdateKind::Modify, own, "edit"},
        {auditor, UpdateKind::Delete, own, "delete"}, {consulta, UpdateKind::Modify, own, "edit"},
        {consulta, UpdateKind::Delete, own, "delete"}, {consulta, UpdateKind::Delete, 2, "delete"},
        {consulta, UpdateKind::Modify, 2, nullptr},   {consulta, UpdateKind::Insert, own, nullptr},
    };
    for (const Case& c : cases) {
        const QString refused = refusal(*c.session, courseRecord(c.kind, c.company, number, note));
        if (c.missing) {
            EXPECT_TRUE(refused.contains(QStringLiteral(" lacks the %1 right ").arg(QLatin1String(c.missing))))
                << int(c.kind) << " " << c.company << ": " << refused.toStdString();
        } else {
            EXPECT_TRUE(refused.isEmpty()) << int(c.kind) << " " << c.company << ": " << refused.toStdString();
        }
    }
    // Only the allowed insert wrote a row.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE OBS_ERVA = ? AND COD_EMPR = ?"), {note, own}).toInt(), 1);

    // A move to a company where the user may not edit is refused even from one where it may.
    ApplyRequest move = courseRecord(UpdateKind::Modify, 2, number, note);
    // Index 0 is COD_EMPR, which courseRecord leaves unchanged for a modify. The old value stays
    // 2, so the row now names two companies, and the right is needed in both.
    move.delta.rows[0].newValues[0] = own;
    EXPECT_TRUE(refusal(*consulta, move).contains(QStringLiteral("lacks the edit right on program KBiZelcu in company %1").arg(own)));

    // A second company field cannot smuggle a move past the check.
    ApplyRequest twice = courseRecord(UpdateKind::Modify, 2, number, note);
    // The copy of COD_EMPR is renamed in lower case, so duplicates have to be found without regard
    // to case. The first field would still say company 2 while the seventh asks for the fresh one.
    twice.delta.fields << twice.delta.fields[0];
    twice.delta.fields.last().name = QStringLiteral("cod_empr");
    for (DeltaRow& r : twice.delta.rows) {
        // Each row needs a seventh value on both sides, to keep the value lists as long as the
        // field list.
        r.oldValues << 2;
        r.newValues << own;
    }
    EXPECT_EQ(refusal(*consulta, twice), QStringLiteral("The changes name the field cod_empr twice"));

    // The auditor's own audit row is written for it.
    ApplyRequest audit;
    audit.provider = QStringLiteral("DtsPTemporal");
    audit.commandText = QStringLiteral("SELECT * FROM GN_LOGBO");
    for (const char* name : {"LOG_TIPO", "LOG_USUA", "LOG_TABL"}) {
        FieldDef f;
        f.name = QLatin1String(name);
        audit.delta.fields << f;
    }
    audit.delta.rows = {DeltaRow{UpdateKind::Insert, {}, {QStringLiteral("C"), QStringLiteral("AUDITOR"), QStringLiteral("BI_ZELCU")}}};
    // Calls applyUpdates directly instead of through refusal, because here the row must really be
    // written: an error of its own would show up in errorCount and not as an exception.
    const ApplyResult logged = auditor->applyUpdates(audit);
    EXPECT_EQ(logged.errorCount, 0) << logged.rows.value(0).errorMessage.toStdString();
}

TEST_P(WriteRightsOnTheWire, ClientStatementsNeedTheGroupLettersAndWriteOnlyTheirTable)
{
    const int company = freshCompany();
    grantCompany(QStringLiteral("CONSULTA"), company);
    // OBS_ERVA is left null on purpose. The count after the refused statements then notices an
    // update, which would fill it, as well as a delete, which would remove the row.
    execDirect(QStringLiteral("INSERT INTO BI_ZELCU (COD_EMPR, RMT_ZELC, COD_EMPL, MOD_ACAD, FEC_INIC) VALUES (?, 1, 9, '01', '2020-01-01 00:00:00.000')"),
               {company});
    auto tarvel = wireLogin();
    auto auditor = wireLogin(QStringLiteral("AUDITOR"), QStringLiteral("auditor"), 1);
    auto consulta = wireLogin(QStringLiteral("CONSULTA"), QStringLiteral("consulta"), 1);
    const QString c = QString::number(company);
    const QString update = QStringLiteral("UPDATE BI_ZELCU SET OBS_ERVA = 'cambiado' WHERE COD_EMPR = ") + c;
    const QString remove = QStringLiteral("DELETE FROM BI_ZELCU WHERE COD_EMPR = ") + c;
    const QString insert = QStringLiteral("INSERT INTO BI_ZELCU (COD_EMPR, RMT_ZELC, COD_EMPL, MOD_ACAD, FEC_INIC) VALUES (%1, 2, 9, '01', "
                                          "'2020-01-01 00:00:00.000')").arg(c);
    struct Case {
        std::shared_ptr<RemoteAppServer> session;
        QString sql;
        const char* refusal; // nullptr: runs
    };
    // A statement is judged by the company of the session: the first text says company 1 although
    // the WHERE names the fresh one. Changing or deleting by statement takes the "update general"
    // and "delete general" rights, not the edit and delete rights of single records. The spellings
    // with quotes, a comment before the name or ONLY must still lead to the table that would be
    // written, so SL_PARSL is named in the refusal and not the BI_ZELCU of the comment.
    const Case refused[] = {
        {auditor, update, "User AUDITOR lacks the update general right on program KBiZelcu in company 1 (table BI_ZELCU)"},
        {auditor, remove, "User AUDITOR lacks the delete general right"},
        {auditor, insert, "User AUDITOR lacks the insert right"},
        {consulta, update, "User CONSULTA lacks the update general right"},
        {consulta, remove, "User CONSULTA lacks the delete general right"},
        {auditor, QStringLiteral("UPDATE GN_LOGBO SET LOG_USUA = 'X'"), "No client right allows rows to be changed in GN_LOGBO"},
        {tarvel, QStringLiteral("DELETE FROM GN_LOGBO"), "No client right allows rows to be deleted from GN_LOGBO"},
        {tarvel, QStringLiteral("UPDATE SL_PARSL SET ARC_PHAT = '/etc'"), "No client right allows rows to be changed in SL_PARSL"},
        {tarvel, QStringLiteral("UPDATE GN_WEBSE SET WES_URLU = 'http://x'"), "No client right allows rows to be changed in GN_WEBSE"},
        {tarvel, QStringLiteral("UPDATE \"sl_parsl\" SET ARC_PHAT = '/etc'"), "No client right allows rows to be changed in SL_PARSL"},
        {tarvel, QStringLiteral("UPDATE /* BI_ZELCU */ SL_PARSL SET ARC_PHAT = '/etc'"), "No client right allows rows to be changed in SL_PARSL"},
        {tarvel, QStringLiteral("DELETE FROM ONLY sl_parsl"), "No client right allows rows to be deleted from SL_PARSL"},
        {tarvel, QStringLiteral("UPDATE main.SL_PARSL SET ARC_PHAT = '/etc'"), "Program KBiZelcu does not write table"},
        {tarvel, QStringLiteral("UPDATE GN_USUAR SET NOM_USUA = 'x'"), "Program KBiZelcu does not write table GN_USUAR"},
        {tarvel, QStringLiteral("UPDATE OR REPLACE GN_CORMT SET RMT_MAXI = 0"), "Program KBiZelcu does not write table GN_CORMT"},
        // A statement that is not an INSERT, UPDATE or DELETE runs read-only.
        {tarvel, QStringLiteral("WITH d AS (DELETE FROM BI_ZELCU WHERE COD_EMPR = %1 RETURNING 1) SELECT COUNT(*) FROM d").arg(c), ""},
    };
    for (const Case& k : refused) {
        // The first element holds the statement, and the third receives the error text.
        // EjecutarSQL reports a refusal by returning 1 with that text, where applyUpdates throws
        // EAccessDenied.
        QVariantList args{QVariantList{k.sql}, QVariantList(), QString()};
        EXPECT_EQ(k.session->call(QStringLiteral("EjecutarSQL"), args).toInt(), 1) << k.sql.toStdString();
        EXPECT_TRUE(args[2].toString().startsWith(QLatin1String(k.refusal))) << k.sql.toStdString() << ": " << args[2].toString().toStdString();
    }
    // The seeded row is still there and its note still null, so none of the refused statements had
    // an effect, the DELETE inside the WITH included.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPR = ? AND OBS_ERVA IS NULL"), {company}).toInt(), 1);

    // The order matters: CONSULTA adds record 2 beside the seeded record 1, the update changes
    // them, and the delete comes last and takes both away, which is why the final count is 0.
    const Case allowed[] = {
        {consulta, insert, nullptr},
        {auditor, QStringLiteral("INSERT INTO GN_LOGBO (LOG_TIPO, LOG_USUA, LOG_TABL) VALUES ('G', 'AUDITOR', 'BI_ZELCU')"), nullptr},
        {tarvel, update, nullptr},
        {tarvel, remove, nullptr},
    };
    for (const Case& k : allowed) {
        QVariantList args{QVariantList{k.sql}, QVariantList(), QString()};
        EXPECT_EQ(k.session->call(QStringLiteral("EjecutarSQL"), args).toInt(), 0) << k.sql.toStdString() << ": " << args[2].toString().toStdString();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPR = ?"), {company}).toInt(), 0);
}

TEST_P(WriteRightsOnTheWire, RunningNumbersAreDrawnOnlyWithTheInsertRight)
{
    const int company = freshCompany();
    grantCompany(QStringLiteral("CONSULTA"), company);
    auto auditor = wireLogin(QStringLiteral("AUDITOR"), QStringLiteral("auditor"), 1);
    auto consulta = wireLogin(QStringLiteral("CONSULTA"), QStringLiteral("consulta"), 1);
    // GenerarRMT takes the company, the table and the field to number. The right is checked on the
    // table named here, so asking for a number of BI_ZELCU takes the insert right on it.
    QVariantList args{QVariantList{company, QStringLiteral("BI_ZELCU"), QStringLiteral("RMT_ZELC")}};
    try {
        auditor->call(QStringLiteral("GenerarRMT"), args);
        // Without this line a call that wrongly succeeds would skip the handler and the test would
        // pass unnoticed.
        ADD_FAILURE() << "the auditor drew a number";
    } catch (const EAccessDenied& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("User AUDITOR lacks the insert right"))) << e.message().toStdString();
    }
    // The same call wrapped in Generic, with the method name in front of its arguments. This way
    // in must apply the same check, but it returns 1 and puts the message first in the list of the
    // second element instead of throwing.
    QVariantList generic{QVariantList{QStringLiteral("GenerarRMT"), company, QStringLiteral("BI_ZELCU"), QStringLiteral("RMT_ZELC")}, QVariant()};
    EXPECT_EQ(auditor->call(QStringLiteral("Generic"), generic).toInt(), 1);
    EXPECT_TRUE(generic[1].toList().value(0).toString().contains(QStringLiteral("lacks the insert right")));
    // The refusals drew nothing: the first number is still 1.
    args = {QVariantList{company, QStringLiteral("BI_ZELCU"), QStringLiteral("RMT_ZELC")}};
    // The company is new to this run, so draws of other tests cannot shift the number. The
    // arguments were built again because call can write results back into them.
    EXPECT_EQ(consulta->call(QStringLiteral("GenerarRMT"), args).toInt(), 1);
}

TEST_P(WriteRightsOnTheWire, SessionOfAnotherProgramWritesNoCourseRecords)
{
    // TARVEL gets all nine letters on the second program, so the refusals below come from the
    // program of the session and not from a missing letter. The row has to exist before the login.
    execDirect(QStringLiteral("INSERT INTO SV_RIGHTS (COD_USUA, COD_PROG, COD_EMPR, TIP_USUA, PER_MISO) VALUES ('TARVEL', 'KNmContr', 0, 'D', 'SSSSSSSSS')"));
    // Logs in by hand because wireLogin opens sessions of KBiZelcu and has no parameter for
    // another program; here the sixth login argument names KNmContr.
    auto other = std::make_shared<RemoteAppServer>(wireTransport());
    QVariantList args{QVariantList{QString(), QStringLiteral("TARVEL"), QStringLiteral("tarvel"), QStringLiteral("D"), 1,
                                   QStringLiteral("KNmContr"), QStringLiteral("127.0.0.1"), QStringLiteral("HTTP")},
                      QVariantList(), QString()};
    ASSERT_EQ(other->call(QStringLiteral("ProgramLogin"), args).toInt(), 0) << args.value(2).toString().toStdString();
    const int company = freshCompany();

    EXPECT_EQ(refusal(*other, courseRecord(UpdateKind::Insert, company, 1, QStringLiteral("x"))).toStdString(),
              "Program KNmContr does not write table BI_ZELCU");
    QVariantList sql{QVariantList{QStringLiteral("DELETE FROM BI_ZELCU WHERE COD_EMPR = %1").arg(company)}, QVariantList(), QString()};
    // The statement path must refuse with the same text as the change set above, so neither way
    // lets this program write course records.
    EXPECT_EQ(other->call(QStringLiteral("EjecutarSQL"), sql).toInt(), 1);
    EXPECT_EQ(sql[2].toString().toStdString(), "Program KNmContr does not write table BI_ZELCU");
    // The framework's tables are every program's.
    QVariantList log{QVariantList{QStringLiteral("INSERT INTO GN_LOGBO (LOG_TIPO, LOG_USUA, LOG_TABL) VALUES ('G', 'TARVEL', 'NM_CONTR')")},
                     QVariantList(), QString()};
    EXPECT_EQ(other->call(QStringLiteral("EjecutarSQL"), log).toInt(), 0) << log[2].toString().toStdString();
}

// The list of engines is built when the tests are registered, so without a configured PostgreSQL
// its cases do not exist at all, instead of showing up as skipped.
INSTANTIATE_TEST_SUITE_P(Engines, WriteRightsOnTheWire, ::testing::ValuesIn(testEngines()), engineName);

// The stored letters are not the last word: effective adjusts them by user type and returns nine
// letters even when fewer are stored.
TEST(WriteRightsLetters, FollowTheUserType)
{
    // Type C loses the first and fifth letters and keeps the others: SSSNSSSSS becomes NSSNNSSSS.
    // Type D gets the first five whatever is stored and keeps the last four: NNNNNSNSN becomes
    // SSSSSSNSN. Type A keeps at most the fourth and fifth: nine S become NNNSSNNNN. Missing
    // letters count as N, so a C user with SS ends up with NSNNNNNNN.
    const struct {
        const char* type;
        const char* stored;
        const char* effective;
    } cases[] = {
        {"C", "NSNSNNNNN", "NSNSNNNNN"}, {"C", "SSSNSSSSS", "NSSNNSSSS"}, {"D", "NNNNNSNSN", "SSSSSSNSN"},
        {"A", "SSSSSSSSS", "NNNSSNNNN"}, {"C", "SS", "NSNNNNNNN"},         {"C", "", "NNNNNNNNN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WriteRights::effective(QLatin1String(c.type), QLatin1String(c.stored)), QLatin1String(c.effective))
            << c.type << " " << c.stored;
}

} // namespace
