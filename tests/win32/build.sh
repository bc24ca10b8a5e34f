#!/usr/bin/env bash
# Cross-builds everything for 32-bit Windows (scripts/build-windows.sh
# --arch i686 all) into BUILD, and checks that what the 32-bit tests run is
# x86 code: the DLL, the C test program, line2solid.exe and the unit-test
# programs, each a PE32 image for the i386 machine.
#   build.sh BUILD
set -euo pipefail
build=$1
repo_root=$(cd "$(dirname "$0")/../.." && pwd)

M428_SKIP_SETUP=1 M428_BUILD_WIN_DIR=$build bash "$repo_root/scripts/build-windows.sh" --arch i686 all

shopt -s nullglob
images=("$build/capi/m428_exchange.dll" "$build/capi/capi_test.exe" "$build/cli/line2solid.exe"
  "$build"/tests/test_*.exe)
status=0
for f in "${images[@]}"; do
  if [ ! -f "$f" ]; then
    echo "FAIL: the build made no $f"
    status=1
  elif ! i686-w64-mingw32-objdump -f "$f" | grep -q 'file format pei-i386$'; then
    echo "FAIL: $f is not an x86 image: $(i686-w64-mingw32-objdump -f "$f" 2>&1 | grep -m1 'file format')"
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "${#images[@]} images built for x86"
exit "$status"
