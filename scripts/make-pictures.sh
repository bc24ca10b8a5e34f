#!/usr/bin/env bash
# Makes the README's pictures again, in docs/images/:
#   m428-win.png       the Windows window, from the screenshot of the Wine
#                      end-to-end test (tests/e2e-win/test_m428.py, case enter)
#   m428-linux.png     the Linux window, from the screenshot of the FLTK
#                      end-to-end test (ctest e2e_m428_enter)
#   before-after.svg   the sample drawing and line2solid's answer to it, and
#   guide-*.svg        the answers of the authors' guides' three tools, drawn
#                      by the viewer m428-view (scripts/make-answer-pictures.sh;
#                      the test doc_pictures checks they are what it draws)
# The screenshots are made small: no metadata, a palette of 64 colours.
#
# Usage: scripts/make-pictures.sh
# Environment: M428_BUILD_DIR (default build), M428_BUILD_WIN_DIR (default
# build-win), M428_SKIP_SETUP=1 as in the other scripts.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${M428_BUILD_DIR:-$root/build}
build_win=${M428_BUILD_WIN_DIR:-$root/build-win}
out=$root/docs/images

if [ -z "${M428_SKIP_SETUP:-}" ]; then
  scripts/setup.sh
fi
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j"$(nproc)" --target m428 line2solid m428-view \
  capi_example_add_circles capi_example_mark_midpoints capi_example_move_texts
M428_SKIP_SETUP=1 M428_BUILD_WIN_DIR=$build_win scripts/build-windows.sh m428 >/dev/null

mkdir -p "$out"
shots=$(mktemp -d "${TMPDIR:-/tmp}/m428-pictures.XXXXXX")
trap 'rm -rf "$shots"' EXIT

# The two windows, each from its own end-to-end test.
ctest --test-dir "$build" -R '^e2e_m428_enter$' --output-on-failure -j1 >/dev/null ||
  { echo "make-pictures: the Linux window test failed" >&2; exit 1; }
tests/harness/run.py tests/e2e-win/test_m428.py --build-win "$build_win" \
  --line2solid "$build/cli/line2solid" --artifacts "$shots" --case enter >/dev/null ||
  { echo "make-pictures: the Windows window test failed" >&2; exit 1; }
small() {  # IN OUT
  convert "$1" -strip -colors 64 "PNG8:$2"
  echo "make-pictures: $2 ($(stat -c %s "$2") bytes)"
}
small "$build/artifacts/m428-window.png" "$out/m428-linux.png"
small "$shots/m428-win.png" "$out/m428-win.png"

# The answers drawn: the sample as the host hands it over, each answer, and
# what it kept, changed, added and dropped.
scripts/make-answer-pictures.sh "$build" "$out"
