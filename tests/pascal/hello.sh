#!/usr/bin/env bash
# The Pascal build for one target (scripts/fpc.sh): bindings/pascal/hello.pas
# compiled for it and started from a folder whose name the Japanese ANSI
# code page cannot hold all of («한글 フォルダ»), it prints its Japanese line
# and that folder, in UTF-8. The Windows programs run under Wine in a fresh
# Japanese prefix (code page 932), and must be images of their machine
# that need only Windows' own DLLs.
#
# Usage: hello.sh TARGET   (x86_64-linux, x86_64-win64 or i386-win32)
# Exit status 77 (skip) when Wine is missing for a Windows target.
target=$1
name=pascal-hello-$target
# shellcheck source-path=SCRIPTDIR source=../e2e-win/lib.sh
source "$(dirname "$0")/../e2e-win/lib.sh"

case $target in
  x86_64-linux) exe=hello ;;
  x86_64-win64) exe=hello.exe format=pei-x86-64 objdump=x86_64-w64-mingw32-objdump ;;
  i386-win32) exe=hello.exe format=pei-i386 objdump=i686-w64-mingw32-objdump ;;
  *) fail "unknown target $target" ;;
esac
[ "$target" = x86_64-linux ] || need_tools wine wineboot wineserver "$objdump"

mkdir -p "$work/out"
M428_SKIP_SETUP=1 bash "$repo_root/scripts/fpc.sh" "$target" -O2 -Sew -FE"$work/out" -FU"$work/out" \
  "$repo_root/bindings/pascal/hello.pas" >"$work/build.log" 2>&1 || {
  cat "$work/build.log"
  fail "hello.pas did not build for $target"
}
folder="$work/한글 フォルダ"
mkdir -p "$folder"
cp "$work/out/$exe" "$folder/"

if [ "$target" = x86_64-linux ]; then
  expected_folder=$folder
  (cd "$folder" && "./$exe") >"$work/output" 2>&1 || fail "$exe ended with status $?"
else
  "$objdump" -f "$folder/$exe" | grep -q "file format $format\$" ||
    fail "$exe is not a $format image: $("$objdump" -f "$folder/$exe" | grep -m1 'file format')"
  for d in $("$objdump" -p "$folder/$exe" | awk '/DLL Name:/ { print tolower($3) }' | sort -u); do
    case $d in
      kernel32.dll | user32.dll | oleaut32.dll | advapi32.dll | msvcrt.dll) ;;
      *) fail "$exe needs $d, which Windows does not supply" ;;
    esac
  done
  make_prefix
  check_code_page
  expected_folder="Z:${folder//\//\\}"
  (cd "$folder" && w "./$exe") >"$work/output" 2>&1 || fail "$exe ended with status $?"
  sed -i 's/\r$//' "$work/output"
fi
printf '%s\n' '線を線ソリッドに変更します。' "$expected_folder" >"$work/expected"
if ! cmp -s "$work/output" "$work/expected"; then
  echo "--- expected:"
  od -c "$work/expected" | head -12
  echo "--- printed:"
  od -c "$work/output" | head -12
  fail "$exe printed other text"
fi
log "$exe for $target printed its Japanese line and folder"
echo "1 passed, 0 failed"
