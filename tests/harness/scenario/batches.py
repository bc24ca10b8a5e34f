"""One program run on many exchange files, each rewritten in place as the
CAD starts a tool: on Linux several at a time, under Wine through a few
batch files side by side; and the inputs such comparisons share."""
import os
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

from . import layout

REPO = layout.REPO


def inputs(folder, genexchange):
    """Every input, (name, path), in name order: the samples, two generated
    drawings of 10,000 entities (CP932 and UTF-8), small random drawings of
    every kind (bench/gencorpus.py, 200) and the fuzz corpus."""
    folder.mkdir()
    found = []
    for p in sorted((REPO / "samples").rglob("JWC_TEMP.TXT")):
        name = "sample-" + "-".join(p.relative_to(REPO / "samples").parts[:-1] or ["top"])
        found.append((name, p))
    for seed, utf8 in ((1, False), (2, True)):
        p = folder / f"gen-{seed}.txt"
        subprocess.run([str(genexchange), "--seed", str(seed), "--count", "10000",
                        *(["--utf8"] if utf8 else []), "-o", str(p)],
                       check=True, stdout=subprocess.DEVNULL)
        found.append((p.stem, p))
    done = subprocess.run([sys.executable, str(REPO / "bench" / "gencorpus.py"),
                           str(folder / "small"), "200"], capture_output=True, text=True)
    assert done.returncode == 0, f"bench/gencorpus.py failed: {done.stderr}"
    found += [(f"small-{p.stem}", p) for p in sorted((folder / "small").iterdir())]
    fuzz = sorted(p for p in (REPO / "fuzz" / "corpus").rglob("*") if p.is_file())
    found += [(f"fuzz-{i}", p) for i, p in enumerate(fuzz, 1)]
    return sorted(found)


def copies(inputs, folder):
    """A copy of every input in folder, under its name; their paths."""
    folder.mkdir(parents=True)
    for name, source in inputs:
        shutil.copy(source, folder / name)
    return [folder / name for name, _ in inputs]


def run_linux(program, files, env=None):
    """{file: exit status}, each file rewritten in place by program."""
    def one(f):
        return subprocess.run([str(program), str(f)], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, env=env).returncode
    with ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
        return dict(zip(files, pool.map(one, files)))


# Batch files run side by side under Wine: a program start costs Wine a good
# part of a second, and a corpus is hundreds of starts.
PARTS = max(1, min(4, os.cpu_count() or 1))


def run_batches(wine, folder, commands, parts=PARTS, work=None):
    """Runs commands (a list of (key, command line), ASCII, relative to
    folder) under Wine in `parts` batch files side by side in one prefix;
    {key: exit status} of those whose status was written. Batch part p
    is run{p}.bat, its statuses codes{p}.txt; its Wine output goes to
    work/batch{p}.log (work: folder's parent unless given)."""
    work = folder.parent if work is None else work
    slices = [commands[p::parts] for p in range(parts) if commands[p::parts]]
    for p, part in enumerate(slices):
        lines = ["@echo off"]
        for i, (_, command) in enumerate(part):
            # The status first: a digit just before ">>" would name a stream.
            lines += [command, f"echo %ERRORLEVEL% n{i}>>codes{p}.txt"]
        (folder / f"run{p}.bat").write_bytes(("\r\n".join(lines) + "\r\n").encode("ascii"))
        (folder / f"codes{p}.txt").unlink(missing_ok=True)
    running = [wine.start(["cmd", "/c", f"run{p}.bat"], cwd=folder, log=work / f"batch{p}.log")
               for p in range(len(slices))]
    for program in running:
        program.wait_end()
    codes = {}
    for p, part in enumerate(slices):
        f = folder / f"codes{p}.txt"
        for row in (f.read_text().splitlines() if f.exists() else []):
            code, i = row.split()
            codes[part[int(i[1:])][0]] = int(code)
    return codes


def windows_name(f, folder):
    """f relative to folder, as a Windows path."""
    return str(f.relative_to(folder)).replace("/", "\\")


def run_windows(wine, folder, exe, files):
    """{file: exit status}: exe (in folder) run under Wine on every file by
    batch files in folder (run_batches), the files named relative to it so
    that the batch files are ASCII."""
    # ".\" first: Wine's cmd takes "move_texts.exe" for its own command move.
    commands = [(f, f'.\\{exe} "{windows_name(f, folder)}" >nul 2>nul') for f in files]
    codes = run_batches(wine, folder, commands)
    # 9009: cmd could not start the program (Wine now and then fails a
    # process start: twice in some 2,400 here). It never ran and the file is
    # as it was: started once more, and said.
    for f, code in codes.items():
        if code == 9009:
            print(f"  note: {exe} did not start on {f.name}; started again")
            codes[f] = wine.wine(exe, windows_name(f, folder), cwd=folder).returncode
    return codes


def differences(got, want, files, reference):
    """The names of the files on which a run differs from the reference run
    (another status, or other bytes than the same name in reference), and
    a line for each of the first ten."""
    differ = [f.name for f in files
              if got.get(f) != want[reference / f.name]
              or f.read_bytes() != (reference / f.name).read_bytes()]
    lines = []
    for f in files:
        if f.name in differ[:10]:
            same = f.read_bytes() == (reference / f.name).read_bytes()
            lines.append(f"  {f.name}: exit status {got.get(f)}, the reference's "
                         f"{want[reference / f.name]}; same bytes: {same}")
    return differ, lines
