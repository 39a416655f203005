#pragma once
// The machine's clock, in local time.
#include "platform/core/IClock.h"

class SystemClock : public IClock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};
