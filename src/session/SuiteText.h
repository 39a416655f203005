#pragma once
// Text helpers with the suite's meaning of "blank": trimming removes every character up to
// and including the space (blanks and control characters), not Unicode white space.
#include <QString>

namespace suitetext {

inline bool isBlankOrControl(QChar c) { return c.unicode() <= 0x20; }

// Removes blanks and control characters at both ends.
QString trim(const QString& text);

} // namespace suitetext
