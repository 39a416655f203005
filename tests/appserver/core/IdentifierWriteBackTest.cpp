// The attachment button's identifier write-back through EjecutarSQL, as a client of its own
// would send it: a user who may add attachments but has no group-update letter stores the
// identifier of a record once; anything that is not exactly that statement, a second write
// over an identifier already there, a record of another company and a user without the
// insert letter are refused, while a second user writes another record at the same time.
#include "appserver/core/ServerTestEnv.h"
#include "appserver/schema/PasswordHasher.h"

#include <QDateTime>

namespace {

// The test derives its variants by replacing fragments of this text, so the fragments must stay
// spelled exactly as here: a replace that finds nothing would leave the accepted statement in
// place.
const QString kWriteBack = QStringLiteral(
    " UPDATE BI_ZELCU SET ADJ_GUID = :P_ADJ_GUID    , ACT_USUA = :P_ACT_USUA    , ACT_HORA = :P_ACT_HORA    , ACT_ESTA = :P_ACT_ESTA  "
    "WHERE COD_EMPR = :P_COD_EMPR AND RMT_ZELC = :P_RMT_ZELC AND COD_EMPL = :P_COD_EMPL ");

// Each test starts with two fresh companies, records 7, 8 and 9 in both, and two users who are
// granted only the first company.
class IdentifierWriteBack : public ServerTestBase {
protected:
    void SetUp() override
    {
        ServerTestBase::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked before the database is used.
        if (HasFatalFailure())
            return;
        own = freshCompany();
        other = freshCompany();
        // ADJ_GUID is left out of the insert so that the records start without an identifier.
        // Their COD_EMPL is 9, the last value that values() sends.
        for (int company : {own, other})
            for (int number : {7, 8, 9})
                execDirect(QStringLiteral("INSERT INTO BI_ZELCU (COD_EMPR, RMT_ZELC, COD_EMPL, MOD_ACAD, FEC_INIC) "
                                          "VALUES (?, ?, 9, '01', '2020-01-01 00:00:00.000')"),
                           {company, number});
        // The two users differ only in the second letter, the one for inserting. The company
        // number in the code keeps users of different runs apart: company 12 gives ADJ12 and
        // VER12.
        addUser(QStringLiteral("ADJ%1").arg(own), QStringLiteral("NSNSNNNNN"));
        addUser(QStringLiteral("VER%1").arg(own), QStringLiteral("NNNSNNNNN"));
    }

    void addUser(const QString& code, const QString& letters)
    {
        execDirect(QStringLiteral("INSERT INTO SV_USERS (COD_USUA, PAS_HASH, TIP_USUA, IND_BLOQ, NUM_FALL) VALUES (?, ?, 'C', 'N', 0)"),
                   {code, PasswordHasher::hash(QStringLiteral("clave"))});
        execDirect(QStringLiteral("INSERT INTO SV_RIGHTS (COD_USUA, COD_PROG, COD_EMPR, TIP_USUA, PER_MISO) VALUES (?, 'KBiZelcu', 0, 'C', ?)"),
                   {code, letters});
        // The rights row carries company 0, so the grant is what ties the user to a company.
        // Without one for the other company, a write there has to be refused.
        grantCompany(code, own);
    }

    // 0 or 1 as the server answers, the error text in *error.
    static int execute(RemoteAppServer& s, const QString& sql, const QVariantList& values, QString* error)
    {
        // The statement goes first and its values follow in the same list, eight elements for the
        // full statement.
        QVariantList in{sql};
        in += values;
        QVariantList args{in, QVariantList(), QString()};
        const int rc = s.call(QStringLiteral("EjecutarSQL"), args).toInt();
        *error = args[2].toString();
        return rc;
    }

    static QVariantList values(const QString& guid, int company, int number)
    {
        // Follows the order of the placeholders in kWriteBack: four columns to set, then the three
        // of the key. Cutting the list to six drops the COD_EMPL value.
        return {guid, QStringLiteral("ADJ"), QDateTime(QDate(2026, 12, 25), QTime(9, 0)), QStringLiteral("M"), company, number, 9};
    }

    QVariant guidOf(int company, int number)
    {
        return scalar(QStringLiteral("SELECT ADJ_GUID FROM BI_ZELCU WHERE COD_EMPR = ? AND RMT_ZELC = ?"), {company, number});
    }

    int own = 0;
    int other = 0;
};

TEST_P(IdentifierWriteBack, TheRightToAddFilesStoresAnEmptyIdentifierOnceAndNothingElse)
{
    const auto adder = wireLogin(QStringLiteral("ADJ%1").arg(own), QStringLiteral("clave"), own);
    const auto viewer = wireLogin(QStringLiteral("VER%1").arg(own), QStringLiteral("clave"), own);
    const auto admin = wireLogin(QStringLiteral("TARVEL"), QStringLiteral("tarvel"), own);
    const QString first = QStringLiteral("0d6f2a1c-1111-4a2b-9c3d-000000000007");
    const QString second = QStringLiteral("0d6f2a1c-2222-4a2b-9c3d-000000000007");
    // Still three conditions, but the company is tested twice and COD_EMPL not at all, so counting
    // conditions would not be enough to refuse it.
    QString sameRecord = kWriteBack;
    sameRecord.replace(QStringLiteral("COD_EMPL = :P_COD_EMPL"), QStringLiteral("COD_EMPR = :P_COD_EMPR"));
    // The added column reuses a parameter already present, so the set of parameter names does not
    // change.
    QString extraColumn = kWriteBack;
    extraColumn.replace(QStringLiteral("ACT_ESTA = :P_ACT_ESTA"), QStringLiteral("ACT_ESTA = :P_ACT_ESTA, OBS_ERVA = :P_ACT_USUA"));
    // AND binds tighter than OR, so this would reach every record with COD_EMPL 9, in both
    // companies.
    QString everyRecord = kWriteBack;
    everyRecord.replace(QStringLiteral("AND COD_EMPL = :P_COD_EMPL"), QStringLiteral("OR COD_EMPL = :P_COD_EMPL"));
    QString partOfTheKey = kWriteBack;
    partOfTheKey.replace(QStringLiteral(" AND COD_EMPL = :P_COD_EMPL"), QString());
    // The column is right but it is compared with the company's parameter, so the names on both
    // sides have to be checked together.
    QString otherColumn = kWriteBack;
    otherColumn.replace(QStringLiteral("COD_EMPL = :P_COD_EMPL"), QStringLiteral("COD_EMPL = :P_COD_EMPR"));

    const struct {
        const char* name;
        RemoteAppServer* session;
        QString sql;
        QVariantList values;
        int rc;
        // The record to read back; a negative number means the other company, so -8 is its record
        // 8.
        int number;
        QString stored; // empty: still NULL
    } cases[] = {
        {"no group-update letter, exact statement", adder.get(), kWriteBack, values(first, own, 7), 0, 7, first},
        {"an identifier already there", adder.get(), kWriteBack, values(second, own, 7), 1, 7, first},
        {"even for the administrator", admin.get(), kWriteBack, values(second, own, 7), 1, 7, first},
        {"a column more", adder.get(), extraColumn, values(first, own, 8), 1, 8, QString()},
        {"OR instead of AND", adder.get(), everyRecord, values(first, own, 8), 1, 8, QString()},
        {"part of the key", adder.get(), partOfTheKey, values(first, own, 8).mid(0, 6), 1, 8, QString()},
        {"a key column twice", adder.get(), sameRecord, values(first, own, 8).mid(0, 6), 1, 8, QString()},
        {"a condition on another parameter", adder.get(), otherColumn, values(first, own, 8), 1, 8, QString()},
        {"no insert letter", viewer.get(), kWriteBack, values(first, own, 8), 1, 8, QString()},
        {"a record of a company not the user's", adder.get(), kWriteBack, values(first, other, 8), 1, -8, QString()},
        {"group-update letter, another record", admin.get(), kWriteBack, values(second, own, 9), 0, 9, second},
    };
    // The order matters: the first case stores the identifier that the next two try to replace.
    // Record 8 must stay NULL through all its refusals, and record 9 is kept for the last write.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        QString error;
        EXPECT_EQ(execute(*k.session, k.sql, k.values, &error), k.rc) << error.toStdString();
        if (k.rc != 0) {
            EXPECT_FALSE(error.isEmpty());
        }
        const int company = k.number < 0 ? other : own;
        // Read after refused cases too, so a statement that reported an error but still wrote
        // would be caught.
        const QVariant stored = guidOf(company, std::abs(k.number));
        EXPECT_EQ(stored.isNull() ? QString() : stored.toString(), k.stored);
    }
    // Only the first case may write record 7, so these values show that its other columns were
    // stored along with the identifier.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ACT_ESTA FROM BI_ZELCU WHERE COD_EMPR = ? AND RMT_ZELC = 7"), {own}).toString(), "M");
    EXPECT_EQ(scalar(QStringLiteral("SELECT ACT_USUA FROM BI_ZELCU WHERE COD_EMPR = ? AND RMT_ZELC = 7"), {own}).toString(), "ADJ");
    // Counts the whole company, so it also covers records 7 and 9, which the loop never reads
    // there.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BI_ZELCU WHERE COD_EMPR = ? AND ADJ_GUID IS NOT NULL"), {other}).toInt(), 0);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, IdentifierWriteBack, ::testing::ValuesIn(testEngines()), engineName);
