#!/usr/bin/env bash
# A ,utf8 line's translation (encode: door to caller; decode: caller to door)
# beside iconv(3) on the same bytes, for a text display and a glyph screen:
# each figure in MB/s of the door's bytes, and the kit's speed over iconv's.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
prog="$build/bench/bench_charset"
[ -x "$prog" ] || { echo "missing $prog (needs Google Benchmark)"; exit 1; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$prog" --benchmark_repetitions="${BENCH_REPS:-5}" --benchmark_report_aggregates_only=true \
    --benchmark_format=json >"$out"
python3 - "$out" <<'PY'
import json, sys
rates = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        rates[b["run_name"]] = b["bytes_per_second"] / 1e6
names = {"0": "display", "1": "glyphs"}
for way in ("Encode", "Decode"):
    for arg, label in names.items():
        kit, ic = rates["BM_Kit%s/%s" % (way, arg)], rates["BM_Iconv%s/%s" % (way, arg)]
        print("%-6s %-8s kit %8.0f MB/s  iconv %8.0f MB/s  kit/iconv %.2fx" % (way.lower(), label, kit, ic, kit / ic))
PY
