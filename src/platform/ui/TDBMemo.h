#pragma once
// A multi-line text bound to a field (memo or long text). Typing puts the dataset into
// edit; the text is written on leaving the memo and on the dataset's update-data; Enter
// starts a new line; Escape shows the field's value again.
#include "platform/ui/IDataAwareWidget.h"

#include <QPlainTextEdit>

class TDBMemo : public QPlainTextEdit, public IDataAwareWidget {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget* parent = nullptr);

    QVariant value() const override;
    void setValue(const QVariant& value) override;

    // The data-aware read-only flag (see IDataAwareWidget); isReadOnly() tells what is shown.
    bool readOnly() const { return IDataAwareWidget::readOnly(); }
    void setReadOnly(bool readOnly) { IDataAwareWidget::setReadOnly(readOnly); }

    // At most this many characters (0: no limit); taken from a text field's size.
    int maxLength() const { return m_maxLength; }

    std::function<void(TDBMemo*)> OnExit;

protected:
    void displayField(TField* field) override;
    void writeField(TField* field) override;
    void showReadOnly(bool readOnly) override;

    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void onTextChanged();

    bool m_showing = false;
    int m_maxLength = 0;
};
