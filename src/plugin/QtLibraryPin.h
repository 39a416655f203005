#pragma once
// Keeps the Qt libraries loaded for the rest of the process once the module brought them
// in. Qt libraries that the host did not link itself (networking, SQL, XML, printing) come
// with the module; they register with the host's QCoreApplication (clean-up routines,
// connections to its destruction) and must not go away with the module while the
// application lives. The module itself can still be released.
class QtLibraryPin {
public:
    // Marks every Qt library loaded in the process as never to be unloaded; the number of
    // libraries marked.
    static int pinLoaded();
};
