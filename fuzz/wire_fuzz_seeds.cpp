// Writes valid messages of every kind into a folder, as a starting corpus for
// wire_decoder_fuzz:  wire_fuzz_seeds <folder>
#include "platform/core/Variant.h"
#include "platform/remote/WireCodec.h"
#include "platform/remote/WireMessages.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QVariantMap>
#include <cstdio>

namespace {
// A failed write is only reported on stderr; the remaining seeds are still written and the exit
// code stays 0.
void save(const QDir& dir, const char* name, const QByteArray& bytes)
{
    QFile f(dir.filePath(QString::fromLatin1(name)));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", name);
}

DataPacket packet()
{
    FieldDefs defs;
    // The order here fixes the column indexes used below: String is 0, Blob is 10. A type added in
    // the middle shifts every later setter.
    const FieldType types[] = {FieldType::String, FieldType::Smallint, FieldType::Integer, FieldType::Largeint,
                               FieldType::Float,  FieldType::Boolean,  FieldType::Date,    FieldType::Time,
                               FieldType::DateTime, FieldType::Memo,   FieldType::Blob};
    for (FieldType t : types) {
        FieldDef f;
        f.name = fieldTypeName(t).toUpper();
        f.type = t;
        defs.append(f);
    }
    DataPacket p;
    p.rows = RowStore(defs);
    for (int r = 0; r < 3; ++r) {
        const int row = p.rows.appendRow();
        // The last row gets no values, so the packet also carries a row left as appendRow made it.
        if (r == 2)
            continue;
        p.rows.setText(row, 0, QStringLiteral("Curso ñ %1").arg(r));
        p.rows.setInt(row, 1, -3 + r);
        p.rows.setInt(row, 2, 100000 * r);
        // 2^40 does not fit in 32 bits, so the 64-bit path is used.
        p.rows.setInt(row, 3, qint64(1) << 40);
        p.rows.setDouble(row, 4, 1.25);
        p.rows.setInt(row, 5, r);
        // A whole number of days in milliseconds, so the date has no time part; the time below is
        // 3600000 ms, one hour.
        p.rows.setWallMsecs(row, 6, 86400000LL * 19000);
        p.rows.setWallMsecs(row, 7, 3600000);
        p.rows.setWallMsecs(row, 8, 1700000000000LL);
        // 300 characters, more than a one-byte length could count.
        p.rows.setText(row, 9, QString(300, u'x'));
        // The explicit length is needed: the data starts with a zero byte, and without it the
        // array would be empty.
        p.rows.setBytes(row, 10, QByteArray("\x00\x01", 2));
    }
    return p;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    QDir dir;
    dir.mkpath(QString::fromLocal8Bit(argv[1]));
    dir.setPath(QString::fromLocal8Bit(argv[1]));

    // Mixes integer widths, float and double, both kinds of empty value, dates, bytes and nested
    // containers. The same list serves as call arguments, results and the bare variant seed.
    const QVariantList args{QStringLiteral("KBiZelcu"), 7, qlonglong(8), uint(9), 1.5, 2.5f, true, var::null(), QVariant(),
                            QDate(2024, 1, 2), QTime(3, 4, 5), QDateTime(QDate(2020, 1, 1), QTime(1, 2)),
                            QByteArray("b"), QVariantList{1, QVariantList{2}},
                            QVariantMap{{QStringLiteral("k"), 1}}, QVariant::fromValue(short(-2))};
    save(dir, "call", encodeRequest(WireRequest::makeCall(QStringLiteral("tok"), QStringLiteral("Generic"), args)));

    DataRequest dr;
    dr.provider = QStringLiteral("DtsPBiZelcu");
    dr.commandText = QStringLiteral("SELECT * FROM BI_ZELCU");
    dr.params = {{QStringLiteral("E"), FieldType::Integer, 1}, {QStringLiteral("N"), FieldType::Unknown, var::null()}};
    save(dir, "getdata", encodeRequest(WireRequest::makeGetData(QStringLiteral("tok"), dr)));

    ApplyRequest ar;
    ar.provider = dr.provider;
    ar.delta.fields = packet().fields();
    // The Modify entry carries two full rows that differ, for example -3 against -2 in column 1;
    // the Delete entry leaves its second list empty.
    ar.delta.rows = {{UpdateKind::Modify, packet().rows.rowValues(0), packet().rows.rowValues(1)},
                     {UpdateKind::Delete, packet().rows.rowValues(1), {}}};
    // The token is empty here, where the other requests carry "tok".
    save(dir, "apply", encodeRequest(WireRequest::makeApply(QString(), ar)));

    WireResponse call;
    call.result = args;
    call.outArgs = args;
    call.newSessionToken = QStringLiteral("new");
    save(dir, "call-response", encodeResponse(call));

    WireResponse data;
    data.kind = WireKind::GetData;
    data.packet = packet();
    save(dir, "packet-response", encodeResponse(data));

    WireResponse applied;
    applied.kind = WireKind::Apply;
    // The two rows fill opposite members: the first has values and no error, the second an error
    // text, a code of 5 and the last list.
    applied.applyResult.rows = {{0, true, args, {}, 0, {}}, {1, false, {}, QStringLiteral("error"), 5, args}};
    save(dir, "apply-response", encodeResponse(applied));

    save(dir, "error-response", encodeResponse(WireResponse::failure(QStringLiteral("EDatabaseError"), QStringLiteral("x"))));
    // The fuzzer gives each input to all four decoders, so a bare packet and a bare variant reach
    // theirs without a message around them.
    save(dir, "packet", WireCodec::encodePacket(packet()));
    save(dir, "variant", WireCodec::encodeVariant(args));
    return 0;
}
