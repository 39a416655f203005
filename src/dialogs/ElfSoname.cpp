/*
 * Follows an ELF file from its header to the section headers, from there to the dynamic section
 * and its linked string table, and returns the name stored there. After the identification bytes,
 * Reader makes every access, checking bounds and decoding numbers in the file's own width and byte
 * order. Any failed read or check ends in an empty text.
 */
#include "dialogs/ElfSoname.h"

#include <QFile>

#include <cstring>

namespace {

constexpr quint32 kShtDynamic = 6;
constexpr quint64 kDtNull = 0;
constexpr quint64 kDtSoname = 14;
// A soname is a short file name; a longer "name" means a broken file.
constexpr qint64 kMaxName = 4096;

class Reader {
public:
    Reader(QFile& file, bool is64, bool bigEndian) : m_file(file), m_is64(is64), m_big(bigEndian) {}

    bool read(qint64 offset, void* out, qint64 size)
    {
        // Comparing size with the bytes left, not offset + size with the file size, avoids an
        // overflowing sum. Offsets come from unsigned file values, so one too large for qint64
        // arrives negative and is refused here.
        if (offset < 0 || size < 0 || offset > m_file.size() || size > m_file.size() - offset)
            return false;
        return m_file.seek(offset) && m_file.read(static_cast<char*>(out), size) == size;
    }
    bool u16(qint64 offset, quint64* v) { return number(offset, 2, v); }
    bool u32(qint64 offset, quint64* v) { return number(offset, 4, v); }
    // A word that is 4 bytes in 32-bit files and 8 in 64-bit ones.
    bool word(qint64 offset, quint64* v) { return number(offset, m_is64 ? 8 : 4, v); }
    bool is64() const { return m_is64; }

    QString name(qint64 offset)
    {
        QByteArray out;
        char chunk[256];
        // The name is gathered in chunks of up to 256 bytes until a zero byte turns up. Reaching
        // the end of the file or kMaxName bytes without one gives an empty text.
        while (out.size() < kMaxName) {
            const qint64 n = std::min<qint64>(sizeof chunk, m_file.size() - offset);
            if (n <= 0 || !read(offset, chunk, n))
                return QString();
            const void* end = std::memchr(chunk, 0, size_t(n));
            if (end) {
                out.append(chunk, static_cast<const char*>(end) - chunk);
                return QString::fromLocal8Bit(out);
            }
            out.append(chunk, n);
            offset += n;
        }
        return QString();
    }

private:
    bool number(qint64 offset, int size, quint64* v)
    {
        unsigned char b[8];
        if (!read(offset, b, size))
            return false;
        quint64 r = 0;
        // The least significant byte is taken first: bytes 01 02 give 0x0201 in a little-endian
        // file, while a big-endian one is indexed from the end and gives 0x0102.
        for (int i = 0; i < size; ++i)
            r |= quint64(b[m_big ? size - 1 - i : i]) << (8 * i);
        *v = r;
        return true;
    }

    QFile& m_file;
    bool m_is64;
    bool m_big;
};

} // namespace

QString ElfSoname::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    unsigned char ident[16];
    if (file.read(reinterpret_cast<char*>(ident), 16) != 16 || std::memcmp(ident, "\x7f" "ELF", 4) != 0)
        return QString();
    // Byte 4 is the class (1 for 32 bits, 2 for 64) and byte 5 the byte order (1 little, 2 big);
    // every later offset and number depends on both.
    if ((ident[4] != 1 && ident[4] != 2) || (ident[5] != 1 && ident[5] != 2))
        return QString();
    Reader r(file, ident[4] == 2, ident[5] == 2);

    quint64 shoff = 0, shentsize = 0, shnum = 0;
    const qint64 shoffAt = r.is64() ? 0x28 : 0x20;
    const qint64 shentAt = r.is64() ? 0x3A : 0x2E;
    if (!r.word(shoffAt, &shoff) || !r.u16(shentAt, &shentsize) || !r.u16(shentAt + 2, &shnum))
        return QString();
    // A larger entry is accepted because the walk steps by shentsize, but a smaller one would make
    // field reads run into the next header.
    const quint64 minEntry = r.is64() ? 64 : 40;
    if (shoff == 0 || shentsize < minEntry || shnum == 0)
        return QString();

    // Offsets of the fields of a section header.
    const qint64 linkAt = r.is64() ? 0x28 : 0x18;
    const qint64 offsetAt = r.is64() ? 0x18 : 0x10;
    const qint64 sizeAt = r.is64() ? 0x20 : 0x14;
    const qint64 dynEntry = r.is64() ? 16 : 8;

    for (quint64 i = 0; i < shnum; ++i) {
        const qint64 sh = qint64(shoff + i * shentsize);
        quint64 type = 0;
        if (!r.u32(sh + 4, &type))
            return QString();
        if (type != kShtDynamic)
            continue;
        quint64 link = 0, dynOffset = 0, dynSize = 0;
        if (!r.u32(sh + linkAt, &link) || !r.word(sh + offsetAt, &dynOffset) || !r.word(sh + sizeAt, &dynSize))
            return QString();
        // The link is the section index of the string table, so it must lie within the header
        // table.
        if (link >= shnum)
            return QString();
        const qint64 strSh = qint64(shoff + link * shentsize);
        quint64 strOffset = 0, strSize = 0;
        if (!r.word(strSh + offsetAt, &strOffset) || !r.word(strSh + sizeAt, &strSize))
            return QString();
        // A partial last entry is left out: with 16-byte entries and a size of 40, those at 0 and
        // 16 are read, and 32 is not because 48 exceeds 40.
        for (quint64 at = 0; at + quint64(dynEntry) <= dynSize; at += quint64(dynEntry)) {
            quint64 tag = 0, value = 0;
            if (!r.word(qint64(dynOffset + at), &tag) || !r.word(qint64(dynOffset + at) + dynEntry / 2, &value))
                return QString();
            if (tag == kDtNull)
                break;
            if (tag == kDtSoname)
                return value < strSize ? r.name(qint64(strOffset + value)) : QString();
        }
        return QString();
    }
    return QString();
}
