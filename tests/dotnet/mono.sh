# Shared by the tests of the .NET binding and of the C# examples (sourced):
# Mono must be there, and a program runs from a folder that holds the
# binding with the native library beside it, as a tool's folder on Windows
# holds m428_exchange.dll.

# Mono's compiler options of every test program: those of the binding's build.
M428_MCS_FLAGS=(-nologo -sdk:4.5 -platform:x64 -optimize+ -warnaserror+)

need_mono() {
  if ! command -v mono >/dev/null || ! command -v mcs >/dev/null; then
    echo "SKIP: Mono is missing (mono-mcs and mono-devel; scripts/setup.sh installs them)"
    exit 77
  fi
}

# The C interface's major version, from its header.
m428_major() {
  sed -n 's/^#define M428_EXCHANGE_VERSION_MAJOR \([0-9]*\)$/\1/p' \
    "$(dirname "${BASH_SOURCE[0]}")/../../capi/m428_exchange.h"
}

# dotnet_folder DEST BUILT LIBRARY: DEST holds the binding built in BUILT
# (bindings/dotnet/build.sh), its examples and LIBRARY as
# libm428_exchange.so.MAJOR, the name its .dll.config maps to.
dotnet_folder() {
  mkdir -p "$1"
  cp "$2"/* "$1/"
  cp -L "$3" "$1/libm428_exchange.so.$(m428_major)"
}

# dotnet_compile EXE SOURCE: a program against the binding beside EXE.
dotnet_compile() {
  mcs "${M428_MCS_FLAGS[@]}" -r:"$(dirname "$1")/M428.Exchange.dll" -out:"$1" "$2"
}
