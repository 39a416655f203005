#!/bin/sh
# The open goals and the client's memory, as whole processes with TZ unset, beside sqlite3,
# psql \copy and a bare Qt SQL loop in the same invocation; prints the table and one GOAL
# line each. The first run makes the course records (kept under TARVEL_BENCH_DIR).
set -eu
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${1:-build-release}"
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
BIN="$BUILD/bench/bench_goals"
[ -x "$BIN" ] || { echo "run.sh: $BIN is not built" >&2; exit 1; }
if [ -z "${TARVEL_TEST_PG:-}" ] && [ -z "${TARVEL_BENCH_PG:-}" ]; then
  eval "$("$ROOT/scripts/test-services")" || true
  export TARVEL_TEST_PG="${TARVEL_TEST_PG:-}"
fi
exec "$BIN"
