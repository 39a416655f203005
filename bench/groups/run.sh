#!/bin/sh
# The group commands on a database of 100,000 course records (made once with
# tarvel-datagen, kept under TARVEL_BENCH_DIR for SQLite and in the schema
# tarvel_bench_groups_<rows> on PostgreSQL): "Log General" delete and update of every row,
# "Log Registro" update of 2,000 rows, each in a whole process on a fresh copy (login, the
# selection opened, the command), median of 3, beside the bare statement on the same engine
# run in the same invocation. SQLite always; PostgreSQL with TARVEL_BENCH_PG or
# TARVEL_TEST_PG (else the test cluster of scripts/test-services, when it can start; set
# BENCH_ENGINES=sqlite to skip it). Time zone as the environment leaves it.
set -eu
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${1:-build-release}"
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
BIN="$BUILD/bench/bench_groups"
GEN="$BUILD/bin/tarvel-datagen"
[ -x "$BIN" ] || { echo "run.sh: $BIN is not built" >&2; exit 1; }
ROWS="${BENCH_ROWS:-100000}"
DIR="${TARVEL_BENCH_DIR:-${TMPDIR:-/tmp}/tarvel-bench}"
DB="$DIR/groups-$ROWS.db"
ENGINES="${BENCH_ENGINES:-sqlite postgres}"
mkdir -p "$DIR"
if [ ! -f "$DB" ]; then
  "$GEN" --db "sqlite:$DB.tmp" --rows "$ROWS" >&2
  mv "$DB.tmp" "$DB"
fi

SCHEMA="tarvel_bench_groups_$ROWS"
case " $ENGINES " in
  *" postgres "*)
    if [ -z "${TARVEL_BENCH_PG:-}" ] && [ -z "${TARVEL_TEST_PG:-}" ]; then
      eval "$("$ROOT/scripts/test-services")"
      export TARVEL_TEST_PG
    fi
    PG="${TARVEL_BENCH_PG:-$TARVEL_TEST_PG}"
    if [ "$("$BIN" pg-schema "pg:$SCHEMA")" = "ready=0" ]; then
      "$GEN" --db "$PG options=-csearch_path=$SCHEMA" --rows "$ROWS" >&2
      "$BIN" pg-restore "pg:$SCHEMA"
    fi
    ;;
esac

python3 - "$BIN" "$DB" "$DIR" "$SCHEMA" $ENGINES <<'PY'
import os, shutil, statistics, subprocess, sys, time
bin_, db, folder, schema = sys.argv[1:5]
engines = sys.argv[5:]
modes = [("bare-delete", []), ("delete-general", []), ("bare-update", []), ("update-general", []), ("update-record", ["2000"])]
work = os.path.join(folder, "groups-run.db")
failed = False
for engine in engines:
    runs = {m: [] for m, _ in modes}
    for _ in range(3):
        for mode, extra in modes:
            if engine == "sqlite":
                shutil.copyfile(db, work)
                target = work
            else:
                target = "pg:" + schema
                subprocess.run([bin_, "pg-restore", target], check=True, capture_output=True)
            t = time.monotonic()
            out = subprocess.run([bin_, mode, target] + extra, check=True, capture_output=True, text=True).stdout
            fields = dict(kv.split("=") for kv in out.split())
            fields["wall_ms"] = (time.monotonic() - t) * 1000
            runs[mode].append(fields)
    print(f"== group commands on {'SQLite' if engine == 'sqlite' else 'PostgreSQL'}, median of 3 whole processes")
    print(f"{'mode':15} {'rows':>7} {'changed':>7} {'process ms':>10} {'login ms':>9} {'open ms':>8} {'command ms':>10}")
    for mode, rs in runs.items():
        m = lambda k: statistics.median(float(r[k]) for r in rs)
        print(f"{mode:15} {rs[0]['rows']:>7} {rs[0]['changed']:>7} {m('wall_ms'):10.0f} {m('login_ms'):9.0f} {m('open_ms'):8.0f} {m('command_ms'):10.0f}")
        if any(r["changed"] != r["rows"] for r in rs):
            print(f"{engine} {mode}: not every selected row changed", file=sys.stderr)
            failed = True
sys.exit(1 if failed else 0)
PY
