#!/usr/bin/env bash
# The .NET binding's tests (BindingTests.cs) under Mono against the Linux
# library, then against stand-ins that do not match it (fake_capi.c), each
# of which it must refuse with a message that says why.
#   binding.sh BUILT LIBRARY GENEXCHANGE FAULT=FAKE_LIBRARY...
# BUILT: the binding built by build_twice.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
. "$here/mono.sh"
need_mono
built=$1 lib=$2 gen=$3
shift 3

# What the refusal of each stand-in says.
major=$(m428_major)
declare -A expected=(
  [WRONG_SIZE]="the record of kind Solid2 (M428.Solid2) is 64 bytes here and 72 bytes in the library"
  [MAJOR]="needs version $major of the m428 exchange library, but version $((major + 1)).0.0 was loaded"
  [NO_RECORD_SIZE]="cannot tell its record sizes (it has no m428_record_size)"
)

work=$(mktemp -d "${TMPDIR:-/tmp}/m428-dotnet.XXXXXX")
trap 'rm -rf "$work"' EXIT
dotnet_folder "$work/run" "$built" "$lib"
dotnet_compile "$work/run/BindingTests.exe" "$here/BindingTests.cs"
"$gen" --seed 3 --count 3000 -o "$work/generated.txt" >/dev/null
mkdir "$work/scratch"
status=0
(cd "$work/run" && mono BindingTests.exe "$repo/samples" "$work/generated.txt" "$work/scratch") ||
  status=1

for arg in "$@"; do
  fault=${arg%%=*}
  dotnet_folder "$work/$fault" "$built" "${arg#*=}"
  cp "$work/run/BindingTests.exe" "$work/$fault/"
  echo "-- a library with the fault $fault"
  (cd "$work/$fault" && mono BindingTests.exe --expect-mismatch "${expected[$fault]}") || status=1
done
exit $status
