#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the project's own
# sources, from a clang configure of its own; fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-tidy}
CXX=clang++ cmake -S . -B "$build" -DWIREKIN_TESTS=OFF -DWIREKIN_BENCH=OFF >/dev/null
run-clang-tidy -p "$build" -quiet -j "$(nproc)" \
  '/(common|console|lines|pc|doorkit|speedprobe|annexer|tools|attach)/' >"$build/clang-tidy.log" 2>&1 || {
    grep -E 'error:|warning:' "$build/clang-tidy.log" | sed 's/\x1b\[[0-9;]*m//g' | sort -u >&2
    echo "clang-tidy: findings above (full log: $build/clang-tidy.log)" >&2
    exit 1
}
echo "clang-tidy: clean"
