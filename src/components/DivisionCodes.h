#pragma once
// The four codes of a place in the suite's political-division tables: country (GN_PAISE),
// then department, municipality and locality (GN_DIVIP). A code is 0 where it does not
// apply: a department has municipality and locality 0, a municipality locality 0.
#include <QChar>
#include <QtGlobal>

// The level of a place, as its letter in the tree: "P", "D", "M", "L".
enum class DivisionLevel : char { Pais = 'P', Departamento = 'D', Municipio = 'M', Localidad = 'L' };

inline QChar divisionLevelLetter(DivisionLevel level) { return QChar(char(level)); }

struct DivisionCodes {
    qint16 pais = 0;
    qint16 dpto = 0;
    qint16 mpio = 0;
    qint16 loca = 0;

    bool operator==(const DivisionCodes&) const = default;
    // Code i in the order country, department, municipality, locality.
    qint16 at(int i) const { return i == 0 ? pais : i == 1 ? dpto : i == 2 ? mpio : loca; }
    bool isZero() const { return pais == 0 && dpto == 0 && mpio == 0 && loca == 0; }
    // One number for the four codes, as the key of a set.
    quint64 key() const
    {
        return (quint64(quint16(pais)) << 48) | (quint64(quint16(dpto)) << 32) | (quint64(quint16(mpio)) << 16)
            | quint64(quint16(loca));
    }
};
