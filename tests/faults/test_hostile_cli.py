"""Hostile exchange files end to end through line2solid. For each row: the
exit status, a word of the message, and for an answer: check_answer says
every entity the tool held came back (no writer rule aside), and the number
of entity records in the answer is the number the row states, so that an
entity lost while reading is caught too. A file that is not answered must
keep its bytes.

Entities of the host's file that no answer carries, by rule:
  - all of them when the file does not decode or holds a NUL (nothing is
    written: the host never writes a NUL, so the file is damaged);
  - the bare line after "msg" when no "cs" completes the dimension;
  - blocks, and degenerate entities (zero length, radius or direction,
    blank text, coinciding corners).
"""
import os
import re
from pathlib import Path

import pytest

from scenario.files import BOM
from scenario.plugin import REPO
from scenario.programs import run
from scenario.waits import LIMIT

MB = 1 << 20


def utf16(text):
    return b"\xff\xfe" + text.encode("utf-16-le")


HOSTILE = [
    # name, the file (or what makes it, for the large ones), exit status,
    # entity records in the answer (None when nothing is written), a word of
    # the message
    ("invalid_cp932", b"0 0 1 0\r\n\x81\x20\r\n", 2, None, "CP932"),
    ("invalid_utf8", BOM + b"0 0 1 0\r\n\xc3\x28\r\n", 2, None, "UTF-8"),
    ("utf16_odd_length", utf16("0 0 1 0\r\n") + b"x", 2, None, "odd"),
    ("lone_surrogate", b"\xff\xfe0\x00 \x000\x00 \x001\x00 \x00\x00\xd8\r\x00\n\x00", 2, None,
     "surrogate"),
    ("nul_in_the_middle", b"0 0 1 0\r\n\x000 0 2 0\r\n0 0 3 0\r\n", 2, None, "NUL at byte offset 9"),
    ("line_of_50mb", lambda: b'lc3\r\nch 0 0 1 0 "' + b"a" * (50 * MB) + b"\r\n0 0 1 1\r\n", 0, 2,
     None),
    ("number_of_50mb", lambda: b"0 0 2 " + b"7" * (50 * MB) + b"\r\n", 0, 1, None),
    ("fields_100000", b"0 0 1 0" + b" 0" * 99996 + b"\r\nlgn" + b" w" * 100000 + b"\r\n0 0 2 0\r\n",
     0, 1, None),
    ("hrgb_10000", b"hrgb " + " ".join(map(str, range(1, 10001))).encode() + b"\r\n0 0 1 0\r\n",
     0, 1, None),
    # A radius of -2147483649 is a real number: negative, so the circle is
    # degenerate and not answered.
    ("numbers_out_of_range", b"1e999 0 5 0\r\nlc$FFFFFFFFF\r\n0 0 1 1\r\nlc-2147483649\r\n"
     b"0 0 2 2\r\nlc2147483647\r\n0 0 3 3\r\nci 0 0 -2147483649\r\nci 1e-999 0 1\r\n", 0, 5, None),
    ("layer_digits", b"lgZ 3\r\nlyZ 1\r\n0 0 1 0\r\nlg\r\nly!\r\n0 0 2 0\r\n", 0, 2, None),
    ("indicated_points", b"hp0 1 2\r\nhp100 1 2\r\nhp-5 1 2\r\nhhp100\r\n0 0 1 0\r\n", 0, 1, None),
    ("msg_without_cs", b"msg\r\n0 0 100 0\r\nci 0 0 5\r\n0 0 1 1\r\nmsg\r\n5 5 6 6\r\n", 0, 2, None),
    ("pl_without_hash", b"pl\r\n0 0 1 0\r\n1 0 1 1\r\nz1\r\n1 1 0 1\r\n", 0, 3, None),
    # 線 U+7DDA in a layer name and a text: CP932 holds it, the answer keeps it.
    ("utf16_japanese", utf16('lyn\u7dda\r\nch 0 0 1 0 "\u7dda\r\n0 0 1 1'), 0, 2, None),
    # 線 U+7DDA, 𠀋 U+2000B (a surrogate pair), in a text and a layer name:
    # CP932 has no code for U+2000B, so the answer would change the text.
    ("utf16_beyond_cp932", utf16('lyn\u7dda\r\nch 0 0 1 0 "\u7dda\U0002000b\r\n0 0 1 1'), 3, None,
     "U+2000B of a text (line 7 of the answer) has no code in CP932"),
    ("degenerate_only", b"BL 0 0 name\r\n0 0 0 0\r\nci 0 0 0\r\n", 0, 0, None),
    ("no_lines", b"ci 0 0 5\r\nmsg\r\n0 0 1 0\r\n", 1, None, "線は選択されていません"),
    ("quotes_everywhere", b'cn"$a "b" = c\r\nch 0 0 1 0 "t "x" = y\r\n"0 0 1 0\r\n=0 0 1 0\r\n'
     b'0 0 1 0 "\r\n0 0 2 0\r\n', 0, 2, None),
]

# One keyword record per entity.
ENTITY = re.compile(rb"^(?:\xef\xbb\xbf)?(?:sl|sc|se|so|sg|ci|pt|ch|cv|cs|cr|co|cp|ct|ck|cz|c2) ")


def entity_records(answer):
    return sum(1 for line in answer.split(b"\n") if ENTITY.match(line))


@pytest.fixture(scope="module")
def check_answer(pytestconfig):
    p = Path(pytestconfig.getoption("--check-answer") or REPO / "build" / "tests" / "faults" /
             "check_answer")
    assert os.access(p, os.X_OK), f"no check_answer at {p}"
    return p.resolve()


@pytest.mark.parametrize("host, status, entities, word",
                         [pytest.param(*row[1:], id=row[0]) for row in HOSTILE])
def test_hostile(case_dir, line2solid, check_answer, host, status, entities, word):
    host = host() if callable(host) else host
    (case_dir / "host.txt").write_bytes(host)
    exchange = case_dir / "JWC_TEMP.TXT"
    exchange.write_bytes(host)
    done = run([line2solid, "JWC_TEMP.TXT"], cwd=case_dir)
    said = done.stderr.decode("utf-8", "replace")
    assert done.returncode >= 0, f"line2solid died with signal {-done.returncode}: {said}"
    assert done.returncode == status, f"exit status {done.returncode}, expected {status}: {said}"
    if word:
        assert word in said, f"the message lacks '{word}': {said}"
    if entities is None:
        assert exchange.read_bytes() == host, "the exchange file changed without an answer"
    else:
        answer = exchange.read_bytes()
        assert answer.startswith(b"hd") or answer.startswith(BOM + b"hd"), \
            "the answer does not begin with hd"
        checked = run([check_answer, case_dir / "host.txt", exchange])
        result = (checked.stdout + checked.stderr).decode("utf-8", "replace").strip()
        assert checked.returncode == 0, result
        assert entity_records(answer) == entities, \
            f"{entity_records(answer)} entity records in the answer, expected {entities}"
        print(f"{entities} entities answered; {result}")
    left = sorted(set(os.listdir(case_dir)) - {"host.txt", "JWC_TEMP.TXT"})
    assert not left, f"files left behind: {left}"
    exchange.unlink()
    (case_dir / "host.txt").unlink()


@pytest.mark.parametrize("what", ["fifo", "link_to_dev_zero", "folder"])
def test_not_a_file(case_dir, line2solid, what):
    """Something other than a file under the exchange file's name: refused at
    once with a clear message, no wait for a writer, no endless read."""
    exchange = case_dir / "JWC_TEMP.TXT"
    if what == "fifo":
        os.mkfifo(exchange)
    elif what == "link_to_dev_zero":
        exchange.symlink_to("/dev/zero")
    else:
        exchange.mkdir()
    # The limit only turns a hang into a failure; the refusal is immediate.
    done = run(["timeout", int(LIMIT), line2solid, "JWC_TEMP.TXT"], cwd=case_dir)
    said = done.stderr.decode("utf-8", "replace")
    assert done.returncode == 2, f"exit status {done.returncode}, expected 2: {said}"
    assert "JWC_TEMP.TXT" in said, f"the message does not name the file: {said}"
    if what == "folder":
        assert "names a folder" in said, f"the message does not say it is a folder: {said}"
    assert os.listdir(case_dir) == ["JWC_TEMP.TXT"], f"files appeared: {os.listdir(case_dir)}"
    print(f"exit {done.returncode}: {said.strip()}")
