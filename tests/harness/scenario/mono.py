"""The .NET binding's programs under Mono against the Linux library: a
program runs from a folder that holds the binding (as bindings/dotnet/build.sh
built it) with the native library beside it, as a tool's folder on Windows
holds m428_exchange.dll."""
import re
import shutil
from pathlib import Path

from . import binaries
from .programs import run

# Mono's compiler options of every test program: those of the binding's build.
MCS_FLAGS = ["-nologo", "-sdk:4.5", "-platform:x64", "-optimize+", "-warnaserror+"]


def capi_major():
    """The C interface's major version, from its header."""
    m = re.search(r"^#define M428_EXCHANGE_VERSION_MAJOR (\d+)$", binaries.HEADER.read_text(),
                  re.M)
    assert m, f"{binaries.HEADER} states no M428_EXCHANGE_VERSION_MAJOR"
    return int(m[1])


class Dotnet:
    """The binding built in `built`, for the programs of the tests."""

    def __init__(self, built):
        self.built = Path(built)

    def folder(self, dest, library):
        """dest holds the binding, its examples and `library` as
        libm428_exchange.so.MAJOR, the name its .dll.config maps to."""
        assert (self.built / "M428.Exchange.dll").is_file(), \
            f"no .NET binding built in {self.built} (dotnet_build leaves it there)"
        dest = Path(dest)
        dest.mkdir(parents=True, exist_ok=True)
        for f in self.built.iterdir():
            shutil.copy(f, dest / f.name)
        shutil.copy(Path(library).resolve(), dest / f"libm428_exchange.so.{capi_major()}")
        return dest

    @staticmethod
    def compile(exe, source):
        """A program against the binding beside exe."""
        exe = Path(exe)
        run(["mcs", *MCS_FLAGS, f"-r:{exe.parent / 'M428.Exchange.dll'}", f"-out:{exe}", source],
            check=True, what=f"mcs {Path(source).name}")
        return exe
