#pragma once
// Length-prefixed UTF-16 strings in the OLE layout, the text type of the module's plain entry
// points: a 32-bit byte count, the UTF-16 units, a NUL unit; the pointer handed around points
// at the first unit. A null pointer is an empty text.
//
//     char16_t* s = OleString::alloc(u"KBiZelcu", 8);   // byte count 16 before it
//     QString text = OleString::toQString(s);
//     OleString::free(s);
#include <QString>

#include <cstdint>

class OleString {
public:
    // Longest text in UTF-16 units whose byte count fits the 32-bit prefix.
    static constexpr std::uint32_t kMaxLength = 0x7FFFFFF0u / 2;

    // A new string of length units copied from text; null when out of memory or too long.
    static char16_t* alloc(const char16_t* text, std::uint32_t length);
    static char16_t* fromQString(const QString& text);
    static void free(char16_t* text);
    // Units of the text (byte count / 2); 0 for null.
    static std::uint32_t length(const char16_t* text);
    // The text, embedded NULs included.
    static QString toQString(const char16_t* text);
};
