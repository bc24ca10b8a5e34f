#!/usr/bin/env bash
# Builds the .NET binding and its example with Mono's C# compiler (Debian's
# mono-mcs and mono-devel):
#
#   bindings/dotnet/build.sh OUTDIR [PLATFORM]
#
# gives OUTDIR/M428.Exchange.dll (the binding, for any CPU: it loads the
# native library of the process's kind), OUTDIR/M428.Exchange.dll.config
# (Mono's map of the native library's name off Windows) and
# OUTDIR/LineToSolid.exe (examples/dotnet, referencing the binding), built
# for PLATFORM: x64 (the default) or x86, the process of the DLL it is
# shipped with. Both assemblies target the .NET Framework 4.5 profile: they run
# under Mono, on Windows' own .NET Framework 4.5 and later, and can be
# referenced from .NET (Core).
#
# The build is reproducible: the same sources give the same bytes, in any
# folder. Mono's compiler writes no time stamp (the PE header's is 0) and
# derives the module id (MVID) from the module's contents; without -debug
# no file name enters the output. Nothing has to be mended afterwards, so
# there is no post-processing step; the test command checks this
# (tests/dotnet), building twice from copies of the sources in two folders.
#
# Warnings are errors, so the binding's CLS compliance
# ([assembly: CLSCompliant(true)]: every public name usable from any .NET
# language), which the compiler checks, is enforced: what C# authors can
# call, Visual Basic authors can too.
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 OUTDIR [x64|x86]" >&2
  exit 2
fi
platform=${2:-x64}
case $platform in
  x64 | x86) ;;
  *) echo "build.sh: PLATFORM is x64 or x86, not '$platform'" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
if ! command -v mcs >/dev/null; then
  echo "build.sh: mcs not found: install Debian's mono-mcs and mono-devel (scripts/setup.sh does)" >&2
  exit 2
fi
mkdir -p "$1"
out=$(cd "$1" && pwd)

# -sdk:4.5 pins the profile; the binding is for any CPU, the example for the
# process of its DLL. The sources go in by name from their own folder.
flags=(-nologo -sdk:4.5 -optimize+ -warnaserror+)
(cd "$here" && mcs "${flags[@]}" -platform:anycpu -target:library -out:"$out/M428.Exchange.dll" \
  M428.Exchange.cs M428.Exchange.Native.cs)
cp "$here/M428.Exchange.dll.config" "$out/"
(cd "$repo/examples/dotnet" && mcs "${flags[@]}" -platform:"$platform" -target:exe \
  -r:"$out/M428.Exchange.dll" -out:"$out/LineToSolid.exe" LineToSolid.cs)
