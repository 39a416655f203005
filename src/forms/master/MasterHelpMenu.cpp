/*
 * Adds the help, calculator and about entries to the form's help menu and carries them out.
 * contribute wires the actions and the product picture, and startUp installs the help pages at the
 * Prepared stage. showHelp reads the program's help file name through the form's CdsTemporal, then
 * either opens that file or writes the error page. The menu actions and the picture's click run
 * inside UiErrors::guard, because the work behind them can throw and an exception must not travel
 * through Qt's event handling.
 */
#include "forms/master/MasterHelpMenu.h"

#include "dialogs/SuiteHelp.h"
#include "dialogs/TFrmGnAcerc.h"
#include "features/MasterFormHost.h"
#include "forms/master/TfrmFormaMaestro.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/Shell.h"
#include "platform/core/SuitePaths.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/db/TParams.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/UiErrors.h"
#include "session/TSessionContext.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QSaveFile>
#include <QStandardPaths>

MasterHelpMenu::MasterHelpMenu(TfrmFormaMaestro& form) : m_form(form) {}

void MasterHelpMenu::contribute(MasterFormHost& host)
{
    const ItemPlace inHelp = ItemPlace::atEnd(QString::fromLatin1(MasterFormHost::kHelpMenu));
    connect(host.addMenuItem(QStringLiteral("Ayuda1"), QStringLiteral("Ayuda"), inHelp), &QAction::triggered, this,
            [this] { UiErrors::guard([this] { showHelp(); }); });
    QAction* calculator = host.addMenuItem(QStringLiteral("zzz1"), QStringLiteral("Calculadora"), inHelp);
    connect(calculator, &QAction::triggered, this, [this] { UiErrors::guard([this] { startCalculator(); }); });
    // The calculator and the separator before it stay in the menu, hidden.
    if (auto* menu = host.form()->findChild<QMenu*>(QString::fromLatin1(MasterFormHost::kHelpMenu))) {
        QAction* separator = menu->insertSeparator(calculator);
        separator->setObjectName(QStringLiteral("N2"));
        separator->setVisible(false);
    }
    calculator->setVisible(false);
    connect(host.addMenuItem(QStringLiteral("AcercadeTarveL1"), QStringLiteral("Acerca de TarveL"), inHelp),
            &QAction::triggered, this, [this] { UiErrors::guard([this] { showAbout(); }); });
    // A QLabel has no clicked signal, so its mouse release is caught in eventFilter. Qt drops the
    // filter by itself when this object is destroyed.
    if (auto* picture = host.form()->findChild<QLabel*>(QStringLiteral("ImgTarvel")))
        picture->installEventFilter(this);
}

void MasterHelpMenu::startUp(MasterFormStage stage)
{
    // Before anything is asked of the server, so a first start offers its help at once.
    if (stage == MasterFormStage::Prepared)
        SuiteHelp::install();
}

// Passes the base class's answer on, so the picture still gets the event after the about box
// closes.
bool MasterHelpMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched->objectName() == QLatin1String("ImgTarvel"))
        UiErrors::guard([this] { showAbout(); });
    return QObject::eventFilter(watched, event);
}

QString MasterHelpMenu::errorPage()
{
    return SuitePaths::toLocal(QStringLiteral("c:\\tarvel\\kdblocal\\errayuda.html"));
}

// Three cases end in the error page: no row for the program, no rtf_help field, or a blank name. A
// file that is named but cannot be opened gives a message instead and leaves the error page alone.
void MasterHelpMenu::showHelp()
{
    TClientDataSet* temporal = m_form.CdsTemporal();
    // The dataset belongs to the form and may still be open from another use, so it is closed
    // before its command changes.
    temporal->close();
    temporal->setCommandText(QStringLiteral(" select * from gn_progr  where upper (cod_prog) = upper(:P_COD_PROG) "));
    // The statement puts both sides in upper case, so the program's name matches however it is
    // written.
    temporal->params().paramByName(QStringLiteral("P_COD_PROG")).setValue(sessionContext().gStNombProg);
    temporal->open();
    const TField* rtf = temporal->findField(QStringLiteral("rtf_help"));
    // Copied out as text here because the dataset is closed on the next line, before the name is
    // used.
    const QString helpFile = rtf && !temporal->isEmpty() ? rtf->asString().trimmed() : QString();
    temporal->close();
    if (!helpFile.isEmpty()) {
        // The name comes from the database: it must stay inside the help folder.
        const QString path = SuiteHelp::localPath(helpFile);
        // A shipped page removed since the start (or a folder named since) comes back.
        if (!QFileInfo::exists(path))
            SuiteHelp::installPages();
        if (!Shell::instance().openDocument(path))
            DialogService::instance().messageBox(QApplication::applicationDisplayName(),
                                                 QStringLiteral("No fue posible abrir el archivo de ayuda ") + path,
                                                 MsgIcon::Error, MsgButtons::Ok);
        return;
    }
    const QString page = errorPage();
    // QSaveFile does not create missing folders.
    QDir().mkpath(QFileInfo(page).absolutePath());
    // The text goes to a temporary file that replaces the page only at commit, so a failed write
    // leaves an earlier page whole.
    QSaveFile out(page);
    if (!out.open(QIODevice::WriteOnly))
        throw EInOutError(QStringLiteral("No fue posible escribir ") + page);
    const QString html = QStringLiteral("<html>\n<head>\n<title>") + TfrmFormaMaestro::idleHint()
        + QStringLiteral("</title>\n</head>\n<body bgcolor=\"#cbdbea\">\n"
                         "<p><font face=\"Arial\" size=\"3\"><b>No fue posible localizar el archivo de ayuda "
                         "seleccionado</b></font></p>\n<p><font face=\"Arial\" size=\"2\"></font></p>\n</body>\n</html>\n");
    out.write(html.toUtf8());
    // Also fails when the write before it failed, which is why that result is not tested on its
    // own.
    if (!out.commit())
        throw EInOutError(QStringLiteral("No fue posible escribir ") + page);
}

// The box lives on the stack with the form as parent: it is gone before the form can delete its
// children. Its texts are set before the modal run, which returns once the box is closed.
void MasterHelpMenu::showAbout()
{
    const TSessionContext& s = sessionContext();
    TFrmGnAcerc about(&m_form);
    about.pGnAcercade(m_form.notasFormTitle(), s.gStNombProg, m_form.gStSvrVersion(), m_form.gStSvrDate(),
                      s.gStVersionCliente, s.gStFechaCliente);
    ModalRunner::run(&about);
}

// In order of preference: startCalculator tries them from first to last.
QStringList MasterHelpMenu::calculatorPrograms()
{
    return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("galculator"),
            QStringLiteral("mate-calc"), QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")};
}

// A program that is found but does not start is passed over for the next one; the message comes
// only when the whole list has failed.
void MasterHelpMenu::startCalculator()
{
    for (const QString& program : calculatorPrograms()) {
        const QString path = QStandardPaths::findExecutable(program);
        if (!path.isEmpty() && Shell::instance().runProgram(path, {}))
            return;
    }
    DialogService::instance().messageBox(QApplication::applicationDisplayName(),
                                         QStringLiteral("No hay una calculadora instalada en este equipo."),
                                         MsgIcon::Information, MsgButtons::Ok);
}
