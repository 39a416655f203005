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
#include "appserver/core/LoginThrottle.h"
#include "appserver/core/MethodRegistry.h"
#include "appserver/core/PeerInfo.h"
#include "appserver/core/Resolver.h"
#include "appserver/core/ServerFunctions.h"
#include "appserver/core/SessionTokens.h"
#include "appserver/core/StatementGate.h"
#include "appserver/core/WriteRights.h"
#include "platform/db/IDataProvider.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <atomic>
#include <memory>
#include <optional>

class SqlText;
class PacketSink;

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

    LoginThrottle& loginThrottle() { return m_loginThrottle; }
    StatementGate& gate() { return m_gate; }
    // A keyed digest of a user's password hash, carried by their tokens: a new password
    // ends the sessions opened with the old one.
    QString userStamp(const QString& passwordHash);
    // Stops serving: every new request is refused, running statements are cancelled and
    // their transactions rolled back, so each running request answers its client at once.
    void stop();
    bool isStopping() const { return m_gate.isStopping(); }

    // Every call but the login ones needs a valid token: EAccessDenied otherwise. A token
    // is valid while its user exists, is not blocked and keeps the generation and password
    // it was issued for (read again at most every userCheckSecs).
    CallOutcome call(const QString& token, const QString& method, QVariantList& args, const PeerInfo& peer = {});
    // With a sink, the rows go to it in batches as they are read (an answer sent in parts)
    // and the packet comes back without rows: its fields, truncated flag and continuation.
    DataPacket getData(const QString& token, const DataRequest& request, PacketSink* sink = nullptr);
    // With a request identity, an apply the same user already committed under it is not
    // applied again: the answer recorded then is returned (see ApplyJournal).
    ApplyResult applyUpdates(const QString& token, const ApplyRequest& request, const QString& requestId = {});

    // One client statement (keyword INSERT, UPDATE or DELETE writing target) against the
    // write rules, with the letters of the session's user in the company. Throws EAccessDenied.
    void checkStatementRights(const SessionClaims& claims, const QString& keyword, const QString& target, int company);
    // The attachment identifier write-back on a host table (IdentifierWriteBack): it needs
    // the right to add attachments on the session's program. Throws EAccessDenied.
    void checkWriteBackRights(const SessionClaims& claims, const QString& table, int company);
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
    DataPacket getDataUnchecked(const DataRequest& request, const std::optional<QVector<int>>& scope = std::nullopt,
                                PacketSink* sink = nullptr);
    ApplyResult applyUpdatesUnchecked(const ApplyRequest& request, const ApplyHooks& hooks = {});

private:
    SessionClaims checkSession(const QString& token);
    void checkUser(const SessionClaims& claims);
    // Every row of the delta against the write rules (WriteRights) and the user's letters on
    // the session's program in the row's company. Throws EAccessDenied naming the right.
    void checkWriteRights(const SessionClaims& claims, const ApplyRequest& request);
    // Rows with an author are the session user's own (a note, its files and mail rows).
    void checkOwnRows(const SessionClaims& claims, const TableDesc& table, const WriteRights::Ownership& own, const Delta& delta);
    // Columns holding folders and files that other clients act on hold only allowed paths.
    static void checkPaths(const TableDesc& table, const Delta& delta);
    void requireWrite(const SessionClaims& claims, const QString& table, WriteRights::Need need, int company,
                      const QString& letters, const char* done);
    ApplyResult applyOnce(const SessionClaims& claims, const ApplyRequest& request, const QString& requestId);
    void purgeApplyJournal(QSqlDatabase& db);

    std::unique_ptr<Database> m_database;
    MethodRegistry m_methods;
    ServerFunctions m_functions;
    QMutex m_tokensMutex;
    std::unique_ptr<SessionTokens> m_tokens;
    QByteArray m_stampKey;
    StatementGate m_gate;
    LoginThrottle m_loginThrottle;
    // What checkUser last read of each user (upper-case code).
    struct UserState {
        bool found = false;
        bool blocked = false;
        int generation = 0;
        QString stamp;
        qint64 readAtMs = 0;
    };
    QMutex m_usersMutex;
    QHash<QString, UserState> m_users;
    QElapsedTimer m_clock;
    std::atomic<qint64> m_nextJournalPurge{0}; // seconds since the epoch
};
