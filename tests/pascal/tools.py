#!/usr/bin/env python3
"""The guide's two tools in Pascal (examples/pascal: mark_midpoints, the
first tool, and move_texts, the one that changes texts in place), built
with Free Pascal over bindings/pascal for one target, against the C
versions of the same tools (examples/c, run on Linux): on the samples and a
corpus (small random drawings of every kind, the fuzz corpus, two
generated drawings of 10,000 entities in CP932 and UTF-8), each tool rewrites
its own copy of every input in place, as the CAD starts it, and must end
with the C tool's exit status and bytes. Then:
  - the Japanese folders: started without FILE from a folder named
    «한글 フォルダ» (a name the ANSI code page 932 cannot hold), the tool
    answers the JWC_TEMP.TXT beside itself; given that file's path, the same;
  - a record declared as the library does not lay it out (TM428Circle as a
    packed record without its reserved field: 52 bytes, not 56) is refused
    when the tool starts, with a message naming the record and both sizes,
    and the file keeps its bytes;
  - on Linux, the same with the unit's UnicodeString texts, Delphi's
    (-dM428_UNICODE_TEXT);
  - tests/pascal/floats.pas: with the floating-point exceptions a Pascal
    program has unmasked, values that are not finite are refused or left
    out by the library, and the program's settings hold afterwards.
The Windows targets run under Wine (tests/pascal/inwine.sh makes the
Japanese prefix), every input through one batch file.

  tools.py TARGET --library-dir DIR --c-examples DIR --genexchange PROGRAM
           [--build-dll BUILD]

TARGET: x86_64-linux, x86_64-win64 or i386-win32; DIR: the folder of the
exchange library (libm428_exchange.so.* or the target's m428_exchange.dll);
the C examples are the Linux ones. --build-dll: first build the DLL in the
Windows build folder BUILD (scripts/build-windows.sh). Prints one line per failure and ends
with "N passed, N failed".
"""

from __future__ import annotations

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.dont_write_bytecode = True
sys.path.insert(0, str(REPO / "bench"))
import gencorpus  # noqa: E402

TOOLS = ["mark_midpoints", "move_texts"]
KOREAN = "한글 フォルダ"


class Checks:
    def __init__(self) -> None:
        self.passed = self.failed = 0

    def check(self, ok: bool, what: str) -> bool:
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print(f"FAIL: {what}", flush=True)
        return ok


def fpc(target: str, out: Path, source: Path, units: Path, *extra: str) -> None:
    out.mkdir(parents=True, exist_ok=True)
    args = ["bash", str(REPO / "scripts/fpc.sh"), target, "-O2", "-Sew", f"-FE{out}", f"-FU{out}",
            f"-Fu{units}", *extra, str(source)]
    r = subprocess.run(args, capture_output=True, text=True,
                       env={**os.environ, "M428_SKIP_SETUP": "1"})
    if r.returncode != 0:
        sys.exit(f"FAIL: {source.name} did not build for {target}:\n{r.stdout}{r.stderr}")


def wrong_units(work: Path) -> Path:
    """The Pascal units with TM428Circle declared as a hand-written unit might
    declare it: packed, its reserved field left out."""
    d = work / "wrong-units"
    d.mkdir()
    for f in (REPO / "bindings/pascal").glob("*.pas"):
        shutil.copy(f, d / f.name)
    api = d / "m428exchangeapi.pas"
    text = api.read_text(encoding="utf-8")
    right = "  TM428Circle = record\n    att: TM428Attr;\n    reserved: Int32;\n"
    if right not in text:
        sys.exit("FAIL: TM428Circle is not declared as this test expects in m428exchangeapi.pas")
    api.write_text(text.replace(right, "  TM428Circle = packed record\n    att: TM428Attr;\n"),
                   encoding="utf-8")
    return d


def corpus(work: Path, genexchange: str) -> list:
    """Every input, (name, path), in name order."""
    d = work / "inputs"
    d.mkdir()
    found = []
    for p in sorted((REPO / "samples").rglob("JWC_TEMP.TXT")):
        name = "sample-" + "-".join(p.relative_to(REPO / "samples").parts[:-1] or ["top"])
        found.append((name, p))
    for seed, utf8 in ((1, False), (2, True)):
        p = d / f"gen-{seed}.txt"
        subprocess.run([genexchange, "--seed", str(seed), "--count", "10000",
                        *(["--utf8"] if utf8 else []), "-o", str(p)],
                       check=True, stdout=subprocess.DEVNULL)
        found.append((p.stem, p))
    gencorpus.write_corpus(str(d / "small"), 200)
    found += [(f"small-{p.stem}", p) for p in sorted((d / "small").iterdir())]
    fuzz = sorted(p for p in (REPO / "fuzz/corpus").rglob("*") if p.is_file())
    found += [(f"fuzz-{i}", p) for i, p in enumerate(fuzz, 1)]
    return sorted(found)


def run_linux(program: Path, files: list, env: dict) -> dict:
    """{file: exit status}, each file rewritten in place by program."""
    def one(f: Path) -> int:
        return subprocess.run([str(program), str(f)], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, env=env).returncode
    with ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
        return dict(zip(files, pool.map(one, files)))


def wine(*args: str, cwd: Path) -> subprocess.CompletedProcess:
    return subprocess.run(["wine", *args], cwd=str(cwd), capture_output=True)


def windows_path(p: Path) -> str:
    return "Z:" + str(p).replace("/", "\\")


def run_windows(folder: Path, exe: str, files: list) -> dict:
    """{file: exit status}: exe run on every file by one batch file in folder
    (names relative to it, so that the batch file is ASCII)."""
    lines = ["@echo off"]
    for i, f in enumerate(files):
        rel = str(f.relative_to(folder)).replace("/", "\\")
        # the status first: a digit just before ">>" would name a stream
        # (.\ first: Wine's cmd takes "move_texts.exe" for its own command move)
        lines += [f'.\\{exe} "{rel}" >nul 2>nul', f"echo %ERRORLEVEL% n{i}>>codes.txt"]
    (folder / "run.bat").write_bytes(("\r\n".join(lines) + "\r\n").encode("ascii"))
    (folder / "codes.txt").unlink(missing_ok=True)
    wine("cmd", "/c", "run.bat", cwd=folder)
    codes = {}
    for row in (folder / "codes.txt").read_text().splitlines():
        code, i = row.split()
        codes[files[int(i[1:])]] = int(code)
    # 9009: cmd could not start the program (Wine now and then fails a
    # process start: twice in some 2,400 here). It never ran and the file is
    # as it was: started once more, and said.
    for f, code in codes.items():
        if code == 9009:
            print(f"  note: {exe} did not start on {f.name}; started again")
            codes[f] = wine(exe, str(f.relative_to(folder)).replace("/", "\\"),
                            cwd=folder).returncode
    return codes


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("target", choices=["x86_64-linux", "x86_64-win64", "i386-win32"])
    ap.add_argument("--library-dir", required=True, type=Path)
    ap.add_argument("--c-examples", required=True, type=Path)
    ap.add_argument("--genexchange", required=True)
    ap.add_argument("--build-dll", type=Path)
    a = ap.parse_args()
    target, libdir = a.target, a.library_dir.resolve()
    linux = target == "x86_64-linux"
    if a.build_dll:
        arch = "i686" if target.startswith("i386") else "x86_64"
        r = subprocess.run(["bash", str(REPO / "scripts/build-windows.sh"), "--arch", arch,
                            "m428_exchange_c"], capture_output=True, text=True,
                           env={**os.environ, "M428_SKIP_SETUP": "1",
                                "M428_BUILD_WIN_DIR": str(a.build_dll)})
        if r.returncode != 0:
            sys.exit(f"FAIL: the DLL did not build:\n{r.stdout}{r.stderr}")
    exe = "" if linux else ".exe"
    c = Checks()

    work = Path(os.environ.get("M428_WORK") or tempfile.mkdtemp(prefix="m428-pascal."))
    work.mkdir(parents=True, exist_ok=True)
    try:
        link = [f"-Fl{libdir}", f"-k-rpath={libdir}"] if linux else []
        units = REPO / "bindings/pascal"
        variants = [""]  # the programs' suffixes: -utf16 with UnicodeString texts
        for tool in TOOLS:
            fpc(target, work / "out", REPO / f"examples/pascal/{tool}.pas", units, *link)
            if linux:
                fpc(target, work / "out-utf16", REPO / f"examples/pascal/{tool}.pas", units,
                    "-dM428_UNICODE_TEXT", *link)
        fpc(target, work / "out-wrong", REPO / "examples/pascal/mark_midpoints.pas",
            wrong_units(work), *link)
        fpc(target, work / "out", REPO / "tests/pascal/floats.pas", units, *link)
        if linux:
            variants.append("-utf16")
        env = dict(os.environ)

        # The tools' folder: the programs and, on Windows, the target's DLL.
        folder = work / ("ツール フォルダ" if not linux else KOREAN)
        folder.mkdir()
        for v in variants:
            for tool in TOOLS:
                shutil.copy(work / f"out{v}" / f"{tool}{exe}", folder / f"{tool}{v}{exe}")
        shutil.copy(work / "out-wrong" / f"mark_midpoints{exe}", folder / f"wrong{exe}")
        shutil.copy(work / "out" / f"floats{exe}", folder / f"floats{exe}")
        if not linux:
            shutil.copy(libdir / "m428_exchange.dll", folder)

        inputs = corpus(work, a.genexchange)
        print(f"{len(inputs)} inputs", flush=True)
        for tool in TOOLS:
            ref = work / f"c-{tool}"
            ref.mkdir()
            copies = []
            for name, src in inputs:
                shutil.copy(src, ref / name)
                copies.append(ref / name)
            want = run_linux(a.c_examples / tool, copies, env)
            for v in variants:
                mine = folder / "corpus" / f"{tool}{v}"
                mine.mkdir(parents=True)
                files = []
                for name, src in inputs:
                    shutil.copy(src, mine / name)
                    files.append(mine / name)
                if linux:
                    got = run_linux(folder / f"{tool}{v}", files, env)
                else:
                    got = run_windows(folder, f"{tool}{v}{exe}", files)
                differ = [f.name for f in files
                          if got.get(f) != want[ref / f.name] or
                          f.read_bytes() != (ref / f.name).read_bytes()]
                for name in differ[:10]:
                    print(f"  {tool}{v} on {name}: exit status {got.get(mine / name)}, "
                          f"the C tool's {want[ref / name]}; same bytes: "
                          f"{(mine / name).read_bytes() == (ref / name).read_bytes()}")
                c.check(not differ, f"{tool}{v} ({target}) differs from the C tool on "
                        f"{len(differ)} of {len(files)} inputs")
                if not differ:
                    print(f"{tool}{v} ({target}): {len(files)} inputs, the C tool's answers "
                          "and exit statuses", flush=True)

        # The Japanese folder: the file beside the program, and a path given.
        sample = REPO / "samples/JWC_TEMP.TXT"
        answer = (work / "c-mark_midpoints" / "sample-top").read_bytes()
        korean = work / KOREAN
        if linux:
            korean = folder
        korean.mkdir(exist_ok=True)
        for v in variants:
            prog = korean / f"mark_midpoints{v}{exe}"
            if not prog.exists():
                shutil.copy(work / f"out{v}" / f"mark_midpoints{exe}", prog)
            if not linux:
                shutil.copy(libdir / "m428_exchange.dll", korean)
            beside = korean / "JWC_TEMP.TXT"
            shutil.copy(sample, beside)
            r = (subprocess.run([str(prog)], cwd=str(work), capture_output=True) if linux
                 else wine(windows_path(prog), cwd=work))
            c.check(r.returncode == 0 and beside.read_bytes() == answer,
                    f"mark_midpoints{v} started without FILE in «{KOREAN}»: exit status "
                    f"{r.returncode}, the file beside it is {'' if beside.read_bytes() == answer else 'not '}"
                    f"the answer ({r.stderr.decode(errors='replace').strip()})")
            shutil.copy(sample, beside)
            arg = str(beside) if linux else windows_path(beside)
            r = (subprocess.run([str(prog), arg], cwd=str(work), capture_output=True) if linux
                 else wine(windows_path(prog), arg, cwd=work))
            c.check(r.returncode == 0 and beside.read_bytes() == answer,
                    f"mark_midpoints{v} given {arg}: exit status {r.returncode} "
                    f"({r.stderr.decode(errors='replace').strip()})")

        # A record declared at another size than the library's.
        f = work / "wrong.txt"
        shutil.copy(sample, f)
        arg = str(f) if linux else windows_path(f)
        prog = folder / f"wrong{exe}"
        r = (subprocess.run([str(prog), arg], capture_output=True) if linux
             else wine(windows_path(prog), arg, cwd=folder))
        said = r.stderr.decode("utf-8", errors="replace")
        c.check(r.returncode == 2 and "TM428Circle" in said and "52 bytes" in said
                and "56 bytes" in said and f.read_bytes() == sample.read_bytes(),
                f"the packed TM428Circle: exit status {r.returncode}, said {said.strip()!r}, "
                f"the file {'kept' if f.read_bytes() == sample.read_bytes() else 'lost'} its bytes")
        if r.returncode == 2:
            print(f"the packed TM428Circle refused: {said.strip()}")

        # Values that are not finite, from a host with exceptions unmasked.
        f = work / "floats.txt"
        shutil.copy(sample, f)
        prog = folder / f"floats{exe}"
        r = (subprocess.run([str(prog), str(f)], capture_output=True) if linux
             else wine(windows_path(prog), windows_path(f), cwd=folder))
        said = (r.stdout + r.stderr).decode("utf-8", errors="replace").replace("\r", "")
        c.check(r.returncode == 0 and "5 passed, 0 failed" in said,
                f"floats ({target}): exit status {r.returncode}:\n{said}")
    finally:
        if not os.environ.get("M428_WORK") and not os.environ.get("M428_E2E_KEEP"):
            shutil.rmtree(work, ignore_errors=True)
    print(f"{c.passed} passed, {c.failed} failed")
    return 1 if c.failed else 0


if __name__ == "__main__":
    sys.exit(main())
