#pragma once
// Streams values, data packets and the other wire records into a CBOR byte array
// (the forms are described in WireCodec.h).
//
//     QByteArray out;
//     WireEncoder enc(&out);
//     enc.writePacket(packet);
#include "platform/db/DataPacket.h"
#include "platform/db/IDataProvider.h"

#include "platform/remote/CborWriter.h"

#include <QByteArray>
#include <QVariant>

class WireEncoder {
public:
    explicit WireEncoder(QByteArray* out) : m_writer(out) {}

    CborWriter& writer() { return m_writer; }

    // Throws ERemoteError for a type the wire cannot carry.
    void writeVariant(const QVariant& value);
    void writeVariantList(const QVariantList& values);
    void writeText(const QString& text) { m_writer.append(QStringView(text)); }

    void writeFieldDefs(const FieldDefs& fields);
    void writePacket(const DataPacket& packet);
    // Rows [from, to) of a store as an array of rows, the form of a packet's rows.
    void writeRows(const RowStore& rows, int from, int to);
    void writeDelta(const Delta& delta);
    void writeApplyResult(const ApplyResult& result);
    void writeParams(const ParamValues& params);
    void writeDataRequest(const DataRequest& request);
    void writeApplyRequest(const ApplyRequest& request);

private:
    void writeVariant(const QVariant& value, int depth);
    void writeRowValue(const RowStore& rows, int row, int col);

    CborWriter m_writer;
};
