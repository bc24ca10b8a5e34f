"""The benchmark scripts' own tests: what they report must be what the
programs did, a missing yardstick must be told rather than break the report,
and the guard of byte-identical answers must see a difference.

Run by ctest (bench_scripts), which names the programs in M428_LINE2SOLID,
M428_GENEXCHANGE, M428_READBENCH and M428_VIEW.
"""

import dataclasses
import importlib.machinery
import importlib.util
import os
import resource
import subprocess
import sys
from pathlib import Path

import pytest

BENCH = Path(__file__).resolve().parent
sys.dont_write_bytecode = True
sys.path.insert(0, str(BENCH))
import benchlib  # noqa: E402


def load(name: str):
    """A script of bench/ (no .py in its name) as a module."""
    loader = importlib.machinery.SourceFileLoader(name.replace("-", "_"), str(BENCH / name))
    spec = importlib.util.spec_from_loader(loader.name, loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


bench_run = load("run")
python_bulk = load("python-bulk")


def program(variable: str) -> Path:
    value = os.environ.get(variable)
    if not value:
        pytest.skip(f"{variable} names no program (ctest sets it)")
    return Path(value)


@pytest.fixture(scope="module")
def drawing(tmp_path_factory) -> Path:
    f = tmp_path_factory.mktemp("drawing") / "in.txt"
    subprocess.run([str(program("M428_GENEXCHANGE")), "--seed", "428", "--count", "2000", "-o",
                    str(f)], check=True, stdout=subprocess.DEVNULL)
    return f


def stand_in_floor(folder: Path) -> Path:
    """A floor program's stand-in: it copies IN to OUT."""
    p = folder / "floor-stand-in"
    p.write_text('#!/bin/sh\nexec cp "$1" "$2"\n')
    p.chmod(0o755)
    return p


def yard(drawing: Path, work: Path, floor=None, baseline=None, name="mix"):
    p = bench_run.Programs(program("M428_LINE2SOLID"), program("M428_GENEXCHANGE"), work,
                           floor=floor, baseline=baseline)
    y, _ = bench_run.measure_yard(p, program("M428_READBENCH"), name, drawing, 2000, 3, 2,
                                  {benchlib.default_cpu()}, work)
    return y


def test_a_small_programs_peak_is_its_own_not_the_benchmarks(tmp_path):
    # A program started from the benchmark counted the benchmark's own
    # memory in its peak until its exec: the bundled sample's run showed
    # the interpreter's 15 MB or so.
    sample = BENCH.parent / "samples" / "JWC_TEMP.TXT"
    cmd = bench_run.line2solid("sample", program("M428_LINE2SOLID"), sample, tmp_path / "out.txt")
    ours = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    assert cmd.peak_kb() < ours
    assert not (tmp_path / "out.txt").exists(), "the answer is removed after the run"


def test_the_yardsticks_with_a_stand_in_floor_and_a_baseline(drawing, tmp_path):
    l2s = program("M428_LINE2SOLID")
    y = yard(drawing, tmp_path, floor=stand_in_floor(tmp_path), baseline=l2s)
    assert set(y.runs) == {"line2solid", "floor", "iconv", "baseline"}
    assert all(len(u) == 3 for u in y.runs.values())
    assert y.same_answer is True
    assert y.held.counts["text"] > 0 and y.held.record_bytes["text"] > 0
    r = bench_run.Results(3, {0}, yards=[y], baseline=l2s)
    table = "\n".join(bench_run.yard_section(r))
    row = next(line for line in table.splitlines() if line.startswith("| default mix | 2000 |"))
    cells = [c.strip() for c in row.split("|")[1:-1]]
    floor_ratio = float(cells[6])
    assert floor_ratio == round(y.ratio("line2solid", "floor"), 2) and floor_ratio > 0
    assert "### Before and after" in table
    targets = "\n".join(bench_run.yard_targets(r))
    assert "floor program (aim 1.2 ×) | " + f"{floor_ratio:.2f} ×" in targets


def test_without_a_floor_program_its_columns_say_so(drawing, tmp_path):
    y = yard(drawing, tmp_path)
    assert "floor" not in y.runs
    note = "this tree has no exchange_floor target (bench/CMakeLists.txt)"
    r = bench_run.Results(3, {0}, yards=[y], floor_note=note)
    table = bench_run.yard_section(r)
    assert f"No floor program: {note}." in table
    row = next(line for line in table if line.startswith("| default mix |"))
    assert [c.strip() for c in row.split("|")[1:-1]][4] == "—"
    floor_target = next(line for line in bench_run.yard_targets(r) if "floor program" in line)
    assert floor_target.endswith(f"| — ({note}) | — |")


def test_the_record_bound_of_a_short_text_file(drawing, tmp_path):
    y = yard(drawing, tmp_path, name="shorttexts")
    texts, size = y.held.counts["text"], y.held.record_bytes["text"]
    assert y.bound() == texts * size + 1.5 * drawing.stat().st_size
    row = bench_run.yard_targets(bench_run.Results(3, {0}, yards=[y]))[0]
    assert "records held + 1.5 × file size" in row and "× the bound" in row


def test_each_mix_is_judged_against_its_own_targets(drawing, tmp_path):
    measured = yard(drawing, tmp_path, floor=stand_in_floor(tmp_path))
    wanted = {
        "mix": ["line2solid CPU ≤ 1.5 × the floor program", "peak memory ≤ 2.5 × file size"],
        "lines": ["line2solid CPU ≤ 1.5 × the floor program", "peak memory ≤ 2.5 × file size"],
        "texts": ["line2solid CPU ≤ 1.5 × the iconv round trip", "peak memory ≤ 4 × file size"],
        "shorttexts": ["peak memory ≤ the records held + 1.5 × file size"],
        "dims": ["peak memory ≤ the records held + 1.5 × file size"],
    }
    for name, targets in wanted.items():
        y = dataclasses.replace(measured, name=name)
        rows = bench_run.yard_targets(bench_run.Results(3, {0}, yards=[y]))
        assert len(rows) == len(targets), name
        for row, what in zip(rows, targets):
            assert what in row, (name, row)
            assert row.endswith("| met |") or row.endswith("| MISSED |"), (name, row)


def test_python_bulk_replaces_its_own_section_and_keeps_the_rest(tmp_path):
    out = tmp_path / "results.md"
    out.write_text("# Benchmark results\n\n| a | b |\n")

    def section(figure):
        return f"{python_bulk.BEGIN}\n## Reading\n\n| {figure} |\n{python_bulk.END}"

    python_bulk.put_section(out, section(1))
    python_bulk.put_section(out, section(2))
    assert out.read_text() == f"# Benchmark results\n\n| a | b |\n\n{section(2)}\n"
    out.write_text(f"# Benchmark results\n\n{section(3)}\n\n## After it\n")
    python_bulk.put_section(out, section(4))
    assert out.read_text() == f"# Benchmark results\n\n{section(4)}\n\n## After it\n"


def compare_answers(*args) -> subprocess.CompletedProcess:
    return subprocess.run([str(BENCH / "compare-answers"), "--quick", *map(str, args),
                           str(program("M428_GENEXCHANGE"))], stdout=subprocess.PIPE, text=True)


def test_compare_answers_sees_one_byte_more_in_one_answer(tmp_path):
    l2s = program("M428_LINE2SOLID")
    assert compare_answers(l2s, l2s).returncode == 0
    # line2solid, but one answer gets a byte more.
    candidate = tmp_path / "candidate"
    candidate.write_text(f'#!/bin/sh\n"{l2s}" "$@"; s=$?\n'
                         'case "$*" in *rnd-cp932-007*) printf x >> "$2";; esac\nexit $s\n')
    candidate.chmod(0o755)
    done = compare_answers(l2s, candidate)
    assert done.returncode == 1
    assert done.stdout.splitlines()[0].startswith("DIFFER small-rnd-cp932-007.txt:")
    assert "answers differ on 1 of" in done.stdout


def test_the_viewer_is_measured_beside_line2solid_and_judged(drawing, tmp_path):
    # The viewer's rows read the end-to-end table's files by their names:
    # the small drawing stands in for both sizes.
    for n in bench_run.SIZES[1:]:
        (tmp_path / f"in-{n}.txt").write_bytes(drawing.read_bytes())
    p = bench_run.Programs(program("M428_LINE2SOLID"), program("M428_GENEXCHANGE"), tmp_path,
                           view=program("M428_VIEW"))
    r = bench_run.Results(5, {benchlib.default_cpu()})
    bench_run.viewer(p, r, tmp_path)
    assert sorted(r.view) == list(bench_run.SIZES[1:])
    for v in r.view.values():
        assert v["cpu"] > 0 and v["l2s_cpu"] > 0 and v["kb"] > 0 and v["svg"] > 0
    assert not (tmp_path / "view.svg").exists(), "the picture is removed once measured"
    table = "\n".join(bench_run.view_section(r))
    assert "| 1000000 |" in table and "| 100000 |" in table
