#pragma once
// The dialog service of the program, with Qt widgets: message boxes with the suite's
// Spanish button texts, text input, file, folder and colour dialogs. Every dialog runs
// through ModalRunner, so widget tests can drive these too.
#include "platform/core/IDialogService.h"

class QWidget;

class QtDialogService : public IDialogService {
public:
    // Makes a process-wide QtDialogService the current dialog service.
    static void install();

    using IDialogService::messageBox;
    MsgButton messageBox(const MessageRequest& request) override;
    std::optional<QString> inputQuery(const QString& caption, const QString& prompt, const QString& value) override;
    std::optional<QString> openFile(const FileRequest& request) override;
    std::optional<QString> saveFile(const FileRequest& request) override;
    std::optional<QString> selectFolder(const QString& caption, const QString& initialFolder) override;
    std::optional<quint32> selectColor(quint32 initial) override;

    // The Spanish text of a button.
    static QString buttonText(MsgButton button);

private:
    static QWidget* parentWidget();
};
