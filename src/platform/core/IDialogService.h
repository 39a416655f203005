#pragma once
// The questions the program asks the user: message boxes, a text input, file, folder and
// colour dialogs. Code asks DialogService::instance() and never opens these windows
// itself, so tests answer through a RecordingDialogService.
//
//     if (DialogService::instance().messageBox(title, QStringLiteral("Eliminar Registro ?"),
//             MsgIcon::Confirmation, MsgButtons::OkCancel) != MsgButton::Ok)
//         Abort();
#include <QFlags>
#include <QString>

#include <optional>

enum class MsgIcon { None, Information, Warning, Error, Confirmation };

enum class MsgButton : quint16 {
    None = 0x0, // no button: the box was closed without an answer
    Ok = 0x1,
    Cancel = 0x2,
    Yes = 0x4,
    No = 0x8,
    Abort = 0x10,
    Retry = 0x20,
    Ignore = 0x40,
    YesToAll = 0x80,
    NoToAll = 0x100,
};
Q_DECLARE_FLAGS(MsgButtonSet, MsgButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(MsgButtonSet)

// The button sets the suite uses; any other combination works too (OK and No, for one).
namespace MsgButtons {
inline constexpr MsgButtonSet Ok = MsgButton::Ok;
inline constexpr MsgButtonSet OkCancel = MsgButton::Ok | MsgButton::Cancel;
inline constexpr MsgButtonSet YesNo = MsgButton::Yes | MsgButton::No;
inline constexpr MsgButtonSet YesNoCancel = MsgButton::Yes | MsgButton::No | MsgButton::Cancel;
inline constexpr MsgButtonSet YesNoToAll = MsgButton::Yes | MsgButton::No | MsgButton::NoToAll | MsgButton::YesToAll;
inline constexpr MsgButtonSet AbortRetryIgnore = MsgButton::Abort | MsgButton::Retry | MsgButton::Ignore;
} // namespace MsgButtons

const char* msgButtonName(MsgButton b);
const char* msgIconName(MsgIcon i);

struct MessageRequest {
    QString caption;
    QString text; // "\r" and "\r\n" are line breaks
    MsgIcon icon = MsgIcon::Information;
    MsgButtonSet buttons = MsgButtons::Ok;
    MsgButton defaultButton = MsgButton::None; // None: the first button
};

struct FileRequest {
    QString caption;
    // In the suite's form: "Description|*.ext;*.ext2|Description 2|*.x" (see FileFilter).
    QString filter;
    QString initialFolder;
    QString fileName;         // proposed name
    QString defaultExtension; // without the dot; added to a name typed without one
};

class IDialogService {
public:
    virtual ~IDialogService() = default;

    virtual MsgButton messageBox(const MessageRequest& request) = 0;
    MsgButton messageBox(const QString& caption, const QString& text, MsgIcon icon, MsgButtonSet buttons,
                         MsgButton defaultButton = MsgButton::None)
    {
        return messageBox(MessageRequest{caption, text, icon, buttons, defaultButton});
    }

    // The text entered, or nothing when cancelled.
    virtual std::optional<QString> inputQuery(const QString& caption, const QString& prompt, const QString& value) = 0;
    // The chosen path, or nothing when cancelled.
    virtual std::optional<QString> openFile(const FileRequest& request) = 0;
    virtual std::optional<QString> saveFile(const FileRequest& request) = 0;
    virtual std::optional<QString> selectFolder(const QString& caption, const QString& initialFolder) = 0;
    // Colours in the suite's form, 0x00BBGGRR (0x0000FF is red).
    virtual std::optional<quint32> selectColor(quint32 initial) = 0;
};
