#!/usr/bin/env bash
# Builds the Windows release: dist/m428-<version>-win64.zip, holding in one
# folder m428-<version>/
#   m428.exe, line2solid.exe   static executables, no DLL beside them
#   README-ja.txt              the user guide in Japanese (UTF-8 with its
#                              byte-order mark, CR LF: Notepad opens it)
#   LICENSE.txt, NOTICES.txt   the licence and the notices of what is linked in
#   SHA256SUMS                 the checksums of the files above
#
# The zip is reproducible: the same commit gives the same bytes in any
# folder. The programs carry no build path and no link time; the files in
# the zip are in a fixed order, with fixed permissions, all dated at the
# commit's time (or SOURCE_DATE_EPOCH when set).
#
# Usage: scripts/package-windows.sh
# Environment:
#   M428_PACKAGE_BUILD_DIR  build folder (default: build-package in the
#                           source tree; emptied first)
#   M428_DIST_DIR           where the zip goes (default: dist in the source tree)
#   SOURCE_DATE_EPOCH       the files' time (default: the commit's time)
#   M428_SKIP_SETUP=1       do not check for the Debian packages first
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

die() {
  echo "package-windows: $*" >&2
  exit 1
}

if [ -z "${M428_SKIP_SETUP:-}" ]; then
  scripts/setup.sh
fi
for t in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-objdump cmake ninja zip sha256sum; do
  command -v "$t" >/dev/null 2>&1 || die "$t is missing (scripts/setup.sh installs it)"
done

# The one version: project(m428 VERSION x.y.z) in CMakeLists.txt.
version=$(sed -n 's/^project(m428 VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || die "no project version in CMakeLists.txt"

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -c safe.directory='*' log -1 --format=%ct 2>/dev/null) ||
    die "not a git checkout: set SOURCE_DATE_EPOCH to the time the files get"
  if [ -n "$(git -c safe.directory='*' status --porcelain --untracked-files=no 2>/dev/null)" ]; then
    echo "package-windows: note: the tree has uncommitted changes; the zip is not the commit's" >&2
  fi
fi
export SOURCE_DATE_EPOCH

build=${M428_PACKAGE_BUILD_DIR:-$root/build-package}
dist=${M428_DIST_DIR:-$root/dist}
name=m428-$version
zipname=$name-win64.zip

# A clean build: nothing kept from an earlier configuration.
rm -rf "$build"
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DM428_BUILD_TESTS=OFF -DM428_REPRODUCIBLE=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target m428 line2solid

# Each program needs no DLL but the system's own.
for exe in "$build/tool/m428.exe" "$build/cli/line2solid.exe"; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr '[:upper:]' '[:lower:]')
  for d in $dlls; do
    case $d in
      kernel32.dll | user32.dll | gdi32.dll | comctl32.dll | msvcrt.dll | advapi32.dll | shell32.dll | \
        ole32.dll | api-ms-win-*) ;;
      *) die "$(basename "$exe") needs $d, which is not part of Windows" ;;
    esac
  done
done

stage=$build/stage/$name
mkdir -p "$stage"
cp "$build/tool/m428.exe" "$build/cli/line2solid.exe" "$stage/"
# Text files in Windows' form: CR LF; the Japanese guide with its mark.
crlf() { sed 's/\r$//; s/$/\r/' "$1"; }
{ printf '\xEF\xBB\xBF'; crlf docs/README-ja.txt; } >"$stage/README-ja.txt"
crlf LICENSE >"$stage/LICENSE.txt"
crlf NOTICES.txt >"$stage/NOTICES.txt"
files=(m428.exe line2solid.exe README-ja.txt LICENSE.txt NOTICES.txt)
(cd "$stage" && sha256sum "${files[@]}") >"$stage/SHA256SUMS"
files+=(SHA256SUMS)

# Fixed permissions and times; zip takes local time, so the time zone is fixed.
chmod 0755 "$stage" "$stage/m428.exe" "$stage/line2solid.exe"
chmod 0644 "$stage/README-ja.txt" "$stage/LICENSE.txt" "$stage/NOTICES.txt" "$stage/SHA256SUMS"
touch -d "@$SOURCE_DATE_EPOCH" "$stage" "${files[@]/#/$stage/}"

mkdir -p "$dist"
tmp=$dist/.$zipname.tmp
rm -f "$tmp"
# -X: no extra fields (owners, extended times); -D: no folder entries; the
# names in the order given.
(cd "$build/stage" && TZ=UTC zip -X -D -q -9 "$tmp" "${files[@]/#/$name/}")
mv -f "$tmp" "$dist/$zipname"

echo "package-windows: $dist/$zipname"
echo "package-windows: $(stat -c %s "$dist/$zipname") bytes, sha256 $(sha256sum "$dist/$zipname" | cut -d' ' -f1)"
