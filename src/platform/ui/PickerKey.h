#pragma once
// The keyboard's way to a picker button (a lookup, a calendar, the division picker): F2 or
// Alt+Down in the box the picker fills clicks the button, as a click with the mouse would,
// and the box's hint names the keys.
//
//     PickerKey::bind(codeEdit, lookupButton);   // codeEdit's hint: "Lupa (F2 o Alt+Abajo)"
#include <QString>

class QAbstractButton;
class QKeyEvent;
class QWidget;

namespace PickerKey {

// The keys as the hints name them.
QString keysText();
// True for F2 or Alt+Down (keypad or not), without other modifiers.
bool matches(const QKeyEvent* event);
// F2 or Alt+Down in box clicks picker while the picker is enabled and not hidden; the box's
// hint becomes the picker's hint followed by the keys. Several boxes may share a picker.
void bind(QWidget* box, QAbstractButton* picker);

} // namespace PickerKey
