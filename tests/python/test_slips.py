"""The package holds to its own documentation, whatever a Python author
hands it: every integer that does not fit the C interface's 32 bits raises
m428.RangeError (positions and counts, an IndexError) or m428.ArgumentError
(any other value, a ValueError) before anything is called, numpy's integers
included; a wrong type raises TypeError; a text the library cannot take
unchanged raises BadTextError; one Exchange used from two threads is safe;
and a save in an order that is usually a slip is told. Each regression is
named after what broke."""

import threading
import warnings

import pytest
from hypothesis import HealthCheck, assume, given, settings
from hypothesis import strategies as st

import m428
from m428 import Kind

PROPERTIES = settings(max_examples=200, deadline=None, derandomize=True, database=None,
                      suppress_health_check=[HealthCheck.too_slow,
                                             HealthCheck.function_scoped_fixture])

DRAWING = ["lg0", "ly0", "lc1", "lt1", "0 0 1 1", "2 2 3 3", "ci 0 0 5", "ch 0 0 1 0 \"A",
           "ch 0 1 1 0 \"B"]


def parsed(lines=DRAWING):
    ex = m428.Exchange()
    for line in lines:
        ex.parse_line(line)
    return ex


def state(ex):
    """What a call must not change when it is refused: every held record and
    the answer."""
    return ([bytes(memoryview(ex.array(k)).cast("B")) for k in Kind if k != Kind.REMOVED],
            ex.strings(Kind.TEXT), bytes(memoryview(ex.index()).cast("B")), ex.answer_bytes())


outside = st.one_of(st.integers(min_value=2 ** 31), st.integers(max_value=-(2 ** 31) - 1),
                    st.sampled_from([2 ** 32, -(2 ** 32), 2 ** 32 + 1, 2 ** 40, 2 ** 63]))

# Calls that take a position or count, and calls that take another integer:
# the integer goes where the lambda puts it.
POSITIONS = [
    ("array first", lambda ex, v: ex.array(Kind.LINE, first=v)),
    ("array count", lambda ex, v: ex.array(Kind.LINE, count=v)),
    ("strings first", lambda ex, v: ex.strings(Kind.TEXT, first=v)),
    ("strings count", lambda ex, v: ex.strings(Kind.TEXT, count=v)),
    ("entity", lambda ex, v: ex.entity(Kind.LINE, v)),
    ("write first", lambda ex, v: ex.write(Kind.LINE, ex.array(Kind.LINE, 0, 1), first=v)),
    ("write_strings first", lambda ex, v: ex.write_strings(Kind.TEXT, ["x"], first=v)),
    ("remove_entity", lambda ex, v: ex.remove_entity(v)),
]
VALUES = [
    ("s_ent_all lgrp", lambda ex, v: ex.s_ent_all(lgrp=v)),
    ("s_ent_all col", lambda ex, v: ex.s_ent_all(col=v)),
    ("s_ent_all solid_rgb", lambda ex, v: ex.s_ent_all(solid_rgb=v)),
    ("save_answer wid", lambda ex, v: ex.save_answer("never-written.txt", wid=v)),
    ("a_lgrp", lambda ex, v: ex.a_lgrp(v)),
    ("a_col mode", lambda ex, v: ex.a_col(1, v)),
    ("s_col", lambda ex, v: ex.s_col(v)),
    ("add_mark cod", lambda ex, v: ex.add_mark(0, 0, 1, 0, v)),
    ("add_text no", lambda ex, v: ex.add_text(v, 0, 0, 1, 0, "t")),
    ("count kind", lambda ex, v: ex.count(v)),
    ("remove_kind", lambda ex, v: ex.remove_kind(v)),
]


# Where None is a value of its own: a count of None is "all from first", an
# override of None keeps every entity's own.
NONE_MEANS_ALL_OR_KEEP = {"array count", "strings count", "s_ent_all lgrp", "s_ent_all col",
                          "save_answer wid"}


@PROPERTIES
@given(call=st.sampled_from(POSITIONS + VALUES), value=outside)
def test_integers_outside_32_bits_are_refused_before_any_call(call, value):
    name, f = call
    with parsed() as ex:
        before = state(ex)
        expected = m428.RangeError if (name, f) in POSITIONS else m428.ArgumentError
        with pytest.raises(expected) as e:
            f(ex, value)
        assert isinstance(e.value, IndexError if expected is m428.RangeError else ValueError)
        assert str(value) in str(e.value)
        assert state(ex) == before


@PROPERTIES
@given(call=st.sampled_from(POSITIONS + VALUES),
       value=st.one_of(st.none(), st.text(max_size=3), st.binary(max_size=3),
                       st.floats(allow_nan=True), st.lists(st.integers(), max_size=2),
                       st.just(1.0)))
def test_what_is_not_an_integer_is_refused_with_a_type_error(call, value):
    name, f = call
    assume(not (value is None and name in NONE_MEANS_ALL_OR_KEEP))
    with parsed() as ex:
        before = state(ex)
        with pytest.raises(TypeError):
            f(ex, value)
        assert state(ex) == before


@PROPERTIES
@given(value=st.one_of(st.none(), st.text(max_size=3), st.binary(max_size=3), st.just([1.0]),
                       st.just(object())),
       call=st.sampled_from([lambda ex, v: ex.add_circle(v, 0, 1),
                             lambda ex, v: ex.add_line(0, 0, v, 1),
                             lambda ex, v: ex.s_arc(0, 0, 1, v, 90),
                             lambda ex, v: ex.a_mjs(0, v, 3, 0, 1)]))
def test_what_is_not_a_number_is_refused_with_a_type_error(value, call):
    with parsed() as ex:
        before = state(ex)
        with pytest.raises(TypeError):
            call(ex, value)
        assert state(ex) == before


@PROPERTIES
@given(value=st.integers(-(2 ** 31), 2 ** 31 - 1))
def test_integers_that_fit_reach_the_library(value):
    # Within 32 bits the value goes as it is: the library takes it or refuses
    # it with its own reason, never with the package's range errors.
    with parsed() as ex:
        ex.a_lgrp(value)
        try:
            ex.array(Kind.LINE, first=value, count=1)
        except m428.RangeError as e:
            assert "does not fit" not in str(e)


def test_numpy_integers_are_taken_and_checked_like_ints():
    np = pytest.importorskip("numpy")  # Debian's numpy imports in Debian's python3
    with parsed() as ex:
        assert ex.entity(Kind.LINE, np.int64(1)).x1 == 2
        assert len(ex.array(Kind.LINE, first=np.int32(1))) == 1
        before = state(ex)
        with pytest.raises(m428.RangeError):
            ex.entity(Kind.LINE, np.int64(2 ** 32))
        with pytest.raises(m428.ArgumentError):
            ex.s_ent_all(lgrp=np.int64(2 ** 32))
        with pytest.raises(m428.RangeError):
            ex.write(Kind.LINE, ex.array(Kind.LINE, 0, 1), first=np.uint64(2 ** 32))
        with pytest.raises(TypeError):
            ex.a_lgrp(np.float64(1.0))
        assert state(ex) == before


# --- regressions ------------------------------------------------------------------------


def test_integers_beyond_32_bits_crashed_or_chose_the_wrong_entity():
    # ctypes cut c_int32 arguments: array(count=2**32+1), array(first=+-2**32)
    # and strings(first=+-2**32) segfaulted; entity(LINE, 2**32) returned
    # line 0; write(LINE, recs, first=2**32) overwrote line 0;
    # s_ent_all(lgrp=2**40) moved every entity to layer group 0.
    with parsed() as ex:
        before = state(ex)
        moved = ex.array(Kind.LINE, 0, 1)
        moved[0].x1 = 99
        for call in (lambda: ex.array(Kind.LINE, count=2 ** 32 + 1),
                     lambda: ex.array(Kind.LINE, first=2 ** 32),
                     lambda: ex.array(Kind.LINE, first=-(2 ** 32)),
                     lambda: ex.strings(Kind.TEXT, first=2 ** 32),
                     lambda: ex.strings(Kind.TEXT, first=-(2 ** 32)),
                     lambda: ex.entity(Kind.LINE, 2 ** 32),
                     lambda: ex.write(Kind.LINE, moved, first=2 ** 32)):
            with pytest.raises(m428.RangeError):
                call()
        with pytest.raises(m428.ArgumentError):
            ex.s_ent_all(lgrp=2 ** 40)
        assert state(ex) == before


def test_wrong_types_raised_attribute_errors():
    # A lone surrogate raised UnicodeEncodeError; a bytes path, a None text
    # or an int line raised AttributeError: except m428.Error missed them.
    with parsed() as ex:
        before = state(ex)
        for call in (lambda: ex.send("h\udc80"), lambda: ex.add_text(0, 0, 0, 1, 0, "\ud800"),
                     lambda: ex.a_font("\udfff"), lambda: ex.write_strings(Kind.TEXT, ["\ud801"]),
                     lambda: ex.parse_line("ch 0 0 1 0 \"\udc00"),
                     lambda: ex.save("answer-\ud800.txt")):
            with pytest.raises(m428.BadTextError) as e:
                call()
            assert isinstance(e.value, ValueError) and "lone surrogate" in str(e.value)
        for call in (lambda: ex.send(None), lambda: ex.add_text(0, 0, 0, 1, 0, None),
                     lambda: ex.parse_line(5), lambda: ex.s_comment(b"x"),
                     lambda: ex.write_strings(Kind.TEXT, "AB"), lambda: ex.save(None),
                     lambda: ex.add_circle(0, 0, 5, attr=ex.array(Kind.LINE)[0]),
                     lambda: ex.append_lines(5)):
            with pytest.raises(TypeError):
                call()
        assert state(ex) == before


def test_a_bytes_path_is_a_file_name(tmp_path):
    path = tmp_path / "答え.txt"
    with parsed() as ex:
        ex.save_answer(bytes(path))
    assert path.read_bytes().startswith(b"hd\r\n")


def test_line_ends_in_a_text_were_written_as_blanks():
    # A NUL, CR or LF inside a text became a blank with replaced = 0; the
    # library refuses it, and the package says so with BadTextError.
    with parsed() as ex:
        ex.refuse_replacement = True
        before = state(ex)
        for text in ("a\nb", "a\rb", "a\0b"):
            for call in (ex.send, ex.s_comment, ex.a_font,
                         lambda t: ex.add_text(0, 0, 0, 1, 0, t),
                         lambda t: ex.write_strings(Kind.TEXT, [t])):
                with pytest.raises(m428.BadTextError) as e:
                    call(text)
                assert "would end a line of the answer" in str(e.value)
        with pytest.raises(m428.ArgumentError):
            ex.a_mjs(0, float("nan"), 3, 0, 1)
        t = ex.array(Kind.TEXT, 0, 1)
        t[0].mh = float("inf")
        with pytest.raises(m428.ArgumentError):
            ex.write(Kind.TEXT, t)
        assert state(ex) == before


def test_one_exchange_from_two_threads_segfaulted(tmp_path):
    # Two threads on one Exchange, or close() from another thread during
    # s_ent_all_save, segfaulted.
    with parsed([]) as ex:
        errors = []

        def add(offset):
            try:
                for i in range(2000):
                    ex.add_line(offset, i, offset + 1, i)
                    ex.count(Kind.LINE)
            except Exception as e:  # noqa: BLE001  (the test reports it)
                errors.append(e)

        workers = [threading.Thread(target=add, args=(k,)) for k in (0, 10)]
        for w in workers:
            w.start()
        for w in workers:
            w.join()
        assert not errors and ex.count(Kind.LINE) == 4000

    ex = parsed([])
    for i in range(50000):
        ex.add_line(0, i, 1, i)
    path = tmp_path / "answer.txt"
    outcome = []

    def save():
        try:
            outcome.append(ex.save_answer(path))
        except m428.ClosedError as e:
            outcome.append(e)

    saver = threading.Thread(target=save)
    saver.start()
    ex.close()  # waits for the save, or the save finds the Exchange closed
    saver.join()
    assert len(outcome) == 1
    if isinstance(outcome[0], m428.SaveResult):
        assert outcome[0].ok and path.read_bytes().startswith(b"hd\r\n")
    else:
        assert isinstance(outcome[0], ValueError) and not path.exists()
    with pytest.raises(m428.ClosedError):
        ex.count()


# --- the answer's protocol ---------------------------------------------------------------


def test_a_slip_in_the_answers_order_is_saved_and_told(tmp_path):
    # "hd" alone: the host would delete the whole selection. Saved (a tool
    # that deletes what it was handed answers so) and told, both through
    # warnings.warn and in the result.
    path = tmp_path / "answer.txt"
    with parsed() as ex:
        ex.send("hd")
        assert ex.answer_warnings == ("nothing-back",)
        with pytest.warns(m428.AnswerWarning) as told:
            r = ex.save(path)
        assert r.ok and r.warnings == ("nothing-back",)
        w = told[0].message
        assert w.name == "nothing-back" and w.sentence == m428.warning_text("nothing-back")
        assert path.read_bytes() == b"hd\r\n"
        # The replay without "hd" before it gives entities twice.
        ex.stop()
        ex.s_ent_all()
        with pytest.warns(m428.AnswerWarning):
            assert ex.save(path).warnings == ("entities-twice",)


def test_the_one_call_answer_is_the_answer_by_hand(tmp_path):
    with parsed() as ex:
        ex.add_circle(9, 9, 1)
        ex.s_init()  # lines read one by one leave the written attributes to it
        ex.send("hd")
        ex.s_ent_all()
        by_hand = ex.answer_bytes()
        with pytest.raises(m428.ArgumentError):
            ex.save_answer(tmp_path / "x.txt")  # the answer holds lines already
        assert not (tmp_path / "x.txt").exists()
        ex.stop()
        with warnings.catch_warnings():
            warnings.simplefilter("error", m428.AnswerWarning)
            r = ex.save_answer(tmp_path / "x.txt")
        assert r.ok and r.warnings == ()
    assert (tmp_path / "x.txt").read_bytes() == by_hand


def test_one_entity_leaves_and_the_others_keep_their_place(tmp_path):
    with parsed() as ex:
        ex.remove_entity(1)  # the second line
        assert [e.kind for e in ex.index()][:3] == [Kind.LINE, Kind.REMOVED, Kind.CIRCLE]
        assert ex.count(Kind.LINE) == 2  # it stays in its array
        with pytest.raises(m428.RangeError):
            ex.remove_entity(ex.count())
        ex.save_answer(tmp_path / "a.txt")
    answer = (tmp_path / "a.txt").read_bytes()
    assert b"0 0 1 1\r\n" in answer and b"2 2 3 3" not in answer and b"ci 0 0 5" in answer


def test_an_added_entity_takes_the_hosts_current_attributes():
    with parsed(["lg1", "ly2", "lc3", "lt4", "lw5", "0 0 1 1", "lg7", "lc9", "0 0 2 2"]) as ex:
        ex.add_circle(0, 0, 5)
        ex.s_init()
        ex.add_circle(0, 0, 6)
        first, second = ex.circles()
        assert (first.att.lgrp, first.att.lay, first.att.col, first.att.ltp, first.att.wid) == \
            (1, 2, 3, 4, 5)
        assert first.att == second.att
