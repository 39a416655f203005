#pragma once
// The process-wide dialog service. The program installs its widget implementation at
// start (QtDialogService::install() in platform/ui); tests put a RecordingDialogService
// in place for one scope:
//
//     RecordingDialogService dialogs;
//     DialogService::Scope scope(dialogs);
//     dialogs.expect(MsgButton::Yes);
// Until a service is installed, every question throws Exception.
#include "platform/core/IDialogService.h"

class DialogService {
public:
    static IDialogService& instance();
    // Sets the service (nullptr: none) and returns the previous one; the caller keeps
    // ownership.
    static IDialogService* set(IDialogService* service);

    class Scope {
    public:
        explicit Scope(IDialogService& service) : m_previous(DialogService::set(&service)) {}
        ~Scope() { DialogService::set(m_previous); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        IDialogService* m_previous;
    };
};
