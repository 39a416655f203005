/*
 * Appends encoded CBOR items one after another to a byte array that the caller owns and that must
 * outlive the writer. An append makes room with grow and fills it through the pointer it gets
 * back. Start and end calls bracket the containers, and a small stack remembers which open ones
 * need a break byte. Items are not counted, so a definite container must be given exactly the
 * number announced.
 */
#pragma once
// Writes CBOR items straight into a byte array, each in its shortest form (the same bytes
// QCborStreamWriter writes), without a device between: a data packet of millions of values
// is encoded at the speed of the copy. Text is converted from UTF-16 in place; a lone
// surrogate becomes U+FFFD.
//
//     QByteArray out;
//     CborWriter w(&out);
//     w.startArray(2);
//     w.append(qint64(1));
//     w.append(u"two");
//     w.endArray();
//
// Definite containers need no end mark; endArray()/endMap() close an indefinite one with
// its break byte, so every start has its end as with QCborStreamWriter.
#include <QByteArray>
#include <QtCborCommon>
#include <QStringView>
#include <QVarLengthArray>

#include <cstring>

class CborWriter {
public:
    explicit CborWriter(QByteArray* out) : m_out(out) {}

    void append(qint64 v)
    {
        // CBOR stores a negative v as -1 - v, which is the complement of its bits: -500 gives 499
        // and the bytes 39 01 F3. Working on the unsigned value covers the smallest qint64 without
        // overflow.
        if (v < 0)
            head(1, ~quint64(v));
        else
            head(0, quint64(v));
    }
    void append(quint64 v) { head(0, v); }
    void append(bool b) { put(b ? 0xf5 : 0xf4); }
    void append(QCborTag tag) { head(6, quint64(tag)); }
    void appendNull() { put(0xf6); }
    void appendUndefined() { put(0xf7); }
    void append(float f)
    {
        // The bits are copied unchanged and the width follows the argument's type; no value is
        // narrowed.
        quint32 bits;
        std::memcpy(&bits, &f, sizeof bits);
        char* p = grow(5);
        p[0] = char(0xfa);
        bigEndian(p + 1, bits, 4);
    }
    void append(double d)
    {
        quint64 bits;
        std::memcpy(&bits, &d, sizeof bits);
        char* p = grow(9);
        p[0] = char(0xfb);
        bigEndian(p + 1, bits, 8);
    }
    void append(const QByteArray& bytes)
    {
        head(2, quint64(bytes.size()));
        if (!bytes.isEmpty())
            std::memcpy(grow(bytes.size()), bytes.constData(), size_t(bytes.size()));
    }
    void append(QStringView text);
    // UTF-8 already encoded.
    void appendTextString(const char* utf8, qsizetype len)
    {
        head(3, quint64(len));
        if (len > 0)
            std::memcpy(grow(len), utf8, size_t(len));
    }

    void startArray(quint64 count) { open(4, count); }
    void startArray() { openIndefinite(0x9f); }
    bool endArray() { return close(); }
    // count is the number of key and value pairs: startMap(2) is followed by four items.
    void startMap(quint64 count) { open(5, count); }
    void startMap() { openIndefinite(0xbf); }
    bool endMap() { return close(); }

private:
    // Room for n more bytes at the end; the array's size includes them.
    char* grow(qsizetype n)
    {
        // Capacity at least doubles when it runs out, so many small appends cause few copies. The
        // new bytes are uninitialised and the caller must fill all n; the pointer holds only until
        // the next grow, which may move the array.
        const qsizetype old = m_out->size();
        const qsizetype need = old + n;
        if (need > m_out->capacity())
            m_out->reserve(qMax(need, m_out->capacity() * 2));
        m_out->resize(need);
        return m_out->data() + old;
    }
    void put(int byte) { *grow(1) = char(byte); }
    static void bigEndian(char* p, quint64 v, int bytes)
    {
        for (int i = bytes - 1; i >= 0; --i) {
            p[i] = char(v & 0xff);
            v >>= 8;
        }
    }
    // A value below 24 fits in the first byte; otherwise 1, 2, 4 or 8 bytes follow it. So 23 takes
    // 1 byte, 24 takes 2 and 500 takes 3.
    static int headSize(quint64 v) { return v < 24 ? 1 : v < 0x100 ? 2 : v < 0x10000 ? 3 : v < 0x100000000ull ? 5 : 9; }
    static void writeHead(char* p, int major, quint64 v, int size)
    {
        // The top three bits hold the major type, the low five the value itself or 24 to 27 for
        // the number of bytes that follow: 500 with major type 0 gives 19 01 F4.
        const int m = major << 5;
        switch (size) {
        case 1: p[0] = char(m | int(v)); return;
        case 2: p[0] = char(m | 24); break;
        case 3: p[0] = char(m | 25); break;
        case 5: p[0] = char(m | 26); break;
        default: p[0] = char(m | 27); break;
        }
        bigEndian(p + 1, v, size - 1);
    }
    void head(int major, quint64 v)
    {
        const int size = headSize(v);
        writeHead(grow(size), major, v, size);
    }
    void open(int major, quint64 count)
    {
        head(major, count);
        m_indefinite.append(false);
    }
    void openIndefinite(int byte)
    {
        put(byte);
        m_indefinite.append(true);
    }
    bool close()
    {
        // An end without a start writes nothing and returns false.
        if (m_indefinite.isEmpty())
            return false;
        const bool indefinite = m_indefinite.last();
        m_indefinite.removeLast();
        if (indefinite)
            put(0xff);
        return true;
    }

    QByteArray* m_out;
    // One entry per open container, innermost last; true when it needs a break byte.
    QVarLengthArray<bool, 16> m_indefinite;
};

// Works in two passes, because the head stands before the text and its own size depends on the
// UTF-8 length. Both passes must classify each code unit alike, or the text would not match the
// room made for it.
inline void CborWriter::append(QStringView text)
{
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    qsizetype len = 0;
    bool ascii = true;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c < 0x80) {
            ++len;
            continue;
        }
        ascii = false;
        if (c < 0x800)
            len += 2;
        else if (c >= 0xd800 && c < 0xdc00 && i + 1 < n && s[i + 1] >= 0xdc00 && s[i + 1] < 0xe000) {
            len += 4;
            ++i;
        } else
            len += 3;
    }
    const int hs = headSize(quint64(len));
    char* p = grow(hs + len);
    writeHead(p, 3, quint64(len), hs);
    p += hs;
    if (ascii) {
        for (qsizetype i = 0; i < n; ++i)
            p[i] = char(s[i]);
        return;
    }
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = s[i];
        if (c < 0x80) {
            *p++ = char(c);
        } else if (c < 0x800) {
            *p++ = char(0xc0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3f));
        } else {
            // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F
            // 98 80. A half without its partner becomes U+FFFD, whose three bytes the first pass
            // has counted.
            if (c >= 0xd800 && c < 0xe000) {
                if (c < 0xdc00 && i + 1 < n && s[i + 1] >= 0xdc00 && s[i + 1] < 0xe000) {
                    c = 0x10000 + ((c - 0xd800) << 10) + (char32_t(s[i + 1]) - 0xdc00);
                    ++i;
                    *p++ = char(0xf0 | (c >> 18));
                    *p++ = char(0x80 | ((c >> 12) & 0x3f));
                    *p++ = char(0x80 | ((c >> 6) & 0x3f));
                    *p++ = char(0x80 | (c & 0x3f));
                    continue;
                }
                c = 0xfffd;
            }
            *p++ = char(0xe0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3f));
            *p++ = char(0x80 | (c & 0x3f));
        }
    }
}
