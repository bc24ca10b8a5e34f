#!/usr/bin/env bash
# The C# example LineToSolid.exe gives line2solid's answers and exit
# statuses, byte for byte, on the samples, the fuzz corpus, 400 small random
# drawings and generated ones of 10,000 entities (bench/compare-answers
# --quick).
#   line2solid.sh BUILT LIBRARY LINE2SOLID GENEXCHANGE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
. "$here/mono.sh"
need_mono
built=$1 lib=$2 line2solid=$3 gen=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/m428-dotnet-l2s.XXXXXX")
trap 'rm -rf "$work"' EXIT
dotnet_folder "$work/run" "$built" "$lib"
printf '#!/bin/sh\nexec mono "%s/run/LineToSolid.exe" "$@"\n' "$work" >"$work/LineToSolid"
chmod +x "$work/LineToSolid"
"$repo/bench/compare-answers" --quick "$line2solid" "$work/LineToSolid" "$gen"
