#pragma once
// A dialog service for tests: answers from a script and keeps every question.
//
//     RecordingDialogService dialogs;
//     DialogService::Scope scope(dialogs);
//     dialogs.expect(MsgButton::No).expectSaveFile(QStringLiteral("/tmp/x.txt"));
//     form.deleteRecord();
//     EXPECT_EQ(dialogs.calls().at(0).text, "Eliminar Registro ?");
//     EXPECT_EQ(dialogs.problems(), "");
//
// Answers are used in order, each by a question of its own kind. A question without a
// scripted answer, an answer of another kind, or a button the message box does not
// offer throws UnscriptedDialog (not an Exception, so the program's handlers do not
// swallow it) and is also kept in problems(), for code that catches everything.
#include "platform/core/IDialogService.h"

#include <QList>
#include <QStringList>

#include <stdexcept>
#include <variant>

class UnscriptedDialog : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class RecordingDialogService : public IDialogService {
public:
    enum class Kind { Message, InputQuery, OpenFile, SaveFile, SelectFolder, SelectColor };
    static const char* kindName(Kind k);

    struct Call {
        Kind kind = Kind::Message;
        QString caption;
        QString text; // message text or input prompt
        MsgIcon icon = MsgIcon::None;
        MsgButtonSet buttons;
        MsgButton defaultButton = MsgButton::None;
        QString value;            // initial text of an input query
        FileRequest file;         // open and save dialogs; initialFolder for folders
        quint32 color = 0;        // initial colour
    };

    RecordingDialogService();
    ~RecordingDialogService() override;

    // The next message box answers this button.
    RecordingDialogService& expect(MsgButton answer);
    // The next input query answers this text; nothing means cancelled.
    RecordingDialogService& expectInput(std::optional<QString> answer);
    RecordingDialogService& expectOpenFile(std::optional<QString> answer);
    RecordingDialogService& expectSaveFile(std::optional<QString> answer);
    RecordingDialogService& expectFolder(std::optional<QString> answer);
    RecordingDialogService& expectColor(std::optional<quint32> answer);

    using IDialogService::messageBox;
    MsgButton messageBox(const MessageRequest& request) override;
    std::optional<QString> inputQuery(const QString& caption, const QString& prompt, const QString& value) override;
    std::optional<QString> openFile(const FileRequest& request) override;
    std::optional<QString> saveFile(const FileRequest& request) override;
    std::optional<QString> selectFolder(const QString& caption, const QString& initialFolder) override;
    std::optional<quint32> selectColor(quint32 initial) override;

    const QList<Call>& calls() const { return m_calls; }
    // Texts of the message boxes, in order.
    QStringList messages() const;
    // Scripted answers not used yet.
    qsizetype pending() const { return m_script.size(); }
    // Empty when every question had its answer and every answer was used; otherwise one
    // line per problem.
    QString problems() const;
    // Forgets calls, script and problems.
    void clear();

private:
    using Answer = std::variant<MsgButton, std::optional<QString>, std::optional<quint32>>;
    struct Scripted {
        Kind kind;
        Answer answer;
    };

    Answer take(const Call& call);
    [[noreturn]] void fail(const QString& problem);

    QList<Scripted> m_script;
    QList<Call> m_calls;
    QStringList m_problems;
};
