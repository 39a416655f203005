#pragma once
// One apply of state.range(0) inserted course records through a tarvel-appserver process
// at url (see BenchApply.cpp); the iteration time is the apply alone (manual time).
#include <QString>
#include <benchmark/benchmark.h>

void benchApplyInserts(benchmark::State& state, const QString& url, bool postgres);
