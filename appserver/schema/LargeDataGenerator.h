#pragma once
// Bulk course records for benchmarks: seeds the demo data when the database has none, then
// appends course records (and optionally one profile row each) over the demo companies,
// employees, courses and places, numbering them after the highest existing number per
// company and moving the GN_CORMT counters along. Multi-row prepared inserts in one
// transaction.
#include "appserver/schema/SqlDialect.h"

class LargeDataGenerator {
public:
    struct Result {
        int courseRecords = 0;
        int profileRows = 0;
    };
    // seed: the pseudo-random seed; the same seed over the same database gives the same rows.
    static Result generate(QSqlDatabase& db, const SqlDialect& dialect, int courseRecords = 100000,
                           bool withProfileRows = false, quint64 seed = 20240607);
};
