"""Every Windows unit-test program (BUILD_WIN/tests/test_*.exe) once under
Wine, in one fresh prefix with ANSI code page 932, so that the library is
tested on the Windows side of the platform layer too. Each program runs all
its cases in one process (listing them for ctest would start Wine once per
case); the X server lets the window's test (test_window.exe) make its
window."""
from pathlib import Path

from scenario.plugin import REPO

SCREEN = "640x480x24"


def pytest_generate_tests(metafunc):
    if "program" in metafunc.fixturenames:
        build_win = Path(metafunc.config.getoption("--build-win") or REPO / "build-win").resolve()
        programs = sorted((build_win / "tests").glob("test_*.exe"))
        metafunc.parametrize("program", programs or [None],
                             ids=[p.stem for p in programs] or ["no_programs"])


def test_program(wine, display, work, program):
    assert program is not None, "no test programs in BUILD_WIN/tests (scripts/build-windows.sh all)"
    # The tests make their scratch folders under TEMP; run from a scratch
    # folder so that nothing lands in the source tree.
    done = wine.wine(program, "--gtest_brief=1", cwd=work)
    said = done.said()
    assert done.returncode == 0, f"{program.name} failed:\n{said}"
    assert "[  SKIPPED ]" not in said, f"{program.name}: tests were skipped; every test must run here"
    print("\n".join(l for l in said.splitlines() if l.startswith("[  PASSED ")))
