#!/bin/sh
# Opens 100,000 course records through the in-process server, one whole process per open
# (time zone as the environment leaves it), median of 5 per path, the two paths alternating
# in one invocation: "handover" is protocol LOCAL, "wire" the same open through the
# encoded answer. The database is made once with tarvel-datagen (kept under
# TARVEL_BENCH_DIR).
set -eu
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${1:-build-release}"
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
BIN="$BUILD/bench/bench_inprocess"
GEN="$BUILD/bin/tarvel-datagen"
[ -x "$BIN" ] || { echo "run.sh: $BIN is not built" >&2; exit 1; }
ROWS="${BENCH_ROWS:-100000}"
DIR="${TARVEL_BENCH_DIR:-${TMPDIR:-/tmp}/tarvel-bench}"
DB="$DIR/inprocess-$ROWS.db"
mkdir -p "$DIR"
if [ ! -f "$DB" ]; then
  "$GEN" --db "sqlite:$DB.tmp" --rows "$ROWS" >&2
  mv "$DB.tmp" "$DB"
fi

python3 - "$BIN" "$DB" <<'PY'
import statistics, subprocess, sys, time
bin_, db = sys.argv[1], sys.argv[2]
runs = {"handover": [], "wire": []}
for _ in range(5):
    for mode in runs:
        t = time.monotonic()
        out = subprocess.run([bin_, mode, db], check=True, capture_output=True, text=True).stdout
        wall = (time.monotonic() - t) * 1000
        fields = dict(kv.split("=") for kv in out.split())
        fields["wall_ms"] = wall
        runs[mode].append(fields)
print(f"== in-process open of every course record, median of 5 whole processes")
print(f"{'path':10} {'rows':>7} {'process ms':>10} {'login ms':>9} {'packet ms':>9} {'read ms':>8}")
med = {}
for mode, rs in runs.items():
    m = lambda k: statistics.median(float(r[k]) for r in rs)
    med[mode] = m("wall_ms")
    print(f"{mode:10} {rs[0]['rows']:>7} {m('wall_ms'):10.0f} {m('login_ms'):9.0f} {m('packet_ms'):9.0f} {m('read_ms'):8.0f}")
    if len({r['checksum'] for r in rs}) != 1:
        sys.exit("the paths read different values")
if runs["handover"][0]["checksum"] != runs["wire"][0]["checksum"]:
    sys.exit("handover and wire read different values")
print(f"handover / wire: {med['handover'] / med['wire']:.2f}")
PY
