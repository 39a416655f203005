/*
 * Gives message box buttons and icons fixed English names for use in text, such as the problem
 * lines of RecordingDialogService.
 */
#include "platform/core/IDialogService.h"

const char* msgButtonName(MsgButton b)
{
    switch (b) {
    case MsgButton::None: return "None";
    case MsgButton::Ok: return "Ok";
    case MsgButton::Cancel: return "Cancel";
    case MsgButton::Yes: return "Yes";
    case MsgButton::No: return "No";
    case MsgButton::Abort: return "Abort";
    case MsgButton::Retry: return "Retry";
    case MsgButton::Ignore: return "Ignore";
    case MsgButton::YesToAll: return "YesToAll";
    case MsgButton::NoToAll: return "NoToAll";
    }
    // Reached by a value that is no single button, such as Ok and Cancel combined (0x3).
    return "?";
}

const char* msgIconName(MsgIcon i)
{
    switch (i) {
    case MsgIcon::None: return "None";
    case MsgIcon::Information: return "Information";
    case MsgIcon::Warning: return "Warning";
    case MsgIcon::Error: return "Error";
    case MsgIcon::Confirmation: return "Confirmation";
    }
    return "?";
}
