/*
 * Serves client sessions: remote method calls, reads through providers and applies of changes. A
 * session request has its token verified and compared with the user's stored state, has its rights
 * checked, and holds a ticket of the statement gate while it works. getDataUnchecked and
 * applyUpdatesUnchecked then do the database work and leave session and rights to their callers.
 * Threads share the token keys and the cache of user states, each behind its own mutex, and the
 * atomic time of the next journal purge. stop() closes the gate, which running applies also ask
 * before they go on.
 */
#include "appserver/core/ServerCore.h"

#include "appserver/core/ApplyJournal.h"
#include "appserver/core/ClientSqlGuard.h"
#include "appserver/core/KeysetPaging.h"
#include "appserver/core/Logging.h"
#include "appserver/core/LoginService.h"
#include "appserver/core/PacketBuilder.h"
#include "appserver/core/ProviderRegistry.h"
#include "appserver/core/Resolver.h"
#include "appserver/core/SqlBinder.h"
#include "appserver/core/SqlText.h"
#include "appserver/core/StatementCache.h"
#include "appserver/core/SuiteMethods.h"
#include "appserver/core/WriteRights.h"
#include "appserver/schema/SchemaDescription.h"
#include "platform/core/Exception.h"
#include "platform/remote/WireMessages.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QSqlError>
#include <QSqlQuery>
#include <QHash>
#include <QMutexLocker>
#include <optional>

namespace {

// Throws for an unknown name, so callers can use the reference without a test.
const ProviderDef& provider(const QString& name)
{
    const ProviderDef* p = ProviderRegistry::standard().find(name);
    if (!p)
        throw EDatabaseError(QStringLiteral("Unknown provider %1").arg(name));
    return *p;
}

// Used only to compare two texts: runs of whitespace become one blank, so line breaks and
// indentation do not make a statement differ. The collapsed text itself is never run.
QString normalized(const QString& sql)
{
    return sql.simplified();
}

// The statement a request runs and whether it is the client's.
struct Statement {
    QString sql;
    // Makes getDataUnchecked put the read under the client's restrictions even when no company
    // scope applies.
    bool fromClient = false;
};

// Picks the statement in three steps: a blank command text means the provider's own, a provider
// that accepts client text gets the client's, and any other provider accepts only a text equal to
// its own apart from case and whitespace. In that last case the provider's text is returned, so a
// difference inside a literal never reaches the database.
Statement statementFor(const ProviderDef& p, const QString& commandText)
{
    if (commandText.trimmed().isEmpty()) {
        if (p.statement.isEmpty())
            throw EDatabaseError(QStringLiteral("Provider %1 needs a command text").arg(p.name));
        return {p.statement, false};
    }
    if (p.acceptsClientText)
        return {commandText, true};
    if (normalized(commandText).compare(normalized(p.statement), Qt::CaseInsensitive) == 0)
        return {p.statement, false};
    throw EAccessDenied(QStringLiteral("Provider %1 does not accept a command text").arg(p.name));
}

// The table a provider writes and its key.
const TableDesc& mainTableOf(const ProviderDef& p, const QString& commandText, QString* name = nullptr)
{
    const SchemaDescription& schema = SchemaDescription::standard();
    QString table = p.mainTable;
    // Here the client's text names the table, so the table found still has to pass the schema and
    // private-table tests below. An empty result ends in the refusal that follows.
    if (p.tableFromCommandText)
        table = SqlText(commandText).singleFromTable();
    if (table.isEmpty())
        throw EDatabaseError(QStringLiteral("Provider %1 does not allow changes").arg(p.name));
    const TableDesc* t = schema.table(table);
    // An unknown table and a private one get the same message, so the answer does not tell which
    // of the two it was.
    if (!t || schema.isPrivateTable(t->name))
        throw EAccessDenied(QCoreApplication::translate("ServerCore", "Changes to %1 are not allowed").arg(table));
    if (name)
        *name = t->name;
    return *t;
}

} // namespace

// The token secret is not read here; tokens() fetches it from the database on first use.
ServerCore::ServerCore(const ServerConfig& config)
    : m_database(std::make_unique<Database>(config)),
      m_functions(ServerFunctions::standard()),
      m_gate(config.maxStatementsPerSession, config.statementsPerUser()),
      m_loginThrottle(config)
{
    SuiteMethods::install(m_methods);
    // checkUser measures the age of cached user states on this clock, so it has to run before the
    // first request.
    m_clock.start();
}

ServerCore::~ServerCore() = default;

// Builds the token signer and the stamp key together on first use, under the mutex, so that two
// first requests cannot each build their own. m_tokens is not replaced afterwards, which lets the
// returned reference outlive the lock.
const SessionTokens& ServerCore::tokens()
{
    QMutexLocker lock(&m_tokensMutex);
    if (!m_tokens) {
        const QByteArray secret = m_database->tokenSecret();
        // The stamp key is derived from the secret rather than being the secret itself, so stamps
        // and token signatures do not share a key. Servers with the same secret derive the same
        // key and accept each other's stamps.
        m_stampKey = QMessageAuthenticationCode::hash("user stamp", secret, QCryptographicHash::Sha256);
        m_tokens = std::make_unique<SessionTokens>(secret, m_database->config().tokenLifetimeSecs);
    }
    return *m_tokens;
}

// A keyed digest of the stored password hash, carried in the token in place of the hash. A new
// password changes the stamp, and checkUser then ends sessions that carry the old one. The first
// 12 of 32 digest bytes are kept, which Base64 turns into exactly 16 characters.
QString ServerCore::userStamp(const QString& passwordHash)
{
    // Called for its side effect: it fills m_stampKey, which would be empty if no token had been
    // handled yet.
    tokens();
    const QByteArray mac = QMessageAuthenticationCode::hash(passwordHash.toUtf8(), m_stampKey, QCryptographicHash::Sha256);
    return QString::fromLatin1(mac.left(12).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The gate closes before the statements are interrupted. In the other order a request let in
// between the two steps could start a statement that nobody cancels.
void ServerCore::stop()
{
    m_gate.stop();
    const int n = m_database->interruptAll();
    qCInfo(lcCore) << "stopping: new requests refused, statements on" << n << "connections cancelled";
}

// A token that verifies is not enough: the user may have been blocked, changed or given a new
// password since it was issued, which checkUser finds out.
SessionClaims ServerCore::checkSession(const QString& token)
{
    SessionClaims claims = tokens().verify(token);
    checkUser(claims);
    return claims;
}

// Compares the claims with the user's row, read at most once per userCheckSecs and kept in m_users
// under the upper-case name. A block or a new password therefore takes effect after at most that
// many seconds. With userCheckSecs at 0 no entry is ever fresh and each request reads the row.
void ServerCore::checkUser(const SessionClaims& claims)
{
    const QString key = claims.user.toUpper();
    const qint64 now = m_clock.elapsed();
    const qint64 maxAgeMs = qint64(qMax(0, m_database->config().userCheckSecs)) * 1000;
    UserState state;
    bool fresh = false;
    {
        // The mutex covers only the look-up and, further down, the insert, not the query between
        // them, so a slow database does not hold up users whose state is cached. Two threads may
        // then read the same row; the later insert wins.
        QMutexLocker lock(&m_usersMutex);
        const auto it = m_users.constFind(key);
        if (it != m_users.cend() && now - it->readAtMs < maxAgeMs) {
            state = *it;
            fresh = true;
        }
    }
    if (!fresh) {
        QSqlDatabase db = m_database->connection();
        StatementCache::Statement st =
            StatementCache::prepare(db, QStringLiteral("SELECT IND_BLOQ, GEN_USUA, PAS_HASH FROM SV_USERS WHERE COD_USUA = ?"));
        QSqlQuery& q = st.run({claims.user});
        // Uses the time taken before the query, so an entry can count as older than it is but
        // never as newer.
        state.readAtMs = now;
        // Without a row, found stays false, and that answer is cached too: an unknown user does
        // not cause a query per request.
        if (q.next()) {
            state.found = true;
            state.blocked = q.value(0).toString().trimmed().toUpper() == QLatin1String("S");
            state.generation = q.value(1).toInt();
            state.stamp = userStamp(q.value(2).toString());
        }
        QMutexLocker lock(&m_usersMutex);
        // Bounds the memory of the cache. Dropping all entries costs only one new read per user.
        if (m_users.size() > 10000)
            m_users.clear();
        m_users.insert(key, state);
    }
    // The log names the reason; the client gets one message for all four. The generation comes
    // from GEN_USUA and the stamp from PAS_HASH, so changing either column ends the sessions
    // issued before.
    if (!state.found || state.blocked || state.generation != claims.userGeneration || state.stamp != claims.userStamp) {
        qCInfo(lcAuth) << "session of" << key << "ended:" << (!state.found ? "unknown user" : state.blocked ? "user blocked"
                                                                  : state.generation != claims.userGeneration ? "user changed"
                                                                                                              : "new password");
        throw EAccessDenied(QCoreApplication::translate("ServerCore", "The session has ended: log in again"));
    }
}

// Finds the method, requires an access rule for it, checks the session when the method needs one,
// and only then runs the handler. The handler may change args in place, and a token it leaves in
// the context goes back to the caller as newToken.
CallOutcome ServerCore::call(const QString& token, const QString& method, QVariantList& args, const PeerInfo& peer)
{
    const MethodRegistry::Entry* entry = m_methods.find(method.trimmed());
    if (!entry)
        throw ERemoteError(QStringLiteral("Unknown remote method %1").arg(method));
    // A method the access rules do not know is not served: every method is checked.
    if (!WriteRights::method(entry->name))
        throw EAccessDenied(QStringLiteral("Method %1 has no access rule on this server").arg(entry->name));
    SessionClaims claims;
    // Declared outside the branch so that it lives until the handler has returned; inside, the
    // place in the gate would be given up before the work starts.
    StatementGate::Ticket ticket;
    if (entry->needsSession) {
        claims = checkSession(token);
        ticket = m_gate.enter(claims.user, token);
    } else {
        // Without a session there is no user to count statements for, so only the running state is
        // checked.
        m_gate.checkRunning();
    }
    // Handlers of methods without a session get a null claims pointer, not empty claims.
    MethodContext ctx{*this, entry->needsSession ? &claims : nullptr, peer, {}};
    CallOutcome out;
    out.result = entry->handler(ctx, args);
    out.newToken = ctx.newToken;
    return out;
}

// The rights are checked on the statement that statementFor picks, not on the raw command text,
// because a blank text stands for the provider's own statement. getDataUnchecked picks it again
// from the same request and so runs the text that was checked. The ticket is held until the last
// row has gone to the sink.
DataPacket ServerCore::getData(const QString& token, const DataRequest& request, PacketSink* sink)
{
    const SessionClaims claims = checkSession(token);
    const ProviderDef& p = provider(request.provider);
    checkReadRights(claims, SqlText(statementFor(p, request.commandText).sql));
    const StatementGate::Ticket ticket = m_gate.enter(claims.user, token);
    return getDataUnchecked(request, scopeOf(claims), sink);
}

// Walks the rules and tests each table the text mentions against the rule of the session's
// program, with the user's letters in the session's current company. Tables without any rule are
// not refused here.
void ServerCore::checkReadRights(const SessionClaims& claims, const SqlText& text)
{
    QString letters;
    for (const WriteRights::Rule& r : WriteRights::rules()) {
        if (r.read == WriteRights::Need::Framework || !text.mentions(r.table))
            continue;
        // The rule that matched may belong to another program; what counts is the one for this
        // table and the session's program. None means the program has no business with the table,
        // whatever letters the user has.
        const WriteRights::Rule* own = WriteRights::rule(r.table, claims.program);
        if (!own)
            throw EAccessDenied(QStringLiteral("Program %1 does not read table %2").arg(claims.program, r.table));
        if (own->read == WriteRights::Need::Framework)
            continue;
        // The letters need a look-up, so they are fetched only once a table asks for a right and
        // are then reused for the tables that follow.
        if (letters.isEmpty())
            letters = effectiveLetters(claims, claims.company);
        if (!WriteRights::grants(letters, own->read))
            throw EAccessDenied(QStringLiteral("User %1 lacks the %2 right on program %3 in company %4 (table %5)")
                                    .arg(claims.user, WriteRights::nameOf(own->read), claims.program)
                                    .arg(claims.company)
                                    .arg(own->table));
    }
}

// LoginService works on a method context, so one is made up here with the claims and an empty
// peer.
QVector<int> ServerCore::sessionCompanies(const SessionClaims& claims)
{
    const PeerInfo none;
    MethodContext ctx{*this, &claims, none, {}};
    QVector<int> out;
    for (const auto& c : LoginService::companiesOf(ctx, claims.user, claims.program))
        out << c.first;
    return out;
}

// No value and an empty list mean opposite things: no value lifts the restriction because the
// scope is switched off, while an empty list leaves the user no company at all. Callers must test
// for the value before they look into the list.
std::optional<QVector<int>> ServerCore::scopeOf(const SessionClaims& claims)
{
    if (!m_database->config().companyScope)
        return std::nullopt;
    return sessionCompanies(claims);
}

void ServerCore::requireCompany(const SessionClaims& claims, int company)
{
    const std::optional<QVector<int>> scope = scopeOf(claims);
    if (scope && !scope->contains(company))
        throw EAccessDenied(QCoreApplication::translate("ServerCore", "Company %1 is not among the companies of user %2 on program %3")
                                .arg(company)
                                .arg(claims.user, claims.program));
}

// The letters hold for one company only, so a result must not be reused for another one.
QString ServerCore::effectiveLetters(const SessionClaims& claims, int company)
{
    const PeerInfo none;
    MethodContext ctx{*this, &claims, none, {}};
    const LoginService::Rights r = LoginService::rightsOf(ctx, claims.user, claims.program, company);
    return WriteRights::effective(r.userType, r.letters);
}

// Settles one need against letters the caller has already fetched. Framework and Own pass here,
// since the rows of Own are checked one by one in checkOwnRows; Never is refused whatever the
// letters are. Callers may therefore pass empty letters for these three. The text in done is a
// phrase such as "added to", translated here.
void ServerCore::requireWrite(const SessionClaims& claims, const QString& table, WriteRights::Need need, int company,
                              const QString& letters, const char* done)
{
    if (need == WriteRights::Need::Framework || need == WriteRights::Need::Own)
        return;
    if (need == WriteRights::Need::Never)
        throw EAccessDenied(QCoreApplication::translate("ServerCore", "No client right allows rows to be %1 %2")
                                .arg(QCoreApplication::translate("ServerCore", done), table));
    if (!WriteRights::grants(letters, need))
        throw EAccessDenied(QCoreApplication::translate("ServerCore", "User %1 lacks the %2 right on program %3 in company %4 (table %5)")
                                .arg(claims.user, WriteRights::nameOf(need), claims.program)
                                .arg(company)
                                .arg(table));
}

// Rights for a single write statement instead of a delta. It knows the table and the keyword but
// not the rows, so it refuses tables whose rules depend on row values.
void ServerCore::checkStatementRights(const SessionClaims& claims, const QString& keyword, const QString& target, int company)
{
    const WriteRights::Rule* rule = WriteRights::rule(target, claims.program);
    if (!rule)
        throw EAccessDenied(QCoreApplication::translate("ServerCore", "Program %1 does not write table %2").arg(claims.program, target));
    // The macro only marks the phrases for translation; requireWrite translates them. Any keyword
    // other than INSERT and UPDATE is worded as a delete.
    const char* done = keyword == QLatin1String("INSERT")   ? QT_TRANSLATE_NOOP("ServerCore", "added to")
                       : keyword == QLatin1String("UPDATE") ? QT_TRANSLATE_NOOP("ServerCore", "changed in")
                                                            : QT_TRANSLATE_NOOP("ServerCore", "deleted from");
    const WriteRights::Need need = rule->needOfStatement(keyword);
    // One statement may reach any row and store any value: rows with an author and columns
    // holding paths are written through apply, where each row is checked.
    if (need == WriteRights::Need::Own)
        throw EAccessDenied(QStringLiteral("%1 is written only through its provider, each row by its author").arg(rule->table));
    if (keyword != QLatin1String("DELETE") && WriteRights::hasPathRules(rule->table))
        throw EAccessDenied(QStringLiteral("Rows of %1 are added and changed only through its provider, where their paths are checked")
                                .arg(rule->table));
    requireWrite(claims, rule->table, need, company, need == WriteRights::Need::Framework ? QString() : effectiveLetters(claims, company), done);
}

// Writing back to the table takes the right to insert into GN_RADJU, not the table's own update
// right. Both tables still need a rule for the program, and a refusal names the table written, not
// GN_RADJU.
void ServerCore::checkWriteBackRights(const SessionClaims& claims, const QString& table, int company)
{
    const WriteRights::Rule* host = WriteRights::rule(table, claims.program);
    const WriteRights::Rule* headers = WriteRights::rule(QStringLiteral("GN_RADJU"), claims.program);
    if (!host || !headers)
        throw EAccessDenied(QCoreApplication::translate("ServerCore", "Program %1 does not write table %2").arg(claims.program, table));
    requireWrite(claims, host->table, headers->insert, company,
                 headers->insert == WriteRights::Need::Framework ? QString() : effectiveLetters(claims, company),
                 QT_TRANSLATE_NOOP("ServerCore", "changed in"));
}

// Checks a whole delta before anything is written: the table's rule, unique field names, then each
// row's companies and the letters in them, and at the end authors and paths. The first row that
// fails refuses the complete request, unlike errors during the apply, which are counted per row.
void ServerCore::checkWriteRights(const SessionClaims& claims, const ApplyRequest& request)
{
    const ProviderDef& p = provider(request.provider);
    // Resolved the same way as in applyUpdatesUnchecked, so the table checked is the table
    // written.
    const TableDesc& table = mainTableOf(p, request.commandText);
    const WriteRights::Rule* rule = WriteRights::rule(table.name, claims.program);
    if (!rule)
        throw EAccessDenied(QCoreApplication::translate("ServerCore", "Program %1 does not write table %2").arg(claims.program, table.name));
    // Each field once: a second COD_EMPR (or key) field could carry what the check never saw.
    for (int f = 0; f < request.delta.fields.size(); ++f)
        if (indexOfField(request.delta.fields, request.delta.fields[f].name) != f)
            throw EAccessDenied(QCoreApplication::translate("ServerCore", "The changes name the field %1 twice").arg(request.delta.fields[f].name));
    const int companyField = indexOfField(request.delta.fields, u"COD_EMPR");
    // Rows of a table kept per company name their company, and it is one of the session's.
    const bool perCompany = table.column(u"COD_EMPR") != nullptr;
    // The session's companies and its letters in each come from one statement.
    std::optional<QVector<int>> scope;
    QHash<int, QString> lettersOf;
    if (perCompany && m_database->config().companyScope) {
        const PeerInfo none;
        MethodContext ctx{*this, &claims, none, {}};
        // Set before the loop so that a user without companies gets an empty scope, which refuses
        // each row, and not a missing one, which would let them all through.
        scope.emplace();
        for (const auto& [company, rights] : LoginService::companyRightsOf(ctx, claims.user, claims.program)) {
            *scope << company;
            lettersOf.insert(company, WriteRights::effective(rights.userType, rights.letters));
        }
    }
    for (const DeltaRow& row : request.delta.rows) {
        const char* done = row.kind == UpdateKind::Insert ? "added to" : row.kind == UpdateKind::Modify ? "changed in" : "deleted from";
        // A change is checked in the company the row comes from and the one it moves to.
        QList<int> companies;
        // A column the change leaves alone is invalid in newValues and adds nothing. A change that
        // moves a row from company 1 to 2 gives 1 and 2, one that keeps the company gives just 1,
        // and a delta without COD_EMPR gives none.
        auto add = [&](const QVariantList& values) {
            const QVariant v = companyField >= 0 ? values.value(companyField) : QVariant();
            if (v.isValid() && !v.isNull())
                companies << v.toInt();
        };
        if (row.kind != UpdateKind::Insert)
            add(row.oldValues);
        if (row.kind != UpdateKind::Delete)
            add(row.newValues);
        if (scope) {
            if (companies.isEmpty())
                throw EAccessDenied(QStringLiteral("Rows of %1 are %2 only with their company (COD_EMPR)")
                                        .arg(table.name, row.kind == UpdateKind::Insert ? QStringLiteral("added")
                                                                                         : QStringLiteral("changed or deleted")));
            for (int company : std::as_const(companies))
                if (!scope->contains(company))
                    throw EAccessDenied(QCoreApplication::translate("ServerCore", "Company %1 is not among the companies of user %2 on program %3")
                                            .arg(company)
                                            .arg(claims.user, claims.program));
        }
        const WriteRights::Need need = rule->need(row.kind);
        // These needs do not depend on letters, so they are settled without a look-up:
        // requireWrite throws for Never and returns for the other two.
        if (need == WriteRights::Need::Framework || need == WriteRights::Need::Never || need == WriteRights::Need::Own) {
            requireWrite(claims, table.name, need, claims.company, {}, done);
            continue;
        }
        // Reached without a company when the table is not kept per company or the scope is off;
        // the letters of the session's current company then decide.
        if (companies.isEmpty())
            companies << claims.company;
        for (int company : std::as_const(companies)) {
            // With the scope on, the letters of a per-company table are already here. Otherwise
            // they are fetched once per company, not once per row.
            auto it = lettersOf.find(company);
            if (it == lettersOf.end())
                it = lettersOf.insert(company, effectiveLetters(claims, company));
            requireWrite(claims, table.name, need, company, *it, done);
        }
    }
    // Rows with the need Own have passed the loop above without any test of their author, so this
    // call is what protects them.
    if (const WriteRights::Ownership* own = WriteRights::ownership(table.name))
        checkOwnRows(claims, table, *own, request.delta);
    checkPaths(table, request.delta);
}

namespace {

// The value a row has for the field after the change: the new one when it changed.
QVariant valueAfter(const DeltaRow& row, int field)
{
    if (field < 0)
        return {};
    const QVariant changed = row.newValues.value(field);
    // An invalid value means the column was not touched, while a valid null means it was set to
    // null. Only the first falls back to the old value; an inserted row has no old value to fall
    // back to.
    if (row.kind == UpdateKind::Insert || changed.isValid())
        return changed;
    return row.oldValues.value(field);
}

} // namespace

// Handles two kinds of table: the owner table itself, whose rows name their author, and tables
// whose link columns lead to an owner row. For the second kind the author is looked up in the
// database, since the delta does not carry it.
void ServerCore::checkOwnRows(const SessionClaims& claims, const TableDesc& table, const WriteRights::Ownership& own, const Delta& delta)
{
    const QString user = claims.user.trimmed().toUpper();
    const bool isOwner = table.name.compare(own.owner, Qt::CaseInsensitive) == 0;
    const int authorField = isOwner ? indexOfField(delta.fields, own.authorColumn) : -1;
    QVector<int> linkFields;
    for (const QString& c : own.link)
        linkFields << indexOfField(delta.fields, c);
    QSqlDatabase db = m_database->connection();
    // True when the owner's rows the link values find are there and all of the user; the
    // owner itself is found exactly by its key, as the change finds it.
    auto owned = [&](const QVariantList& link) {
        // In a dependent table the first link column is matched without regard to case and
        // trailing blanks, so one link can find several owner rows. That is why the result below
        // compares counts.
        QString where;
        for (int i = 0; i < own.link.size(); ++i) {
            // A link with a missing or null part identifies no owner row and counts as not owned.
            if (!link.value(i).isValid() || link.value(i).isNull())
                return false;
            if (i)
                where += QLatin1String(" AND ");
            where += isOwner || i > 0 ? QStringLiteral("%1 = ?").arg(own.link[i])
                                      : QStringLiteral("UPPER(RTRIM(%1)) = UPPER(RTRIM(?))").arg(own.link[i]);
        }
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT COUNT(*), SUM(CASE WHEN UPPER(RTRIM(%1)) = ? THEN 1 ELSE 0 END) FROM %2 WHERE %3")
                      .arg(own.authorColumn, own.owner, where));
        // The user is bound first because its placeholder stands in the select list, ahead of
        // those in the WHERE clause.
        q.addBindValue(user);
        for (const QVariant& v : link)
            q.addBindValue(v);
        if (!q.exec() || !q.next())
            throw EDatabaseError(q.lastError().text());
        const int all = q.value(0).toInt();
        const int mine = q.value(1).toInt();
        q.finish();
        // Two rows found with one by another author gives 2 and 1 and is refused. With no row at
        // all SUM is null and reads as 0, so the test for all > 0 is needed, or 0 == 0 would pass
        // as owned.
        return all > 0 && all == mine;
    };
    // Gives the link before or after the change. A link column absent from the delta yields an
    // invalid value, which owned() refuses.
    auto linkOf = [&](const DeltaRow& row, bool after) {
        QVariantList v;
        for (int f : std::as_const(linkFields))
            v << (f < 0 ? QVariant() : after ? valueAfter(row, f) : row.oldValues.value(f));
        return v;
    };
    const QString refusal = isOwner
        ? QStringLiteral("User %1 may change or delete only notes of their own (%2)")
        : QStringLiteral("User %1 may write only the rows of %3 that belong to notes of their own (%2)");
    auto describe = [&](const QVariantList& link) {
        QStringList parts;
        for (int i = 0; i < own.link.size(); ++i)
            parts << QStringLiteral("%1 %2").arg(own.link[i], link.value(i).toString().trimmed());
        return parts.join(QLatin1String(", "));
    };
    for (const DeltaRow& row : delta.rows) {
        if (isOwner && row.kind != UpdateKind::Delete) {
            // A note names its author, and that is the session's user, on insert and change.
            const QVariant author = valueAfter(row, authorField);
            // A change that leaves the author alone need not name it. An insert must, and one
            // whose delta lacks the author column has a null author and is refused.
            const bool mustName = row.kind == UpdateKind::Insert || (authorField >= 0 && row.newValues.value(authorField).isValid());
            if (mustName && (author.isNull() || author.toString().trimmed().toUpper() != user))
                throw EAccessDenied(QStringLiteral("User %1 adds and keeps notes only as their author: %2 must be %1")
                                        .arg(claims.user, own.authorColumn));
        }
        // The row as it stands has to belong to the user before its new link is looked at;
        // checking the new link alone would let a change pull another user's row over to a note of
        // one's own.
        if (row.kind != UpdateKind::Insert && !owned(linkOf(row, false)))
            throw EAccessDenied(refusal.arg(claims.user, describe(linkOf(row, false)), table.name));
        // A file or mail row goes only to a note of the user's; a note keeps its author.
        if (!isOwner && row.kind != UpdateKind::Delete && !owned(linkOf(row, true)))
            throw EAccessDenied(refusal.arg(claims.user, describe(linkOf(row, true)), table.name));
    }
}

// Tests only values the delta writes. A path that a change leaves alone is not judged again, so a
// row with an old path can still have its other columns edited.
void ServerCore::checkPaths(const TableDesc& table, const Delta& delta)
{
    for (const WriteRights::PathRule& rule : WriteRights::pathRules()) {
        if (rule.table.compare(table.name, Qt::CaseInsensitive) != 0)
            continue;
        const int field = indexOfField(delta.fields, rule.column);
        if (field < 0)
            continue;
        for (const DeltaRow& row : delta.rows) {
            if (row.kind == UpdateKind::Delete)
                continue;
            const QVariant v = row.newValues.value(field);
            if (!v.isValid() || v.isNull())
                continue;
            // An empty text means the path is acceptable; otherwise it is the reason shown to the
            // user.
            const QString problem = WriteRights::pathProblem(rule, v.toString());
            if (!problem.isEmpty())
                throw EAccessDenied(QStringLiteral("%1 of %2 may not hold \"%3\": %4")
                                        .arg(rule.column, rule.table, v.toString().trimmed(), problem));
        }
    }
}

// Takes the ticket before the rights are checked, as that check can run queries of its own. The
// request identity is optional: with one, a repeat gets the first answer back; without one, a
// repeat is applied again.
ApplyResult ServerCore::applyUpdates(const QString& token, const ApplyRequest& request, const QString& requestId)
{
    const SessionClaims claims = checkSession(token);
    const StatementGate::Ticket ticket = m_gate.enter(claims.user, token);
    checkWriteRights(claims, request);
    if (requestId.isEmpty())
        return applyUpdatesUnchecked(request);
    if (!ApplyJournal::isValidId(requestId))
        throw ERemoteError(QStringLiteral("Invalid request identity: up to %1 letters, digits, '-' and '_'")
                               .arg(WireRequest::kMaxRequestIdLength));
    return applyOnce(claims, request, requestId);
}

namespace {
// The identity was taken by another apply between the look-up and the claim.
class IdentityTaken : public Exception {
public:
    using Exception::Exception;
};
} // namespace

// Applies a request at most once per user and identity while its answer is kept. A known answer is
// returned at once; otherwise the claim, the rows and the answer are written in a single
// transaction, so an apply that rolls back leaves no claim behind and the client may send it
// again.
ApplyResult ServerCore::applyOnce(const SessionClaims& claims, const ApplyRequest& request, const QString& requestId)
{
    QSqlDatabase db = m_database->connection();
    purgeApplyJournal(db);
    ApplyJournal journal(db, m_database->dialect());
    if (std::optional<ApplyResult> answer = journal.find(claims.user, requestId)) {
        qCInfo(lcResolver) << "apply" << requestId << "of" << claims.user << "repeated: answered from the journal";
        return *answer;
    }
    ApplyHooks hooks;
    // Runs first in the transaction, before any row is written. The exception makes the resolver
    // roll back and arrives in the catch below.
    hooks.started = [&] {
        if (!journal.claim(claims.user, requestId))
            throw IdentityTaken(journal.lastError());
    };
    // Recorded before the commit: stored afterwards, a crash in between would leave applied rows
    // without an answer, and a repeat would apply them twice.
    hooks.committing = [&](const ApplyResult& result) { journal.record(claims.user, requestId, result); };
    try {
        return applyUpdatesUnchecked(request, hooks);
    } catch (const IdentityTaken& e) {
        // A repeat that overtook the first apply waits for it (PostgreSQL) and then finds
        // its answer; without an answer the journal itself failed.
        if (std::optional<ApplyResult> answer = journal.find(claims.user, requestId))
            return *answer;
        throw EDatabaseError(QStringLiteral("The request identity of the apply could not be recorded: %1").arg(e.message()));
    }
}

// Runs on the way of an apply, at most about once a minute for the whole process.
void ServerCore::purgeApplyJournal(QSqlDatabase& db)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    qint64 due = m_nextJournalPurge.load();
    // Several threads may find the purge due at the same moment; the exchange succeeds for one of
    // them, which moves the time 60 seconds on, and the others return.
    if (now < due || !m_nextJournalPurge.compare_exchange_strong(due, now + 60))
        return;
    // Old answers left behind do no harm to the current request, so a failed purge is logged and
    // the apply goes on.
    try {
        const int lifetime = m_database->config().applyAnswerLifetimeSecs;
        const int n = ApplyJournal(db, m_database->dialect()).purge(QDateTime::currentDateTime().addSecs(-lifetime));
        if (n > 0)
            qCInfo(lcResolver) << "purged" << n << "apply answers older than" << lifetime << "s";
    } catch (const Exception& e) {
        qCWarning(lcResolver) << "purging the apply answers failed:" << e.message();
    }
}

namespace {

EDatabaseError tooManyRows(int bound, const QString& reason)
{
    return EDatabaseError(QCoreApplication::translate("ServerCore", "The query returns more than %1 rows, the most the server sends at once, "
                                                      "and cannot be read in parts because %2. Narrow it with a condition "
                                                      "(a company, an employee, a range of dates), or select the table's key "
                                                      "without ORDER BY, GROUP BY or DISTINCT.")
                              .arg(bound)
                              .arg(reason));
}

EDatabaseError notContinued(const QString& reason)
{
    return EDatabaseError(QStringLiteral("The rows of this statement cannot be continued: %1").arg(reason));
}

// Passes the rows of a statement read in key order on to the answer's sink, checking its
// fields for the key before any row goes and keeping the key of the last row passed.
class KeyedSink : public PacketSink {
public:
    KeyedSink(PacketSink& out, KeysetPaging& paging) : m_out(out), m_paging(paging) {}

    // The key is checked before the fields are passed on, so a statement without it fails while
    // the answer is still unstarted.
    void begin(const FieldDefs& fields) override
    {
        DataPacket columns;
        columns.rows = RowStore(fields);
        if (!m_paging.packetHasKey(columns))
            throw notContinued(m_paging.reason());
        m_out.begin(fields);
    }

    void rows(RowStore&& batch) override
    {
        // The batch is wrapped in a packet because continuationOf reads one, then moved out again,
        // so its rows are not copied. Each batch replaces the key of the one before.
        DataPacket last;
        last.rows = std::move(batch);
        m_lastKey = m_paging.continuationOf(last);
        m_out.rows(std::move(last.rows));
    }

    const QVariantList& lastKey() const { return m_lastKey; }

private:
    PacketSink& m_out;
    KeysetPaging& m_paging;
    QVariantList m_lastKey;
};

} // namespace

// Runs a read by one of three routes: into a sink, as the next packet after a continuation, or as
// a first packet. Session and read rights are the caller's job, but the text guard, the row limit
// and the company scope given are applied here, to the provider's own statements too.
DataPacket ServerCore::getDataUnchecked(const DataRequest& request, const std::optional<QVector<int>>& scope, PacketSink* sink)
{
    const ProviderDef& p = provider(request.provider);
    const Statement st = statementFor(p, request.commandText);
    const SqlText text(st.sql);
    ClientSqlGuard::checkText(text, ClientSqlGuard::Mode::Read);

    PacketOptions o;
    o.metadataOnly = request.metadataOnly;
    const int bound = m_database->config().maxRowsPerPacket;
    // A negative count means as many as the server allows, and a larger one is cut to that. With a
    // limit of 500000, -1 gives 500000, 100 stays 100, and 0 asks for no rows.
    o.maxRows = request.maxRows < 0 ? bound : qMin(request.maxRows, bound);
    o.maxBytes = m_database->config().maxAnswerBytes;
    o.statementTimeoutMs = m_database->config().statementTimeoutMs;
    o.requireReadOnly = true;
    o.mainTable = p.tableFromCommandText ? text.singleFromTable() : p.mainTable;
    o.keyFields = p.keyFields;
    // A provider without key fields of its own uses the primary key of its table, when the schema
    // knows that table.
    if (o.keyFields.isEmpty() && !o.mainTable.isEmpty())
        if (const TableDesc* t = SchemaDescription::standard().table(o.mainTable))
            o.keyFields = t->primaryKey;
    // A row without one of its key values can never be stored: the client says so before
    // it sends the row. Numbers the server assigns are filled by the server.
    if (!p.isReadOnly()) {
        o.requiredFields = o.keyFields;
        for (const NumberRule& n : p.numbers)
            o.requiredFields.removeIf([&n](const QString& k) { return k.compare(n.column, Qt::CaseInsensitive) == 0; });
    }

    const SqlBinder binder(m_database->dialect());
    const QVariantList values = binder.byName(text.placeholders(), request.params);
    KeysetPaging paging = KeysetPaging::of(text);
    // False when just the columns or zero rows were asked for; nothing can be continued then, and
    // hitting the limit is no error.
    const bool packets = !o.metadataOnly && o.maxRows > 0;
    if (!request.continuation.isEmpty() && (!packets || !paging.canPage()))
        throw EDatabaseError(QStringLiteral("The rows of this statement cannot be continued: %1")
                                 .arg(paging.canPage() ? QStringLiteral("no rows were asked for") : paging.reason()));
    QSqlDatabase db = m_database->connection();
    // A session's read runs in its company scope, the provider's own statement too.
    ClientSqlGuard guard(*m_database, db, ClientSqlGuard::Mode::Read, st.fromClient || scope.has_value(), scope ? &*scope : nullptr,
                         &text);
    o.onFailure = [&guard] { guard.rollback(); };
    DataPacket packet;
    // A packet in key order reads one row past its own, which tells that more follow.
    const qint64 packetRows = qint64(o.maxRows) + 1;
    // One packet of the statement in key order, after the continuation when there is one;
    // false when the rows lack the key.
    auto inKeyOrder = [&](const QVariantList& continuation) {
        // This local list of values hides the row limit of the same name. The continuation's
        // values go behind the statement's own because placeholders are bound by position.
        QVariantList bound = values;
        if (!continuation.isEmpty())
            bound += paging.continuationValues(binder, continuation);
        packet = PacketBuilder::run(db, paging.pagedSql(text.positionalSql(), !continuation.isEmpty(), packetRows), bound, o);
        if (!paging.packetHasKey(packet))
            return false;
        // The continuation is set only when more rows follow, so an empty one tells the client
        // that this packet was the last.
        if (packet.truncated)
            packet.continuation = paging.continuationOf(packet);
        return true;
    };
    // Whether the statement selects its table's key, judged by its columns without its
    // rows: ordered by a key it does not select, it would not even run.
    auto selectsKey = [&] {
        PacketOptions look = o;
        look.metadataOnly = true;
        look.sink = nullptr;
        const DataPacket columns = PacketBuilder::run(db, paging.columnsSql(text.positionalSql()), values, look);
        return paging.packetHasKey(columns);
    };
    // Rows sent in parts cannot be taken back, so a streamed statement that may go on in
    // packets runs in key order from its first row, once a look at its columns (without its
    // rows) shows that it selects the key; any other runs as written, and one that passes
    // the row limit then ends in the refusal below, after the rows sent.
    auto streamed = [&] {
        // A continued request has already been refused above if its statement cannot be paged, so
        // the look at the columns is saved. KeyedSink still checks for the key.
        const bool continued = !request.continuation.isEmpty();
        const bool keyed = continued || (packets && paging.canPage() && selectsKey());
        if (keyed) {
            KeyedSink keyedSink(*sink, paging);
            // The options now point to a local object. This branch returns without running another
            // statement, so the pointer is not used after the object is gone.
            o.sink = &keyedSink;
            QVariantList keyedValues = values;
            if (continued)
                keyedValues += paging.continuationValues(binder, request.continuation);
            packet = PacketBuilder::run(db, paging.pagedSql(text.positionalSql(), continued, packetRows), keyedValues, o);
            // The rows went out through the sink, so the last key comes from there and not from
            // the packet.
            if (packet.truncated)
                packet.continuation = keyedSink.lastKey();
            return;
        }
        o.sink = sink;
        packet = PacketBuilder::run(db, text.positionalSql(), values, o);
        // Reaching a smaller count that the client asked for is an ordinary truncated answer. Only
        // reaching the server's own limit is refused, since the client would otherwise take a part
        // for the whole.
        if (packets && packet.truncated && o.maxRows == bound)
            throw tooManyRows(bound, paging.reason());
    };
    try {
        // A first packet with an explicit row count is read in key order at once when the
        // statement allows it. Without a count the statement first runs as written and is read
        // again only if it overflows.
        if (sink) {
            streamed();
        } else if (!request.continuation.isEmpty()) {
            if (!inKeyOrder(request.continuation))
                throw notContinued(paging.reason());
        } else if (!(packets && request.maxRows >= 0 && paging.canPage() && selectsKey() && inKeyOrder({}))) {
            // Most statements fit one packet: they run as written, and only one that does
            // not is read again in key order, in packets.
            packet = PacketBuilder::run(db, text.positionalSql(), values, o);
            const bool more = packets && packet.truncated;
            // The order of the tests matters. If the statement can be paged and its rows hold the
            // key, inKeyOrder replaces the packet with the first one in key order. If not, the
            // truncated packet is kept, and it is an error only when the server's limit cut it.
            if (more && !(paging.canPage() && paging.packetHasKey(packet) && inKeyOrder({})) && o.maxRows == bound)
                throw tooManyRows(bound, paging.reason());
        }
        guard.commit();
        return packet;
    } catch (const EDatabaseError& e) {
        // The refusals thrown inside the try block are database errors as well and pass through
        // the guard's wording like those of the driver.
        throw EDatabaseError(guard.explain(e.message()));
    }
}

// Settles which columns identify a row and hands the delta to a resolver made for this one apply.
// The key comes from the provider, else from the fields the client flags, else from the table; the
// two rules after that may still replace or extend it.
ApplyResult ServerCore::applyUpdatesUnchecked(const ApplyRequest& request, const ApplyHooks& hooks)
{
    const ProviderDef& p = provider(request.provider);
    const TableDesc& table = mainTableOf(p, request.commandText);
    QStringList keys = p.keyFields;
    if (keys.isEmpty()) {
        // A flagged field counts only if the table has such a column, and the schema's spelling of
        // the name is used, not the client's, because the resolver expects validated columns.
        for (const FieldDef& f : request.delta.fields)
            if ((f.providerFlags & ProviderFlag::InKey) && table.column(f.name))
                keys << table.column(f.name)->name;
    }
    if (keys.isEmpty())
        keys = table.primaryKey;
    // A row with an author is found by its table's key, the one its ownership was checked by.
    if (WriteRights::ownership(table.name))
        keys = table.primaryKey;
    // A row of a table kept per company is found within its company, whatever key the
    // client names, so a change never reaches the same key in another company.
    if (table.column(u"COD_EMPR") && !keys.contains(QStringLiteral("COD_EMPR"), Qt::CaseInsensitive))
        keys << QStringLiteral("COD_EMPR");
    QSqlDatabase db = m_database->connection();
    Resolver resolver(db, m_database->dialect());
    ApplyHooks stoppable = hooks;
    // Set on a copy, as the hooks passed in are const. The resolver asks it before each row and
    // before the commit, so stop() ends a long apply with a rollback instead of waiting for its
    // last row.
    stoppable.cancelled = [this] { return m_gate.isStopping(); };
    return resolver.apply(table, keys, p.numbers, request.delta, request.maxErrors, stoppable);
}
