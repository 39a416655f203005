#!/bin/sh
# One-row inserts into one company with 1, 8 and 32 client processes (the same number of
# inserts each, login included) on PostgreSQL beside a bare Qt SQL loop; prints the table,
# with the cores the clients, the server and the machine used, and one GOAL line per client
# count (scaling against one client: x6 at 8, x12 at 32).
set -eu
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${1:-build-release}"
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
BIN="$BUILD/bench/bench_inserts"
[ -x "$BIN" ] || { echo "run.sh: $BIN is not built" >&2; exit 1; }
if [ -z "${TARVEL_TEST_PG:-}" ] && [ -z "${TARVEL_BENCH_PG:-}" ]; then
  eval "$("$ROOT/scripts/test-services")"
  export TARVEL_TEST_PG
fi
exec "$BIN"
