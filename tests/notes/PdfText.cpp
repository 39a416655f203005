/*
 * Extracts the text of a PDF as a list of lines, so that tests can check what was printed. The
 * file is read whole and its cross-reference table gives the position of each object; for each
 * page the fonts' ToUnicode tables are loaded first, then the content stream is walked and its
 * glyph codes are turned into text. It handles a narrow form of PDF: a plain cross-reference
 * table, references of generation 0 and text in hex strings with two-byte codes. A file that
 * cannot be opened or has no such table gives an empty list.
 */
#include "PdfText.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace {

// Keeps the whole file in memory and finds objects by byte offset. The offsets are filled once, in
// the constructor, and the reading methods depend on them.
class PdfFile {
public:
    explicit PdfFile(QByteArray bytes) : m_bytes(std::move(bytes)) { readCrossReference(); }

    bool valid() const { return !m_offsets.isEmpty(); }
    QList<int> objects() const
    {
        // A QHash has no stable order. Sorting makes pages come out by object number, which is the
        // order of the lines in the result.
        QList<int> ids = m_offsets.keys();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // The object's text up to its stream or its end.
    QByteArray dictionary(int id) const
    {
        const qsizetype start = bodyStart(id);
        if (start < 0)
            return {};
        const qsizetype end = m_bytes.indexOf("endobj", start);
        // A "stream" found after this object's "endobj" belongs to a later object and is ignored;
        // the text then runs up to "endobj".
        const qsizetype stream = m_bytes.indexOf("stream", start);
        return m_bytes.mid(start, (stream >= 0 && stream < end ? stream : end) - start);
    }

    // The object's stream data, inflated when deflated.
    QByteArray stream(int id) const
    {
        const QByteArray dict = dictionary(id);
        const qsizetype start = bodyStart(id);
        qsizetype data = m_bytes.indexOf("stream", start);
        if (data < 0)
            return {};
        // Skips the six letters of "stream" and then the line end, CR LF or LF alone, which is not
        // part of the data.
        data += 6;
        if (m_bytes.mid(data, 2) == "\r\n")
            data += 2;
        else if (m_bytes.at(data) == '\n')
            ++data;
        const std::optional<int> length = integerOf(dict, "/Length");
        if (!length)
            return {};
        QByteArray raw = m_bytes.mid(data, *length);
        if (!dict.contains("/FlateDecode"))
            return raw;
        // qUncompress expects four bytes with the expected size, high byte first, ahead of the
        // zlib data. The real size is not known here, so it is estimated: 1000 raw bytes give
        // 8064, or 00 00 1F 80. Prepending the low byte first leaves the high byte in front.
        const quint32 hint = quint32(raw.size()) * 8 + 64;
        raw.prepend(char(hint & 0xff)).prepend(char((hint >> 8) & 0xff)).prepend(char((hint >> 16) & 0xff))
            .prepend(char(hint >> 24));
        return qUncompress(raw);
    }

    // The object a key of a dictionary refers to ("/Key 12 0 R").
    static std::optional<int> referenceOf(const QByteArray& dict, const char* key)
    {
        // "/Contents 12 0 R" gives 12. An array such as "/Contents [12 0 R]" does not match,
        // because a digit must follow the white space.
        const QRegularExpression re(QRegularExpression::escape(QLatin1String(key)) + QStringLiteral("\\s+(\\d+)\\s+0\\s+R"));
        const auto m = re.match(QString::fromLatin1(dict));
        return m.hasMatch() ? std::optional<int>(m.captured(1).toInt()) : std::nullopt;
    }

private:
    void readCrossReference()
    {
        // A PDF that was updated in place holds several of these marks, and the last one is the
        // current one.
        const qsizetype start = m_bytes.lastIndexOf("startxref");
        if (start < 0)
            return;
        // The offset is the first line of text after the nine letters of "startxref".
        const qsizetype xref = m_bytes.mid(start + 9, 24).trimmed().split('\n').value(0).trimmed().toLongLong();
        // Newer PDFs may keep the table in a compressed stream instead; no offsets are read then
        // and valid() returns false.
        if (m_bytes.mid(xref, 4) != "xref")
            return;
        qsizetype pos = m_bytes.indexOf('\n', xref) + 1;
        // The header holds the first object number and the number of entries: "0 15" covers
        // objects 0 to 14.
        const QList<QByteArray> header = m_bytes.mid(pos, m_bytes.indexOf('\n', pos) - pos).trimmed().split(' ');
        const int first = header.value(0).toInt();
        const int count = header.value(1).toInt();
        pos = m_bytes.indexOf('\n', pos) + 1;
        // Entries are 20 bytes each: a ten-digit offset, a space, a five-digit generation, a
        // space, the mark at index 17 and a two-byte line end. Only entries marked 'n' are in use;
        // free ones are left out.
        for (int i = 0; i < count; ++i, pos += 20) {
            const QByteArray entry = m_bytes.mid(pos, 20);
            if (entry.size() == 20 && entry.at(17) == 'n')
                m_offsets.insert(first + i, entry.left(10).toLongLong());
        }
    }

    qsizetype bodyStart(int id) const
    {
        const qsizetype offset = m_offsets.value(id, -1);
        if (offset < 0)
            return -1;
        // The offset points at the object's header, such as "12 0 obj", and the body starts right
        // after "obj".
        const qsizetype obj = m_bytes.indexOf("obj", offset);
        return obj < 0 ? -1 : obj + 3;
    }

    std::optional<int> integerOf(const QByteArray& dict, const char* key) const
    {
        // The reference must be tried first: in "/Length 15 0 R" the plain pattern below would
        // take the object number 15 for the length.
        if (const std::optional<int> ref = referenceOf(dict, key))
            return dictionary(*ref).trimmed().toInt();
        const QRegularExpression re(QRegularExpression::escape(QLatin1String(key)) + QStringLiteral("\\s+(\\d+)"));
        const auto m = re.match(QString::fromLatin1(dict));
        return m.hasMatch() ? std::optional<int>(m.captured(1).toInt()) : std::nullopt;
    }

    QByteArray m_bytes;
    QHash<int, qsizetype> m_offsets;
};

using CharacterMap = QHash<quint32, QString>;

QString utf16Hex(const QByteArray& hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    QString out;
    // Two bytes, high one first, make one UTF-16 unit: "00410042" becomes "AB". A single byte left
    // at the end is dropped.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        out += QChar(char16_t((quint8(bytes[i]) << 8) | quint8(bytes[i + 1])));
    return out;
}

// The ToUnicode table of a font: bfchar pairs and bfrange entries (a start code or a list).
CharacterMap characterMap(const QByteArray& cmap)
{
    CharacterMap map;
    const QString text = QString::fromLatin1(cmap);
    // The back reference makes a section end with its own kind, so bfchar and bfrange blocks are
    // kept apart.
    static const QRegularExpression section(QStringLiteral("begin(bfchar|bfrange)(.*?)end\\1"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression pair(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"));
    static const QRegularExpression range(
        QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(<[0-9A-Fa-f]+>|\\[[^\\]]*\\])"));
    static const QRegularExpression item(QStringLiteral("<([0-9A-Fa-f]+)>"));
    for (auto s = section.globalMatch(text); s.hasNext();) {
        const auto m = s.next();
        if (m.captured(1) == QLatin1String("bfchar")) {
            for (auto p = pair.globalMatch(m.captured(2)); p.hasNext();) {
                const auto e = p.next();
                map.insert(e.captured(1).toUInt(nullptr, 16), utf16Hex(e.captured(2).toLatin1()));
            }
            continue;
        }
        for (auto r = range.globalMatch(m.captured(2)); r.hasNext();) {
            const auto e = r.next();
            const quint32 low = e.captured(1).toUInt(nullptr, 16);
            const quint32 high = e.captured(2).toUInt(nullptr, 16);
            const QString target = e.captured(3);
            if (target.startsWith(u'[')) {
                quint32 code = low;
                // In a list each code has a target of its own; the loop stops at whichever runs
                // out first, the list or the range.
                for (auto i = item.globalMatch(target); i.hasNext() && code <= high; ++code)
                    map.insert(code, utf16Hex(i.next().captured(1).toLatin1()));
                continue;
            }
            const QString first = utf16Hex(target.mid(1, target.size() - 2).toLatin1());
            // With a single start code, the last UTF-16 unit grows with the distance from the low
            // end: <0010> <0012> <0041> maps 10 to A, 11 to B and 12 to C, all in hex. An empty
            // target maps nothing.
            for (quint32 code = low; code <= high && !first.isEmpty(); ++code) {
                QString s = first;
                s[s.size() - 1] = QChar(char16_t(s.back().unicode() + (code - low)));
                map.insert(code, s);
            }
        }
    }
    return map;
}

// Walks a content stream: the glyph strings of Tj and TJ through the current font's map,
// a new line when a text object begins or the baseline moves.
void readContent(const QByteArray& content, const QHash<QString, CharacterMap>& fonts, QStringList& lines)
{
    static const QRegularExpression token(
        QStringLiteral("<[0-9A-Fa-f\\s]*>|\\[|\\]|/[^\\s/<>\\[\\]()]+|[-+]?[0-9]*\\.?[0-9]+|[A-Za-z'\"*]+"));
    // In a content stream the operands come before their operator, so they are collected here
    // until one arrives.
    QStringList operands;
    const CharacterMap* font = nullptr;
    bool newLine = true;
    auto show = [&](const QString& hex) {
        const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
        QString text;
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
            // Each glyph code takes four hex digits, so <00030010> holds the codes 3 and 10 hex. A
            // code the map lacks adds nothing.
            const quint32 code = (quint8(bytes[i]) << 8) | quint8(bytes[i + 1]);
            text += font ? font->value(code) : QString();
        }
        // A line is opened only when something is shown, so several moves in a row do not leave
        // several lines.
        if (newLine || lines.isEmpty())
            lines << QString();
        newLine = false;
        lines.last() += text;
    };
    for (auto t = token.globalMatch(QString::fromLatin1(content)); t.hasNext();) {
        const QString tok = t.next().captured(0);
        if (tok == QLatin1String("BT")) {
            newLine = true;
        } else if (tok == QLatin1String("Tf")) {
            // For "/F1 12 Tf" the name is the operand before the size; its slash is cut off
            // because the map's keys have none. An unknown font sets the pointer to null, and its
            // text comes out empty.
            const QString name = operands.value(operands.size() - 2).mid(1);
            const auto found = fonts.constFind(name);
            font = found != fonts.constEnd() ? &found.value() : nullptr;
        } else if (tok == QLatin1String("Td") || tok == QLatin1String("TD")) {
            // The last operand is the vertical move: "120 0 Td" stays on the line, "0 -14 Td"
            // begins a new one.
            if (operands.value(operands.size() - 1).toDouble() != 0.0)
                newLine = true;
        } else if (tok == QLatin1String("Tm") || tok == QLatin1String("T*")) {
            // T* starts a new line, whereas Tm leaves the flag as it was.
            newLine = newLine || tok == QLatin1String("T*");
        } else if (tok == QLatin1String("Tj") || tok == QLatin1String("TJ")) {
            // In a TJ array the brackets and spacing numbers are passed over, and the strings join
            // into one text without gaps.
            for (const QString& o : operands) {
                if (o.startsWith(u'<'))
                    show(o.mid(1, o.size() - 2).remove(QRegularExpression(QStringLiteral("\\s"))));
            }
        } else if (tok.front().isLetter() || tok == QLatin1String("'") || tok == QLatin1String("\"")) {
            // any other operator
        } else {
            // Operands skip the clearing below, which belongs to the end of an operator.
            operands << tok;
            continue;
        }
        operands.clear();
    }
}

} // namespace

QStringList PdfText::lines(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const PdfFile pdf(file.readAll());
    if (!pdf.valid())
        return {};
    static const QRegularExpression fontEntry(QStringLiteral("/([^\\s/<>]+)\\s+(\\d+)\\s+0\\s+R"));
    static const QRegularExpression fontDictionary(QStringLiteral("/Font\\s*<<(.*?)>>"),
                                                   QRegularExpression::DotMatchesEverythingOption);
    QStringList lines;
    for (int id : pdf.objects()) {
        const QByteArray page = pdf.dictionary(id);
        // "/Type /Pages" also contains "/Type /Page", so the second test is what keeps the nodes
        // of the page tree out.
        if (!page.contains("/Type /Page") || page.contains("/Type /Pages"))
            continue;
        QHash<QString, CharacterMap> fonts;
        if (const std::optional<int> resources = PdfFile::referenceOf(page, "/Resources")) {
            const auto f = fontDictionary.match(QString::fromLatin1(pdf.dictionary(*resources)));
            for (auto e = fontEntry.globalMatch(f.captured(1)); e.hasNext();) {
                const auto m = e.next();
                // Follows the font object to its ToUnicode stream. A font without one is not
                // entered in the map.
                if (const std::optional<int> map = PdfFile::referenceOf(pdf.dictionary(m.captured(2).toInt()), "/ToUnicode"))
                    fonts.insert(m.captured(1), characterMap(pdf.stream(*map)));
            }
        }
        if (const std::optional<int> contents = PdfFile::referenceOf(page, "/Contents"))
            readContent(pdf.stream(*contents), fonts, lines);
    }
    // Strings whose codes had no mapping may have opened lines that stayed empty; they are removed
    // here.
    lines.removeAll(QString());
    return lines;
}

QString PdfText::squeezed(const QString& text)
{
    // Lets a test compare text without regard to spacing or line breaks: "ANA MARIA" becomes
    // "ANAMARIA".
    QString out;
    for (QChar c : text) {
        if (!c.isSpace())
            out += c;
    }
    return out;
}
