"""The C test programs built with mingw-w64 against m428_exchange.dll, run
under Wine in a fresh prefix with ANSI code page 932: the DLL must give the
answers the Linux library gives. First the DLL's own checks: it needs no
DLL beyond the system's own, and exports exactly the names of its .def.
Then the layout the generated declarations assume, the C test program, the
slips a tool author makes, and the C examples run from a folder whose name
the ANSI code page cannot hold («한글 フォルダ»): they take their file from
the wide command line and answer as their Linux builds do.

The targets are built in --build-win for --win-arch (scripts/
build-windows.sh); --c-examples, when given, is the folder of the Linux
builds of the C examples, whose answers the Windows ones must equal."""
import os
import shutil
from pathlib import Path

import pytest

from scenario import binaries
from scenario.files import assert_same_bytes
from scenario.plugin import REPO, require
from scenario.programs import run

SAMPLE = REPO / "samples" / "JWC_TEMP.TXT"
EXAMPLES = ("add_circles", "mark_midpoints", "move_texts")
TARGETS = ("m428_exchange_c", "capi_test", "capi_layout_check", "capi_slips_test",
           *(f"capi_example_{e}" for e in EXAMPLES))
# Hangul has no code in CP932: a path taken from main()'s argv arrives with
# "?" in its place, and the file is not found.
FOLDER = "한글 フォルダ"


@pytest.fixture(scope="module")
def capi(build_win, win_arch, work):
    """The build folder's capi/, with the DLL, the test programs and the
    examples just built."""
    require("x86_64-w64-mingw32-objdump")
    done = run(["bash", REPO / "scripts" / "build-windows.sh", "--arch", win_arch, *TARGETS],
               env=dict(os.environ, M428_SKIP_SETUP="1", M428_BUILD_WIN_DIR=str(build_win)))
    (work / "build.log").write_bytes(done.stdout + done.stderr)
    assert done.returncode == 0, \
        f"the Windows build failed:\n{(done.stdout + done.stderr).decode(errors='replace')[-4000:]}"
    folder = build_win / "capi"
    for f in ("m428_exchange.dll", "capi_test.exe", "layout_check.exe", "slips_test.exe",
              "libm428_exchange.dll.a", *(f"{e}.exe" for e in EXAMPLES)):
        assert (folder / f).is_file(), f"the build made no {folder / f}"
    return folder


@pytest.fixture(scope="module")
def run_dir(capi, work):
    """The folder the programs run in, with the DLL, the programs, the
    sample and its expected answer, and the scratch folders of capi_test
    and slips_test."""
    folder = work / "run"
    (folder / "scratch").mkdir(parents=True)
    (folder / "slips").mkdir()
    for f in ("m428_exchange.dll", "capi_test.exe", "layout_check.exe", "slips_test.exe"):
        shutil.copy(capi / f, folder)
    shutil.copy(SAMPLE, folder / "sample.txt")
    shutil.copy(REPO / "tests" / "e2e" / "expected" / "samples" / "JWC_TEMP.TXT",
                folder / "expected.txt")
    return folder


@pytest.fixture(scope="module")
def examples_dir(capi, run_dir):
    """«한글 フォルダ» in the run folder, with the DLL and the examples."""
    folder = run_dir / FOLDER
    folder.mkdir()
    shutil.copy(capi / "m428_exchange.dll", folder)
    for e in EXAMPLES:
        shutil.copy(capi / f"{e}.exe", folder)
    return folder


def test_dll(capi):
    """The DLL needs only Windows' own DLLs and exports the .def's names."""
    binaries.assert_dll(capi / "m428_exchange.dll")
    print(f"{len(binaries.def_names())} names exported, as the .def lists")


@pytest.mark.parametrize("program, argv, what", [
    # The layout the generated declarations assume is mingw-w64's too.
    pytest.param("layout_check.exe", [], "the generated declarations do not match mingw-w64's "
                 "layout", id="layout"),
    pytest.param("capi_test.exe", ["sample.txt", "expected.txt", "scratch"],
                 "the C test program failed", id="capi_test"),
    pytest.param("slips_test.exe", ["slips"], "the slips of a tool author", id="slips"),
])
def test_program(wine, run_dir, program, argv, what):
    done = wine.wine(program, *argv, cwd=run_dir)
    print(done.said())
    assert done.returncode == 0, f"{program} ended with status {done.returncode} ({what}):\n" \
        f"{done.said()}"


@pytest.mark.parametrize("example", EXAMPLES)
def test_example(wine, examples_dir, example, work, pytestconfig):
    """The example, given its file in «한글 フォルダ», answers it as its
    Linux build does (without the Linux builds: it changes the file)."""
    answer = examples_dir / f"{example}.txt"
    shutil.copy(SAMPLE, answer)
    done = wine.wine(f"{FOLDER}\\{example}.exe", f"{FOLDER}\\{example}.txt",
                     cwd=examples_dir.parent)
    assert done.returncode == 0, \
        f"{example}.exe on «{FOLDER}\\{example}.txt» ended with status {done.returncode}:\n" \
        f"{done.said()}"
    native = pytestconfig.getoption("--c-examples")
    if native:
        linux = work / f"{example}-native.txt"
        shutil.copy(SAMPLE, linux)
        run([Path(native) / example, linux], check=True)
        assert_same_bytes(answer, linux, f"{example}.exe's answer (against its Linux build's)")
    else:
        assert answer.read_bytes() != SAMPLE.read_bytes(), f"{example}.exe left the file as it was"


def test_beside(wine, examples_dir):
    """Without a FILE, mark_midpoints answers the JWC_TEMP.TXT beside
    itself."""
    beside = examples_dir / "JWC_TEMP.TXT"
    shutil.copy(SAMPLE, beside)
    given = examples_dir / "given.txt"
    shutil.copy(SAMPLE, given)
    done = wine.wine(f"{FOLDER}\\mark_midpoints.exe", f"{FOLDER}\\given.txt",
                     cwd=examples_dir.parent)
    assert done.returncode == 0, f"mark_midpoints.exe on a file given ended with status " \
        f"{done.returncode}"
    done = wine.wine(f"{FOLDER}\\mark_midpoints.exe", cwd=examples_dir.parent)
    assert done.returncode == 0, \
        f"mark_midpoints.exe without FILE ended with status {done.returncode}: {done.said()}"
    assert_same_bytes(beside, given, "mark_midpoints.exe without FILE: the file beside it")
