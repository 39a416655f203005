/*
 * Turns the picker keys pressed in a box into a click on its button, through an event filter that
 * bind() installs on the box.
 */
#include "platform/ui/PickerKey.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace {

class PickerKeyFilter : public QObject {
public:
    // The box is the parent, so the filter lives exactly as long as the box it watches.
    PickerKeyFilter(QWidget* box, QAbstractButton* picker) : QObject(box), m_picker(picker) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        if (!PickerKey::matches(key) || !m_picker || !m_picker->isEnabled() || m_picker->isHidden())
            return QObject::eventFilter(watched, event);
        // The key is the box's own: no shortcut of the window takes it.
        key->accept();
        // Qt sends ShortcutOverride before KeyPress; both are accepted, but clicking on the second
        // alone gives one click per press.
        if (event->type() == QEvent::KeyPress)
            m_picker->click();
        return true;
    }

private:
    // Becomes null if the button is destroyed before the box, and the keys then pass through.
    QPointer<QAbstractButton> m_picker;
};

} // namespace

QString PickerKey::keysText() { return QStringLiteral("F2 o Alt+Abajo"); }

bool PickerKey::matches(const QKeyEvent* event)
{
    // Arrow keys may carry the keypad flag, which would spoil the exact comparison with
    // AltModifier.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_F2)
        return mods == Qt::NoModifier;
    return event->key() == Qt::Key_Down && mods == Qt::AltModifier;
}

void PickerKey::bind(QWidget* box, QAbstractButton* picker)
{
    if (!box || !picker)
        return;
    box->installEventFilter(new PickerKeyFilter(box, picker));
    const QString hint = picker->toolTip().trimmed();
    box->setToolTip(hint.isEmpty() ? keysText() : hint + QStringLiteral(" (") + keysText() + QLatin1Char(')'));
}
