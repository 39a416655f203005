#pragma once
// The decimal integers that hosts pass as texts (the sizes of CambiarTamanoW).
#include <QString>

#include <cstdint>

class IntegerText {
public:
    // An optional sign and one or more ASCII digits, nothing else (no blanks), within the
    // 32-bit range. Throws EConvertError "'<text>' no es un valor entero válido" otherwise.
    static std::int32_t parse(const QString& text);
};
