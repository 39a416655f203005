/*
 * m_shownIndex is the selection that value and writeField read; the checked state of the buttons
 * follows it. Field values arrive through displayField and setItemIndex, which write nothing back.
 * A click arrives through onButtonClicked, which either stores the new index and writes it at once
 * or puts the old selection back.
 */
#include "platform/ui/TDBRadioGroup.h"

#include "platform/core/Variant.h"
#include "platform/db/TField.h"
#include "platform/ui/UiErrors.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QKeyEvent>
#include <QRadioButton>

TDBRadioGroup::TDBRadioGroup(QWidget* parent)
    : QGroupBox(parent), m_group(new QButtonGroup(this)), m_layout(new QGridLayout(this))
{
    connect(m_group, &QButtonGroup::idClicked, this, &TDBRadioGroup::onButtonClicked);
}

void TDBRadioGroup::setItems(const QStringList& items)
{
    m_values.setItems(items);
    rebuild();
}

void TDBRadioGroup::setValues(const QStringList& values)
{
    m_values.setValues(values);
    dataLink().refresh();
}

void TDBRadioGroup::setColumns(int columns)
{
    m_columns = qMax(1, columns);
    rebuild();
}

void TDBRadioGroup::rebuild()
{
    // Deleting a QRadioButton also takes it out of the button group and the layout.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    const QStringList& items = m_values.items();
    // Rounded up: 5 items in 2 columns need 3 rows, so item 3 lands in row 0 of column 1.
    const int rows = (int(items.size()) + m_columns - 1) / m_columns;
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items.at(i), this);
        m_group->addButton(b, i);
        // Filled column by column, as the suite's radio groups are.
        m_layout->addWidget(b, rows ? i % rows : 0, rows ? i / rows : 0);
        m_buttons << b;
    }
    // The new buttons start unchecked; the refresh then selects from the field again.
    m_shownIndex = -1;
    dataLink().refresh();
}

int TDBRadioGroup::itemIndex() const { return m_shownIndex; }

void TDBRadioGroup::setItemIndex(int index)
{
    if (index < -1 || index >= m_buttons.size())
        index = -1;
    m_shownIndex = index;
    // An exclusive group will not let its checked button be unchecked, so selecting none needs
    // exclusivity off for a moment.
    m_group->setExclusive(false);
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setChecked(i == index);
    m_group->setExclusive(true);
}

QVariant TDBRadioGroup::value() const
{
    return m_shownIndex < 0 ? var::null() : QVariant(m_values.valueAt(m_shownIndex));
}

void TDBRadioGroup::setValue(const QVariant& value)
{
    setItemIndex(var::isNullOrEmpty(value) ? -1 : m_values.indexOf(value.toString()));
}

void TDBRadioGroup::displayField(TField* field)
{
    setItemIndex(field && !field->isNull() ? m_values.indexOf(field->asString()) : -1);
}

void TDBRadioGroup::writeField(TField* field)
{
    if (m_shownIndex < 0)
        field->clear();
    else
        field->setAsString(m_values.valueAt(m_shownIndex));
}

void TDBRadioGroup::showReadOnly(bool) {}

void TDBRadioGroup::onButtonClicked(int index)
{
    if (index == m_shownIndex)
        return;
    // Qt has already checked the clicked button; m_shownIndex still holds the old one, which is
    // restored.
    if (!beginUserChange()) {
        setItemIndex(m_shownIndex);
        return;
    }
    // Set before updateRecord, because writeField takes the value from it.
    m_shownIndex = index;
    userChanged();
    if (!dataLink().updateRecord()) {
        dataLink().reset();
        return;
    }
    if (OnClick)
        UiErrors::guard([this] { OnClick(this); });
}

void TDBRadioGroup::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && dataLink().isModified()) {
        dataLink().reset();
        event->accept();
        return;
    }
    QGroupBox::keyPressEvent(event);
}
