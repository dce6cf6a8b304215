#!/usr/bin/env bash
# Fails when a source file includes a header of a higher layer. The layers,
# lowest first: common, console, lines, pc, doorkit/comm, doorkit/config,
# doorkit/door, then the programs, which include nothing of one another.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(common console lines pc doorkit/comm doorkit/config doorkit/door)
programs=(speedprobe annexer tools attach)

rank_of() {
    local dir=$1 i
    for i in "${!layers[@]}"; do
        [ "${layers[$i]}" = "$dir" ] && { echo "$i"; return; }
    done
    echo "${#layers[@]}"
}

# The layer folder a path or include names: doorkit has three, others one.
layer_dir() {
    case $1 in
    doorkit/*) echo "$1" | cut -d/ -f1-2 ;;
    *) echo "$1" | cut -d/ -f1 ;;
    esac
}

failures=0
while IFS= read -r -d '' file; do
    own=$(layer_dir "$file")
    own_rank=$(rank_of "$own")
    while IFS=: read -r line inc; do
        target=$(layer_dir "$inc")
        [ "$target" = "$own" ] && continue
        target_rank=$(rank_of "$target")
        if [ "$target_rank" -gt "$own_rank" ] || { [ "$target_rank" -eq "${#layers[@]}" ] &&
            [ "$own_rank" -eq "${#layers[@]}" ]; }; then
            echo "$file:$line: includes $inc from layer $target above $own" >&2
            failures=$((failures + 1))
        fi
    done < <(grep -n -o -E '^#include "[a-z_]+/[^"]+"' "$file" | sed -E 's/#include "([^"]+)"/\1/')
done < <(find "${layers[@]}" "${programs[@]}" \( -name '*.cpp' -o -name '*.h' \) -print0)

if [ "$failures" -ne 0 ]; then
    echo "layer check: $failures include(s) against the layer order" >&2
    exit 1
fi
echo "layer check: every include points down the layer order"
