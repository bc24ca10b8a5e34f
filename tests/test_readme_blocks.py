"""The command blocks of the README and of the pages in docs/ as a reader
follows them, so that they cannot drift: every `sh` block, run as written,
each page in a fresh clone of the commit (one case per page, named by it).

  pages     README.md and every docs/*.md of the commit, except the authors'
            guides (docs/guide-*.md), whose command blocks stand for the
            reader's own tool (./my_tool) and whose code tests/examples/
            checks against examples/
  blocks    the fenced blocks marked `sh`, in the order they stand; fences of
            code (c, cpp, cmake, python, csharp, vb, bat, none) show code,
            not steps, and are not run. A fence marked bash, shell, console
            or zsh fails the case `fences`: marked sh it would be run. A `sh`
            block that must not run here starts with the visible line
              # not run by tests/test_readme_blocks.py: REASON
            REASON is printed instead, and the block is still checked: a
            program it names by a path into the repository (scripts/...,
            bench/run) must be an executable file of the commit, and any
            other path into the repository must be there.
  how       each page in a clone of its own with a home folder of its own
            (so "$HOME/.local" is the page's), its blocks one after the other
            as the reader takes them (a block may use what an earlier block
            of the same page built); each block on its own, `bash -e -o
            pipefail`, from the clone's root: any command that fails fails
            the block, also the first of `a && b` (which -e lets pass: a trap
            on DEBUG ends the block when the command before failed); python3
            on PATH a python3 that is not Debian's, as the user who reported
            the failing install had (scenario/pythons.py), and pip offline:
            no index, none of the machine's pip settings.
            CMAKE_BUILD_PARALLEL_LEVEL (4 unless set) lets `cmake --build`
            use a few cores; the commands stay as written.
  dist/     of a page that installs a wheel from dist/ holds the wheels as a
            user has them from a release: those of scripts/package-sdk.sh
            for the same commit, made by the release test
            (release_sdk_reproducible) and given as --dist; the other pages
            do not wait for them
"""
import os
import re
import shutil
import subprocess
import time
from dataclasses import dataclass
from pathlib import Path

import pytest

from scenario.plugin import REPO
from scenario.pythons import other_python

NOT_RUN = "# not run by tests/test_readme_blocks.py: "
CODE_FENCES_MARKED_WRONG = ("bash", "shell", "console", "zsh")
# A block ends as soon as a command of it failed, also the first of a && b.
STOP_ON_FAILURE = "trap 's=$?; [ \"$s\" -eq 0 ] || exit \"$s\"' DEBUG\n"


def git(*args, cwd=REPO, check=True):
    done = subprocess.run(["git", "-c", "safe.directory=*", *args], cwd=cwd, capture_output=True,
                          text=True)
    if check and done.returncode:
        raise AssertionError(f"git {' '.join(args)} failed: {done.stderr.strip()}")
    return done.stdout if done.returncode == 0 else None


@dataclass
class Block:
    page: str
    line: int  # of its opening fence
    text: str
    reason: str = None  # why it is not run; None: it is run

    @property
    def where(self):
        return f"{self.page}:{self.line}"


@dataclass
class Page:
    name: str
    blocks: list
    faults: list  # fences that would not be run, or not closed


def read_page(name, text):
    """The page's `sh` blocks, their indent taken off, and its faulty fences."""
    blocks, faults, fence, block, first = [], [], None, None, False
    for number, line in enumerate(text.split("\n"), 1):
        m = re.match(r"^([ \t]*)```(.*)$", line)
        if m:
            if fence is not None:
                fence, block = None, None
                continue
            fence = m[1]
            info = m[2].strip()
            if info in CODE_FENCES_MARKED_WRONG:
                faults.append(f"{name}:{number}: a ```{info} block: mark it sh, so that it is run "
                              "(or marked as not run)")
            if info == "sh":
                block = Block(name, number, "")
                blocks.append(block)
                first = True
            continue
        if block is not None:
            if line.startswith(fence):
                line = line[len(fence):]
            if first and line.startswith(NOT_RUN):
                block.reason = line[len(NOT_RUN):]
            first = False
            block.text += line + "\n"
    if fence is not None:
        faults.append(f"{name}: a fence is not closed")
    return Page(name, blocks, faults)


class Commit:
    """The commit under test: its pages and its files (paths and modes)."""

    def __init__(self):
        head = git("rev-parse", "--verify", "-q", "HEAD", check=False)
        self.id = head.strip() if head else None
        self.pages, self.files, self.top = [], {}, set()
        if not self.id:
            return
        for line in git("ls-tree", "-r", self.id).splitlines():
            meta, _, path = line.partition("\t")
            self.files[path] = meta.split()[0]
        names = [n for n in self.files if n == "README.md" or re.fullmatch(r"docs/.*\.md", n)]
        names = [n for n in names if not re.fullmatch(r"docs/guide-[^/]*\.md", n)]
        self.pages = [read_page(n, git("show", f"{self.id}:{n}")) for n in names]
        self.top = {p.split("/")[0] for p in self.files}

    def page(self, name):
        return next(p for p in self.pages if p.name == name)

    def exists(self, path):
        path = path.rstrip("/")
        return path in self.files or any(f.startswith(f"{path}/") for f in self.files)

    def is_program(self, path):
        return self.files.get(path) == "100755"


COMMIT = Commit()


def repo_path(word, commit):
    """The word names a file of the repository: a path whose first part is
    a top-level entry of the commit."""
    return ("/" in word and word[0] not in "/.~$-" and not re.search(r"[$*?\[\]<>=]", word)
            and word.split("/")[0] in commit.top)


def missing(block, commit):
    """What a block that is not run names and the commit does not hold: a
    word that starts a command must be a program of the repository, any
    other must be there."""
    text = re.sub(r"\\\n", " ", block.text)
    found = []
    for line in text.split("\n"):
        line = re.sub(r"^\s*#.*", "", line)
        line = re.sub(r"\s#.*", "", line)
        for sep in ("&&", "||", "|"):
            line = line.replace(sep, " ; ")
        at_command = True
        for word in line.split():
            word = re.sub(r"^[\"']", "", word)
            word = re.sub(r"[\"';]$", "", word)
            if word == ";":
                at_command = True
                continue
            if at_command and re.match(r"^[A-Za-z_].*=", word):
                continue
            if repo_path(word, commit):
                if at_command and not commit.is_program(word):
                    found.append(f"{word} is not a program of the repository")
                elif not at_command and not commit.exists(word):
                    found.append(f"{word} is not in the repository")
            at_command = False
    return found


# --- the cases ----------------------------------------------------------------------------
def page_ids():
    # Every page is a case, also one with no block yet, so that the test of
    # each page (readme_blocks_PAGE) finds its case.
    return [p.name for p in COMMIT.pages]


def needs_wheels(page):
    """The page installs a wheel from dist/: it gets the release's there."""
    return any(b.reason is None and re.search(r"dist/\S*\.whl", b.text) for b in page.blocks)


@pytest.fixture(scope="module")
def commit():
    if not COMMIT.id:
        pytest.fail(f"{REPO} is not a git checkout")
    assert COMMIT.pages and COMMIT.pages[0].name == "README.md", "the commit has no README.md"
    changed = git("status", "--porcelain", "--untracked-files=no")
    if changed.strip():
        print(f"note: the tree has uncommitted changes; the pages of the commit {COMMIT.id} "
              "are what is run")
    return COMMIT


def release_wheels(pytestconfig):
    dist = Path(pytestconfig.getoption("--dist") or "")
    found = sorted(dist.glob("*.whl")) if dist.name else []
    assert found, f"no wheels in '{dist}' (release_sdk_reproducible makes them)"
    return found


@pytest.fixture(scope="module")
def python():
    p = other_python()
    print(f"python3: {p}")
    return p


def test_fences(commit):
    """Every command block is marked sh (and run, or marked as not run)."""
    faults = [f for p in commit.pages for f in p.faults]
    assert not faults, "the pages hold command blocks that would not be run:\n" + \
        "\n".join(faults)


def test_blocks_run(commit):
    """At least one block is run: the pages' command blocks are still
    marked sh."""
    assert any(b.reason is None for p in commit.pages for b in p.blocks), \
        "no block is run: are the pages' command blocks still marked sh?"


def clone(commit, where, wheels):
    """A fresh clone of the commit, with the wheels in dist/."""
    git("clone", "-q", "--no-checkout", str(REPO), str(where))
    git("checkout", "-q", "--detach", commit.id, cwd=where)
    (where / "dist").mkdir()
    for w in wheels:
        shutil.copy(w, where / "dist" / w.name)
    return where


def reader_env(home, python):
    """The reader's shell: a home of the page's own, a python3 that is not
    Debian's first on PATH, pip offline."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("PIP_FIND_LINKS", "PIP_INDEX_URL", "PIP_EXTRA_INDEX_URL",
                        "PYTEST_DISABLE_PLUGIN_AUTOLOAD")}
    env.update(HOME=str(home), PATH=f"{Path(python).parent}:{os.environ['PATH']}",
               PIP_NO_INDEX="1", PIP_CONFIG_FILE=os.devnull)
    env.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", "4")
    return env


@pytest.mark.parametrize("name", page_ids())
def test_page(name, commit, python, case_dir, pytestconfig):
    """The page's blocks, one after the other, as written."""
    page, tree, env = commit.page(name), None, None
    wheels = release_wheels(pytestconfig) if needs_wheels(page) else []
    if not page.blocks:
        print(f"{name}: no command block")
    for n, block in enumerate(page.blocks, 1):
        if block.reason is not None:
            print(f"--- {block.where}: not run: {block.reason}")
            absent = missing(block, commit)
            assert not absent, f"the block at {block.where} names what is not there: " \
                f"{'; '.join(absent)}"
            continue
        if tree is None:
            tree = clone(commit, case_dir / "clone", wheels)
            (case_dir / "home").mkdir()
            env = reader_env(case_dir / "home", python)
        print(f"--- {block.where}:")
        print("".join(f"    {l}\n" for l in block.text.splitlines()), end="")
        script = case_dir / f"{n:02d}.sh"
        script.write_text(STOP_ON_FAILURE + block.text)
        started = time.monotonic()
        done = subprocess.run(["bash", "-e", "-o", "pipefail", str(script)], cwd=tree, env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              errors="replace")
        print("".join(f"  | {l}\n" for l in done.stdout.splitlines()[-15:]), end="")
        print(f"    ({time.monotonic() - started:.0f} s)")
        status = done.returncode
        assert status == 0, f"the block at {block.where} ended with status {status}"
