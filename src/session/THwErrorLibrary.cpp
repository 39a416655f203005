/*
 * Sorts an exception into a one-letter kind and hands its class name, message and context to the
 * suite's error library. mostrarError() wraps pgnMostrarError() and turns a failed load into
 * message boxes. Neither of them calls kindOf() or isOutOfMemory(), so the caller classifies the
 * exception first and passes the kind in.
 */
#include "session/THwErrorLibrary.h"

#include "platform/core/Clock.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/db/FormatSettings.h"

#include "tarvel/HwError.h"

#include <new>

THwErrorLibrary::THwErrorLibrary() : m_library(suiteName(), loadErrorMessage()) {}

QString THwErrorLibrary::suiteName()
{
    return QStringLiteral("HwError.dll");
}

QString THwErrorLibrary::loadErrorMessage()
{
    return QStringLiteral("No se ha sido posible cargar la librería de Errores: HwError.dll.");
}

QString THwErrorLibrary::kindOf(const std::exception* error)
{
    if (!error)
        return QStringLiteral("G");
    // The first matching test decides, and dynamic_cast also accepts derived classes, so a
    // subclass of EDatabaseError is "D" as well.
    if (dynamic_cast<const EDatabaseError*>(error))
        return QStringLiteral("D");
    if (dynamic_cast<const EConvertError*>(error))
        return QStringLiteral("C");
    // Resources of the system ran out: the suite's out-of-resources error, by its class name
    // since the exception family names it only where it is raised.
    if (auto suiteError = dynamic_cast<const Exception*>(error);
        suiteError && qstrcmp(suiteError->className(), "EOutOfResources") == 0)
        return QStringLiteral("R");
    return QStringLiteral("X");
}

bool THwErrorLibrary::isOutOfMemory(const std::exception* error)
{
    // Kind "R" is ruled out before the casts, so an out-of-resources error is not reported as out
    // of memory even if its class derives from EOutOfMemory.
    if (!error || kindOf(error) == QLatin1String("R"))
        return false;
    return dynamic_cast<const EOutOfMemory*>(error) || dynamic_cast<const std::bad_alloc*>(error);
}

bool THwErrorLibrary::pgnMostrarError(QObject* form, const QString& formTitle, const QString& kind,
                                      const QString& className, const QString& message, const QString& program,
                                      const QString& user)
{
    m_library.load();
    auto show = m_library.function<HwMostrarErrorFunction>("PGnMostrarError");
    if (!show)
        return false;
    // Value-initialised, so any member not assigned below stays null or zero. The pointers stored
    // in it refer to the callers' strings and the local time text, and are good only for this
    // call.
    HwErrorInfo info{};
    info.size = sizeof(HwErrorInfo);
    info.className = TCompanionLibrary::wide(className);
    info.message = TCompanionLibrary::wide(message);
    info.program = TCompanionLibrary::wide(program);
    info.user = TCompanionLibrary::wide(user);
    // The report dates the error as the rest of the program writes dates.
    const FormatSettings& fs = FormatSettings::current();
    const QDateTime now = Clock::now();
    // Kept in a named local because info.timeText points into its buffer; a temporary would be
    // gone before show() runs.
    const QString time = fs.formatDate(now.date()) + u' ' + fs.formatTime(now.time());
    info.timeText = TCompanionLibrary::wide(time);
    // Kind "G" stands for no error object, so null goes in place of info.
    show(form, TCompanionLibrary::wide(formTitle), TCompanionLibrary::wide(kind), 0,
         kind == QLatin1String("G") ? nullptr : &info);
    return true;
}

void THwErrorLibrary::mostrarError(QObject* form, const QString& formTitle, const QString& kind,
                                   const QString& className, const QString& message, const QString& program,
                                   const QString& user)
{
    try {
        pgnMostrarError(form, formTitle, kind, className, message, program, user);
    } catch (const EOSError& loadError) {
        IDialogService& dialogs = DialogService::instance();
        // With kind "G" or an empty message there is no error to show, so only the load failure
        // appears; otherwise the original error comes first.
        if (kind != QLatin1String("G") && !message.isEmpty())
            dialogs.messageBox(formTitle, message, MsgIcon::Error, MsgButtons::Ok);
        dialogs.messageBox(formTitle, loadError.message(), MsgIcon::Error, MsgButtons::Ok);
    }
}
