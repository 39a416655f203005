/*
 * Supplies the default parts of the widget contract: the null test, showing and writing a field,
 * and reporting a user's change.
 */
#include "platform/ui/IDataAwareWidget.h"

#include "platform/core/Variant.h"
#include "platform/db/TField.h"

IDataAwareWidget::IDataAwareWidget() : m_link(this) {}

IDataAwareWidget::~IDataAwareWidget() = default;

bool IDataAwareWidget::valueIsNull() const { return var::isNullOrEmpty(value()); }

void IDataAwareWidget::displayField(TField* field) { setValue(field ? field->value() : var::null()); }

void IDataAwareWidget::writeField(TField* field) { field->setValue(value()); }

void IDataAwareWidget::userChanged()
{
    // Marked before the listener runs, so OnChange finds the link already modified.
    m_link.markModified();
    if (OnChange)
        OnChange(this);
}
