"""Where the package looks for the exchange library. A pure function of the
platform's facts (its name, the environment, the package's folder, Python's
prefix), so that the choice made on Windows can be checked anywhere: nothing
here touches the disk or loads anything."""

from __future__ import annotations

from pathlib import Path
from typing import List, Mapping, Optional


def library_names(platform: str, major: int) -> List[str]:
    """The file names of the library's given major version on a platform
    (sys.platform's spelling)."""
    if platform == "win32":
        return ["m428_exchange.dll"]
    if platform == "darwin":
        return [f"libm428_exchange.{major}.dylib", "libm428_exchange.dylib"]
    return [f"libm428_exchange.so.{major}"]


def candidates(platform: str, environ: Mapping[str, str], package_dir: Path,
               prefix: Optional[str], major: int) -> List[Path]:
    """Where the library is looked for, in order: M428_EXCHANGE_LIBRARY (a
    file), the package's own folder (where a wheel puts it), then the lib
    (Windows: bin) folders of M428_PREFIX, of Python's prefix and of CMake's
    default install prefixes."""
    names = library_names(platform, major)
    out: List[Path] = []
    env = environ.get("M428_EXCHANGE_LIBRARY")
    if env:
        out.append(Path(env))
    out += [Path(package_dir) / n for n in names]
    prefixes = [environ.get("M428_PREFIX"), prefix]
    if platform == "win32":
        prefixes.append(str(Path(environ.get("ProgramFiles", r"C:\Program Files")) / "m428"))
        subdirs = ["bin", "lib"]
    else:
        prefixes += ["/usr/local", "/usr"]
        subdirs = ["lib", "lib64", "lib/x86_64-linux-gnu"]
    for p in prefixes:
        if p:
            out += [Path(p) / sub / n for sub in subdirs for n in names]
    return out


def loader(platform: str, pointer_bytes: int) -> str:
    """The ctypes class that loads the library: WinDLL in a 32-bit Windows
    process, where every function of the library is stdcall (the Windows
    API's convention: the function removes its arguments); CDLL everywhere
    else, where a platform has one C convention."""
    return "WinDLL" if platform == "win32" and pointer_bytes == 4 else "CDLL"
