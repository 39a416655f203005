#pragma once
// The suite menu: a window with the menu of programs (one program, the course records of
// non-formal education, "KBiZelcu"), the session of the user who logged in, and a central
// area into which an opened program's form is docked. Opening a program leaves the launch
// hand-off, loads the module, docks the window it returns and tells the module the size of
// the area whenever it changes; closing it (or the window) unloads the module and releases
// its library.
#include "menu/host/LoginSettings.h"
#include "menu/host/TLoginVerifier.h"
#include "menu/host/TModuleHost.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <memory>

class QAction;
class QLabel;
class QListWidget;
class QStackedWidget;

class TMenuWindow : public QMainWindow {
    Q_OBJECT
public:
    // The programs of the menu: code, caption.
    struct Program {
        QString code;
        QString caption;
    };
    static QList<Program> programs();

    // libraryFolder: where the module and the companion libraries are (empty: ../lib or the
    // program's folder when the module is there, else the standard library search path).
    explicit TMenuWindow(QString libraryFolder = QString(), QWidget* parent = nullptr);
    ~TMenuWindow() override;

    // Shows the login dialog with these values; true when the user logged in.
    bool login(const LoginSettings& initial);
    // Logs in without the dialog (values given on the command line); false with the
    // refusal shown in a message box.
    bool loginDirectly(const LoginSettings& settings);
    bool isLoggedIn() const { return m_outcome.accepted; }

    // Opens a program of the menu; false when it could not be loaded (the module's error
    // was shown). The initial filter goes to the module as its host criteria.
    bool openProgram(const QString& code, const QString& initialFilter = QString());
    // Closes the open program: its window is asked first and may stay open (a record being
    // typed that the user stays on); false then. True when no program is open any more.
    bool closeProgram();
    bool isProgramOpen() const { return m_host && m_host->isLoaded(); }
    // The docked form of the open program, or null.
    QWidget* programForm() const { return m_form; }
    // The area the form is docked into.
    QWidget* dockArea() const { return m_dockArea; }
    // The message of the last failed open, empty after a good one.
    QString lastError() const { return m_lastError; }

    // The window id the module returned (0 while no program is open).
    TarvelWindowId programWindowId() const { return m_windowId; }
    // The status line's session text (user, company, server).
    QString sessionText() const;

protected:
    void closeEvent(QCloseEvent* event) override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Unloads the open program without asking its window (the module asks what it must).
    void unloadProgram();
    void buildMenus();
    void updateSession();
    void showError(const QString& title, const QString& message);
    void tellSize();
    QString hostVersion() const;
    // Follows the open program: the company its selector holds, and its form going away.
    void followProgram();
    void updateTitle();

    QString m_libraryFolder;
    LoginSettings m_settings;
    LoginOutcome m_outcome;
    std::unique_ptr<TModuleHost> m_host;
    QPointer<QWidget> m_form;
    TarvelWindowId m_windowId = 0;
    QString m_lastError;
    QString m_programCaption;
    QString m_programCompany;
    QString m_programCompanyName;
    QTimer m_follow;

    QStackedWidget* m_pages = nullptr;
    QListWidget* m_programList = nullptr;
    QWidget* m_dockArea = nullptr;
    QLabel* m_sessionLabel = nullptr;
    QAction* m_closeProgram = nullptr;
    QList<QAction*> m_programActions;
};
