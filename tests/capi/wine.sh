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
  m428_exchange_c capi_test >"$work/build.log" 2>&1 || {
  cat "$work/build.log"
  fail "the Windows build failed"
}
dll=$build_win/capi/m428_exchange.dll
exe=$build_win/capi/capi_test.exe
for f in "$dll" "$exe" "$build_win/capi/libm428_exchange.dll.a"; do
  [ -f "$f" ] || fail "the build made no $f"
done

# --- the DLL needs only the system's DLLs, and exports the .def's names ---------------------
imports=$(x86_64-w64-mingw32-objdump -p "$dll" | awk '/DLL Name:/ { print tolower($3) }' | sort -u)
log "m428_exchange.dll imports: $(echo $imports)"
for d in $imports; do
  case $d in
    kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | api-ms-win-*) ;;
    *) fail "m428_exchange.dll needs $d, which Windows does not supply" ;;
  esac
done
exported=$(x86_64-w64-mingw32-objdump -p "$dll" |
  awk '/\[Ordinal\/Name Pointer\] Table/ { t = 1; next } t && /^\t\[/ { print $NF } t && /^$/ { t = 0 }' |
  LC_ALL=C sort -u)
listed=$(sed -n 's/^[[:space:]]*\(m428_[a-z0-9_]*\)[[:space:]]*$/\1/p' "$repo_root/capi/m428_exchange.def" |
  LC_ALL=C sort -u)
if [ "$exported" != "$listed" ]; then
  diff <(echo "$listed") <(echo "$exported") | sed 's/^/    /' || true
  fail "m428_exchange.dll exports other names than capi/m428_exchange.def"
fi
log "$(wc -l <<<"$exported") names exported, as the .def lists"

# --- the C test program under Wine -------------------------------------------------------------
make_prefix
check_code_page
run=$work/run
mkdir -p "$run/scratch"
cp "$dll" "$exe" "$run/"
cp "$repo_root/samples/JWC_TEMP.TXT" "$run/sample.txt"
cp "$repo_root/tests/e2e/expected/samples/JWC_TEMP.TXT" "$run/expected.txt"
status=0
(cd "$run" && w capi_test.exe sample.txt expected.txt scratch) >"$work/test.log" 2>&1 || status=$?
tr -d '\r' <"$work/test.log"
[ "$status" -eq 0 ] || fail "capi_test.exe ended with status $status"
echo "capi_test.exe passed under Wine"
