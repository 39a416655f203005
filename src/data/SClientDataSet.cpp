/*
 * Sends changes to the server as soon as they are posted or deleted, and keeps the command text
 * and the SQL lines in step. A post runs the overridden applyUpdates, during which the default
 * reconcile handler may store a bookmark in m_editAfterApply; once the apply has returned,
 * resumeEdit moves there and opens the row for editing. Deletes use the base apply and skip that
 * step.
 */
#include "data/SClientDataSet.h"

#include "data/ExceptionWrap.h"
#include "data/ReconcileErrorDialog.h"
#include "data/TCustomRemoteServer.h"
#include "platform/core/Exception.h"

SClientDataSet::SClientDataSet(QObject* owner) : TClientDataSet(owner)
{
    m_sql.OnChange = [this](TStringList*) { sqlChanged(); };
    OnReconcileError = ostrelReconcileErrorHandler();
}

SClientDataSet::~SClientDataSet()
{
    // The handler captures this, so it is detached before the members are destroyed.
    m_sql.OnChange = nullptr;
}

void SClientDataSet::setRemoteServer(TCustomRemoteServer* connection)
{
    m_remoteServer = connection;
    TClientDataSet::setRemoteServer(connection ? connection->provider() : DataProviderPtr());
}

void SClientDataSet::setRemoteServer(DataProviderPtr provider)
{
    m_remoteServer = nullptr;
    TClientDataSet::setRemoteServer(std::move(provider));
}

void SClientDataSet::setCommandText(const QString& text)
{
    close();
    TClientDataSet::setCommandText(text);
    // Setting the lines runs sqlChanged, which calls back here only when the two sides differ;
    // comparing split lines ends the round trip, since by then both match.
    if (TStringList::splitLines(text) != m_sql.strings())
        m_sql.setText(text);
}

void SClientDataSet::sqlChanged()
{
    close();
    if (TStringList::splitLines(commandText()) != m_sql.strings())
        setCommandText(m_sql.text());
}

void SClientDataSet::loaded()
{
    const QString text = commandText();
    // An empty command text leaves the lines as they are.
    if (!text.isEmpty() && TStringList::splitLines(text) != m_sql.strings())
        m_sql.setText(text);
}

void SClientDataSet::post()
{
    TClientDataSet::post();
    applyAfterChange(true);
}

void SClientDataSet::internalDelete()
{
    // The apply below would post a pending edit into the row that takes the deleted
    // one's place.
    if (state() == TDataSetState::Edit)
        cancel();
    TClientDataSet::internalDelete();
    // The delete itself is not over yet: the dataset cannot go into edit here.
    applyAfterChange(false);
}

void SClientDataSet::applyAfterChange(bool resume)
{
    if (!m_autoApply || changeCount() < 1)
        return;
    try {
        if (resume)
            applyUpdates(-1);
        else
            TClientDataSet::applyUpdates(-1);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        exceptionwrap::raiseAs(e, name() + QStringLiteral(": ") + e.message());
    }
}

int SClientDataSet::applyUpdates(int maxErrors)
{
    // A delete can leave a bookmark behind, because its apply does not consume it; clearing it
    // here keeps that old row from being reopened.
    m_editAfterApply.reset();
    int errors = 0;
    try {
        errors = TClientDataSet::applyUpdates(maxErrors);
    } catch (...) {
        m_editAfterApply.reset();
        throw;
    }
    resumeEdit();
    return errors;
}

void SClientDataSet::resumeEdit()
{
    if (!m_editAfterApply)
        return;
    const TBookmark row = *m_editAfterApply;
    // Cleared before moving, so a failing gotoBookmark or edit cannot leave the bookmark for a
    // second use.
    m_editAfterApply.reset();
    if (!active() || !bookmarkValid(row))
        return;
    gotoBookmark(row);
    edit();
}

ReconcileAction SClientDataSet::OstrelReconcileError(TClientDataSet* dataSet, const ReconcileError& error, UpdateKind kind)
{
    const ReconcileAction action = ReconcileErrorDialog::ask(dataSet, error, kind);
    // Each failed row replaces the previous outcome: Skip on one row and then Cancel on the next
    // leaves nothing to reopen.
    m_editAfterApply.reset();
    // A deleted row is no longer there to be corrected.
    if (action != ReconcileAction::Cancel && kind != UpdateKind::Delete && dataSet == this && !isEmpty())
        m_editAfterApply = bookmark();
    return action;
}

ReconcileAction SClientDataSet::TarvelReconcileError(TClientDataSet*, const ReconcileError& error, UpdateKind)
{
    throw EDatabaseError(error.message);
}

SClientDataSet::ReconcileHandler SClientDataSet::ostrelReconcileErrorHandler()
{
    return [this](TClientDataSet* ds, const ReconcileError& e, UpdateKind k) { return OstrelReconcileError(ds, e, k); };
}

SClientDataSet::ReconcileHandler SClientDataSet::tarvelReconcileErrorHandler()
{
    return [this](TClientDataSet* ds, const ReconcileError& e, UpdateKind k) { return TarvelReconcileError(ds, e, k); };
}
