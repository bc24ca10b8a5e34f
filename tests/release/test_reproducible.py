"""A release is reproducible: its packaging script (scripts/package-windows.sh
or scripts/package-sdk.sh) run in two fresh clones of the same commit, in
two folders of different names and depths, both at once, leaves in dist/ the same files
with the same bytes. On success those files are copied for the tests that
try them: the Windows zip into --zip, the SDK zip and the wheels into
--dist (each folder emptied of its files first)."""
import hashlib
import os
import re
import shutil
import subprocess
from pathlib import Path

import pytest

from scenario.files import names
from scenario.plugin import REPO, require

# Two folders whose paths differ in name and length, so that a path left in
# a program changes its bytes.
FOLDERS = ("a/m428", "second build folder/deeper/m428")


def git(*args, **kw):
    # The checkout may belong to another user (a CI runner's): read it anyway.
    return subprocess.run(["git", "-c", "safe.directory=*", *map(str, args)],
                          capture_output=True, text=True, **kw)


def listing(archive):
    return subprocess.run(["unzip", "-lv", str(archive)], capture_output=True,
                          text=True).stdout


@pytest.mark.parametrize("script, option", [
    pytest.param("scripts/package-windows.sh", "--zip", id="package-windows"),
    pytest.param("scripts/package-sdk.sh", "--dist", id="package-sdk"),
])
def test_reproducible(script, option, work, pytestconfig):
    require("git")
    if git("-C", REPO, "rev-parse", "--verify", "-q", "HEAD").returncode:
        pytest.skip(f"{REPO} is not a git checkout: nothing to clone")
    require("x86_64-w64-mingw32-g++-posix", "zip")
    value = pytestconfig.getoption(option)
    assert value, f"no {option}: where the packages go for the tests that try them"
    out = Path(value)
    commit = git("-C", REPO, "rev-parse", "HEAD", check=True).stdout.strip()
    if git("-C", REPO, "status", "--porcelain", "--untracked-files=no").stdout.strip():
        print(f"note: the tree has uncommitted changes; the commit {commit} is what is packaged")

    # Both clones are packaged at once: much of each script is serial steps
    # (configure, link, zip, wheel), so two side by side take little more
    # wall time than one.
    runs = []
    for n, folder in enumerate(FOLDERS, 1):
        d = work / Path(script).stem / folder
        d.parent.mkdir(parents=True)
        git("clone", "-q", "--no-checkout", REPO, d, check=True)
        git("-C", d, "checkout", "-q", "--detach", commit, check=True)
        log = work / f"{Path(script).stem}-{n}.log"
        with open(log, "wb") as sink:
            started = subprocess.Popen(
                [str(d / script)], cwd=d, stdout=sink, stderr=subprocess.STDOUT,
                env=dict(os.environ, M428_SKIP_SETUP="1"))
        runs.append((n, d, log, started))
    dists = []
    for n, d, log, started in runs:
        status = started.wait()
        said = log.read_bytes().decode("utf-8", "replace")
        assert status == 0, f"{script} failed in {d}:\n{said[-6000:]}"
        dist = d / "dist"
        assert dist.is_dir() and names(dist), f"{script} left nothing in {dist}"
        for line in said.splitlines():
            m = re.match(r"^[a-z-]*: .*/([^/]*: [0-9]* bytes.*)", line)
            if m:
                print(f"[run {n}] {m[1]}")
        dists.append(dist)

    first, second = dists
    assert names(first) == names(second), \
        f"the two runs left different files: {names(first)} / {names(second)}"
    for f in names(first):
        a, b = first / f, second / f
        if a.read_bytes() != b.read_bytes():
            shown = ""
            if f.endswith((".zip", ".whl")):
                shown = f"\n--- first:\n{listing(a)}\n--- second:\n{listing(b)}"
            raise AssertionError(f"the two runs made different {f}{shown}")

    out.mkdir(parents=True, exist_ok=True)
    for old in out.iterdir():
        if old.is_file() and not old.is_symlink():
            old.unlink()
    for f in names(first):
        shutil.copy(first / f, out / f)
        print(f"ok: {f} identical in both folders, sha256 "
              f"{hashlib.sha256((first / f).read_bytes()).hexdigest()}")
