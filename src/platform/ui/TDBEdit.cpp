#include "platform/ui/TDBEdit.h"

#include "platform/core/Variant.h"
#include "platform/db/TField.h"
#include "platform/ui/FieldInput.h"
#include "platform/ui/KeyKinds.h"
#include "platform/ui/UiErrors.h"

#include <QApplication>

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, &TDBEdit::onTextEdited);
    showReadOnly(true);
}

QVariant TDBEdit::value() const
{
    const QString shown = FieldInput::text(this);
    return shown.isEmpty() ? var::null() : QVariant(shown);
}

void TDBEdit::setValue(const QVariant& value)
{
    m_showing = true;
    setText(var::isNullOrEmpty(value) ? QString() : value.toString());
    m_showing = false;
}

void TDBEdit::setReadOnly(bool readOnly)
{
    IDataAwareWidget::setReadOnly(readOnly);
    setFocusPolicy(readOnly ? Qt::ClickFocus : Qt::StrongFocus);
}

void TDBEdit::displayField(TField* field)
{
    m_showing = true;
    // Setting the maximum length sets the text again, losing the selection: only on change.
    auto limit = [this](int n) {
        if (maxLength() != n)
            setMaxLength(n);
    };
    if (!field) {
        FieldInput::apply(this, nullptr);
        limit(32767);
        setText(QString());
    } else {
        const bool textual = isTextType(field->dataType());
        FieldInput::apply(this, field);
        limit(textual && field->size() > 0 ? field->size() : 32767);
        setAlignment(isIntegerType(field->dataType()) || isFloatType(field->dataType()) ? Qt::AlignRight | Qt::AlignVCenter
                                                                                         : Qt::AlignLeft | Qt::AlignVCenter);
        // The same text again keeps the selection and the cursor (entering edit re-shows it).
        const QString shown = hasFocus() || dataLink().editing() ? field->text() : field->displayText();
        if (shown != text())
            setText(shown);
    }
    m_showing = false;
}

void TDBEdit::writeField(TField* field)
{
    // Its messages name the field as the box is captioned on the form.
    const TField::CaptionScope named(field, FieldInput::caption(this));
    field->setText(FieldInput::text(this));
}

void TDBEdit::showReadOnly(bool readOnly) { QLineEdit::setReadOnly(readOnly); }

void TDBEdit::onTextEdited()
{
    if (m_showing)
        return;
    // Text that arrived without a key press (a drop, the context menu) still needs edit.
    if (!dataLink().editing() && !beginUserChange()) {
        dataLink().reset();
        return;
    }
    userChanged();
}

void TDBEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && dataLink().isModified()) {
        dataLink().reset();
        selectAll();
        event->accept();
        return;
    }
    if (keykinds::isEnter(event)) {
        if (dataLink().updateRecord())
            selectAll();
        event->ignore(); // the dialog's default button still gets Enter
        return;
    }
    if (keykinds::changesText(event) && !beginUserChange()) {
        if (!isReadOnly())
            QApplication::beep();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TDBEdit::focusInEvent(QFocusEvent* event)
{
    // The edit text (unformatted) replaces the display text while the edit has the focus.
    if (!dataLink().isModified())
        displayField(field());
    QLineEdit::focusInEvent(event);
}

void TDBEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (!dataLink().updateRecord()) {
        UiErrors::later(this, [this] {
            setFocus();
            selectAll();
        });
        return;
    }
    if (!dataLink().isModified())
        displayField(field());
    if (OnExit)
        UiErrors::guard([this] { OnExit(this); });
}

void TDBEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    if (OnDblClick)
        UiErrors::guard([this] { OnDblClick(this); });
}
