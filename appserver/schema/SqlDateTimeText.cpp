/*
 * Turns wall-clock milliseconds into fixed-width SQL text and back, with wallclock supplying the
 * calendar arithmetic. Writing fills preallocated strings digit by digit, and fromWall extends the
 * date that dateFromWall made. Reading checks digits and separators at fixed offsets and gives up
 * with nullopt at the first mismatch, so no partial result comes out.
 */
#include "appserver/schema/SqlDateTimeText.h"

#include "platform/core/WallClock.h"

namespace sqltime {
namespace {

// Needs a value in 0..99: a larger one would give a character that is not a digit. The pointer
// moves on by two, so calls chain.
void put2(QChar*& p, int v)
{
    *p++ = QChar(u'0' + v / 10);
    *p++ = QChar(u'0' + v % 10);
}

// Reads exactly n digits at text[pos]; -1 when any is not a digit.
int digits(QStringView text, qsizetype pos, int n)
{
    if (pos + n > text.size())
        return -1;
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = text[pos + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

} // namespace

QString dateFromWall(qint64 wall)
{
    const QDate d = wallclock::toDate(wall);
    QString s(10, Qt::Uninitialized);
    QChar* p = s.data();
    const int y = d.year();
    // Four digits hold only the years 0..9999. For others Qt's own result is returned, and
    // fromWall takes a length other than 10 as the sign to add no time.
    if (y < 0 || y > 9999)
        return d.toString(Qt::ISODate);
    put2(p, y / 100);
    put2(p, y % 100);
    *p++ = u'-';
    put2(p, d.month());
    *p++ = u'-';
    put2(p, d.day());
    return s;
}

QString fromWall(qint64 wall)
{
    QString s = dateFromWall(wall);
    if (s.size() != 10)
        return s;
    const QTime t = wallclock::toTime(wall);
    // Ten date characters plus 13 for the time. The pointer is taken after the resize, which may
    // move the buffer.
    s.resize(23);
    QChar* p = s.data() + 10;
    *p++ = u' ';
    put2(p, t.hour());
    *p++ = u':';
    put2(p, t.minute());
    *p++ = u':';
    put2(p, t.second());
    *p++ = u'.';
    const int ms = t.msec();
    *p++ = QChar(u'0' + ms / 100);
    put2(p, ms % 100);
    return s;
}

std::optional<qint64> toWall(QStringView text)
{
    const int y = digits(text, 0, 4);
    const int mo = digits(text, 5, 2);
    const int d = digits(text, 8, 2);
    // The digit checks come first: d >= 0 proves that there are at least 10 characters, so text[4]
    // and text[7] exist.
    if (y < 0 || mo < 0 || d < 0 || text[4] != u'-' || text[7] != u'-')
        return std::nullopt;
    const QDate date(y, mo, d);
    if (!date.isValid())
        return std::nullopt;
    int h = 0, mi = 0, s = 0, ms = 0;
    qsizetype pos = 10;
    if (text.size() > pos) {
        if (text[pos] != u' ' && text[pos] != u'T')
            return std::nullopt;
        h = digits(text, pos + 1, 2);
        mi = digits(text, pos + 4, 2);
        if (h < 0 || mi < 0 || text[pos + 3] != u':' || h > 23 || mi > 59)
            return std::nullopt;
        pos += 6;
        if (text.size() > pos) {
            if (text[pos] != u':')
                return std::nullopt;
            s = digits(text, pos + 1, 2);
            if (s < 0 || s > 59)
                return std::nullopt;
            pos += 3;
            if (text.size() > pos) {
                if (text[pos] != u'.')
                    return std::nullopt;
                ++pos;
                int n = 0;
                int frac = 0;
                while (pos < text.size() && n < 6) {
                    const char16_t c = text[pos].unicode();
                    if (c < u'0' || c > u'9')
                        return std::nullopt;
                    if (n < 3)
                        frac = frac * 10 + (c - u'0');
                    ++n;
                    ++pos;
                }
                if (n == 0 || pos != text.size())
                    return std::nullopt;
                // Pads a short fraction to milliseconds: ".5" gives 5, then 50, then 500, while
                // ".123456" has kept just 123.
                for (int i = n; i < 3; ++i)
                    frac *= 10;
                ms = frac;
            }
        }
    }
    return wallclock::fromDateTime(date, QTime(h, mi, s, ms));
}

} // namespace sqltime
