// tarvel-menu: the suite's menu as a host of the program modules.
//
//     tarvel-menu [--demo] [--protocol LOCAL|HTTP|HTTPS] [--server host:port] [--user U]
//                 [--company N] [--login] [--open KBiZelcu] [--filter TEXT]
//
// --demo fills in the documented login of the embedded demo database; --login logs in with
// the values given instead of asking (the password comes from --demo or TARVEL_PASSWORD);
// --open opens a program once logged in.
//
// The command line speaks Spanish, as the program does. --help, --version and a malformed
// command line are answered without a display; a start without one says so in one line.
#include "menu/host/TMenuWindow.h"
#include "platform/core/LocalTimeZone.h"
#include "platform/ui/QtDialogService.h"
#include "platform/ui/SessionLocale.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <cstdio>

namespace {

struct MenuOptions {
    // Qt's own help option describes itself in English whatever the translation.
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Muestra esta ayuda.")};
    QCommandLineOption demo{QStringLiteral("demo"), QStringLiteral("Llena el ingreso del usuario de demostración.")};
    QCommandLineOption protocol{QStringLiteral("protocol"), QStringLiteral("LOCAL, HTTP o HTTPS."),
                                QStringLiteral("protocolo")};
    QCommandLineOption server{QStringLiteral("server"), QStringLiteral("Servidor de aplicaciones: equipo[:puerto]."),
                              QStringLiteral("dirección")};
    QCommandLineOption user{QStringLiteral("user"), QStringLiteral("Código del usuario."), QStringLiteral("usuario")};
    QCommandLineOption company{QStringLiteral("company"), QStringLiteral("Código de la empresa."),
                               QStringLiteral("código")};
    QCommandLineOption direct{QStringLiteral("login"), QStringLiteral("Ingresa sin mostrar el diálogo de ingreso.")};
    QCommandLineOption open{QStringLiteral("open"), QStringLiteral("Programa que se abre después del ingreso."),
                            QStringLiteral("código")};
    QCommandLineOption filter{QStringLiteral("filter"), QStringLiteral("Filtro inicial del programa."),
                              QStringLiteral("texto")};

    void declare(QCommandLineParser& parser) const
    {
        parser.setApplicationDescription(QStringLiteral("TARVEL HCM: menú de programas"));
        parser.addOption(help);
        parser.addVersionOption();
        parser.addOptions({demo, protocol, server, user, company, direct, open, filter});
    }
};

QStringList argumentsOf(int argc, char** argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

// Qt finds no platform for its windows when neither a display nor a platform is named;
// its own report of that is an abort with a page about plugins.
bool hasDisplay(const QStringList& args)
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    for (const QString& a : args)
        if (a == QLatin1String("-platform") || a == QLatin1String("--platform") || a.startsWith(QLatin1String("-platform=")))
            return true;
    return false;
}

void setIdentity()
{
    QCoreApplication::setApplicationName(QStringLiteral("tarvel-menu"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVEL_VERSION));
}

// The suite speaks Spanish: Qt's own texts too ("Mostrar detalles...", the file dialogs,
// the command line's help).
void installSpanishQtTexts(QTranslator& translator)
{
    if (translator.load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&translator);
}

} // namespace

int main(int argc, char** argv)
{
    // Local date-times are read without looking at the zone file again for each value.
    localtimezone::pin();
    const MenuOptions o;
    const QStringList args = argumentsOf(argc, argv);
    {
        // A first reading without any application: its options (Qt's own, like -platform,
        // are unknown to it) decide whether widgets are needed at all.
        QCommandLineParser probe;
        o.declare(probe);
        const bool parsed = probe.parse(args);
        const bool answerOnly = parsed && (probe.isSet(o.help) || probe.isSet(QStringLiteral("version")));
        if (answerOnly || !hasDisplay(args)) {
            if (!answerOnly && parsed) {
                std::fprintf(stderr, "tarvel-menu: no hay pantalla gráfica (DISPLAY y WAYLAND_DISPLAY están vacías); "
                                     "ejecútelo en una sesión de escritorio.\n");
                return 1;
            }
            QCoreApplication core(argc, argv);
            setIdentity();
            QTranslator qtTexts;
            installSpanishQtTexts(qtTexts);
            QCommandLineParser parser;
            o.declare(parser);
            // Prints the version or what is wrong with the command line, and exits.
            parser.process(core);
            std::fputs(qPrintable(parser.helpText()), stdout);
            return 0;
        }
    }

    QApplication app(argc, argv);
    setIdentity();
    QtDialogService::install();
    // The suite speaks Spanish, Qt's own texts too ("Mostrar los detalles...", the file
    // dialogs), with the workstation's number formats.
    SessionLocale::install();

    QCommandLineParser parser;
    o.declare(parser);
    parser.process(app);
    if (parser.isSet(o.help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }

    LoginSettings settings = parser.isSet(o.demo) ? LoginSettings::demo() : LoginSettings();
    if (parser.isSet(o.protocol))
        settings.protocol = parser.value(o.protocol).trimmed().toUpper();
    if (parser.isSet(o.server))
        settings.address = parser.value(o.server);
    if (parser.isSet(o.user))
        settings.user = parser.value(o.user);
    if (parser.isSet(o.company))
        settings.company = parser.value(o.company);
    if (const QString password = qEnvironmentVariable("TARVEL_PASSWORD"); !password.isEmpty())
        settings.password = password;

    TMenuWindow window;
    window.show();
    QTimer::singleShot(0, &window, [&] {
        const bool in = parser.isSet(o.direct) ? window.loginDirectly(settings) : window.login(settings);
        if (in && parser.isSet(o.open))
            window.openProgram(parser.value(o.open), parser.value(o.filter));
    });
    return app.exec();
}
