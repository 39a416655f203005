/*
 * Checks a dialog service that answers from a script instead of opening windows. A test queues
 * answers, puts the service in place with a Scope, and questions asked through
 * DialogService::instance() use the answers up in order. Questions are kept in calls() for later
 * checks. One that does not fit the script throws UnscriptedDialog and is noted in problems(),
 * which also lists answers left over.
 */
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/RecordingDialogService.h"

#include <gtest/gtest.h>

namespace {

TEST(RecordingDialogService, AnswersFromTheScriptAndKeepsEveryQuestion)
{
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    // The order of this chain has to be the order of the questions below, since an answer of
    // another kind is refused.
    dialogs.expect(MsgButton::Ok)
        .expect(MsgButton::No)
        .expectInput(QStringLiteral("SQL002"))
        .expectSaveFile(QStringLiteral("/tmp/datos.txt"))
        .expectFolder(std::nullopt)
        .expectColor(0x0000FFu);

    IDialogService& d = DialogService::instance();
    EXPECT_EQ(d.messageBox("TarveL", "Eliminar Registro ?", MsgIcon::Confirmation, MsgButtons::OkCancel), MsgButton::Ok);
    EXPECT_EQ(d.messageBox("", "No se encuentran código de Requerimiento\rDesea continuar?", MsgIcon::Confirmation,
                           MsgButton::Ok | MsgButton::No, MsgButton::No),
              MsgButton::No);
    EXPECT_EQ(d.inputQuery("Consultas", "Nombre", "SQL001"), QStringLiteral("SQL002"));
    FileRequest save;
    save.caption = "TarveL - Exportar ";
    save.filter = "*.txt|Texto";
    save.defaultExtension = "txt";
    EXPECT_EQ(d.saveFile(save), QStringLiteral("/tmp/datos.txt"));
    // An empty optional is an answer in its own right, a dialog closed without a choice, and uses
    // up its place in the script.
    EXPECT_EQ(d.selectFolder("Seleccione directorio destino", "/tmp"), std::nullopt);
    EXPECT_EQ(d.selectColor(0xFFFFFFu), 0x0000FFu);

    // An ASSERT, because the at() calls below need all six entries.
    ASSERT_EQ(dialogs.calls().size(), 6);
    const auto& first = dialogs.calls().at(0);
    EXPECT_EQ(first.kind, RecordingDialogService::Kind::Message);
    EXPECT_EQ(first.caption, "TarveL");
    EXPECT_EQ(first.icon, MsgIcon::Confirmation);
    EXPECT_EQ(first.buttons, MsgButtons::OkCancel);
    EXPECT_EQ(dialogs.calls().at(1).defaultButton, MsgButton::No);
    // The call keeps what was asked, not what was answered: the proposed SQL001 and not SQL002. In
    // the same way the last call keeps the starting colour.
    EXPECT_EQ(dialogs.calls().at(2).value, "SQL001");
    EXPECT_EQ(dialogs.calls().at(3).file.filter, "*.txt|Texto");
    EXPECT_EQ(dialogs.calls().at(4).file.initialFolder, "/tmp");
    EXPECT_EQ(dialogs.calls().at(5).color, 0xFFFFFFu);
    // Holds the texts of message boxes only, so two of the six questions appear.
    EXPECT_EQ(dialogs.messages(), (QStringList{"Eliminar Registro ?", "No se encuentran código de Requerimiento\rDesea continuar?"}));
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(dialogs.problems(), "");
}

TEST(RecordingDialogService, FailsLoudlyOnQuestionsOutsideTheScript)
{
    // Every row prepares the script its own way and then meets the same Yes/No box.
    const struct {
        const char* name;
        void (*script)(RecordingDialogService&);
        const char* problem;
    } cases[] = {
        {"unscripted", [](RecordingDialogService&) {}, "Unscripted message box \"T\": \"Desea Guardar?\""},
        {"wrong kind", [](RecordingDialogService& d) { d.expectOpenFile(QStringLiteral("/x")); },
         "Scripted a open dialog but was asked a message box \"T\": \"Desea Guardar?\""},
        {"button not offered", [](RecordingDialogService& d) { d.expect(MsgButton::Ok); },
         "Scripted button Ok is not offered by message box \"T\": \"Desea Guardar?\""},
    };
    for (const auto& c : cases) {
        RecordingDialogService dialogs;
        c.script(dialogs);
        // Not an Exception: the program's handlers must not swallow it.
        bool caughtAsException = false;
        // UnscriptedDialog must not derive from Exception. If it did, the first handler would take
        // it and the flag would be set.
        try {
            dialogs.messageBox("T", "Desea Guardar?", MsgIcon::Confirmation, MsgButtons::YesNo);
            ADD_FAILURE() << c.name << ": no throw";
        } catch (const Exception&) {
            caughtAsException = true;
        } catch (const UnscriptedDialog& e) {
            EXPECT_STREQ(e.what(), c.problem) << c.name;
        }
        EXPECT_FALSE(caughtAsException) << c.name;
        // An answer of the wrong kind stays in the queue and is reported as unused on a second
        // line. The refused Ok button has been used up, so its row has no such line.
        EXPECT_EQ(dialogs.problems(), QString::fromUtf8(c.problem).append(c.script == cases[1].script ? "\nUnused answer for a open dialog" : ""))
            << c.name;
        // The question is recorded although it threw.
        EXPECT_EQ(dialogs.calls().size(), 1) << c.name;
    }
}

// Two answers are queued and one is asked for, so one is pending. After the second question the
// report is empty again: leftovers are worked out from the queue at the time of the call.
TEST(RecordingDialogService, UnusedAnswersAreReported)
{
    RecordingDialogService dialogs;
    dialogs.expect(MsgButton::Yes).expectInput(std::nullopt);
    EXPECT_EQ(dialogs.messageBox("T", "x", MsgIcon::Confirmation, MsgButtons::YesNo), MsgButton::Yes);
    EXPECT_EQ(dialogs.pending(), 1);
    EXPECT_EQ(dialogs.problems(), "Unused answer for a input query");
    EXPECT_EQ(dialogs.inputQuery("T", "p", ""), std::nullopt);
    EXPECT_EQ(dialogs.problems(), "");
}

TEST(DialogService, WithoutAServiceEveryQuestionThrows)
{
    // The service in place is shared by the process, so the previous one is kept and put back at
    // the end.
    IDialogService* previous = DialogService::set(nullptr);
    EXPECT_THROW(DialogService::instance().messageBox("T", "x", MsgIcon::Error, MsgButtons::Ok), Exception);
    EXPECT_THROW(DialogService::instance().openFile(FileRequest{}), Exception);
    RecordingDialogService dialogs;
    {
        DialogService::Scope scope(dialogs);
        EXPECT_EQ(&DialogService::instance(), &dialogs);
    }
    // The end of the scope brings back the state before it, which was no service at all.
    EXPECT_THROW(DialogService::instance().selectColor(0), Exception);
    DialogService::set(previous);
}

} // namespace
