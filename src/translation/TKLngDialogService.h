#pragma once
// The program's questions in the user's language: a dialog service that puts the texts of
// every message, input, file and folder question through a language definition
// (TKLngDefi::translateText) and hands them to the service it wraps. The answers are the
// wrapped service's.
//
//     TKLngDialogService english(DialogService::instance(), lngDefi);
//     DialogService::Scope scope(english);
#include "platform/core/IDialogService.h"

#include <QPointer>

class TKLngDefi;

class TKLngDialogService : public IDialogService {
public:
    // Both stay the caller's; a definition that is gone leaves the texts as they are.
    TKLngDialogService(IDialogService& inner, TKLngDefi* definition);

    IDialogService& inner() const { return m_inner; }

    using IDialogService::messageBox;
    MsgButton messageBox(const MessageRequest& request) override;
    std::optional<QString> inputQuery(const QString& caption, const QString& prompt, const QString& value) override;
    std::optional<QString> openFile(const FileRequest& request) override;
    std::optional<QString> saveFile(const FileRequest& request) override;
    std::optional<QString> selectFolder(const QString& caption, const QString& initialFolder) override;
    std::optional<quint32> selectColor(quint32 initial) override;

private:
    QString text(const QString& t) const;
    FileRequest file(const FileRequest& request) const;

    IDialogService& m_inner;
    QPointer<TKLngDefi> m_definition;
};
