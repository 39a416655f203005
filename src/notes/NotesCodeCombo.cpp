/*
 * Keeps a drop-down list and a code field in step. displayField selects the item of the field's
 * code and writeField stores the selected code, while onActivated takes the user's choice and has
 * the data link update the record. Selection changes made by the class itself set m_showing,
 * during which onActivated does nothing.
 */
#include "notes/NotesCodeCombo.h"

#include "platform/core/Variant.h"
#include "platform/db/TField.h"

NotesCodeCombo::NotesCodeCombo(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    connect(this, &QComboBox::activated, this, &NotesCodeCombo::onActivated);
}

void NotesCodeCombo::clearCodes()
{
    m_showing = true;
    clear();
    m_showing = false;
    dataLink().refresh();
}

void NotesCodeCombo::addCode(const QString& text, const QString& code, const QIcon& icon)
{
    m_showing = true;
    addItem(icon, text, code);
    // Qt selects the first item added to an empty combo, so the selection is cleared before the
    // link is refreshed.
    setCurrentIndex(-1);
    m_showing = false;
    dataLink().refresh();
}

QString NotesCodeCombo::codeAt(int index) const
{
    return itemData(index).toString();
}

int NotesCodeCombo::indexOfCode(const QString& code) const
{
    // Both sides are trimmed, so a padded "1  " finds item "1"; among duplicates the first wins,
    // and case matters.
    const QString wanted = code.trimmed();
    for (int i = 0; i < count(); ++i)
        if (codeAt(i).trimmed() == wanted)
            return i;
    return -1;
}

void NotesCodeCombo::selectCode(const QString& code)
{
    m_showing = true;
    setCurrentIndex(indexOfCode(code));
    m_showing = false;
}

QVariant NotesCodeCombo::value() const
{
    return currentIndex() < 0 ? var::null() : QVariant(codeAt(currentIndex()));
}

void NotesCodeCombo::setValue(const QVariant& value)
{
    m_showing = true;
    setCurrentIndex(var::isNullOrEmpty(value) ? -1 : indexOfCode(var::toString(value)));
    m_showing = false;
}

void NotesCodeCombo::displayField(TField* field)
{
    if (!field || field->isNull())
        setValue(var::null());
    else
        setValue(field->asString());
}

void NotesCodeCombo::writeField(TField* field)
{
    field->setValue(value());
}

// The window enables and disables the combo itself (alert controls).
void NotesCodeCombo::showReadOnly(bool) {}

void NotesCodeCombo::onActivated(int index)
{
    if (m_showing)
        return;
    Q_UNUSED(index);
    if (!beginUserChange()) {
        dataLink().reset();
        return;
    }
    userChanged();
    if (!dataLink().updateRecord())
        dataLink().reset();
}
