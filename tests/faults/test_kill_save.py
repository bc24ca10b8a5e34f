"""line2solid killed with SIGKILL at random moments while it converts and
saves a 20 MB answer. After every kill JWC_TEMP.TXT must hold exactly the
host's bytes or exactly the whole answer, nothing else, and no file but the
exchange file may stand under its name. A temporary file left beside it by
a kill during the save is counted and reported; at the end one more run
must remove such leftovers (their process is gone).

The kill moments are spread over the program's whole run (measured first):
reading, converting, writing the temporary file and renaming it. Whatever
the moment, the exchange file must be one of the two; which of them it is
depends on the machine's speed, and is only counted. Every tenth kill comes
while the program is stopped at a step of its save by the save hook: right
after the first write into the temporary file, or right before the rename.
Those kills are certain to land in the save, however fast the machine: the
host's bytes must stay, a temporary file is left, and the next save removes
it. The folder is on /dev/shm when there is one (M428_FAULTS_DIR sets
another): a kill acts on the process, not the disk, and this keeps the runs
short."""
import os
import random
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

import pytest

from scenario import savehook
from scenario.programs import run


@pytest.fixture
def folder():
    base = os.environ.get("M428_FAULTS_DIR") or (
        "/dev/shm" if os.access("/dev/shm", os.W_OK) else tempfile.gettempdir())
    path = Path(tempfile.mkdtemp(prefix="m428-kill.", dir=base))
    yield path
    shutil.rmtree(path, ignore_errors=True)


def test_kill_save(folder, line2solid, pytestconfig):
    kills = int(pytestconfig.getoption("--kills") or 200)
    genexchange = pytestconfig.getoption("--genexchange")
    assert genexchange, "no generator of large exchange files (--genexchange)"
    savehook.library()  # the paused kills need it: fail before the long part

    # --- the host's file and the whole answer ---------------------------------------
    host = folder / "host.txt"
    run([genexchange, "--seed", 428, "--count", 420000, "-o", host], check=True,
        what="genexchange")
    ref = folder / "ref"
    ref.mkdir()
    runs = []
    for _ in range(3):
        shutil.copy(host, ref / "JWC_TEMP.TXT")
        t0 = time.monotonic()
        run([line2solid, "JWC_TEMP.TXT"], cwd=ref, check=True, what="line2solid on the generated file")
        runs.append(time.monotonic() - t0)
    answer = folder / "answer.txt"
    (ref / "JWC_TEMP.TXT").rename(answer)
    assert not os.listdir(ref), f"a complete run left files behind: {os.listdir(ref)}"
    host_bytes, answer_bytes = host.read_bytes(), answer.read_bytes()
    assert host_bytes != answer_bytes, "the answer equals the host's file"
    run_s = sorted(runs)[1]
    print(f"answer: {len(answer_bytes)} bytes; one run takes about {run_s * 1000:.0f} ms; "
          f"{kills} kills follow")
    assert len(answer_bytes) >= 20_000_000, "the answer is smaller than 20 MB"

    # --- the kills --------------------------------------------------------------------------
    d = folder / "run"
    d.mkdir()
    kept = folder / "kept"
    kept.mkdir()
    counts = {"host": 0, "answer": 0, "left": 0, "left_runs": 0, "paused": 0}
    last_left = []
    for i in range(1, kills + 1):
        shutil.copy(host, d / "JWC_TEMP.TXT")
        at = {0: "write", 5: "rename"}.get(i % 10)
        if at:
            # A kill while the program stands still in its save.
            pause = savehook.Pause(folder / "pause", at)
            proc = subprocess.Popen([line2solid, "JWC_TEMP.TXT"], cwd=d,
                                    env=dict(os.environ, **pause.env))
            pause.wait(proc, f"kill {i}: line2solid")
            moment = f"paused at {at}"
        else:
            # 0 .. 110 % of a run, so that some kills come after the program
            # ended. The sleep chooses the moment of the kill; it waits for
            # nothing.
            delay = random.uniform(0, run_s * 1.1)
            proc = subprocess.Popen([line2solid, "JWC_TEMP.TXT"], cwd=d)
            time.sleep(delay)
            moment = f"after {delay * 1000:.0f} ms"
        proc.send_signal(signal.SIGKILL)
        proc.wait()

        exchange = d / "JWC_TEMP.TXT"
        assert exchange.exists(), f"kill {i} ({moment}): JWC_TEMP.TXT is gone"
        now = exchange.read_bytes()
        if now == host_bytes:
            counts["host"] += 1
        elif now == answer_bytes:
            counts["answer"] += 1
        else:
            raise AssertionError(f"kill {i} ({moment}): JWC_TEMP.TXT ({len(now)} bytes) is "
                                 "neither the host's file nor the answer")
        others = sorted(n for n in os.listdir(d) if n != "JWC_TEMP.TXT")
        if at:
            counts["paused"] += 1
            assert now == host_bytes, f"kill {i} ({moment}): the host's bytes are gone"
            assert len(others) == 1, f"kill {i} ({moment}): no temporary file, or more than one"
            if at == "rename":
                assert (d / others[0]).read_bytes() == answer_bytes, \
                    f"kill {i} ({moment}): the temporary file is not the whole answer"
        for name in others:
            assert name.startswith(".JWC_TEMP.TXT.") and name.endswith(".tmp"), \
                f"kill {i}: unexpected file '{name}' beside the exchange file"
            # A leftover is at most a part of the answer, never more.
            assert (d / name).stat().st_size <= len(answer_bytes), \
                f"leftover {name} is larger than the answer"
        if others:
            counts["left"] += len(others)
            counts["left_runs"] += 1
            last_left = others
            # Keep the folder small; the last ones are put back below.
            for name in others:
                (d / name).replace(kept / name)
    print(f"after {kills} kills: {counts['host']} times the host's bytes, {counts['answer']} "
          f"times the whole answer")
    print(f"left-over temporary files: {counts['left']} (after {counts['left_runs']} kills "
          "during the save)")

    # --- does a later successful save remove leftovers? -----------------------------
    if last_left:
        for name in last_left:
            (kept / name).replace(d / name)
        shutil.copy(host, d / "JWC_TEMP.TXT")
        run([line2solid, "JWC_TEMP.TXT"], cwd=d, check=True, what="the run after the kills")
        assert (d / "JWC_TEMP.TXT").read_bytes() == answer_bytes, \
            "the run after the kills wrote another answer"
        remaining = sorted(n for n in os.listdir(d) if n != "JWC_TEMP.TXT")
        assert not remaining, f"the next save left earlier leftovers in place: {remaining}"
        print(f"the next save removed the earlier leftovers: {' '.join(last_left)}")
    print(f"of them {counts['paused']} kills while stopped in the save")
    assert kills < 10 or last_left, "no leftover to remove"
