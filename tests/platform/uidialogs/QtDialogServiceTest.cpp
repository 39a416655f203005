/*
 * Checks that QtDialogService builds the right Qt dialogs and translates their outcome back into
 * the program's own types. Each test installs a ModalRunner driver, makes a service call that
 * would normally block, and lets the driver inspect the live dialog, act on it and return its
 * result. Values seen inside the driver are copied to locals, since the dialog is the service's
 * own and the checks run after the call has returned.
 */
#include "platform/core/DialogService.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/QtDialogService.h"
#include "support/TempDir.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QStringList buttonTexts(QMessageBox* box)
{
    QStringList texts;
    for (QAbstractButton* b : box->buttons())
        texts << b->text();
    // Sorted, so that the platform's own button order does not affect the comparison.
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Compares the full text, including the ampersand that marks the shortcut key. Gives null when no
// button matches, so callers must test the result.
QAbstractButton* buttonWithText(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Each row gives a button set, the texts the box must show for it, the one to click and the answer
// that click must produce. One row combines Ok and No by hand, a set with no ready-made name here.
TEST(QtDialogService, MessageBoxesOfferTheSuitesButtonsInSpanish)
{
    const struct {
        MsgButtonSet buttons;
        QStringList texts;
        const char* click;
        MsgButton expected;
    } cases[] = {
        {MsgButtons::Ok, {"Aceptar"}, "Aceptar", MsgButton::Ok},
        {MsgButtons::OkCancel, {"Aceptar", "Cancelar"}, "Cancelar", MsgButton::Cancel},
        {MsgButtons::YesNo, {"&No", "&Sí"}, "&Sí", MsgButton::Yes},
        {MsgButtons::YesNoCancel, {"&No", "&Sí", "Cancelar"}, "&No", MsgButton::No},
        {MsgButtons::YesNoToAll, {"&No", "&Sí", "N&o a todo", "Sí a &todo"}, "Sí a &todo", MsgButton::YesToAll},
        {MsgButtons::YesNoToAll, {"&No", "&Sí", "N&o a todo", "Sí a &todo"}, "N&o a todo", MsgButton::NoToAll},
        {MsgButtons::AbortRetryIgnore, {"&Anular", "&Ignorar", "&Reintentar"}, "&Reintentar", MsgButton::Retry},
        {MsgButton::Ok | MsgButton::No, {"&No", "Aceptar"}, "&No", MsgButton::No},
        {MsgButtonSet(), {"Aceptar"}, "Aceptar", MsgButton::Ok}, // no buttons: OK alone
    };
    QtDialogService service;
    for (const auto& c : cases) {
        QStringList seen;
        ModalRunner::DriverScope driver([&](QDialog* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            // A dialog of another kind is answered with -1, and seen stays empty, so the
            // comparison below fails instead of a null pointer being used.
            if (!box)
                return -1;
            seen = buttonTexts(box);
            // The text is decoded as UTF-8 because some labels, such as Sí, are not plain ASCII.
            if (QAbstractButton* b = buttonWithText(box, QString::fromUtf8(c.click)))
                b->click();
            return box->result();
        });
        EXPECT_EQ(service.messageBox("TarveL", "x", MsgIcon::Confirmation, c.buttons), c.expected) << c.click;
        QStringList expected = c.texts;
        // The same sort as in buttonTexts, so where accents and ampersands fall in the order makes
        // no difference.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(seen, expected) << c.click;
    }
}

TEST(QtDialogService, MessageBoxShowsCaptionIconAndPlainTextLines)
{
    const struct {
        MsgIcon icon;
        QMessageBox::Icon qt;
    } icons[] = {
        {MsgIcon::Information, QMessageBox::Information},
        {MsgIcon::Warning, QMessageBox::Warning},
        {MsgIcon::Error, QMessageBox::Critical},
        {MsgIcon::Confirmation, QMessageBox::Question},
        {MsgIcon::None, QMessageBox::NoIcon},
    };
    QtDialogService service;
    for (const auto& i : icons) {
        QString title, text;
        // Starts at a value other than the expected PlainText, so the check passes only if the
        // driver really read the box.
        Qt::TextFormat format = Qt::AutoText;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString defaultText;
        ModalRunner::DriverScope driver([&](QDialog* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            title = box->windowTitle();
            text = box->text();
            format = box->textFormat();
            icon = box->icon();
            defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
            return 0; // closed without an answer
        });
        // The text mixes a lone CR with a CR LF pair; each must become a single line feed. The b
        // tags must come through as literal characters, which is why the plain text format is
        // checked too.
        const MsgButton answer = service.messageBox("Adjuntar Archivos", "TarveL\rNo Existe <b>Usuario</b>\r\nFin", i.icon,
                                                    MsgButtons::YesNo, MsgButton::No);
        // Closing without choosing gives None, not the default button No.
        EXPECT_EQ(answer, MsgButton::None);
        EXPECT_EQ(title, "Adjuntar Archivos");
        EXPECT_EQ(text, "TarveL\nNo Existe <b>Usuario</b>\nFin");
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_EQ(icon, i.qt);
        EXPECT_EQ(defaultText, "&No");
    }
}

TEST(QtDialogService, InputQueryReturnsTheTextOrNothing)
{
    QtDialogService service;
    for (const bool accept : {true, false}) {
        QString label, initial;
        ModalRunner::DriverScope driver([&](QDialog* d) {
            auto* input = qobject_cast<QInputDialog*>(d);
            label = input->labelText();
            // Read before the new text is set, so it shows the initial value the service put
            // there.
            initial = input->textValue();
            input->setTextValue("SQL002");
            // Both paths leave SQL002 in the field; on reject it must be dropped and the caller
            // gets no value, not an empty string.
            accept ? input->accept() : input->reject();
            return input->result();
        });
        const auto answer = service.inputQuery("Consultas", "Nombre de la consulta", "SQL001");
        EXPECT_EQ(label, "Nombre de la consulta");
        EXPECT_EQ(initial, "SQL001");
        EXPECT_EQ(answer, accept ? std::optional<QString>("SQL002") : std::nullopt);
    }
}

TEST(QtDialogService, SaveDialogUsesFilterFolderAndDefaultExtension)
{
    TempDir dir;
    QtDialogService service;
    QStringList filters;
    QString folder, title;
    // Starts at true, so the false expected below has to come from the dialog's own option.
    bool confirmsOverwrite = true;
    ModalRunner::DriverScope driver([&](QDialog* d) {
        auto* fd = qobject_cast<QFileDialog*>(d);
        filters = fd->nameFilters();
        folder = fd->directory().absolutePath();
        title = fd->windowTitle();
        confirmsOverwrite = !fd->testOption(QFileDialog::DontConfirmOverwrite);
        // Chosen without an extension; the default extension must complete it to datos.txt.
        fd->selectFile(dir.file("datos"));
        d->accept(); // through QDialog: QFileDialog::accept is protected
        return fd->result();
    });
    FileRequest request;
    request.caption = "TarveL - Exportar ";
    // The parts are taken in pairs and each pair becomes "first (second)". The first pair has its
    // pattern and description the other way round and is kept in that order: "*.txt (Texto)".
    request.filter = "*.txt|Texto|Todos los archivos|*.*";
    request.initialFolder = dir.path();
    request.defaultExtension = "txt";
    EXPECT_EQ(service.saveFile(request), std::optional<QString>(dir.file("datos.txt")));
    EXPECT_EQ(filters, (QStringList{"*.txt (Texto)", "Todos los archivos (*.*)"}));
    EXPECT_EQ(folder, dir.path());
    // The trailing blank of the caption is kept.
    EXPECT_EQ(title, "TarveL - Exportar ");
    EXPECT_FALSE(confirmsOverwrite);
}

TEST(QtDialogService, CancelledFileAndFolderDialogsGiveNothing)
{
    QtDialogService service;
    QFileDialog::FileMode folderMode = QFileDialog::AnyFile;
    ModalRunner::DriverScope driver([&](QDialog* d) {
        // Both calls below write this; the folder dialog runs last, so its mode is the one checked
        // at the end.
        folderMode = qobject_cast<QFileDialog*>(d)->fileMode();
        d->reject();
        return d->result();
    });
    EXPECT_EQ(service.openFile(FileRequest{"Abrir", "Todos los archivos|*.*", {}, {}, {}}), std::nullopt);
    EXPECT_EQ(service.selectFolder("Seleccione directorio destino", QString()), std::nullopt);
    EXPECT_EQ(folderMode, QFileDialog::Directory);
}

// Red sits in the lowest byte and blue in the third. Going in, 0x800000 must show as blue 128;
// coming out, pure red 255 must give 0x0000FF. Swapping the two ends in either direction would
// fail one of the checks.
TEST(QtDialogService, ColoursTravelInTheSuitesByteOrder)
{
    QtDialogService service;
    QColor initial;
    ModalRunner::DriverScope driver([&](QDialog* d) {
        auto* cd = qobject_cast<QColorDialog*>(d);
        initial = cd->currentColor();
        cd->setCurrentColor(QColor(255, 0, 0));
        cd->accept();
        return cd->result();
    });
    EXPECT_EQ(service.selectColor(0x800000u), std::optional<quint32>(0x0000FFu));
    EXPECT_EQ(initial, QColor(0, 0, 128));
}

TEST(QtDialogService, InstallMakesItTheCurrentService)
{
    // Clears the current service and remembers it. It is put back at the end, so that tests run
    // later find the service they had.
    IDialogService* previous = DialogService::set(nullptr);
    QtDialogService::install();
    EXPECT_NE(dynamic_cast<QtDialogService*>(&DialogService::instance()), nullptr);
    DialogService::set(previous);
}

} // namespace
