"""The x86 m428_exchange.dll called as a 32-bit language calls it: the C
program tests/capi/stdcall_l2s.c declares each function stdcall itself,
finds it by its plain name and checks the stack pointer around every call.
Under Wine's 32-bit half, in a fresh Japanese prefix, it converts every
input in place (the samples, random drawings of every kind, the fuzz
corpus, two generated drawings of 10,000 entities) and must end with the
exit status and the bytes of the Linux line2solid on the same input. First,
the check itself: declared one argument too many, the program must notice
the stack pointer moved.

--build-win: the 32-bit build folder (its capi/m428_exchange.dll);
--line2solid, --genexchange: the Linux programs."""
import shutil
import subprocess

import pytest

from scenario import batches
from scenario.plugin import REPO, require

SOURCE = REPO / "tests" / "capi" / "stdcall_l2s.c"
CC = "i686-w64-mingw32-gcc-posix"


def compile_program(out, source):
    done = subprocess.run([CC, "-std=c99", "-O2", "-Wall", "-Wextra", "-Werror", "-o", str(out),
                           str(source), "-lshell32", "-static"], capture_output=True, text=True)
    assert done.returncode == 0, f"{source.name} did not build:\n{done.stderr}"


@pytest.fixture(scope="module")
def folder(build_win, work):
    """«プログラム», with the DLL and the program."""
    require(CC)
    dll = build_win / "capi" / "m428_exchange.dll"
    assert dll.is_file(), f"no {dll} (tests/win32/test_build.py builds it)"
    f = work / "プログラム"
    f.mkdir()
    shutil.copy(dll, f / "m428_exchange.dll")
    compile_program(f / "stdcall_l2s.exe", SOURCE)
    return f


def test_wrong_declaration(wine, folder, work):
    """m428_count declared with one argument too many: the program notices
    the stack pointer moved."""
    text = SOURCE.read_text(encoding="utf-8")
    wrong = text.replace("(__stdcall *count_fn)(const exchange *, int32_t);",
                         "(__stdcall *count_fn)(const exchange *, int32_t, int32_t);")
    wrong = wrong.replace("lines = count(ex, 1)", "lines = count(ex, 1, 0)")
    assert wrong.count("int32_t, int32_t);") == 1 and "count(ex, 1, 0)" in wrong, \
        "stdcall_l2s.c does not declare m428_count as this test expects"
    (work / "wrong.c").write_text(wrong, encoding="utf-8")
    compile_program(folder / "wrong.exe", work / "wrong.c")
    shutil.copy(REPO / "samples" / "JWC_TEMP.TXT", folder / "sample.txt")
    done = wine.wine("wrong.exe", "sample.txt", cwd=folder)
    said = done.stderr.decode("utf-8", errors="replace")
    assert done.returncode == 4 and "m428_count moved the stack pointer by -4 bytes" in said, \
        f"declared one argument too many: exit status {done.returncode}, said {said.strip()!r}"


def test_corpus(wine, folder, work, line2solid, genexchange):
    assert genexchange is not None, "no --genexchange"
    inputs = batches.inputs(work / "inputs", genexchange)
    ref = work / "linux"
    want = batches.run_linux(line2solid, batches.copies(inputs, ref))
    files = batches.copies(inputs, folder / "corpus")
    got = batches.run_windows(wine, folder, "stdcall_l2s.exe", files)
    differ, lines = batches.differences(got, want, files, ref)
    assert not differ, f"the stdcall program differs from line2solid on {len(differ)} of " \
        f"{len(files)} inputs:\n" + "\n".join(lines)
    print(f"the stdcall program: {len(files)} inputs, line2solid's answers and exit statuses")
