"""The Windows release zip as a user gets it, under Wine in a fresh prefix
set up like a Japanese system."""
import hashlib
import shutil
import subprocess
import zipfile
from pathlib import Path

import pytest

from scenario.files import BOM, assert_same_bytes
from scenario.plugin import REPO, require
from scenario.programs import run

SCREEN = "800x600x24"
WINE_DESKTOP = "640x480"
SAMPLE = REPO / "samples" / "JWC_TEMP.TXT"
FILES = ("m428.exe", "line2solid.exe", "m428-view.exe", "README-ja.txt", "LICENSE.txt", "NOTICES.txt", "SHA256SUMS")


@pytest.fixture(scope="module")
def release(pytestconfig):
    """The zip and its version. No zip: the test that makes it was skipped
    (not a git checkout) or failed, and says so itself."""
    given = Path(pytestconfig.getoption("--zip") or "")
    zip_path = given
    if given.is_dir():  # a folder holding the one zip
        zip_path = next(iter(sorted(given.glob("m428-*-win64.zip"))), given)
    if not zip_path.is_file():
        pytest.skip(f"no zip at '{given}' (scripts/package-windows.sh makes it)")
    name = zip_path.name
    version = name.removeprefix("m428-").removesuffix("-win64.zip")
    assert name.startswith("m428-") and name.endswith("-win64.zip") and \
        version.replace(".", "").isdigit(), f"the zip's name {name} is not m428-VERSION-win64.zip"
    return zip_path, version


def unpack(release, dest):
    """Unpacks the zip into a new folder of the given name; returns the
    folder that holds m428.exe."""
    zip_path, version = release
    dest.mkdir(parents=True)
    with zipfile.ZipFile(zip_path) as z:
        z.extractall(dest)
    app = dest / f"m428-{version}"
    assert (app / "m428.exe").is_file(), f"the zip has no m428-{version}/m428.exe"
    return app


def resource_version(exe):
    """The version resource's FILEVERSION and FileVersion of a program."""
    rc = subprocess.run(["x86_64-w64-mingw32-windres", "-i", str(exe), "-J", "coff", "-O", "rc"],
                        capture_output=True, text=True, errors="replace").stdout
    found = set()
    for line in rc.splitlines():
        words = line.strip()
        if words.startswith('VALUE "FileVersion", "'):
            found.add(words.split('"')[3])
        elif words.startswith("FILEVERSION "):
            parts = [p.strip() for p in words.removeprefix("FILEVERSION ").split(",")]
            if len(parts) == 4 and parts[3] == "0":
                found.add(".".join(parts[:3]))
    return sorted(found)


def test_contents(release, wine, work):
    """The zip holds one folder m428-VERSION with the two programs, the guide
    (UTF-8 with its mark, every line ending in CR LF), the licence, the
    notices and SHA256SUMS, whose sums hold; the three programs carry VERSION
    in their version resources, and line2solid.exe and m428-view.exe
    --version print it."""
    zip_path, version = release
    with zipfile.ZipFile(zip_path) as z:
        listing = z.namelist()
    assert listing == [f"m428-{version}/{f}" for f in FILES], f"the zip holds {listing}"
    app = unpack(release, work / "contents")
    for line in (app / "SHA256SUMS").read_text().splitlines():
        digest, _, name = line.partition("  ")
        assert hashlib.sha256((app / name.lstrip("*")).read_bytes()).hexdigest() == digest, \
            f"SHA256SUMS does not match {name}"
    guide = (app / "README-ja.txt").read_bytes()
    assert guide.startswith(BOM), "README-ja.txt does not start with the UTF-8 byte-order mark"
    guide.decode("utf-8")
    for f in ("README-ja.txt", "LICENSE.txt", "NOTICES.txt"):
        data = (app / f).read_bytes()
        assert data.count(b"\n") == data.count(b"\r\n"), f"{f} has lines that do not end in CR LF"
    for program in ("line2solid", "m428-view"):
        printed = wine.wine(f"./{program}.exe", "--version", cwd=app).said()
        assert printed == f"{program} {version}", \
            f"{program}.exe --version printed '{printed}', expected '{program} {version}'"
    require("x86_64-w64-mingw32-windres")
    for f in ("m428.exe", "line2solid.exe", "m428-view.exe"):
        assert resource_version(app / f) == [version], \
            f"{f} has the version resource {resource_version(app / f)}, expected {version}"


@pytest.fixture
def unpacked(win_tool, release):
    """m428.exe as the zip has it, unpacked into the tool's folder."""
    def into(dest):
        win_tool.app = unpack(release, dest)
        win_tool.others = FILES
        shutil.copy(SAMPLE, win_tool.exchange)
        return win_tool
    return into


def test_enter(unpacked, line2solid, work, artifacts):
    """Unpacked into a folder whose name holds Japanese characters and
    blanks, with the sample JWC_TEMP.TXT beside m428.exe: Enter leaves the
    answer the Linux line2solid gives, byte for byte; a screenshot is
    kept."""
    tool = unpacked(work / "ダウンロード" / "図面 ツール (展開先)")
    expected = work / "enter.expected"
    run([line2solid, "-o", expected, SAMPLE], check=True, what="the Linux line2solid")
    tool.start()
    # The window at (50, 50) with a margin.
    shot = tool.wait_painted().crop(35, 35, 330, 230)
    print(f"screenshot: {shot.save(artifacts / 'm428-win-zip.png')}")
    tool.keys("Return")
    tool.expect_end()
    assert_same_bytes(tool.exchange, expected, "the answer")
    assert tool.dat.exists(), "no m428.dat after a confirmed conversion"


def test_escape(unpacked, work):
    """Unpacked afresh: Escape leaves the file unchanged."""
    tool = unpacked(work / "デスクトップ" / "線 ソリッド")
    tool.start()
    tool.keys("Escape")
    tool.expect_end()
    assert_same_bytes(tool.exchange, SAMPLE, "the exchange file after Escape")
    assert not tool.dat.exists(), "Escape wrote m428.dat"
