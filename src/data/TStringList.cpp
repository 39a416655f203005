/*
 * Keeps a list of lines and reports each modification through changed(), which either calls
 * OnChange or, inside an update group, only marks the change as pending for the outermost
 * endUpdate.
 */
#include "data/TStringList.h"

#include "platform/core/Exception.h"

#include <QRegularExpression>

namespace {

void checkIndex(int index, qsizetype limit)
{
    // The limit itself is accepted: insert passes the size, so it can append, while remove and
    // setString pass size - 1, which rejects every index of an empty list.
    if (index < 0 || index > limit)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

} // namespace

QStringList TStringList::splitLines(const QString& text)
{
    if (text.isEmpty())
        return {};
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(breaks);
    // Only one trailing empty line goes: "a\n" gives "a", but "a\n\n" gives "a" and an empty line.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TStringList::setText(const QString& text)
{
    m_lines = splitLines(text);
    changed();
}

void TStringList::assign(const QStringList& lines)
{
    m_lines = lines;
    changed();
}

void TStringList::add(const QString& line)
{
    m_lines.append(line);
    changed();
}

void TStringList::insert(int index, const QString& line)
{
    checkIndex(index, m_lines.size());
    m_lines.insert(index, line);
    changed();
}

void TStringList::remove(int index)
{
    checkIndex(index, m_lines.size() - 1);
    m_lines.removeAt(index);
    changed();
}

void TStringList::setString(int index, const QString& line)
{
    checkIndex(index, m_lines.size() - 1);
    m_lines[index] = line;
    changed();
}

void TStringList::clear()
{
    m_lines.clear();
    changed();
}

void TStringList::endUpdate()
{
    if (m_updating > 0 && --m_updating == 0 && m_pending) {
        // Cleared before notifying, otherwise a later group without changes would notify again.
        m_pending = false;
        changed();
    }
}

void TStringList::changed()
{
    if (m_updating > 0) {
        m_pending = true;
        return;
    }
    if (OnChange)
        OnChange(this);
}
