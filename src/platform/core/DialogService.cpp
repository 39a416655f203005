#include "platform/core/DialogService.h"

#include "platform/core/Exception.h"

#include <atomic>

namespace {

// Stands in until the program installs its service: asking anything is a programming
// error that must not go unnoticed.
class MissingDialogService : public IDialogService {
public:
    MsgButton messageBox(const MessageRequest& request) override { fail(request.text); }
    std::optional<QString> inputQuery(const QString&, const QString& prompt, const QString&) override { fail(prompt); }
    std::optional<QString> openFile(const FileRequest& request) override { fail(request.caption); }
    std::optional<QString> saveFile(const FileRequest& request) override { fail(request.caption); }
    std::optional<QString> selectFolder(const QString& caption, const QString&) override { fail(caption); }
    std::optional<quint32> selectColor(quint32) override { fail(QStringLiteral("color")); }

private:
    // Being noreturn, it lets the overrides above end without returning an answer.
    [[noreturn]] static void fail(const QString& what)
    {
        throw Exception(QStringLiteral("No dialog service is installed to ask: %1").arg(what));
    }
};

MissingDialogService g_missing;
std::atomic<IDialogService*> g_service{nullptr};

} // namespace

IDialogService& DialogService::instance()
{
    IDialogService* s = g_service.load();
    return s ? *s : g_missing;
}

IDialogService* DialogService::set(IDialogService* service)
{
    // Swaps and reads the old pointer in one step; a Scope keeps that result to put it back later.
    return g_service.exchange(service);
}
