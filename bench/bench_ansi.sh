#!/usr/bin/env bash
# Local ANSI interpreter throughput in MB/s. Uses the shared stream generator
# when it is next to the repository (../shared/bench), else the built-in one.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
prog="$build/bench/bench_ansi"
if [ ! -x "$prog" ]; then
  cmake --build "$build" --target bench_ansi -j8 >/dev/null
fi
gen="$root/../shared/bench/gen_ansi_stream.py"
size=$((8 * 1024 * 1024))
if [ -f "$gen" ] && command -v python3 >/dev/null; then
  data=$(mktemp)
  trap 'rm -f "$data"' EXIT
  python3 "$gen" "$data" "$size"
  echo "stream: $(basename "$gen"), $size bytes"
  "$prog" "$data"
else
  echo "stream: built-in generator, $size bytes"
  "$prog" - "$size"
fi
