#!/bin/sh
# Runs each decode-and-read path in its own process (so each peak memory figure is its
# own) and the CBOR throughput benchmarks, then prints one table.
# Reading date-times converts each to local time; the benchmark pins the zone as the
# programs do at start-up (platform/core/LocalTimeZone.h).
#   bench/dataset/run.sh [path/to/bench_dataset] [rows] [repeats]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-"$here/../../build/bench/bench_dataset"}
rows=${2:-100000}
repeats=${3:-3}
[ -x "$bin" ] || { echo "bench_dataset not found at $bin (build target bench_dataset first)" >&2; exit 1; }

field() { printf '%s\n' "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }

echo "TZ=${TZ:-<unset>}"
printf '%-10s %8s %12s %16s %14s %14s\n' mode rows packet_MB decode_read_ms peak_rss_MiB store_MiB
for mode in baseline rowstore dataset; do
    best_ms=""; best_line=""
    i=0
    while [ "$i" -lt "$repeats" ]; do
        line=$("$bin" --mode="$mode" --rows="$rows" 2>/dev/null) || { line=""; break; }
        ms=$(field "$line" decode_read_ms)
        if [ -z "$best_ms" ] || awk "BEGIN{exit !($ms < $best_ms)}"; then best_ms=$ms; best_line=$line; fi
        i=$((i + 1))
    done
    [ -n "$best_line" ] || continue
    printf '%-10s %8s %12.1f %16s %14s %14s\n' "$mode" "$(field "$best_line" rows)" \
        "$(awk "BEGIN{print $(field "$best_line" packet_bytes)/1e6}")" "$best_ms" \
        "$(field "$best_line" peak_rss_mib)" "$(field "$best_line" store_mib)"
done
echo "(best of $repeats runs; peak is VmHWM after the packet was built and encoded: received bytes + decoded rows)"
echo
"$bin" --rows="$rows" --benchmark_min_time=1 2>/dev/null | awk '/^BM_/ {
    mbs = "";
    for (i = 1; i <= NF; i++) if ($i ~ /^bytes_per_second=/) { mbs = $i; sub(/bytes_per_second=/, "", mbs) }
    printf "%-32s %10s %s   %s\n", $1, $2, $3, mbs }'
