#!/usr/bin/env bash
# Free Pascal's Windows runtime units (scripts/build-fpc-rtl.sh all), made
# in M428_FPC_DIR unless they are there already; then a second run must
# find both targets' units up to date and leave every file as it was.
set -euo pipefail
repo_root=$(cd "$(dirname "$0")/../.." && pwd)
build() {
  M428_SKIP_SETUP=1 bash "$repo_root/scripts/build-fpc-rtl.sh" all
}
# Every file of the units' folders, with its time and size.
snapshot() {
  local dir
  dir=${M428_FPC_DIR:-$repo_root/build-fpc}/$(ppcx64 -iV)
  find "$dir/x86_64-win64" "$dir/i386-win32" "$dir/bin" -type f -printf '%P %T@ %s\n' | sort
}
build
before=$(snapshot)
grep -q '/system.ppu ' <<<"$before" || { echo "FAIL: no system unit was made"; exit 1; }
again=$(build)
echo "$again"
status=0
if [ "$(grep -c '(up to date)$' <<<"$again")" -ne 2 ]; then
  echo "FAIL: the second run built again"
  status=1
fi
if [ "$(snapshot)" != "$before" ]; then
  echo "FAIL: the second run changed the units:"
  diff <(echo "$before") <(snapshot) | head -20
  status=1
fi
exit $status
