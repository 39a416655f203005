/*
 * Turns variants, row stores, packets, deltas and the other request and result records into CBOR
 * items appended through one CborWriter. The record writers are built from shared pieces: field
 * definitions, rows, variant lists and, at the bottom, the recursive writeVariant(). Loose values
 * carry a tag where the plain CBOR form would lose their type, while row values go untagged
 * because the field definitions sent with a packet describe them. Array and map sizes are declared
 * before the contents, so each count must match exactly what is then appended. A refused value
 * throws ERemoteError midway, after enclosing items were begun, so the output is usable only when
 * the call returns normally.
 */
#include "platform/remote/WireEncoder.h"

#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/core/WallClock.h"
#include "platform/remote/WireCodec.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>
#include <QVariantMap>

#include <cmath>

namespace {
// Guards the stack against runaway nesting; decoders accept far less anyway.
constexpr int kMaxEncodeDepth = 1000;
} // namespace

void WireEncoder::writeVariant(const QVariant& value) { writeVariant(value, 0); }

// Writes one value and recurses into lists and maps, with depth counting the containers around it.
// Types that share a CBOR form are told apart by a tag written first; the untagged forms are null,
// bool, Int, Double, Float, text, bytes, lists and maps.
void WireEncoder::writeVariant(const QVariant& v, int depth)
{
    // Checked before the value is written: a value inside 1000 containers still goes out, one
    // inside 1001 throws.
    if (depth > kMaxEncodeDepth)
        throw ERemoteError(QStringLiteral("Value nested too deeply to send"));
    // An invalid variant becomes undefined and a Nullptr variant becomes null, so the two stay
    // distinct in the bytes.
    if (!v.isValid()) {
        m_writer.appendUndefined();
        return;
    }
    // A CBOR tag applies to the item that follows it, so each call must be followed at once by
    // exactly one value.
    auto tagged = [this](quint64 tag) { m_writer.append(QCborTag(tag)); };
    switch (v.typeId()) {
    case QMetaType::Nullptr:
        m_writer.appendNull();
        return;
    case QMetaType::Bool:
        m_writer.append(v.toBool());
        return;
    // Int is the one integer type sent without a tag; the others are tagged, so 5 as an Int and 5
    // as a LongLong give different bytes.
    case QMetaType::Int:
        m_writer.append(qint64(v.toInt()));
        return;
    case QMetaType::UInt:
        tagged(WireCodec::TagUInt);
        m_writer.append(quint64(v.toUInt()));
        return;
    case QMetaType::LongLong:
        tagged(WireCodec::TagLongLong);
        m_writer.append(qint64(v.toLongLong()));
        return;
    case QMetaType::ULongLong:
        tagged(WireCodec::TagULongLong);
        m_writer.append(quint64(v.toULongLong()));
        return;
    // The width of long depends on the platform, so it is widened to 64 bits and marked with its
    // own tag.
    case QMetaType::Long:
        tagged(WireCodec::TagLong);
        m_writer.append(qint64(v.value<long>()));
        return;
    case QMetaType::ULong:
        tagged(WireCodec::TagULong);
        m_writer.append(quint64(v.value<unsigned long>()));
        return;
    case QMetaType::Short:
        tagged(WireCodec::TagShort);
        m_writer.append(qint64(v.value<short>()));
        return;
    case QMetaType::UShort:
        tagged(WireCodec::TagUShort);
        m_writer.append(quint64(v.value<ushort>()));
        return;
    case QMetaType::Char:
        tagged(WireCodec::TagChar);
        m_writer.append(qint64(v.value<char>()));
        return;
    case QMetaType::SChar:
        tagged(WireCodec::TagSChar);
        m_writer.append(qint64(v.value<signed char>()));
        return;
    case QMetaType::UChar:
        tagged(WireCodec::TagUChar);
        m_writer.append(quint64(v.value<uchar>()));
        return;
    case QMetaType::Double:
        m_writer.append(v.toDouble());
        return;
    case QMetaType::Float:
        m_writer.append(v.toFloat());
        return;
    case QMetaType::QString: {
        const QString s = v.toString();
        m_writer.append(QStringView(s));
        return;
    }
    case QMetaType::QByteArray:
        m_writer.append(v.toByteArray());
        return;
    // Sent as a day count relative to kUnixEpochJulianDay: that day is 0, the day before it is -1.
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        tagged(WireCodec::TagDate);
        // An invalid date keeps its tag and carries null, so it still differs from a plain null.
        // Times and date-times do the same.
        if (d.isValid())
            m_writer.append(qint64(d.toJulianDay() - wallclock::kUnixEpochJulianDay));
        else
            m_writer.appendNull();
        return;
    }
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        tagged(WireCodec::TagTime);
        // Milliseconds since midnight, so 01:00 is 3600000. Midnight itself is 0, which is why an
        // invalid time needs null and not a zero.
        if (t.isValid())
            m_writer.append(qint64(t.msecsSinceStartOfDay()));
        else
            m_writer.appendNull();
        return;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        tagged(WireCodec::TagWallDateTime);
        if (dt.isValid())
            m_writer.append(wallclock::fromDateTime(dt));
        else
            m_writer.appendNull();
        return;
    }
    case QMetaType::QVariantList: {
        // The cast relies on typeId() having just matched this exact type; it reads the list in
        // place, without a copy.
        const QVariantList& list = *static_cast<const QVariantList*>(v.constData());
        m_writer.startArray(quint64(list.size()));
        for (const QVariant& item : list)
            writeVariant(item, depth + 1);
        m_writer.endArray();
        return;
    }
    // Goes out as a plain array of text, the same bytes as a QVariantList holding the same
    // strings, so the list type itself is not recorded.
    case QMetaType::QStringList: {
        const QStringList& list = *static_cast<const QStringList*>(v.constData());
        m_writer.startArray(quint64(list.size()));
        for (const QString& item : list)
            m_writer.append(QStringView(item));
        m_writer.endArray();
        return;
    }
    case QMetaType::QVariantMap: {
        // QVariantMap iterates in key order, so equal maps are written with their keys in the same
        // order.
        const QVariantMap& map = *static_cast<const QVariantMap*>(v.constData());
        m_writer.startMap(quint64(map.size()));
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            m_writer.append(QStringView(it.key()));
            writeVariant(it.value(), depth + 1);
        }
        m_writer.endMap();
        return;
    }
    // Unlisted types, QVariantHash for example, are refused by name instead of being converted to
    // something the receiver would misread.
    default:
        throw ERemoteError(QStringLiteral("A value of type %1 cannot be sent to the application server")
                               .arg(QString::fromLatin1(v.typeName())));
    }
}

void WireEncoder::writeVariantList(const QVariantList& values)
{
    m_writer.startArray(quint64(values.size()));
    // Items start at depth 1 because the list around them is already one level.
    for (const QVariant& item : values)
        writeVariant(item, 1);
    m_writer.endArray();
}

void WireEncoder::writeFieldDefs(const FieldDefs& fields)
{
    m_writer.startArray(quint64(fields.size()));
    for (const FieldDef& f : fields) {
        // Each field is a positional array of six, so the order of the appends below is part of
        // the wire form.
        m_writer.startArray(6);
        m_writer.append(QStringView(f.name));
        // The type travels as the text from fieldTypeName(), not as the enum's number.
        m_writer.append(QStringView(fieldTypeName(f.type)));
        m_writer.append(qint64(f.size));
        m_writer.append(f.required);
        m_writer.append(quint64(f.providerFlags.toInt()));
        m_writer.append(f.readOnly);
        m_writer.endArray();
    }
    m_writer.endArray();
}

void WireEncoder::writeRowValue(const RowStore& rows, int row, int col)
{
    // Nulls are settled before the storage is looked at, so the typed getters below run only for
    // cells that hold a value.
    if (rows.isNull(row, col)) {
        m_writer.appendNull();
        return;
    }
    switch (rows.storage(col)) {
    case RowStore::Storage::Int:
        // Boolean columns share Int storage with the integer ones; the field type decides that
        // they go out as true or false, with any nonzero value as true.
        if (rows.fields()[col].type == FieldType::Boolean)
            m_writer.append(rows.intAt(row, col) != 0);
        else
            m_writer.append(rows.intAt(row, col));
        return;
    case RowStore::Storage::Wall:
        m_writer.append(rows.wallMsecsAt(row, col));
        return;
    case RowStore::Storage::Double: {
        // The shortest exact form: whole numbers as integers, then single precision (a
        // packet's numeric values read back as doubles whichever form they came in).
        const double d = rows.doubleAt(row, col);
        // Below 2^53 in magnitude a whole double converts to an integer exactly. So 3.0 goes as
        // the integer 3, 0.5 as a float and 0.1 as a double. Negative zero is kept out of the
        // integer form, which would drop its sign. NaN fails both comparisons and goes as a
        // double.
        if (d == std::trunc(d) && std::fabs(d) < 9007199254740992.0 && !(d == 0 && std::signbit(d)))
            m_writer.append(qint64(d));
        else if (const float f = float(d); double(f) == d)
            m_writer.append(f);
        else
            m_writer.append(d);
        return;
    }
    case RowStore::Storage::Text:
        m_writer.append(rows.textViewAt(row, col));
        return;
    case RowStore::Storage::Bytes:
        m_writer.append(rows.bytesAt(row, col));
        return;
    }
}

void WireEncoder::writeRows(const RowStore& rows, int from, int to)
{
    const int cols = rows.columnCount();
    // The count is cast to unsigned, so from must not exceed to; equal bounds give an empty array.
    m_writer.startArray(quint64(to - from));
    for (int r = from; r < to; ++r) {
        m_writer.startArray(quint64(cols));
        for (int c = 0; c < cols; ++c)
            writeRowValue(rows, r, c);
        m_writer.endArray();
    }
    m_writer.endArray();
}

void WireEncoder::writePacket(const DataPacket& packet)
{
    WireCodec::countPacketEncoded();
    const RowStore& rows = packet.rows;
    // The map size is declared first, so this test and the one that writes key 3 must stay the
    // same.
    m_writer.startMap(packet.continuation.isEmpty() ? 3 : 4);
    m_writer.append(qint64(0));
    // Field definitions come before the rows, so a reader working in order knows the columns
    // before the first value.
    writeFieldDefs(rows.fields());
    m_writer.append(qint64(1));
    m_writer.append(packet.truncated);
    m_writer.append(qint64(2));
    writeRows(rows, 0, rows.rowCount());
    // Known once the rows are read: after them.
    if (!packet.continuation.isEmpty()) {
        m_writer.append(qint64(3));
        writeVariantList(packet.continuation);
    }
    m_writer.endMap();
}

void WireEncoder::writeDelta(const Delta& delta)
{
    m_writer.startMap(2);
    m_writer.append(qint64(0));
    writeFieldDefs(delta.fields);
    m_writer.append(qint64(1));
    m_writer.startArray(quint64(delta.rows.size()));
    for (const DeltaRow& row : delta.rows) {
        m_writer.startArray(3);
        // The row kind goes out as its number, which makes the enum's values part of the wire
        // form.
        m_writer.append(qint64(row.kind));
        writeVariantList(row.oldValues);
        writeVariantList(row.newValues);
        m_writer.endArray();
    }
    m_writer.endArray();
    m_writer.endMap();
}

void WireEncoder::writeApplyResult(const ApplyResult& result)
{
    m_writer.startMap(3);
    m_writer.append(qint64(0));
    m_writer.append(qint64(result.errorCount));
    m_writer.append(qint64(1));
    m_writer.append(result.rolledBack);
    m_writer.append(qint64(2));
    m_writer.startArray(quint64(result.rows.size()));
    for (const AppliedRow& row : result.rows) {
        // Positional like the field definitions: the six entries are written for each row, whether
        // it was applied or not.
        m_writer.startArray(6);
        m_writer.append(qint64(row.deltaIndex));
        m_writer.append(row.applied);
        writeVariantList(row.storedValues);
        m_writer.append(QStringView(row.errorMessage));
        m_writer.append(qint64(row.errorCode));
        writeVariantList(row.currentValues);
        m_writer.endArray();
    }
    m_writer.endArray();
    m_writer.endMap();
}

void WireEncoder::writeParams(const ParamValues& params)
{
    m_writer.startArray(quint64(params.size()));
    for (const ParamValue& p : params) {
        m_writer.startArray(3);
        m_writer.append(QStringView(p.name));
        m_writer.append(QStringView(fieldTypeName(p.type)));
        // Depth 2 counts the parameter array and the three-entry array around this value.
        writeVariant(p.value, 2);
        m_writer.endArray();
    }
    m_writer.endArray();
}

void WireEncoder::writeDataRequest(const DataRequest& request)
{
    // Five entries are always present; the continuation adds a sixth only when there is one, and
    // the count must agree with the block at the end.
    m_writer.startMap(request.continuation.isEmpty() ? 5 : 6);
    m_writer.append(qint64(0));
    m_writer.append(QStringView(request.provider));
    m_writer.append(qint64(1));
    m_writer.append(QStringView(request.commandText));
    m_writer.append(qint64(2));
    writeParams(request.params);
    m_writer.append(qint64(3));
    m_writer.append(qint64(request.maxRows));
    m_writer.append(qint64(4));
    m_writer.append(request.metadataOnly);
    if (!request.continuation.isEmpty()) {
        m_writer.append(qint64(5));
        writeVariantList(request.continuation);
    }
    m_writer.endMap();
}

void WireEncoder::writeApplyRequest(const ApplyRequest& request)
{
    m_writer.startMap(4);
    m_writer.append(qint64(0));
    m_writer.append(QStringView(request.provider));
    m_writer.append(qint64(1));
    m_writer.append(QStringView(request.commandText));
    m_writer.append(qint64(2));
    // The delta nests as a complete map of its own under key 2, with its own keys starting again
    // at 0.
    writeDelta(request.delta);
    m_writer.append(qint64(3));
    m_writer.append(qint64(request.maxErrors));
    m_writer.endMap();
}
