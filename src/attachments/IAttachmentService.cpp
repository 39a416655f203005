/*
 * Supplies the file-based defaults of the document service, which go through loadFile and getFile
 * with the whole content in memory, and picks the client: the factory kept here is asked first,
 * DocServiceAttachments is used otherwise.
 */
#include "attachments/IAttachmentService.h"

#include "attachments/AttachmentFiles.h"
#include "attachments/DocServiceAttachments.h"
#include "platform/core/Exception.h"

namespace {

IAttachmentService::Factory& factory()
{
    static IAttachmentService::Factory f;
    return f;
}

} // namespace

AttachmentServiceAnswer IAttachmentService::loadFileFromPath(int company, const QString& guid, const QString& fileName,
                                                             const QString& program, const QString& table, const QString& key,
                                                             int documentType, const QString& path)
{
    QByteArray bytes;
    try {
        bytes = AttachmentFiles::readFile(path);
    } catch (const Exception& e) {
        // Only a failed read is caught here; it answers -1 like a failed call, and loadFile is not
        // reached.
        return {-1, e.message()};
    }
    return loadFile(company, guid, fileName, program, table, key, documentType, bytes);
}

AttachmentServiceAnswer IAttachmentService::getFileToPath(int company, int radCont, int adjCont, const QString& path)
{
    const QByteArray bytes = getFile(company, radCont, adjCont);
    try {
        AttachmentFiles::writeFile(path, bytes);
    } catch (const Exception& e) {
        return {-1, e.message()};
    }
    return {0, QString()};
}

IAttachmentService::Factory IAttachmentService::setFactory(Factory f)
{
    // After the swap f holds the previous factory, ready to be returned.
    std::swap(factory(), f);
    return f;
}

std::unique_ptr<IAttachmentService> IAttachmentService::create(const QString& url)
{
    // An installed factory may decline an address by returning null; the document service client
    // is then built.
    if (factory())
        if (auto service = factory()(url))
            return service;
    return std::make_unique<DocServiceAttachments>(url);
}
