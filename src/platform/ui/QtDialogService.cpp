/*
 * Answers the program's dialog requests with Qt dialogs built on the stack for each call. Every
 * method follows the same path: create the dialog over the active window, configure it from the
 * request, show it through ModalRunner::run(), and translate the outcome into the suite's own
 * types. A dialog that is not accepted gives nullopt, while a message box without a clicked button
 * gives MsgButton::None. The file and folder dialogs share prepare() and firstSelected().
 * install() must run before DialogService can hand requests to this service.
 */
#include "platform/ui/QtDialogService.h"

#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/FileFilter.h"
#include "platform/core/SuitePaths.h"
#include "platform/ui/ModalRunner.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include <array>
#include <utility>

namespace {

// messageBox() reads this table both ways: to add the offered buttons and to turn the clicked one
// back into a MsgButton. A button missing here could be neither shown nor returned.
constexpr std::array<std::pair<MsgButton, QMessageBox::StandardButton>, 9> kButtons{{
    {MsgButton::Yes, QMessageBox::Yes},
    {MsgButton::YesToAll, QMessageBox::YesToAll},
    {MsgButton::No, QMessageBox::No},
    {MsgButton::NoToAll, QMessageBox::NoToAll},
    {MsgButton::Ok, QMessageBox::Ok},
    {MsgButton::Abort, QMessageBox::Abort},
    {MsgButton::Retry, QMessageBox::Retry},
    {MsgButton::Ignore, QMessageBox::Ignore},
    {MsgButton::Cancel, QMessageBox::Cancel},
}};

QMessageBox::Icon qtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::None: return QMessageBox::NoIcon;
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Confirmation: return QMessageBox::Question;
    }
    // Reached just for a value outside the enumerators, since the switch has no default.
    return QMessageBox::NoIcon;
}

QString plainLines(QString text)
{
    // The pair goes first: replacing lone returns before it would turn one CR LF into two line
    // breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString captionOr(const QString& caption)
{
    // An empty caption falls back to the application's display name.
    return caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption;
}

// A suite or local folder as a local one; a folder that would leave the suite's tree is
// not proposed.
QString localFolder(const QString& folder)
{
    try {
        return SuitePaths::toLocal(folder);
    } catch (const EInOutError&) {
        // A refused folder becomes an empty string, so the exception does not stop the dialog from
        // opening.
        return QString();
    }
}

// Applies the parts of a request that open, save and folder dialogs share. Callers set the accept
// and file modes first and run the dialog afterwards. Apart from the caption, an empty part is
// skipped and leaves the dialog's own setting.
void prepare(QFileDialog& dialog, const FileRequest& request)
{
    dialog.setWindowTitle(request.caption);
    if (!request.initialFolder.isEmpty())
        dialog.setDirectory(localFolder(request.initialFolder));
    const QStringList filters = FileFilter::toQtFilters(request.filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    // Shows the descriptions alone, as the suite writes them.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (!request.defaultExtension.isEmpty())
        dialog.setDefaultSuffix(request.defaultExtension);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    // Drivers inspect the widgets, which a native dialog does not have.
    if (ModalRunner::hasDriver())
        dialog.setOption(QFileDialog::DontUseNativeDialog);
}

// Goes by the result run() returned, which under a driver is the driver's own value. An accepted
// dialog with no selection also counts as no answer.
std::optional<QString> firstSelected(QFileDialog& dialog, int result)
{
    if (result != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    return files.first();
}

// Created on first use and kept until the program ends, so the pointer install() registers stays
// valid between calls.
QtDialogService& processService()
{
    static QtDialogService service;
    return service;
}

} // namespace

void QtDialogService::install()
{
    DialogService::set(&processService());
}

QWidget* QtDialogService::parentWidget()
{
    // Null when no window of the program is active; the dialog then opens without a parent.
    return QApplication::activeWindow();
}

// The letter after & is the access key. Those used here (S, N, A, R, I, T, O) all differ, so they
// do not clash when buttons share a box. None gives an empty string.
QString QtDialogService::buttonText(MsgButton button)
{
    switch (button) {
    case MsgButton::Ok: return QStringLiteral("Aceptar");
    case MsgButton::Cancel: return QStringLiteral("Cancelar");
    case MsgButton::Yes: return QStringLiteral("&Sí");
    case MsgButton::No: return QStringLiteral("&No");
    case MsgButton::Abort: return QStringLiteral("&Anular");
    case MsgButton::Retry: return QStringLiteral("&Reintentar");
    case MsgButton::Ignore: return QStringLiteral("&Ignorar");
    case MsgButton::YesToAll: return QStringLiteral("Sí a &todo");
    case MsgButton::NoToAll: return QStringLiteral("N&o a todo");
    case MsgButton::None: break;
    }
    return QString();
}

MsgButton QtDialogService::messageBox(const MessageRequest& request)
{
    QMessageBox box(parentWidget());
    box.setWindowTitle(captionOr(request.caption));
    box.setIcon(qtIcon(request.icon));
    // Plain text: messages carry SQL and user data, never markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(plainLines(request.text));

    // An empty set would leave the box without a button of ours, so Ok is offered.
    const MsgButtonSet offered = request.buttons ? request.buttons : MsgButtons::Ok;
    for (const auto& [ours, qt] : kButtons) {
        if (!offered.testFlag(ours))
            continue;
        QPushButton* b = box.addButton(qt);
        // Replaces the caption Qt gives its standard button; the StandardButton identity stays and
        // is used below to find the answer.
        b->setText(buttonText(ours));
        if (ours == request.defaultButton)
            box.setDefaultButton(b);
    }
    ModalRunner::run(&box);

    // The result of run() is not used: the answer is the button clicked. There may be none, as
    // when a driver returns without clicking.
    QAbstractButton* clicked = box.clickedButton();
    if (!clicked)
        return MsgButton::None;
    const QMessageBox::StandardButton standard = box.standardButton(clicked);
    for (const auto& [ours, qt] : kButtons)
        if (qt == standard)
            return ours;
    return MsgButton::None;
}

// Accepting an empty text returns an empty string, distinct from the nullopt of a cancelled
// dialog, so callers can tell the two apart.
std::optional<QString> QtDialogService::inputQuery(const QString& caption, const QString& prompt, const QString& value)
{
    QInputDialog dialog(parentWidget());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(captionOr(caption));
    dialog.setLabelText(plainLines(prompt));
    dialog.setTextValue(value);
    dialog.setOkButtonText(buttonText(MsgButton::Ok));
    dialog.setCancelButtonText(buttonText(MsgButton::Cancel));
    if (ModalRunner::run(&dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

std::optional<QString> QtDialogService::openFile(const FileRequest& request)
{
    QFileDialog dialog(parentWidget());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // One file that already exists; saveFile() uses AnyFile instead, so a new name can be typed.
    dialog.setFileMode(QFileDialog::ExistingFile);
    prepare(dialog, request);
    const int result = ModalRunner::run(&dialog);
    return firstSelected(dialog, result);
}

std::optional<QString> QtDialogService::saveFile(const FileRequest& request)
{
    QFileDialog dialog(parentWidget());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Callers ask about replacing a file themselves, in their own words.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    prepare(dialog, request);
    const int result = ModalRunner::run(&dialog);
    return firstSelected(dialog, result);
}

std::optional<QString> QtDialogService::selectFolder(const QString& caption, const QString& initialFolder)
{
    QFileDialog dialog(parentWidget());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // Just the caption and folder are filled in, to reuse prepare() for a folder dialog.
    FileRequest request;
    request.caption = caption;
    request.initialFolder = initialFolder;
    prepare(dialog, request);
    const int result = ModalRunner::run(&dialog);
    return firstSelected(dialog, result);
}

// Colours travel as 0x00BBGGRR, with red in the low byte. For example, 0xFF8000 opens as red 0,
// green 128, blue 255, and accepting it unchanged packs back to 0xFF8000.
std::optional<quint32> QtDialogService::selectColor(quint32 initial)
{
    QColorDialog dialog(parentWidget());
    // Values with the high byte set name system colours, which have no fixed value.
    if ((initial >> 24) == 0)
        dialog.setCurrentColor(QColor(int(initial & 0xFF), int((initial >> 8) & 0xFF), int((initial >> 16) & 0xFF)));
    if (ModalRunner::hasDriver())
        dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (ModalRunner::run(&dialog) != QDialog::Accepted)
        return std::nullopt;
    // Qt sets selectedColor() when the dialog is accepted through done(). If a driver reports
    // Accepted without that, the colour currently shown is taken.
    const QColor c = dialog.selectedColor().isValid() ? dialog.selectedColor() : dialog.currentColor();
    // Alpha is dropped and the high byte stays 0, so the result is never read as a system colour.
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}
