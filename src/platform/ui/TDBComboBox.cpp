/*
 * Shows a field's text in a combo box and passes the user's changes to the data link. Typed text
 * is only marked as modified and waits for Enter, loss of focus or the dataset's request, while
 * activating an item calls updateRecord() at once. Code that fills or sets the combo raises
 * m_showing, so that the change handlers ignore it. Keys, wheel and popup are checked for
 * permission before Qt acts on them.
 */
#include "platform/ui/TDBComboBox.h"

#include "platform/core/Variant.h"
#include "platform/db/TField.h"
#include "platform/ui/KeyKinds.h"
#include "platform/ui/UiErrors.h"

#include <QApplication>
#include <QLineEdit>

TDBComboBox::TDBComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::activated, this, &TDBComboBox::onActivated);
    connect(lineEdit(), &QLineEdit::textEdited, this, &TDBComboBox::onTextEdited);
}

void TDBComboBox::setStyle(Style style)
{
    if (style == m_style)
        return;
    m_style = style;
    // Leaving DropDown destroys the line edit and returning creates a new one, so the insert
    // policy and the connection made in the constructor have to be set up again.
    setEditable(style == Style::DropDown);
    if (lineEdit()) {
        setInsertPolicy(QComboBox::NoInsert);
        connect(lineEdit(), &QLineEdit::textEdited, this, &TDBComboBox::onTextEdited);
    }
    // Besides the text, this gives a newly created line edit its read-only state. It also drops a
    // change not yet written.
    dataLink().refresh();
}

QStringList TDBComboBox::items() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << itemText(i);
    return out;
}

void TDBComboBox::setItems(const QStringList& items)
{
    m_showing = true;
    clear();
    addItems(items);
    m_showing = false;
    // Refilling the list loses the selection, so the field's text is looked up again among the new
    // items.
    dataLink().refresh();
}

QVariant TDBComboBox::value() const
{
    const QString t = m_style == Style::DropDownList ? (currentIndex() < 0 ? QString() : itemText(currentIndex()))
                                                     : currentText();
    return t.isEmpty() ? var::null() : QVariant(t);
}

void TDBComboBox::showText(const QString& text)
{
    m_showing = true;
    // The match is on the whole text and case-sensitive. With items "A" and "B", the text "C"
    // gives -1: DropDown then shows "C" as free text, DropDownList shows no selection.
    const int index = text.isEmpty() ? -1 : findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (index != currentIndex())
        setCurrentIndex(index);
    if (m_style == Style::DropDown && currentText() != text)
        setEditText(text);
    m_showing = false;
}

void TDBComboBox::setValue(const QVariant& value) { showText(var::isNullOrEmpty(value) ? QString() : value.toString()); }

void TDBComboBox::displayField(TField* field) { showText(field ? field->text() : QString()); }

void TDBComboBox::writeField(TField* field)
{
    const QVariant v = value();
    field->setText(var::isNull(v) ? QString() : v.toString());
}

void TDBComboBox::showReadOnly(bool readOnly)
{
    m_readOnlyShown = readOnly;
    if (lineEdit())
        lineEdit()->setReadOnly(readOnly);
}

void TDBComboBox::onActivated(int index)
{
    if (m_showing)
        return;
    if (!beginUserChange()) {
        dataLink().reset();
        return;
    }
    Q_UNUSED(index);
    userChanged();
    // A refused item is given up at once, unlike refused typed text, which stays in the box to be
    // corrected.
    if (!dataLink().updateRecord())
        dataLink().reset();
}

void TDBComboBox::onTextEdited()
{
    if (m_showing)
        return;
    if (!dataLink().editing() && !beginUserChange()) {
        dataLink().reset();
        return;
    }
    userChanged();
}

void TDBComboBox::showPopup()
{
    // A list that cannot change the field does not open.
    if (!canEdit())
        return;
    QComboBox::showPopup();
}

void TDBComboBox::wheelEvent(QWheelEvent* event)
{
    // Turning the wheel over a closed combo would pick another item.
    if (!canEdit())
        return;
    QComboBox::wheelEvent(event);
}

void TDBComboBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && dataLink().isModified()) {
        dataLink().reset();
        if (lineEdit())
            lineEdit()->selectAll();
        event->accept();
        return;
    }
    if (keykinds::isEnter(event)) {
        dataLink().updateRecord();
        // Ignoring the event lets Enter travel on to the parent, so a dialog's default button can
        // still react.
        event->ignore();
        return;
    }
    const bool moves = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down || event->key() == Qt::Key_PageUp
                       || event->key() == Qt::Key_PageDown || event->key() == Qt::Key_Home || event->key() == Qt::Key_End;
    // In a DropDownList these keys pick another item, so the dataset has to be in edit before Qt
    // handles them.
    const bool changes = keykinds::changesText(event) || (moves && m_style == Style::DropDownList);
    if (changes && !beginUserChange()) {
        if (!m_readOnlyShown)
            QApplication::beep();
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TDBComboBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    if (!dataLink().updateRecord()) {
        // The text is still pending, so the focus is asked back, through UiErrors::later and not
        // from inside the focus event. OnExit does not run for a refused exit.
        UiErrors::later(this, [this] { setFocus(); });
        return;
    }
    if (OnExit)
        UiErrors::guard([this] { OnExit(this); });
}
