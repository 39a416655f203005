#pragma once
// A statement in two steps: base is set on the dataset first (so its parameters can be
// given), suffix is appended to the trimmed base afterwards.
#include <QString>

struct QbeStatementText {
    QString base;
    QString suffix;
    QString full() const { return base.trimmed() + suffix; }
};
