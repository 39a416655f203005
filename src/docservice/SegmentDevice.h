#pragma once
// A read-only, seekable device over pieces read one after the other: byte arrays (shared,
// never copied) and open files read as they are sent. It lets an MTOM upload go out as
// envelope, file and closing delimiter without building them into one buffer.
//
//     SegmentDevice body;
//     body.append(head);
//     body.append(&file);        // an open QFile; its size is taken now
//     body.append(tail);
//     body.open(QIODevice::ReadOnly);
#include <QByteArray>
#include <QIODevice>
#include <QList>

class QFileDevice;

class SegmentDevice : public QIODevice {
public:
    explicit SegmentDevice(QObject* parent = nullptr);

    void append(const QByteArray& bytes);
    // The file stays the caller's and must stay open while the device is read.
    void append(QFileDevice* file);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_total; }
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    struct Segment {
        QByteArray bytes;
        QFileDevice* file = nullptr;
        qint64 start = 0; // in the whole stream
        qint64 size = 0;
    };
    QList<Segment> m_segments;
    qint64 m_total = 0;
};
