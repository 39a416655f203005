/*
 * Keeps one program's saved reports in a client dataset and writes changes back through the
 * application server. One of the open methods has to run before the current report can be read or
 * changed, and the reading and changing methods then work on the dataset's current row. Changes
 * follow the same path: edit or append, set the fields, stamp, post; they are then sent by
 * auto-apply or by applyUpdates. A second dataset serves the query for the highest number, so that
 * query leaves the loaded rows alone.
 */
#include "reports/dynamic/DynamicReportStore.h"

#include "data/SClientDataSet.h"
#include "data/TCustomRemoteServer.h"
#include "platform/core/Exception.h"
#include "platform/db/TField.h"

namespace {

const QString kFor = QStringLiteral("FOR_DREP");
const QString kRmt = QStringLiteral("RMT_DREP");
const QString kNom = QStringLiteral("NOM_DREP");
const QString kRut = QStringLiteral("RUT_DREP");
const QString kPlan = QStringLiteral("REP_PLAN");
const QString kUsua = QStringLiteral("ACT_USUA");
const QString kHora = QStringLiteral("ACT_HORA");
const QString kEsta = QStringLiteral("ACT_ESTA");

} // namespace

// With an owner, the datasets belong to it and outlive the store. The destructor still asks both
// for their parent, so the owner must not be destroyed first.
DynamicReportStore::DynamicReportStore(TCustomRemoteServer* server, QString program, QString user, QObject* owner)
    : m_server(server), m_program(std::move(program)), m_user(std::move(user)), m_rows(new SClientDataSet(owner)),
      m_temporal(new SClientDataSet(owner))
{
    m_rows->setName(QStringLiteral("QryGnDrepo"));
    m_rows->setRemoteServer(server);
    // A refused change is an error for the window to show, never a question.
    m_rows->OnReconcileError = m_rows->tarvelReconcileErrorHandler();
    m_temporal->setName(QStringLiteral("QryTemporal"));
    m_temporal->setProviderName(QStringLiteral("DtsPTemporal"));
    m_temporal->setRemoteServer(server);
}

DynamicReportStore::~DynamicReportStore()
{
    // Without an owner the datasets are the store's.
    if (!m_rows->parent())
        delete m_rows;
    if (!m_temporal->parent())
        delete m_temporal;
}

void DynamicReportStore::open(const QString& provider)
{
    m_rows->close();
    m_rows->setProviderName(provider);
    m_rows->setCommandText(QStringLiteral("SELECT * FROM GN_DREPO WHERE UPPER(FOR_DREP) = UPPER(:FOR_DREP) ORDER BY RMT_DREP"));
    // The parameter is looked up after the command text is set, and kFor must match the :FOR_DREP
    // marker in that text.
    m_rows->params().paramByName(kFor).setAsString(m_program);
    m_rows->open();
}

void DynamicReportStore::openThroughTemporal()
{
    m_rows->close();
    m_rows->setProviderName(QStringLiteral("DtsPTemporal"));
    // Unlike open(), this query has no ORDER BY, so callers cannot count on number order.
    m_rows->setCommandText(QStringLiteral(" SELECT * FROM GN_DREPO  WHERE UPPER(FOR_DREP) = UPPER(:P_FOR_DREP) "));
    m_rows->params().paramByName(QStringLiteral("P_FOR_DREP")).setAsString(m_program);
    m_rows->open();
}

void DynamicReportStore::setAutoApply(bool on)
{
    m_rows->setAutoApply(on);
}

int DynamicReportStore::count() const
{
    return m_rows->active() ? m_rows->recordCount() : 0;
}

bool DynamicReportStore::locate(int number) const
{
    return m_rows->active() && m_rows->locate(kRmt, number);
}

int DynamicReportStore::number() const
{
    return m_rows->fieldByName(kRmt)->asInteger();
}

QString DynamicReportStore::name() const
{
    return m_rows->fieldByName(kNom)->asString();
}

QByteArray DynamicReportStore::plan() const
{
    return m_rows->fieldByName(kPlan)->asBytes();
}

bool DynamicReportStore::hasPlan() const
{
    return m_rows->active() && !m_rows->isEmpty() && !m_rows->fieldByName(kPlan)->isNull();
}

// With reports 1, 2 and 4 saved, the count gives 4, which is taken, so the result ends in 5. Each
// number found taken moves the current row, because locate() does; a caller that needs its row
// must go back to it.
QString DynamicReportStore::defaultName() const
{
    int n = count() + 1;
    while (locate(n))
        ++n;
    return QStringLiteral("Reporte Dinámico ") + QString::number(n);
}

int DynamicReportStore::maximoForma(const QString& program) const
{
    m_temporal->close();
    m_temporal->setCommandText(
        QStringLiteral("SELECT MAX(RMT_DREP) AS MAXIMO FROM GN_DREPO WHERE UPPER(FOR_DREP) = UPPER(:FORDREP) "));
    m_temporal->params().paramByName(QStringLiteral("FORDREP")).setAsString(program);
    m_temporal->open();
    TField* maximo = m_temporal->fieldByName(QStringLiteral("MAXIMO"));
    // MAX over no rows yields one row holding null, hence the null test beside the empty one. A
    // highest number of 7 gives 8.
    const int next = m_temporal->isEmpty() || maximo->isNull() ? 1 : maximo->asInteger() + 1;
    m_temporal->close();
    return next;
}

void DynamicReportStore::checkName(const QString& name, int exceptNumber) const
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw Exception(QStringLiteral("Nuevo Nombre del Reporte Inválido."));
    // The length is taken untrimmed, because append and rename store the name as given, outer
    // spaces included.
    if (name.size() > kNameLength)
        throw Exception(QStringLiteral("El nombre del reporte no puede tener más de %1 caracteres.").arg(kNameLength));
    // With the rows closed, only the blank and length rules are checked.
    if (!m_rows->active())
        return;
    // Read row by row without moving, so the current row and its pending edit stay.
    const int nom = m_rows->fieldByName(kNom)->index();
    const int rmt = m_rows->fieldByName(kRmt)->index();
    for (int i = 0; i < m_rows->recordCount(); ++i) {
        const QVariant other = m_rows->valueAt(i, nom);
        const int otherNumber = m_rows->valueAt(i, rmt).toInt();
        // " ventas " clashes with "Ventas" in another report. Skipping exceptNumber lets a report
        // change just the case of its own name.
        if (otherNumber != exceptNumber && other.toString().trimmed().compare(trimmed, Qt::CaseInsensitive) == 0)
            throw Exception(QStringLiteral("Ya existe un reporte dinámico con el nombre \"%1\".").arg(trimmed));
    }
}

QVariant DynamicReportStore::serverNow() const
{
    QVariantList none;
    return m_server->appServer()->call(QStringLiteral("BuscarFechaServidor"), none);
}

// The row must already be in edit or insert state, so callers stamp between edit() or append() and
// post(). Each stamp asks the server for the time.
void DynamicReportStore::stamp(const char* state)
{
    m_rows->fieldByName(kUsua)->setAsString(m_user);
    m_rows->fieldByName(kHora)->setValue(serverNow());
    m_rows->fieldByName(kEsta)->setAsString(QLatin1String(state));
}

int DynamicReportStore::append(const QString& name, const QByteArray& plan)
{
    // Outside the try block, so a refused name leaves the rows and their pending changes as they
    // were.
    checkName(name);
    try {
        m_rows->append();
        stamp("A");
        m_rows->fieldByName(kFor)->setAsString(m_program);
        // 0: the server draws the number inside the write.
        m_rows->fieldByName(kRmt)->setAsInteger(0);
        m_rows->fieldByName(kNom)->setAsString(name);
        m_rows->fieldByName(kRut)->setAsString(plantillaDinamica());
        m_rows->fieldByName(kPlan)->setValue(plan);
        m_rows->post();
        // With auto-apply off, the new row is sent at once all the same, along with any other
        // pending changes, because the caller needs the server's number.
        if (!m_rows->autoApply())
            applyUpdates();
    } catch (...) {
        // A failure before or during post can leave the insert open, so that is cancelled first;
        // cancelUpdates then drops a row that was posted but not accepted.
        if (m_rows->state() != TDataSetState::Browse)
            m_rows->cancel();
        m_rows->cancelUpdates();
        throw;
    }
    // Read only after the write; until then the field holds the 0 set above.
    return number();
}

void DynamicReportStore::rename(const QString& name)
{
    if (name.trimmed().isEmpty())
        throw Exception(QStringLiteral("Nuevo Nombre del Reporte Inválido."));
    checkName(name, number());
    // An identical name makes no change and no stamp. The comparison is exact, so a change of case
    // still goes through.
    if (name == this->name())
        return;
    m_rows->edit();
    m_rows->fieldByName(kNom)->setAsString(name);
    stamp("M");
    m_rows->post();
}

// Does not compare with the stored plan, so saving the same definition again still renews the
// stamp.
void DynamicReportStore::setPlan(const QByteArray& plan)
{
    m_rows->edit();
    m_rows->fieldByName(kPlan)->setValue(plan);
    stamp("M");
    m_rows->post();
}

void DynamicReportStore::remove()
{
    m_rows->deleteRecord();
}

void DynamicReportStore::applyUpdates()
{
    // With nothing pending the server is not called. The 0 is the number of errors tolerated, so
    // the first one stops the whole batch.
    if (m_rows->changeCount() > 0)
        m_rows->applyUpdates(0);
}

void DynamicReportStore::cancelUpdates()
{
    // An edit not yet posted is not among the pending updates, so it is cancelled separately and
    // first.
    if (m_rows->state() == TDataSetState::Edit || m_rows->state() == TDataSetState::Insert)
        m_rows->cancel();
    m_rows->cancelUpdates();
}

int DynamicReportStore::changeCount() const
{
    return m_rows->changeCount();
}
