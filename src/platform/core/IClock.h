#pragma once
// A source of the current wall-clock date and time (local time).
#include <QDateTime>

class IClock {
public:
    virtual ~IClock() = default;
    virtual QDateTime now() const = 0;
};
