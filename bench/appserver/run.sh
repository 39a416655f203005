#!/bin/sh
# Runs the application server benchmarks of a build folder and prints the figures beside
# their targets: HTTP open within 3x of sqlite3 (SQLite) and of psql \copy (PostgreSQL),
# the server's peak memory, applies per second with 1, 8 and 32 clients, and one apply of
# 1,000 / 10,000 / 100,000 inserted course records on both engines (PostgreSQL within 2x
# SQLite per row, and linear). The first run makes the 100,000 course records (kept under
# TARVEL_BENCH_DIR). Arguments after the build folder go to the benchmark program, e.g.
#   bench/appserver/run.sh build --benchmark_filter=BM_ApplyInserts
set -eu
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${1:-build-release}"
[ $# -gt 0 ] && shift
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
BIN="$BUILD/bench/bench_appserver"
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
def ms(prefix):
    for name, b in runs.items():
        if name.startswith(prefix):
            return b["real_time"] if b["time_unit"] == "ms" else None
    return None
def counter(prefix, key):
    for name, b in runs.items():
        if name.startswith(prefix):
            return b.get(key)
    return None
print("== application server, 100,000 course records")
for engine, raw_name, raw in (("SQLite", "sqlite3", "BM_Sqlite3Cli"), ("PostgreSQL", "psql \\copy", "BM_PsqlCopy")):
    key = "sqlite" if engine == "SQLite" else "pg"
    http, base, loop = ms("BM_HttpOpen/" + key + "/"), ms(raw), ms("BM_QtSqlLoop/" + key)
    if http is None or base is None:
        print(f"{engine}: not measured")
        continue
    ratio = http / base
    print(f"{engine}: HTTP open {http:.0f} ms, {raw_name} {base:.0f} ms, bare Qt SQL loop {loop or 0:.0f} ms; "
          f"HTTP/{raw_name} = {ratio:.2f}x ({'within' if ratio <= 3 else 'over'} the 3x target); "
          f"server VmHWM {counter('BM_HttpOpen/' + key, 'server_VmHWM_MiB') or 0:.0f} MiB, "
          f"client packet {counter('BM_HttpOpen/' + key, 'client_MiB') or 0:.0f} MiB")
for engine, key in (("SQLite", "sqlite"), ("PostgreSQL", "pg")):
    on, off = ms("BM_HttpOpen/" + key + "/"), ms("BM_HttpOpen/" + key + "_noscope")
    if on and off:
        cost = (on / off - 1) * 100
        print(f"{engine}: company scope costs {cost:+.1f}% on the open ({on:.0f} ms with, {off:.0f} ms without; "
              f"{'within' if cost <= 10 else 'over'} the 10% target)")
rates = []
for n in (1, 8, 32):
    r = counter(f"BM_ApplyOneRow/min_time:3.000/real_time/threads:{n}", "items_per_second")
    rates.append(r)
    print(f"PostgreSQL one-row applies, {n:2d} clients: " + (f"{r:.0f}/s" if r else "not measured"))
t = counter("BM_HttpTransferOnly/20", "bytes_per_second")
if t:
    print(f"transport alone: a 20 MiB answer at {t / 2**20:.0f} MiB/s; packet answer encoded to "
          f"{counter('BM_EncodePacketAnswer', 'answer_MiB') or 0:.1f} MiB in {ms('BM_EncodePacketAnswer') or 0:.0f} ms")
for n in (1, 8, 32):
    r = counter(f"BM_HttpSmallRoundTrip/min_time:1.000/real_time/threads:{n}", "items_per_second")
    if r:
        print(f"transport alone, small calls, {n:2d} clients: {r:.0f}/s")
if all(rates):
    print("applies scale with clients" if rates[0] < rates[1] < rates[2] else "applies do NOT scale with clients")
def apply_ms(engine, rows):
    for name, b in runs.items():
        if name.startswith(f"BM_ApplyInserts/{engine}/{rows}/"):
            return b["real_time"] if b["time_unit"] == "ms" else None
    return None
sizes = (1000, 10000, 100000)
table = {(e, n): apply_ms(e, n) for e in ("sqlite", "pg") for n in sizes}
if any(table.values()):
    print("== one apply of inserted course records (ms per row; whole apply in s)")
    print(f"{'rows':>8} {'SQLite':>18} {'PostgreSQL':>18} {'PG/SQLite':>10}")
    for n in sizes:
        s, p = table[("sqlite", n)], table[("pg", n)]
        cell = lambda t: f"{t / n:.3f} ({t / 1000:6.1f} s)" if t else "not measured"
        print(f"{n:>8} {cell(s):>18} {cell(p):>18} {(f'{p / s:.2f}x' if s and p else '-'):>10}")
    s, p, p10 = table[("sqlite", 100000)], table[("pg", 100000)], table[("pg", 10000)]
    if s and p:
        ours, anchor = p / 100000, s / 100000
        ratio = ours / anchor
        # Linear: a row of the 100,000-row apply costs no more than 1.5x a row of the 10,000.
        linear = p10 is not None and ours <= 1.5 * (p10 / 10000)
        print(f"PostgreSQL per row at 100,000 rows {'is' if linear else 'is NOT'} within 1.5x of its cost at 10,000 (linear)")
        print(f"GOAL apply-postgresql-per-row ours={ours:.4f} anchor={anchor:.4f} ratio={ratio:.2f} goal=2 "
              f"{'PASS' if ratio <= 2 and linear else 'FAIL'}")
    else:
        print("GOAL apply-postgresql-per-row ours=- anchor=- ratio=- goal=2 FAIL (not measured)")
PY
