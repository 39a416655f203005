/*
 * Lets the user choose a four-level political division for the current record. A click goes
 * through clickHandler to execute, which finds the dataset and a provider, reads the current
 * codes, runs the selection window on them and writes the result back to the fields. The codes and
 * the field names are matched by position, from 0 to 3. Checks run before the window opens, so a
 * missing source, dataset or server stops the action with the record untouched.
 */
#include "components/TKsDivPol.h"

#include "components/TFrmPolitica.h"
#include "data/SClientDataSet.h"
#include "data/TCustomRemoteServer.h"
#include "platform/core/Exception.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/ui/UiErrors.h"

namespace {

// Null stands for a position with nothing to read or write: a list shorter than four names or a
// blank name. Callers skip it, so a form may bind fewer than four levels.
TField* fieldOf(const TDataSet* dataSet, const QStringList& campos, int i)
{
    if (i >= campos.size())
        return nullptr;
    const QString name = campos.at(i).trimmed();
    return name.isEmpty() ? nullptr : dataSet->findField(name);
}

bool editing(const TDataSet* dataSet)
{
    return dataSet->state() == TDataSetState::Edit || dataSet->state() == TDataSetState::Insert;
}

} // namespace

TKsDivPol::TKsDivPol(QWidget* parent) : TSpeedButton(parent)
{
    setObjectName(QStringLiteral("KsDivPol"));
    setFlat(true);
    resize(28, 28);
    loadGlyph(QStringLiteral("KsDivPol"), 2);
    // Reached with Tab after its boxes (Space clicks it), unlike the tool bar's buttons.
    setFocusPolicy(Qt::TabFocus);
    // The choice comes before OnClick, which the handler calls last.
    disconnect(this, &QAbstractButton::clicked, this, nullptr);
    connect(this, &QAbstractButton::clicked, this, &TKsDivPol::clickHandler);
}

TKsDivPol::~TKsDivPol() = default;

void TKsDivPol::setDataSource(TDataSource* source)
{
    m_dataSource = source;
    // A server already held stays, even when a different source is assigned later.
    if (!m_remoteServer)
        takeServerOf(source);
}

void TKsDivPol::takeServerOf(const TDataSource* source)
{
    if (!source)
        return;
    if (auto* cds = qobject_cast<SClientDataSet*>(source->dataSet()))
        m_remoteServer = cds->remoteServerComponent();
}

// Needs a non-null data source, which execute checks before calling.
DataProviderPtr TKsDivPol::server()
{
    // Tried again on demand, because the dataset may have been attached to the source after
    // setDataSource ran.
    if (!m_remoteServer)
        takeServerOf(m_dataSource);
    if (m_remoteServer)
        return m_remoteServer->provider();
    // A platform client dataset carries its server without a connection component.
    if (auto* cds = qobject_cast<TClientDataSet*>(m_dataSource->dataSet()))
        return cds->remoteServer();
    return nullptr;
}

DivisionCodes TKsDivPol::currentCodes(const TDataSet* dataSet, const QStringList& campos)
{
    qint16 c[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const TField* f = fieldOf(dataSet, campos, i);
        // Null, zero and negative values all leave the 0 that means no code: fields 57, null, -1,
        // 4 are read as 57, 0, 0, 4.
        if (f && !f->isNull() && f->asInteger() > 0)
            c[i] = qint16(f->asInteger());
    }
    return DivisionCodes{c[0], c[1], c[2], c[3]};
}

void TKsDivPol::writeCodes(TDataSet* dataSet, const QStringList& campos, const DivisionCodes& codes)
{
    if (!editing(dataSet)) {
        if (dataSet->isEmpty())
            dataSet->append();
        else
            dataSet->edit();
    }
    // The state is tested again before each field, so writing stops as soon as the dataset is no
    // longer in edit or insert, and nothing is written if it never got there.
    for (int i = 0; i < 4 && editing(dataSet); ++i)
        if (TField* f = fieldOf(dataSet, campos, i))
            f->setAsInteger(codes.at(i));
}

void TKsDivPol::execute()
{
    try {
        if (!m_dataSource)
            throw Exception(QStringLiteral("No se ha asociado un Datasource."));
        TDataSet* dataSet = m_dataSource->dataSet();
        if (!dataSet)
            throw Exception(QStringLiteral("El Datasource asociado no posee un dataset asignado"));
        DataProviderPtr provider = server();
        if (!provider)
            throw Exception(QStringLiteral("No se ha asociado un servidor DCOM válido"));
        const DivisionCodes current = currentCodes(dataSet, m_campos);
        // Without a parent, window() would return the button itself, so the dialog gets no owner
        // instead.
        const DivisionCodes chosen = TFrmPolitica::seleccionar(parentWidget() ? window() : nullptr, provider, current);
        writeCodes(dataSet, m_campos, chosen);
    } catch (const EAbort&) {
        // Caught ahead of the general handler so that an abort passes on as it is, without the
        // prefix or a change of type.
        throw;
    } catch (const std::exception& e) {
        // The suite's own exceptions carry a QString message; other ones give bytes, which are
        // read as UTF-8.
        const auto* ex = dynamic_cast<const Exception*>(&e);
        throw Exception(QStringLiteral("Error asignando División Política: ")
                        + (ex ? ex->message() : QString::fromUtf8(e.what())));
    }
}

void TKsDivPol::clickHandler()
{
    try {
        // A failure here skips OnClick, and an error raised by OnClick is reported in the same
        // way.
        execute();
        if (OnClick)
            OnClick();
    } catch (...) {
        UiErrors::reportCurrent();
    }
}
