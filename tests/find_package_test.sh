#!/usr/bin/env bash
# Installs the package into a scratch prefix, checks that both programs are
# in its bin/, builds the example program against the library with
# find_package, and runs it on a copy of the sample; then builds the same
# program through the parent project tests/embed, which sets no C++
# standard of its own (the package's targets ask for C++20).
#   find_package_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/m428-pkg.XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
# Both programs go to bin/ and run from there.
"$work/prefix/bin/line2solid" --version
if [ -f "$build/tool/m428" ]; then
  [ -x "$work/prefix/bin/m428" ] || { echo "m428 is not installed in bin/" >&2; exit 1; }
  status=0
  env -u DISPLAY "$work/prefix/bin/m428" 2>/dev/null || status=$?
  [ "$status" -eq 2 ] || { echo "the installed m428 ended with $status without a display" >&2; exit 1; }
fi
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

cmake -S "$src/tests/embed" -B "$work/parent" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/parent" >/dev/null
cp "$src/samples/JWC_TEMP.TXT" "$work/parent.TXT"
"$work/parent/parent_add_circles" "$work/parent.TXT" >/dev/null
cmp -s "$work/parent.TXT" "$work/JWC_TEMP.TXT" ||
  { echo "the parent project's program answers otherwise than the example" >&2; exit 1; }
echo "find_package test passed"
