/*
 * Presents the appended segments as one stream by giving each its start offset; m_total is both
 * the size and the start of the next segment. readData() walks the list from pos() and fills the
 * buffer across segment borders.
 */
#include "docservice/SegmentDevice.h"

#include <QFileDevice>

#include <cstring>

SegmentDevice::SegmentDevice(QObject* parent) : QIODevice(parent) {}

void SegmentDevice::append(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    m_segments.append({bytes, nullptr, m_total, bytes.size()});
    m_total += bytes.size();
}

void SegmentDevice::append(QFileDevice* file)
{
    const qint64 n = file->size();
    if (n <= 0)
        return;
    m_segments.append({{}, file, m_total, n});
    m_total += n;
}

bool SegmentDevice::seek(qint64 pos)
{
    if (pos < 0 || pos > m_total)
        return false;
    return QIODevice::seek(pos);
}

// With segments of 10, 100 and 5 bytes, a read of 100 at position 50 takes 60 bytes from offset 40
// of the second and 5 from the third, returning 65. After a file error it returns the bytes
// already gathered, or -1 if there are none.
qint64 SegmentDevice::readData(char* data, qint64 maxSize)
{
    qint64 at = pos();
    qint64 done = 0;
    for (const Segment& s : m_segments) {
        if (done >= maxSize || at >= m_total)
            break;
        if (at >= s.start + s.size)
            continue;
        const qint64 within = at - s.start;
        const qint64 n = qMin(maxSize - done, s.size - within);
        if (s.file) {
            if (!s.file->seek(within))
                return done > 0 ? done : -1;
            const qint64 got = s.file->read(data + done, n);
            if (got <= 0)
                return done > 0 ? done : -1;
            done += got;
            at += got;
            // Going on after a short read would put the next segment's bytes where the rest of the
            // file belongs.
            if (got < n)
                break;
        } else {
            std::memcpy(data + done, s.bytes.constData() + within, size_t(n));
            done += n;
            at += n;
        }
    }
    return done;
}
