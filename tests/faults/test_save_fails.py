"""Saves of line2solid that fail: each must leave the host's bytes in place
(or create nothing), say so on standard error naming the file, exit with a
non-zero status and leave no temporary file behind."""
import os
import resource
import shutil
import subprocess

import pytest

from scenario.files import assert_holds
from scenario.programs import run


@pytest.fixture(scope="module")
def host(work):
    """A host's file of about 1 MB (its answer is larger): 40,000 lines with
    a header of attribute records."""
    path = work / "host.txt"
    path.write_bytes(b"lg1 2\r\nly2 1\r\nlc3\r\nlt2\r\nlw1\r\n" +
                     b"".join(b"%d 0 %d 100.123456789\r\n" % (i, i) for i in range(40000)))
    return path


def expect_failure(done, status, *words):
    err = done.stderr.decode("utf-8", "replace")
    assert done.returncode == status, f"exit status {done.returncode}, expected {status} (stderr: {err})"
    for w in words:
        assert w in err, f"the message lacks '{w}': {err}"
    assert not done.stdout, f"something on standard output: {done.stdout!r}"
    print(f"exit {done.returncode}: {err.strip()}")


def test_file_size_limit(case_dir, host, line2solid):
    """`ulimit -f` below the answer's size: the host's file can be read but
    the answer not written; line2solid ignores SIGXFSZ, so the write fails."""
    shutil.copy(host, case_dir / "JWC_TEMP.TXT")
    size = host.stat().st_size

    def limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (size // 1024 * 1024, size // 1024 * 1024))
    done = subprocess.run([line2solid, "JWC_TEMP.TXT"], cwd=case_dir, capture_output=True,
                          preexec_fn=limit)
    expect_failure(done, 3, "JWC_TEMP.TXT", "keeps its previous bytes")
    assert (case_dir / "JWC_TEMP.TXT").read_bytes() == host.read_bytes(), "the exchange file changed"
    assert_holds(case_dir, "JWC_TEMP.TXT", what="the folder")


@pytest.mark.parametrize("args, status, words, kept", [
    # -o into a folder that does not exist
    pytest.param(["-o", "missing/JWC_TEMP.TXT", "JWC_TEMP.TXT"], 3,
                 ["missing/JWC_TEMP.TXT", "Nothing was written"], ["JWC_TEMP.TXT"],
                 id="no_out_folder"),
    # FILE in a folder that does not exist
    pytest.param(["missing/JWC_TEMP.TXT"], 2, ["missing/JWC_TEMP.TXT", "Nothing was written"], [],
                 id="no_in_folder"),
    # -o naming a folder
    pytest.param(["-o", "sub", "JWC_TEMP.TXT"], 3, ["sub"], ["JWC_TEMP.TXT", "sub"],
                 id="out_is_folder"),
])
def test_bad_target(case_dir, host, line2solid, args, status, words, kept):
    if "JWC_TEMP.TXT" in kept:
        shutil.copy(host, case_dir / "JWC_TEMP.TXT")
    if "sub" in kept:
        (case_dir / "sub").mkdir()
    done = run([line2solid, *args], cwd=case_dir)
    expect_failure(done, status, *words)
    if "JWC_TEMP.TXT" in kept:
        assert (case_dir / "JWC_TEMP.TXT").read_bytes() == host.read_bytes(), "the input changed"
    if "sub" in kept:
        assert not os.listdir(case_dir / "sub"), "the folder was touched"
    assert_holds(case_dir, *kept, what="the folder")


def test_readonly_folder(case_dir, host, line2solid, work):
    """The exchange file's folder is not writable, for an ordinary user (as
    root: nobody's ids, without any capability that would ignore the
    mode)."""
    as_user = []
    if os.getuid() == 0:
        if shutil.which("setpriv") is None:
            pytest.skip("no way to run as an ordinary user")
        as_user = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                   "--inh-caps=-all", "--bounding-set=-all"]
    shutil.copy(host, case_dir / "JWC_TEMP.TXT")
    (case_dir / "JWC_TEMP.TXT").chmod(0o644)
    # The program itself must be reachable for that user.
    program = work / "line2solid"
    shutil.copy(line2solid, program)
    program.chmod(0o755)
    case_dir.chmod(0o555)
    try:
        done = run([*as_user, program, "JWC_TEMP.TXT"], cwd=case_dir)
    finally:
        case_dir.chmod(0o755)
    expect_failure(done, 3, "JWC_TEMP.TXT", "keeps its previous bytes")
    assert (case_dir / "JWC_TEMP.TXT").read_bytes() == host.read_bytes(), "the exchange file changed"
    assert_holds(case_dir, "JWC_TEMP.TXT", what="the folder")


def test_disk_full(case_dir, host, line2solid):
    """A file system with room for the host's file and half the answer."""
    size_k = host.stat().st_size * 3 // 2 // 1024 + 8
    if os.getuid() != 0 or subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size_k}k", "tmpfs",
                                           str(case_dir)], capture_output=True).returncode:
        pytest.skip("cannot mount a small file system here")
    try:
        shutil.copy(host, case_dir / "JWC_TEMP.TXT")
        done = run([line2solid, "JWC_TEMP.TXT"], cwd=case_dir)
        expect_failure(done, 3, "JWC_TEMP.TXT", "keeps its previous bytes")
        assert (case_dir / "JWC_TEMP.TXT").read_bytes() == host.read_bytes(), \
            "the exchange file changed"
        assert_holds(case_dir, "JWC_TEMP.TXT", what="the folder")
    finally:
        subprocess.run(["umount", str(case_dir)])
