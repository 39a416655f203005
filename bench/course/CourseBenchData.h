#pragma once
// The embedded databases the course display benchmarks run on, each under a suite tree of
// its own (TARVEL_HOME) so the in-process server finds it as the program does:
// - the demo tree: the demo data the server creates on first use (about 2,000 course
//   records over four companies);
// - the large tree: the demo data plus generated course records until company 1 alone holds
//   kLargeRecords, numbered 1..n, so "RMT_ZELC <= n" opens exactly n of them.
// Both are made once under TARVEL_BENCH_DIR (default: a folder under the system's temp
// folder) and reused by later runs.
#include <QString>

class CourseBenchData {
public:
    static constexpr int kCompany = 1;
    static constexpr int kLargeRecords = 100000;

    static QString folder();
    static QString demoHome();
    static QString largeHome();

    // Creates and fills the large tree's database when it is not ready. Throws
    // std::runtime_error on failure.
    static void prepareLarge();
};
