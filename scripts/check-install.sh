#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses the door kit from there
# as an outside project would: examples/hello-door built with CMake
# (find_package) and again with pkg-config after the prefix has been moved,
# each run in a pseudo-terminal until its quit key.
# Usage: scripts/check-install.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# build/bin holds the five programs and nothing else (tests and benchmarks
# build into build/tests and build/bench).
[ "$(ls "$build/bin" | sort | tr '\n' ' ')" = "annexer groupconv playerdel speedprobe wirekin-attach " ] ||
  { echo "build/bin holds more than the five programs: $(ls "$build/bin")" >&2; exit 1; }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/speedprobe bin/annexer bin/groupconv bin/playerdel bin/wirekin-attach include/wirekin/door.h \
         lib/libwirekin_doorkit_door.a lib/libwirekin_pc.a lib/libwirekin_lines.a \
         include/wirekin/lines/line.h include/wirekin/pc/uart16550.h \
         lib/cmake/WirekinDoorKit/WirekinDoorKitConfig.cmake \
         lib/pkgconfig/wirekin-doorkit.pc share/man/man1/speedprobe.1 share/man/man5/wirekin.ctl.5; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done
if find "$prefix" -name 'bench*' -o -name 'test_*' -o -name '*_door' -o -name con_demo | grep -q .; then
  echo "a benchmark or test program was installed" >&2; exit 1
fi
"$prefix/bin/speedprobe" --version

# docs/door-kit.md shows the example's source as it is.
awk '/^`hello_door.cpp`:/ {want = 1; next} want && /^```cpp/ {copy = 1; next}
     copy && /^```/ {exit} copy' "$root/docs/door-kit.md" |
  diff -u "$root/examples/hello-door/hello_door.cpp" - >&2 ||
  { echo "docs/door-kit.md: the hello-door listing differs from the example" >&2; exit 1; }

# The example is copied out of the tree, so only the prefix can serve it.
cp -r "$root/examples/hello-door" "$work/src"
cmake -S "$work/src" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
grep -q "WirekinDoorKit_DIR:PATH=$prefix/lib/cmake/WirekinDoorKit" "$work/cmake-build/CMakeCache.txt"
cmake --build "$work/cmake-build" >/dev/null
echo "hello-door built with CMake against $prefix"

# Relocatable: the same prefix, moved, still serves pkg-config.
mv "$prefix" "$work/moved"
prefix="$work/moved"
# As docs/door-kit.md says it: PKG_CONFIG_PATH for a prefix outside pkg-config's own.
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
pkg-config --exists --print-errors wirekin-doorkit
# The library list docs/door-kit.md prints is what pkg-config gives.
documented="$(awk '/^    -LP\/lib / {sub(/^    /, ""); print; exit}' "$root/docs/door-kit.md")"
[ -n "$documented" ] || { echo "docs/door-kit.md: no pkg-config --libs line" >&2; exit 1; }
actual="$(pkg-config --libs wirekin-doorkit | sed 's/ *$//')"
[ "${documented/-LP\/lib/-L$prefix/lib/pkgconfig/../../lib}" = "$actual" ] ||
  { echo "docs/door-kit.md: libraries are '$documented', pkg-config gives '$actual'" >&2; exit 1; }
[ "$(pkg-config --modversion wirekin-doorkit)" = "$("$prefix/bin/speedprobe" --version | cut -d' ' -f2)" ]
# shellcheck disable=SC2046 # the flags are separate words
g++ -std=c++20 -Wall -Wextra -Werror -o "$work/hello-door-pc" "$work/src/hello_door.cpp" \
  $(pkg-config --cflags --libs wirekin-doorkit)
echo "hello-door built with pkg-config against $prefix"

for door in "$work/cmake-build/hello-door" "$work/hello-door-pc"; do
  [ "$("$door" --version)" = "hello-door 1.0" ]
  rc=0; "$door" -x 2>/dev/null || rc=$?
  [ "$rc" -eq 2 ] || { echo "hello-door -x: exit code $rc, not 2" >&2; exit 1; }
  game="$(mktemp -d -p "$work")"
  cp "$work/src/HELLO.CTL" "$game/"
  /usr/bin/python3 "$root/scripts/run-hello-door.py" "$door" "$game"
done
echo "check-install: passed"
