/*
 * Runs the menu's session and the one program that can be docked in it. A login fills m_settings
 * and m_outcome, and openProgram() needs both to load the module through m_host and place its form
 * in m_dockArea. While the program is open, the m_follow timer calls followProgram() to pick up
 * the company chosen there and to notice that the form has gone. Every way of ending a program
 * leads to unloadProgram(), which puts the window back on its welcome page. updateSession() and
 * updateTitle() derive the display from this state and must be called after it changes.
 */
#include "menu/host/TMenuWindow.h"

#include "menu/host/TLaunchHandOff.h"
#include "menu/host/TLoginDialog.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("TARVEL HCM");

enum Page { WelcomePage, ProgramPage };

} // namespace

// The first entry has a special part: logins are checked against its code, and the constructor
// looks for its library to find the folder. The list must therefore not be empty.
QList<TMenuWindow::Program> TMenuWindow::programs()
{
    return {{QStringLiteral("KBiZelcu"), QStringLiteral("Educación No Formal")}};
}

TMenuWindow::TMenuWindow(QString libraryFolder, QWidget* parent)
    : QMainWindow(parent), m_libraryFolder(std::move(libraryFolder))
{
    setObjectName(QStringLiteral("FrmMenu"));
    setWindowTitle(kTitle);
    // The module tells nothing of its own accord; its session values are read a few times a
    // second while it is open (a cheap call in this process).
    m_follow.setInterval(300);
    connect(&m_follow, &QTimer::timeout, this, &TMenuWindow::followProgram);
    if (m_libraryFolder.isEmpty()) {
        // locate() gives a full path when it finds the file and a bare file name otherwise. In the
        // second case the folder stays empty, and openProgram() leaves the search to the system's
        // loader.
        const QFileInfo found(TModuleHost::locate(programs().first().code));
        if (found.isAbsolute())
            m_libraryFolder = found.absolutePath();
    }

    m_pages = new QStackedWidget(this);

    auto* welcome = new QWidget(m_pages);
    auto* welcomeLayout = new QVBoxLayout(welcome);
    auto* heading = new QLabel(QStringLiteral("<h2>TARVEL HCM</h2><p>Gestión de Recursos Humanos. Elija un programa del menú "
                                              "<b>Programas</b> o de la lista.</p>"),
                               welcome);
    heading->setObjectName(QStringLiteral("LblBienvenida"));
    m_programList = new QListWidget(welcome);
    m_programList->setObjectName(QStringLiteral("LstProgramas"));
    for (const Program& p : programs()) {
        auto* item = new QListWidgetItem(QStringLiteral("%1  (%2)").arg(p.caption, p.code), m_programList);
        item->setData(Qt::UserRole, p.code);
    }
    connect(m_programList, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { openProgram(item->data(Qt::UserRole).toString()); });
    welcomeLayout->addWidget(heading);
    welcomeLayout->addWidget(m_programList, 1);
    m_pages->addWidget(welcome);

    m_dockArea = new QWidget(m_pages);
    m_dockArea->setObjectName(QStringLiteral("PnlPrograma"));
    // The filter lets the window see the area's Resize events, which eventFilter() passes on to
    // the module through tellSize().
    m_dockArea->installEventFilter(this);
    m_pages->addWidget(m_dockArea);
    setCentralWidget(m_pages);

    m_sessionLabel = new QLabel(this);
    m_sessionLabel->setObjectName(QStringLiteral("LblSesion"));
    statusBar()->addPermanentWidget(m_sessionLabel);
    // The actions and the session label must exist before updateSession(), which sets them without
    // testing for null.
    buildMenus();
    updateSession();
    resize(1024, 720);
}

TMenuWindow::~TMenuWindow()
{
    // Must happen here, while the child widgets still exist: the docked form is a child of
    // m_dockArea, and Qt would otherwise delete it before the module could destroy it itself.
    unloadProgram();
}

void TMenuWindow::buildMenus()
{
    QMenu* programsMenu = menuBar()->addMenu(QStringLiteral("&Programas"));
    for (const Program& p : programs()) {
        QAction* a = programsMenu->addAction(QStringLiteral("%1 (%2)").arg(p.caption, p.code));
        a->setObjectName(QStringLiteral("Act") + p.code);
        // The code is captured by value because p is gone once the loop ends.
        connect(a, &QAction::triggered, this, [this, code = p.code] { openProgram(code); });
        m_programActions << a;
    }
    programsMenu->addSeparator();
    m_closeProgram = programsMenu->addAction(QStringLiteral("&Cerrar programa"));
    m_closeProgram->setObjectName(QStringLiteral("ActCerrarPrograma"));
    connect(m_closeProgram, &QAction::triggered, this, [this] { closeProgram(); });

    QMenu* session = menuBar()->addMenu(QStringLiteral("&Sesión"));
    QAction* change = session->addAction(QStringLiteral("Cambiar de &usuario..."));
    // The login starts only when the open program agreed to close. If the dialog is then
    // cancelled, the former session stays in force, since login() changes nothing without an
    // accepted outcome.
    connect(change, &QAction::triggered, this, [this] {
        if (closeProgram())
            login(m_settings);
    });
    session->addSeparator();
    QAction* quit = session->addAction(QStringLiteral("&Salir"));
    connect(quit, &QAction::triggered, this, &QWidget::close);
}

void TMenuWindow::updateSession()
{
    const bool in = m_outcome.accepted;
    // Programs can be chosen only with a session and while none is open; another one is opened
    // from the menu after closing the first.
    for (QAction* a : std::as_const(m_programActions))
        a->setEnabled(in && !isProgramOpen());
    m_programList->setEnabled(in && !isProgramOpen());
    m_closeProgram->setEnabled(isProgramOpen());
    if (!in) {
        m_sessionLabel->setText(QStringLiteral("Sin sesión"));
        return;
    }
    const QString server = m_settings.isLocal() ? QStringLiteral("base local")
                                                : m_settings.protocol.toUpper() + QStringLiteral(" ") + m_settings.address;
    // While a program is open the company is the one its selector holds.
    const bool followed = isProgramOpen() && !m_programCompany.isEmpty();
    // Code and name are taken from the same source, either the program or the login, so that the
    // label does not mix two companies.
    m_sessionLabel->setText(QStringLiteral("Usuario: %1   Empresa: %2 %3   Servidor: %4")
                                .arg(m_settings.user, followed ? m_programCompany : m_outcome.companyCode,
                                     followed ? m_programCompanyName : m_outcome.companyName, server));
}

QString TMenuWindow::sessionText() const
{
    return m_sessionLabel ? m_sessionLabel->text() : QString();
}

void TMenuWindow::updateTitle()
{
    if (!isProgramOpen()) {
        setWindowTitle(kTitle);
        return;
    }
    QString title = kTitle + QStringLiteral(" - ") + m_programCaption;
    if (!m_programCompanyName.isEmpty())
        title += QStringLiteral(" - ") + m_programCompanyName;
    setWindowTitle(title);
}

void TMenuWindow::followProgram()
{
    if (!isProgramOpen())
        return;
    // A form the module closed or destroyed by itself ends the program here too.
    if (!m_form || m_form->isHidden()) {
        // m_form is a QPointer and turns null when the form is destroyed; a form that was merely
        // closed is recognised by being hidden. Its window is not asked again, as it is already
        // gone from view.
        unloadProgram();
        return;
    }
    const QString company = m_host->sessionValue(QStringLiteral("gStCodiEmpr"));
    const QString name = m_host->sessionValue(QStringLiteral("gStNombEmpr"));
    // Leaves label and title alone on the ticks where nothing changed. A module that offers no
    // session values gives empty texts, which equal the cleared members, so the label keeps the
    // company of the login.
    if (company == m_programCompany && name == m_programCompanyName)
        return;
    m_programCompany = company;
    m_programCompanyName = name;
    updateSession();
    updateTitle();
}

void TMenuWindow::showError(const QString& title, const QString& message)
{
    DialogService::instance().messageBox(title, message, MsgIcon::Error, MsgButtons::Ok);
}

bool TMenuWindow::login(const LoginSettings& initial)
{
    const QString code = programs().first().code;
    // The login key is passed empty, since no launch text exists before a program is opened.
    TLoginDialog dialog(initial,
                        [code](const LoginSettings& s) { return TLoginVerifier::verify(s, code, QString()); }, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    m_settings = dialog.settings();
    m_outcome = dialog.outcome();
    updateSession();
    return true;
}

bool TMenuWindow::loginDirectly(const LoginSettings& settings)
{
    const LoginOutcome o = TLoginVerifier::verify(settings, programs().first().code, QString());
    if (!o.accepted) {
        showError(kTitle, o.message);
        return false;
    }
    // These settings are stored as given, without the trimming and capitals that the dialog
    // applies; this is why the protocol is put in capitals again wherever it is used.
    m_settings = settings;
    m_outcome = o;
    updateSession();
    return true;
}

QString TMenuWindow::hostVersion() const
{
    const QString date = QFileInfo(QCoreApplication::applicationFilePath()).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return QCoreApplication::applicationVersion() + u';' + date;
}

// Goes through the checks, the hand-off, the load and the docking in that order. Each failure
// leaves its reason in m_lastError; all but a refused close are also shown in a message box.
bool TMenuWindow::openProgram(const QString& code, const QString& initialFilter)
{
    m_lastError.clear();
    if (!m_outcome.accepted) {
        m_lastError = QStringLiteral("Ingrese con su usuario antes de abrir un programa.");
        showError(kTitle, m_lastError);
        return false;
    }
    // The menu entries are disabled while a program is open, so this concerns callers that use the
    // method directly.
    if (isProgramOpen() && !closeProgram()) {
        m_lastError = QStringLiteral("El programa abierto sigue abierto: tiene un registro en edición.");
        return false;
    }
    const auto known = programs();
    const auto it = std::find_if(known.begin(), known.end(), [&](const Program& p) { return p.code == code; });
    if (it == known.end()) {
        m_lastError = QStringLiteral("El programa %1 no está en el menú.").arg(code);
        showError(kTitle, m_lastError);
        return false;
    }

    const QString launchText = TLaunchHandOff::newLaunchText(code);
    // The hand-off is left before the module is loaded. A problem with it is just reported in the
    // status bar for ten seconds, and the opening goes on.
    const TLaunchHandOff::Result handOff = TLaunchHandOff::leave(launchText, m_libraryFolder);
    if (!handOff.problem.isEmpty())
        statusBar()->showMessage(handOff.problem, 10000);

    m_host = std::make_unique<TModuleHost>(m_libraryFolder.isEmpty()
                                               ? TModuleHost::locate(code)
                                               : QDir(m_libraryFolder).filePath(QStringLiteral("lib%1.so").arg(code)));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // An exception leaves m_windowId at 0, the value set by the last unload, so a throw and a
    // failed load both end in the branch for a missing form below.
    try {
        m_host->open();
        ModuleLoadArguments a;
        a.protocol = m_settings.protocol.toUpper();
        // The menu's own session proves the password to the program's login; without one
        // (a server that issued none) the launch text goes as before.
        a.loginKey = m_outcome.sessionToken.isEmpty() ? launchText : m_outcome.sessionToken;
        a.appServer = m_settings.serverArgument();
        a.user = m_settings.user;
        a.password = m_settings.password;
        a.companyType = m_outcome.permissionText;
        a.initialFilter = initialFilter;
        a.versionAndDate = hostVersion();
        m_windowId = m_host->load(a);
        // The text has to be fetched now, because closeProgram() below closes the library it comes
        // from.
        if (m_windowId == 0)
            m_lastError = m_host->lastError();
    } catch (const Exception& e) {
        m_lastError = e.message();
    }
    QApplication::restoreOverrideCursor();

    // QWidget::find() knows only widgets of this process, so an id from elsewhere gives null and
    // counts as a failure.
    QWidget* form = m_windowId ? QWidget::find(WId(m_windowId)) : nullptr;
    if (m_windowId && !form)
        m_lastError = QStringLiteral("El programa %1 devolvió una ventana que no está en este proceso.").arg(code);
    if (!form) {
        if (m_lastError.isEmpty())
            m_lastError = QStringLiteral("El programa %1 no abrió su ventana.").arg(code);
        // m_form is still null here, so nothing is asked and the module is unloaded at once, with
        // whatever it built before failing. The launch text left above is then withdrawn, as no
        // program will use it.
        closeProgram();
        TLaunchHandOff::withdraw(m_libraryFolder);
        showError(it->caption, m_lastError);
        updateSession();
        return false;
    }

    m_form = form;
    // Qt::Widget takes away the form's window flags so that it becomes a plain child. setParent()
    // also hides the widget, which is why show() must follow.
    form->setParent(m_dockArea, Qt::Widget);
    form->show();
    m_pages->setCurrentIndex(ProgramPage);
    m_programCaption = it->caption;
    tellSize();
    // Must come after show(), because a hidden form is taken for a closed one and would be
    // unloaded. It fetches the program's company before the label and title are written.
    followProgram();
    updateSession();
    updateTitle();
    m_follow.start();
    return true;
}

bool TMenuWindow::closeProgram()
{
    // The program's window is asked first: a record being typed may keep it open.
    if (m_form && !m_form->close())
        return false;
    // Reached also when no program is open, where it just resets the state, so closing twice does
    // no harm and gives true.
    unloadProgram();
    return true;
}

// May be called at any time, also after a failed load. The timer is stopped first so that no tick
// looks at a program that is being taken down.
void TMenuWindow::unloadProgram()
{
    m_follow.stop();
    m_programCompany.clear();
    m_programCompanyName.clear();
    if (m_host) {
        // The form belongs to the module, which destroys it while it unloads.
        m_host->unload();
        // The library is released after unload(), which still runs code inside it. The host is
        // reset before the display is updated, so that isProgramOpen() is already false there.
        m_host->close();
        m_host.reset();
    }
    m_form = nullptr;
    m_windowId = 0;
    if (m_pages) {
        m_pages->setCurrentIndex(WelcomePage);
        updateTitle();
        updateSession();
    }
}

void TMenuWindow::tellSize()
{
    if (!isProgramOpen())
        return;
    // The module's function takes the height first and the width second, unlike Qt's usual order.
    m_host->resize(m_dockArea->height(), m_dockArea->width());
    // The form fills the area from its top left corner up to the limits just given.
    if (m_form)
        m_form->setGeometry(m_dockArea->rect());
}

bool TMenuWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_dockArea && event->type() == QEvent::Resize)
        tellSize();
    // The event is only observed; the base class decides the result, so the area still gets its
    // own resize.
    return QMainWindow::eventFilter(watched, event);
}

void TMenuWindow::closeEvent(QCloseEvent* event)
{
    // A program that refuses to close keeps the whole menu open.
    if (!closeProgram()) {
        event->ignore();
        return;
    }
    event->accept();
}
