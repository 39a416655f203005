#pragma once
// A line edit bound to a field: shows the field's display text, or its edit text while
// the dataset is editing or the edit has the focus; typing puts the dataset into edit
// (AutoEdit); the text is written to the field on Enter, on leaving the edit and on the
// dataset's update-data; Escape shows the field's value again.
#include "platform/ui/IDataAwareWidget.h"

#include <QLineEdit>

class TDBEdit : public QLineEdit, public IDataAwareWidget {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr);

    // The text; null when empty.
    QVariant value() const override;
    void setValue(const QVariant& value) override;

    // The data-aware read-only flag (see IDataAwareWidget); isReadOnly() tells what is shown.
    // A box that is read-only of its own (a name the form looks up) is left out of the Tab
    // order; a click still reaches it, to copy its text.
    bool readOnly() const { return IDataAwareWidget::readOnly(); }
    void setReadOnly(bool readOnly);

    std::function<void(TDBEdit*)> OnExit;
    std::function<void(TDBEdit*)> OnDblClick;

protected:
    void displayField(TField* field) override;
    void writeField(TField* field) override;
    void showReadOnly(bool readOnly) override;

    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void onTextEdited();

    bool m_showing = false;
};
