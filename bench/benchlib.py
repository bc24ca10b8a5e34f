"""What the benchmark scripts share: running a program while taking its wall
time, CPU time and peak memory, rounds of commands taking turns, medians and
ratios, the optimised build, an X server of their own and the machine's
description.

CPU time is user + system of the program and every process it waited for,
from the kernel's own account of the process (wait4); peak memory is its
largest resident set, taken by /usr/bin/time in runs of its own.
"""

import contextlib
import os
import shlex
import statistics
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def log(text: str) -> None:
    print(f"bench: {text}", file=sys.stderr, flush=True)


class Failed(Exception):
    """A measurement could not be made; the script ends with status 1."""


# --- running and timing ----------------------------------------------------------


@dataclass(frozen=True)
class Usage:
    wall: float  # seconds
    cpu: float  # user + system seconds


@dataclass
class Step:
    """One program run: argv with its standard input and output (paths, or
    None: no input, output discarded)."""

    argv: list
    stdin: Path = None
    stdout: Path = None
    cwd: Path = None
    env: dict = None


class _ErrBuffer:
    """A temporary file for a program's standard error, read on failure."""

    def __enter__(self):
        self.file = tempfile.TemporaryFile()
        return self

    def __exit__(self, *exc):
        self.file.close()

    def text(self) -> str:
        self.file.seek(0)
        return self.file.read()[-4000:].decode("utf-8", "replace")


def run_step(step: Step, argv: list = None) -> Usage:
    """Runs one step (argv in place of the step's own, when given) to its
    end; Failed when it exits with another status than 0 (its standard
    error in the message)."""
    argv = [str(a) for a in (argv or step.argv)]
    with contextlib.ExitStack() as files:
        stdin = files.enter_context(open(step.stdin, "rb")) if step.stdin else subprocess.DEVNULL
        stdout = (files.enter_context(open(step.stdout, "wb")) if step.stdout
                  else subprocess.DEVNULL)
        err = files.enter_context(_ErrBuffer())
        t0 = time.perf_counter()
        proc = subprocess.Popen(argv, stdin=stdin, stdout=stdout, stderr=err.file, cwd=step.cwd,
                                env=step.env)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - t0
        proc.returncode = os.waitstatus_to_exitcode(status)
        if proc.returncode != 0:
            raise Failed(f"failed (status {proc.returncode}): {shlex.join(argv)}\n{err.text()}")
    return Usage(wall, usage.ru_utime + usage.ru_stime)


@dataclass
class Command:
    """What a round runs under one name: its steps in turn, and the files to
    remove after them (a large answer must not stay on the disk). Wall and
    CPU time add up over the steps."""

    name: str
    steps: list
    remove: list = field(default_factory=list)

    def run(self) -> Usage:
        try:
            usages = [run_step(s) for s in self.steps]
        finally:
            self.clean()
        return Usage(sum(u.wall for u in usages), sum(u.cpu for u in usages))

    def peak_kb(self) -> int:
        """The largest resident set of one run, KiB: the largest step's,
        each taken by /usr/bin/time. A program started from this process
        directly would count this process's own memory in its peak (the
        memory it ran in until its exec), larger than a small run's."""
        peak = 0
        try:
            for s in self.steps:
                with tempfile.NamedTemporaryFile("r", prefix="m428-peak.") as f:
                    run_step(s, ["/usr/bin/time", "-f", "%M", "-o", f.name, *s.argv])
                    peak = max(peak, int(f.read().split()[-1]))
        finally:
            self.clean()
        return peak

    def clean(self) -> None:
        for p in self.remove:
            Path(p).unlink(missing_ok=True)


def peak_kb(command: Command, runs: int) -> float:
    """The median peak resident KiB of command over runs runs."""
    return median(command.peak_kb() for _ in range(runs))


def rounds(commands: list, n: int) -> dict:
    """Runs every command once per round, in turn, for n rounds, so that a
    slow spell of the machine falls on all of them alike. Returns name ->
    the Usage of each round, in order."""
    got = {c.name: [] for c in commands}
    for _ in range(n):
        for c in commands:
            got[c.name].append(c.run())
    return got


@contextlib.contextmanager
def pinned(cpus):
    """Runs what is started inside on the given CPUs (None: as it was): the
    process's own affinity, which every program it starts inherits."""
    if cpus is None:
        yield
        return
    before = os.sched_getaffinity(0)
    os.sched_setaffinity(0, cpus)
    try:
        yield
    finally:
        os.sched_setaffinity(0, before)


def default_cpu() -> int:
    """The CPU the yardsticks run on: the last one this process may use
    (the first ones take more of the system's interrupts)."""
    return max(os.sched_getaffinity(0))


# --- statistics ------------------------------------------------------------------


def median(values):
    values = list(values)
    if not values:
        raise Failed("no values to take the median of")
    return statistics.median(values)


def round_ratios(a, b) -> list:
    """a / b within each round (rounds where b is 0 left out)."""
    return [x / y for x, y in zip(a, b) if y > 0]


def median_ratio(a, b):
    """The median of the rounds' own ratios a / b: the two ran back to back,
    on the machine in the same state. None when no round has a ratio."""
    r = round_ratios(a, b)
    return statistics.median(r) if r else None


def fmt(value, digits: int = 2) -> str:
    return "—" if value is None else f"{value:.{digits}f}"


def mb(n_bytes) -> str:
    return fmt(n_bytes / 1e6, 1)


def verdict(value, limit) -> str:
    """'met' when value <= limit; '—' when there is no value."""
    if value is None:
        return "—"
    return "met" if value <= limit else "MISSED"


def verdict_ge(value, limit) -> str:
    if value is None:
        return "—"
    return "met" if value >= limit else "MISSED"


# --- the build -------------------------------------------------------------------


def build_dir() -> Path:
    return Path(os.environ.get("M428_BENCH_BUILD_DIR", ROOT / "build-bench"))


def jobs() -> str:
    return os.environ.get("M428_BENCH_JOBS", str(os.cpu_count() or 1))


def configure(build: Path) -> None:
    log(f"building in {build}")
    subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja",
                    "-DCMAKE_BUILD_TYPE=RelWithDebInfo"], check=True, stdout=subprocess.DEVNULL)


def targets(build: Path) -> set:
    """The names of the targets the build knows."""
    out = subprocess.run(["cmake", "--build", str(build), "--target", "help"], check=True,
                         stdout=subprocess.PIPE, text=True).stdout
    return {line.split(":")[0].strip() for line in out.splitlines() if ":" in line}


def build(build: Path, names: list) -> None:
    subprocess.run(["cmake", "--build", str(build), "-j", jobs(), "--target", *names],
                   check=True, stdout=subprocess.DEVNULL)


def setup() -> None:
    subprocess.run([str(ROOT / "scripts" / "setup.sh")], check=True)


def need_tools(*names) -> None:
    import shutil
    for t in names:
        if shutil.which(t) is None:
            raise Failed(f"{t} is missing: run scripts/setup.sh")


# --- an X server of the benchmark's own --------------------------------------------
# The scenario harness's own (tests/harness/scenario/xserver.py, and wine.py
# for bench/wine): one implementation of the display and the Wine prefix for
# the tests and the benchmarks.
sys.path.insert(0, str(ROOT / "tests" / "harness"))
from scenario.xserver import Display  # noqa: E402


@contextlib.contextmanager
def x_display(work: Path, screen: str):
    """An X server of the benchmark's own (a display number drawn at random,
    -noreset: every timed run here is the server's last client), with
    DISPLAY set in os.environ while it runs; yields the Display."""
    try:
        display = Display(work, screen)
    except AssertionError as e:
        raise Failed(str(e)) from None
    before = os.environ.get("DISPLAY")
    os.environ["DISPLAY"] = display.address
    try:
        yield display
    finally:
        display.close()
        if before is None:
            os.environ.pop("DISPLAY", None)
        else:
            os.environ["DISPLAY"] = before


# --- the machine ------------------------------------------------------------------


def cpu_model() -> str:
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            return line.split(":", 1)[1].strip()
    return "unknown processor"


def memory_gib() -> str:
    for line in Path("/proc/meminfo").read_text().splitlines():
        if line.startswith("MemTotal"):
            return f"{int(line.split()[1]) / 1048576:.1f}"
    return "?"


def first_line(argv: list) -> str:
    try:
        out = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        return out.stdout.splitlines()[0] if out.stdout else "?"
    except OSError:
        return "?"


def commit() -> str:
    """The short commit, and whether tracked files have changed beside it."""
    head = first_line(["git", "-C", str(ROOT), "rev-parse", "--short", "HEAD"])
    if head == "?":
        return "unknown"
    status = subprocess.run(["git", "-C", str(ROOT), "status", "--porcelain"],
                            stdout=subprocess.PIPE, text=True).stdout
    dirty = any(line and not line.startswith("??") for line in status.splitlines())
    return head + (" (with uncommitted changes)" if dirty else "")


def main_guard(main) -> None:
    """Runs main(): a failed measurement ends with status 1 and its reason;
    an interruption removes the scratch folders as a normal end does."""
    import signal
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    name = Path(sys.argv[0]).name
    try:
        sys.exit(main())
    except Failed as e:
        print(f"bench/{name}: {e}", file=sys.stderr)
        sys.exit(1)
    except subprocess.CalledProcessError as e:
        print(f"bench/{name}: failed: {shlex.join(map(str, e.cmd))}", file=sys.stderr)
        sys.exit(1)
    except KeyboardInterrupt:
        sys.exit(130)
