#pragma once
// Keeps the Qt libraries loaded for the rest of the process once the module brought them
// in. Qt libraries that the host did not link itself (networking, SQL, XML, printing) come
// with the module; they register with the host's QCoreApplication (clean-up routines,
// connections to its destruction) and must not go away with the module while the
// application lives. The module pins itself the same way (see its exports): Qt keeps the
// type descriptions the module registered for the rest of the process.
class QtLibraryPin {
public:
    // Marks every Qt library loaded in the process as never to be unloaded; the number of
    // libraries marked.
    static int pinLoaded();
    // Marks the library holding the given address as never to be unloaded; false when it is
    // not a loaded library.
    static bool pinLibraryOf(const void* address);
};
