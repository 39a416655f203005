#!/bin/sh
# The report engine over 100,000 course records, each run a whole process that logs in to
# the in-process server on the large tree and opens the records with eight fields: the
# automatic layout rendered to PDF (page by page), beside the same rows written as CSV (the
# floor for touching every value). Prints pages per second and the peak memory of each
# process, and a GOAL line: the PDF run's peak memory against the CSV run's (a PDF that
# held its pages would grow with them). The first run makes the large tree (kept under
# TARVEL_BENCH_DIR).
set -eu
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${1:-build-release}"
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
BIN="$BUILD/bench/bench_reports"
[ -x "$BIN" ] || { echo "run.sh: $BIN is not built" >&2; exit 1; }
ROWS="${BENCH_REPORT_ROWS:-100000}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

OUT="$(mktemp -d)"
trap 'rm -rf "$OUT"' EXIT
"$BIN" prepare >&2
# The anchor first, then the PDF, then the anchor again (the better of the two is kept).
"$BIN" csv "$OUT/rows.csv" "$ROWS" | grep '^RESULT ' >"$OUT/results"
"$BIN" pdf "$OUT/rows.pdf" "$ROWS" | grep '^RESULT ' >>"$OUT/results"
"$BIN" csv "$OUT/rows.csv" "$ROWS" | grep '^RESULT ' >>"$OUT/results"
PAGES_CHECK="$(pdfinfo "$OUT/rows.pdf" 2>/dev/null | sed -n 's/^Pages: *//p' || true)"

python3 - "$OUT/results" "${PAGES_CHECK:-}" <<'PY'
import json, sys
runs = [json.loads(line.split(" ", 1)[1]) for line in open(sys.argv[1])]
pdf = next(r for r in runs if r["mode"] == "pdf")
csv = min((r for r in runs if r["mode"] == "csv"), key=lambda r: r["work_ms"])
print("== report engine, automatic layout of 100,000 course records x 8 fields")
print(f"{'run':28} {'rows':>7} {'login ms':>9} {'open ms':>8} {'work ms':>9} {'total ms':>9} {'pages':>6} "
      f"{'pages/s':>8} {'rows/s':>9} {'peak MiB':>9} {'file MiB':>9}")
for label, r in (("CSV (floor)", csv), ("PDF, page by page", pdf)):
    pages_s = r["pages"] / (r["work_ms"] / 1000.0) if r["pages"] else 0
    rows_s = r["rows"] / (r["work_ms"] / 1000.0)
    print(f"{label:28} {r['rows']:7d} {r['login_ms']:9.0f} {r['open_ms']:8.0f} {r['work_ms']:9.0f} {r['total_ms']:9.0f} "
          f"{r['pages']:6d} {pages_s:8.1f} {rows_s:9.0f} {r['peak_kb'] / 1024:9.1f} {r['bytes'] / 1048576:9.1f}")
if sys.argv[2]:
    print(f"pdfinfo counts {sys.argv[2]} pages in the PDF (the renderer said {pdf['pages']})")
print(f"PDF time over CSV time: x{pdf['work_ms'] / csv['work_ms']:.1f}")
ratio = pdf["peak_kb"] / csv["peak_kb"]
verdict = "PASS" if ratio <= 1.5 else "FAIL"
print(f"GOAL report-pdf-peak-memory ours={pdf['peak_kb'] / 1024:.1f}MiB anchor={csv['peak_kb'] / 1024:.1f}MiB "
      f"ratio={ratio:.2f} goal=1.5 {verdict}")
PY
