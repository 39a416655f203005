/*
 * Runs a report dataset's SQL through a client dataset and keeps the chain of registry components
 * that supply a default connection. open() resolves the connection, prepares the parameters, opens
 * the query and then wraps it in m_rows, the row source that the accessors forward to. A change of
 * SQL or connection drops m_rows and closes the query, so rows come back only with the next
 * open(). While there is no m_rows the accessors answer as an empty dataset.
 */
#include "reports/TVxFrxDataSet.h"

#include "data/SClientDataSet.h"
#include "data/TCustomRemoteServer.h"
#include "platform/core/Exception.h"
#include "reports/ReportScript.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace reports {
namespace {

// Newest registry component alive, null when there is none; the older ones are reached from it
// through m_previous.
TVxFrxDBComponents* g_current = nullptr;

FieldType fieldTypeOf(ParamType t)
{
    switch (t) {
    case ParamType::Text: return FieldType::String;
    case ParamType::Integer: return FieldType::Integer;
    case ParamType::Float: return FieldType::Float;
    case ParamType::Date: return FieldType::Date;
    case ParamType::Time: return FieldType::Time;
    case ParamType::DateTime: return FieldType::DateTime;
    case ParamType::Boolean: return FieldType::Boolean;
    }
    return FieldType::String;
}

bool isDateOrTime(ParamType t)
{
    return t == ParamType::Date || t == ParamType::Time || t == ParamType::DateTime;
}

// Fits an expression's result to a date or time parameter. Text is read day first and then as ISO,
// so "03/04/2024" is 3 April; a time is read as ISO only. A date-time value loses the half that
// the parameter does not hold, and other values pass unchanged.
QVariant dateValue(ParamType t, const QVariant& v)
{
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (t == ParamType::Date) {
            const QDate d = QDate::fromString(s, QStringLiteral("dd/MM/yyyy"));
            return d.isValid() ? QVariant(d) : QVariant(QDate::fromString(s, Qt::ISODate));
        }
        if (t == ParamType::Time)
            return QTime::fromString(s, Qt::ISODate);
        const QDateTime dt = QDateTime::fromString(s, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        return dt.isValid() ? QVariant(dt) : QVariant(QDateTime::fromString(s, Qt::ISODate));
    }
    if (t == ParamType::Date && v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (t == ParamType::Time && v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().time();
    return v;
}

}  // namespace

TVxFrxDBComponents::TVxFrxDBComponents(QObject* owner) : TComponent(owner), m_previous(g_current)
{
    // The initializer list has already saved the old head in m_previous, so the link is complete
    // before the head moves.
    g_current = this;
}

TVxFrxDBComponents::~TVxFrxDBComponents()
{
    if (g_current == this) {
        g_current = m_previous;
        return;
    }
    // Destroyed out of turn: the one made after it now follows the one made before it.
    for (TVxFrxDBComponents* c = g_current; c; c = c->m_previous)
        if (c->m_previous == this) {
            // With A, B and C created in that order, destroying B links C to A; when C goes later,
            // the head returns to A and not to a dead object.
            c->m_previous = m_previous;
            break;
        }
}

void TVxFrxDBComponents::setDefaultDatabase(TCustomRemoteServer* connection)
{
    m_defaultDatabase = connection;
}

TVxFrxDBComponents* TVxFrxDBComponents::current()
{
    return g_current;
}

TCustomRemoteServer* TVxFrxDBComponents::currentDefault()
{
    return g_current ? g_current->defaultDatabase() : nullptr;
}

TVxFrxDataSet::TVxFrxDataSet(QObject* owner)
    : TComponent(owner), m_dataBase([this] { resolveConnection(); }), m_connection([this] { resolveConnection(); })
{
    m_query = new SClientDataSet(this);
    m_query->setName(QStringLiteral("CdsFrxDataSet"));
    m_query->setProviderName(providerName());
    m_query->setCompany(0);
    m_query->setSAuditFields(false);
    m_query->setReadOnly(true);
    // Needs m_query in place, because a change of connection closes it and gives it the new
    // server.
    resolveConnection();
}

TVxFrxDataSet::~TVxFrxDataSet()
{
    // The row source was built on m_query, which the base destructor deletes as a child, so it has
    // to go first.
    m_rows.reset();
}

void TVxFrxDataSet::setSQL(const QString& sql)
{
    // The same text keeps the rows open. A new one reaches the client dataset only in
    // prepareParams().
    if (sql == m_sql)
        return;
    m_rows.reset();
    m_query->close();
    m_sql = sql;
}

void TVxFrxDataSet::setDataBase(TCustomRemoteServer* connection)
{
    m_dataBase = connection;
    resolveConnection();
}

void TVxFrxDataSet::resolveConnection()
{
    TCustomRemoteServer* c = m_dataBase ? m_dataBase.get() : TVxFrxDBComponents::currentDefault();
    // An unchanged connection must not close the query, since this also runs at each open() and
    // setDataBase().
    if (c == m_connection.get())
        return;
    m_rows.reset();
    m_query->close();
    m_connection = c;
    m_query->setRemoteServer(c);
}

void TVxFrxDataSet::takeConnectionFrom(const QObject* root)
{
    if (m_dataBase || !root)
        return;
    // The search below covers descendants only, so root itself is tried first.
    if (auto* c = qobject_cast<TCustomRemoteServer*>(const_cast<QObject*>(root))) {
        setDataBase(c);
        return;
    }
    const auto found = root->findChildren<TCustomRemoteServer*>();
    if (!found.isEmpty())
        setDataBase(found.first());
}

void TVxFrxDataSet::prepareParams()
{
    m_query->setCommandText(m_sql);
    TParams& params = m_query->params();
    params.clear();
    params.parseSQL(m_sql, true);
    if (!m_script)
        return;
    for (int i = 0; i < params.count(); ++i) {
        TParam& param = params[i];
        const Parameter* rp = m_script->report().parameter(param.name());
        if (!rp)
            continue;
        // The report's type replaces the parsed one even when no value follows, as in the designer
        // or with a blank expression. A parameter without a report counterpart stays as parseSQL()
        // left it.
        param.clear();
        param.setDataType(fieldTypeOf(rp->type));
        if (rp->expression.trimmed().isEmpty() || m_designing)
            continue;
        const QVariant value = m_script->evaluate(rp->expression, objectName().isEmpty() ? param.name() : objectName());
        // An empty result, including an empty string, leaves the parameter typed but without a
        // value.
        if (!value.isValid() || value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
            continue;
        if (isDateOrTime(rp->type))
            param.setValue(dateValue(rp->type, value));
        else
            param.setValue(formatReportValue(value));
    }
}

void TVxFrxDataSet::open()
{
    // setDefaultDatabase() notifies no dataset, so a changed default is picked up here.
    resolveConnection();
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("%1: no hay una conexión con el servidor de aplicaciones para el conjunto de datos.")
                                 .arg(objectName().isEmpty() ? description() : objectName()));
    m_rows.reset();
    m_query->close();
    prepareParams();
    m_query->open();
    // Made only after the query has opened: if open() throws, m_rows stays null and no stale rows
    // are served.
    m_rows = std::make_unique<TDataSetSource>(m_query);
}

QStringList TVxFrxDataSet::fieldNames() const
{
    return m_rows ? m_rows->fieldNames() : QStringList();
}

bool TVxFrxDataSet::hasField(const QString& field) const
{
    return m_rows && m_rows->hasField(field);
}

QString TVxFrxDataSet::fieldLabel(const QString& field) const
{
    return m_rows ? m_rows->fieldLabel(field) : field;
}

void TVxFrxDataSet::first()
{
    if (m_rows)
        m_rows->first();
}

void TVxFrxDataSet::next()
{
    if (m_rows)
        m_rows->next();
}

bool TVxFrxDataSet::eof() const
{
    // True without rows, so a loop over a dataset that was not opened ends at once.
    return !m_rows || m_rows->eof();
}

int TVxFrxDataSet::recordCount() const
{
    return m_rows ? m_rows->recordCount() : 0;
}

QVariant TVxFrxDataSet::value(const QString& field) const
{
    return m_rows ? m_rows->value(field) : QVariant();
}

QString TVxFrxDataSet::displayText(const QString& field) const
{
    return m_rows ? m_rows->displayText(field) : QString();
}

}  // namespace reports
