"""The line-to-solid conversion written in Python over the package gives
answers byte-identical to the line2solid program, with the same exit
status, on the samples, the fixtures and a generated corpus (random CP932,
UTF-8 and UTF-16 drawings, the CP932 characters tables disagree on, bytes
that do not decode, and two generated drawings of 10,000 entities)."""

import os
import subprocess
import sys
from pathlib import Path

import pytest

from m428.line2solid import main as python_line2solid


@pytest.fixture(scope="module")
def corpus(repo, genexchange, tmp_path_factory) -> list:
    out = tmp_path_factory.mktemp("corpus")
    subprocess.run([sys.executable, str(repo / "bench" / "gencorpus.py"), str(out), "240"],
                   check=True, stdout=subprocess.DEVNULL)
    for f in [repo / "samples" / "JWC_TEMP.TXT", *sorted(repo.glob("samples/*/JWC_TEMP.TXT")),
              *sorted(repo.glob("tests/e2e/fixtures/*.TXT"))]:
        rel = f.relative_to(repo)
        (out / "_".join(rel.parts)).write_bytes(f.read_bytes())
    if genexchange:
        for seed, extra in ((7, []), (8, ["--utf8"])):
            subprocess.run([str(genexchange), "--seed", str(seed), "--count", "10000", *extra,
                            "-o", str(out / f"big-{seed}.TXT")], check=True,
                           stdout=subprocess.DEVNULL)
    return sorted(out.glob("*.TXT"))


def test_python_line2solid_matches_the_program(corpus, line2solid, tmp_path, capsys):
    assert len(corpus) >= 240
    differ = []
    converted = 0
    for f in corpus:
        want, got = tmp_path / ("c-" + f.name), tmp_path / ("p-" + f.name)
        status = subprocess.run([str(line2solid), "-o", str(want), str(f)],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
        py_status = python_line2solid(["-o", str(got), str(f)])
        if py_status != status:
            differ.append(f"{f.name}: exit status {py_status}, line2solid {status}")
        elif want.exists() != got.exists() or (
                want.exists() and want.read_bytes() != got.read_bytes()):
            differ.append(f"{f.name}: the answers differ")
        converted += status == 0
    capsys.readouterr()
    assert not differ, "\n".join(differ)
    assert converted >= 200
