/*
 * Converts a dataset packet to XML and back. toXml walks the field definitions and then the rows,
 * and writeValue picks the text form of each cell by field type; fromXml takes the same path
 * backwards through readValues and readValue. The two switches have to stay in step: a form
 * changed in one must change in the other. The field list must precede the rows, since it shapes
 * both row stores and decides how a cell is parsed. Errors found while reading leave through
 * bad(), which throws, so no partly filled packet is returned.
 */
#include "platform/db/XmlDataPacket.h"

#include "platform/core/Exception.h"
#include "platform/core/WallClock.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>

namespace {
// The words of a row's state attribute; fromXml compares against the same ones, so both places
// change together.
const char* statusName(UpdateStatus s)
{
    switch (s) {
    case UpdateStatus::Modified:
        return "modified";
    case UpdateStatus::Inserted:
        return "inserted";
    case UpdateStatus::Deleted:
        return "deleted";
    case UpdateStatus::Unmodified:
        break;
    }
    return "unmodified";
}

// True when s can be written as character data and read back the same. A carriage return fails
// although XML allows it, because a parser turns it into a line feed; a lone surrogate fails
// because it forms no character. An empty text passes.
bool xmlSafe(QStringView s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c == u'\t' || c == u'\n')
            continue;
        if (c < 0x20 || c == 0xFFFE || c == 0xFFFF)
            return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= s.size() || !QChar::isLowSurrogate(s[i + 1].unicode()))
                return false;
            // Skips the low half just checked, which would otherwise be met alone and refused.
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

QString doubleText(double d)
{
    if (std::isnan(d))
        return QStringLiteral("nan");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    return QString::number(d, 'g', 17);
}

void writeValue(QXmlStreamWriter& w, const RowStore& rows, int row, int col)
{
    w.writeStartElement(QStringLiteral("v"));
    // A null needs its own attribute because an empty element already stands for an empty text.
    if (rows.isNull(row, col)) {
        w.writeAttribute(QStringLiteral("null"), QStringLiteral("true"));
        w.writeEndElement();
        return;
    }
    const FieldType t = rows.fields()[col].type;
    switch (t) {
    case FieldType::Boolean:
        w.writeCharacters(rows.intAt(row, col) ? QStringLiteral("true") : QStringLiteral("false"));
        break;
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::Largeint:
        w.writeCharacters(QString::number(rows.intAt(row, col)));
        break;
    case FieldType::Float:
    case FieldType::Currency:
        w.writeCharacters(doubleText(rows.doubleAt(row, col)));
        break;
    case FieldType::Date:
        w.writeCharacters(wallclock::toDate(rows.wallMsecsAt(row, col)).toString(Qt::ISODate));
        break;
    case FieldType::Time:
        w.writeCharacters(wallclock::toTime(rows.wallMsecsAt(row, col)).toString(Qt::ISODateWithMs));
        break;
    case FieldType::DateTime:
        w.writeCharacters(wallclock::toIsoText(rows.wallMsecsAt(row, col)));
        break;
    case FieldType::Blob:
        w.writeCharacters(QString::fromLatin1(rows.bytesAt(row, col).toBase64()));
        break;
    // Types without a case of their own are handled as text, here and in readValue; a new type
    // that is not text needs a case in both.
    default: {
        const QStringView s = rows.textViewAt(row, col);
        if (xmlSafe(s)) {
            w.writeCharacters(s.toString());
        } else {
            // Has to come before the characters: the writer closes the start tag with the first
            // text, and no attribute can follow.
            w.writeAttribute(QStringLiteral("enc"), QStringLiteral("utf16"));
            QByteArray raw;
            raw.reserve(s.size() * 2);
            // Low byte first, whatever the machine's byte order: a carriage return, 0x000D, gives
            // the bytes 0D 00 and the text DQA=.
            for (QChar c : s) {
                raw.append(char(c.unicode() & 0xFF));
                raw.append(char(c.unicode() >> 8));
            }
            w.writeCharacters(QString::fromLatin1(raw.toBase64()));
        }
        break;
    }
    }
    w.writeEndElement();
}

void writeValues(QXmlStreamWriter& w, const RowStore& rows, int row)
{
    for (int c = 0; c < rows.columnCount(); ++c)
        writeValue(w, rows, row, c);
}

[[noreturn]] void bad(const QString& why) { throw EDatabaseError(QStringLiteral("Invalid XML data packet: ") + why); }

// Stores the current v element in a row that already exists and leaves the reader at its end tag.
// The attributes are taken first, because readElementText moves on from the start tag they belong
// to.
void readValue(QXmlStreamReader& r, RowStore& rows, int row, int col)
{
    const bool isNull = r.attributes().value(QStringLiteral("null")) == QLatin1String("true");
    const bool utf16 = r.attributes().value(QStringLiteral("enc")) == QLatin1String("utf16");
    const QString text = r.readElementText();
    if (r.hasError())
        bad(r.errorString());
    // Tested before the field lookup and the stores below, which would otherwise go past the last
    // column.
    if (col >= rows.columnCount())
        bad(QStringLiteral("more values than fields"));
    // Nothing is stored, so the cell keeps what appendRow gave it; text inside a null element is
    // ignored.
    if (isNull)
        return;
    const FieldDef& f = rows.fields()[col];
    // The cases that can fail store first and record the result here; the throw after the switch
    // then discards the whole packet, the doubtful cell with it.
    bool ok = true;
    switch (f.type) {
    case FieldType::Boolean:
        ok = text == u"true" || text == u"false";
        rows.setInt(row, col, text == u"true" ? 1 : 0);
        break;
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::Largeint:
        rows.setInt(row, col, text.toLongLong(&ok));
        break;
    case FieldType::Float:
    case FieldType::Currency: {
        double d = 0;
        if (text == u"nan")
            d = std::nan("");
        else if (text == u"inf")
            d = INFINITY;
        else if (text == u"-inf")
            d = -INFINITY;
        else
            d = text.toDouble(&ok);
        rows.setDouble(row, col, d);
        break;
    }
    case FieldType::Date: {
        const QDate d = QDate::fromString(text, Qt::ISODate);
        ok = d.isValid();
        rows.setWallMsecs(row, col, wallclock::fromDateTime(d, QTime(0, 0)));
        break;
    }
    case FieldType::Time: {
        const QTime t = QTime::fromString(text, Qt::ISODateWithMs);
        ok = t.isValid();
        // Kept as milliseconds since midnight, without a day: 01:00:00.500 becomes 3600500.
        rows.setWallMsecs(row, col, t.msecsSinceStartOfDay());
        break;
    }
    case FieldType::DateTime: {
        // Date and time read apart: as local time, a stored time the local clock skips
        // would not parse.
        const qsizetype sep = text.indexOf(u'T');
        // The T sits at index 10 after a yyyy-MM-dd date. When it is missing or comes first, both
        // halves stay invalid and the value is refused.
        const QDate d = sep > 0 ? QDate::fromString(text.left(sep), Qt::ISODate) : QDate();
        const QTime t = sep > 0 ? QTime::fromString(text.mid(sep + 1), Qt::ISODateWithMs) : QTime();
        ok = d.isValid() && t.isValid();
        rows.setWallMsecs(row, col, wallclock::fromDateTime(d, t));
        break;
    }
    case FieldType::Blob:
        rows.setBytes(row, col, QByteArray::fromBase64(text.toLatin1()));
        break;
    default:
        if (utf16) {
            const QByteArray raw = QByteArray::fromBase64(text.toLatin1());
            QString s;
            s.reserve(raw.size() / 2);
            // Joins the bytes as writeValue split them: 0D 00 gives 0x000D. The quint8 casts keep
            // a byte of 0x80 or more from sign-extending over the other half.
            for (qsizetype i = 0; i + 1 < raw.size(); i += 2)
                s.append(QChar(char16_t(quint8(raw[i]) | (quint8(raw[i + 1]) << 8))));
            rows.setText(row, col, s);
        } else {
            rows.setText(row, col, text);
        }
        break;
    }
    if (!ok)
        bad(QStringLiteral("'%1' is not a value of field '%2'").arg(text, f.name));
}

// Reads the <v> children of the current element into a new row of rows.
int readValues(QXmlStreamReader& r, RowStore& rows, RowStore* originals, int* originalRow)
{
    // The row is added before its values are read. Its index is the result, which is how a changed
    // row finds its earlier values in originals.
    const int row = rows.appendRow();
    int col = 0;
    while (r.readNextStartElement()) {
        if (r.name() == QLatin1String("v")) {
            // col advances for nulls too, so the position of a value alone decides its field.
            readValue(r, rows, row, col++);
        } else if (r.name() == QLatin1String("original") && originals) {
            *originalRow = readValues(r, *originals, nullptr, nullptr);
        } else {
            // Unknown elements are passed over whole. The recursive call gets no originals store,
            // so an original inside an original ends up here as well.
            r.skipCurrentElement();
        }
    }
    // readValue has already refused a surplus value, so this catches a row that is too short, such
    // as 3 values for 4 fields.
    if (col != rows.columnCount())
        bad(QStringLiteral("a row has %1 values for %2 fields").arg(col).arg(rows.columnCount()));
    return row;
}
} // namespace

// Rows are written in store order, and states is matched to them by position. st.original is an
// index into originals, whose rows need not line up with those of rows.
QByteArray XmlDataPacket::toXml() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    // The line breaks this puts between elements do no harm on reading, as the reader goes from
    // start element to start element and takes text only inside v.
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("datapacket"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    w.writeStartElement(QStringLiteral("fields"));
    for (const FieldDef& f : fields) {
        w.writeStartElement(QStringLiteral("field"));
        w.writeAttribute(QStringLiteral("name"), f.name);
        w.writeAttribute(QStringLiteral("type"), fieldTypeName(f.type));
        w.writeAttribute(QStringLiteral("size"), QString::number(f.size));
        w.writeAttribute(QStringLiteral("required"), f.required ? QStringLiteral("true") : QStringLiteral("false"));
        w.writeAttribute(QStringLiteral("readonly"), f.readOnly ? QStringLiteral("true") : QStringLiteral("false"));
        // The flags become words separated by spaces; without flags the attribute is empty and
        // reads back as none.
        QStringList flags;
        if (f.providerFlags & ProviderFlag::InUpdate)
            flags << QStringLiteral("update");
        if (f.providerFlags & ProviderFlag::InWhere)
            flags << QStringLiteral("where");
        if (f.providerFlags & ProviderFlag::InKey)
            flags << QStringLiteral("key");
        if (f.providerFlags & ProviderFlag::Hidden)
            flags << QStringLiteral("hidden");
        w.writeAttribute(QStringLiteral("flags"), flags.join(QLatin1Char(' ')));
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("rows"));
    for (int r = 0; r < rows.rowCount(); ++r) {
        // A row beyond the end of states counts as unmodified, so a packet without changes may
        // leave states empty.
        const RowState st = r < states.size() ? states[r] : RowState{};
        w.writeStartElement(QStringLiteral("row"));
        if (st.status != UpdateStatus::Unmodified) {
            w.writeAttribute(QStringLiteral("state"), QString::fromLatin1(statusName(st.status)));
            w.writeAttribute(QStringLiteral("change"), QString::number(st.change));
        }
        writeValues(w, rows, r);
        // An inserted row has no earlier values, so none are written even if st.original is set.
        // The element sits beside the v elements of its row, where readValues does not count it as
        // a value.
        if (st.original >= 0 && st.status != UpdateStatus::Inserted) {
            w.writeStartElement(QStringLiteral("original"));
            writeValues(w, originals, st.original);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Each loop handles one level of elements and ends at the parent's end tag. A branch must
// therefore read its element to the end or skip it; otherwise the loops lose their level.
XmlDataPacket XmlDataPacket::fromXml(const QByteArray& xml)
{
    XmlDataPacket p;
    QXmlStreamReader r(xml);
    if (!r.readNextStartElement() || r.name() != QLatin1String("datapacket"))
        bad(QStringLiteral("no datapacket element"));
    bool haveFields = false;
    while (r.readNextStartElement()) {
        if (r.name() == QLatin1String("fields")) {
            while (r.readNextStartElement()) {
                if (r.name() != QLatin1String("field")) {
                    r.skipCurrentElement();
                    continue;
                }
                const auto a = r.attributes();
                FieldDef f;
                f.name = a.value(QStringLiteral("name")).toString();
                f.type = fieldTypeFromName(a.value(QStringLiteral("type")).toString());
                // Refused before the stores are built, because they take their columns from this
                // list.
                if (f.name.isEmpty() || f.type == FieldType::Unknown)
                    bad(QStringLiteral("field '%1' of type '%2'").arg(f.name, a.value(QStringLiteral("type")).toString()));
                f.size = a.value(QStringLiteral("size")).toInt();
                f.required = a.value(QStringLiteral("required")) == QLatin1String("true");
                f.readOnly = a.value(QStringLiteral("readonly")) == QLatin1String("true");
                ProviderFlags flags;
                // Unknown words are ignored, and a repeated one changes nothing.
                for (const auto& fl : a.value(QStringLiteral("flags")).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                    if (fl == QLatin1String("update"))
                        flags |= ProviderFlag::InUpdate;
                    else if (fl == QLatin1String("where"))
                        flags |= ProviderFlag::InWhere;
                    else if (fl == QLatin1String("key"))
                        flags |= ProviderFlag::InKey;
                    else if (fl == QLatin1String("hidden"))
                        flags |= ProviderFlag::Hidden;
                }
                f.providerFlags = flags;
                p.fields.append(f);
                r.skipCurrentElement();
            }
            // Both stores get the same columns, so readValues can check and parse original rows
            // exactly like current ones.
            p.rows = RowStore(p.fields);
            p.originals = RowStore(p.fields);
            haveFields = true;
        } else if (r.name() == QLatin1String("rows")) {
            if (!haveFields)
                bad(QStringLiteral("rows before fields"));
            while (r.readNextStartElement()) {
                if (r.name() != QLatin1String("row")) {
                    r.skipCurrentElement();
                    continue;
                }
                RowState st;
                // A missing state leaves the default, unmodified; an unknown word is refused
                // rather than taken for an unchanged row.
                const QStringView state = r.attributes().value(QStringLiteral("state"));
                if (state == QLatin1String("modified"))
                    st.status = UpdateStatus::Modified;
                else if (state == QLatin1String("inserted"))
                    st.status = UpdateStatus::Inserted;
                else if (state == QLatin1String("deleted"))
                    st.status = UpdateStatus::Deleted;
                else if (!state.isEmpty() && state != QLatin1String("unmodified"))
                    bad(QStringLiteral("row state '%1'").arg(state.toString()));
                st.change = r.attributes().value(QStringLiteral("change")).toInt();
                // Sets st.original when the row holds an original element and leaves it at -1
                // otherwise, which the next check relies on.
                readValues(r, p.rows, &p.originals, &st.original);
                if ((st.status == UpdateStatus::Modified || st.status == UpdateStatus::Deleted) && st.original < 0)
                    bad(QStringLiteral("a changed row without its original values"));
                // Added once per row read, so that states[i] describes row i of rows.
                p.states.append(st);
            }
        } else {
            r.skipCurrentElement();
        }
    }
    // The loops end alike at a syntax error and at the closing tag; only this test tells a broken
    // document from a finished one.
    if (r.hasError())
        bad(r.errorString());
    if (!haveFields)
        bad(QStringLiteral("no fields"));
    return p;
}
