"""The m428 package: reading into Python objects and bulk arrays, adders and
record writers with the answer bytes they leave, saving, and its errors."""

import ctypes
import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

import m428
from m428 import Attr, Kind

ROAD = ["lg0", "ly1", "lc2", "lt1", "0 0 100 0", "ci 50 50 10"]
ROAD_ANSWER = b"hd\r\nlg0\r\nly1\r\nlc2\r\nlt1\r\nci 50 50 10\r\nsl 0 0 100 0\r\n"


def parsed(lines):
    ex = m428.Exchange()
    for line in lines:
        ex.parse_line(line)
    return ex


def test_library_is_the_installed_copy():
    # The harness leaves no hint: the package found the library beside itself.
    assert Path(m428.library_path()).parent == Path(m428.__file__).parent
    assert m428.library_version()[0] == m428._capi.EXCHANGE_VERSION_MAJOR


def test_library_found_where_cmake_installs_it(repo, tmp_path):
    # The package from the source tree holds no library: it takes the one
    # under M428_PREFIX/lib, where cmake --install --prefix puts it.
    lib = Path(m428.library_path())
    (tmp_path / "lib").mkdir()
    soname = f"libm428_exchange.so.{m428._capi.EXCHANGE_VERSION_MAJOR}"
    shutil.copyfile(lib, tmp_path / "lib" / soname)
    env = {k: v for k, v in os.environ.items() if k != "M428_EXCHANGE_LIBRARY"}
    env.update(PYTHONPATH=str(repo / "python"), M428_PREFIX=str(tmp_path))
    out = subprocess.run([sys.executable, "-c", "import m428; print(m428.library_path())"],
                         env=env, cwd=tmp_path, check=True, capture_output=True, text=True)
    assert out.stdout.strip() == str(tmp_path / "lib" / soname)


# --- call sequences and the answer bytes they leave --------------------------------


def convert_with_library(ex):
    ex.send("hd")
    ex.lines_to_solids()
    ex.s_ent_all()


def convert_in_python(ex):
    from m428.line2solid import answer
    answer(ex)


def writers(ex):
    ex.s_col(3)
    ex.s_line(0, 0, 0.1, 1 / 3)
    ex.s_scol_rgb(255, 0, 0)
    ex.s_solid2(1, 2, 3, 4)
    ex.s_circle(0, 0, 1e-7)
    ex.s_text(0, 0, 0, 1, 0, "テスト")
    ex.s_point(1, 1)


def adders(ex):
    at = Attr(0, 3, 4, 5, 2, 7, 1)
    ex.add_line(0, 0, 1.5, 2, attr=at)
    ex.add_line(1, 1, 1, 1, attr=at)  # coinciding points: not added
    ex.a_lgrp(2)
    ex.a_col(6)
    ex.add_circle(0, 0, 2)
    ex.s_ent_all()


CASES = [
    ("library conversion", ROAD, convert_with_library, ROAD_ANSWER),
    ("python conversion", ROAD, convert_in_python, ROAD_ANSWER),
    ("writers", [], writers,
     b"lc3\r\n0 0 0.1 0.333333333333333\r\nlc10 255\r\nsl 1 2 3 4\r\nci 0 0 1E-7\r\n"
     b"ch 0 0 1 0 \"\x83e\x83X\x83g\r\npt 1 1\r\n"),
    ("adders", [], adders,
     b"lg3\r\nly4\r\nlc5\r\nlt2\r\nz1\r\n0 0 1.5 2\r\nlg2\r\nly0\r\nlc6\r\nlt1\r\n"
     b"ci 0 0 2\r\nlg0\r\nly0\r\n"),
    ("nothing written", [], lambda ex: None, b"hq\r\n"),
]


@pytest.mark.parametrize("lines,calls,expected", [c[1:] for c in CASES],
                         ids=[c[0] for c in CASES])
def test_answer_bytes(lines, calls, expected):
    with parsed(lines) as ex:
        ex.s_init()
        calls(ex)
        assert ex.answer_bytes() == expected


# --- reading ---------------------------------------------------------------------------

DRAWING = ["hk 90", "hzs 420 297", "lg1", "ly2", "lc3", "lt4", "lw5", "1 2 3 4",
           "ci 5 6 7", "cn$<Mincho>", "ch 0 0 1 0 \"図面 A", "lc10 255", "sl 0 0 1 0 1 1 0 1",
           "BL 3 4 \"parts", "0 0 9 9", "hp2ci 3 4"]


def test_entities_in_file_order_as_objects():
    with parsed(DRAWING) as ex:
        got = [(k, e) for k, e in ex.entities()]
        assert [k for k, _ in got] == [Kind.LINE, Kind.CIRCLE, Kind.TEXT, Kind.SOLID4,
                                       Kind.BLOCK, Kind.LINE]
        line = got[0][1]
        assert (line.x1, line.y1, line.x2, line.y2) == (1, 2, 3, 4)
        assert (line.att.lgrp, line.att.lay, line.att.col, line.att.ltp, line.att.wid) == \
            (1, 2, 3, 4, 5)
        text = got[2][1]
        assert (text.text, text.font) == ("図面 A", "<Mincho>")
        assert got[3][1].att.col == 10 and got[3][1].color == 255
        assert got[4][1].name == "parts"
        assert ex.header.jikukaku == 90 and ex.header.zumen_xsize == 420
        assert ex.current.wid == 5 and ex.current_font == "<Mincho>"
        ip = ex.indicated_points()
        assert [p.flg for p in ip[:3]] == [0, 1, 0] and (ip[1].x, ip[1].y, ip[1].sta) == (3, 4, 3)


def test_bulk_arrays_are_one_copy_of_each_kind():
    with parsed(DRAWING) as ex:
        arr = ex.array(Kind.LINE)
        assert len(arr) == 2 and ctypes.sizeof(arr) == 2 * 64
        assert [(a.x2, a.y2) for a in arr] == [(3, 4), (9, 9)]
        assert memoryview(arr).nbytes == 128
        assert [(e.kind, e.no) for e in ex.index()] == \
            [(1, 0), (2, 0), (4, 0), (11, 0), (8, 0), (1, 1)]
        assert len(ex.array(Kind.LINE, first=1)) == 1
        with pytest.raises(IndexError) as e:
            ex.array(Kind.LINE, first=1, count=2)
        assert isinstance(e.value, m428.RangeError) and e.value.status == m428.Status.RANGE


def test_append_and_remove_change_what_is_written():
    with parsed(ROAD) as ex:
        ex.s_init()
        lines = ex.array(Kind.LINE)
        ex.remove_kind(Kind.LINE)
        assert ex.count(Kind.LINE) == 0 and ex.count() == 2
        ex.append_lines(lines)
        ex.s_ent_all()
        # The line is written again, now after the circle.
        assert ex.answer_bytes() == b"lg0\r\nly1\r\nlc2\r\nlt1\r\nci 50 50 10\r\n0 0 100 0\r\n"


# --- files and errors ---------------------------------------------------------------------


def test_open_missing_and_undecodable(tmp_path):
    with pytest.raises(m428.LoadError) as e:
        m428.Exchange.open(tmp_path / "none.txt")
    assert e.value.result.status == m428.LoadStatus.NOT_FOUND
    bad = tmp_path / "bad.txt"
    bad.write_bytes(b"0 0 1 0\r\n\x82")
    with pytest.raises(m428.LoadError) as e:
        m428.Exchange.open(bad)
    assert e.value.result.status == m428.LoadStatus.DECODE_FAILED
    assert e.value.result.error_offset == 9
    assert "cannot read" in str(e.value)


def test_utf8_file_is_answered_in_utf8_and_save_is_atomic(tmp_path):
    f = tmp_path / "図面 1.TXT"
    f.write_bytes("\ufeff0 0 1 0\r\nch 0 0 1 0 \"角 ∑\r\n".encode("utf-8"))
    with m428.Exchange.open(f) as ex:
        assert ex.load_result.encoding == m428.Encoding.UTF8 and ex.header.moji_code == 1
        ex.s_init()
        ex.send("hd")
        ex.s_ent_all()
        ex.save(f)
        assert f.read_bytes().startswith(b"\xef\xbb\xbfhd\r\n")
        assert "角 ∑".encode("utf-8") in f.read_bytes()
        # A target in a folder that is a file: SaveError, the file untouched.
        before = f.read_bytes()
        with pytest.raises(m428.SaveError) as e:
            ex.save(f / "answer.txt")
        assert e.value.result.reason and f.read_bytes() == before


def test_closed_exchange_refuses_calls():
    ex = m428.Exchange()
    ex.close()
    with pytest.raises(ValueError):
        ex.s_init()
    ex.close()  # twice is harmless


def test_example_tool_adds_a_circle_per_line(repo, tmp_path):
    import runpy
    f = tmp_path / "JWC_TEMP.TXT"
    f.write_bytes((repo / "samples" / "JWC_TEMP.TXT").read_bytes())
    with m428.Exchange.open(f) as before:
        # Indicated-point numbers are not written back ("hhp").
        lines = [(l.x1, l.y1, l.att) for l in before.lines()]
        for _, _, a in lines:
            a.ipno = 0
        circles = before.count(Kind.CIRCLE)
    tool = runpy.run_path(str(repo / "examples" / "python" / "add_circles.py"))
    assert tool["main"](["add_circles.py", str(f)]) == 0
    with m428.Exchange.open(f) as after:
        assert after.count(Kind.LINE) == len(lines)
        added = after.circles()[-len(lines):]
        assert [(c.cx, c.cy, c.r, c.att) for c in added] == [(x, y, 5.0, a) for x, y, a in lines]
        assert after.count(Kind.CIRCLE) == circles + len(lines)
    # The C example does the same through the C interface: the same bytes.
    c_tool = os.environ.get("M428_C_ADD_CIRCLES")
    if c_tool:
        g = tmp_path / "c" / "JWC_TEMP.TXT"
        g.parent.mkdir()
        g.write_bytes((repo / "samples" / "JWC_TEMP.TXT").read_bytes())
        subprocess.run([c_tool, str(g)], check=True, stdout=subprocess.DEVNULL)
        assert g.read_bytes() == f.read_bytes()


# --- regressions, each named after what broke ----------------------------------------------


def test_append_lines_refuses_the_records_of_another_kind():
    # ex.append_lines(ex.array(Kind.CIRCLE)) was accepted and read the
    # circles as lines past the array's end (a y2 of 3.09e-317).
    with parsed(["ci 0 0 5", "ci 1 1 5", "0 0 1 1"]) as ex:
        circles = ex.array(Kind.CIRCLE)
        for bad in (lambda: ex.append_lines(circles),
                    lambda: ex.append_lines([ex.lines()[0], circles[0]]),
                    lambda: ex.append_solid2s(ex.array(Kind.LINE)),
                    lambda: ex.write(Kind.LINE, circles)):
            with pytest.raises(TypeError):
                bad()
        assert ex.count(Kind.LINE) == 1 and ex.count() == 3


def test_strings_beyond_the_bmp_come_back_whole():
    # The bulk strings travel as UTF-16 units; a character beyond the BMP
    # takes two of them, and the strings around it keep their own.
    texts = ["A", "\U0002000b字", "", "図面 B"]
    with parsed([f"ch 0 {i} 1 0 \"x" for i in range(len(texts))]) as ex:
        ex.write_strings(Kind.TEXT, texts)
        assert ex.strings(Kind.TEXT) == texts
        assert ex.strings(Kind.TEXT, first=2) == texts[2:]
        assert [t.text for t in ex.texts()] == texts


def test_header_equals_itself():
    # Records compared their array fields by identity: ex.header == ex.header
    # was False.
    with parsed(DRAWING) as ex:
        assert ex.header == ex.header
        assert ex.current == ex.current and ex.indicated_points()[1] == ex.indicated_points()[1]
        before = ex.header
        ex.parse_line("hs 2 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1")
        assert ex.header != before


# --- errors: the package's own, and the built-in ones ----------------------------------------

ERRORS = [
    ("a range outside what is held", lambda ex: ex.array(Kind.LINE, first=5),
     m428.RangeError, IndexError, m428.Status.RANGE),
    ("one entity past the end", lambda ex: ex.entity(Kind.CIRCLE, 1),
     m428.RangeError, IndexError, m428.Status.RANGE),
    ("a kind that has no entities", lambda ex: ex.remove_kind(Kind.REMOVED),
     m428.ArgumentError, ValueError, m428.Status.ARGUMENT),
    ("strings of a kind without them", lambda ex: ex.strings(Kind.LINE),
     m428.ArgumentError, ValueError, m428.Status.ARGUMENT),
    ("a file that is not there", lambda ex: ex.load("no such file.txt"),
     m428.LoadError, OSError, m428.Status.LOAD),
    ("a save into a folder that is not there", lambda ex: ex.save("no/such/folder/x.txt"),
     m428.SaveError, OSError, m428.Status.SAVE),
]


@pytest.mark.parametrize("call,cls,builtin,status", [e[1:] for e in ERRORS],
                         ids=[e[0] for e in ERRORS])
def test_errors_are_the_packages_and_the_builtin_ones(call, cls, builtin, status):
    with parsed(ROAD) as ex:
        with pytest.raises(builtin) as e:
            call(ex)
        assert isinstance(e.value, cls) and isinstance(e.value, m428.Error)
        assert e.value.status is status
        assert e.value.status == int(status) and str(e.value)
        if cls in (m428.LoadError, m428.SaveError):
            assert e.value.result is not None and e.value.result.reason


# --- changing what is held, in place ----------------------------------------------------------


def test_write_puts_records_back_in_their_place():
    # The sample's text of explicit size 4 x 4 in colour 5: moved through
    # write(), it keeps its settings and its place before the dimension.
    lines = ["lg0", "ly4", "lc1", "cn0 4 4 0.5 5", "ch 1 2 1 0 \"A", "cn3", "ci 5 5 1"]
    with parsed(lines) as moved, parsed([l.replace("ch 1", "ch 11") for l in lines]) as want:
        texts = moved.array(Kind.TEXT)
        texts[0].x1 += 10
        moved.write(Kind.TEXT, texts)
        moved.write_strings(Kind.TEXT, ["A"])
        assert moved.texts()[0].record == want.texts()[0].record
        for ex in (moved, want):
            ex.s_init()
            ex.send("hd")
            ex.s_ent_all()
        assert moved.answer_bytes() == want.answer_bytes()
        assert b"cn0 4 4 0.5 5\r\n" in moved.answer_bytes()  # its own size and colour
        with pytest.raises(IndexError):
            moved.write(Kind.TEXT, texts, first=1)
        with pytest.raises(IndexError):
            moved.write_strings(Kind.TEXT, ["x", "y"])


def test_replay_overrides_are_keywords():
    with parsed(["lg0", "ly0", "lc1", "lt1", "0 0 1 0", "ci 0 0 3"]) as ex:
        ex.s_init()
        ex.s_ent_all(col=5, lay=3)
        assert ex.answer_bytes() == b"lg0\r\nly3\r\nlc5\r\nlt1\r\n0 0 1 0\r\nci 0 0 3\r\nly0\r\n"


def test_replay_counts_say_what_was_not_written(repo):
    with m428.Exchange.open(repo / "samples" / "JWC_TEMP.TXT") as ex:
        ex.s_init()
        ex.s_ent_all()
        counts = ex.replay_counts
        # The sample's arc solid of code 1 and its block.
        assert (counts.bad_code, counts.blocks, counts.degenerate) == (1, 1, 0)
        assert counts.written + counts.not_written == sum(1 for _ in ex.entities())
        ex.s_init()
        assert ex.replay_counts.written == 0


def test_move_texts_tool_changes_only_the_texts_x(repo, tmp_path):
    import runpy
    sample = repo / "samples" / "JWC_TEMP.TXT"
    f = tmp_path / "JWC_TEMP.TXT"
    f.write_bytes(sample.read_bytes())
    plain = tmp_path / "plain.TXT"
    with m428.Exchange.open(sample) as ex:  # the answer that changes nothing
        ex.s_init()
        ex.send("hd")
        ex.s_ent_all()
        ex.save(plain)
    tool = runpy.run_path(str(repo / "examples" / "python" / "move_texts.py"))
    assert tool["main"](["move_texts.py", str(f)]) == 0
    with m428.Exchange.open(f) as moved, m428.Exchange.open(plain) as same:
        got, want = list(moved.entities()), list(same.entities())
        assert [k for k, _ in got] == [k for k, _ in want]
        texts = 0
        for (kind, a), (_, b) in zip(got, want):
            if kind == Kind.TEXT:
                assert a.record.x1 == b.record.x1 + 10
                a.record.x1 = b.record.x1
                texts += 1
            assert a == b
        assert texts == 2
        # The text of explicit size 4 x 4 in colour 5 stayed one.
        assert any((t.record.cn, t.record.mw, t.record.mh, t.record.att.col) == (0, 4, 4, 5)
                   for t in moved.texts())
    # Only the texts' own records differ, line for line.
    a, b = f.read_bytes().split(b"\r\n"), plain.read_bytes().split(b"\r\n")
    assert len(a) == len(b) and sum(x != y for x, y in zip(a, b)) == texts
