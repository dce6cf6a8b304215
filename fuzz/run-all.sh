#!/usr/bin/env bash
# Runs every built fuzz target for a few seconds on its seed corpus.
set -euo pipefail
dir=$(cd "$1" && pwd); seconds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
status=0
for target in "$dir"/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=$(mktemp -d)
  [ -d "$here/seeds/$name" ] && cp -r "$here/seeds/$name/." "$corpus/"
  # Each target runs in a scratch directory of its own, so that a file an
  # input makes the code under test create never lands in the tree.
  scratch=$(mktemp -d)
  echo "== $name ($seconds s)"
  if ! (cd "$scratch" && "$target" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
          "$corpus" 2>"$corpus.log"); then
    tail -n 40 "$corpus.log"; status=1
  else
    grep -E '^#[0-9]+.*(DONE|pulse)' "$corpus.log" | tail -n 1 || true
  fi
  rm -rf "$corpus" "$corpus.log" "$scratch"
done
exit $status
