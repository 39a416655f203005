/*
 * Decodes an encoded packet straight from its CBOR stream into nested vectors of QVariant, then
 * sums the result up. The decoder walks the outer map, skips every entry but the rows, and turns
 * each cell into a variant whose type follows the wire type. The reading pass switches on those
 * same variant types, so a type added to the decoder needs a case there to be counted.
 */
#include "VariantRows.h"

#include "platform/core/Variant.h"

#include <QCborStreamReader>
#include <stdexcept>

namespace {
// Expects the reader on a value and leaves it on the one after.
QVariant readValue(QCborStreamReader& r)
{
    QVariant v;
    switch (r.type()) {
    case QCborStreamReader::UnsignedInteger:
    case QCborStreamReader::NegativeInteger:
        // Both signs become qlonglong, the one integer type the reading pass looks for.
        v = QVariant(qlonglong(r.toInteger()));
        break;
    case QCborStreamReader::Double:
        v = QVariant(r.toDouble());
        break;
    case QCborStreamReader::String: {
        QString s;
        auto chunk = r.readString();
        while (chunk.status == QCborStreamReader::Ok) {
            s += chunk.data;
            chunk = r.readString();
        }
        // Returns without next(): reading chunks until the end of the string has already moved the
        // reader on, and another step would lose the following value. Byte strings work the same
        // way.
        return QVariant(s);
    }
    case QCborStreamReader::ByteArray: {
        QByteArray b;
        auto chunk = r.readByteArray();
        while (chunk.status == QCborStreamReader::Ok) {
            b += chunk.data;
            chunk = r.readByteArray();
        }
        return QVariant(b);
    }
    case QCborStreamReader::SimpleType:
        if (r.isBool())
            v = QVariant(r.toBool());
        else
            v = var::null();
        break;
    default:
        // Arrays, maps, tags and the other float widths are not accepted as cells.
        throw std::runtime_error("unexpected value in packet");
    }
    r.next();
    return v;
}
} // namespace

VariantRows decodeVariantRows(const QByteArray& packetBytes)
{
    QCborStreamReader r(packetBytes);
    VariantRows rows;
    r.enterContainer();
    while (r.hasNext()) {
        const qint64 key = r.toInteger();
        r.next();
        // Rows sit under key 2; next() steps over any other entry whole, nested containers
        // included.
        if (key != 2) {
            r.next();
            continue;
        }
        // The length has to be asked before entering, since afterwards the current element is the
        // first row and no longer the array.
        rows.reserve(qsizetype(r.length()));
        r.enterContainer();
        while (r.hasNext()) {
            QVector<QVariant> row;
            row.reserve(qsizetype(r.length()));
            r.enterContainer();
            while (r.hasNext())
                row.append(readValue(r));
            r.leaveContainer();
            rows.append(std::move(row));
        }
        r.leaveContainer();
    }
    r.leaveContainer();
    return rows;
}

// Doubles are summed apart and cut to an integer once at the end, so fractions are not lost value
// by value. Nulls add nothing.
qint64 readVariantRows(const VariantRows& rows)
{
    qint64 sum = 0;
    double dsum = 0;
    for (const QVector<QVariant>& row : rows)
        for (const QVariant& v : row) {
            switch (v.typeId()) {
            case QMetaType::LongLong:
                sum += v.toLongLong();
                break;
            case QMetaType::Double:
                dsum += v.toDouble();
                break;
            case QMetaType::Bool:
                sum += v.toBool();
                break;
            case QMetaType::QString: {
                // Reads the string inside the variant without making a copy; the type check above
                // makes the cast valid.
                const QString& s = *static_cast<const QString*>(v.constData());
                sum += s.size() + (s.isEmpty() ? 0 : s.front().unicode());
                break;
            }
            case QMetaType::QByteArray:
                sum += static_cast<const QByteArray*>(v.constData())->size();
                break;
            default:
                break;
            }
        }
    return sum + qint64(dsum);
}
