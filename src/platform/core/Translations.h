#pragma once
// The texts of the suite's own code are written in English in the sources (tr(),
// QT_TRANSLATE_NOOP) and shown in Spanish: the Spanish translation is compiled into the
// program (translations/tarvel_es.ts) and installed once per process by every program at
// start-up and by the module when a host loads it. Qt's own texts (standard buttons,
// "Mostrar los detalles...") come from Qt's Spanish translation of the workstation.
//
//     QApplication app(argc, argv);
//     Translations::install();
#include <QString>

namespace Translations {

// Installs the translations of the language ("es", the suite's, unless the environment
// variable TARVEL_LANGUAGE names another; "en" keeps the source texts). A second call does
// nothing. Needs the application object. True when the suite's own translation was found.
bool install();

// Takes the translations off again (tests that look at both languages).
void uninstall();

// The language installed, empty before install().
QString language();

} // namespace Translations
