#!/usr/bin/env bash
# Builds what authors of external tools get: the SDK for 64-bit and for
# 32-bit Windows programs,
#   dist/m428-exchange-sdk-<version>-win64.zip
#   dist/m428-exchange-sdk-<version>-win32.zip
# and the Python wheels, the exchange library inside each,
#   dist/m428-<version>-py3-none-win_amd64.whl     (m428_exchange.dll, x86-64)
#   dist/m428-<version>-py3-none-win32.whl         (m428_exchange.dll, x86)
#   dist/m428-<version>-py3-none-linux_x86_64.whl  (libm428_exchange.so.MAJOR)
# <version> is the C interface's (capi/m428_exchange.h), which the Python
# package's must equal. The zip holds one folder m428-exchange-sdk-<version>/:
#   README.txt                    what is where (docs/SDK-README.txt)
#   bin/m428_exchange.dll         the library, 64-bit, needing only Windows' DLLs
#   bin/add_circles.exe           the C example (examples/c), built against it
#   bin/M428.Exchange.dll         the .NET binding, built for any CPU
#   bin/LineToSolid.exe           the .NET example, built
#   bin/genexchange.exe           the generator of large exchange files (bench/)
#   bin/m428-view.exe             the viewer (view/): an exchange file and an
#                                 answer drawn as SVG
#   include/m428_exchange.h       the C interface, its own manual
#   lib/m428_exchange.lib         import library for Microsoft's linker
#   lib/libm428_exchange.dll.a    import library for mingw-w64
#   lib/m428_exchange.def         the exported names
#   samples/                      the exchange files to try the examples on
#   examples/c/, examples/dotnet/, examples/python/, examples/pascal/,
#   bindings/dotnet/, bindings/pascal/
#                                 the sources (not the test programs kept
#                                 beside them: see `not_shipped`)
#   python/m428-<version>-py3-none-win_amd64.whl
#   docs/guide-ja.md, docs/guide-en.md   the guides for tool authors
#   LICENSE.txt, NOTICES.txt      the licence and what the programs link in
#   SHA256SUMS                    the checksums of every file above
# The 32-bit zip holds one folder m428-exchange-sdk-<version>-win32/ laid
# out alike, each program and library built for x86 (the DLL's functions
# stdcall, exported under their plain names; lib/m428_exchange.def names
# them with their arguments' bytes, as the import libraries were made), the
# .NET binding the same one (any CPU) and the win32 wheel. Two zips
# rather than two folders of one: a 32-bit tool's author takes one, and the
# two can be unpacked side by side.
# Texts for people (README, guides, licence, notices) have CR LF; the
# Japanese ones start with the UTF-8 byte-order mark. Sources and samples
# are as in the tree.
#
# Reproducible like the tool's zip (scripts/package-windows.sh): the same
# commit gives the same bytes in any folder, the wheels included.
#
# Usage: scripts/package-sdk.sh
# Environment:
#   M428_SDK_BUILD_DIR  build folder (default: build-sdk in the source tree;
#                       emptied first)
#   M428_DIST_DIR       where the zips and the wheels go (default: dist)
#   M428_JOBS           parallel jobs of the builds (default: the processors)
#   SOURCE_DATE_EPOCH   the files' time (default: the commit's time)
#   M428_SKIP_SETUP=1   do not check for the Debian packages first
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
me=package-sdk
# shellcheck source-path=SCRIPTDIR source=package-lib.sh
source scripts/package-lib.sh

setup_unless_skipped
need_tools x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-objdump \
  x86_64-w64-mingw32-dlltool i686-w64-mingw32-gcc-posix i686-w64-mingw32-g++-posix \
  i686-w64-mingw32-dlltool g++ cmake ninja zip sha256sum
# Debian's own Python writes the wheels: the same zlib, the same bytes.
py=/usr/bin/python3
[ -x "$py" ] || die "$py is missing (scripts/setup.sh installs python3)"
dotnet_build=bindings/dotnet/build.sh
[ -f "$dotnet_build" ] ||
  die "$dotnet_build is missing: this tree has no .NET binding, which the SDK carries"

# The version: the C interface's, which the Python package states too.
version=$(awk '/^#define M428_EXCHANGE_VERSION_(MAJOR|MINOR|PATCH) / { v = v (v == "" ? "" : ".") $3 }
  END { print v }' capi/m428_exchange.h)
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || die "no version in capi/m428_exchange.h"
pyversion=$(sed -n 's/^__version__ = "\(.*\)"$/\1/p' python/m428/__init__.py)
[ "$pyversion" = "$version" ] ||
  die "python/m428/__init__.py says version '$pyversion', capi/m428_exchange.h $version: make them agree"
source_date_epoch

build=${M428_SDK_BUILD_DIR:-$root/build-sdk}
dist=${M428_DIST_DIR:-$root/dist}
name=m428-exchange-sdk-$version
zipname=$name-win64.zip

# Clean builds: nothing kept from an earlier configuration.
rm -rf "$build"
# The C example's target comes with the tests', the generator's with the
# benchmarks' (only the targets named are built).
configure() {  # FOLDER CMAKE_ARGS...
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DM428_REPRODUCIBLE=ON "$@" >/dev/null
}
configure "$build/win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DM428_BUILD_TESTS=ON -DM428_BUILD_BENCH=ON
cmake --build "$build/win" -j"${M428_JOBS:-$(nproc)}" --target m428_exchange_c capi_example_add_circles \
  genexchange m428-view
configure "$build/win32" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake" \
  -DM428_BUILD_TESTS=ON -DM428_BUILD_BENCH=ON
cmake --build "$build/win32" -j"${M428_JOBS:-$(nproc)}" --target m428_exchange_c capi_example_add_circles \
  genexchange m428-view
configure "$build/linux" -DM428_BUILD_TESTS=OFF
cmake --build "$build/linux" -j"${M428_JOBS:-$(nproc)}" --target m428_exchange_c
win=$build/win/capi
win32=$build/win32/capi
so=$build/linux/capi/libm428_exchange.so.$version
for b in win win32; do
  for f in "$build/$b/capi/m428_exchange.dll" "$build/$b/capi/libm428_exchange.dll.a" \
    "$build/$b/capi/m428_exchange.lib" "$build/$b/capi/add_circles.exe" \
    "$build/$b/bench/genexchange.exe" "$build/$b/view/m428-view.exe"; do
    [ -f "$f" ] || die "the build made no $f"
  done
  only_dlls "$build/$b/capi/m428_exchange.dll" kernel32.dll msvcrt.dll
  only_dlls "$build/$b/capi/add_circles.exe" kernel32.dll msvcrt.dll shell32.dll m428_exchange.dll
  only_dlls "$build/$b/bench/genexchange.exe" kernel32.dll msvcrt.dll
  only_dlls "$build/$b/view/m428-view.exe" kernel32.dll msvcrt.dll
done
[ -f "$so" ] || die "the build made no $so"

# The .NET binding and its example, built by the binding's own script.
bash "$dotnet_build" "$build/dotnet" x64 || die "$dotnet_build failed"
bash "$dotnet_build" "$build/dotnet32" x86 || die "$dotnet_build failed"
for f in M428.Exchange.dll LineToSolid.exe; do
  [ -f "$build/dotnet/$f" ] && [ -f "$build/dotnet32/$f" ] || die "$dotnet_build made no $f"
done
cmp -s "$build/dotnet/M428.Exchange.dll" "$build/dotnet32/M428.Exchange.dll" ||
  die "the .NET binding came out different in the two builds (it is one, for any CPU)"

# The wheels.
for lib in "$win/m428_exchange.dll" "$win32/m428_exchange.dll" "$so"; do
  "$py" python/backend/m428_wheel.py --library "$lib" "$build/wheels" >/dev/null ||
    die "the wheel with $lib could not be written"
done
winwheel=m428-$version-py3-none-win_amd64.whl
win32wheel=m428-$version-py3-none-win32.whl
linuxwheel=m428-$version-py3-none-linux_x86_64.whl

# The folders whose sources both zips carry as the tree has them.
source_folders=(examples/c bindings/dotnet examples/dotnet examples/python bindings/pascal
  examples/pascal samples)
# Test programs that live beside those sources for the build's own tests,
# not for tool authors: the smallest program of the Pascal build
# (tests/pascal/test_hello.py builds it for every target).
not_shipped=(bindings/pascal/hello.pas)

# The files of the given folders but their build scripts and the test
# programs, sorted: the tracked ones in a git checkout.
sources() {
  if git -c safe.directory='*' rev-parse --verify -q HEAD >/dev/null 2>&1; then
    git -c safe.directory='*' ls-files -- "$@"
  else
    find "$@" -type f 2>/dev/null || true
  fi | { grep -v '\.sh$' || true; } |
    { grep -v -x -F -f <(printf '%s\n' "${not_shipped[@]}") || true; } | LC_ALL=C sort
}

stage=$build/stage/$name
mkdir -p "$stage"/{bin,include,lib,python,docs}
cp "$win/m428_exchange.dll" "$win/add_circles.exe" "$build/dotnet/M428.Exchange.dll" \
  "$build/dotnet/LineToSolid.exe" "$build/win/bench/genexchange.exe" "$build/win/view/m428-view.exe" \
  "$stage/bin/"
cp capi/m428_exchange.h "$stage/include/"
cp "$win/m428_exchange.lib" "$win/libm428_exchange.dll.a" capi/m428_exchange.def "$stage/lib/"
mapfile -t srcs < <(sources "${source_folders[@]}")
for f in "${srcs[@]}"; do
  mkdir -p "$stage/$(dirname "$f")"
  cp "$f" "$stage/$f"
done
cp "$build/wheels/$winwheel" "$stage/python/"
# The README of each zip: docs/SDK-README.txt with its words for the zip's
# programs.
readme() {  # BITS OUT
  if [ "$1" = 64 ]; then
    sed -e "s/@OTHER@/32/g; s/@WHEEL@/win_amd64/g; s/@FPC_TARGET@/x86_64-win64/g" \
      -e "s/@PLATFORM@/x64/g; s/@FRAMEWORK@/Framework64/g" \
      -e "s/@CONV_JA@/呼び出し規約は 64 ビット Windows のもの/g" \
      -e "s/@CONV_EN@/the one calling convention of 64-bit Windows/g" \
      -e "s/@DEF@/the names the DLL exports/g"
  else
    sed -e "s/@OTHER@/64/g; s/@WHEEL@/win32/g; s/@FPC_TARGET@/i386-win32/g" \
      -e "s/@PLATFORM@/x86/g; s/@FRAMEWORK@/Framework/g" \
      -e "s/@CONV_JA@/呼び出し規約は Windows 標準の stdcall/g" \
      -e "s/@CONV_EN@/stdcall, the standard Windows convention/g" \
      -e "s/@DEF@/the names, with their arguments' bytes (m428_open@16)/g"
  fi <docs/SDK-README.txt | sed -e "s/@VERSION@/$version/g; s/@BITS@/$1/g" >"$2"
}
readme 64 "$build/README.txt"
with_bom "$build/README.txt" >"$stage/README.txt"
with_bom docs/guide-ja.md >"$stage/docs/guide-ja.md"
crlf docs/guide-en.md >"$stage/docs/guide-en.md"
crlf LICENSE >"$stage/LICENSE.txt"
crlf NOTICES.txt >"$stage/NOTICES.txt"

# The files of a zip, in the order of its checksums: the same in both zips
# but for the wheel.
zip_files() {  # WHEEL
  printf '%s\n' README.txt LICENSE.txt NOTICES.txt bin/m428_exchange.dll bin/add_circles.exe \
    bin/M428.Exchange.dll bin/LineToSolid.exe bin/genexchange.exe bin/m428-view.exe \
    include/m428_exchange.h lib/m428_exchange.lib lib/libm428_exchange.dll.a \
    lib/m428_exchange.def "${srcs[@]}" "python/$1" docs/guide-ja.md docs/guide-en.md
}
mapfile -t files < <(zip_files "$winwheel")
write_sums "$stage" "${files[@]}"
files+=(SHA256SUMS)
make_zip "$build/stage" "$name" "$dist/$zipname" "${files[@]}"

# The 32-bit zip, laid out alike.
name32=$name-win32
zipname32=$name32.zip
stage32=$build/stage32/$name32
mkdir -p "$stage32"/{bin,include,lib,python,docs}
cp "$win32/m428_exchange.dll" "$win32/add_circles.exe" "$build/dotnet32/M428.Exchange.dll" \
  "$build/dotnet32/LineToSolid.exe" "$build/win32/bench/genexchange.exe" \
  "$build/win32/view/m428-view.exe" "$stage32/bin/"
cp capi/m428_exchange.h "$stage32/include/"
cp "$win32/m428_exchange.lib" "$win32/libm428_exchange.dll.a" "$stage32/lib/"
cp capi/m428_exchange_x86.def "$stage32/lib/m428_exchange.def"
for f in "${srcs[@]}"; do
  mkdir -p "$stage32/$(dirname "$f")"
  cp "$f" "$stage32/$f"
done
cp "$build/wheels/$win32wheel" "$stage32/python/"
readme 32 "$build/README32.txt"
with_bom "$build/README32.txt" >"$stage32/README.txt"
cp "$stage/docs/guide-ja.md" "$stage/docs/guide-en.md" "$stage32/docs/"
cp "$stage/LICENSE.txt" "$stage/NOTICES.txt" "$stage32/"
mapfile -t files32 < <(zip_files "$win32wheel")
write_sums "$stage32" "${files32[@]}"
files32+=(SHA256SUMS)
make_zip "$build/stage32" "$name32" "$dist/$zipname32" "${files32[@]}"

for w in "$winwheel" "$win32wheel" "$linuxwheel"; do
  cp "$build/wheels/$w" "$dist/.$w.tmp"
  mv -f "$dist/.$w.tmp" "$dist/$w"
done
for f in "$zipname" "$zipname32" "$winwheel" "$win32wheel" "$linuxwheel"; do
  report "$dist/$f"
done
