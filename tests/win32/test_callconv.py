"""How the exports of the x86 m428_exchange.dll return: as the header
declares them (callconv.py: stdcall when it says __stdcall, else cdecl).
First the check itself, on a fixture DLL built both ways whose every
verdict is known: a function without arguments, one with a double, a jump
table, a path that never returns, a function declared with one argument
too few, one not exported, and the fixture stripped.

--build-win: the 32-bit build folder whose capi/m428_exchange.dll is
checked against capi/m428_exchange.h."""
import subprocess
import sys
from pathlib import Path

import pytest

from scenario import binaries
from scenario.plugin import require

HERE = Path(__file__).resolve().parent
CHECK = HERE / "callconv.py"
FIXTURE = HERE / "callconv"
CC = "i686-w64-mingw32-gcc-posix"
OBJDUMP = "i686-w64-mingw32-objdump"
FLAGS = {"cdecl": [], "stdcall": ["-DFX_CALL=__stdcall"], "stripped": ["-DFX_CALL=__stdcall", "-s"]}


@pytest.fixture(scope="module")
def fixture_dlls(work):
    """The fixture DLL built cdecl, stdcall, and stdcall stripped."""
    require(CC, OBJDUMP)
    for name, flags in FLAGS.items():
        subprocess.run([CC, "-O2", "-Wall", "-Werror", "-shared", "-Wl,--kill-at", *flags, "-o",
                        str(work / f"{name}.dll"), str(FIXTURE / "fixture.c")], check=True)
    return work


def check(*args):
    done = subprocess.run([sys.executable, str(CHECK), *map(str, args)], capture_output=True,
                          text=True)
    return done.returncode, done.stdout + done.stderr


# A caller removes cdecl arguments itself: a wrong argument count cannot
# show in a cdecl function's returns. fx_absent is missing from both.
@pytest.mark.parametrize("dll, expect, status, verdicts", [
    pytest.param("cdecl", "cdecl", 1, ["fx_none 0 either", "fx_mixed 16 cdecl",
                 "fx_switch 8 cdecl", "fx_checked 8 cdecl", "fx_short 8 cdecl",
                 "fx_absent 4 missing"], id="cdecl_as_cdecl"),
    pytest.param("stdcall", "stdcall", 1, ["fx_none 0 either", "fx_mixed 16 stdcall",
                 "fx_switch 8 stdcall", "fx_checked 8 stdcall", "fx_short 8 wrong",
                 "fx_absent 4 missing"], id="stdcall_as_stdcall"),
    pytest.param("cdecl", "stdcall", 1, None, id="cdecl_as_stdcall"),
    pytest.param("stdcall", "cdecl", 1, None, id="stdcall_as_cdecl"),
    pytest.param("stripped", "stdcall", 2, None, id="stripped"),
])
def test_fixture(fixture_dlls, dll, expect, status, verdicts):
    """The check's exit status and verdicts on the fixture, one row per
    run: the DLL, the convention asked for."""
    got, out = check("--list", "--expect", expect, fixture_dlls / f"{dll}.dll",
                     FIXTURE / "fixture.h")
    assert got == status, f"{dll}.dll checked as {expect}: exit status {got}, expected " \
        f"{status}\n{out}"
    if verdicts is not None:
        listed = [l for l in out.splitlines() if l.startswith("fx_")]
        assert listed == verdicts, f"{dll}.dll checked as {expect}: other verdicts\n{out}"


def test_fixture_header(fixture_dlls):
    """The fixture's header says __stdcall: left to itself, the check asks
    for stdcall, and names the function declared one argument short."""
    got, out = check(fixture_dlls / "stdcall.dll", FIXTURE / "fixture.h")
    assert got != 0, f"the stdcall fixture passed:\n{out}"
    assert "  fx_short: returns with ret 12; its arguments take 8 bytes" in out.splitlines(), \
        f"the check did not name fx_short:\n{out}"


def test_exchange_dll(build_win):
    require(OBJDUMP)
    dll = build_win / "capi" / "m428_exchange.dll"
    assert dll.is_file(), f"no {dll} (tests/win32/test_build.py builds it)"
    # The x86-64 objdump reads both kinds of image, and names either.
    fmt = binaries.pe_format(dll)
    assert fmt == "pei-i386", f"{dll} is not an x86 DLL: file format {fmt}"
    got, out = check(dll, binaries.HEADER)
    print(out)
    assert got == 0, f"{dll.name} does not return as its header declares:\n{out}"
