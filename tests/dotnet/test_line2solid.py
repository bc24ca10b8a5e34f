"""The C# example LineToSolid.exe gives line2solid's answers and exit
statuses, byte for byte, on the samples, the fuzz corpus, 400 small random
drawings and generated ones of 10,000 entities (bench/compare-answers
--quick)."""
import sys

from scenario.plugin import REPO
from scenario.programs import run


def test_answers(mono, library, line2solid, genexchange, work):
    assert genexchange, "no genexchange (--genexchange): the generated drawings need it"
    folder = mono.folder(work / "run", library)
    wrapper = work / "LineToSolid"
    wrapper.write_text(f'#!/bin/sh\nexec mono "{folder / "LineToSolid.exe"}" "$@"\n')
    wrapper.chmod(0o755)
    done = run([sys.executable, REPO / "bench" / "compare-answers", "--quick", line2solid,
                wrapper, genexchange])
    print((done.stdout + done.stderr).decode("utf-8", "replace"))
    status = done.returncode
    assert status == 0, f"LineToSolid.exe answered otherwise than line2solid (status {status})"
