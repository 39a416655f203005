/*
 * Allocates a single block for prefix, text and NUL, and hands out the address just past the
 * prefix. The other functions step back from that address, so free, length and toQString must only
 * be given pointers with this layout.
 */
#include "plugin/OleString.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kPrefix = sizeof(std::uint32_t);

} // namespace

char16_t* OleString::alloc(const char16_t* text, std::uint32_t length)
{
    if (length > kMaxLength || (length > 0 && !text))
        return nullptr;
    // For 3 units this is 6, and the block takes 4 + 6 + 2 = 12 bytes; the NUL is not counted in
    // the prefix.
    const std::uint32_t bytes = length * 2;
    // The prefix keeps the text 4-byte aligned, as OLE hosts expect.
    auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + bytes + sizeof(char16_t)));
    if (!block)
        return nullptr;
    std::memcpy(block, &bytes, kPrefix);
    auto* units = reinterpret_cast<char16_t*>(block + kPrefix);
    // An empty text may come with a null pointer, which memcpy must not receive.
    if (bytes)
        std::memcpy(units, text, bytes);
    units[length] = u'\0';
    return units;
}

char16_t* OleString::fromQString(const QString& text)
{
    return alloc(reinterpret_cast<const char16_t*>(text.utf16()), std::uint32_t(text.size()));
}

void OleString::free(char16_t* text)
{
    if (text)
        std::free(reinterpret_cast<unsigned char*>(text) - kPrefix);
}

std::uint32_t OleString::length(const char16_t* text)
{
    if (!text)
        return 0;
    std::uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const unsigned char*>(text) - kPrefix, kPrefix);
    return bytes / 2;
}

QString OleString::toQString(const char16_t* text)
{
    if (!text)
        return QString();
    return QString(reinterpret_cast<const QChar*>(text), qsizetype(length(text)));
}
