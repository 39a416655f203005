/*
 * Maps a field's value to one of three check states and back through m_values, which is also told
 * whether the field is boolean. A click runs in a fixed order: enter edit, change the state, mark
 * the change, write it, then call OnClick. Changes of the dataset come back through
 * displayField(), which shows grey when there is no field.
 */
#include "platform/ui/TDBCheckBox.h"

#include "platform/core/Variant.h"
#include "platform/db/TField.h"
#include "platform/ui/UiErrors.h"

#include <QKeyEvent>

TDBCheckBox::TDBCheckBox(QWidget* parent) : QCheckBox(parent)
{
    // Grey stands for null, so it must be showable even while m_allowGrayed keeps clicks from
    // reaching it.
    setTristate(true);
    setCheckState(Qt::PartiallyChecked);
}

void TDBCheckBox::setValueChecked(const QString& v)
{
    m_values.setValueChecked(v);
    dataLink().refresh();
}

void TDBCheckBox::setValueUnchecked(const QString& v)
{
    m_values.setValueUnchecked(v);
    dataLink().refresh();
}

bool TDBCheckBox::booleanField() const
{
    TField* f = field();
    return f && f->dataType() == FieldType::Boolean;
}

QVariant TDBCheckBox::value() const { return m_values.valueFor(checkState(), booleanField()); }

void TDBCheckBox::setValue(const QVariant& value) { setCheckState(m_values.stateOf(value, booleanField())); }

void TDBCheckBox::displayField(TField* field)
{
    if (!field) {
        setCheckState(Qt::PartiallyChecked);
        return;
    }
    setCheckState(m_values.stateOf(field->isNull() ? var::null() : field->value(), booleanField()));
}

void TDBCheckBox::writeField(TField* field)
{
    const QVariant v = value();
    if (var::isNull(v))
        field->clear();
    else
        field->setValue(v);
}

void TDBCheckBox::showReadOnly(bool) {}

void TDBCheckBox::nextCheckState()
{
    if (!beginUserChange())
        return;
    // With m_allowGrayed the cycle is unchecked, grey, checked, unchecked. Without it, a grey box
    // still goes to checked and then never returns to grey by clicking.
    switch (checkState()) {
    case Qt::Unchecked:
        setCheckState(m_allowGrayed ? Qt::PartiallyChecked : Qt::Checked);
        break;
    case Qt::Checked:
        setCheckState(Qt::Unchecked);
        break;
    case Qt::PartiallyChecked:
        setCheckState(Qt::Checked);
        break;
    }
    userChanged();
    // A refused write shows the field's value again, and OnClick does not run.
    if (!dataLink().updateRecord()) {
        dataLink().reset();
        return;
    }
    if (OnClick)
        UiErrors::guard([this] { OnClick(this); });
}

void TDBCheckBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && dataLink().isModified()) {
        dataLink().reset();
        event->accept();
        return;
    }
    QCheckBox::keyPressEvent(event);
}

void TDBCheckBox::focusOutEvent(QFocusEvent* event)
{
    QCheckBox::focusOutEvent(event);
    dataLink().updateRecord();
}
