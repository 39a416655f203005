#include "attachments/IAttachmentService.h"

namespace {

IAttachmentService::Factory& factory()
{
    static IAttachmentService::Factory f;
    return f;
}

class UnavailableService final : public IAttachmentService {
public:
    AttachmentServiceAnswer isServiceOnline() override { return none(); }
    AttachmentServiceAnswer viewListOfAttachments(int, const QString&) override { return none(); }
    AttachmentServiceAnswer loadFile(int, const QString&, const QString&, const QString&, const QString&, const QString&,
                                     int, const QByteArray&) override
    {
        return none();
    }
    QByteArray getFile(int, int, int) override { return QByteArray(); }
    AttachmentServiceAnswer dropFile(int, int, int) override { return none(); }
    AttachmentServiceAnswer dropAllFiles(int, int, int) override { return none(); }

private:
    static AttachmentServiceAnswer none() { return {-1, IAttachmentService::kNotAvailable}; }
};

} // namespace

const QString IAttachmentService::kNotAvailable =
    QString::fromUtf8("El cliente del servicio de documentos no está disponible todavía en esta instalación.");

IAttachmentService::Factory IAttachmentService::setFactory(Factory f)
{
    std::swap(factory(), f);
    return f;
}

std::unique_ptr<IAttachmentService> IAttachmentService::create(const QString& url)
{
    if (factory())
        if (auto service = factory()(url))
            return service;
    return std::make_unique<UnavailableService>();
}
