#!/usr/bin/env bash
# Builds Free Pascal's runtime units for Windows from Debian's fpc-source,
# into a build folder (never the system's): Debian ships the compiler and
# the Linux units only. The units are kept, so a second run costs nothing.
#
# Usage: scripts/build-fpc-rtl.sh [TARGET ...]
#   TARGET: x86_64-win64 (the default), i386-win32, or all (both)
# Environment:
#   M428_FPC_DIR       build folder (default: build-fpc in the source tree)
#   M428_SKIP_SETUP=1  do not check for the Debian packages first
# Gives, for Free Pascal version V:
#   FOLDER/V/x86_64-win64/units/   the 64-bit Windows units
#   FOLDER/V/i386-win32/units/     the 32-bit Windows units
#   FOLDER/V/bin/ppcross386        the compiler for x86 (Debian has none; it
#                                  is built from the same sources first)
# and prints one line per target: its units' folder, and whether they were
# built or already there. Programs are then compiled with -n -T<os>
# -Fu<units> (scripts/fpc.sh does it).
#
# Debian's sources lack two files of the build: the processor makefiles
# (rtl/<cpu>/makefile.cpu), which name the processor's include files for
# make's dependencies, are supplied here; the makefiles themselves are made
# from their Makefile.fpc with Debian's fpcmake. The assembler and linker
# are the compiler's own; where an outside tool is asked for, it is
# mingw-w64's (BINUTILSPREFIX).
set -euo pipefail
self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
cd "$(dirname "$0")/.."
root=$(pwd)
me=build-fpc-rtl

die() {
  echo "$me: $*" >&2
  exit 1
}

targets=()
for t in "$@"; do
  case $t in
    all) targets+=(x86_64-win64 i386-win32) ;;
    x86_64-win64 | i386-win32) targets+=("$t") ;;
    *) die "unknown target '$t': x86_64-win64, i386-win32 or all" ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=(x86_64-win64)

if [ -z "${M428_SKIP_SETUP:-}" ]; then
  scripts/setup.sh
fi
for t in ppcx64 fpcmake make flock sha256sum; do
  command -v "$t" >/dev/null 2>&1 || die "$t is missing (scripts/setup.sh installs Free Pascal: fp-compiler, fp-utils)"
done
version=$(ppcx64 -iV)
src=/usr/share/fpcsrc/$version
[ -f "$src/rtl/win64/Makefile.fpc" ] ||
  die "no Free Pascal $version sources in $src (Debian's fpc-source; scripts/setup.sh installs it)"

dir=${M428_FPC_DIR:-$root/build-fpc}/$version
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
# One build at a time in a folder (tests may ask for it side by side).
exec 9>"$dir/.lock"
flock 9

# What the units are made from: the compiler, its sources and this script.
# Units made from anything else are made again.
key=$( {
  ppcx64 -iW
  dpkg-query -W -f='${Version}\n' "fpc-source-$version" 2>/dev/null || true
  sha256sum <"$self"
} | sha256sum | cut -c1-16)

up_to_date() {  # STAMP
  [ -f "$1" ] && [ "$(cat "$1")" = "$key" ]
}

# A fresh copy of the sources' folder NAME in the scratch folder.
fresh_sources() {  # NAME
  rm -rf "$dir/src/$1"
  mkdir -p "$dir/src"
  cp -R "$src/$1" "$dir/src/$1"
  chmod -R u+w "$dir/src/$1"
}

# The processor makefile Debian's sources lack: the include files of the
# processor's folder, on which the system unit depends.
cpu_makefile() {  # CPU
  cat >"$dir/src/rtl/$1/makefile.cpu" <<'EOF'
# The processor's include files, which the system unit is made of: the
# system unit is made again when one of them changes.
CPUINCNAMES=$(notdir $(wildcard $(PROCINC)/*.inc))
EOF
}

# The compiler for x86, built by the x86-64 one from the same sources.
ppcross386() {
  local stamp=$dir/bin/.ppcross386.key t0=$SECONDS
  if up_to_date "$stamp" && [ -x "$dir/bin/ppcross386" ]; then
    return
  fi
  fresh_sources compiler
  # The compiler's messages: the make rule builds its include file from
  # errore.msg, which Debian installs beside the compiler instead.
  mkdir -p "$dir/src/compiler/msg"
  cp "/usr/lib/x86_64-linux-gnu/fpc/$version/msg/errore.msg" "$dir/src/compiler/msg/" ||
    die "no errore.msg for Free Pascal $version (Debian's fp-compiler)"
  (cd "$dir/src/compiler" && fpcmake -Tlinux >/dev/null &&
    make compiler PPC_TARGET=i386 FPC="$(command -v ppcx64)" EXENAME=ppcross386) \
    >"$dir/ppcross386.log" 2>&1 || {
    tail -20 "$dir/ppcross386.log" >&2
    die "the compiler for x86 did not build (log: $dir/ppcross386.log)"
  }
  mkdir -p "$dir/bin"
  cp "$dir/src/compiler/ppcross386" "$dir/bin/ppcross386"
  rm -rf "$dir/src/compiler"
  echo "$key" >"$stamp"
  echo "$me: $dir/bin/ppcross386 (built in $((SECONDS - t0)) s)"
}

rtl() {  # TARGET
  local target=$1 cpu=${1%%-*} os=${1#*-} compiler prefix t0
  local out=$dir/$target/units stamp=$dir/$target/.key
  case $cpu in
    x86_64) compiler=$(command -v ppcx64) prefix=x86_64-w64-mingw32- ;;
    i386) ppcross386; compiler=$dir/bin/ppcross386 prefix=i686-w64-mingw32- ;;
  esac
  if up_to_date "$stamp" && [ -f "$out/system.ppu" ]; then
    echo "$me: $target units in $out (up to date)"
    return
  fi
  t0=$SECONDS
  command -v "${prefix}ld" >/dev/null 2>&1 ||
    die "the mingw-w64 binutils ${prefix}* are missing (scripts/setup.sh installs them)"
  fresh_sources rtl
  cpu_makefile "$cpu"
  (cd "$dir/src/rtl/$os" && fpcmake -T"$os" >/dev/null &&
    make all OS_TARGET="$os" CPU_TARGET="$cpu" FPC="$compiler" BINUTILSPREFIX="$prefix") \
    >"$dir/$target.log" 2>&1 || {
    tail -20 "$dir/$target.log" >&2
    die "the $target units did not build (log: $dir/$target.log)"
  }
  rm -rf "$out"
  mkdir -p "$(dirname "$out")"
  cp -R "$dir/src/rtl/units/$target" "$out"
  rm -rf "$dir/src/rtl"
  echo "$key" >"$stamp"
  echo "$me: $target units in $out (built in $((SECONDS - t0)) s)"
}

for t in "${targets[@]}"; do
  rtl "$t"
done
