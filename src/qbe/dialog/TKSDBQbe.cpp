/*
 * Carries one click from the button to the reopened dataset. execute() prepares the query, copies
 * its state and the button's options into a QbeDialogArgs and, once the dialog is accepted, stores
 * descriptors and filters back in the query before running the condition, so the next click starts
 * from them.
 */
#include "qbe/dialog/TKSDBQbe.h"

#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/TComponent.h"
#include "qbe/builder/QbeConditionText.h"
#include "qbe/dialog/TKQBE.h"

TKSDBQbe::TKSDBQbe(QWidget* parent) : TSpeedButton(parent)
{
    setFixedSize(28, 28);
    setFlat(true);
    loadGlyph(QStringLiteral("QBE"), 2);
    setHint(QStringLiteral("Query By Example"));
    connect(this, &QToolButton::clicked, this, &TKSDBQbe::onClicked);
}

// The tag is set both on the query, which tag() reads, and on the component; the two must change
// together.
void TKSDBQbe::setTag(int tag)
{
    m_query.setTag(tag);
    component::setTag(this, tag);
}

QWidget* TKSDBQbe::ownerForm() const
{
    if (m_ownerForm)
        return m_ownerForm;
    // Qt's own classes all begin with Q; the forms of the suite are classes of their own.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        // A class without its own Q_OBJECT reports the name of its Qt base here and is passed over
        // too.
        if (!QByteArray(w->metaObject()->className()).startsWith('Q'))
            return w;
        if (w->isWindow())
            return w;
    }
    return window();
}

bool TKSDBQbe::execute()
{
    if (OnBeforeQuery && !OnBeforeQuery())
        return false;
    m_query.prepare();
    QbeDialogArgs args;
    args.opensWhere = m_query.opensWhere();
    args.descriptors = m_query.buildDescriptors();
    args.readsEmployees = m_query.statement().readsEmployees();
    args.readsContracts = m_query.statement().readsContracts();
    args.dateFormat = m_query.formatoFecha();
    args.askAll = m_pregTodo;
    args.restricted = m_restingir;
    args.allowFilters = m_permiteFiltro;
    // Needs the descriptors built above.
    args.prefix = QbeConditionText::prefixFor(m_query.statement(), args.descriptors);
    args.filters = m_query.extraFilters();
    if (!FboGn_LlamarQBE(ownerForm(), args))
        return false;
    // Reached only on acceptance: a cancelled dialog leaves the remembered conditions untouched.
    m_query.setDescriptors(args.descriptors);
    m_query.setExtraFilters(args.filters);
    m_query.run(args.condition);
    return true;
}

void TKSDBQbe::onClicked()
{
    try {
        execute();
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        DialogService::instance().messageBox(QStringLiteral("Query By Example"), e.message(), MsgIcon::Error,
                                             MsgButtons::Ok);
    }
}
