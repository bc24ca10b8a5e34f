#!/usr/bin/env bash
# Free Pascal for Linux and for Windows: compiles with the compiler and the
# runtime units of the target, building the Windows units first when they
# are not there yet (scripts/build-fpc-rtl.sh; kept, so only the first
# build pays for them).
#
# Usage: scripts/fpc.sh TARGET [ARGUMENT ...]
#   TARGET:   x86_64-linux (Debian's own units and settings), x86_64-win64
#             or i386-win32
#   ARGUMENT: what the compiler is given (sources, -FE, -FU, -o, -d, ...)
# Environment: M428_FPC_DIR (the units' build folder, as for
# build-fpc-rtl.sh), M428_SKIP_SETUP=1.
# For Windows, no configuration file is read (-n): the Linux settings and
# units of Debian's /etc/fpc.cfg must not reach a Windows program.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 1 ] || { echo "usage: scripts/fpc.sh TARGET [ARGUMENT ...]" >&2; exit 2; }
target=$1
shift
case $target in
  x86_64-linux) exec ppcx64 "$@" ;;
  x86_64-win64) compiler=ppcx64 prefix=x86_64-w64-mingw32- ;;
  i386-win32) compiler='' prefix=i686-w64-mingw32- ;;
  *) echo "fpc.sh: unknown target '$target': x86_64-linux, x86_64-win64 or i386-win32" >&2; exit 2 ;;
esac
command -v ppcx64 >/dev/null 2>&1 ||
  { echo "fpc.sh: Free Pascal is missing (scripts/setup.sh installs it)" >&2; exit 2; }
"$here/build-fpc-rtl.sh" "$target" >/dev/null
version=$(ppcx64 -iV)
dir=${M428_FPC_DIR:-$here/../build-fpc}/$version
[ -n "$compiler" ] || compiler=$dir/bin/ppcross386
exec "$compiler" -n -T"${target#*-}" -Fu"$dir/$target/units" -XP"$prefix" "$@"
