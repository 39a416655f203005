/*
 * Writes an audit row to GN_LOGBO when a record of the watched dataset is deleted or an edit of it
 * is posted. Attaching wraps three dataset events; the wrappers and the log share one Hook,
 * through which detaching silences even wrappers that stay in someone else's chain. Before an edit
 * the field texts go into a snapshot, and before the post they are compared with the new texts.
 * Both the delete and the post path call prepare() for the connection, table name and user check,
 * then gather text lines and hand them to write().
 */
#include "audit/TKDatasetLog.h"

#include "audit/Workstation.h"
#include "data/SClientDataSet.h"
#include "data/SQuery.h"
#include "data/TCustomRemoteServer.h"
#include "data/TDirectConnection.h"
#include "platform/core/Clock.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/db/TClientDataSet.h"
#include "platform/remote/IAppServer.h"

#include <QTimer>

// The condition is never true, so opening this fetches the column layout without any existing log
// rows; write() then appends to the empty result.
const QString TKDatasetLog::kLogCommandText = QStringLiteral("SELECT * FROM GN_LOGBO WHERE 1 = 0");
const QString TKDatasetLog::kLogProvider = QStringLiteral("DtsPTemporal");

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Kept in upper case because it is compared with upper-cased field names.
const QString kEmployeeField = QStringLiteral("COD_EMPL");

// GN_LOGBO's columns, addressed by position.
enum LogColumn { LogTipo, LogUsua, LogFech, LogTabl, LogRegi, LogIps, LogEquipo, LogEmpleado, LogColumnCount };

[[noreturn]] void fail(const QString& message) { throw Exception(message); }

// A null employee number is logged as 0, the same value as when the dataset has no such field.
double employeeNumber(const TField* f) { return f->isNull() ? 0.0 : f->asFloat(); }

} // namespace

// What the installed callbacks share with the log: the callbacks that were there before
// and the log while it is attached.
struct TKDatasetLog::Hook {
    // Cleared by detach(); a wrapper that is still chained somewhere then runs only the saved
    // callback.
    TKDatasetLog* log = nullptr;
    TDataSet::Event beforeDelete, beforeEdit, beforePost;
};

// One installed callback: runs the saved callback, then the log's own work.
struct TKDatasetLog::ChainedEvent {
    std::shared_ptr<Hook> hook;
    TDataSet::Event Hook::*saved;
    void (TKDatasetLog::*own)(TDataSet*);

    void operator()(TDataSet* dataSet) const
    {
        const std::shared_ptr<Hook> keep = hook; // the callback may be replaced while it runs
        // Copied before the call, so the function object stays alive even if the callback detaches
        // the log and the Hook's owner changes.
        const TDataSet::Event previous = (*keep).*saved;
        if (previous)
            previous(dataSet);
        // Tested after the saved callback, since that callback may itself have detached or
        // destroyed the log.
        if (keep->log)
            (keep->log->*own)(dataSet);
    }
};

TKDatasetLog::TKDatasetLog(QObject* owner) : TComponent(owner) {}

TKDatasetLog::~TKDatasetLog() { detach(); }

void TKDatasetLog::setDataSet(TDataSet* dataSet)
{
    // Detaching comes first so that attach() saves the dataset's own callbacks; attaching the same
    // dataset again would otherwise chain the log onto itself.
    detach();
    attach(dataSet);
}

void TKDatasetLog::setCloseTime(int msecs)
{
    // Negative times count as 0. A new positive time takes effect at the next write; a timer
    // already running keeps its old interval.
    m_closeTime = qMax(0, msecs);
    if (m_closeTime == 0 && m_closeTimer)
        m_closeTimer->stop();
}

QString TKDatasetLog::tableFromCommandText(const QString& commandText)
{
    const QString upper = commandText.toUpper();
    const qsizetype from = upper.indexOf(QLatin1String("FROM"));
    if (from < 0)
        return {};
    // For "select * from GN_LOGBO where 1 = 0", FROM is at 9, so ten characters from 13 give "
    // GN_LOGBO ", trimmed to "GN_LOGBO". With one space after FROM, names of up to nine characters
    // fit.
    return upper.mid(from + 4, 10).trimmed();
}

// --- attaching ------------------------------------------------------------------

void TKDatasetLog::attach(TDataSet* dataSet)
{
    m_dataSet = dataSet;
    // Everything found out about the previous dataset is dropped here, because table name and key
    // are looked up once per attachment and then reused.
    m_logDataSet.reset();
    m_family = Family::None;
    m_tableName.clear();
    m_primaryKey.clear();
    m_primaryKeyLooked = false;
    m_snapshot.clear();
    if (!dataSet)
        return;
    createLogDataSet();

    m_hook = std::make_shared<Hook>();
    m_hook->log = this;
    // The originals must be saved before the assignments below; each wrapper reads its saved
    // callback from the Hook when it runs.
    m_hook->beforeDelete = dataSet->BeforeDelete;
    m_hook->beforeEdit = dataSet->BeforeEdit;
    m_hook->beforePost = dataSet->BeforePost;
    dataSet->BeforeDelete = ChainedEvent{m_hook, &Hook::beforeDelete, &TKDatasetLog::logBeforeDelete};
    dataSet->BeforeEdit = ChainedEvent{m_hook, &Hook::beforeEdit, &TKDatasetLog::logBeforeEdit};
    dataSet->BeforePost = ChainedEvent{m_hook, &Hook::beforePost, &TKDatasetLog::logBeforePost};
}

void TKDatasetLog::detach()
{
    if (!m_hook)
        return;
    // Done before restoring, and even if the dataset is already destroyed, so that no surviving
    // wrapper can reach this log.
    m_hook->log = nullptr;
    if (m_dataSet) {
        // Only a callback that is still the log's own is put back; one chained on top of
        // the log keeps it, and it now only forwards.
        const auto restore = [this](TDataSet::Event& event, const TDataSet::Event& saved) {
            // target() yields null when the event holds another kind of callable; comparing the
            // hook also tells this log's wrapper from that of a second log on the same dataset.
            const auto* mine = event.target<ChainedEvent>();
            if (mine && mine->hook == m_hook)
                event = saved;
        };
        restore(m_dataSet->BeforeDelete, m_hook->beforeDelete);
        restore(m_dataSet->BeforeEdit, m_hook->beforeEdit);
        restore(m_dataSet->BeforePost, m_hook->beforePost);
    }
    m_hook.reset();
    m_dataSet = nullptr;
}

void TKDatasetLog::createLogDataSet()
{
    // SClientDataSet derives from TClientDataSet, so it has to be tested first or it would be
    // taken for the plain family. A dataset matching no branch keeps Family::None and is refused
    // at the first delete or posted edit.
    if (dynamic_cast<SClientDataSet*>(m_dataSet.data())) {
        auto* log = new SClientDataSet();
        log->setCommandText(kLogCommandText);
        log->setAutoApply(true);
        m_logDataSet.reset(log);
        m_family = Family::AppServerClient;
    } else if (dynamic_cast<TClientDataSet*>(m_dataSet.data())) {
        auto* log = new TClientDataSet();
        log->setCommandText(kLogCommandText);
        m_logDataSet.reset(log);
        m_family = Family::PlainClient;
    } else if (dynamic_cast<SQuery*>(m_dataSet.data())) {
        auto* log = new SQuery();
        log->sql().setText(kLogCommandText);
        m_logDataSet.reset(log);
        m_family = Family::DirectQuery;
    }
    if (m_logDataSet)
        m_logDataSet->setName(QStringLiteral("KDtstLogBo"));
}

// --- the watched dataset's events -------------------------------------------------

void TKDatasetLog::logBeforeEdit(TDataSet* dataSet)
{
    if (!m_enabled)
        return;
    // Fields of every kind are stored, not just data fields, so that a position in the snapshot
    // matches the field index used in logBeforePost().
    m_snapshot.clear();
    m_snapshot.reserve(dataSet->fieldCount());
    for (const TField* f : dataSet->fields())
        m_snapshot << f->asString();
}

void TKDatasetLog::logBeforeDelete(TDataSet* dataSet)
{
    if (!m_enabled)
        return;
    prepare();
    m_employee = 0;
    QStringList lines;
    for (const TField* f : dataSet->fields()) {
        if (f->fieldKind() == FieldKind::Data)
            lines << f->displayLabel() + QStringLiteral(" = ") + f->asString();
        // Checked outside the data-field test, so a COD_EMPL of another field kind still supplies
        // the employee number.
        if (f->fieldName().toUpper() == kEmployeeField)
            m_employee = employeeNumber(f);
    }
    write(QStringLiteral("D"), lines);
}

void TKDatasetLog::logBeforePost(TDataSet* dataSet)
{
    // An insert is posted in another state and leaves here, before prepare() can raise any error.
    if (!m_enabled || dataSet->state() != TDataSetState::Edit)
        return;
    prepare();
    findPrimaryKey();
    m_employee = 0;
    const QString alwaysReported = m_fieldsToReportOnEdit.toUpper();
    QStringList lines;
    for (const TField* f : dataSet->fields()) {
        const QString upperName = f->fieldName().toUpper();
        if (upperName == kEmployeeField)
            m_employee = employeeNumber(f);
        if (f->fieldKind() != FieldKind::Data)
            continue;
        const QString before = m_snapshot.value(f->index());
        const QString now = f->asString();
        // A field labelled "Valor" going from 10 to 12 gives "Valor: Anterior = 10, Actual = 12".
        // Key fields are listed even when unchanged, so the row shows which record was edited.
        if (before != now || m_primaryKey.contains(upperName) || alwaysReported.contains(upperName))
            lines << f->displayLabel() + QStringLiteral(": Anterior = ") + before + QStringLiteral(", Actual = ") + now;
    }
    // Written even if no field changed; the text then holds only the key and always-reported
    // fields, or nothing.
    write(QStringLiteral("E"), lines);
}

// --- preparation ----------------------------------------------------------------

void TKDatasetLog::prepare()
{
    // Runs first because it rejects Family::None, for which findTableName() has no answer.
    connectLogDataSet();
    if (m_tableName.isEmpty())
        findTableName();
    if (m_usua.isEmpty())
        fail(QStringLiteral("No se ha asignado el campo usuario para las pistas de Auditoria"));
    m_computerName = Workstation::computerName();
    m_ipList = Workstation::ipv4Addresses().join(kCrLf).trimmed();
}

void TKDatasetLog::connectLogDataSet()
{
    // Repeated for every row, so the log follows a watched dataset whose server or connection was
    // changed after attaching.
    switch (m_family) {
    case Family::AppServerClient: {
        auto* log = static_cast<SClientDataSet*>(m_logDataSet.get());
        const auto* watched = static_cast<const SClientDataSet*>(m_dataSet.data());
        log->setProviderName(kLogProvider);
        if (TCustomRemoteServer* connection = watched->remoteServerComponent())
            log->setRemoteServer(connection);
        else
            log->setRemoteServer(watched->remoteServer());
        break;
    }
    case Family::PlainClient: {
        auto* log = static_cast<TClientDataSet*>(m_logDataSet.get());
        log->setProviderName(kLogProvider);
        log->setRemoteServer(static_cast<TClientDataSet*>(m_dataSet.data())->remoteServer());
        break;
    }
    case Family::DirectQuery:
        static_cast<SQuery*>(m_logDataSet.get())->setConnection(static_cast<SQuery*>(m_dataSet.data())->connection());
        break;
    case Family::None:
        fail(QStringLiteral("El componente ") + QString::fromLatin1(m_dataSet->metaObject()->className())
             + QStringLiteral(" no tiene programación"));
    }
}

void TKDatasetLog::findTableName()
{
    static const QString notModifiable =
        QStringLiteral("La consulta para las pistas de Auditoría debe ser modificable y de una sola tabla");
    switch (m_family) {
    case Family::AppServerClient: {
        const auto* ds = static_cast<const SClientDataSet*>(m_dataSet.data());
        if (ds->readOnly())
            fail(notModifiable);
        m_tableName = ds->sMainTable().trimmed();
        if (m_tableName.isEmpty())
            fail(QStringLiteral("La consulta no tiene asignada la tabla principal"));
        break;
    }
    case Family::PlainClient: {
        const auto* ds = static_cast<const TClientDataSet*>(m_dataSet.data());
        if (ds->readOnly())
            fail(notModifiable);
        m_tableName = tableFromCommandText(ds->commandText());
        break;
    }
    case Family::DirectQuery: {
        const auto* ds = static_cast<const SQuery*>(m_dataSet.data());
        // A direct query must also be open at this point, not just modifiable.
        if (!ds->canModify() || !ds->active())
            fail(notModifiable);
        m_tableName = ds->sMainTable().trimmed();
        if (m_tableName.isEmpty())
            fail(QStringLiteral("KDataSetLog: La consulta no tiene asignada la tabla principal"));
        break;
    }
    case Family::None:
        break;
    }
}

void TKDatasetLog::findPrimaryKey()
{
    if (m_primaryKeyLooked)
        return;
    // A separate flag, since an empty key is a valid result: a dataset without a primary or unique
    // index is not searched again.
    m_primaryKeyLooked = true;
    if (const TIndexDef* index = m_dataSet->indexDefs().primaryOrUnique())
        m_primaryKey = index->fields.toUpper();
}

// --- writing --------------------------------------------------------------------

QDateTime TKDatasetLog::changeTime() const
{
    // A direct query has no application server to ask. The other families take the server's time,
    // so their rows do not depend on each workstation's clock.
    if (m_family == Family::DirectQuery)
        return Clock::now();
    AppServerPtr server;
    // Valid for both client families; Family::None never gets here because prepare() has already
    // thrown.
    const auto* watched = static_cast<const TClientDataSet*>(m_dataSet.data());
    const auto* remote = m_family == Family::AppServerClient ? static_cast<const SClientDataSet*>(watched) : nullptr;
    if (remote && remote->remoteServerComponent())
        server = remote->remoteServerComponent()->appServer();
    else
        server = std::dynamic_pointer_cast<IAppServer>(watched->remoteServer());
    if (!server)
        throw EDatabaseError(m_dataSet->name() + QStringLiteral(": no application server to ask the date"));
    QVariantList args;
    return var::toDateTime(server->call(QStringLiteral("BuscarFechaServidor"), args));
}

void TKDatasetLog::write(const QString& kind, const QStringList& lines)
{
    TDataSet* log = m_logDataSet.get();
    // Stops a close left pending by the previous write, so it cannot hit the row being built now.
    if (m_closeTimer)
        m_closeTimer->stop();
    log->close();
    log->open();
    // Columns are addressed by position, so all eight must exist before any is touched; further
    // columns are left unset.
    if (log->fieldCount() < LogColumnCount)
        throw EDatabaseError(log->name() + QStringLiteral(": GN_LOGBO has %1 columns, %2 expected")
                                               .arg(log->fieldCount())
                                               .arg(int(LogColumnCount)));
    log->append();
    const QDateTime when = changeTime();
    const QVector<TField*>& f = log->fields();
    f[LogTipo]->setAsString(kind);
    f[LogUsua]->setAsString(m_usua);
    f[LogFech]->setAsDateTime(when);
    f[LogTabl]->setAsString(m_tableName);
    f[LogRegi]->setAsString(lines.join(kCrLf));
    f[LogIps]->setAsString(m_ipList);
    f[LogEquipo]->setAsString(m_computerName);
    f[LogEmpleado]->setAsFloat(m_employee);
    log->post();
    // Only this family needs an explicit apply. The try covers just that step: errors from
    // opening, asking the date or posting still abort the user's operation.
    if (m_family == Family::PlainClient) {
        try {
            static_cast<TClientDataSet*>(log)->applyUpdates(-1);
        } catch (const Exception&) {
            // The audit row of a plain client dataset is best effort.
        }
    }
    scheduleClose();
}

void TKDatasetLog::scheduleClose()
{
    if (m_closeTime <= 0)
        return;
    if (!m_closeTimer) {
        m_closeTimer = std::make_unique<QTimer>();
        m_closeTimer->setSingleShot(true);
        // Looks up the log dataset when the timer fires, as attach() may have replaced it since;
        // closing early does no harm because write() reopens it.
        QObject::connect(m_closeTimer.get(), &QTimer::timeout, this, [this] {
            if (m_logDataSet)
                m_logDataSet->close();
        });
    }
    m_closeTimer->start(m_closeTime);
}
