#pragma once
// The application server behind its transports: remote methods, providers and the
// resolver, each call checked against its session token. Thread-safe: every thread uses
// its own database connection.
//
//     ServerCore core(config);
//     QVariantList args{input, QVariantList(), QString()};
//     CallOutcome r = core.call({}, u"ProgramLogin"_s, args, peer);  // r.newToken: the session
//     DataPacket p = core.getData(r.newToken, {u"DtsPBiZelcu"_s, u"SELECT * FROM BI_ZELCU"_s});
#include "appserver/core/Database.h"
#include "appserver/core/MethodRegistry.h"
#include "appserver/core/PeerInfo.h"
#include "appserver/core/Resolver.h"
#include "appserver/core/ServerFunctions.h"
#include "appserver/core/SessionTokens.h"
#include "appserver/core/WriteRights.h"
#include "platform/db/IDataProvider.h"

#include <QMutex>
#include <atomic>
#include <memory>
#include <optional>

class SqlText;

struct CallOutcome {
    QVariant result;
    QString newToken; // empty: the caller keeps its token
};

class ServerCore {
public:
    explicit ServerCore(const ServerConfig& config);
    ~ServerCore();

    Database& database() { return *m_database; }
    const SessionTokens& tokens();
    MethodRegistry& methods() { return m_methods; }
    const ServerFunctions& functions() const { return m_functions; }
    ServerFunctions& functions() { return m_functions; }

    // Every call but the login ones needs a valid token: EAccessDenied otherwise.
    CallOutcome call(const QString& token, const QString& method, QVariantList& args, const PeerInfo& peer = {});
    DataPacket getData(const QString& token, const DataRequest& request);
    // With a request identity, an apply the same user already committed under it is not
    // applied again: the answer recorded then is returned (see ApplyJournal).
    ApplyResult applyUpdates(const QString& token, const ApplyRequest& request, const QString& requestId = {});

    // One client statement (keyword INSERT, UPDATE or DELETE writing target) against the
    // write rules, with the letters of the session's user in the company. Throws EAccessDenied.
    void checkStatementRights(const SessionClaims& claims, const QString& keyword, const QString& target, int company);
    // The nine effective permission letters of the session's user on its program in a company.
    QString effectiveLetters(const SessionClaims& claims, int company);
    // The tables a statement reads (by name) against the read rules: a program's records need
    // the consult letter in the session's company. Throws EAccessDenied.
    void checkReadRights(const SessionClaims& claims, const SqlText& text);

    // The companies a session may read and write rows of: those of its user that carry
    // rights on its program (as the login listed them). Empty when company scope is off
    // (ServerConfig::companyScope) -- see scopeOf.
    QVector<int> sessionCompanies(const SessionClaims& claims);
    // The scope client statements of the session run in; nullptr when company scope is off.
    std::optional<QVector<int>> scopeOf(const SessionClaims& claims);
    // Throws EAccessDenied unless the company is among the session's companies.
    void requireCompany(const SessionClaims& claims, int company);

    // The checks of getData and applyUpdates without a session (in-process tools, tests).
    // scope: the companies whose rows client statements see; none: every company.
    DataPacket getDataUnchecked(const DataRequest& request, const std::optional<QVector<int>>& scope = std::nullopt);
    ApplyResult applyUpdatesUnchecked(const ApplyRequest& request, const ApplyHooks& hooks = {});

private:
    SessionClaims checkSession(const QString& token);
    // Every row of the delta against the write rules (WriteRights) and the user's letters on
    // the session's program in the row's company. Throws EAccessDenied naming the right.
    void checkWriteRights(const SessionClaims& claims, const ApplyRequest& request);
    void requireWrite(const SessionClaims& claims, const QString& table, WriteRights::Need need, int company,
                      const QString& letters, const char* done);
    ApplyResult applyOnce(const SessionClaims& claims, const ApplyRequest& request, const QString& requestId);
    void purgeApplyJournal(QSqlDatabase& db);

    std::unique_ptr<Database> m_database;
    MethodRegistry m_methods;
    ServerFunctions m_functions;
    QMutex m_tokensMutex;
    std::unique_ptr<SessionTokens> m_tokens;
    std::atomic<qint64> m_nextJournalPurge{0}; // seconds since the epoch
};
