"""Property-based cases (Debian's python3-hypothesis): random call sequences
on a small drawing keep the Exchange consistent (every count against its
bulk array, the index against the counts, the answer's lines against its
bytes), refuse what they must with the right exceptions, and the bulk arrays
of every kind agree with the per-object reader."""

import ctypes
import math

import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

import m428
from m428 import Kind

# Deterministic, and free of any timing: the same cases on every machine.
PROPERTIES = settings(max_examples=300, deadline=None, derandomize=True, database=None,
                      suppress_health_check=[HealthCheck.too_slow])

SMALL_DRAWING = ["hk 0", "lg1", "ly2", "lc3", "lt1", "0 0 10 0", "pl", "0 0 1 0", "1 0 1 1",
                 "#", "ci 5 5 2", "ci 0 0 3 10 80 1 0", "cn0 4 4 0.5 5", "ch 1 2 1 0 \"図面",
                 "pt 1 1", "pt 2 2 1 30 3", "msg", "0 0 5 0", "cs 2 1 1 0 \"5", "BL 3 4 \"b",
                 "sl 0 0 1 0", "sl 0 0 1 0 1 1", "sl 0 0 1 0 1 1 0 1",
                 "sc 0 0 5 1 0 0 90 0", "se 0 0 5 1 0 0 90 100", "so 0 0 5 1 0 0 90 2",
                 "sg 0 0 5 1 0 0 90 2"]

coords = st.one_of(st.floats(allow_nan=True, allow_infinity=True, width=64),
                   st.sampled_from([0.0, 1e-10, -1e-10, 5e-27, 1e308, -1e308]))
ints = st.one_of(st.integers(-(2 ** 31), 2 ** 31 - 1), st.integers(-2, 20))
positions = st.one_of(st.integers(-3, 40), st.sampled_from([2 ** 31 - 1, -(2 ** 31)]))
texts = st.text(max_size=12)
kinds = st.sampled_from([k for k in Kind if k != Kind.REMOVED])
attrs = st.builds(m428.Attr, ints, st.integers(0, 15), st.integers(0, 15), ints, ints, ints,
                  st.integers(0, 31))


def add(ex, name, attr, *args):
    getattr(ex, "add_" + name)(*args, attr=attr)


def move(ex, kind, first, dx):
    """Moves the entities of a kind from first on and writes them back in
    place; a first outside what is held is refused and changes nothing."""
    arr = ex.array(kind)
    for r in arr:
        for f in ("x1", "x", "cx"):
            if hasattr(r, f):
                setattr(r, f, getattr(r, f) + dx)
    if 0 <= first <= len(arr):
        ex.write(kind, arr[first:], first=first)
        assert raw(ex.array(kind, first)) == raw(arr)[first * ctypes.sizeof(arr._type_):]
    else:
        before = raw(ex.array(kind))
        with pytest.raises(IndexError):
            ex.write(kind, arr, first=first)
        assert raw(ex.array(kind)) == before


def raw(arr):
    """An array's bytes: records compared as stored (NaN included)."""
    return bytes(memoryview(arr).cast("B"))


operations = st.one_of(
    st.tuples(st.just("add"), st.sampled_from(["line", "solid2"]), st.none() | attrs,
              coords, coords, coords, coords),
    st.tuples(st.just("add"), st.just("circle"), st.none() | attrs, coords, coords, coords),
    st.tuples(st.just("add"), st.just("text"), st.none() | attrs, ints, coords, coords, coords,
              coords, texts),
    st.tuples(st.just("set"), st.sampled_from(["a_lgrp", "a_lay", "a_wid", "a_mbs", "a_attr",
                                               "a_scol"]), ints),
    st.tuples(st.just("move"), kinds, positions, coords),
    st.tuples(st.just("read"), kinds, positions, positions),
    st.tuples(st.just("strings"), st.sampled_from([Kind.TEXT, Kind.DIM, Kind.BLOCK]),
              st.lists(texts, max_size=3), positions),
    st.tuples(st.just("remove"), st.integers(-1, 17)),
    st.tuples(st.just("parse"), st.sampled_from(SMALL_DRAWING + ["", "zz", "ci 1 2"])),
    st.tuples(st.just("replay"), st.booleans(), st.none() | st.integers(-2, 16),
              st.none() | st.integers(-1, 12)),
    st.tuples(st.just("answer"), st.sampled_from(["s_init", "stop"])),
)


def check_consistent(ex):
    counts = {k: ex.count(k) for k in Kind}
    for k in Kind:
        if k == Kind.REMOVED:
            continue
        assert len(ex.array(k)) == counts[k]
        with pytest.raises(IndexError):
            ex.array(k, first=0, count=counts[k] + 1)
    index = ex.index()
    assert len(index) == counts[Kind.REMOVED]
    for e in index:
        assert 0 <= e.kind <= 15
        if e.kind != Kind.REMOVED:
            assert 0 <= e.no < counts[Kind(e.kind)]
    lines = ex.answer_lines
    data = ex.answer_bytes()
    assert data.endswith(b"\r\n")
    assert data.count(b"\r\n") == max(lines, 1)  # an empty answer is "hq"


def breaks_line(text):
    """A NUL, CR or LF would end a line of the answer: the library refuses it."""
    return any(c in text for c in "\0\r\n")


def apply(ex, op):
    what = op[0]
    if what == "add":
        if op[1] == "text" and breaks_line(op[-1]):
            before = ex.count()
            with pytest.raises(m428.BadTextError):
                add(ex, op[1], op[2], *op[3:])
            assert ex.count() == before
            return
        add(ex, op[1], op[2], *op[3:])
    elif what == "set":
        getattr(ex, op[1])(op[2])
    elif what == "move":
        move(ex, op[1], op[2], op[3])
    elif what == "read":
        _, kind, first, count = op
        n = ex.count(kind)
        if 0 <= first <= n and 0 <= count <= n - first:
            size = ctypes.sizeof(ex.array(kind, 0, 0)._type_)
            assert raw(ex.array(kind, first, count)) == \
                raw(ex.array(kind))[first * size:(first + count) * size]
        else:
            with pytest.raises(IndexError):
                ex.array(kind, first, count)
    elif what == "strings":
        _, kind, new, first = op
        n = ex.count(kind)
        if 0 <= first <= n and len(new) <= n - first and any(map(breaks_line, new)):
            before = ex.strings(kind)
            with pytest.raises(m428.BadTextError):
                ex.write_strings(kind, new, first=first)
            assert ex.strings(kind) == before
        elif 0 <= first <= n and len(new) <= n - first:
            ex.write_strings(kind, new, first=first)
            assert ex.strings(kind, first=first, count=len(new)) == new
        else:
            with pytest.raises(IndexError):
                ex.write_strings(kind, new, first=first)
    elif what == "remove":
        if 1 <= op[1] <= 15:
            ex.remove_kind(Kind(op[1]))
            assert ex.count(Kind(op[1])) == 0
        else:
            with pytest.raises(ValueError):
                ex.remove_kind(op[1])
    elif what == "parse":
        ex.parse_line(op[1])
    elif what == "replay":
        _, runs_last, lay, col = op
        (ex.s_ent_allp if runs_last else ex.s_ent_all)(lay=lay, col=col)
        counts = ex.replay_counts
        assert min(counts.written, counts.degenerate, counts.not_finite, counts.blocks) >= 0
    elif what == "answer":
        getattr(ex, op[1])()


@PROPERTIES
@given(st.lists(operations, max_size=25))
def test_random_call_sequences_keep_the_exchange_consistent(ops):
    with m428.Exchange() as ex:
        for line in SMALL_DRAWING:
            ex.parse_line(line)
        ex.s_init()
        for op in ops:
            apply(ex, op)
            check_consistent(ex)


lines_of_a_drawing = st.lists(st.sampled_from(SMALL_DRAWING), min_size=1, max_size=40)


@PROPERTIES
@given(lines_of_a_drawing, st.data())
def test_bulk_arrays_of_every_kind_agree_with_the_per_object_reader(lines, data):
    with m428.Exchange() as ex:
        for line in lines:
            ex.parse_line(line)
        for kind in Kind:
            if kind == Kind.REMOVED:
                continue
            whole = ex.array(kind)
            objects = getattr(ex, kind.name.lower() + "s")()
            assert len(objects) == len(whole) == ex.count(kind)
            for i, rec in enumerate(whole):
                one = ex.entity(kind, i)
                assert one == objects[i]
                assert (one.record if hasattr(one, "record") else one) == rec
            if len(whole):
                first = data.draw(st.integers(0, len(whole) - 1))
                count = data.draw(st.integers(0, len(whole) - first))
                assert list(ex.array(kind, first, count)) == list(whole)[first:first + count]
        # entities() walks the index over the same objects.
        assert sum(1 for _ in ex.entities()) == sum(ex.count(k) for k in Kind if k)


@PROPERTIES
@given(st.lists(st.tuples(coords, coords), max_size=20))
def test_records_round_trip_through_write_and_read(points):
    with m428.Exchange() as ex:
        for i, (x, y) in enumerate(points):
            ex.append_lines([m428.Line(m428.Attr(0, 1, 2, 3, 4, 5, 0), 0, x, y, i, i)])
        arr = ex.array(Kind.LINE)
        for r in arr:
            r.y2 = -r.y2
        ex.write(Kind.LINE, arr)
        back = ex.array(Kind.LINE)
        for (x, y), r in zip(points, back):
            assert (r.x1 == x or (math.isnan(x) and math.isnan(r.x1)))
            assert (r.y1 == y or (math.isnan(y) and math.isnan(r.y1)))
        assert [r.y2 for r in back] == [-float(i) for i in range(len(points))]
