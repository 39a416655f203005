/*
 * Loads one translator for the suite's texts and one for Qt's, and keeps both with the chosen
 * language in one record per process. A language in that record means install() has run;
 * uninstall() clears it, so install() can work again.
 */
#include "platform/core/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

struct Installed {
    QString language;
    QTranslator* suite = nullptr;
    QTranslator* qt = nullptr;
};

Installed& installed()
{
    static Installed state;
    return state;
}

} // namespace

bool Translations::install()
{
    Installed& state = installed();
    if (!state.language.isEmpty())
        return state.suite != nullptr;
    QCoreApplication* app = QCoreApplication::instance();
    // Nothing has been recorded yet, so install() can be called again once the application object
    // exists.
    if (!app)
        return false;
    QString language = qEnvironmentVariable("TARVEL_LANGUAGE").trimmed().toLower();
    if (language.isEmpty())
        language = QStringLiteral("es");
    // Recorded before loading: a translation that is not found is not looked for again until
    // uninstall().
    state.language = language;
    if (language == QLatin1String("en"))
        return true;
    // Owned by the application object: a module unloaded and loaded again finds them there.
    auto* suite = new QTranslator(app);
    if (suite->load(QStringLiteral(":/translations/tarvel_") + language)) {
        QCoreApplication::installTranslator(suite);
        state.suite = suite;
    } else {
        delete suite;
    }
    auto* qt = new QTranslator(app);
    // Qt's texts load independently of the suite's, and a failure here does not change the result.
    if (qt->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt);
        state.qt = qt;
    } else {
        delete qt;
    }
    return state.suite != nullptr;
}

void Translations::uninstall()
{
    Installed& state = installed();
    for (QTranslator* t : {state.suite, state.qt}) {
        if (!t)
            continue;
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    state = Installed();
}

QString Translations::language() { return installed().language; }
