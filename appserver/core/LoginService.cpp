/*
 * Checks program logins and reads a user's companies and rights. programLogin() fills the output
 * defaults first, so that refusals carry them too, then checks the request, the source, the
 * program, the password or session key, and the company; a token is issued only after all of these
 * have passed. companiesOf(), rightsOf() and companyRightsOf() work on their own with prepared
 * statements, and the login uses the first two. User and program codes are matched without regard
 * to case, and once the user is found the stored spelling is used.
 */
#include "appserver/core/LoginService.h"

#include "appserver/core/Database.h"
#include "appserver/core/Logging.h"
#include "appserver/core/LoginThrottle.h"
#include "appserver/core/ServerCore.h"
#include "appserver/schema/PasswordHasher.h"
#include "appserver/core/SqlBinder.h"
#include "appserver/core/StatementCache.h"
#include "appserver/schema/SqlDialect.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace {

// Atomic, so that logins on several threads lose no counts. The one hash that dummyHash() makes
// for itself is not counted.
std::atomic<quint64> g_passwordHashes{0};

const QString kBadLogin = QStringLiteral("Usuario o clave incorrectos");

QSqlQuery run(QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    return SqlBinder::run(db, sql, values);
}

// S, 1, TRUE and Y in either case mean yes; everything else, an empty value included, means no.
bool yes(const QString& v)
{
    const QString t = v.trimmed().toUpper();
    return t == QLatin1String("S") || t == QLatin1String("1") || t == QLatin1String("TRUE") || t == QLatin1String("Y");
}

// A hash to verify against when the user does not exist, so both cases cost the same.
const QString& dummyHash()
{
    // Made once, on first use; a static local is initialised by one thread while the others wait.
    static const QString h = PasswordHasher::hash(QStringLiteral("no user has this password"));
    return h;
}

// Whether the login key is a session this server issued to the same user for the same
// program, still valid and made before the user's password or generation changed: then the
// password was proven at that login and need not be hashed again.
bool sessionProves(MethodContext& ctx, const QString& key, const QString& user, const QString& program, int generation,
                   const QString& hash)
{
    if (key.isEmpty())
        return false;
    SessionClaims claims;
    try {
        // verify() reports a bad key by throwing; the catch turns that into a plain no, so the
        // login goes on with the password.
        claims = ctx.core.tokens().verify(key);
    } catch (const Exception&) {
        return false;
    }
    // The stamp is computed from the stored hash, so a session from before a password change no
    // longer matches. The generation ends the proof in the same way when GEN_USUA changes and the
    // hash does not.
    const bool same = claims.user.compare(user, Qt::CaseInsensitive) == 0
                      && claims.program.compare(program, Qt::CaseInsensitive) == 0 && claims.userGeneration == generation
                      && claims.userStamp == ctx.core.userStamp(hash);
    if (!same)
        qCInfo(lcAuth).noquote() << "login key of" << claims.user << "for" << claims.program << "does not prove a session of"
                                 << user << "for" << program << "; the password is checked";
    return same;
}

QString now(const SqlDialect& d)
{
    return d.bindValue(FieldType::DateTime, QDateTime::currentDateTime()).toString();
}

} // namespace

quint64 LoginService::passwordHashes()
{
    return g_passwordHashes.load();
}

QString LoginService::serverVersion()
{
    return QStringLiteral("TARVEL AppServer %1").arg(QStringLiteral(TARVEL_VERSION));
}

QVector<QPair<int, QString>> LoginService::companiesOf(MethodContext& ctx, const QString& user, const QString& program)
{
    // EXISTS takes a rights row of the company itself or of company 0, so one row for 0 opens all
    // the companies the user is linked to, and a company with both rows is still listed once.
    QSqlDatabase db = ctx.core.database().connection();
    // Asked on every call of a session (its company scope): prepared once per connection.
    StatementCache::Statement st = StatementCache::prepare(db,
                      QStringLiteral("SELECT U.COD_EMPR, E.NOM_EMPR FROM GN_UEMPR U JOIN GN_EMPRE E ON E.COD_EMPR = U.COD_EMPR "
                                     "WHERE UPPER(U.COD_USUA) = UPPER(?) AND EXISTS (SELECT 1 FROM SV_RIGHTS R "
                                     "WHERE UPPER(R.COD_USUA) = UPPER(U.COD_USUA) AND UPPER(R.COD_PROG) = UPPER(?) "
                                     "AND (R.COD_EMPR = U.COD_EMPR OR R.COD_EMPR = 0)) ORDER BY U.COD_EMPR"));
    QSqlQuery& q = st.run({user, program});
    QVector<QPair<int, QString>> out;
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString().trimmed()});
    return out;
}

LoginService::Rights LoginService::rightsOf(MethodContext& ctx, const QString& user, const QString& program, int company)
{
    QSqlDatabase db = ctx.core.database().connection();
    // A row for the company wins over the row for every company (0).
    StatementCache::Statement st = StatementCache::prepare(db,
                      QStringLiteral("SELECT R.TIP_USUA, R.PER_MISO, U.TIP_USUA FROM SV_RIGHTS R JOIN SV_USERS U "
                                     "ON UPPER(U.COD_USUA) = UPPER(R.COD_USUA) WHERE UPPER(R.COD_USUA) = UPPER(?) "
                                     "AND UPPER(R.COD_PROG) = UPPER(?) AND (R.COD_EMPR = ? OR R.COD_EMPR = 0) "
                                     "ORDER BY R.COD_EMPR DESC"));
    QSqlQuery& q = st.run({user, program, company});
    Rights r;
    // Only the first row is read: for company 3 the descending order puts 3 ahead of 0. Without a
    // row both texts stay empty, which means no rights.
    if (q.next()) {
        r.userType = q.value(0).toString().trimmed().toUpper();
        // A rights row without a type takes the user's general type from SV_USERS.
        if (r.userType.isEmpty())
            r.userType = q.value(2).toString().trimmed().toUpper();
        r.letters = q.value(1).toString().trimmed().toUpper();
    }
    return r;
}

QVector<QPair<int, LoginService::Rights>> LoginService::companyRightsOf(MethodContext& ctx, const QString& user, const QString& program)
{
    QSqlDatabase db = ctx.core.database().connection();
    // Every rights row that applies to each company of the user, the company's own first.
    StatementCache::Statement st = StatementCache::prepare(db,
                      QStringLiteral("SELECT U.COD_EMPR, R.TIP_USUA, R.PER_MISO, S.TIP_USUA FROM GN_UEMPR U "
                                     "JOIN GN_EMPRE E ON E.COD_EMPR = U.COD_EMPR "
                                     "JOIN SV_RIGHTS R ON UPPER(R.COD_USUA) = UPPER(U.COD_USUA) AND UPPER(R.COD_PROG) = UPPER(?) "
                                     "AND (R.COD_EMPR = U.COD_EMPR OR R.COD_EMPR = 0) "
                                     "JOIN SV_USERS S ON UPPER(S.COD_USUA) = UPPER(R.COD_USUA) "
                                     "WHERE UPPER(U.COD_USUA) = UPPER(?) ORDER BY U.COD_EMPR, R.COD_EMPR DESC"));
    // The program goes first here, unlike in the other two queries: its marker stands in the JOIN,
    // ahead of the user's in the WHERE.
    QSqlQuery& q = st.run({program, user});
    QVector<QPair<int, Rights>> out;
    while (q.next()) {
        const int company = q.value(0).toInt();
        // Rows of one company are adjacent, so a look at the last entry is enough. Rows (1, own),
        // (1, general), (2, general) give the own rights for 1 and the general ones for 2.
        if (!out.isEmpty() && out.last().first == company)
            continue;
        Rights r;
        r.userType = q.value(1).toString().trimmed().toUpper();
        if (r.userType.isEmpty())
            r.userType = q.value(3).toString().trimmed().toUpper();
        r.letters = q.value(2).toString().trimmed().toUpper();
        out.append({company, r});
    }
    return out;
}

QVariant LoginService::programLogin(MethodContext& ctx, QVariantList& args)
{
    // Missing arguments are padded, so args[1] and args[2] can be written on every path below.
    while (args.size() < 3)
        args << QVariant();
    const QVariantList in = args[0].toList();
    // The answer carries the arguments back; the client never reads its input again, so
    // the password does not travel twice.
    if (in.size() > InPassword) {
        // Done before the first return, so refusals are blanked too. The login goes on reading
        // from in, which keeps the original values.
        QVariantList echoed = in;
        echoed[InLoginKey] = QString();
        echoed[InPassword] = QString();
        args[0] = echoed;
    }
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
    // Sent as a 16-bit integer, and as 1 when the configuration holds zero or less.
    out[OutWorkerThreads] = QVariant::fromValue<qint16>(qint16(qMax(1, database.config().workerThreads)));
    out[OutTrace] = yes(database.setting(QStringLiteral("login.trace")));

    // Captures by reference, so the answer holds the outputs as they stand at the moment of the
    // refusal.
    auto refuse = [&](const QString& why) {
        args[1] = out;
        args[2] = why;
        return QVariant(1);
    };
    // The reads by index below have no bounds check of their own and depend on this one.
    if (in.size() < InputCount)
        return refuse(QStringLiteral("La solicitud de inicio de sesión está incompleta"));
    const QString user = in[InUser].toString().trimmed();
    const QString password = in[InPassword].toString();
    const QString program = in[InProgram].toString().trimmed();
    // toInt() also gives 0 for text that is not a number, and 0 is a valid request for the first
    // company; the flag tells the two apart.
    bool companyOk = false;
    const int requestedCompany = in[InCompany].toInt(&companyOk);
    if (user.isEmpty() || program.isEmpty())
        return refuse(QStringLiteral("Falta el usuario o el programa"));
    if (!companyOk)
        return refuse(QStringLiteral("El código de empresa no es válido"));

    // Stands before the password hash, the costly step, so a source with too many attempts cannot
    // make the server compute it.
    if (!ctx.core.loginThrottle().admitSource(ctx.peer.address)) {
        qCInfo(lcAuth) << "login refused: too many attempts from" << ctx.peer.address;
        return refuse(QStringLiteral("Demasiados intentos de inicio de sesión desde este equipo. Espere un minuto e intente de nuevo."));
    }

    QSqlDatabase db = database.connection();
    {
        // The inner block destroys this query before the next one runs on the same connection.
        QSqlQuery p = run(db, QStringLiteral("SELECT COD_PROG FROM GN_PROGR WHERE UPPER(COD_PROG) = UPPER(?)"), {program});
        if (!p.next())
            return refuse(QStringLiteral("El programa %1 no está registrado").arg(program));
    }
    QSqlQuery u = run(db, QStringLiteral("SELECT COD_USUA, PAS_HASH, IND_BLOQ, GEN_USUA FROM SV_USERS WHERE UPPER(COD_USUA) = UPPER(?)"),
                      {user});
    const bool known = u.next();
    // For an unknown user the name as typed is kept, so the failure can still be recorded against
    // it.
    const QString storedUser = known ? u.value(0).toString().trimmed() : user;
    QString hash = known ? u.value(1).toString() : dummyHash();
    const bool blocked = known && yes(u.value(2).toString());
    const int generation = known ? u.value(3).toInt() : 0;
    // Releases the result before the updates below run on the same connection.
    u.finish();

    // A program started by the suite menu sends the menu's session as its login key: that
    // login checked the password a moment ago, so it is not hashed a second time. Anything
    // else in the key (an old launch text, a forged or foreign token) leaves the password
    // to prove the login, as before.
    const bool proven = known && sessionProves(ctx, in[InLoginKey].toString(), storedUser, program, generation, hash);
    // Every way to fail costs the same and answers the same: an unknown user, a wrong
    // password, a blocked user and a source in its wait after failed logins are one
    // answer, so a guesser learns nothing but "no".
    bool passwordOk = proven;
    if (!proven) {
        ++g_passwordHashes;
        // verify() has to stand before known: the other way round, && would skip the hash for an
        // unknown user and the answer would come sooner.
        passwordOk = PasswordHasher::verify(password, hash) && known;
    }
    // Asked for a proven session as well, so neither a right password nor a menu session gets
    // through during the wait.
    const bool waiting = LoginThrottle::isWaiting(db, dialect, storedUser, ctx.peer.address);
    if (!passwordOk || blocked || waiting) {
        // An empty or non-numeric setting gives way to the limit of the server configuration; a
        // stored 0 is a number and is passed on as it is.
        bool configured = false;
        int limit = database.setting(QStringLiteral("login.maxFailedAttempts")).toInt(&configured);
        if (!configured)
            limit = database.config().maxFailedLogins;
        const int failures = ctx.core.loginThrottle().recordFailure(db, dialect, storedUser, ctx.peer.address, limit);
        // NUM_FALL counts wrong passwords of known users only. A right password refused because of
        // a block or a wait goes to recordFailure() above but not into this count.
        if (known && !passwordOk)
            run(db, QStringLiteral("UPDATE SV_USERS SET NUM_FALL = NUM_FALL + 1, FEC_FALL = ? WHERE COD_USUA = ?"),
                {now(dialect), storedUser});
        qCInfo(lcAuth).noquote() << "login refused for" << storedUser << "from" << ctx.peer.address << "("
                                 << (!known ? "unknown user" : !passwordOk ? "wrong password" : blocked ? "blocked" : "waiting after failures")
                                 << "," << failures << "in a row from there)";
        return refuse(kBadLogin);
    }
    // Runs before the companies are looked at, so a login refused further down for its company
    // still resets the failures.
    LoginThrottle::clear(db, storedUser, ctx.peer.address);
    run(db, QStringLiteral("UPDATE SV_USERS SET NUM_FALL = 0, FEC_ULTI = ? WHERE COD_USUA = ?"), {now(dialect), storedUser});
    // Only a password that was checked here may replace the stored hash.
    if (!proven && PasswordHasher::needsRehash(hash)) {
        ++g_passwordHashes;
        // The variable is replaced along with the column because the session stamp is computed
        // from it below; with the former hash the new token would not match the stored one.
        hash = PasswordHasher::hash(password);
        run(db, QStringLiteral("UPDATE SV_USERS SET PAS_HASH = ? WHERE COD_USUA = ?"), {hash, storedUser});
    }

    const QVector<QPair<int, QString>> companies = companiesOf(ctx, storedUser, program);
    // A right password without any company answers 0, but OutHasCompanies stays false and no token
    // is issued.
    if (companies.isEmpty()) {
        args[1] = out;
        args[2] = QString();
        qCInfo(lcAuth) << "login of" << storedUser << "without companies for" << program;
        return 0;
    }
    QStringList codes, names;
    // -1 marks a company that was not found; 0 could not, as it is what a request for the first
    // company holds.
    int company = -1;
    for (const auto& [code, name] : companies) {
        codes << QString::number(code);
        // Names travel in one comma-separated text, so a comma inside one becomes a space and the
        // names stay in step with the codes.
        names << QString(name).replace(u',', u' ');
        if (code == requestedCompany)
            company = code;
    }
    // With companies 2, 5 and 7, a request for 0 gives 2, one for 5 gives 5, and one for 9 leaves
    // -1 and is refused.
    if (requestedCompany == 0)
        company = companies.first().first;
    if (company < 0)
        return refuse(QStringLiteral("El usuario %1 no tiene acceso a la empresa %2").arg(storedUser).arg(requestedCompany));
    const Rights rights = rightsOf(ctx, storedUser, program, company);
    out[OutHasCompanies] = true;
    out[OutCompanyCodes] = codes.join(u',');
    out[OutCompanyNames] = names.join(u',');
    // Company 12 with type U and letters SSSNNNNNN gives 12USSSNNNNNN.
    out[OutPermissions] = QString::number(company) + rights.userType + rights.letters;

    SessionClaims claims;
    // User, program, generation and stamp are what sessionProves() compares when this token comes
    // back as a login key.
    claims.user = storedUser;
    claims.program = program;
    claims.company = company;
    claims.userType = rights.userType;
    claims.userGeneration = generation;
    claims.userStamp = ctx.core.userStamp(hash);
    // The token leaves through the context and not through args; each refusal returns before this
    // point.
    ctx.newToken = ctx.core.tokens().issue(claims);
    args[1] = out;
    args[2] = QString();
    qCInfo(lcAuth) << "login of" << storedUser << "for" << program << "company" << company << "from" << ctx.peer.address
                   << (proven ? "(session handed over)" : "(password checked)");
    // 2 is a successful login too: the outputs are complete and the token has been issued by now.
    return yes(database.setting(QStringLiteral("login.requireMenuLaunch"))) ? 2 : 0;
}
