/*
 * Turns a stored address list into single addresses and tests an address by its characters and
 * length alone, without asking whether its domain exists.
 */
#include "mail/MailMessage.h"

#include <QRegularExpression>

QStringList MailMessage::splitAddresses(const QString& list)
{
    QStringList out;
    for (const QString& part : list.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts)) {
        // SkipEmptyParts keeps a part made of blanks, so it is dropped here: "a@x; ,b@y" gives two
        // addresses.
        const QString a = part.trimmed();
        if (!a.isEmpty())
            out << a;
    }
    return out;
}

bool MailMessage::isPlainAddress(const QString& address)
{
    if (address.isEmpty() || address.size() > 320 || address.count(u'@') != 1 || address.startsWith(u'@')
        || address.endsWith(u'@'))
        return false;
    for (const QChar c : address) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c == u'<' || c == u'>' || c == u',' || c == u';'
            || c == u'"' || c == u'\\' || c == u'(' || c == u')' || c == u'[' || c == u']' || c == u':')
            return false;
    }
    return true;
}
