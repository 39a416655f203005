#pragma once
// Streams values, data packets and the other wire records out of an untrusted CBOR
// byte array (the forms are described in WireCodec.h). Every read checks the type it
// expects, the nesting depth and that claimed lengths fit in the bytes left, and throws
// ERemoteError with a clear message otherwise. Data packet rows go straight into a
// RowStore through its typed setters.
//
//     WireDecoder dec(bytes, limits);
//     DataPacket p = dec.readPacket();
//     dec.finish();                      // nothing may follow
#include "platform/db/DataPacket.h"
#include "platform/db/IDataProvider.h"
#include "platform/remote/WireLimits.h"

#include <QByteArray>
#include <QCborStreamReader>
#include <QVariant>

class WireDecoder {
public:
    // Throws ERemoteError when the input exceeds limits.maxMessageBytes.
    WireDecoder(const QByteArray& bytes, const WireLimits& limits = {});

    QVariant readVariant();
    QVariantList readVariantList();

    FieldDefs readFieldDefs();
    DataPacket readPacket();
    // An array of rows in a packet's row form, appended to rows.
    void readRowBatch(RowStore& rows) { readRows(rows); }
    // A whole message that is one array of rows, appended to rows: the rows, values and
    // errors of readRowBatch() then finish(). Rows in the form our encoder writes are read
    // straight from the bytes; anything else goes through the checked reader.
    static void decodeRowBatch(const QByteArray& bytes, RowStore& rows, const WireLimits& limits = {});
    Delta readDelta();
    ApplyResult readApplyResult();
    ParamValues readParams();
    DataRequest readDataRequest();
    ApplyRequest readApplyRequest();

    qint64 readInteger(const char* what);
    int readInt(const char* what, qint64 min, qint64 max);
    bool readBool(const char* what);
    QString readText(const char* what);
    QByteArray readBytes(const char* what);
    // Skips one item of any kind, nested ones included.
    void skip();

    // Enters an array or a map; returns its declared length, or -1 when indefinite.
    // A declared length is refused unless every item could fit in the bytes left,
    // given at least minItemBytes per item (per key/value pair for maps).
    qint64 enterArray(const char* what, qint64 minItemBytes = 1);
    qint64 enterMap(const char* what);
    bool hasNext() const { return m_reader.hasNext(); }
    void leave();

    // Refuses trailing data after the top-level item.
    void finish();

    [[noreturn]] void fail(const QString& detail) const;

private:
    QVariant readTagged();
    qint64 readSigned(const char* what);
    quint64 readUnsigned(const char* what);
    void readRows(RowStore& rows);
    void readRowValue(RowStore& rows, int row, int col);
    void readUtf8Into(RowStore& rows, int row, int col);
    void skipStringChunks();
    void ensureValid(const char* what);
    // Reads a text or byte string chunk by chunk, each chunk checked against the bytes left.
    template <typename T, typename ReadChunk>
    T readChunked(const char* what, ReadChunk readChunk);
    void advance();
    void enter(const char* what);
    qint64 bytesLeft() const;
    void checkLength(quint64 claimed, qint64 minItemBytes, const char* what);

    QByteArray m_bytes;
    QCborStreamReader m_reader;
    WireLimits m_limits;
    int m_depth = 0;
    QByteArray m_chunk; // scratch for chunked text
};
