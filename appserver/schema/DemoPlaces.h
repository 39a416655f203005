#pragma once
// Countries and political divisions of the demo data. Country 1 carries every department of
// Colombia with its official DANE code and a set of real municipalities each (municipality
// code = the last three digits of the DANE code), plus the localities of Bogotá and the
// comunas of Medellín; country 2 the provinces of Ecuador with capital cantons (INEC codes);
// country 4 cities of Chile with comunas (last three digits of the CUT code).
#include <QString>
#include <QVector>

struct DemoCountry {
    int code;
    QString name;
    QString level1, level2, level3;        // GN_PAPAI.DVP_COL1..3 (blank: label kept)
};

struct DemoDivision {
    int country, dpto, mpio, loca;
    QString name;
};

class DemoPlaces {
public:
    static const QVector<DemoCountry>& countries();
    static const QVector<DemoDivision>& divisions();
};
