#pragma once
// The baseline the dataset is measured against: the rows of an encoded data packet
// decoded into one QVariant per value, each value as it travels (integers, doubles,
// text, byte strings; dates as their wall milliseconds), and read back.
#include <QByteArray>
#include <QVariant>
#include <QVector>

using VariantRows = QVector<QVector<QVariant>>;

VariantRows decodeVariantRows(const QByteArray& packetBytes);
// Touches every value; returns a checksum so the work cannot be optimised away.
qint64 readVariantRows(const VariantRows& rows);
