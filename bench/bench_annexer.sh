#!/usr/bin/env bash
# The installer's program search over a generated tree of 100,000 files in
# 10,000 directories, for a name that is not there, beside find(1) on the
# same tree in the same run. Usage: bench_annexer.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
bench="$build/bench/annexer_search_bench"
if [ ! -x "$bench" ]; then
  echo "annexer_search_bench not built in $build (cmake --build $build --target annexer_search_bench)"
  exit 1
fi
tree=$(mktemp -d /tmp/annexer_bench.XXXXXX)
trap 'rm -rf "$tree"' EXIT

# 100 top directories of 99 subdirectories each: 10,000 directories, 10 files in each.
python3 - "$tree" <<'PY'
import os, sys
root = sys.argv[1]
def fill(d):
    os.mkdir(d)
    for f in range(10):
        open(os.path.join(d, "F%03d.DAT" % f), "w").close()
for t in range(100):
    top = os.path.join(root, "T%03d" % t)
    fill(top)
    for s in range(99):
        fill(os.path.join(top, "S%03d" % s))
PY
echo "tree: $(find "$tree" -type d | wc -l) directories, $(find "$tree" -type f | wc -l) files"

json=$(mktemp /tmp/annexer_bench_json.XXXXXX)
export WIREKIN_DRIVES="B=$tree" WIREKIN_CONSOLE=none
hyperfine --warmup 3 --min-runs 10 --export-json "$json" \
  -n annexer "$bench 'B:\\' NOSUCH.EXE" \
  -n find "find '$tree' -name NOSUCH.EXE"
python3 - "$json" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
print("annexer search %.1f ms, find %.1f ms, ratio %.2fx (aim: within 1.5x)"
      % (r["annexer"] * 1e3, r["find"] * 1e3, r["annexer"] / r["find"]))
PY
rm -f "$json"
