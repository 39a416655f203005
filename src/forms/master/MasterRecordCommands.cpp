/*
 * Moves whole records of the main dataset through one buffer in the session context: copy and cut
 * fill it, and paste reads it back into a new row. Values travel by field position, so the target
 * needs its fields in the same order as the source. contribute binds the three commands to buttons
 * and menu items, with UiErrors::guard around each run. None of them posts: after a paste or a cut
 * the row stays open for the user to post or cancel.
 */
#include "forms/master/MasterRecordCommands.h"

#include "features/MasterFormHost.h"
#include "forms/master/TfrmFormaMaestro.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/ui/TSpeedButton.h"
#include "platform/ui/UiErrors.h"
#include "session/TSessionContext.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTextEdit>

MasterRecordCommands::MasterRecordCommands(TfrmFormaMaestro& form) : m_form(form) {}

void MasterRecordCommands::contribute(MasterFormHost& host)
{
    const QString bar = QString::fromLatin1(MasterFormHost::kTopBar);
    // The second button is placed after the first, so the two are added in this order.
    TSpeedButton* copiar = host.addToolButton(QStringLiteral("SpeedButton2"), QStringLiteral("copiar"),
                                              QStringLiteral("Copiar Registro"),
                                              ItemPlace::after(bar, QStringLiteral("SpdBttnCorreo")));
    copiar->OnClick = [this] { UiErrors::guard([this] { copy(); }); };
    TSpeedButton* pegar = host.addToolButton(QStringLiteral("SpeedButton4"), QStringLiteral("pegar"),
                                             QStringLiteral("Pegar Registro"),
                                             ItemPlace::after(bar, QStringLiteral("SpeedButton2")));
    pegar->OnClick = [this] { UiErrors::guard([this] { paste(); }); };

    // Before the view switch of the edit menu.
    const ItemPlace inEdit = ItemPlace::before(QString::fromLatin1(MasterFormHost::kEditMenu), QStringLiteral("Tabla1"));
    QAction* cortar = host.addMenuItem(QStringLiteral("Cortar1"), QStringLiteral("Cortar Registro"), inEdit);
    cortar->setVisible(false);
    QObject* context = host.form();
    QObject::connect(cortar, &QAction::triggered, context, [this] { UiErrors::guard([this] { cut(); }); });
    QObject::connect(host.addMenuItem(QStringLiteral("Copiar1"), QStringLiteral("Copiar Registro"), inEdit),
                     &QAction::triggered, context, [this] { UiErrors::guard([this] { copy(); }); });
    QObject::connect(host.addMenuItem(QStringLiteral("Pegar1"), QStringLiteral("Pegar Registro"), inEdit),
                     &QAction::triggered, context, [this] { UiErrors::guard([this] { paste(); }); });
}

void MasterRecordCommands::copy()
{
    TClientDataSet* ds = m_form.requireMainDataSet();
    TSessionContext& s = sessionContext();
    QVariantList buffer;
    buffer.reserve(ds->fields().size());
    // Null values are stored too; leaving one out would shift the later values against their
    // fields.
    for (const TField* f : ds->fields())
        buffer << f->value();
    s.gVaRegistroCopiado = buffer;
    s.gBoCopyPaste = true;
}

void MasterRecordCommands::paste()
{
    TClientDataSet* ds = m_form.requireMainDataSet();
    const TSessionContext& s = sessionContext();
    // A record being typed is saved or discarded as the user says, or the paste waits.
    if (!m_form.resolvePendingChanges())
        return;
    // resolvePendingChanges looks at typed changes; a row opened with nothing typed can still be
    // in either state and is dropped here.
    if (ds->state() == TDataSetState::Edit || ds->state() == TDataSetState::Insert)
        ds->cancel();
    // Runs the form's before-insert guard, so without the insert permission the paste aborts here
    // with no field touched.
    ds->insert();
    const QVariantList buffer = s.gVaRegistroCopiado;
    const QVector<TField*> fields = ds->fields();
    // The audit names are tested first, so their copied values do not get in. With 3 values in the
    // buffer and 5 fields, fields 0 to 2 take theirs, and 3 and 4 stay as insert left them unless
    // they are audit fields. An empty buffer gives a row with the audit fields only.
    for (int i = 0; i < fields.size(); ++i) {
        TField* f = fields[i];
        const QString name = f->fieldName().trimmed().toUpper();
        try {
            if (name == QLatin1String("ACT_USUA"))
                f->setAsString(s.gStCodiUsua);
            else if (name == QLatin1String("ACT_HORA"))
                f->setAsDateTime(var::toDateTime(m_form.serverDateTime()));
            else if (name == QLatin1String("ACT_ESTA"))
                f->setAsString(QStringLiteral("A"));
            else if (i < buffer.size() && buffer[i].isValid())
                f->setValue(buffer[i]);
        } catch (const EAbort&) {
            // An abort ends the whole paste; without this catch ahead of the general one it would
            // pass for a refused value.
            throw;
        } catch (const std::exception&) {
            // A field that refuses its value stays empty; the others are still filled.
        }
    }
}

void MasterRecordCommands::cut()
{
    TClientDataSet* ds = m_form.requireMainDataSet();
    TSessionContext& s = sessionContext();
    // Passes the before-edit guard first, so without the edit permission neither the row nor the
    // buffer changes.
    ds->edit();
    QVariantList buffer;
    for (TField* f : ds->fields()) {
        buffer << f->value();
        try {
            f->setValue(var::null());
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception&) {
            // Read-only and calculated fields keep their value.
        }
    }
    // Stored only after the loop: an abort halfway leaves the earlier copy in the session.
    s.gVaRegistroCopiado = buffer;
    QWidget* focused = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focused))
        line->cut();
    else if (auto* text = qobject_cast<QTextEdit*>(focused))
        text->cut();
}
