/*
 * Translates the manager's calls into calls of the document service client. Each method creates a
 * client for the stored address, fills the key record its operation needs, makes the call and
 * converts the answer. Because the client is local to the method, no key survives into the next
 * call; the address is the only state shared. Uploads are identified by the attachment's
 * description, downloads and deletions by company, header and attachment number.
 */
#include "attachments/DocServiceAttachments.h"

#include "docservice/TMTOMDBStoreNativeObject.h"

namespace {

AttachmentServiceAnswer answerOf(const T_SALIDA& s)
{
    return {s.CODIGO_SALIDA, s.DESCRIPCION_SALIDA};
}

// The record takes its values in another order than the parameters: table comes before program,
// and the guid goes last. Most of them are QString, so two swapped values would still compile and
// reach the service in the wrong fields.
T_KEY_ATACHINFO infoOf(int company, const QString& guid, const QString& fileName, const QString& program, const QString& table,
                       const QString& key, int documentType)
{
    return {qint32(company), table, program, key, fileName, qint32(documentType), guid};
}

// Without the sign test, -1 would become 4294967295 in the unsigned field.
T_KEY_DETAIL_ATACHMENT detailOf(int company, int radCont, int adjCont)
{
    // ADJ_CONT travels unsigned; a negative number names no attachment of the service.
    return {qint32(company), qint32(radCont), adjCont < 0 ? 0u : quint32(adjCont)};
}

} // namespace

DocServiceAttachments::DocServiceAttachments(QString address) : m_address(std::move(address)) {}

// The one call that needs no key record.
AttachmentServiceAnswer DocServiceAttachments::isServiceOnline()
{
    TMTOMDBStoreNativeObject client(m_address);
    return answerOf(client.IsServiceOnline());
}

// The group is named by company and guid alone, and only the answer's code and text are handed
// back.
AttachmentServiceAnswer DocServiceAttachments::viewListOfAttachments(int company, const QString& guid)
{
    TMTOMDBStoreNativeObject client(m_address);
    client.KeyHeaderAtachment = {qint32(company), guid};
    return answerOf(client.ViewListOfAttachments());
}

// Takes content already in memory; loadFileFromPath sends the same key but leaves the reading to
// the client.
AttachmentServiceAnswer DocServiceAttachments::loadFile(int company, const QString& guid, const QString& fileName, const QString& program,
                                                        const QString& table, const QString& key, int documentType,
                                                        const QByteArray& content)
{
    TMTOMDBStoreNativeObject client(m_address);
    client.KeyAtachInfo = infoOf(company, guid, fileName, program, table, key, documentType);
    return answerOf(client.LoadFileOnNativeStorage(content));
}

AttachmentServiceAnswer DocServiceAttachments::loadFileFromPath(int company, const QString& guid, const QString& fileName,
                                                                const QString& program, const QString& table, const QString& key,
                                                                int documentType, const QString& path)
{
    TMTOMDBStoreNativeObject client(m_address);
    client.KeyAtachInfo = infoOf(company, guid, fileName, program, table, key, documentType);
    return answerOf(client.LoadFileOnNativeStorageFromFile(path));
}

// Returns the bytes themselves, so no answer code or text reaches the caller; getFileToPath does
// return them.
QByteArray DocServiceAttachments::getFile(int company, int radCont, int adjCont)
{
    TMTOMDBStoreNativeObject client(m_address);
    client.KeyDetailAtachment = detailOf(company, radCont, adjCont);
    return client.GetFileFromNativeStorage();
}

AttachmentServiceAnswer DocServiceAttachments::getFileToPath(int company, int radCont, int adjCont, const QString& path)
{
    TMTOMDBStoreNativeObject client(m_address);
    client.KeyDetailAtachment = detailOf(company, radCont, adjCont);
    return answerOf(client.GetFileFromNativeStorageToFile(path));
}

AttachmentServiceAnswer DocServiceAttachments::dropFile(int company, int radCont, int adjCont)
{
    TMTOMDBStoreNativeObject client(m_address);
    client.KeyDetailAtachment = detailOf(company, radCont, adjCont);
    return answerOf(client.DropFileOnNativeStorage());
}

// Fills the same three-part key as dropFile, attachment number included; only the client operation
// differs.
AttachmentServiceAnswer DocServiceAttachments::dropAllFiles(int company, int radCont, int adjCont)
{
    TMTOMDBStoreNativeObject client(m_address);
    client.KeyDetailAtachment = detailOf(company, radCont, adjCont);
    return answerOf(client.DropAllFilesOnNativeStorage());
}
