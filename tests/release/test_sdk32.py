"""The SDK for 32-bit programs, m428-exchange-sdk-VERSION-win32.zip, as a
file: every program and library in it is built for x86, the DLL exports
the plain names of the header's functions and needs only Windows' own
DLLs, the .def names each with its arguments' bytes (the tree's
capi/m428_exchange_x86.def), both import libraries give a caller's stdcall
names, the .NET binding is the 64-bit zip's (any CPU), the sources are the
tree's (the Pascal unit and examples among them) but for the test programs
kept beside them, and README.txt speaks of the 32-bit DLL and the Pascal
compiler for it. The DLL itself is run under Wine by win32_stdcall and the
Pascal tools' tests, the viewer by tests/e2e-win/test_sdk.py.

M428_DIST names the folder holding the zips."""

import os
import re
import struct
import subprocess
import zipfile
from pathlib import Path

import pytest

REPO = Path(__file__).resolve().parents[2]
DIST = Path(os.environ["M428_DIST"])
HEADER = (REPO / "capi" / "m428_exchange.h").read_text()
VERSION = ".".join(re.search(rf"#define M428_EXCHANGE_VERSION_{p} (\d+)", HEADER).group(1)
                   for p in ("MAJOR", "MINOR", "PATCH"))
TOP = f"m428-exchange-sdk-{VERSION}-win32"
FOLDERS = ["examples/c", "bindings/dotnet", "examples/dotnet", "examples/python", "samples",
           "bindings/pascal", "examples/pascal"]
TEST_PROGRAMS = {"bindings/pascal/hello.pas"}
FUNCTIONS = re.findall(r"^M428_API [^;]*?M428_CALL\s+(m428_\w+)\(", HEADER, re.M)


@pytest.fixture(scope="module")
def sdk(tmp_path_factory):
    zip_path = DIST / f"{TOP}.zip"
    assert zip_path.is_file(), f"no {zip_path.name} in {DIST}"
    out = tmp_path_factory.mktemp("sdk32")
    with zipfile.ZipFile(zip_path) as z:
        names = z.namelist()
        z.extractall(out)
    assert all(n.startswith(f"{TOP}/") for n in names)
    return out / TOP


def machine(data: bytes) -> int:
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0"
    return struct.unpack_from("<H", data, pe + 4)[0]


def objdump(*args):
    return subprocess.run(["i686-w64-mingw32-objdump", *args], check=True, capture_output=True,
                          text=True).stdout


@pytest.mark.parametrize("program", ["bin/m428_exchange.dll", "bin/add_circles.exe",
                                     "bin/genexchange.exe", "bin/LineToSolid.exe",
                                     "bin/m428-view.exe"])
def test_every_program_is_for_x86(sdk, program):
    assert machine((sdk / program).read_bytes()) == 0x14C


def test_the_dll_exports_the_plain_names_and_needs_only_windows(sdk):
    dump = objdump("-p", str(sdk / "bin/m428_exchange.dll"))
    table = dump.split("[Ordinal/Name Pointer] Table", 1)[1]
    exported = set(re.findall(r"^\s*\[\s*\d+\] (\S+)$", table, re.M))
    assert exported == set(FUNCTIONS)
    needs = {d.lower() for d in re.findall(r"DLL Name: (\S+)", dump)}
    assert needs <= {"kernel32.dll", "msvcrt.dll"}


def test_the_def_and_the_import_libraries_give_the_stdcall_names(sdk):
    assert (sdk / "lib/m428_exchange.def").read_bytes() == \
        (REPO / "capi/m428_exchange_x86.def").read_bytes()
    decorated = {f"{m.group(1)}@{m.group(2)}" for m in
                 re.finditer(r"^  (m428_\w+)@(\d+)$", (sdk / "lib/m428_exchange.def").read_text(),
                             re.M)}
    assert {d.split("@")[0] for d in decorated} == set(FUNCTIONS)
    for lib in ("lib/m428_exchange.lib", "lib/libm428_exchange.dll.a"):
        nm = subprocess.run(["i686-w64-mingw32-nm", "-g", str(sdk / lib)], check=True,
                            capture_output=True, text=True).stdout
        imported = set(re.findall(r" __imp__(m428_\w+@\d+)$", nm, re.M))
        assert imported == decorated, lib


def test_the_binding_is_the_64_bit_zips(sdk, tmp_path):
    with zipfile.ZipFile(DIST / f"m428-exchange-sdk-{VERSION}-win64.zip") as z:
        other = z.read(f"m428-exchange-sdk-{VERSION}/bin/M428.Exchange.dll")
    assert (sdk / "bin/M428.Exchange.dll").read_bytes() == other


def test_the_sources_are_the_trees(sdk):
    tracked = subprocess.run(["git", "-c", "safe.directory=*", "-C", str(REPO), "ls-files",
                              "--", *FOLDERS], check=True, capture_output=True,
                             text=True).stdout.split()
    tracked = sorted(f for f in tracked if not f.endswith(".sh") and f not in TEST_PROGRAMS)
    held = sorted(p.relative_to(sdk).as_posix() for f in FOLDERS
                  for p in (sdk / f).rglob("*") if p.is_file())
    assert not TEST_PROGRAMS & set(held), "a test program of the build is in the zip"
    assert held == tracked
    assert "bindings/pascal/m428exchange.pas" in held
    for f in held:
        assert (sdk / f).read_bytes() == (REPO / f).read_bytes(), f


def test_the_readme_speaks_of_the_32_bit_sdk(sdk):
    text = (sdk / "README.txt").read_bytes()
    assert text.startswith(b"\xef\xbb\xbf")
    text = text.decode("utf-8")
    assert "@" not in re.sub(r"m428_open@16", "", text), "a placeholder was left"
    for words in (f"SDK {VERSION} for Windows (32-bit)", "stdcall",
                  f"python\\m428-{VERSION}-py3-none-win32.whl", "csc /platform:x86",
                  "examples\\pascal\\mark_midpoints.pas", "Free Pascal 3.2 for i386-win32",
                  "32 ビットの DLL", "bin\\m428-view.exe"):
        assert words in text, words
