#!/usr/bin/env bash
# Builds the Debian package and the source tarball of a build directory and
# checks them: the .deb's file list (programs, headers, libraries, man pages;
# no benchmarks, no tests), its declared dependencies, every man page through
# groff and man, speedprobe --version run from the unpacked package, and no
# debug information in its programs and libraries.
# Usage: scripts/check-package.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

rm -f "$build"/wirekin_*.deb "$build"/wirekin-*.tar.gz
cmake --build "$build" --target package >/dev/null
cmake --build "$build" --target package_source >/dev/null
deb="$(ls "$build"/wirekin_*.deb)"
tarball="$(ls "$build"/wirekin-*.tar.gz)"
echo "built $(basename "$deb") and $(basename "$tarball")"

dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$work/files"
for f in /usr/bin/speedprobe /usr/bin/annexer /usr/bin/groupconv /usr/bin/playerdel /usr/bin/wirekin-attach \
         /usr/include/wirekin/door.h /usr/include/wirekin/doorkit/door/door.h \
         /usr/include/wirekin/lines/line.h /usr/include/wirekin/pc/uart16550.h \
         /usr/lib/libwirekin_doorkit_door.a /usr/lib/libwirekin_pc.a /usr/lib/libwirekin_lines.a \
         /usr/lib/libwirekin_console.a /usr/lib/libwirekin_common.a \
         /usr/lib/cmake/WirekinDoorKit/WirekinDoorKitConfig.cmake \
         /usr/lib/pkgconfig/wirekin-doorkit.pc /usr/share/man/man1/speedprobe.1 \
         /usr/share/man/man1/annexer.1 /usr/share/man/man1/groupconv.1 \
         /usr/share/man/man1/playerdel.1 /usr/share/man/man1/wirekin-attach.1 /usr/share/man/man5/wirekin.ctl.5; do
  grep -qx "$f" "$work/files" || { echo "missing from the package: $f" >&2; exit 1; }
done
if grep -E '/(bench[^/]*|test_[^/]*|con_demo|config_door|status_door|fuzz_[^/]*)$' "$work/files"; then
  echo "a benchmark or test program is in the package" >&2; exit 1
fi
[ "$(grep -c '^/usr/bin/.' "$work/files")" -eq 5 ] || { echo "other programs in /usr/bin" >&2; exit 1; }
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for dep in libc6 libstdc++6 libtinfo6; do
  grep -q "$dep" <<<"$depends" || { echo "dependency not declared: $dep" >&2; exit 1; }
done

dpkg-deb -x "$deb" "$work/root"
version="$("$work/root/usr/bin/speedprobe" --version)"
[ "$version" = "speedprobe $(dpkg-deb -f "$deb" Version)" ] || { echo "version: $version" >&2; exit 1; }
echo "$version (from the unpacked package)"

# No debug information in the package: programs stripped, libraries without
# debug sections (they keep the symbols a door links against).
for f in "$work"/root/usr/bin/* "$work"/root/usr/lib/*.a; do
  if readelf -S -W "$f" 2>/dev/null | grep -q '\.debug_'; then
    echo "debug information in the package: ${f#"$work/root"}" >&2; exit 1
  fi
done
echo "package size $(stat -c %s "$deb") bytes, no debug information"

for page in "$work"/root/usr/share/man/man*/*; do
  groff -ww -z -man "$page" 2>"$work/groff.err"
  MANWIDTH=80 man -l "$page" >/dev/null 2>>"$work/groff.err"
  [ ! -s "$work/groff.err" ] || { echo "$page:"; cat "$work/groff.err"; exit 1; } >&2
done
echo "man pages render without warnings"

tar -tzf "$tarball" >"$work/sources"
grep -q '^wirekin-[^/]*/CMakeLists.txt$' "$work/sources"
grep -q '^wirekin-[^/]*/examples/hello-door/hello_door.cpp$' "$work/sources"
if grep -qE '/(build[^/]*|\.git)/' "$work/sources"; then
  echo "build output or .git in the source tarball" >&2; exit 1
fi
echo "check-package: passed"
