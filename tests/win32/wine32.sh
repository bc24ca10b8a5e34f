#!/usr/bin/env bash
# Runs one of the Windows tests (tests/capi/wine.sh, the harness's
# tests/e2e-win/test_line2solid.py and test_units.py) on the 32-bit build:
# the same checks, the same fresh Japanese Wine prefix (a 64-bit one, which
# runs 32-bit programs as well), the programs built for x86.
#
# Usage: wine32.sh COMMAND [ARGUMENT ...]
# The script's build folder comes with its own --build-win argument; the
# builds the script makes itself (scripts/build-windows.sh) are for i686.
# Exit status 77 (skip) when Wine's 32-bit half (Debian's wine32, of the
# i386 architecture) is missing.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: wine32.sh COMMAND [ARGUMENT ...]" >&2; exit 2; }
if ! dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q "install ok installed"; then
  echo "SKIP: Wine's 32-bit half is not installed (wine32:i386; scripts/setup.sh installs it); the 32-bit programs are not tested"
  exit 77
fi
export M428_WIN_ARCH=i686
exec "$@"
