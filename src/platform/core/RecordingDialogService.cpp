/*
 * Plays back scripted answers to dialog questions and records every question asked. The expect
 * functions append to m_script; each dialog method packs its arguments into a Call and passes it
 * to take(), which records it and hands out the first scripted answer if its kind fits. Any
 * mismatch ends in fail(), which notes the problem and throws.
 */
#include "platform/core/RecordingDialogService.h"

namespace {

// Builds the wording for problem lines, such as: message box "Delete": "Sure?". Empty parts are
// left out.
QString describe(const RecordingDialogService::Call& call)
{
    QString what = QLatin1String(RecordingDialogService::kindName(call.kind));
    if (!call.caption.isEmpty())
        what += QStringLiteral(" \"%1\"").arg(call.caption);
    if (!call.text.isEmpty())
        what += QStringLiteral(": \"%1\"").arg(call.text);
    return what;
}

} // namespace

RecordingDialogService::RecordingDialogService() = default;
RecordingDialogService::~RecordingDialogService() = default;

const char* RecordingDialogService::kindName(Kind k)
{
    switch (k) {
    case Kind::Message: return "message box";
    case Kind::InputQuery: return "input query";
    case Kind::OpenFile: return "open dialog";
    case Kind::SaveFile: return "save dialog";
    case Kind::SelectFolder: return "folder dialog";
    case Kind::SelectColor: return "colour dialog";
    }
    return "?";
}

// Each expect function must store the answer type that the dialog method of the same kind reads
// back with std::get; a wrong pairing would throw std::bad_variant_access there.
RecordingDialogService& RecordingDialogService::expect(MsgButton answer)
{
    m_script.append({Kind::Message, answer});
    return *this;
}

RecordingDialogService& RecordingDialogService::expectInput(std::optional<QString> answer)
{
    m_script.append({Kind::InputQuery, std::move(answer)});
    return *this;
}

RecordingDialogService& RecordingDialogService::expectOpenFile(std::optional<QString> answer)
{
    m_script.append({Kind::OpenFile, std::move(answer)});
    return *this;
}

RecordingDialogService& RecordingDialogService::expectSaveFile(std::optional<QString> answer)
{
    m_script.append({Kind::SaveFile, std::move(answer)});
    return *this;
}

RecordingDialogService& RecordingDialogService::expectFolder(std::optional<QString> answer)
{
    m_script.append({Kind::SelectFolder, std::move(answer)});
    return *this;
}

RecordingDialogService& RecordingDialogService::expectColor(std::optional<quint32> answer)
{
    m_script.append({Kind::SelectColor, answer});
    return *this;
}

void RecordingDialogService::fail(const QString& problem)
{
    // Noted before the throw, since nothing after it runs.
    m_problems << problem;
    throw UnscriptedDialog(problem.toStdString());
}

RecordingDialogService::Answer RecordingDialogService::take(const Call& call)
{
    // Recorded before the checks, so a question that fails still appears in calls().
    m_calls.append(call);
    if (m_script.isEmpty())
        fail(QStringLiteral("Unscripted %1").arg(describe(call)));
    // The answer that did not fit stays in the script, so problems() also lists it as unused
    // unless a later question takes it.
    if (m_script.first().kind != call.kind)
        fail(QStringLiteral("Scripted a %1 but was asked a %2")
                 .arg(QLatin1String(kindName(m_script.first().kind)), describe(call)));
    return m_script.takeFirst().answer;
}

MsgButton RecordingDialogService::messageBox(const MessageRequest& request)
{
    Call call;
    call.kind = Kind::Message;
    call.caption = request.caption;
    call.text = request.text;
    call.icon = request.icon;
    call.buttons = request.buttons;
    call.defaultButton = request.defaultButton;
    const auto answer = std::get<MsgButton>(take(call));
    // None passes with any button set, as a box can be closed without an answer; testFlag() would
    // accept it only for an empty set. Yes (0x4) against OkCancel (0x3) shares no bit and fails.
    // The answer has left the script by now, so it is not reported as unused too.
    if (answer != MsgButton::None && !request.buttons.testFlag(answer))
        fail(QStringLiteral("Scripted button %1 is not offered by %2")
                 .arg(QLatin1String(msgButtonName(answer)), describe(call)));
    return answer;
}

std::optional<QString> RecordingDialogService::inputQuery(const QString& caption, const QString& prompt, const QString& value)
{
    Call call;
    call.kind = Kind::InputQuery;
    call.caption = caption;
    // The prompt goes into text, so describe() quotes it like a message.
    call.text = prompt;
    call.value = value;
    return std::get<std::optional<QString>>(take(call));
}

std::optional<QString> RecordingDialogService::openFile(const FileRequest& request)
{
    Call call;
    call.kind = Kind::OpenFile;
    call.caption = request.caption;
    call.file = request;
    return std::get<std::optional<QString>>(take(call));
}

std::optional<QString> RecordingDialogService::saveFile(const FileRequest& request)
{
    Call call;
    call.kind = Kind::SaveFile;
    call.caption = request.caption;
    call.file = request;
    return std::get<std::optional<QString>>(take(call));
}

std::optional<QString> RecordingDialogService::selectFolder(const QString& caption, const QString& initialFolder)
{
    Call call;
    call.kind = Kind::SelectFolder;
    call.caption = caption;
    // Only the caption and starting folder are filled in; the filter and the proposed name stay
    // empty.
    call.file.caption = caption;
    call.file.initialFolder = initialFolder;
    return std::get<std::optional<QString>>(take(call));
}

std::optional<quint32> RecordingDialogService::selectColor(quint32 initial)
{
    Call call;
    call.kind = Kind::SelectColor;
    // There is no caption or text to keep, so a problem line says just "colour dialog".
    call.color = initial;
    return std::get<std::optional<quint32>>(take(call));
}

QStringList RecordingDialogService::messages() const
{
    QStringList out;
    for (const Call& c : m_calls)
        if (c.kind == Kind::Message)
            out << c.text;
    return out;
}

QString RecordingDialogService::problems() const
{
    // Works on a copy: the unused answers are added to the result, not to m_problems, so asking
    // twice does not double them.
    QStringList out = m_problems;
    for (const Scripted& s : m_script)
        out << QStringLiteral("Unused answer for a %1").arg(QLatin1String(kindName(s.kind)));
    return out.join(QLatin1Char('\n'));
}

void RecordingDialogService::clear()
{
    m_script.clear();
    m_calls.clear();
    m_problems.clear();
}
