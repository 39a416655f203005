#pragma once
// The databases the benchmarks read: 100,000 course records in an SQLite file under the
// bench folder and, when a PostgreSQL address is given, in a schema of its own there.
// Made once and reused by later runs.
//
// Environment: TARVEL_BENCH_DIR (default: a folder under the system's temp folder),
// TARVEL_BENCH_PG (default: TARVEL_TEST_PG) and TARVEL_BENCH_PG_SCHEMA (default tarvel_bench).
#include <QString>

class BenchData {
public:
    static constexpr int kCourseRecords = 100000;

    static QString folder();
    // "sqlite:PATH" of the prepared file.
    static QString sqliteUrl();
    // The PostgreSQL connection string; empty when none is configured.
    static QString pgConnection();
    static QString pgSchema();

    // Create and fill the databases when they are not ready. Throw on failure.
    static void prepareSqlite();
    static void preparePg();
};
