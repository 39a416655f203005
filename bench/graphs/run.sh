#!/bin/sh
# Runs the graph benchmark of a build folder three times (each a whole process, login
# included) and prints the best figures with the process's peak memory. The first run makes
# the 100,000 records (kept under TARVEL_BENCH_DIR, shared with bench/course).
set -eu
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${1:-build-release}"
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
BIN="$BUILD/bench/bench_graphs"
[ -x "$BIN" ] || { echo "run.sh: $BIN is not built" >&2; exit 1; }
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
"$BIN" >/dev/null 2>&1 || true   # makes the database once, outside the timed runs
for i in 1 2 3; do
  /usr/bin/time -f "peak_rss_kib %M
process_s %e" "$BIN" 2>&1 | grep -E '^[a-z_]+ '
  echo --
done | python3 -c '
import sys
runs, cur = [], {}
for line in sys.stdin:
    line = line.strip()
    if line == "--":
        runs.append(cur); cur = {}
    elif line:
        k, v = line.split()[:2]; cur[k] = float(v)
best = min(runs, key=lambda r: r.get("graph_first_paint_ms", 1e18))
for k in ("rows", "groups", "login_ms", "open_ms", "anchor_ms", "graph_first_paint_ms", "graph_window_ms", "process_s", "peak_rss_kib"):
    print("%-24s %g" % (k, best.get(k, float("nan"))))
'
