#!/usr/bin/env bash
# Times groupconv on a 1,000,000-record GROUPS.DAT and playerdel deleting the
# last of 100,000 players, each beside a plain copy of the same bytes in the
# same run, and prints the ratios. Each groupconv figure (wall and CPU) stands
# beside its ratio to cp + sync of the same file, and a ratio above
# BENCH_GROUPS_GOAL (default 1.05) is flagged as a step back; with
# BENCH_STRICT=1 the script then fails.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
groups=${BENCH_GROUPS:-1000000}
players=${BENCH_PLAYERS:-100000}
runs=${BENCH_RUNS:-10}
for prog in groupconv playerdel; do
  [ -x "$build/bin/$prog" ] || { echo "missing $build/bin/$prog" >&2; exit 1; }
done
command -v hyperfine >/dev/null || { echo "hyperfine is needed" >&2; exit 1; }

work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/wirekin-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 "$here/make_tool_data.py" "$work" "$groups" "$players"
# The deletion changes 21 bytes of the last record; each run starts from the original one.
dd if=PLAYER.DAT of=last.rec bs=4347 skip=$((players - 1)) count=1 status=none
restore="dd if=last.rec of=PLAYER.DAT bs=4347 seek=$((players - 1)) conv=notrunc status=none"
export WIREKIN_CONSOLE=plain

hyperfine -N --warmup 2 --runs "$runs" --export-json groups.json \
  -n groupconv "$build/bin/groupconv" \
  -n cp "cp GROUPS.DAT GROUPS.CPY" \
  -n "cp+sync" "sh -c 'cp GROUPS.DAT GROUPS.CPY && sync GROUPS.CPY'" >/dev/null
hyperfine --warmup 2 --runs "$runs" --export-json players.json --prepare "$restore" \
  -n playerdel "printf 'LASTPLAYER\n' | $build/bin/playerdel >/dev/null" \
  -n cat "cat PLAYER.DAT >/dev/null" >/dev/null

BENCH_GROUPS_GOAL=${BENCH_GROUPS_GOAL:-1.05} BENCH_STRICT=${BENCH_STRICT:-0} python3 - <<'PY'
import json, os, sys
def means(path):
    return {r["command"]: r["mean"] for r in json.load(open(path))["results"]}
def cpu(path):
    return {r["command"]: r["user"] + r["system"] for r in json.load(open(path))["results"]}
g, p, gc = means("groups.json"), means("players.json"), cpu("groups.json")
goal = float(os.environ["BENCH_GROUPS_GOAL"])
print("groupconv on GROUPS.DAT (each figure with its ratio to cp+sync):")
print("  %-10s %9s %7s %9s %7s" % ("", "wall ms", "ratio", "cpu ms", "ratio"))
for name in ("groupconv", "cp", "cp+sync"):
    print("  %-10s %9.1f %6.2fx %9.1f %6.2fx" % (name, g[name] * 1000, g[name] / g["cp+sync"],
          gc[name] * 1000, gc[name] / gc["cp+sync"]))
print("  ratio groupconv/cp      %.2f" % (g["groupconv"] / g["cp"]))
ratio = g["groupconv"] / g["cp+sync"]
verdict = "within" if ratio <= goal else "STEP BACK: above"
print("  ratio groupconv/cp+sync %.2f (%s the goal of %.2f)" % (ratio, verdict, goal))
print("playerdel deleting the last player of PLAYER.DAT:")
for name in ("playerdel", "cat"):
    print("  %-10s %8.1f ms" % (name, p[name] * 1000))
print("  ratio playerdel/cat     %.2f" % (p["playerdel"] / p["cat"]))
if ratio > goal and os.environ["BENCH_STRICT"] == "1":
    sys.exit(1)
PY
