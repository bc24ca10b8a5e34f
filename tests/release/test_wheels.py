"""The wheels scripts/package-sdk.sh leaves in dist/, as files: what each
holds, its RECORD, its tags, the library inside, and which library the
package's loader takes from the unpacked wheel (the Windows one too, which
no Windows runs here). Installing and using them:
tests/release/test_installed_package.py.

M428_DIST names the folder holding the wheels and the SDK zip."""

import base64
import csv
import hashlib
import importlib.util
import io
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
MAJOR = int(VERSION.split(".")[0])
INFO = f"m428-{VERSION}.dist-info"

# Platform tag -> the library's name inside, the loader's sys.platform.
WHEELS = {"win_amd64": ("m428/m428_exchange.dll", "win32"),
          "win32": ("m428/m428_exchange.dll", "win32"),
          "linux_x86_64": (f"m428/libm428_exchange.so.{MAJOR}", "linux")}
# What docs/python.md says the Linux wheel needs at most.
LINUX_NEEDS = {"GLIBC": (2, 33), "GLIBCXX": (3, 4, 29)}


def wheel_path(tag):
    path = DIST / f"m428-{VERSION}-py3-none-{tag}.whl"
    assert path.is_file(), f"no {path.name} in {DIST}"
    return path


def read_wheel(tag):
    """Every file of the wheel, by name."""
    with zipfile.ZipFile(wheel_path(tag)) as z:
        return {i.filename: z.read(i) for i in z.infolist()}


@pytest.fixture(params=sorted(WHEELS))
def wheel(request):
    return request.param, read_wheel(request.param)


def package_sources():
    root = REPO / "python"
    return {p.relative_to(root).as_posix(): p.read_bytes()
            for p in (root / "m428").iterdir() if p.suffix == ".py" or p.name == "py.typed"}


def test_holds_the_package_the_library_and_its_metadata(wheel):
    tag, files = wheel
    sources = package_sources()
    library = WHEELS[tag][0]
    expected = set(sources) | {library} | {
        f"{INFO}/{n}" for n in ("METADATA", "WHEEL", "entry_points.txt", "LICENSE",
                                "NOTICES.txt", "RECORD")}
    assert set(files) == expected
    assert {n: files[n] for n in sources} == sources, "the package's files are not the tree's"


def test_record_names_every_file_with_its_hash_and_size(wheel):
    _, files = wheel
    rows = list(csv.reader(io.StringIO(files[f"{INFO}/RECORD"].decode())))
    assert sorted(r[0] for r in rows) == sorted(files)
    for name, digest, size in rows:
        if name == f"{INFO}/RECORD":
            assert (digest, size) == ("", "")
            continue
        data = files[name]
        want = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
        assert (digest, size) == (f"sha256={want}", str(len(data))), name


def test_metadata_names_the_version_and_the_wheel_its_tag(wheel):
    tag, files = wheel
    meta = files[f"{INFO}/METADATA"].decode()
    head = dict(line.split(": ", 1) for line in meta.split("\n\n", 1)[0].splitlines())
    assert (head["Name"], head["Version"], head["Requires-Python"]) == ("m428", VERSION, ">=3.8")
    assert files[f"{INFO}/WHEEL"].decode().splitlines() == [
        "Wheel-Version: 1.0", "Generator: m428_wheel", "Root-Is-Purelib: false",
        f"Tag: py3-none-{tag}"]
    assert b"m428-line2solid = m428.line2solid:main" in files[f"{INFO}/entry_points.txt"]


@pytest.mark.parametrize("tag, machine, top", [
    ("win_amd64", 0x8664, f"m428-exchange-sdk-{VERSION}"),
    ("win32", 0x14C, f"m428-exchange-sdk-{VERSION}-win32"),
])
def test_each_windows_wheels_library_is_its_sdks_dll(tag, machine, top):
    dll = read_wheel(tag)["m428/m428_exchange.dll"]
    pe = struct.unpack_from("<I", dll, 0x3C)[0]
    assert dll[pe:pe + 4] == b"PE\0\0" and struct.unpack_from("<H", dll, pe + 4)[0] == machine
    (sdk,) = DIST.glob(f"m428-exchange-sdk-{VERSION}-win{32 if machine == 0x14C else 64}.zip")
    with zipfile.ZipFile(sdk) as z:
        assert z.read(f"{top}/bin/m428_exchange.dll") == dll


def test_the_linux_library_needs_no_newer_runtime_than_the_readme_says(tmp_path):
    so = tmp_path / f"libm428_exchange.so.{MAJOR}"
    so.write_bytes(read_wheel("linux_x86_64")[f"m428/libm428_exchange.so.{MAJOR}"])
    dump = subprocess.run(["objdump", "-p", "-T", str(so)], check=True, capture_output=True,
                          text=True).stdout
    assert re.search(rf"SONAME\s+libm428_exchange\.so\.{MAJOR}$", dump, re.M)
    for lib, most in LINUX_NEEDS.items():
        found = {tuple(map(int, v.split("."))) for v in re.findall(rf"\({lib}_([\d.]+)\)", dump)}
        assert found and max(found) <= most, f"{lib} {max(found)} needed, docs/python.md says {most}"


@pytest.mark.parametrize("tag", sorted(WHEELS))
def test_the_unpacked_packages_loader_takes_the_library_beside_it(tag, tmp_path):
    with zipfile.ZipFile(wheel_path(tag)) as z:
        z.extractall(tmp_path)
    library, platform = WHEELS[tag]
    spec = importlib.util.spec_from_file_location("locate", tmp_path / "m428" / "_locate.py")
    locate = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(locate)
    found = [p for p in locate.candidates(platform, {}, tmp_path / "m428", str(tmp_path / "none"), MAJOR)
             if p.is_file()]
    assert found[:1] == [tmp_path / library]

