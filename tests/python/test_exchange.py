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
    # run.sh leaves no hint: the package found the library beside itself.
    assert Path(m428._native.lib._name).parent == Path(m428.__file__).parent
    assert m428.library_version()[0] == 1


def test_library_found_where_cmake_installs_it(repo, tmp_path):
    # The package from the source tree holds no library: it takes the one
    # under M428_PREFIX/lib, where cmake --install --prefix puts it.
    lib = Path(m428._native.lib._name)
    (tmp_path / "lib").mkdir()
    shutil.copyfile(lib, tmp_path / "lib" / "libm428_exchange.so.1")
    env = {k: v for k, v in os.environ.items() if k != "M428_EXCHANGE_LIBRARY"}
    env.update(PYTHONPATH=str(repo / "python"), M428_PREFIX=str(tmp_path))
    out = subprocess.run([sys.executable, "-c", "import m428; print(m428._native.lib._name)"],
                         env=env, cwd=tmp_path, check=True, capture_output=True, text=True)
    assert out.stdout.strip() == str(tmp_path / "lib" / "libm428_exchange.so.1")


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
        arr = ex.lines_array()
        assert len(arr) == 2 and ctypes.sizeof(arr) == 2 * 64
        assert [(a.x2, a.y2) for a in arr] == [(3, 4), (9, 9)]
        assert memoryview(arr).nbytes == 128
        assert [(e.kind, e.no) for e in ex.index()] == \
            [(1, 0), (2, 0), (4, 0), (11, 0), (8, 0), (1, 1)]
        assert len(ex.array(Kind.LINE, first=1)) == 1
        with pytest.raises(m428.Error) as e:
            ex.array(Kind.LINE, first=1, count=2)
        assert e.value.status == m428._native.E_RANGE


def test_append_and_remove_change_what_is_written():
    with parsed(ROAD) as ex:
        ex.s_init()
        lines = ex.lines_array()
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
