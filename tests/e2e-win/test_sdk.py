"""The SDK zip as a tool author gets it (--dist: the folder of
scripts/package-sdk.sh's zips and wheels), its programs under Wine in a
fresh prefix set up like a Japanese system; the Linux builds of the same
examples (--c-examples) and generator (--genexchange) give the answers the
Windows ones must give, and the Linux line2solid (--line2solid) the answer
the viewers of both zips draw."""
import hashlib
import re
import subprocess
import zipfile
from pathlib import Path

import pytest

from scenario import binaries
from scenario.files import BOM, assert_same_bytes
from scenario.pictures import SAMPLE, SAMPLE_CONVERTED, SAMPLE_MARKS, Picture
from scenario.plugin import REPO, require
from scenario.programs import run

SAMPLES = ("JWC_TEMP.TXT", "utf8/JWC_TEMP.TXT", "no_lines/JWC_TEMP.TXT")
# What the zip carries from the tree as the tree has it, but the test
# programs kept beside the sources.
TREE_FOLDERS = ("examples/c", "bindings/dotnet", "examples/dotnet", "examples/python",
                "bindings/pascal", "examples/pascal", "samples")
TEST_PROGRAMS = ("bindings/pascal/hello.pas",)
# What the viewer draws of the sample, JWC_TEMP.TXT, and line2solid's
# answer to it, named 回答.txt (the legend names both files);
# tests/test_view_program.cpp checks that the Linux and the Windows builds
# draw it.
VIEW_GOLDEN = REPO / "tests" / "view" / "sample.svg"
# The folders README.txt may name, as a Windows path (bin\..., samples\...).
SDK_FOLDERS = ("bin", "include", "lib", "samples", "examples", "bindings", "python", "docs")
GCC = "x86_64-w64-mingw32-gcc-posix"


class Sdk:
    """The zip, its version and its listing: the 64-bit one, or the 32-bit
    one (tests/release/test_sdk32.py checks what is particular to it)."""

    def __init__(self, path):
        self.path = path
        m = re.fullmatch(r"m428-exchange-sdk-([0-9.]+)-win(64|32)\.zip", path.name)
        assert m, f"the zip's name {path.name} is not m428-exchange-sdk-VERSION-win64.zip " \
            "(or -win32.zip)"
        self.version, self.bits = m[1], m[2]
        self.top = f"m428-exchange-sdk-{self.version}" + ("-win32" if self.bits == "32" else "")
        self.wheel = f"m428-{self.version}-py3-none-" + \
            ("win_amd64" if self.bits == "64" else "win32") + ".whl"
        self.fixed = ("README.txt", "LICENSE.txt", "NOTICES.txt", "bin/m428_exchange.dll",
                      "bin/add_circles.exe", "bin/M428.Exchange.dll", "bin/LineToSolid.exe",
                      "bin/genexchange.exe", "bin/m428-view.exe", "include/m428_exchange.h",
                      "lib/m428_exchange.lib",
                      "lib/libm428_exchange.dll.a", "lib/m428_exchange.def",
                      f"python/{self.wheel}", "docs/guide-ja.md", "docs/guide-en.md",
                      "SHA256SUMS")
        with zipfile.ZipFile(path) as z:
            self.listing = z.namelist()

    def unpack(self, dest):
        """Unpacks the zip into a new folder of the given name; returns the
        SDK's folder."""
        dest.mkdir(parents=True)
        with zipfile.ZipFile(self.path) as z:
            z.extractall(dest)
        return dest / self.top


def find_sdk(pytestconfig, bits):
    """No zip: the test that makes it was skipped or failed, and says so
    itself."""
    require("x86_64-w64-mingw32-objdump", "x86_64-w64-mingw32-nm")
    dist = Path(pytestconfig.getoption("--dist") or "")
    found = sorted(dist.glob(f"m428-exchange-sdk-*-win{bits}.zip")) if dist.name else []
    if not found:
        pytest.skip(f"no SDK zip for {bits}-bit programs in '{dist}' "
                    "(scripts/package-sdk.sh makes it)")
    return Sdk(found[0])


@pytest.fixture(scope="module")
def sdk(pytestconfig):
    return find_sdk(pytestconfig, 64)


@pytest.fixture(scope="module")
def linux_add_circles(c_examples):
    """The Linux build of the C example, whose answers are compared."""
    return c_examples / "add_circles"


def tracked(*folders):
    """The repository's files in the folders, but its scripts, sorted."""
    out = subprocess.run(["git", "-C", str(REPO), "-c", "safe.directory=*", "ls-files", "--",
                          *folders], capture_output=True, text=True, check=True).stdout
    return sorted(f for f in out.splitlines() if not f.endswith(".sh"))


def windows(path):
    return path.replace("/", "\\")


def test_contents(sdk, work):
    """The zip holds one folder m428-exchange-sdk-VERSION with the files the
    SDK promises, and the sources of the examples (C, .NET, Python, Pascal),
    of the .NET binding and the Pascal units and the samples as the tree has
    them, but no test program kept beside them; SHA256SUMS names
    every other file and its sums hold; the texts for people end their
    lines in CR LF, the Japanese ones start with the UTF-8 mark; the header
    and the .def are the tree's; the DLL is 64-bit, needs only Windows' DLLs
    and exports the .def's names; both import libraries name every export
    of m428_exchange.dll; the wheel inside is the one beside the zip, the
    DLL inside it the zip's own; the generator is a 64-bit program that
    needs only Windows' DLLs, and so is the viewer; README.txt names every
    sample and tells how to run every example (its program or its source)
    and the viewer, and every file it names is in the zip or made by a
    command it shows."""
    outside = [f for f in sdk.listing if not f.startswith(f"{sdk.top}/")]
    assert not outside, f"the zip holds files outside {sdk.top}/: {outside}"
    inside = [f.removeprefix(f"{sdk.top}/") for f in sdk.listing]
    for f in sdk.fixed:
        assert f in inside, f"the zip has no {sdk.top}/{f}"
    # Everything else is a source or a sample of the tree, as the tree has
    # it; every source of the examples and the binding, and every sample, is
    # there.
    others = sorted(f for f in inside if f not in sdk.fixed)
    for f in TEST_PROGRAMS:
        assert f not in others, f"the zip holds {f}, a test program of the build"
    want = [f for f in tracked(*TREE_FOLDERS) if f not in TEST_PROGRAMS]
    assert others == want, f"the sources in the zip are not those of {', '.join(TREE_FOLDERS)}: " \
        f"{binaries.difference(want, others)}"
    for f in ("examples/c/add_circles.c", "examples/python/add_circles.py",
              "bindings/pascal/m428exchange.pas", "examples/pascal/mark_midpoints.pas",
              *(f"samples/{s}" for s in SAMPLES)):
        assert f in others, f"the zip has no {f}"
    root = sdk.unpack(work / "contents")
    from_tree = [*((f, f) for f in others), ("include/m428_exchange.h", "capi/m428_exchange.h"),
                 ("lib/m428_exchange.def", "capi/m428_exchange.def")]
    for f, source in from_tree:
        same = (root / f).read_bytes() == (REPO / source).read_bytes()
        assert same, f"{f} differs from the tree's {source}"

    # SHA256SUMS: every other file, and the sums hold.
    sums = {}
    for line in (root / "SHA256SUMS").read_text().splitlines():
        digest, _, name = line.partition("  ")
        sums[name.lstrip("*")] = digest
    assert sorted(sums) == sorted(f for f in inside if f != "SHA256SUMS"), \
        "SHA256SUMS does not name exactly the other files of the zip"
    for name, digest in sums.items():
        assert hashlib.sha256((root / name).read_bytes()).hexdigest() == digest, \
            f"SHA256SUMS does not match {name}"

    # Texts for people: CR LF; the Japanese ones with the UTF-8 mark, and the
    # guide the tree's.
    for f in ("README.txt", "LICENSE.txt", "NOTICES.txt", "docs/guide-ja.md", "docs/guide-en.md"):
        data = (root / f).read_bytes()
        assert data.count(b"\n") == data.count(b"\r\n"), f"{f} has lines that do not end in CR LF"
    for f in ("README.txt", "docs/guide-ja.md"):
        data = (root / f).read_bytes()
        assert data.startswith(BOM), f"{f} does not start with the UTF-8 mark"
        try:
            data.decode("utf-8")
        except UnicodeDecodeError as e:
            raise AssertionError(f"{f} is not valid UTF-8: {e}") from None
    guide = (root / "docs" / "guide-ja.md").read_bytes()[len(BOM):].replace(b"\r", b"")
    same = guide == (REPO / "docs" / "guide-ja.md").read_bytes()
    assert same, "docs/guide-ja.md is not the tree's guide"
    readme = (root / "README.txt").read_text(encoding="utf-8-sig")
    assert sdk.version in readme, f"README.txt does not name the version {sdk.version}"
    assert "@" not in readme, "README.txt holds a placeholder of docs/SDK-README.txt (@...@)"
    assert "Free Pascal 3.2 for x86_64-win64" in readme, \
        "README.txt does not name the Free Pascal target of the 64-bit DLL (x86_64-win64)"

    # The DLL and its import libraries.
    dll = root / "bin" / "m428_exchange.dll"
    assert binaries.pe_format(dll) == "pei-x86-64", \
        "bin/m428_exchange.dll is not a 64-bit Windows DLL"
    binaries.assert_dll(dll, "bin/m428_exchange.dll")
    for f in ("lib/m428_exchange.lib", "lib/libm428_exchange.dll.a"):
        assert binaries.import_library_names(root / f) == binaries.def_names(), \
            f"{f} does not name exactly the .def's functions"
        assert b"m428_exchange.dll" in (root / f).read_bytes(), \
            f"{f} does not name m428_exchange.dll"

    # The generator and the viewer: 64-bit Windows programs on Windows' own
    # DLLs.
    for f in ("bin/genexchange.exe", "bin/m428-view.exe"):
        assert binaries.pe_format(root / f) == "pei-x86-64", \
            f"{f} is not a 64-bit Windows program"
        binaries.assert_needs_only(root / f, ("kernel32.dll", "msvcrt.dll"), f)

    readme_tells(readme, sdk, inside, others)

    # The wheel: the one beside the zip, holding the zip's DLL.
    same = (root / "python" / sdk.wheel).read_bytes() == (sdk.path.parent / sdk.wheel).read_bytes()
    assert same, f"python/{sdk.wheel} is not the wheel beside the zip"
    with zipfile.ZipFile(root / "python" / sdk.wheel) as z:
        same = z.read("m428/m428_exchange.dll") == dll.read_bytes()
    assert same, "the wheel's DLL is not bin/m428_exchange.dll"


def readme_tells(readme, sdk, inside, others):
    """README.txt tells how to try what the zip holds: it names every
    sample, and every example by its program in bin\\ or by its source; its
    Japanese part and its English part each show the viewer drawing an
    answer to a sample; every file or folder of the SDK that it names is in
    the zip, or the output of a command it shows (-o FILE, /out:FILE)."""
    japanese, _, english = readme.partition("\nWhat this is\n")
    assert english, "README.txt has no English part (What this is)"
    view = re.compile(r"bin\\m428-view\.exe -o \S+\.svg samples\\JWC_TEMP\.TXT \S+")
    for part, words in (("Japanese", japanese), ("English", english)):
        assert view.search(words), f"README.txt's {part} part does not show how to draw an " \
            "answer with bin\\m428-view.exe (-o PICTURE.svg samples\\JWC_TEMP.TXT ANSWER)"
    for f in others:
        if f.startswith("samples/"):
            assert windows(f) in readme, f"README.txt does not name {windows(f)}"
        elif re.match(r"examples/(c|dotnet|python|pascal)/", f):
            program = windows(f)  # a script runs from its source
            if not f.startswith("examples/python/"):
                program = f"bin\\{Path(f).stem}.exe"
            assert windows(f) in readme or program in readme, \
                f"README.txt does not tell how to try {f}: it does not name {program}"
    made = {m[1].replace("\\", "/") for m in re.finditer(r"(?:-o |/out:)([^ \n]+)", readme)}
    folders = "|".join(SDK_FOLDERS)
    named = set()
    for m in re.finditer(rf"(?:^|[ (:])((?:{folders})\\[A-Za-z0-9_.+@\\-]*)", readme, re.M):
        named.add(m[1].replace("\\", "/").removesuffix(".").removesuffix("/"))
    for path in sorted(named - made):
        assert any(f == path or f.startswith(f"{path}/") for f in inside), \
            f"README.txt names {windows(path)}, which is not in the zip"


def same_answers(wine, linux, bin_dir, program, naming, work):
    """Runs the program PROGRAM of the folder bin_dir on each sample, in that
    folder, and compares the answer, the printed lines and the status with
    the Linux example's. naming: how the program is told the file, by its
    bare name or by its whole Windows path."""
    file = "JWC_TEMP.TXT"
    if naming == "whole":
        file = wine.windows_path(bin_dir / "JWC_TEMP.TXT")
    for i, s in enumerate(SAMPLES, 1):
        sample = REPO / "samples" / s
        mine = work / f"linux-{i}.txt"
        mine.write_bytes(sample.read_bytes())
        expected = run([linux, mine])
        (bin_dir / "JWC_TEMP.TXT").write_bytes(sample.read_bytes())
        got = wine.wine(program, file, cwd=bin_dir)
        said = [d.decode("utf-8", "replace").replace("\r", "") for d in (got.stdout, got.stderr)]
        want = [d.decode("utf-8", "replace") for d in (expected.stdout, expected.stderr)]
        assert got.returncode == expected.returncode, \
            f"{program} on samples/{s} ended with {got.returncode}, the Linux example with " \
            f"{expected.returncode}: {got.said()}"
        assert said == want, \
            f"{program} on samples/{s} printed {said}, the Linux example {want}"
        same = (bin_dir / "JWC_TEMP.TXT").read_bytes() == mine.read_bytes()
        assert same, f"{program}'s answer on samples/{s} differs from the Linux example's"
        print(f"  samples/{s}: {got.said()}")


def test_example(sdk, wine, linux_add_circles, work):
    """Unpacked into a folder whose name holds Japanese characters and
    blanks, bin/add_circles.exe run on each sample beside it, named by its
    whole Windows path (Japanese included), leaves the answer and prints the
    line the Linux build of the same example does, byte for byte."""
    root = sdk.unpack(work / "ツール開発" / "m428 SDK (展開先)")
    same_answers(wine, linux_add_circles, root / "bin", "add_circles.exe", "whole", work)


def test_build(sdk, wine, linux_add_circles, work):
    """The example built from the unpacked SDK alone with mingw-w64, once
    through each import library, answers the same (the sample named by its
    bare name)."""
    require(GCC)
    root = sdk.unpack(work / "自作ツール" / "SDK")
    for lib in (["-L", "lib", "-lm428_exchange"], ["lib/m428_exchange.lib"]):
        built = run([GCC, "-std=c99", "-Wall", "-Wextra", "-Werror", "-I", "include",
                     "examples/c/add_circles.c", *lib, "-o", "bin/mine.exe"], cwd=root)
        assert built.returncode == 0, f"the example does not build with '{' '.join(lib)}': " \
            f"{(built.stdout + built.stderr).decode(errors='replace')}"
        # The program imports the SDK's DLL and Windows' own, nothing else.
        binaries.assert_needs_only(root / "bin" / "mine.exe",
                                   ("m428_exchange.dll", "kernel32.dll", "msvcrt.dll",
                                    "shell32.dll"))
        print(f" linked with {' '.join(lib)}")
        same_answers(wine, linux_add_circles, root / "bin", "mine.exe", "bare", work)


def test_generator(sdk, wine, linux_add_circles, genexchange, work):
    """bin/genexchange.exe writes the same bytes as the Linux generator, in
    CP932 and in UTF-8, and bin/add_circles.exe answers on its file as the
    Linux example does."""
    assert genexchange, "no Linux genexchange (give --genexchange)"
    bin_dir = sdk.unpack(work / "generator") / "bin"
    for enc, extra in (("cp932", []), ("utf8", ["--utf8"])):
        args = ["--seed", "7", "--count", "2000", *extra]
        linux = work / f"gen-linux-{enc}.txt"
        run([genexchange, *args, "-o", linux], check=True, what="the Linux genexchange")
        done = wine.wine("genexchange.exe", *args, "-o", f"gen-{enc}.txt", cwd=bin_dir)
        assert done.returncode == 0, f"genexchange.exe {' '.join(args)} failed: {done.said()}"
        same = (bin_dir / f"gen-{enc}.txt").read_bytes() == linux.read_bytes()
        assert same, f"genexchange.exe {' '.join(args)} wrote other bytes than the Linux generator"
        print(f"  genexchange {' '.join(args)}: {linux.stat().st_size} bytes, as on Linux")
    answer = work / "gen-answer-linux.txt"
    answer.write_bytes((work / "gen-linux-cp932.txt").read_bytes())
    expected = run([linux_add_circles, answer], check=True, what="the Linux example")
    (bin_dir / "JWC_TEMP.TXT").write_bytes((bin_dir / "gen-cp932.txt").read_bytes())
    done = wine.wine("add_circles.exe", "JWC_TEMP.TXT", cwd=bin_dir)
    assert done.returncode == 0, f"add_circles.exe on the generated file failed: {done.said()}"
    printed = done.stdout.replace(b"\r", b"")
    assert printed == expected.stdout, \
        f"add_circles.exe printed {printed!r} on the generated file, the Linux example " \
        f"{expected.stdout!r}"
    same = (bin_dir / "JWC_TEMP.TXT").read_bytes() == answer.read_bytes()
    assert same, "add_circles.exe's answer on the generated file differs from the Linux example's"
    print(f"  add_circles.exe on it: {done.said()}")


def require_wine32():
    """Skips unless Wine's 32-bit half (Debian's wine32, of the i386
    architecture) is installed: without it Wine runs no 32-bit program."""
    done = subprocess.run(["dpkg-query", "-W", "-f=${Status}", "wine32:i386"],
                          capture_output=True, text=True)
    if "install ok installed" not in done.stdout:
        pytest.skip("Wine's 32-bit half is not installed (wine32:i386; scripts/setup.sh "
                    "installs it)")


@pytest.mark.parametrize("bits", [64, 32], ids=["viewer_win64", "viewer_win32"])
def test_viewer(pytestconfig, bits, wine, line2solid, work):
    """Each zip's bin/m428-view.exe, unpacked into a folder whose name holds
    Japanese characters and blanks, draws the zip's sample and the Linux
    line2solid's answer to it (named in Japanese): well-formed SVG whose
    panels draw the sample's entities, the entities after the answer, and
    its lines marked as changed; byte for byte the picture the Linux viewer
    draws of the same files."""
    if bits == 32:
        require_wine32()
    zipped = find_sdk(pytestconfig, bits)
    root = zipped.unpack(work / f"図面 確認{bits}")
    answer = root / "回答.txt"
    run([line2solid, "-o", answer, root / "samples" / "JWC_TEMP.TXT"], check=True,
        what="the Linux line2solid")
    done = wine.wine(wine.windows_path(root / "bin" / "m428-view.exe"), "-o", "絵.svg",
                     r"samples\JWC_TEMP.TXT", "回答.txt", cwd=root)
    assert done.returncode == 0, \
        f"bin/m428-view.exe of the {bits}-bit zip ended with {done.returncode}: {done.said()}"
    made = root / "絵.svg"
    what = f"the {bits}-bit viewer's picture"
    assert made.is_file(), f"bin/m428-view.exe of the {bits}-bit zip wrote no picture"
    picture = Picture(made.read_bytes(), what)
    picture.assert_draws("selection", SAMPLE, what)
    picture.assert_draws("after", SAMPLE_CONVERTED, what)
    assert picture.marks == SAMPLE_MARKS, \
        f"{what} marks {picture.marks} in its difference panel; expected {SAMPLE_MARKS}"
    assert_same_bytes(made, VIEW_GOLDEN, f"{what} (against tests/view/sample.svg)")
    print(f"  {bits}-bit: {made.stat().st_size} bytes, the Linux viewer's picture")
