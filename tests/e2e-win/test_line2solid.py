"""line2solid.exe under Wine (ANSI code page 932) against the Linux
line2solid: on every sample, every fixture and a generated corpus, both
programs must end with the same exit status and write byte-identical
answers; then the same on an exchange file in a folder whose name holds
Japanese characters and blanks, the program on a full disk, and the
picture of --view against the Linux program's."""
import shutil

import pytest

from scenario import batches, savehook
from scenario.files import BOM, assert_holds
from scenario.plugin import REPO
from scenario.programs import run

SAMPLE = REPO / "samples" / "JWC_TEMP.TXT"


@pytest.fixture(scope="module")
def exe(build_win):
    p = build_win / "cli" / "line2solid.exe"
    assert p.is_file(), f"no program at {p} (scripts/build-windows.sh builds it)"
    return p


def corpus_files(corpus, genexchange):
    """The generated corpus, with every sample and fixture, and two large
    drawings (CP932 and UTF-8) when the generator of large files is there."""
    sources = [REPO / "samples" / "JWC_TEMP.TXT", *sorted((REPO / "samples").glob("*/JWC_TEMP.TXT")),
               *sorted((REPO / "tests" / "e2e" / "fixtures").glob("*.TXT")),
               *sorted((REPO / "tests" / "fixtures").glob("*.TXT"))]
    for f in sources:
        shutil.copy(f, corpus / str(f.relative_to(REPO)).replace("/", "_"))
    if genexchange:
        for seed, name, extra in ((7, "big-cp932.TXT", []), (8, "big-utf8.TXT", ["--utf8"])):
            run([genexchange, "--seed", seed, "--count", 10000, *extra, "-o", corpus / name],
                check=True, what="genexchange")
    return sorted((p.name for p in corpus.glob("*.TXT")), key=lambda n: n.encode())


def windows_statuses(wine, corpus, files):
    """Runs line2solid.exe on every file, in batch files side by side in
    one Wine prefix (batches.run_batches); its answers land in corpus/win,
    what it and cmd said in corpus/err*.txt. Returns {file: status}."""
    (corpus / "win").mkdir()
    parts = batches.PARTS
    # The status goes first on the echo line: "name 2>>file" would redirect.
    # Command i runs in batch i % parts, which alone writes err{i % parts}.
    commands = [(f, f"line2solid.exe -o win\\{f} {f} >nul 2>>err{i % parts}.txt")
                for i, f in enumerate(files)]
    return batches.run_batches(wine, corpus, commands, parts=parts)


def shown(data):
    """An answer line by line, each line followed by its bytes beyond ASCII
    in hexadecimal, so that a difference in encoding shows; the text decoded
    as the answer is (UTF-8 with its mark, else CP932)."""
    encoding = "utf-8" if data.startswith(BOM) else "cp932"
    out = []
    for line in data.split(b"\n"):
        line = line.rstrip(b"\r")
        high = " ".join(f"{b:02X}" for b in line if b >= 0x80)
        out.append(line.decode(encoding, "replace") + (f"  [{high}]" if high else ""))
    return out


def difference(name, linux, windows):
    import difflib
    a, b = linux.read_bytes(), windows.read_bytes()
    at = [f"      {i + 1} {x:o} {y:o}" for i, (x, y) in enumerate(zip(a, b)) if x != y][:8]
    lines = [l for l in difflib.unified_diff(shown(a), shown(b), lineterm="", n=0)
             if l[:1] in "+-" and l[:3] not in ("+++", "---")][:12]
    return (f"--- {name}: the answers differ ({len(a)} bytes on Linux, {len(b)} on Windows)\n"
            "    first differing bytes (offset, Linux octal, Windows octal):\n" + "\n".join(at) +
            "\n    differing lines (- Linux, + Windows), with their bytes beyond ASCII:\n" +
            "\n".join(f"      {l}" for l in lines))


def test_corpus(wine, exe, line2solid, corpus, work, pytestconfig):
    """Both programs end with the same exit status and write the same bytes
    on every file of the corpus; a difference is reported with the
    characters concerned."""
    genexchange = pytestconfig.getoption("--genexchange")
    files = corpus_files(corpus, genexchange)
    print(f"corpus: {len(files)} files")
    shutil.copy(exe, corpus / "line2solid.exe")
    (work / "lin").mkdir()
    linux = {f: run([line2solid, "-o", work / "lin" / f, corpus / f]).returncode for f in files}
    windows = windows_statuses(wine, corpus, files)

    # cmd answers 9009 when it could not start the program at all, saying
    # that the program "is not recognised as a command". Wine fails about one
    # process start in 3,000 that way, with the program in place, the batches
    # run one after the other and nothing else writing to the folder (2 of
    # 6,720 starts in one measurement); the program never ran, and it ends
    # normally when started again. line2solid itself never ends with 9009
    # (its statuses are 0 to 3), so such a file, or one with no status, is
    # run once more on its own: a start that failed says nothing about the
    # program's answer. Every such retry is logged with what cmd said.
    retried = 0
    for f in files:
        if windows.get(f, 9009) == 9009:
            (corpus / "win" / f).unlink(missing_ok=True)
            first = windows.get(f, "none")
            windows[f] = wine.wine("line2solid.exe", "-o", f"win\\{f}", f, cwd=corpus).returncode
            said = [l for p in corpus.glob("err*.txt")
                    for l in p.read_bytes().decode("utf-8", "replace").replace("\r", "").splitlines()
                    if not l.startswith("line2solid: ")][:3]
            print(f"{f}: the program did not start in the batch (status {first}); ran it again: "
                  f"status {windows[f]}; cmd said: {' '.join(said)}")
            retried += 1
    assert retried <= 5, f"{retried} of {len(files)} program starts failed under Wine"

    problems = []
    for f in files:
        if windows.get(f) != linux[f]:
            problems.append(f"--- {f}: exit status Linux {linux[f]}, Windows {windows.get(f)}")
            continue
        a, b = work / "lin" / f, corpus / "win" / f
        if a.exists() or b.exists():
            if not (a.exists() and b.exists()):
                problems.append(f"--- {f}: an answer only on {'Linux' if a.exists() else 'Windows'}")
            elif a.read_bytes() != b.read_bytes():
                problems.append(difference(f, a, b))
    converted = sum(1 for s in linux.values() if s == 0)
    print(f"compared {len(files)} files ({converted} converted, the others refused alike)")
    assert not problems, (f"{len(problems)} of {len(files)} corpus files differ between Windows "
                          "and Linux:\n" + "\n".join(problems))
    assert len(files) >= 200, f"only {len(files)} files compared"


@pytest.mark.parametrize("how", [
    pytest.param("argument", id="jp_argument"),  # a Japanese file name as the argument
    pytest.param("default", id="jp_default"),  # JWC_TEMP.TXT in the current folder
])
def test_japanese_folder(wine, exe, line2solid, case_dir, how):
    """An exchange file in a folder whose name holds Japanese characters and
    blanks: the answer is the Linux program's."""
    jp = case_dir / "図面 データ (第2版)"
    jp.mkdir()
    expected = case_dir / "expected"
    run([line2solid, "-o", expected, SAMPLE], check=True, what="the Linux line2solid")
    if how == "argument":
        target = jp / "コピー 1.TXT"
        shutil.copy(SAMPLE, target)
        done = wine.wine(exe, "図面 データ (第2版)/コピー 1.TXT", cwd=case_dir)
    else:
        target = jp / "JWC_TEMP.TXT"
        shutil.copy(SAMPLE, target)
        done = wine.wine(exe, cwd=jp)
    assert done.returncode == 0, f"status {done.returncode}: {done.said()}"
    assert target.read_bytes() == expected.read_bytes(), f"the answer differs: {done.said()}"


def test_disk_full(wine, exe, case_dir):
    """Every write into the answer's temporary file fails as on a full disk
    (the save hook acts on Wine's own writes): the program says so naming
    the file and ends with status 3; the exchange file keeps the host's
    bytes and no temporary file stays behind."""
    shutil.copy(SAMPLE, case_dir / "JWC_TEMP.TXT")
    done = wine.wine(exe, cwd=case_dir, env=savehook.full_disk())
    said = done.said()
    assert done.returncode == 3, f"exit status {done.returncode}, expected 3: {said}"
    assert "JWC_TEMP.TXT" in said, f"the message names no file: {said}"
    assert "keeps its previous bytes" in said, f"the message does not say the file is kept: {said}"
    assert (case_dir / "JWC_TEMP.TXT").read_bytes() == SAMPLE.read_bytes(), "the exchange file changed"
    assert_holds(case_dir, "JWC_TEMP.TXT", what="the folder")
    print(f"a full disk: exit 3: {said}")


def test_view(wine, exe, line2solid, case_dir):
    """--view over the exchange file, in a folder whose name holds Japanese
    characters: the Windows program writes the answer and the picture of the
    Linux line2solid, byte for byte; a PNG picture is refused (the Windows
    program writes SVG only) before anything is read or written."""
    linux, jp = case_dir / "linux", case_dir / "図面 データ"
    for folder in (linux, jp):
        folder.mkdir()
        shutil.copy(SAMPLE, folder / "JWC_TEMP.TXT")
    run([line2solid, "--view", "絵.svg"], cwd=linux, check=True, what="the Linux line2solid")
    done = wine.wine(exe, "--view", "絵.svg", cwd=jp)
    assert done.returncode == 0, f"status {done.returncode}: {done.said()}"
    assert (jp / "JWC_TEMP.TXT").read_bytes() == (linux / "JWC_TEMP.TXT").read_bytes(), \
        "the answer differs from the Linux program's"
    assert (jp / "絵.svg").read_bytes() == (linux / "絵.svg").read_bytes(), \
        "the picture differs from the Linux program's"
    assert_holds(jp, "JWC_TEMP.TXT", "絵.svg", what="the folder")

    shutil.copy(SAMPLE, jp / "JWC_TEMP.TXT")
    refused = wine.wine(exe, "--view", "絵.png", cwd=jp)
    assert refused.returncode == 2, f"status {refused.returncode}: {refused.said()}"
    assert "SVG only" in refused.said(), f"the message does not say why: {refused.said()}"
    assert (jp / "JWC_TEMP.TXT").read_bytes() == SAMPLE.read_bytes(), "the exchange file changed"
    assert_holds(jp, "JWC_TEMP.TXT", "絵.svg", what="the folder")
