/*
 * Runs a small validating dialog through ModalRunner::run, with and without a driver. A
 * DriverScope installs a callback that plays the user: run shows the dialog, passes it to the
 * callback and returns the callback's result, closing the dialog if it was left open. Scopes nest,
 * and the end of one brings back the driver before it. With no driver, run blocks in the dialog's
 * own loop until something closes it.
 */
#include "platform/ui/ModalRunner.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A small dialog of ours: a name field and Aceptar/Cancelar; Aceptar refuses an empty
// name and stays open, as the program's dialogs do with their validations.
class NameDialog : public QDialog {
public:
    NameDialog()
    {
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        edit->setObjectName("EdtNombre");
        layout->addWidget(edit);
        auto* buttons = new QDialogButtonBox(this);
        accept = buttons->addButton("Aceptar", QDialogButtonBox::AcceptRole);
        accept->setObjectName("BitBtnAceptar");
        cancel = buttons->addButton("Cancelar", QDialogButtonBox::RejectRole);
        layout->addWidget(buttons);
        // The QDialog:: qualification is needed: in this class the plain names accept and cancel
        // are the button members, and accept hides the slot.
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }

    // QDialog::accept() ends up here, so this one check covers the button and a direct accept.
    // Returning early skips the base call: the dialog stays visible, keeps its result and emits no
    // finished signal. Other results pass even with an empty name.
    void done(int r) override
    {
        if (r == Accepted && edit->text().isEmpty())
            return;
        QDialog::done(r);
    }

    // Qt parents own these three widgets; they live as long as the dialog.
    QLineEdit* edit;
    QPushButton* accept;
    QPushButton* cancel;
};

TEST(ModalRunner, DriverReceivesTheShownDialogAndItsResultIsReturned)
{
    NameDialog dialog;
    bool visibleInDriver = false;
    bool modalInDriver = false;
    ModalRunner::DriverScope driver([&](QDialog* d) {
        visibleInDriver = d->isVisible();
        modalInDriver = d->isModal() || d->windowModality() != Qt::NonModal;
        d->findChild<QLineEdit*>("EdtNombre")->setText("Ana");
        d->findChild<QPushButton*>("BitBtnAceptar")->click();
        // The click has already closed the dialog through done(), so this reads the Accepted it
        // stored.
        return d->result();
    });
    EXPECT_EQ(ModalRunner::run(&dialog), QDialog::Accepted);
    EXPECT_TRUE(visibleInDriver);
    EXPECT_TRUE(modalInDriver);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.edit->text(), "Ana");
}

// In the third case the name is empty, so done(Accepted) refuses and finished is not emitted. The
// run must still return the driver's Accepted and hide the dialog.
TEST(ModalRunner, DialogLeftOpenIsClosedWithTheDriversResult)
{
    const struct {
        const char* name;
        const char* text;
        int driverResult;
        int finishedWith; // -1: not finished through done()
    } cases[] = {
        {"rejected", "x", QDialog::Rejected, QDialog::Rejected},
        {"accepted", "x", QDialog::Accepted, QDialog::Accepted},
        {"validation refuses", "", QDialog::Accepted, -1},
    };
    for (const auto& c : cases) {
        NameDialog dialog;
        dialog.edit->setText(c.text);
        int finished = -1;
        QObject::connect(&dialog, &QDialog::finished, [&](int r) { finished = r; });
        ModalRunner::DriverScope driver([&](QDialog*) { return c.driverResult; });
        EXPECT_EQ(ModalRunner::run(&dialog), c.driverResult) << c.name;
        EXPECT_EQ(finished, c.finishedWith) << c.name;
        EXPECT_FALSE(dialog.isVisible()) << c.name;
    }
}

TEST(ModalRunner, ScopesNestAndRestore)
{
    EXPECT_FALSE(ModalRunner::hasDriver());
    NameDialog dialog;
    {
        // The dialog's name is empty and 1 is the value of Accepted, so done() refuses this
        // result; run still returns it. The inner scope's 7 passes done().
        ModalRunner::DriverScope outer([](QDialog*) { return 1; });
        {
            ModalRunner::DriverScope inner([](QDialog*) { return 7; });
            EXPECT_EQ(ModalRunner::run(&dialog), 7);
        }
        EXPECT_EQ(ModalRunner::run(&dialog), 1);
    }
    EXPECT_FALSE(ModalRunner::hasDriver());
}

TEST(ModalRunner, WithoutADriverTheDialogRunsItsOwnLoop)
{
    NameDialog dialog;
    dialog.edit->setText("Luis");
    // Queued before run blocks, so the click arrives once the dialog's loop is turning.
    QTimer::singleShot(0, &dialog, [&] { dialog.accept->click(); });
    EXPECT_EQ(ModalRunner::run(&dialog), QDialog::Accepted);
}

TEST(ModalRunner, DialogDeletedByTheDriverIsNotTouchedAfterwards)
{
    // On the heap because the driver deletes it; a dialog on the stack would be destroyed twice.
    // After the driver returns, run has to notice that the object is gone and return 3 without
    // closing it.
    auto* dialog = new NameDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    ModalRunner::DriverScope driver([](QDialog* d) {
        delete d;
        return 3;
    });
    EXPECT_EQ(ModalRunner::run(dialog), 3);
}

} // namespace
