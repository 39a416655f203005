// tarvel-menu: the suite's menu as a host of the program modules.
//
//     tarvel-menu [--demo] [--protocol LOCAL|HTTP|HTTPS] [--server host:port] [--user U]
//                 [--company N] [--login] [--open KBiZelcu] [--filter TEXT]
//
// --demo fills in the documented login of the embedded demo database; --login logs in with
// the values given instead of asking (the password comes from --demo or TARVEL_PASSWORD);
// --open opens a program once logged in.
#include "menu/host/TMenuWindow.h"
#include "platform/ui/QtDialogService.h"
#include "platform/ui/SessionLocale.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tarvel-menu"));
    QApplication::setApplicationVersion(QStringLiteral(TARVEL_VERSION));
    QtDialogService::install();
    // The suite speaks Spanish, Qt's own texts too ("Mostrar los detalles...", the file
    // dialogs), with the workstation's number formats.
    SessionLocale::install();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("TARVEL HCM: menú de programas"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("Login of the demo database filled in."));
    const QCommandLineOption protocol(QStringLiteral("protocol"), QStringLiteral("LOCAL, HTTP or HTTPS."), QStringLiteral("protocol"));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("Application server host[:port]."), QStringLiteral("address"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("User code."), QStringLiteral("user"));
    const QCommandLineOption company(QStringLiteral("company"), QStringLiteral("Company code."), QStringLiteral("code"));
    const QCommandLineOption direct(QStringLiteral("login"), QStringLiteral("Log in without the dialog."));
    const QCommandLineOption open(QStringLiteral("open"), QStringLiteral("Program to open after the login."), QStringLiteral("code"));
    const QCommandLineOption filter(QStringLiteral("filter"), QStringLiteral("Initial filter for the program."), QStringLiteral("text"));
    parser.addOptions({demo, protocol, server, user, company, direct, open, filter});
    parser.process(app);

    LoginSettings settings = parser.isSet(demo) ? LoginSettings::demo() : LoginSettings();
    if (parser.isSet(protocol))
        settings.protocol = parser.value(protocol).trimmed().toUpper();
    if (parser.isSet(server))
        settings.address = parser.value(server);
    if (parser.isSet(user))
        settings.user = parser.value(user);
    if (parser.isSet(company))
        settings.company = parser.value(company);
    if (const QString password = qEnvironmentVariable("TARVEL_PASSWORD"); !password.isEmpty())
        settings.password = password;

    TMenuWindow window;
    window.show();
    QTimer::singleShot(0, &window, [&] {
        const bool in = parser.isSet(direct) ? window.loginDirectly(settings) : window.login(settings);
        if (in && parser.isSet(open))
            window.openProgram(parser.value(open), parser.value(filter));
    });
    return app.exec();
}
