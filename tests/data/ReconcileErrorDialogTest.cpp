/*
 * Checks who gets the reconcile question. With no window installed, ask puts the error message and
 * the changed fields to the current DialogService and turns the pressed button into a
 * ReconcileAction. An installed IReconcileErrorDialog takes over for as long as its Scope lives,
 * and the service is asked again afterwards.
 */
#include "data/ReconcileErrorDialog.h"
#include "platform/core/DialogService.h"
#include "platform/core/RecordingDialogService.h"
#include "platform/core/Variant.h"

#include <gtest/gtest.h>

namespace {

TEST(ReconcileErrorDialog, WithoutAWindowAsksTheDialogService)
{
    ReconcileError e;
    e.message = QStringLiteral("Record not found or changed by another user");
    e.kind = UpdateKind::Modify;
    e.fieldNames = {QStringLiteral("COD"), QStringLiteral("NOMBRE"), QStringLiteral("NOTA")};
    e.oldValues = {1, QStringLiteral("antes"), QStringLiteral("n")};
    // An invalid new value means the field was not touched, so COD is left out of the text. A null
    // one means the field was set to null, so NOTA is listed.
    e.newValues = {QVariant(), QStringLiteral("después"), var::null()};

    const struct {
        MsgButton answer;
        ReconcileAction action;
    } cases[] = {
        {MsgButton::Ok, ReconcileAction::Skip},
        {MsgButton::Cancel, ReconcileAction::Cancel},
        {MsgButton::Abort, ReconcileAction::Abort},
        {MsgButton::None, ReconcileAction::Skip},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(msgButtonName(c.answer));
        RecordingDialogService dialogs;
        DialogService::Scope scope(dialogs);
        dialogs.expect(c.answer);
        EXPECT_EQ(ReconcileErrorDialog::ask(nullptr, e, UpdateKind::Modify), c.action);
        ASSERT_EQ(dialogs.calls().size(), 1);
        EXPECT_EQ(dialogs.calls()[0].caption, QStringLiteral("Update Error - Modified"));
        // Only the fields the change touched, with their values before and after.
        EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("Record not found or changed by another user\r\r"
                                                          "NOMBRE: antes -> después\rNOTA: n -> <null>"));
        EXPECT_EQ(dialogs.problems(), QString());
    }
}

// Answers with one action and counts the questions.
class FixedAnswer : public IReconcileErrorDialog {
public:
    ReconcileAction ask(TClientDataSet*, const ReconcileError&, UpdateKind) override
    {
        ++asked;
        return ReconcileAction::Merge;
    }
    int asked = 0;
};

TEST(ReconcileErrorDialog, AnInstalledWindowAnswersForItsScope)
{
    // Declared outside the scope so that its count can still be read after the scope ends.
    FixedAnswer window;
    {
        ReconcileErrorDialog::Scope scope(window);
        EXPECT_EQ(ReconcileErrorDialog::ask(nullptr, {}, UpdateKind::Insert), ReconcileAction::Merge);
    }
    EXPECT_EQ(window.asked, 1);
    RecordingDialogService dialogs;
    DialogService::Scope scope(dialogs);
    dialogs.expect(MsgButton::Ok);
    ReconcileError e;
    e.kind = UpdateKind::Insert;
    e.message = QStringLiteral("duplicado");
    e.fieldNames = {QStringLiteral("COD")};
    // oldValues stays empty for an insert, so the line shows just the new value, with no arrow.
    e.newValues = {7};
    ReconcileErrorDialog::ask(nullptr, e, UpdateKind::Insert);
    // Still 1: the window's scope has ended, so this question went to the dialog service.
    EXPECT_EQ(window.asked, 1);
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].caption, QStringLiteral("Update Error - Inserted"));
    EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("duplicado\r\rCOD: 7"));
}

} // namespace
