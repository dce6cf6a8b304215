#!/usr/bin/env bash
# Writes docs/code-map.md: one line per source file, taken from the first
# comment line of the file, so that a routine's home is found in one step.
set -euo pipefail
cd "$(dirname "$0")/.."

# The first sentence of the file's opening comment block.
first_sentence() {
  awk '/^\/\/ / { sub(/^\/\/ */, ""); text = text (text ? " " : "") $0; if ($0 ~ /\.( |$)/) exit; next }
       text { exit }
       END { sub(/\. .*/, ".", text); print text }' "$1"
}
missing=0
{
  echo "# Code map"
  echo
  echo "One line per file; made by \`scripts/code-map.sh\` from each file's opening comment."
  echo "Layers, lowest first, each a library that sees only itself and the layers below"
  echo "(\`scripts/check-layers.sh\` and the build both hold them to it): \`common\` ← \`console\`"
  echo "← \`lines\` (the host's lines to callers) ← \`pc\` (the stand-in PC the kit talks to) ← \`doorkit/comm\` ← \`doorkit/config\` ← \`doorkit/door\` ← the programs"
  echo "(\`speedprobe\`, \`annexer\`, \`tools\`, \`attach\`)."
  for dir in common console lines pc doorkit/comm doorkit/config doorkit/door speedprobe annexer tools attach; do
    echo
    echo "## \`$dir/\`"
    echo
    for f in $(git ls-files "$dir/*.h" "$dir/*.cpp" | sort); do
      case "$f" in */*/*/*) continue ;; esac
      [ "$(dirname "$f")" = "$dir" ] || continue
      base=${f%.*}
      # A .cpp with a header of the same name is described by the header.
      if [ "${f##*.}" = cpp ] && [ -f "$base.h" ]; then continue; fi
      text=$(first_sentence "$f")
      if [ -z "$text" ]; then
        echo "code-map: $f does not open with a comment saying what it is" >&2
        missing=1
      fi
      echo "- \`$f\`: $text"
    done
  done
  echo
  echo "## Tests, benchmarks, fuzz targets"
  echo
  echo "- \`tests/<layer>/\`: GoogleTest programs, one per layer (\`*_test.cpp\`)."
  echo "- \`tests/support/vterm_screen.h\`: libvterm as the real terminal that the console and door tests replay output on."
  echo "- \`tests/e2e/\`: black-box tests of the built programs in pseudo-terminals and over sockets; \`harness.py\` runs a program in a pty with a screen model."
  echo "- \`bench/\`: \`bench_*.sh\` scripts (run by \`make bench\`) and their programs."
  echo "- \`fuzz/\`: libFuzzer targets \`fuzz_*.cpp\` with seeds in \`fuzz/seeds/\` (\`make fuzz\`)."
} > docs/code-map.md
[ "$missing" -eq 0 ]
