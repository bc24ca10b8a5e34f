#!/usr/bin/env bash
# The C test program built with mingw-w64 against m428_exchange.dll, run
# under Wine in a fresh prefix with ANSI code page 932: the DLL must give
# the answers the Linux library gives. First the DLL's own checks: it needs
# no DLL beyond the system's own, and exports exactly the names of its .def.
#
# Usage: wine.sh [--build-win DIR]
# Builds the targets m428_exchange_c and capi_test in DIR (scripts/
# build-windows.sh). Exit status 77 (skip) when Wine is missing.
name=capi-win
# shellcheck source-path=SCRIPTDIR source=../e2e-win/lib.sh
source "$(dirname "$0")/../e2e-win/lib.sh"

build_win=$repo_root/build-win
while [ $# -gt 0 ]; do
  case $1 in
    --build-win) build_win=$2; shift 2 ;;
    *) fail "unknown argument $1" ;;
  esac
done

need_tools wine wineboot wineserver x86_64-w64-mingw32-objdump
log "building m428_exchange.dll and capi_test.exe"
M428_SKIP_SETUP=1 M428_BUILD_WIN_DIR=$build_win bash "$repo_root/scripts/build-windows.sh" \
  m428_exchange_c capi_test capi_layout_check >"$work/build.log" 2>&1 || {
  cat "$work/build.log"
  fail "the Windows build failed"
}
dll=$build_win/capi/m428_exchange.dll
exe=$build_win/capi/capi_test.exe
layout=$build_win/capi/layout_check.exe
for f in "$dll" "$exe" "$layout" "$build_win/capi/libm428_exchange.dll.a"; do
  [ -f "$f" ] || fail "the build made no $f"
done

check_dll "$dll"

# --- the C test program under Wine -------------------------------------------------------------
make_prefix
check_code_page
run=$work/run
mkdir -p "$run/scratch"
cp "$dll" "$exe" "$layout" "$run/"
cp "$repo_root/samples/JWC_TEMP.TXT" "$run/sample.txt"
cp "$repo_root/tests/e2e/expected/samples/JWC_TEMP.TXT" "$run/expected.txt"
# The layout the generated declarations assume is mingw-w64's too.
(cd "$run" && w layout_check.exe) >"$work/layout.log" 2>&1 || {
  tr -d '\r' <"$work/layout.log"
  fail "layout_check.exe: the generated declarations do not match mingw-w64's layout"
}
tr -d '\r' <"$work/layout.log"
status=0
(cd "$run" && w capi_test.exe sample.txt expected.txt scratch) >"$work/test.log" 2>&1 || status=$?
tr -d '\r' <"$work/test.log"
[ "$status" -eq 0 ] || fail "capi_test.exe ended with status $status"
echo "capi_test.exe passed under Wine"
