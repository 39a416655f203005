#pragma once
// Reads the shared-object name (DT_SONAME) recorded in an ELF file, 32 or 64 bits, either
// byte order. The file is untrusted: every offset is checked against its size, and a file
// that is not ELF, has no dynamic section or no soname gives an empty text.
#include <QString>

class ElfSoname {
public:
    static QString read(const QString& path);
};
