#include "appserver/core/LoginService.h"

#include "appserver/core/Database.h"
#include "appserver/core/Logging.h"
#include "appserver/core/ServerCore.h"
#include "appserver/schema/PasswordHasher.h"
#include "appserver/schema/SqlDialect.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString kBadLogin = QStringLiteral("Usuario o clave incorrectos");

QSqlQuery run(QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw EDatabaseError(q.lastError().text());
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    return q;
}

bool yes(const QString& v)
{
    const QString t = v.trimmed().toUpper();
    return t == QLatin1String("S") || t == QLatin1String("1") || t == QLatin1String("TRUE") || t == QLatin1String("Y");
}

// A hash to verify against when the user does not exist, so both cases cost the same.
const QString& dummyHash()
{
    static const QString h = PasswordHasher::hash(QStringLiteral("no user has this password"));
    return h;
}

QString now(const SqlDialect& d)
{
    return d.bindValue(FieldType::DateTime, QDateTime::currentDateTime()).toString();
}

} // namespace

QString LoginService::serverVersion()
{
    return QStringLiteral("TARVEL AppServer %1").arg(QStringLiteral(TARVEL_VERSION));
}

QVector<QPair<int, QString>> LoginService::companiesOf(MethodContext& ctx, const QString& user, const QString& program)
{
    QSqlDatabase db = ctx.core.database().connection();
    QSqlQuery q = run(db,
                      QStringLiteral("SELECT U.COD_EMPR, E.NOM_EMPR FROM GN_UEMPR U JOIN GN_EMPRE E ON E.COD_EMPR = U.COD_EMPR "
                                     "WHERE UPPER(U.COD_USUA) = UPPER(?) AND EXISTS (SELECT 1 FROM SV_RIGHTS R "
                                     "WHERE UPPER(R.COD_USUA) = UPPER(U.COD_USUA) AND UPPER(R.COD_PROG) = UPPER(?) "
                                     "AND (R.COD_EMPR = U.COD_EMPR OR R.COD_EMPR = 0)) ORDER BY U.COD_EMPR"),
                      {user, program});
    QVector<QPair<int, QString>> out;
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString().trimmed()});
    return out;
}

LoginService::Rights LoginService::rightsOf(MethodContext& ctx, const QString& user, const QString& program, int company)
{
    QSqlDatabase db = ctx.core.database().connection();
    // A row for the company wins over the row for every company (0).
    QSqlQuery q = run(db,
                      QStringLiteral("SELECT R.TIP_USUA, R.PER_MISO, U.TIP_USUA FROM SV_RIGHTS R JOIN SV_USERS U "
                                     "ON UPPER(U.COD_USUA) = UPPER(R.COD_USUA) WHERE UPPER(R.COD_USUA) = UPPER(?) "
                                     "AND UPPER(R.COD_PROG) = UPPER(?) AND (R.COD_EMPR = ? OR R.COD_EMPR = 0) "
                                     "ORDER BY R.COD_EMPR DESC"),
                      {user, program, company});
    Rights r;
    if (q.next()) {
        r.userType = q.value(0).toString().trimmed().toUpper();
        if (r.userType.isEmpty())
            r.userType = q.value(2).toString().trimmed().toUpper();
        r.letters = q.value(1).toString().trimmed().toUpper();
    }
    return r;
}

QVariant LoginService::programLogin(MethodContext& ctx, QVariantList& args)
{
    while (args.size() < 3)
        args << QVariant();
    const QVariantList in = args[0].toList();
    QVariantList out(OutputCount);
    Database& database = ctx.core.database();
    const SqlDialect& dialect = database.dialect();
    const QString dateFormat = [&] {
        const QString f = database.setting(QStringLiteral("login.dateFormat")).trimmed();
        return f.isEmpty() ? QStringLiteral("dd/MM/yyyy") : f;
    }();
    out[OutEngine] = dialect.engineCode();
    out[OutDatabase] = database.databaseName();
    out[OutServer] = database.serverName();
    out[OutBlockMessage] = QString();
    out[OutBlocked] = false;
    out[OutUnused] = false;
    out[OutHasCompanies] = false;
    out[OutCompanyCodes] = QString();
    out[OutCompanyNames] = QString();
    out[OutServerVersion] = serverVersion();
    out[OutServerDate] = QDate::currentDate().toString(dateFormat);
    out[OutPermissions] = QString();
    out[OutSessionMinutes] = ctx.core.tokens().lifetimeSecs() / 60;
    out[OutDateFormat] = dateFormat;
    out[OutWorkerThreads] = QVariant::fromValue<qint16>(qint16(qMax(1, database.config().workerThreads)));
    out[OutTrace] = yes(database.setting(QStringLiteral("login.trace")));

    auto refuse = [&](const QString& why) {
        args[1] = out;
        args[2] = why;
        return QVariant(1);
    };
    if (in.size() < InputCount)
        return refuse(QStringLiteral("La solicitud de inicio de sesión está incompleta"));
    const QString user = in[InUser].toString().trimmed();
    const QString password = in[InPassword].toString();
    const QString program = in[InProgram].toString().trimmed();
    bool companyOk = false;
    const int requestedCompany = in[InCompany].toInt(&companyOk);
    if (user.isEmpty() || program.isEmpty())
        return refuse(QStringLiteral("Falta el usuario o el programa"));
    if (!companyOk)
        return refuse(QStringLiteral("El código de empresa no es válido"));

    QSqlDatabase db = database.connection();
    {
        QSqlQuery p = run(db, QStringLiteral("SELECT COD_PROG FROM GN_PROGR WHERE UPPER(COD_PROG) = UPPER(?)"), {program});
        if (!p.next())
            return refuse(QStringLiteral("El programa %1 no está registrado").arg(program));
    }
    QSqlQuery u = run(db, QStringLiteral("SELECT COD_USUA, PAS_HASH, IND_BLOQ, MSG_BLOQ, NUM_FALL FROM SV_USERS WHERE UPPER(COD_USUA) = UPPER(?)"),
                      {user});
    if (!u.next()) {
        PasswordHasher::verify(password, dummyHash());
        qCInfo(lcAuth) << "login refused: unknown user" << user << "from" << ctx.peer.address;
        return refuse(kBadLogin);
    }
    const QString storedUser = u.value(0).toString().trimmed();
    const QString hash = u.value(1).toString();
    const bool blocked = yes(u.value(2).toString());
    const QString blockMessage = u.value(3).toString().trimmed();
    const int failures = u.value(4).toInt();
    u.finish();

    if (!PasswordHasher::verify(password, hash)) {
        bool configured = false;
        int limit = database.setting(QStringLiteral("login.maxFailedAttempts")).toInt(&configured);
        if (!configured)
            limit = database.config().maxFailedLogins;
        const bool blockNow = limit > 0 && failures + 1 >= limit;
        run(db,
            QStringLiteral("UPDATE SV_USERS SET NUM_FALL = NUM_FALL + 1, FEC_FALL = ?%1 WHERE COD_USUA = ?")
                .arg(blockNow ? QStringLiteral(", IND_BLOQ = 'S', MSG_BLOQ = ?") : QString()),
            blockNow ? QVariantList{now(dialect), QStringLiteral("Usuario bloqueado por intentos fallidos de ingreso."), storedUser}
                     : QVariantList{now(dialect), storedUser});
        qCInfo(lcAuth) << "login refused: wrong password for" << storedUser << "from" << ctx.peer.address
                       << (blockNow ? "(now blocked)" : "");
        return refuse(kBadLogin);
    }
    if (blocked) {
        out[OutBlocked] = true;
        out[OutBlockMessage] = blockMessage.isEmpty() ? QStringLiteral("Usuario bloqueado. Comuníquese con el administrador del sistema.")
                                                      : blockMessage;
        args[1] = out;
        args[2] = QString();
        qCInfo(lcAuth) << "login of blocked user" << storedUser;
        return 0;
    }
    run(db, QStringLiteral("UPDATE SV_USERS SET NUM_FALL = 0, FEC_ULTI = ? WHERE COD_USUA = ?"), {now(dialect), storedUser});
    if (PasswordHasher::needsRehash(hash))
        run(db, QStringLiteral("UPDATE SV_USERS SET PAS_HASH = ? WHERE COD_USUA = ?"), {PasswordHasher::hash(password), storedUser});

    const QVector<QPair<int, QString>> companies = companiesOf(ctx, storedUser, program);
    if (companies.isEmpty()) {
        args[1] = out;
        args[2] = QString();
        qCInfo(lcAuth) << "login of" << storedUser << "without companies for" << program;
        return 0;
    }
    QStringList codes, names;
    int company = -1;
    for (const auto& [code, name] : companies) {
        codes << QString::number(code);
        names << QString(name).replace(u',', u' ');
        if (code == requestedCompany)
            company = code;
    }
    if (requestedCompany == 0)
        company = companies.first().first;
    if (company < 0)
        return refuse(QStringLiteral("El usuario %1 no tiene acceso a la empresa %2").arg(storedUser).arg(requestedCompany));
    const Rights rights = rightsOf(ctx, storedUser, program, company);
    out[OutHasCompanies] = true;
    out[OutCompanyCodes] = codes.join(u',');
    out[OutCompanyNames] = names.join(u',');
    out[OutPermissions] = QString::number(company) + rights.userType + rights.letters;

    SessionClaims claims;
    claims.user = storedUser;
    claims.program = program;
    claims.company = company;
    claims.userType = rights.userType;
    ctx.newToken = ctx.core.tokens().issue(claims);
    args[1] = out;
    args[2] = QString();
    qCInfo(lcAuth) << "login of" << storedUser << "for" << program << "company" << company << "from" << ctx.peer.address;
    return yes(database.setting(QStringLiteral("login.requireMenuLaunch"))) ? 2 : 0;
}
