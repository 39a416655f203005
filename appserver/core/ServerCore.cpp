#include "appserver/core/ServerCore.h"

#include "appserver/core/ClientSqlGuard.h"
#include "appserver/core/Logging.h"
#include "appserver/core/PacketBuilder.h"
#include "appserver/core/ProviderRegistry.h"
#include "appserver/core/Resolver.h"
#include "appserver/core/SqlBinder.h"
#include "appserver/core/SqlText.h"
#include "appserver/core/SuiteMethods.h"
#include "appserver/schema/SchemaDescription.h"
#include "platform/core/Exception.h"

#include <QMutexLocker>

namespace {

const ProviderDef& provider(const QString& name)
{
    const ProviderDef* p = ProviderRegistry::standard().find(name);
    if (!p)
        throw EDatabaseError(QStringLiteral("Unknown provider %1").arg(name));
    return *p;
}

QString normalized(const QString& sql)
{
    return sql.simplified();
}

// The statement a request runs and whether it is the client's.
struct Statement {
    QString sql;
    bool fromClient = false;
};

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
    if (p.tableFromCommandText)
        table = SqlText(commandText).singleFromTable();
    if (table.isEmpty())
        throw EDatabaseError(QStringLiteral("Provider %1 does not allow changes").arg(p.name));
    const TableDesc* t = schema.table(table);
    if (!t || schema.isPrivateTable(t->name))
        throw EAccessDenied(QStringLiteral("Changes to %1 are not allowed").arg(table));
    if (name)
        *name = t->name;
    return *t;
}

} // namespace

ServerCore::ServerCore(const ServerConfig& config)
    : m_database(std::make_unique<Database>(config)), m_functions(ServerFunctions::standard())
{
    SuiteMethods::install(m_methods);
}

ServerCore::~ServerCore() = default;

const SessionTokens& ServerCore::tokens()
{
    QMutexLocker lock(&m_tokensMutex);
    if (!m_tokens)
        m_tokens = std::make_unique<SessionTokens>(m_database->tokenSecret(), m_database->config().tokenLifetimeSecs);
    return *m_tokens;
}

SessionClaims ServerCore::checkSession(const QString& token)
{
    return tokens().verify(token);
}

CallOutcome ServerCore::call(const QString& token, const QString& method, QVariantList& args, const PeerInfo& peer)
{
    const MethodRegistry::Entry* entry = m_methods.find(method.trimmed());
    if (!entry)
        throw ERemoteError(QStringLiteral("Unknown remote method %1").arg(method));
    SessionClaims claims;
    if (entry->needsSession)
        claims = checkSession(token);
    MethodContext ctx{*this, entry->needsSession ? &claims : nullptr, peer, {}};
    CallOutcome out;
    out.result = entry->handler(ctx, args);
    out.newToken = ctx.newToken;
    return out;
}

DataPacket ServerCore::getData(const QString& token, const DataRequest& request)
{
    checkSession(token);
    return getDataUnchecked(request);
}

ApplyResult ServerCore::applyUpdates(const QString& token, const ApplyRequest& request)
{
    checkSession(token);
    return applyUpdatesUnchecked(request);
}

DataPacket ServerCore::getDataUnchecked(const DataRequest& request)
{
    const ProviderDef& p = provider(request.provider);
    const Statement st = statementFor(p, request.commandText);
    const SqlText text(st.sql);
    ClientSqlGuard::checkText(text, ClientSqlGuard::Mode::Read);

    PacketOptions o;
    o.metadataOnly = request.metadataOnly;
    const int bound = m_database->config().maxRowsPerPacket;
    o.maxRows = request.maxRows < 0 ? bound : qMin(request.maxRows, bound);
    o.requireReadOnly = true;
    o.mainTable = p.tableFromCommandText ? text.singleFromTable() : p.mainTable;
    o.keyFields = p.keyFields;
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

    const QVariantList values = SqlBinder(m_database->dialect()).byName(text.placeholders(), request.params);
    QSqlDatabase db = m_database->connection();
    ClientSqlGuard guard(*m_database, db, ClientSqlGuard::Mode::Read, st.fromClient);
    o.onFailure = [&guard] { guard.rollback(); };
    try {
        DataPacket packet = PacketBuilder::run(db, text.positionalSql(), values, o);
        guard.commit();
        return packet;
    } catch (const EDatabaseError& e) {
        throw EDatabaseError(guard.explain(e.message()));
    }
}

ApplyResult ServerCore::applyUpdatesUnchecked(const ApplyRequest& request)
{
    const ProviderDef& p = provider(request.provider);
    const TableDesc& table = mainTableOf(p, request.commandText);
    QStringList keys = p.keyFields;
    if (keys.isEmpty()) {
        for (const FieldDef& f : request.delta.fields)
            if ((f.providerFlags & ProviderFlag::InKey) && table.column(f.name))
                keys << table.column(f.name)->name;
    }
    if (keys.isEmpty())
        keys = table.primaryKey;
    QSqlDatabase db = m_database->connection();
    Resolver resolver(db, m_database->dialect());
    return resolver.apply(table, keys, p.numbers, request.delta, request.maxErrors);
}
