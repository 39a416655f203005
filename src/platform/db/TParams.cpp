/*
 * Keeps a list of named parameters and rewrites SQL with :name placeholders into SQL with ?
 * markers. scanPlaceholders does the parsing for both placeholderNames and parseSQL, so the two
 * agree on what a placeholder is. Lookups ignore case and take the first match; findParam returns
 * nullptr for an unknown name where paramByName throws.
 */
#include "platform/db/TParams.h"

#include "platform/core/Exception.h"

#include <QCoreApplication>

namespace {
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Walks the statement and calls found(start, length) for each placeholder (start at ':').
template <typename F>
void scanPlaceholders(const QString& sql, F&& found)
{
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Quoted literal or identifier; a doubled quote stays inside.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    // In 'a'':b' the doubled quote keeps the literal open, so :b is not taken for
                    // a placeholder.
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // With an unterminated quote j stops at n, so i becomes n + 1 and the outer loop ends.
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            continue;
        }
        if (c == QLatin1Char(':')) {
            if (i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
                // A cast: skip both colons and the type name after them.
                i += 2;
                continue;
            }
            // Reached by the last colon of an odd run such as ":::x", once the pairs before it are
            // skipped.
            if (i > 0 && sql[i - 1] == QLatin1Char(':')) {
                ++i;
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            // A colon with no name after it, as in ":=", is stepped over and stays in the text.
            if (j > i + 1) {
                found(i, j - i);
                i = j;
                continue;
            }
        }
        ++i;
    }
}
} // namespace

TParam* TParams::findParam(const QString& name)
{
    for (auto& p : m_items)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

const TParam* TParams::findParam(const QString& name) const { return const_cast<TParams*>(this)->findParam(name); }

TParam& TParams::paramByName(const QString& name)
{
    TParam* p = findParam(name);
    if (!p)
        throw EDatabaseError(QCoreApplication::translate("TParams", "Parameter '%1' not found").arg(name));
    return *p;
}

const TParam& TParams::paramByName(const QString& name) const { return const_cast<TParams*>(this)->paramByName(name); }

// Appends without looking for the name, so callers that want unique names check first, as parseSQL
// does. The reference points into m_items.
TParam& TParams::createParam(FieldType type, const QString& name)
{
    m_items.append(TParam(name, type));
    return m_items.last();
}

void TParams::removeParam(const QString& name)
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].name().compare(name, Qt::CaseInsensitive) == 0) {
            m_items.removeAt(i);
            // Leaving at once removes only the first match and avoids going on with shifted
            // indexes.
            return;
        }
}

QStringList TParams::placeholderNames(const QString& sql)
{
    QStringList names;
    // The length includes the colon, hence the offsets. A name used twice is listed twice, in
    // statement order.
    scanPlaceholders(sql, [&](qsizetype start, qsizetype len) { names.append(sql.mid(start + 1, len - 1)); });
    return names;
}

QString TParams::parseSQL(const QString& sql, bool createParams)
{
    QString out;
    out.reserve(sql.size());
    qsizetype copied = 0;
    // "a=:x AND b=:x" becomes "a=? AND b=?": two markers but one parameter x, because the second
    // pass finds it. Parameters already in the list keep their type and value.
    scanPlaceholders(sql, [&](qsizetype start, qsizetype len) {
        out += QStringView(sql).mid(copied, start - copied);
        out += QLatin1Char('?');
        copied = start + len;
        const QString name = sql.mid(start + 1, len - 1);
        if (createParams && !findParam(name))
            createParam(FieldType::Unknown, name);
    });
    // Adds the text after the last placeholder, or the whole statement when there was none.
    out += QStringView(sql).mid(copied);
    return out;
}

void TParams::assignValues(const TParams& other)
{
    // Parameters without a namesake in other keep what they have, and extra ones in other are
    // ignored.
    for (auto& p : m_items)
        if (const TParam* o = other.findParam(p.name()))
            p.assignValue(*o);
}

ParamValues TParams::toParamValues() const
{
    ParamValues out;
    out.reserve(m_items.size());
    for (const auto& p : m_items)
        out.append(p.toParamValue());
    return out;
}
