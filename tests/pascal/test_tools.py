"""The guide's two tools in Pascal (examples/pascal: mark_midpoints, the
first tool, and move_texts, the one that changes texts in place), built
with Free Pascal over bindings/pascal for Linux and for Windows (--win-arch
says which), against the C versions of the same tools (examples/c, run on
Linux, --c-examples): on the samples and a corpus (small random drawings
of every kind, the fuzz corpus, two generated drawings of 10,000 entities
in CP932 and UTF-8), each tool rewrites its own copy of every input in
place, as the CAD starts it, and must end with the C tool's exit status and
bytes. Then:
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
Linux links the library of --library; Windows runs under Wine in a fresh
Japanese prefix, every input through one batch file, against the
m428_exchange.dll of --build-win."""
import os
import shutil
import subprocess

import pytest

from scenario import batches
from scenario.plugin import REPO, require, require_wine32

TOOLS = ("mark_midpoints", "move_texts")
KOREAN = "한글 フォルダ"
SAMPLE = REPO / "samples" / "JWC_TEMP.TXT"
WINDOWS_TARGETS = {"x86_64": "x86_64-win64", "i686": "i386-win32"}


def fpc(target, out, source, units, *extra):
    out.mkdir(parents=True, exist_ok=True)
    done = subprocess.run(["bash", str(REPO / "scripts" / "fpc.sh"), target, "-O2", "-Sew",
                           f"-FE{out}", f"-FU{out}", f"-Fu{units}", *extra, str(source)],
                          capture_output=True, text=True,
                          env=dict(os.environ, M428_SKIP_SETUP="1"))
    assert done.returncode == 0, \
        f"{source.name} did not build for {target}:\n{done.stdout}{done.stderr}"


def wrong_units(work):
    """The Pascal units with TM428Circle declared as a hand-written unit might
    declare it: packed, its reserved field left out."""
    d = work / "wrong-units"
    d.mkdir()
    for f in (REPO / "bindings" / "pascal").glob("*.pas"):
        shutil.copy(f, d / f.name)
    api = d / "m428exchangeapi.pas"
    text = api.read_text(encoding="utf-8")
    right = "  TM428Circle = record\n    att: TM428Attr;\n    reserved: Int32;\n"
    assert right in text, \
        "TM428Circle is not declared as this test expects in m428exchangeapi.pas"
    api.write_text(text.replace(right, "  TM428Circle = packed record\n    att: TM428Attr;\n"),
                   encoding="utf-8")
    return d


def windows_path(p):
    return "Z:" + str(p).replace("/", "\\")


class Built:
    """The tools of one target in their folder, and how to start them."""

    def __init__(self, system, target, work, wine, libdir):
        self.linux = system == "linux"
        self.target, self.work, self.wine, self.libdir = target, work, wine, libdir
        self.exe = "" if self.linux else ".exe"
        # The programs' suffixes: -utf16 with UnicodeString texts (Linux).
        self.variants = ["", "-utf16"] if self.linux else [""]
        self.folder = work / (KOREAN if self.linux else "ツール フォルダ")

    def start(self, program, *args, cwd):
        """Runs program (a path) to its end; the CompletedProcess (bytes)."""
        if self.linux:
            return subprocess.run([str(program), *map(str, args)], cwd=str(cwd),
                                  capture_output=True)
        return self.wine.wine(windows_path(program), *args, cwd=cwd)

    def path_arg(self, p):
        return str(p) if self.linux else windows_path(p)


@pytest.fixture(scope="module", params=["linux", "windows"])
def built(request, work, win_arch):
    """The tools built for Linux (case "linux") or for the Windows of
    --win-arch (case "windows"), in their folder."""
    system = request.param
    wine, libdir = None, None
    if system == "linux":
        target = "x86_64-linux"
        libdir = request.getfixturevalue("library").parent
    else:
        target = WINDOWS_TARGETS[win_arch]
        build_win = request.getfixturevalue("build_win")
        require("wine", "wineboot", "wineserver")
        if win_arch == "i686":
            require_wine32()
        else:
            # The 64-bit build folder of the other Windows tests holds the
            # programs only; the 32-bit one has the DLL from win32_build.
            done = subprocess.run(["bash", str(REPO / "scripts" / "build-windows.sh"), "--arch",
                                   win_arch, "m428_exchange_c"], capture_output=True, text=True,
                                  env=dict(os.environ, M428_SKIP_SETUP="1",
                                           M428_BUILD_WIN_DIR=str(build_win)))
            assert done.returncode == 0, f"the DLL did not build:\n{done.stdout}{done.stderr}"
        libdir = build_win / "capi"
        assert (libdir / "m428_exchange.dll").is_file(), f"no m428_exchange.dll in {libdir}"
        wine = request.getfixturevalue("wine")
    work = work / system
    work.mkdir()
    b = Built(system, target, work, wine, libdir)
    link = [f"-Fl{libdir}", f"-k-rpath={libdir}"] if b.linux else []
    units = REPO / "bindings" / "pascal"
    for tool in TOOLS:
        fpc(target, work / "out", REPO / "examples" / "pascal" / f"{tool}.pas", units, *link)
        if b.linux:
            fpc(target, work / "out-utf16", REPO / "examples" / "pascal" / f"{tool}.pas", units,
                "-dM428_UNICODE_TEXT", *link)
    fpc(target, work / "out-wrong", REPO / "examples" / "pascal" / "mark_midpoints.pas",
        wrong_units(work), *link)
    fpc(target, work / "out", REPO / "tests" / "pascal" / "floats.pas", units, *link)

    # The tools' folder: the programs and, on Windows, the target's DLL.
    b.folder.mkdir()
    for v in b.variants:
        for tool in TOOLS:
            shutil.copy(work / f"out{v}" / f"{tool}{b.exe}", b.folder / f"{tool}{v}{b.exe}")
    shutil.copy(work / "out-wrong" / f"mark_midpoints{b.exe}", b.folder / f"wrong{b.exe}")
    shutil.copy(work / "out" / f"floats{b.exe}", b.folder / f"floats{b.exe}")
    if not b.linux:
        shutil.copy(libdir / "m428_exchange.dll", b.folder)
    return b


@pytest.fixture(scope="module")
def inputs(work, genexchange):
    assert genexchange is not None, "no --genexchange"
    found = batches.inputs(work / "inputs", genexchange)
    print(f"{len(found)} inputs")
    return found


@pytest.fixture(scope="module")
def reference(inputs, c_examples, work):
    """{tool: (folder of the C tool's answers, {file: exit status})}."""
    ref = {}
    for tool in TOOLS:
        folder = work / f"c-{tool}"
        ref[tool] = (folder, batches.run_linux(c_examples / tool, batches.copies(inputs, folder)))
    return ref


def test_answers(built, inputs, reference):
    """Each tool (and variant) on every input: the C tool's exit status and
    bytes."""
    problems = []
    for tool in TOOLS:
        ref, want = reference[tool]
        for v in built.variants:
            files = batches.copies(inputs, built.folder / "corpus" / f"{tool}{v}")
            if built.linux:
                got = batches.run_linux(built.folder / f"{tool}{v}", files)
            else:
                got = batches.run_windows(built.wine, built.folder, f"{tool}{v}{built.exe}", files)
            differ, lines = batches.differences(got, want, files, ref)
            if differ:
                problems.append(f"{tool}{v} ({built.target}) differs from the C tool on "
                                f"{len(differ)} of {len(files)} inputs:\n" + "\n".join(lines))
            else:
                print(f"{tool}{v} ({built.target}): {len(files)} inputs, the C tool's answers "
                      "and exit statuses")
    assert not problems, "\n".join(problems)


def test_japanese_folder(built, reference):
    """mark_midpoints in «한글 フォルダ»: started without FILE it answers the
    JWC_TEMP.TXT beside itself; given that file's path, the same."""
    answer = (reference["mark_midpoints"][0] / "sample-top").read_bytes()
    korean = built.folder if built.linux else built.work / KOREAN
    korean.mkdir(exist_ok=True)
    problems = []
    for v in built.variants:
        prog = korean / f"mark_midpoints{v}{built.exe}"
        if not prog.exists():
            shutil.copy(built.work / f"out{v}" / f"mark_midpoints{built.exe}", prog)
        if not built.linux:
            shutil.copy(built.libdir / "m428_exchange.dll", korean)
        beside = korean / "JWC_TEMP.TXT"
        shutil.copy(SAMPLE, beside)
        r = built.start(prog, cwd=built.work)
        if not (r.returncode == 0 and beside.read_bytes() == answer):
            problems.append(
                f"mark_midpoints{v} started without FILE in «{KOREAN}»: exit status "
                f"{r.returncode}, the file beside it is "
                f"{'' if beside.read_bytes() == answer else 'not '}the answer "
                f"({r.stderr.decode(errors='replace').strip()})")
        shutil.copy(SAMPLE, beside)
        arg = built.path_arg(beside)
        r = built.start(prog, arg, cwd=built.work)
        if not (r.returncode == 0 and beside.read_bytes() == answer):
            problems.append(f"mark_midpoints{v} given {arg}: exit status {r.returncode} "
                            f"({r.stderr.decode(errors='replace').strip()})")
    assert not problems, "\n".join(problems)


def test_packed_record(built):
    """A record declared at another size than the library's is refused at
    start, named with both sizes, and the file keeps its bytes."""
    f = built.work / "wrong.txt"
    shutil.copy(SAMPLE, f)
    r = built.start(built.folder / f"wrong{built.exe}", built.path_arg(f), cwd=built.folder)
    said = r.stderr.decode("utf-8", errors="replace")
    kept = f.read_bytes() == SAMPLE.read_bytes()
    assert r.returncode == 2 and "TM428Circle" in said and "52 bytes" in said \
        and "56 bytes" in said and kept, \
        f"the packed TM428Circle: exit status {r.returncode}, said {said.strip()!r}, " \
        f"the file {'kept' if kept else 'lost'} its bytes"
    print(f"the packed TM428Circle refused: {said.strip()}")


def test_floats(built):
    """Values that are not finite, from a host with exceptions unmasked."""
    f = built.work / "floats.txt"
    shutil.copy(SAMPLE, f)
    r = built.start(built.folder / f"floats{built.exe}", built.path_arg(f), cwd=built.folder)
    said = (r.stdout + r.stderr).decode("utf-8", errors="replace").replace("\r", "")
    assert r.returncode == 0 and "5 passed, 0 failed" in said, \
        f"floats ({built.target}): exit status {r.returncode}:\n{said}"
