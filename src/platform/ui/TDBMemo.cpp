/*
 * Text moves both ways between field and editor. displayField sets the length limit and passes the
 * field's text to setValue, which loads it with m_showing raised so that onTextChanged ignores it.
 * User changes are asked for through beginUserChange before the text alters, and onTextChanged
 * then trims them and reports them with userChanged. Leaving the memo runs updateRecord, and
 * OnExit follows only if that succeeds.
 */
#include "platform/ui/TDBMemo.h"

#include "platform/core/Variant.h"
#include "platform/db/TField.h"
#include "platform/ui/KeyKinds.h"
#include "platform/ui/UiErrors.h"

#include <QApplication>

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &TDBMemo::onTextChanged);
    showReadOnly(true);
}

QVariant TDBMemo::value() const
{
    const QString t = toPlainText();
    return t.isEmpty() ? var::null() : QVariant(t);
}

void TDBMemo::setValue(const QVariant& value)
{
    const QString text = var::isNullOrEmpty(value) ? QString() : value.toString();
    // setPlainText drops the caret position and undo history, so equal text is left untouched.
    if (text == toPlainText())
        return;
    m_showing = true;
    setPlainText(text);
    m_showing = false;
}

void TDBMemo::displayField(TField* field)
{
    // Only text fields that are not memos get a limit; it is set before setValue loads the new
    // text.
    m_maxLength = field && field->dataType() != FieldType::Memo && field->dataType() != FieldType::WideMemo
                          && isTextType(field->dataType())
                      ? field->size()
                      : 0;
    setValue(field ? QVariant(field->asString()) : var::null());
}

void TDBMemo::writeField(TField* field) { field->setAsString(toPlainText()); }

void TDBMemo::showReadOnly(bool readOnly) { QPlainTextEdit::setReadOnly(readOnly); }

void TDBMemo::onTextChanged()
{
    if (m_showing)
        return;
    // With a limit of 5, "abcdefg" and the caret at 7 become "abcde" and 5; m_showing stops the
    // replacement from re-entering here.
    if (m_maxLength > 0 && toPlainText().size() > m_maxLength) {
        m_showing = true;
        QTextCursor c = textCursor();
        const int pos = c.position();
        setPlainText(toPlainText().left(m_maxLength));
        c = textCursor();
        c.setPosition(qMin(pos, m_maxLength));
        setTextCursor(c);
        m_showing = false;
    }
    // Catches changes that bypassed the key and paste checks, such as a cut from the context menu.
    if (!dataLink().editing() && !beginUserChange()) {
        dataLink().reset();
        return;
    }
    userChanged();
}

void TDBMemo::insertFromMimeData(const QMimeData* source)
{
    if (beginUserChange())
        QPlainTextEdit::insertFromMimeData(source);
}

void TDBMemo::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && dataLink().isModified()) {
        dataLink().reset();
        event->accept();
        return;
    }
    if ((keykinds::changesText(event) || keykinds::isEnter(event)) && !beginUserChange()) {
        if (!isReadOnly())
            QApplication::beep();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TDBMemo::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    // A failed write takes the focus back, after this focus change has been handled.
    if (!dataLink().updateRecord()) {
        UiErrors::later(this, [this] { setFocus(); });
        return;
    }
    if (OnExit)
        UiErrors::guard([this] { OnExit(this); });
}
