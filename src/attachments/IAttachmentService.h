#pragma once
// The document service as the attachment manager speaks to it: one object per operation
// (each operation builds a new proxy), answers made of a code (0 = done) and a text. A
// failed call never raises: it answers -1 with the reason as text.
//
// The program installs the factory that builds the real client for a service address;
// until one is installed, every call answers -1 with kNotAvailable.
//
//     IAttachmentService::setFactory([](const QString& url) { return std::make_unique<MyClient>(url); });
//     const auto service = IAttachmentService::create(url);
//     const AttachmentServiceAnswer a = service->isServiceOnline();
#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

struct AttachmentServiceAnswer {
    int code = -1;
    QString text;
};

class IAttachmentService {
public:
    static const QString kNotAvailable;

    virtual ~IAttachmentService() = default;

    virtual AttachmentServiceAnswer isServiceOnline() = 0;
    // Text: an XML document whose document element holds one element per attachment.
    virtual AttachmentServiceAnswer viewListOfAttachments(int company, const QString& guid) = 0;
    // Text: the record's attachment group identifier.
    virtual AttachmentServiceAnswer loadFile(int company, const QString& guid, const QString& fileName,
                                             const QString& program, const QString& table, const QString& key,
                                             int documentType, const QByteArray& content) = 0;
    // The file's bytes; empty when the call failed.
    virtual QByteArray getFile(int company, int radCont, int adjCont) = 0;
    virtual AttachmentServiceAnswer dropFile(int company, int radCont, int adjCont) = 0;
    virtual AttachmentServiceAnswer dropAllFiles(int company, int radCont, int adjCont) = 0;

    using Factory = std::function<std::unique_ptr<IAttachmentService>(const QString& url)>;
    // Installs the factory (an empty one: none) and returns the previous one.
    static Factory setFactory(Factory factory);
    // A client for the address: the factory's, or one that answers kNotAvailable.
    static std::unique_ptr<IAttachmentService> create(const QString& url);
};
