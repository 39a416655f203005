#!/bin/sh
# Exports 100,000 course records × 31 columns, one whole process per export (login and
# open included, time zone as the environment leaves it), median of 3 per mode, the modes
# alternating in one invocation: the program's .xlsx and SQLite exports beside bare
# libxlsxwriter and Qt SQL writers of the same rows, and the Word merge's data file over the
# first 812 records with and without its progress window. Targets: at most 1.2 × the bare
# writer's time, and at most 64 MiB peak memory above the open dataset. The database is
# made once with tarvel-datagen (kept under TARVEL_BENCH_DIR).
set -eu
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${1:-build-release}"
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
BIN="$BUILD/bench/bench_exports"
GEN="$BUILD/bin/tarvel-datagen"
[ -x "$BIN" ] || { echo "run.sh: $BIN is not built" >&2; exit 1; }
ROWS="${BENCH_ROWS:-100000}"
DIR="${TARVEL_BENCH_DIR:-${TMPDIR:-/tmp}/tarvel-bench}"
DB="$DIR/inprocess-$ROWS.db"
OUT="$DIR/exports-out"
mkdir -p "$DIR" "$OUT"
if [ ! -f "$DB" ]; then
  "$GEN" --db "sqlite:$DB.tmp" --rows "$ROWS" >&2
  mv "$DB.tmp" "$DB"
fi

python3 - "$BIN" "$DB" "$OUT" <<'PY'
import statistics, subprocess, sys, time
bin_, db, out = sys.argv[1:4]
modes = ["xlsx", "xlsx-bare", "xlsx-quiet", "sqlite", "sqlite-bare", "merge", "merge-quiet"]
runs = {m: [] for m in modes}
for _ in range(3):
    for mode in modes:
        t = time.monotonic()
        text = subprocess.run([bin_, mode, db, out], check=True, capture_output=True, text=True).stdout
        fields = dict(kv.split("=") for kv in text.split())
        fields["process_ms"] = (time.monotonic() - t) * 1000
        runs[mode].append(fields)
print("== export of course records, median of 3 whole processes")
print(f"{'mode':12} {'rows':>7} {'cols':>4} {'process ms':>10} {'write ms':>9} {'peak MiB':>9} {'MiB open':>9} {'file MiB':>9}")
med = {}
for mode, rs in runs.items():
    m = lambda k: statistics.median(float(r[k]) for r in rs)
    med[mode] = {k: m(k) for k in ("process_ms", "write_ms", "peak_above_kb", "rss_open_kb", "bytes")}
    print(f"{mode:12} {rs[0]['rows']:>7} {rs[0]['cols']:>4} {med[mode]['process_ms']:10.0f} {med[mode]['write_ms']:9.0f} "
          f"{med[mode]['peak_above_kb'] / 1024:9.1f} {med[mode]['rss_open_kb'] / 1024:9.1f} {med[mode]['bytes'] / 2**20:9.1f}")
for prog, bare in (("xlsx", "xlsx-bare"), ("sqlite", "sqlite-bare")):
    ours, anchor = med[prog]["write_ms"], med[bare]["write_ms"]
    ratio = ours / anchor
    peak = med[prog]["peak_above_kb"] / 1024
    print(f"{prog}: {ratio:.2f} x the bare writer's time (target 1.2), peak {peak:.1f} MiB above the dataset (target 64)")
    print(f"GOAL export-{prog}-time ours={ours:.0f} anchor={anchor:.0f} ratio={ratio:.2f} goal=1.2 "
          f"{'PASS' if ratio <= 1.2 else 'FAIL'}")
    print(f"GOAL export-{prog}-memory ours={peak:.1f} goal=64 {'PASS' if peak <= 64 else 'FAIL'}")
quiet = med["xlsx-quiet"]["write_ms"]
print(f"progress windows: {100 * (med['xlsx']['write_ms'] - quiet) / quiet:+.1f} % of the write (target under 2 %)")
mq = med["merge-quiet"]["write_ms"]
print(f"Word merge data file, {runs['merge'][0]['rows']} records: {med['merge']['write_ms']:.0f} ms with the progress window, "
      f"{mq:.0f} ms without ({med['merge']['write_ms'] - mq:+.0f} ms)")
PY
