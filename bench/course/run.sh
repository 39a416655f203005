#!/bin/sh
# Runs the course records display benchmarks of a build folder (best of 3) and prints their
# figures beside the target: round trips grow with the number of distinct employees,
# modalities and places shown, not with rows. The first run makes the databases (kept under
# TARVEL_BENCH_DIR).
set -eu
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${1:-build-release}"
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
BIN="$BUILD/bench/bench_course"
[ -x "$BIN" ] || { echo "run.sh: $BIN is not built" >&2; exit 1; }

OUT="$(mktemp)"
trap 'rm -f "$OUT"' EXIT
"$BIN" --benchmark_repetitions=3 --benchmark_out="$OUT" --benchmark_out_format=json >&2

python3 - "$OUT" <<'PY'
import json, sys
best = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("error_occurred") or b.get("run_type") != "iteration":
        continue
    name = b["run_name"]
    if name not in best or b["real_time"] < best[name]["real_time"]:
        best[name] = b
def find(prefix):
    return next((b for n, b in best.items() if n.startswith(prefix)), None)

rows = [
    ("grid scroll, demo company 1, lookups cold", "BM_GridScroll/cold:1"),
    ("grid scroll, lookups kept (painting only)", "BM_GridScroll/cold:0"),
    ("iterate 10,000 records", "BM_IterateCourses/rows:10000/profiles:0"),
    ("iterate 100,000 records", "BM_IterateCourses/rows:100000/profiles:0"),
    ("iterate 2,000, profile rows follow", "BM_IterateCourses/rows:2000/profiles:1"),
]
print("== course records display, best of 3")
print(f"{'measurement':44} {'rows':>7} {'ms':>7} {'rows/s':>9} {'trips':>6} {'calls':>6} {'reads':>6} "
      f"{'empl':>5} {'modal':>5} {'place':>5} {'verif':>5} {'attach':>6} {'trips/distinct':>14} {'trips/row':>9}")
for label, prefix in rows:
    b = find(prefix)
    if not b:
        print(f"{label:44} not measured")
        continue
    rate = b["rows"] / (b["real_time"] / 1000.0)
    print(f"{label:44} {b['rows']:7.0f} {b['real_time']:7.0f} {rate:9.0f} {b['trips']:6.0f} {b['calls']:6.0f} "
          f"{b['reads']:6.0f} {b['employees']:5.0f} {b['modalities']:5.0f} {b['places']:5.0f} {b['verifiers']:5.0f} "
          f"{b['attachments']:6.0f} {b['trips_per_distinct']:14.2f} {b['trips_per_row']:9.4f}")
big = find("BM_IterateCourses/rows:100000/profiles:0")
if big:
    print(f"open of 100,000 records: {big['open_ms']:.0f} ms, {big['open_trips']:.0f} round trips")
grid = find("BM_GridScroll/cold:1")
if grid:
    print(f"grid: {grid['pages']:.0f} pages of {grid['page_rows']:.0f} rows painted per pass")

print("target: round trips grow with the number of distinct employees, modalities and places shown, not with rows")
# Each distinct place and verifier costs at most one lookup and each attachment two (its
# record and its files); employees and modalities come as whole lists, three reads per company.
verdicts = []
for label, prefix in rows[:1] + rows[2:4]:
    b = find(prefix)
    if not b:
        continue
    bound = 3 + b["places"] + b["verifiers"] + 2 * b["attachments"]
    verdicts.append(b["trips"] <= bound)
    print(f"  {label}: {b['trips']:.0f} round trips for {b['rows']:.0f} rows, bound by distinct values {bound:.0f}: "
          + ("within" if b["trips"] <= bound else "OVER"))
small = find("BM_IterateCourses/rows:10000/profiles:0")
if small and big:
    print(f"  10,000 -> 100,000 rows (x{big['rows'] / small['rows']:.0f}): round trips x{big['trips'] / small['trips']:.2f}, "
          f"distinct places x{big['places'] / small['places']:.2f}")
    verdicts.append(big["trips"] / small["trips"] < 2)
print("display columns: round trips follow distinct values" if verdicts and all(verdicts)
      else "display columns: round trips do NOT follow distinct values")
follow = find("BM_IterateCourses/rows:2000/profiles:1")
if follow:
    print(f"moving the cursor with the module's scroll handler: {follow['trips_per_row']:.2f} round trips per row "
          "(it reopens the current record's profile rows on every move)")
PY
