#!/usr/bin/env python3
"""The x86 m428_exchange.dll called as a 32-bit language calls it: the C
program tests/capi/stdcall_l2s.c declares each function stdcall itself,
finds it by its plain name and checks the stack pointer around every call.
Under Wine's 32-bit half, in a fresh Japanese prefix (tests/pascal/
inwine.sh), it converts every input in place (the samples, random drawings
of every kind, the fuzz corpus, two generated drawings of 10,000 entities)
and must end with the exit status and the bytes of the Linux line2solid on
the same input. First, the check itself: declared one argument too many,
the program must notice the stack pointer moved.

  stdcall.py --dll DLL --line2solid LINUX_LINE2SOLID --genexchange PROGRAM

Prints one line per failure and ends with "N passed, N failed".
"""

import argparse
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
SOURCE = REPO / "tests/capi/stdcall_l2s.c"
CC = "i686-w64-mingw32-gcc-posix"

# The corpus and the runners of the Pascal tools' test.
sys.dont_write_bytecode = True
_spec = importlib.util.spec_from_file_location("tools", REPO / "tests/pascal/tools.py")
tools = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(tools)


def compile_program(out: Path, source: Path) -> None:
    r = subprocess.run([CC, "-std=c99", "-O2", "-Wall", "-Wextra", "-Werror", "-o", str(out),
                        str(source), "-lshell32", "-static"], capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit(f"FAIL: {source.name} did not build:\n{r.stderr}")


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--dll", required=True, type=Path)
    ap.add_argument("--line2solid", required=True)
    ap.add_argument("--genexchange", required=True)
    a = ap.parse_args()
    if not shutil.which(CC):
        print(f"SKIP: {CC} is not installed (scripts/setup.sh installs it)")
        return 77
    c = tools.Checks()
    work = Path(os.environ.get("M428_WORK") or tempfile.mkdtemp(prefix="m428-stdcall."))
    work.mkdir(parents=True, exist_ok=True)
    folder = work / "プログラム"
    folder.mkdir()
    shutil.copy(a.dll, folder / "m428_exchange.dll")
    compile_program(folder / "stdcall_l2s.exe", SOURCE)

    # The check itself: m428_count declared with one argument too many.
    text = SOURCE.read_text(encoding="utf-8")
    wrong = text.replace("(__stdcall *count_fn)(const exchange *, int32_t);",
                         "(__stdcall *count_fn)(const exchange *, int32_t, int32_t);")
    wrong = wrong.replace("lines = count(ex, 1)", "lines = count(ex, 1, 0)")
    assert wrong.count("int32_t, int32_t);") == 1 and "count(ex, 1, 0)" in wrong
    (work / "wrong.c").write_text(wrong, encoding="utf-8")
    compile_program(folder / "wrong.exe", work / "wrong.c")
    f = folder / "sample.txt"
    shutil.copy(REPO / "samples/JWC_TEMP.TXT", f)
    r = tools.wine("wrong.exe", "sample.txt", cwd=folder)
    said = r.stderr.decode("utf-8", errors="replace")
    c.check(r.returncode == 4 and "m428_count moved the stack pointer by -4 bytes" in said,
            f"declared one argument too many: exit status {r.returncode}, said {said.strip()!r}")

    inputs = tools.corpus(work, a.genexchange)
    ref, mine = work / "linux", folder / "corpus"
    ref.mkdir()
    mine.mkdir()
    files = []
    for name, src in inputs:
        shutil.copy(src, ref / name)
        shutil.copy(src, mine / name)
        files.append(mine / name)
    want = tools.run_linux(Path(a.line2solid), [ref / n for n, _ in inputs], dict(os.environ))
    got = tools.run_windows(folder, "stdcall_l2s.exe", files)
    differ = [p.name for p in files
              if got.get(p) != want[ref / p.name] or p.read_bytes() != (ref / p.name).read_bytes()]
    for name in differ[:10]:
        print(f"  {name}: exit status {got.get(mine / name)}, line2solid's {want[ref / name]}")
    if c.check(not differ, f"the stdcall program differs from line2solid on {len(differ)} of "
               f"{len(files)} inputs"):
        print(f"the stdcall program: {len(files)} inputs, line2solid's answers and exit statuses")
    if not os.environ.get("M428_WORK"):
        shutil.rmtree(work, ignore_errors=True)
    print(f"{c.passed} passed, {c.failed} failed")
    return 1 if c.failed else 0


if __name__ == "__main__":
    sys.exit(main())
