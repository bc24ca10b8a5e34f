"""The examples of the authors' guides, the same tool in C, C# and Python,
give the same answers and exit statuses: each runs on its own copy of every
input, as the host starts a tool (the exchange file rewritten in place), and
the copies must end byte-identical. Started without FILE, as the CAD starts
it, a tool answers the JWC_TEMP.TXT beside itself."""
import os
import shutil

import pytest

from scenario.plugin import REPO
from scenario.programs import run

DEBIAN_PYTHON = "/usr/bin/python3"
SAMPLE = REPO / "samples" / "JWC_TEMP.TXT"
LANGUAGES = ("c", "cs", "py")
# The tools: their C, C# and Python names. Each takes FILE as its argument.
TOOLS = {"mark_midpoints": ("mark_midpoints", "MarkMidpoints", "mark_midpoints.py"),
         "move_texts": ("move_texts", "MoveTexts", "move_texts.py")}
# The inputs, with the exit status each tool must give on them: 0 when it
# answers (the file then changes), else the file must keep its bytes.
INPUTS = {"sample": ("samples/JWC_TEMP.TXT", {"mark_midpoints": 0, "move_texts": 0}),
          "utf8": ("samples/utf8/JWC_TEMP.TXT", {"mark_midpoints": 0, "move_texts": 0}),
          "no_lines": ("samples/no_lines/JWC_TEMP.TXT", {"mark_midpoints": 1, "move_texts": 0}),
          "missing": (None, {"mark_midpoints": 2, "move_texts": 2})}


class Tools:
    """Each tool in each language, started as a process."""

    def __init__(self, mono, library, c_examples, work):
        self.c_examples = c_examples
        self.dotnet = mono.folder(work / "dotnet", library)
        for _, cs, _ in TOOLS.values():
            mono.compile(self.dotnet / f"{cs}.exe", REPO / "examples" / "dotnet" / f"{cs}.cs")
        self.py_env = dict(os.environ, PYTHONPATH=str(REPO / "python"),
                           M428_EXCHANGE_LIBRARY=str(library))

    def run(self, tool, lang, *args, cwd=None, folder=None):
        """The tool's exit status; `folder`: where its program is, when not
        where it was built."""
        c, cs, py = TOOLS[tool]
        env = None
        if lang == "c":
            argv = [(folder or self.c_examples) / c]
        elif lang == "cs":
            argv = ["mono", (folder or self.dotnet) / f"{cs}.exe"]
        else:
            argv, env = [DEBIAN_PYTHON, (folder or REPO / "examples" / "python") / py], self.py_env
        return run([*argv, *args], cwd=cwd, env=env).returncode


@pytest.fixture(scope="module")
def tools(mono, library, c_examples, work):
    if not os.access(DEBIAN_PYTHON, os.X_OK):
        pytest.skip(f"no {DEBIAN_PYTHON} (scripts/setup.sh installs it)")
    return Tools(mono, library, c_examples, work)


@pytest.mark.parametrize("given", [pytest.param(i, id=i) for i in INPUTS])
@pytest.mark.parametrize("tool", [pytest.param(t, id=t) for t in TOOLS])
def test_same_answers(tool, given, tools, case_dir):
    source, statuses = INPUTS[given]
    want = statuses[tool]
    answers = {}
    for lang in LANGUAGES:
        f = case_dir / f"{lang}.txt"
        if source:
            shutil.copy(REPO / source, f)
        status = tools.run(tool, lang, f)
        assert status == want, f"{tool} ({lang}) on {source}: exit status {status}, expected {want}"
        if not source:
            continue
        answers[lang] = f.read_bytes()
        unchanged = answers[lang] == (REPO / source).read_bytes()
        if status == 0:
            assert not unchanged, f"{tool} ({lang}) on {source}: the file did not change"
        else:
            assert unchanged, \
                f"{tool} ({lang}) on {source}: the file changed, though nothing was to be written"
    for lang in answers:
        same = answers[lang] == answers["c"]
        assert same, f"{tool} on {source}: the {lang} answer differs from the C one"


@pytest.mark.parametrize("lang", [pytest.param(l, id=f"beside_{l}") for l in LANGUAGES])
def test_beside(lang, tools, c_examples, case_dir):
    """mark_midpoints started without FILE from another folder answers the
    JWC_TEMP.TXT beside itself (in a folder with a Japanese name, which must
    reach the library in UTF-8)."""
    reference = case_dir / "reference.txt"
    shutil.copy(SAMPLE, reference)
    assert tools.run("mark_midpoints", "c", reference) == 0, "the C example failed"
    folder = case_dir / f"ツール {lang}"
    folder.mkdir()
    shutil.copy(SAMPLE, folder / "JWC_TEMP.TXT")
    if lang == "c":
        shutil.copy(c_examples / "mark_midpoints", folder)
    elif lang == "cs":
        for f in tools.dotnet.iterdir():
            shutil.copy(f, folder / f.name)
    else:
        shutil.copy(REPO / "examples" / "python" / "mark_midpoints.py", folder)
    status = tools.run("mark_midpoints", lang, cwd=case_dir, folder=folder)
    assert status == 0, f"mark_midpoints ({lang}) without FILE: exit status {status}"
    answered = (folder / "JWC_TEMP.TXT").read_bytes() == reference.read_bytes()
    assert answered, f"mark_midpoints ({lang}) without FILE: the file beside it is not the answer"
