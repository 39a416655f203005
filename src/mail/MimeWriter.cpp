/*
 * Builds the full text of a mail, headers first and body after, as bytes with CR LF line ends.
 * Subject, names, addresses and file names pass through oneLine before they are quoted or encoded,
 * so a line break in one of them cannot end its header early. The body text and the attachments
 * all go through base64Lines, which ends its output in CR LF; write relies on that to start the
 * next boundary on a line of its own.
 */
#include "mail/MimeWriter.h"

#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QUuid>

namespace {

// Decides whether a value goes out as encoded words. "=?" counts although it is ASCII, because a
// mail reader would take it for the start of an encoded word. Length counts because encoded words
// are folded while a plain value stays on one line, and RFC 5322 allows 998 characters in a line.
bool needsEncoding(const QString& value)
{
    if (value.size() > 900 || value.contains(QLatin1String("=?")))
        return true;
    for (const QChar c : value)
        if (c.unicode() >= 0x7f)
            return true;
    return false;
}

// A display name: a quoted string when it is plain ASCII, encoded words otherwise.
QByteArray displayName(const QString& name)
{
    const QString clean = MimeWriter::oneLine(name).trimmed();
    if (needsEncoding(clean))
        return MimeWriter::encodeWords(clean);
    QByteArray q = "\"";
    for (const QChar c : clean) {
        if (c == u'"' || c == u'\\')
            q += '\\';
        // The cast to char loses nothing: needsEncoding has already sent every character from 0x7f
        // up to encodeWords.
        q += char(c.unicode());
    }
    return q + "\"";
}

QByteArray addressList(const QStringList& addresses)
{
    QByteArray out;
    for (const QString& a : addresses) {
        // Folds after the comma, so each further address gets a line of its own and a long list
        // does not make one long line.
        if (!out.isEmpty())
            out += ",\r\n ";
        out += MimeWriter::oneLine(a).trimmed().toUtf8();
    }
    return out;
}

QByteArray contentTypeOf(const MailAttachment& a)
{
    QString type = a.contentType;
    if (type.isEmpty()) {
        static const QMimeDatabase db;
        // MatchExtension goes by the name alone, so no file has to exist under it.
        type = db.mimeTypeForFile(a.fileName, QMimeDatabase::MatchExtension).name();
    }
    type = MimeWriter::oneLine(type).trimmed();
    // A type with parameters, such as "text/plain; charset=x", stops here at the ';' and the
    // attachment goes out as application/octet-stream.
    for (const QChar c : type)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'/' && c != u'.' && c != u'+' && c != u'-')
            return "application/octet-stream";
    return type.isEmpty() || !type.contains(u'/') ? QByteArray("application/octet-stream") : type.toLatin1();
}

// The file-name parameters of an attachment: a quoted name when it is plain ASCII, an
// RFC 2231 value (and an encoded word for older readers) otherwise.
QByteArray nameParameter(const char* key, const QString& fileName)
{
    const QString clean = MimeWriter::oneLine(fileName).trimmed();
    bool plain = !clean.isEmpty() && clean.size() < 200;
    for (const QChar c : clean)
        plain = plain && c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u'"' && c != u'\\';
    if (plain)
        return QByteArray(key) + "=\"" + clean.toLatin1() + "\"";
    // The folds between encoded words become single blanks, which keeps the quoted value on one
    // line.
    if (qstrcmp(key, "name") == 0)
        return QByteArray(key) + "=\"" + MimeWriter::encodeWords(clean).replace("\r\n ", " ") + "\"";
    return QByteArray(key) + "*=UTF-8''" + clean.toUtf8().toPercentEncoding("!#$&+-.^_`|~");
}

QByteArray textPart(const QString& body)
{
    QString text = body;
    // CR LF is reduced first, otherwise its CR and LF would count as two breaks: "a\r\nb\rc"
    // becomes "a\nb\nc" here and "a\r\nb\r\nc" after the next step.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    text.replace(u'\n', QLatin1String("\r\n"));
    return "Content-Type: text/plain; charset=UTF-8\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n"
           + MimeWriter::base64Lines(text.toUtf8());
}

QByteArray domainOf(const QString& address)
{
    // Takes what follows the first '@'. Without an '@' that is empty, and the Message-ID gets
    // "localhost".
    QString d = address.section(u'@', 1).trimmed();
    for (const QChar c : d)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'.' && c != u'-')
            return "localhost";
    return d.isEmpty() ? QByteArray("localhost") : d.toLatin1();
}

} // namespace

QString MimeWriter::oneLine(const QString& value)
{
    QString out = value;
    for (QChar& c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x85))
            c = u' ';
    return out;
}

QByteArray MimeWriter::encodeWords(const QString& value)
{
    if (!needsEncoding(value))
        return value.toLatin1();
    // 39 bytes make 52 base64 characters: with "=?UTF-8?B?" and "?=" a word of 64, which
    // leaves room for the header's name on its first line.
    const QByteArray utf8 = value.toUtf8();
    QByteArray out;
    qsizetype at = 0;
    while (at < utf8.size()) {
        qsizetype end = std::min<qsizetype>(at + 39, utf8.size());
        while (end < utf8.size() && end > at && (uchar(utf8[end]) & 0xC0) == 0x80)
            --end; // never split a character
        // Words end after a blank where one is near: readers that join the words of a
        // display name with a blank then read the text as written.
        if (end < utf8.size()) {
            const qsizetype blank = utf8.lastIndexOf(' ', end - 1);
            // With at = 0 and the last blank at byte 30, this word takes bytes 0 to 30 and the
            // next one starts at 31. A blank at byte 12 or earlier is passed over, which keeps the
            // words from getting very short.
            if (blank > at + 12)
                end = blank + 1;
        }
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + utf8.mid(at, end - at).toBase64() + "?=";
        at = end;
    }
    return out;
}

QByteArray MimeWriter::base64Lines(const QByteArray& data)
{
    const QByteArray b = data.toBase64();
    QByteArray out;
    // For 100 bytes the base64 text has 136 characters, written as lines of 76 and 60: 136 + 2 + 2
    // = 140 bytes, just what is reserved.
    out.reserve(b.size() + b.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b.size(); i += 76)
        out.append(b.constData() + i, std::min<qsizetype>(76, b.size() - i)).append("\r\n");
    return out;
}

QByteArray MimeWriter::write(const MailMessage& message, const QDateTime& date)
{
    QByteArray m;
    m += "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    m += "From: ";
    if (!oneLine(message.fromName).trimmed().isEmpty())
        m += displayName(message.fromName) + "\r\n ";
    m += "<" + oneLine(message.fromAddress).trimmed().toUtf8() + ">\r\n";
    m += "To: " + addressList(message.to) + "\r\n";
    // The first line is at most 9 + 64 = 73 characters when the subject is encoded, within the 76
    // that RFC 2047 allows.
    m += "Subject: " + encodeWords(oneLine(message.subject)) + "\r\n";
    m += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@"
         + domainOf(message.fromAddress) + ">\r\n";
    m += "MIME-Version: 1.0\r\n";
    if (message.attachments.isEmpty())
        return m + textPart(message.body);

    // No base64 line can be taken for a boundary line, since '-' and '_' are not in the base64
    // alphabet.
    const QByteArray boundary = "=_tarvel_" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    m += "This is a multi-part message in MIME format.\r\n";
    m += "--" + boundary + "\r\n" + textPart(message.body);
    for (const MailAttachment& a : message.attachments) {
        m += "--" + boundary + "\r\n";
        m += "Content-Type: " + contentTypeOf(a) + "; " + nameParameter("name", a.fileName) + "\r\n";
        m += "Content-Transfer-Encoding: base64\r\n";
        m += "Content-Disposition: attachment; " + nameParameter("filename", a.fileName) + "\r\n\r\n";
        m += base64Lines(a.data);
    }
    m += "--" + boundary + "--\r\n";
    return m;
}
