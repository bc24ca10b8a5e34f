#!/usr/bin/env bash
# Installs the library into a scratch prefix, builds the example program
# against it with find_package, and runs it on a copy of the sample.
#   find_package_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/m428-pkg.XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
cmake -S "$src/examples/add_circles" -B "$work/example" -G Ninja \
  -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/example" >/dev/null
cp "$src/samples/JWC_TEMP.TXT" "$work/JWC_TEMP.TXT"
out=$("$work/example/add_circles" "$work/JWC_TEMP.TXT")
echo "$out"
case "$out" in
  *" circles added") ;;
  *) echo "unexpected output" >&2; exit 1 ;;
esac
# The answer starts with "hd" and carries the new circles.
head -c 4 "$work/JWC_TEMP.TXT" | od -c | head -1
grep -q $'^hd\r$' "$work/JWC_TEMP.TXT"
[ "$(grep -c '^ci ' "$work/JWC_TEMP.TXT")" -gt 0 ]
echo "find_package test passed"
