#pragma once
#include "reports/ReportModel.h"

namespace reports::test {

// A report that uses every kind of band and object and every property the stored form
// keeps, with values that are not the defaults.
Report everyFeatureReport();

// A small PNG image.
QByteArray pngBytes(int width = 4, int height = 3);

}  // namespace reports::test
