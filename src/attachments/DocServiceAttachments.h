#pragma once
// The attachment manager's document service calls made by the suite's document service
// client (TMTOMDBStoreNativeObject): one client per call, its answer record turned into the
// manager's answer. Files go up as they are read from disk and come down into the target
// file, so the manager never holds a file twice.
//
//     DocServiceAttachments service(u"http://127.0.0.1:8091/documentos"_s);
//     const AttachmentServiceAnswer up = service.loadFileFromPath(1, {}, u"acta.pdf"_s, u"KBiZelcu"_s,
//                                                                 u"BI_ZELCU"_s, {}, 3, u"/tmp/acta.pdf"_s);
//     // up.code 0: up.text is the record's group identifier.
#include "attachments/IAttachmentService.h"

class DocServiceAttachments final : public IAttachmentService {
public:
    // An empty address is the service on this machine.
    explicit DocServiceAttachments(QString address);

    AttachmentServiceAnswer isServiceOnline() override;
    AttachmentServiceAnswer viewListOfAttachments(int company, const QString& guid) override;
    AttachmentServiceAnswer loadFile(int company, const QString& guid, const QString& fileName, const QString& program,
                                     const QString& table, const QString& key, int documentType, const QByteArray& content) override;
    AttachmentServiceAnswer loadFileFromPath(int company, const QString& guid, const QString& fileName, const QString& program,
                                             const QString& table, const QString& key, int documentType, const QString& path) override;
    QByteArray getFile(int company, int radCont, int adjCont) override;
    AttachmentServiceAnswer getFileToPath(int company, int radCont, int adjCont, const QString& path) override;
    AttachmentServiceAnswer dropFile(int company, int radCont, int adjCont) override;
    AttachmentServiceAnswer dropAllFiles(int company, int radCont, int adjCont) override;

private:
    QString m_address;
};
