#!/bin/sh
# Runs the login benchmark of a build folder and prints logins per second with 1, 8 and 32
# clients (each its own user) on SQLite and PostgreSQL beside the password check alone with
# as many threads, and what one source machine gets through the shipped login bounds.
set -eu
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${1:-build-release}"
[ $# -gt 0 ] && shift
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
BIN="$BUILD/bench/bench_logins"
[ -x "$BIN" ] || { echo "run.sh: $BIN is not built" >&2; exit 1; }

if [ -z "${TARVEL_TEST_PG:-}" ] && [ -z "${TARVEL_BENCH_PG:-}" ]; then
  eval "$("$ROOT/scripts/test-services")"
  export TARVEL_TEST_PG
fi

OUT="$(mktemp)"
trap 'rm -f "$OUT"' EXIT
"$BIN" --benchmark_out="$OUT" --benchmark_out_format=json "$@" >&2

python3 - "$OUT" <<'PY'
import json, sys
runs = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"] if not b.get("error_occurred")}
def rate(prefix):
    for name, b in runs.items():
        if name.startswith(prefix):
            return b.get("items_per_second")
    return None
print("== logins over HTTP, each client its own user (logins per second)")
print(f"{'clients':>8} {'check alone':>12} {'SQLite':>10} {'PostgreSQL':>11}")
for n in (1, 8, 32):
    floor = rate(f"BM_PasswordCheck/min_time:2.000/real_time/threads:{n}")
    cells = [rate(f"BM_Login/{e}/min_time:3.000/real_time/threads:{n}") for e in ("sqlite", "pg")]
    fmt = lambda r: f"{r:.1f}" if r else "-"
    print(f"{n:>8} {fmt(floor):>12} {fmt(cells[0]):>10} {fmt(cells[1]):>11}")
for name, b in runs.items():
    if name.startswith("BM_ShippedOneSource/"):
        print(f"shipped bounds, one source: {b['attempts_per_s']:.0f} attempts/s answered, "
              f"{b['admitted_per_s']:.2f} logins/s admitted ({b['admitted']:.0f} in the run)")
PY
