#!/bin/sh
# Runs the attachment benchmarks of a build folder, one process per measurement (server,
# login and every value included, the time zone as shipped), best of 3, and prints MB/s per
# storage beside the anchor (the same 50 MiB file copied on the same disk) and the glyph
# checks per second while the cursor crosses 2,000 course records beside the same scroll
# without the button.
set -eu
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${1:-build-release}"
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
BIN="$BUILD/bench/bench_attachments"
[ -x "$BIN" ] || { echo "run.sh: $BIN is not built" >&2; exit 1; }
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
OUT="$WORK/results"
head -c 52428800 /dev/urandom >"$WORK/big.bin"
for run in 1 2 3; do
  start=$(date +%s%N)
  cp "$WORK/big.bin" "$WORK/copy.bin"
  sync "$WORK/copy.bin"
  cp "$WORK/copy.bin" "$WORK/back.bin"
  sync "$WORK/back.bin"
  end=$(date +%s%N)
  echo "RESULT anchor=copy bytes=52428800 round_ms=$(( (end - start) / 1000000 ))" >>"$OUT"
  rm -f "$WORK/copy.bin" "$WORK/back.bin"
  for s in A D F M; do
    rm -rf "$WORK/run"; mkdir -p "$WORK/run"
    (cd "$WORK/run" && "$BIN" store "$s" "$WORK/big.bin" "$WORK/run") 2>/dev/null | grep '^RESULT' >>"$OUT"
  done
done
for m in none A M; do
  rm -rf "$WORK/run"; mkdir -p "$WORK/run"
  (cd "$WORK/run" && "$BIN" glyph "$m" "$WORK/run") 2>/dev/null | grep '^RESULT' >>"$OUT"
done

python3 - "$OUT" <<'PY'
import sys
rows = []
for line in open(sys.argv[1]):
    rows.append(dict(kv.split("=", 1) for kv in line.split()[1:]))
mib = 50.0
def best(key, value, field):
    runs = [r for r in rows if r.get(key) == value]
    return min(runs, key=lambda r: float(r[field])) if runs else None
names = {"A": "database (in-process server, SQLite)", "D": "company folder", "F": "FTP (pyftpdlib, loopback)", "M": "document service (tarvel-docstore)"}
anchor = best("anchor", "copy", "round_ms")
print("== attachments: 50 MiB up and back through the manager, best of 3")
if anchor:
    ms = float(anchor["round_ms"]) / 2
    print(f"{'anchor: cp of the file on the same disk':44} {ms:7.0f} ms each way  {mib / (ms / 1000):7.1f} MiB/s")
print(f"{'storage':44} {'up ms':>7} {'MiB/s':>7} {'down ms':>8} {'MiB/s':>7} {'process ms':>10} {'login ms':>8} {'peak MiB':>8}")
for code in "ADFM":
    r = best("storage", code, "total_ms")
    if not r:
        print(f"{names[code]:44} not measured")
        continue
    up, down = float(r["up_ms"]), float(r["down_ms"])
    print(f"{names[code]:44} {up:7.0f} {mib / (up / 1000):7.1f} {down:8.0f} {mib / (down / 1000):7.1f} {float(r['total_ms']):10.0f} "
          f"{float(r['login_ms']):8.0f} {float(r['peak_mib']):8.0f}")
print("== attachment glyph while the cursor crosses 2,000 course records (every tenth with a file)")
for mode, label in (("none", "anchor: the same scroll, no button"), ("A", "button, files in the database"), ("M", "button, files in the document service")):
    r = best("glyph", mode, "scroll_ms")
    if not r:
        print(f"{label:44} not measured")
        continue
    ms = float(r["scroll_ms"])
    rate = float(r["moves"]) / (ms / 1000) if ms > 0 else float("inf")
    print(f"{label:44} {ms:7.0f} ms  {float(r['us_per_move']):8.1f} us per move  {rate:9.0f} checks/s  "
          f"with files {r['with_files']}  peak {r['peak_mib']} MiB")
PY
