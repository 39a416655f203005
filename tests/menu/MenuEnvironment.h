#pragma once
// A private TARVEL_HOME (the embedded demo database is created in it on first use), config
// folder (the user's registry file) and runtime folder (the parameters library's store)
// for the whole test program.
#include <QString>

namespace menutest {

// Sets the folders up once; later calls return at once.
void useTestFolders();
// The folder of the module and the companion libraries.
QString libraryFolder();

} // namespace menutest
