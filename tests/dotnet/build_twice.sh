#!/usr/bin/env bash
# The .NET build is reproducible: bindings/dotnet/build.sh run on two copies
# of the sources, in two folders of different names, gives the same bytes.
# The build is left in OUT for the other .NET tests.
#   build_twice.sh OUT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
. "$here/mono.sh"
need_mono
out=$1

work=$(mktemp -d "${TMPDIR:-/tmp}/m428-dotnet-build.XXXXXX")
trap 'rm -rf "$work"' EXIT
for copy in one "two/other name"; do
  mkdir -p "$work/$copy/bindings" "$work/$copy/examples"
  cp -r "$repo/bindings/dotnet" "$work/$copy/bindings/"
  cp -r "$repo/examples/dotnet" "$work/$copy/examples/"
  # OUTDIR relative to the current folder, as docs/dotnet.md gives it.
  (cd "$work/$copy" && bindings/dotnet/build.sh out)
done

status=0
for f in M428.Exchange.dll M428.Exchange.dll.config LineToSolid.exe; do
  [ -f "$work/one/out/$f" ] || { echo "FAIL: the build made no $f"; status=1; continue; }
  if ! cmp "$work/one/out/$f" "$work/two/other name/out/$f"; then
    echo "FAIL: $f differs between two builds of the same sources"
    status=1
  fi
done
if [ "$(ls "$work/one/out")" != "$(ls "$work/two/other name/out")" ]; then
  echo "FAIL: the two builds made different files"
  status=1
fi
rm -rf "$out"
cp -r "$work/one/out" "$out"
[ $status -ne 0 ] || echo "two builds, the same bytes: $(cd "$out" && sha256sum -- *)"
exit $status
