/*
 * Turns a row the server refused into an action: ask() hands the question to the installed dialog,
 * or else builds a caption and a text and maps the pressed button. The installed dialog is one
 * global pointer that is not owned, so it must be replaced before it is destroyed; Scope does this
 * by putting back what set() returned.
 */
#include "data/ReconcileErrorDialog.h"

#include "platform/core/DialogService.h"
#include "platform/core/Variant.h"

namespace {

IReconcileErrorDialog* g_dialog = nullptr;

QString shown(const QVariant& v)
{
    // Empty is told apart from null: no value was given for the field, against a value that is
    // null.
    if (var::isEmpty(v))
        return QStringLiteral("<unchanged>");
    if (var::isNull(v))
        return QStringLiteral("<null>");
    return var::toString(v);
}

} // namespace

IReconcileErrorDialog* ReconcileErrorDialog::set(IReconcileErrorDialog* dialog)
{
    IReconcileErrorDialog* previous = g_dialog;
    g_dialog = dialog;
    return previous;
}

QString ReconcileErrorDialog::caption(UpdateKind kind)
{
    switch (kind) {
    case UpdateKind::Insert:
        return QStringLiteral("Update Error - Inserted");
    case UpdateKind::Delete:
        return QStringLiteral("Update Error - Deleted");
    case UpdateKind::Modify:
        break;
    }
    return QStringLiteral("Update Error - Modified");
}

QString ReconcileErrorDialog::text(const ReconcileError& error)
{
    QString t = error.message;
    QStringList lines;
    for (qsizetype i = 0; i < error.fieldNames.size(); ++i) {
        const QVariant now = error.newValues.value(i);
        // An empty new value means the field was not touched, so it is left out, except on a
        // delete, which lists the old values. A Modify of A from 1 to 2 with B empty gives the
        // message, two carriage returns and "A: 1 -> 2".
        if (error.kind != UpdateKind::Delete && var::isEmpty(now))
            continue;
        const QVariant before = error.oldValues.value(i);
        if (error.kind == UpdateKind::Insert)
            lines << error.fieldNames[i] + QStringLiteral(": ") + shown(now);
        else if (error.kind == UpdateKind::Delete)
            lines << error.fieldNames[i] + QStringLiteral(": ") + shown(before);
        else
            lines << error.fieldNames[i] + QStringLiteral(": ") + shown(before) + QStringLiteral(" -> ") + shown(now);
    }
    if (!lines.isEmpty())
        t += QStringLiteral("\r\r") + lines.join(u'\r');
    return t;
}

ReconcileAction ReconcileErrorDialog::ask(TClientDataSet* dataSet, const ReconcileError& error, UpdateKind kind)
{
    if (g_dialog)
        return g_dialog->ask(dataSet, error, kind);
    const MsgButton b = DialogService::instance().messageBox(caption(kind), text(error), MsgIcon::Error,
                                                             MsgButton::Ok | MsgButton::Cancel | MsgButton::Abort, MsgButton::Ok);
    switch (b) {
    case MsgButton::Cancel:
        return ReconcileAction::Cancel;
    case MsgButton::Abort:
        return ReconcileAction::Abort;
    // Any answer other than Cancel or Abort, OK included, skips the row.
    default:
        return ReconcileAction::Skip;
    }
}
