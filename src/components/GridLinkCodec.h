#pragma once
// The parameter text of the grid's web links, encoded as the suite's web pages read it:
// the characters are reordered (the 1st goes to the last place, the 2nd to the first, the
// 3rd to the second-to-last, the 4th to the second, and so on), then each character code
// is raised by kOffset and written as three decimal digits. Decoding reads three digits
// at a time up to the first "~" and undoes both steps.
//
//     GridLinkCodec::encode("AB")  // "B" then "A": "203202" with an offset of 137
#include <QString>

class GridLinkCodec {
public:
    // Shared with the web pages that decode the text: never change it.
    static constexpr int kOffset = 137;
    // The highest character code that fits in three digits.
    static constexpr int kMaxCode = 999 - kOffset;

    // Characters above kMaxCode cannot travel and are sent as "?".
    static QString encode(const QString& text);
    // Digits that do not form a whole group of three at the end are ignored, as is a
    // group that does not give a character.
    static QString decode(const QString& encoded);

    // The reordering alone, and its inverse.
    static QString scramble(const QString& text);
    static QString unscramble(const QString& text);
};
