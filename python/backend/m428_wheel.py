"""The package's build backend, and the command that writes its wheels.

Standard library only, so that pip builds and installs the package with any
Python that has pip (no setuptools, no wheel package, nothing downloaded),
and the release script gets the same bytes from the same tree.

A wheel is a zip of the package's files followed by m428-VERSION.dist-info/
(METADATA, WHEEL, entry_points.txt, the licence files, RECORD with every
file's sha256 and size). Every wheel holds the exchange library (a .dll or
a .so, under the name the package's loader looks for beside itself) and is
tagged for the platform the library's own header names.

PEP 517: build_wheel and build_sdist. The library pip's wheel takes in is
the one M428_EXCHANGE_LIBRARY names, or else one built with CMake from the
repository around the package (m428_cmake.py); the package is then
imported with it once, so that pip never installs a package that cannot
import. When neither can be had, pip stops with the reason and installs
nothing.
Command: python3 m428_wheel.py [--library FILE] OUT_DIR (prints the wheel's
path; without --library the library is built as for pip). The files are
dated SOURCE_DATE_EPOCH (default 1980-01-01).
"""

from __future__ import annotations

import argparse
import base64
import gzip
import hashlib
import importlib.util
import io
import os
import re
import struct
import subprocess
import sys
import tarfile
import tempfile
import time
import zipfile
from pathlib import Path
from typing import List, Optional, Tuple

from m428_cmake import BuildError, build_library, header_major, source_tree

PROJECT = Path(__file__).resolve().parents[1]  # python/
PACKAGE = PROJECT / "m428"
NAME = "m428"
SUMMARY = "The CAD host's exchange file JWC_TEMP.TXT from Python, over the m428 exchange library"
REQUIRES_PYTHON = ">=3.8"
LICENSE = "MIT"
CLASSIFIERS = ["Programming Language :: Python :: 3", "License :: OSI Approved :: MIT License",
               "Typing :: Typed"]
SCRIPTS = {"m428-line2solid": "m428.line2solid:main"}
# The licence and the notices of what the library links in, from the
# repository around the package (absent from a copy of python/ alone).
LICENCE_FILES = [PROJECT.parent / "LICENSE", PROJECT.parent / "NOTICES.txt"]

# (format, machine) of a library's header -> the wheel's platform tag.
PLATFORMS = {("pe", 0x8664): "win_amd64", ("pe", 0x14C): "win32",
             ("pe", 0xAA64): "win_arm64", ("elf", 62): "linux_x86_64",
             ("elf", 183): "linux_aarch64"}

File = Tuple[str, bytes]  # name in the archive, contents


def version() -> str:
    found = re.search(r'^__version__ = "([^"]+)"', (PACKAGE / "__init__.py").read_text(), re.M)
    if not found:
        raise BuildError(f"no __version__ in {PACKAGE / '__init__.py'}")
    return found.group(1)


def _major() -> int:
    """The major version of the library the package needs: its own."""
    return int(version().split(".")[0])


def _library_names(platform: str, major: int) -> List[str]:
    """The names the package's loader looks for beside itself (m428/_locate.py),
    the one a wheel holds first."""
    spec = importlib.util.spec_from_file_location("m428_locate", PACKAGE / "_locate.py")
    assert spec and spec.loader
    locate = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(locate)
    return locate.library_names(platform, major)


def platform_tag(data: bytes) -> str:
    """The platform a shared library is built for, from its header."""
    key = None
    if data[:4] == b"\x7fELF" and data[4] == 2 and data[5] == 1:  # 64-bit, little-endian
        key = ("elf", struct.unpack_from("<H", data, 18)[0])
    elif data[:2] == b"MZ" and len(data) >= 64:
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] == b"PE\0\0":
            key = ("pe", struct.unpack_from("<H", data, pe + 4)[0])
    if key not in PLATFORMS:
        raise BuildError("the library is not a Windows DLL (x86 or x86-64) or a 64-bit Linux "
                         f"shared object this package knows (header {key}): build "
                         "m428_exchange_c for one of them")
    return PLATFORMS[key]


def _metadata(ver: str) -> bytes:
    lines = [("Metadata-Version", "2.1"), ("Name", NAME), ("Version", ver),
             ("Summary", SUMMARY), ("License", LICENSE), ("Requires-Python", REQUIRES_PYTHON)]
    lines += [("Classifier", c) for c in CLASSIFIERS]
    lines.append(("Description-Content-Type", "text/markdown"))
    head = "".join(f"{k}: {v}\n" for k, v in lines)
    return (head + "\n" + (PROJECT / "README.md").read_text(encoding="utf-8")).encode("utf-8")


def _package_files() -> List[File]:
    files = [p for p in PACKAGE.rglob("*")
             if p.is_file() and (p.suffix == ".py" or p.name == "py.typed")
             and "__pycache__" not in p.parts]
    return [(p.relative_to(PROJECT).as_posix(), p.read_bytes())
            for p in sorted(files, key=lambda p: p.relative_to(PROJECT).as_posix())]


def _record_line(name: str, data: bytes) -> str:
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}\n"


def _epoch() -> int:
    """The files' time: SOURCE_DATE_EPOCH, never before 1980 (a zip holds no
    earlier date)."""
    return max(int(os.environ.get("SOURCE_DATE_EPOCH", "0")), 315532800)


def _write_zip(path: Path, files: List[File]) -> None:
    """Writes the files in the given order, each dated alike with the same
    permissions, then renames the zip into place."""
    tmp = path.with_name(f".{path.name}.tmp")
    stamp = time.gmtime(_epoch())[:6]
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name, data in files:
            info = zipfile.ZipInfo(name, stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3  # Unix: the permissions below are read
            info.external_attr = (0o100644 << 16)
            z.writestr(info, data)
    os.replace(tmp, path)


def _library_platform(library: Path) -> str:
    """The wheel's platform tag for the library file, which must be one."""
    if not library.is_file():
        raise BuildError(f"{library}: no such file (build the target m428_exchange_c first)")
    return platform_tag(library.read_bytes())


def build(out_dir: Path, library: Path) -> Path:
    """Writes the wheel into out_dir, with the library inside."""
    ver = version()
    files = _package_files()
    plat = _library_platform(library)
    inside = _library_names("win32" if plat.startswith("win") else "linux", _major())[0]
    files.append((f"m428/{inside}", library.read_bytes()))
    tag = f"py3-none-{plat}"
    info = f"{NAME}-{ver}.dist-info"
    files.append((f"{info}/METADATA", _metadata(ver)))
    files.append((f"{info}/WHEEL", (f"Wheel-Version: 1.0\nGenerator: m428_wheel\n"
                                    f"Root-Is-Purelib: false\nTag: {tag}\n").encode()))
    scripts = "".join(f"{k} = {v}\n" for k, v in SCRIPTS.items())
    files.append((f"{info}/entry_points.txt", f"[console_scripts]\n{scripts}".encode()))
    files += [(f"{info}/{p.name}", p.read_bytes()) for p in LICENCE_FILES if p.is_file()]
    record = "".join(_record_line(n, d) for n, d in files) + f"{info}/RECORD,,\n"
    files.append((f"{info}/RECORD", record.encode()))
    out_dir.mkdir(parents=True, exist_ok=True)
    path = out_dir / f"{NAME}-{ver}-{tag}.whl"
    _write_zip(path, files)
    return path


def build_source(out_dir: Path) -> Path:
    """The source distribution: python/ as a reproducible tar.gz."""
    ver = version()
    top = f"{NAME}-{ver}"
    names = ["pyproject.toml", "README.md", "backend/m428_wheel.py", "backend/m428_cmake.py"]
    files = [(n, (PROJECT / n).read_bytes()) for n in names] + _package_files()
    files.append(("PKG-INFO", _metadata(ver)))
    out_dir.mkdir(parents=True, exist_ok=True)
    path = out_dir / f"{top}.tar.gz"
    with open(path, "wb") as f, gzip.GzipFile("", "wb", 9, f, mtime=0) as gz, \
            tarfile.open(fileobj=gz, mode="w", format=tarfile.PAX_FORMAT) as tar:
        for name, data in sorted(files):
            ti = tarfile.TarInfo(f"{top}/{name}")
            ti.size, ti.mode, ti.mtime = len(data), 0o644, _epoch()
            tar.addfile(ti, io.BytesIO(data))
    return path


def built_library(work: Path) -> Path:
    """The library built with CMake in the folder work from the repository
    around the package, for this machine."""
    names = _library_names(sys.platform, _major())
    tree = source_tree(PROJECT)
    if tree is None:
        raise BuildError(
            f"no exchange library to put into the package: {PROJECT} is not inside the m428 "
            "repository (a copy of python/ alone, or a source archive)\n"
            "The library is built from the repository's sources. Install the package from the "
            "repository\n(pip install REPOSITORY/python) or from a wheel (it holds the library), "
            "or name a library\nbuilt for this system:\n"
            f"  M428_EXCHANGE_LIBRARY=/path/to/{names[0]} pip install ...")
    if header_major(tree) != _major():
        raise BuildError(f"the package is version {version()}, but {tree} holds version "
                         f"{header_major(tree)} of the exchange library (capi/m428_exchange.h): "
                         "their major versions must agree")
    return build_library(tree, work, names)


def check_imports(library: Path) -> None:
    """Imports the package with the library, in a new process of this Python:
    a library it cannot load, or of another version, is refused here instead
    of being installed."""
    code = ("import m428, sys\n"
            "sys.stdout.write(str(m428.library_path()))\n")
    env = dict(os.environ, PYTHONPATH=str(PROJECT), M428_EXCHANGE_LIBRARY=str(library),
               PYTHONDONTWRITEBYTECODE="1")
    run = subprocess.run([sys.executable, "-s", "-c", code], env=env, cwd=str(PROJECT),
                         capture_output=True, text=True)
    loaded = run.stdout.strip()
    if run.returncode != 0 or not loaded or not Path(loaded).is_file() or \
            not os.path.samefile(loaded, library):
        why = (run.stderr.strip().splitlines() or [f"it loaded {loaded or 'nothing'}"])[-1]
        raise BuildError(f"the package does not import with the library {library}: {why}")


def wheel_for_this_system(out_dir: Path, library: Optional[Path]) -> Path:
    """The wheel pip installs: with the library named, or else built here;
    either way the package imports with it."""
    with tempfile.TemporaryDirectory(prefix="m428-library-") as work:
        if library is None:
            library = built_library(Path(work))
        _library_platform(library)
        check_imports(library)
        return build(out_dir, library)


# --- PEP 517 ---------------------------------------------------------------------------


def get_requires_for_build_wheel(config_settings=None) -> List[str]:
    return []


def get_requires_for_build_sdist(config_settings=None) -> List[str]:
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None) -> str:
    lib = os.environ.get("M428_EXCHANGE_LIBRARY")
    try:
        return wheel_for_this_system(Path(wheel_directory), Path(lib) if lib else None).name
    except BuildError as e:
        where = f"M428_EXCHANGE_LIBRARY={lib}: " if lib else ""
        reason, _, advice = str(e).partition("\n")
        raise SystemExit(f"m428: {where}{reason}. Nothing was installed.\n{advice}".rstrip())


def build_sdist(sdist_directory, config_settings=None) -> str:
    return build_source(Path(sdist_directory)).name


def main(argv: Optional[List[str]] = None) -> int:
    ap = argparse.ArgumentParser(description="Writes the m428 wheel.")
    ap.add_argument("--library", type=Path,
                    help="the exchange library to put inside (any platform's); without it, "
                         "one is built for this system with CMake")
    ap.add_argument("out_dir", type=Path)
    args = ap.parse_args(argv)
    try:
        if args.library is None:
            print(wheel_for_this_system(args.out_dir, None))
        else:
            print(build(args.out_dir, args.library))
    except BuildError as e:
        print(f"m428_wheel: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
