#!/usr/bin/env bash
# Bytes per frame: the console's renderer beside ncurses, for an 80x25 xterm.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
prog="$build/bench/bench_render_bytes"
if [ ! -x "$prog" ]; then
  cmake --build "$build" --target bench_render_bytes -j4 >/dev/null
fi
TERM=${BENCH_TERM:-xterm-256color} "$prog"
