#pragma once
// The language and number formats a program speaks: the suite's Spanish texts (with Qt's
// own) and the workstation's number formats. Every program calls install() once its
// application object exists, and the module calls it when a host loads it (the module
// carries its own copy of the formats).
//
//     QApplication app(argc, argv);
//     SessionLocale::install();
namespace SessionLocale {

void install();

} // namespace SessionLocale
