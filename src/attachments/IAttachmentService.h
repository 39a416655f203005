#pragma once
// The document service as the attachment manager speaks to it: one object per operation
// (each operation builds a new proxy), answers made of a code (0 = done) and a text. A
// failed call never raises: it answers -1 with the reason as text.
//
// create() builds the suite's document service client (DocServiceAttachments) for the
// address; a test may install a factory of its own in its place.
//
//     const auto service = IAttachmentService::create(url);
//     const AttachmentServiceAnswer a = service->isServiceOnline();
//     service->loadFileFromPath(company, guid, u"acta.pdf"_s, program, table, {}, type, path);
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
    virtual ~IAttachmentService() = default;

    virtual AttachmentServiceAnswer isServiceOnline() = 0;
    // Text: an XML document whose document element holds one element per attachment.
    virtual AttachmentServiceAnswer viewListOfAttachments(int company, const QString& guid) = 0;
    // Text: the record's attachment group identifier.
    virtual AttachmentServiceAnswer loadFile(int company, const QString& guid, const QString& fileName,
                                             const QString& program, const QString& table, const QString& key,
                                             int documentType, const QByteArray& content) = 0;
    // The same with the content read from a file. By default the file is read whole and
    // sent with loadFile; a client that can send it as it reads does so.
    virtual AttachmentServiceAnswer loadFileFromPath(int company, const QString& guid, const QString& fileName,
                                                     const QString& program, const QString& table, const QString& key,
                                                     int documentType, const QString& path);
    // The file's bytes; empty when the call failed.
    virtual QByteArray getFile(int company, int radCont, int adjCont) = 0;
    // Writes the file to path (replacing it); a failed fetch leaves an empty file there and
    // answers why. By default through getFile.
    virtual AttachmentServiceAnswer getFileToPath(int company, int radCont, int adjCont, const QString& path);
    virtual AttachmentServiceAnswer dropFile(int company, int radCont, int adjCont) = 0;
    virtual AttachmentServiceAnswer dropAllFiles(int company, int radCont, int adjCont) = 0;

    using Factory = std::function<std::unique_ptr<IAttachmentService>(const QString& url)>;
    // Installs the factory (an empty one: none) and returns the previous one.
    static Factory setFactory(Factory factory);
    // A client for the address: the installed factory's, or the document service client.
    static std::unique_ptr<IAttachmentService> create(const QString& url);
};
