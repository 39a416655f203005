// The session record as the load call and the master form fill it.
#include "session/TSessionContext.h"

#include "platform/core/Exception.h"

#include <QFileInfo>
#include <QTemporaryFile>
#include <gtest/gtest.h>

namespace {

// The filter, the version text and the company text come in the host's raw form: a filter with
// loose words around the clause, a version with a third part. This lets the tests show what
// applyLoad reduces and what it stores untouched.
HostLoadArguments typicalLoad()
{
    HostLoadArguments a;
    a.protocol = QStringLiteral("HTTP");
    a.loginKey = QStringLiteral("k-778");
    a.appServer = QStringLiteral("apps01");
    a.user = QStringLiteral("ADMIN");
    a.password = QStringLiteral("s3cret");
    a.companyType = QStringLiteral("12DSSSSSNSNS");
    a.initialFilter = QStringLiteral(R"(cod_empl 1234 "AND COD_EMPL = 1234")");
    a.versionAndDate = QStringLiteral("14.0.2;2024-03-01 08:30;x");
    return a;
}

TEST(TSessionContext, LoadStoresTheArgumentsAndTheServerIdentity)
{
    TSessionContext s;
    s.applyLoad(typicalLoad());

    EXPECT_EQ(s.gStProtocolo, QStringLiteral("HTTP"));
    EXPECT_EQ(s.gStLlaveLogin, QStringLiteral("k-778"));
    EXPECT_EQ(s.gStServidorApp, QStringLiteral("apps01"));
    EXPECT_EQ(s.gStUsuarioCarga, QStringLiteral("ADMIN"));
    EXPECT_EQ(s.gStClaveCarga, QStringLiteral("s3cret"));
    // Stored whole; splitting it into company code and type is left to setUpUser.
    EXPECT_EQ(s.gStEmpresaTipo, QStringLiteral("12DSSSSSNSNS"));
    // Only the quoted clause is left; the words cod_empl 1234 in front of it are dropped by the
    // filter rule.
    EXPECT_EQ(s.gStFiltroInicial, QStringLiteral("AND COD_EMPL = 1234"));
    EXPECT_EQ(s.gStVersionCliente, QStringLiteral("14.0.2"));
    EXPECT_EQ(s.gStFechaCliente, QStringLiteral("2024-03-01 08:30"));
    // This and the four values after it are not among the load arguments: applyLoad sets them
    // itself.
    EXPECT_EQ(s.gStServerGUID, QStringLiteral("{E76B3068-CECC-436D-80E2-3AD119522A51}"));
    EXPECT_EQ(s.gStServerName, QStringLiteral("KBiZelcu.KBiZelcuDmr"));
    EXPECT_EQ(s.gStServerGUIDNet, QStringLiteral("{B483B83E-F108-4F94-BB9A-0B6EDBE34E3D}"));
    EXPECT_EQ(s.gStServerNameNet, QStringLiteral("KBiZelcuBD.KBiZelcu"));
    EXPECT_EQ(s.gStPublicKeyToken, QStringLiteral("b85f0e4297c61d3b"));
}

TEST(TSessionContext, BlankFilterIsStoredAsItCame)
{
    TSessionContext s;
    HostLoadArguments a = typicalLoad();
    a.initialFilter = QStringLiteral(" \t ");
    s.applyLoad(a);
    EXPECT_EQ(s.gStFiltroInicial, QStringLiteral(" \t "));
}

TEST(TSessionContext, LoadOverwritesItsGroupAndLeavesDerivedValues)
{
    TSessionContext s;
    s.applyLoad(typicalLoad());
    // Without this call there would be no derived values for the second load to leave alone.
    s.setUpUser({}, QStringLiteral("maria"));

    // Only the protocol is filled, so the other fields arrive empty and must overwrite the first
    // load's values instead of leaving ADMIN or the old filter behind.
    HostLoadArguments second;
    second.protocol = QStringLiteral("DCOM");
    s.applyLoad(second);

    EXPECT_EQ(s.gStProtocolo, QStringLiteral("DCOM"));
    EXPECT_TRUE(s.gStUsuarioCarga.isEmpty());
    EXPECT_TRUE(s.gStFiltroInicial.isEmpty());
    EXPECT_TRUE(s.gStVersionCliente.isEmpty());
    EXPECT_TRUE(s.gStFechaCliente.isEmpty());
    // Derived values wait for the next set-up.
    EXPECT_EQ(s.gStCodiUsua, QStringLiteral("ADMIN"));
    EXPECT_EQ(s.gStCodiEmpr, QStringLiteral("12"));
}

struct SetUpCase {
    const char* name;
    QString user;
    QString password;
    QString companyType;
    QString codiUsua;
    QString clave;
    QString codiEmpr;
    QString tipo;
    bool auditor;
};

// Fills the load fields directly instead of going through applyLoad, so these cases depend on
// setUpUser alone.
class SessionSetUp : public testing::TestWithParam<SetUpCase> {};

TEST_P(SessionSetUp, DerivesUserCompanyAndType)
{
    const SetUpCase& c = GetParam();
    TSessionContext s;
    // Values of an earlier opening that the set-up must replace.
    s.gStCodiUsua = QStringLiteral("OLD");
    s.gStClave = QStringLiteral("old");
    s.gStCodiEmpr = QStringLiteral("99");
    s.gStTipoUsuario = QStringLiteral("C");
    s.gStUsuarioCarga = c.user;
    s.gStClaveCarga = c.password;
    s.gStEmpresaTipo = c.companyType;

    s.setUpUser({}, QStringLiteral("maria"));

    EXPECT_EQ(s.gStUsuarioWindows, QStringLiteral("maria"));
    EXPECT_EQ(s.gStCodiUsua, c.codiUsua);
    EXPECT_EQ(s.gStClave, c.clave);
    EXPECT_EQ(s.gStCodiEmpr, c.codiEmpr);
    EXPECT_EQ(s.gStTipoUsuario, c.tipo);
    EXPECT_EQ(s.gBoUsuaAudi, c.auditor);
    // The initial company is checked only when the load brought a company text; the case without
    // one makes no claim about it.
    if (!c.companyType.isEmpty()) {
        EXPECT_EQ(s.gStEmpresaInicial, c.codiEmpr);
    }
}

// The empty cases matter because the record starts with OLD and 99: an empty user or company text
// has to clear those values, not keep them. Only type A sets the auditor flag.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionSetUp,
    testing::Values(SetUpCase{"Delegate", "ADMIN", "pw", "12DSSSSSSSSS", "ADMIN", "pw", "12", "D", false},
                    SetUpCase{"Auditor", "AUD", "pw", "7ASSSSSSSSS", "AUD", "pw", "7", "A", true},
                    SetUpCase{"EmptyUserLeavesUserEmpty", "", "", "12CSSSSSSSSS", "", "", "12", "C", false},
                    SetUpCase{"EmptyCompanyTypeLeavesCompanyEmpty", "ADMIN", "pw", "", "ADMIN", "pw", "", "C", false}),
    [](const testing::TestParamInfo<SetUpCase>& info) { return std::string(info.param.name); });

// The user is derived before the company text is parsed, so a refused type leaves the record half
// set: ADMIN is in place, the company code still empty. A caller that catches the exception can't
// take the record as unchanged.
TEST(TSessionContext, InvalidTypeStopsTheSetUpAfterTheUser)
{
    TSessionContext s;
    s.gStUsuarioCarga = QStringLiteral("ADMIN");
    s.gStEmpresaTipo = QStringLiteral("12XSSSSSSSSS");
    try {
        s.setUpUser({}, QStringLiteral("maria"));
        ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Tipo de Usuario Invalido"));
    }
    EXPECT_EQ(s.gStCodiUsua, QStringLiteral("ADMIN"));
    EXPECT_TRUE(s.gStCodiEmpr.isEmpty());
}

// The flag is true when the filter contains a field name, whatever the case of either, even within
// an expression such as UPPER(nom_curs). An empty field name must not count, since it would be
// found in any text.
TEST(TSessionContext, HostCriteriaFlagNeedsAFieldOfTheMainDataset)
{
    const QStringList fields{QStringLiteral("cod_empr"), QStringLiteral("COD_EMPL"), QStringLiteral("Nom_Curs")};
    const struct {
        QString filter;
        QStringList fields;
        bool flag;
    } cases[] = {
        {"AND COD_EMPL = 1234", fields, true},
        {"and cod_empl = 1234", fields, true},
        {"AND UPPER(nom_curs) = 'EXCEL'", fields, true},
        {"AND CEDULA = 5", fields, false},
        {"   ", fields, false},
        {"", fields, false},
        {"AND X = 1", {QString()}, false},
        {"AND COD_EMPL = 1", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        EXPECT_EQ(TSessionContext::filterNamesField(c.filter, c.fields), c.flag);
        TSessionContext s;
        s.gStFiltroInicial = c.filter;
        // Starts from the opposite of the expected value, so setUpUser has to write the flag in
        // both directions and can't pass by leaving it alone.
        s.gBoFiltroInicial = !c.flag;
        s.setUpUser(c.fields, QString());
        EXPECT_EQ(s.gBoFiltroInicial, c.flag);
    }
}

// The set-up must come first, because it fixes the user type and the position that
// applyLoginAnswer reads by. Here C stands at index 2, so the letters start at index 3: SSNSSNSNS.
TEST(TSessionContext, LoginAnswerReplacesTheCompanyTextAndSetsPermissions)
{
    TSessionContext s;
    s.gStEmpresaTipo = QStringLiteral("12CSSSSSSSSS");
    s.setUpUser({}, QString());

    s.applyLoginAnswer(QStringLiteral("PG"), QStringLiteral("12CSSNSSNSNS"));

    EXPECT_EQ(s.gStDriverDB, QStringLiteral("PG"));
    EXPECT_EQ(s.gStEmpresaTipo, QStringLiteral("12CSSNSSNSNS"));
    EXPECT_EQ(s.gPermisos.letters(), QStringLiteral("SSNSSNSNS"));
    EXPECT_FALSE(s.gBoUsuaAudi);
}

TEST(TSessionContext, LoginAnswerIsReadAtThePositionOfTheTypeLetter)
{
    // The letters are taken where the type letter stood in the load text, whatever the
    // answer holds there.
    TSessionContext s;
    // D stands at index 1, so letters are read from index 2. The first answer gives NNNNNSNNN
    // there, and type D raises the first five to S: SSSSSSNNN.
    s.gStEmpresaTipo = QStringLiteral("1DSSSSSSSSS");
    s.setUpUser({}, QString());
    s.applyLoginAnswer(QStringLiteral("MSSQL"), QStringLiteral("1DNNNNNSNNN"));
    EXPECT_EQ(s.gPermisos.letters(), QStringLiteral("SSSSSSNNN"));

    // The position is still 1, although this answer has its D at index 2. Nine characters from
    // there are DNNNNNSNN; the first five become S whatever they hold, which leaves SSSSSNSNN.
    s.applyLoginAnswer(QStringLiteral("MSSQL"), QStringLiteral("12DNNNNNSNNN"));
    EXPECT_EQ(s.gPermisos.letters(), QStringLiteral("SSSSSNSNN"));
}

TEST(TSessionContext, AuditorAnswerGivesOnlyConsultAndPrint)
{
    TSessionContext s;
    s.gStEmpresaTipo = QStringLiteral("3ASSSSSSSSS");
    s.setUpUser({}, QString());
    // The answer holds S in all nine places, yet the auditor type limits the result to the fourth
    // and fifth.
    s.applyLoginAnswer(QStringLiteral("ORA"), QStringLiteral("3ASSSSSSSSS"));
    EXPECT_TRUE(s.gBoUsuaAudi);
    EXPECT_EQ(s.gPermisos.letters(), QStringLiteral("NNNSSNNNN"));
}

TEST(TSessionContext, ModuleWideInstanceIsClearedToItsStartState)
{
    // Every call returns the same object, so what one test stores is seen by the next; clear() at
    // the end of the work matters for that reason too.
    TSessionContext& s = sessionContext();
    EXPECT_EQ(&s, &sessionContext());
    s.applyLoad(typicalLoad());
    s.gSmEmpresaActual = 12;
    s.gBoCopyPaste = true;

    s.clear();

    EXPECT_TRUE(s.gStProtocolo.isEmpty());
    EXPECT_TRUE(s.gStServerGUID.isEmpty());
    EXPECT_EQ(s.gSmEmpresaActual, 0);
    // The start value is 1, not 0, so clear() has to restore the declared defaults and can't
    // simply zero the numbers.
    EXPECT_EQ(s.gSmCantHilos, 1);
    EXPECT_FALSE(s.gBoCopyPaste);
    EXPECT_EQ(s.gPermisos, UserPermissions());
}

TEST(TSessionContext, SystemUserNameIsTheProcessOwner)
{
    // The owner of a file this process creates is the process's user, whatever the
    // environment says.
    QTemporaryFile file;
    // The file has to exist on disk before its owner can be asked for. Both assertions stand
    // before the environment is changed, so an early return can't leave it altered.
    ASSERT_TRUE(file.open());
    const QString owner = QFileInfo(file.fileName()).owner();
    ASSERT_FALSE(owner.isEmpty());
    const QByteArray user = qgetenv("USER");
    const QByteArray logName = qgetenv("LOGNAME");
    // A name that differs from the real owner makes a lookup through the environment fail the
    // comparison.
    qputenv("USER", "otro_usuario");
    qputenv("LOGNAME", "otro_usuario");
    const QString name = TSessionContext::systemUserName();
    // Put back before the comparison, as the variables belong to the whole process and later tests
    // would see the false name.
    qputenv("USER", user);
    qputenv("LOGNAME", logName);
    EXPECT_EQ(name, owner);
}

} // namespace
