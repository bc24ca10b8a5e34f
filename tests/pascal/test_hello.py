"""The Pascal build for Linux and for Windows (scripts/fpc.sh; --win-arch
says which Windows): bindings/pascal/hello.pas compiled for it and started
from a folder whose name the Japanese ANSI code page cannot hold all of
(«한글 フォルダ»), it prints its Japanese line and that folder, in UTF-8.
The Windows program runs under Wine in a fresh Japanese prefix (code page
932), and must be an image of its machine that needs only Windows' own
DLLs."""
import os
import shutil

import pytest

from scenario import binaries
from scenario.plugin import REPO, require, require_wine32
from scenario.programs import run

LINE = "線を線ソリッドに変更します。"
FOLDER = "한글 フォルダ"
# Target, image format and program name per --win-arch.
WINDOWS = {"x86_64": ("x86_64-win64", "pei-x86-64"), "i686": ("i386-win32", "pei-i386")}
NEEDED = ("kernel32.dll", "user32.dll", "oleaut32.dll", "advapi32.dll", "msvcrt.dll")


def shown(data):
    """Printed bytes as UTF-8 text, with escapes for what is not UTF-8."""
    return repr(data.decode("utf-8", "backslashreplace"))


def fpc(target, out, source, *extra):
    """Compiles source for target into out (scripts/fpc.sh)."""
    out.mkdir(parents=True, exist_ok=True)
    done = run(["bash", REPO / "scripts" / "fpc.sh", target, "-O2", "-Sew", f"-FE{out}",
                f"-FU{out}", *extra, source], env=dict(os.environ, M428_SKIP_SETUP="1"))
    assert done.returncode == 0, f"{source.name} did not build for {target}:\n" \
        f"{(done.stdout + done.stderr).decode(errors='replace')[-4000:]}"


@pytest.mark.parametrize("system", ["linux", "windows"])
def test_hello(system, case_dir, win_arch, request):
    if system == "linux":
        target, exe = "x86_64-linux", "hello"
    else:
        require("wine", "wineboot", "wineserver", binaries.OBJDUMP)
        if win_arch == "i686":
            require_wine32()
        (target, fmt), exe = WINDOWS[win_arch], "hello.exe"
    fpc(target, case_dir / "out", REPO / "bindings" / "pascal" / "hello.pas")
    folder = case_dir / FOLDER
    folder.mkdir()
    shutil.copy(case_dir / "out" / exe, folder)
    if system == "linux":
        done = run([f"./{exe}"], cwd=folder)
        expected_folder = str(folder)
    else:
        got = binaries.pe_format(folder / exe)
        assert got == fmt, f"{exe} is not a {fmt} image: file format {got}"
        for d in binaries.pe_imports(folder / exe):
            assert d in NEEDED, f"{exe} needs {d}, which Windows does not supply"
        done = request.getfixturevalue("wine").wine(f"./{exe}", cwd=folder)
        expected_folder = "Z:" + str(folder).replace("/", "\\")
    printed = done.stdout + done.stderr
    if system == "windows":
        printed = printed.replace(b"\r\n", b"\n")
    assert done.returncode == 0, f"{exe} ended with status {done.returncode}: {shown(printed)}"
    expected = f"{LINE}\n{expected_folder}\n".encode()
    assert printed == expected, \
        f"{exe} printed other text\n--- expected: {shown(expected)}\n--- printed:  {shown(printed)}"
    print(f"{exe} for {target} printed its Japanese line and folder")
