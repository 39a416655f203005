/*
 * Binds an entry to its control and builds the name under which the entry is listed.
 */
#include "translation/TKLngGdControlItem.h"

void TKLngGdControlItem::setControl(QObject* control)
{
    m_control = control;
    // A null control clears only the pointer; the owner and label taken from an earlier control
    // stay.
    if (!control)
        return;
    m_owner = control->parent();
    // A label set beforehand wins over the control's name.
    if (m_etiqueta.isEmpty())
        m_etiqueta = control->objectName();
}

QString TKLngGdControlItem::displayName() const
{
    if (!m_control)
        return QStringLiteral("Control %1").arg(index());
    if (m_etiqueta.trimmed().isEmpty())
        return m_control->objectName();
    return QStringLiteral("%1 (%2)").arg(m_etiqueta, m_control->objectName());
}

void TKLngGdControlItem::assign(const TKLngCollectionItem& source)
{
    if (const auto* other = dynamic_cast<const TKLngGdControlItem*>(&source)) {
        m_control = other->m_control;
        return;
    }
    TKLngCollectionItem::assign(source);
}
