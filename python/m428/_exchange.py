"""Exchange: one drawing's exchange data in Python, over the C interface."""

from __future__ import annotations

import ctypes
import numbers
import operator
import os
import sys
import threading
import warnings
from dataclasses import dataclass
from enum import IntEnum
from typing import Iterable, Iterator, List, Optional, Sequence, Tuple, Union

from . import _capi
from . import _native as _n
from ._errors import (AnswerWarning, ArgumentError, BadTextError, ClosedError, NoMemoryError,
                      RangeError, Status, error)
from ._native import (Arc, Attr, BlockRecord, Circle, Current, DimRecord, EntNo, Header,
                      IPoint, Line, Mark, Point, Solid2, Solid3, Solid4, SolidArc, SolidRing,
                      TextRecord)

PathLike = Union[str, bytes, "os.PathLike[str]"]

# The UTF-16 of the machine's byte order: how the library hands out strings
# in bulk.
_UTF16 = "utf-16-le" if sys.byteorder == "little" else "utf-16-be"


class Kind(IntEnum):
    """Entity kinds: the code of an index entry."""
    REMOVED = 0   # an index entry whose entity left (skipped everywhere)
    LINE = 1
    CIRCLE = 2
    ARC = 3
    TEXT = 4
    POINT = 5
    MARK = 6
    DIM = 7       # dimension
    BLOCK = 8     # block reference: read, never written back
    SOLID2 = 9    # "sl" with two points: a line solid
    SOLID3 = 10
    SOLID4 = 11
    SOLIDC = 12   # arc solid "sc"
    SOLIDE = 13   # arc solid "se"
    SOLIDO = 14   # ring solid "so"
    SOLIDG = 15   # ring solid "sg"


class Encoding(IntEnum):
    ANSI = 0      # no byte-order mark: CP932 (the system's code page on Windows)
    UTF8 = 1
    UTF16LE = 2
    UTF16BE = 3


class LoadStatus(IntEnum):
    OK = 0
    NOT_FOUND = 1
    OPEN_FAILED = 2
    READ_FAILED = 3
    DECODE_FAILED = 4
    TOO_LARGE = 5
    NO_MEMORY = 6
    NOT_TRIED = 7  # refused before the file was tried (a bad path)


class SaveStatus(IntEnum):
    OK = 0
    FAILED = 1     # not written (the system's reason, or an incomplete answer)
    REFUSED = 2    # a character of a text would have become "?"
    NOT_TRIED = 3  # refused before anything was written (a bad path)


class StringField(IntEnum):
    """Which string of a text, dimension or block."""
    TEXT = _n.STRING_TEXT  # the text (dimensions: their text; blocks: the name)
    FONT = _n.STRING_FONT  # the font name (texts and dimensions)


@dataclass(frozen=True)
class LoadResult:
    """What a load found."""
    status: LoadStatus
    encoding: Encoding
    bytes: int
    error_offset: int  # DECODE_FAILED: byte offset of the first bad byte
    reason: str

    def __bool__(self) -> bool:
        return self.status == LoadStatus.OK


@dataclass(frozen=True)
class SaveResult:
    """How a save ended."""
    status: SaveStatus
    reason: str
    # Characters of the answer that its encoding cannot hold: how many, the
    # first one (a code point) and its line of the answer (from 1).
    replaced: int = 0
    first_replaced: int = 0
    first_replaced_line: int = 0
    # The names of the warnings of the answer's order (warning_text says
    # each): the answer was saved, but its order is one that usually is a
    # slip. Each was also given to warnings.warn as an AnswerWarning.
    warnings: Tuple[str, ...] = ()

    @property
    def ok(self) -> bool:
        return self.status == SaveStatus.OK

    def __bool__(self) -> bool:
        return self.ok


@dataclass(frozen=True)
class ReplayCounts:
    """What the replays since s_init() wrote, and what they did not write,
    by reason."""
    written: int
    degenerate: int  # too small to draw (coinciding points, a radius of at most 1e-10, ...)
    not_finite: int  # a value that is not a finite number
    bad_code: int    # arc solids whose code the host does not take
    blank_text: int  # texts of nothing but blanks
    blocks: int      # block references: the format cannot carry them back
    not_held: int    # index entries that point at no entity

    @property
    def not_written(self) -> int:
        return (self.degenerate + self.not_finite + self.bad_code + self.blank_text +
                self.blocks + self.not_held)


@dataclass
class Text:
    """A held text: its record and its two strings."""
    record: TextRecord
    text: str
    font: str


@dataclass
class Dim:
    """A held dimension: its record (line and text) and the text's strings."""
    record: DimRecord
    text: str
    font: str


@dataclass
class Block:
    """A held block reference (read, never written back)."""
    record: BlockRecord
    name: str


Entity = Union[Line, Circle, Arc, Text, Point, Mark, Dim, Block, Solid2, Solid3, Solid4,
               SolidArc, SolidRing]


# --- arguments: checked here, before any native call ---------------------------------

# Parameters that are positions or counts: an integer outside 32 bits is a
# position outside what can be held (RangeError, an IndexError); any other
# integer that does not fit is a value out of range (ArgumentError).
_POSITIONS = frozenset({"first", "count", "index"})
_INT32 = (-(2 ** 31), 2 ** 31 - 1)


def _integer(value: object, name: str, low: int, high: int,
             position: Optional[bool] = None) -> int:
    """value as a Python int in low..high: any integer type (numpy's too),
    never a float or a text; TypeError or the package's range errors
    (RangeError for a position or count: by default the parameters named
    first, count and index)."""
    try:
        v = operator.index(value)  # type: ignore[arg-type]
    except TypeError:
        raise TypeError(f"{name} must be an integer, not {type(value).__name__}") from None
    if not low <= v <= high:
        cls = RangeError if (name in _POSITIONS if position is None else position) \
            else ArgumentError
        raise cls(Status.RANGE if cls is RangeError else Status.ARGUMENT,
                  f"{name} = {v} does not fit the 32-bit integer the library takes"
                  if high == _INT32[1] else f"{name} = {v} is outside {low}..{high}")
    return v


def _real(value: object, name: str) -> float:
    """value as a float: any real number (numpy's too), never a text."""
    if isinstance(value, (str, bytes)) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a number, not {type(value).__name__}")
    try:
        return float(value)
    except OverflowError:
        raise ArgumentError(Status.ARGUMENT, f"{name} = {value} is too large for a "
                            "double") from None


# How each C type of a prototype is checked (_capi.FUNCTIONS); anything
# else (handles, buffers, records) goes as the package made it. The common
# case, a plain int or float that fits, takes the short way.
def _int32(v: object, name: str) -> int:
    if type(v) is int and -2147483648 <= v <= 2147483647:  # type: ignore[operator]
        return v  # type: ignore[return-value]
    return _integer(v, name, *_INT32)


def _double(v: object, name: str) -> float:
    t = type(v)
    if t is float:
        return v  # type: ignore[return-value]
    if t is int and -(2 ** 53) <= v <= 2 ** 53:  # type: ignore[operator]
        return float(v)  # type: ignore[arg-type]
    return _real(v, name)


_CHECKS = {
    "int32_t": _int32,
    "m428_status": _int32,
    "uint32_t": lambda v, n: _integer(v, n, 0, 2 ** 32 - 1),
    "size_t": lambda v, n: _integer(v, n, 0, 2 ** 64 - 1),
    "double": _double,
}
# Every function that takes a handle: its ctypes function and how each
# argument after the handle is checked.
_FUNCTIONS = {name: (getattr(_n.lib, name), tuple((p, _CHECKS.get(c)) for p, _, c in params[1:]))
              for name, (_, params) in _capi.FUNCTIONS.items()
              if params and params[0][2].endswith("m428_exchange *")}


def _utf8(text: object, name: str = "text") -> Tuple[bytes, int]:
    """A text for the library: UTF-8 bytes and their length. A str only; a
    lone surrogate has no UTF-8 form and is refused, never altered."""
    if not isinstance(text, str):
        raise TypeError(f"{name} must be a str, not {type(text).__name__}")
    try:
        b = text.encode("utf-8")
    except UnicodeEncodeError as e:
        raise BadTextError(Status.BAD_TEXT,
                           f"{name} holds a lone surrogate (U+{ord(text[e.start]):04X} at "
                           f"index {e.start}) and has no UTF-8 form; nothing was "
                           "changed") from None
    return b, len(b)


def _path(path: object) -> Tuple[bytes, int]:
    """A file name: str, bytes (the file system's encoding) or os.PathLike."""
    try:
        name = os.fsdecode(path)  # type: ignore[arg-type]
    except TypeError:
        raise TypeError(f"a path must be a str, bytes or os.PathLike, not "
                        f"{type(path).__name__}") from None
    return _utf8(name, "the path")


def _attr(attr: object) -> object:
    """An adder's attributes: an Attr by reference, or None."""
    if attr is None:
        return None
    if type(attr) is not Attr:
        raise TypeError(f"attr must be an m428.Attr or None, not {type(attr).__name__}")
    return ctypes.byref(attr)


def _row(kind: object) -> _n.KindRow:
    k = _integer(kind, "kind", *_INT32)
    if k not in _n.KINDS:
        raise ArgumentError(Status.ARGUMENT, f"no entities of kind {kind!r}")
    return _n.KINDS[k]


def _records(kind: int, items: Sequence, what: str) -> ctypes.Array:
    """items as one ctypes array of kind's record: an array of exactly that
    record as it is, or a sequence whose every element is one."""
    rec = _row(kind).record
    if isinstance(items, ctypes.Array):
        if items._type_ is not rec:
            raise TypeError(f"{what}: an array of {items._type_.__name__} where "
                            f"{rec.__name__} records are needed")
        return items
    if isinstance(items, (str, bytes)) or not isinstance(items, Iterable):
        raise TypeError(f"{what}: records of kind {rec.__name__} are needed, not "
                        f"{type(items).__name__}")
    items = list(items)
    for i, item in enumerate(items):
        if type(item) is not rec:
            raise TypeError(f"{what}: item {i} is a {type(item).__name__}, not a {rec.__name__}")
    return (rec * len(items))(*items)


_KEEP_NAMES = ("lgrp", "lay", "col", "ltp", "wid", "text_col", "cc")


def _overrides(lgrp: Optional[int], lay: Optional[int], col: Optional[int],
               ltp: Optional[int], wid: Optional[int], text_col: Optional[int],
               cc: Optional[int], solid_rgb: int) -> _n.ReplayOptions:
    values = [_n.KEEP if v is None else _integer(v, name, *_INT32)
              for v, name in zip((lgrp, lay, col, ltp, wid, text_col, cc), _KEEP_NAMES)]
    return _n.ReplayOptions(*values, _integer(solid_rgb, "solid_rgb", *_INT32))


def _warning_names() -> dict:
    names = {}
    for i in range(32):
        name = _n.lib.m428_warning_name(1 << i)
        if name:
            names[1 << i] = (name.decode("ascii"), _n.lib.m428_warning_text(1 << i).decode())
    return names


_WARNINGS = _warning_names()


def warning_text(name: str) -> str:
    """The sentence of a warning named by a save's result (SaveResult.warnings)."""
    for n, text in _WARNINGS.values():
        if n == name:
            return text
    raise ArgumentError(Status.ARGUMENT, f"no warning is named {name!r}")


def _warning_tuple(bits: int) -> Tuple[str, ...]:
    return tuple(name for bit, (name, _) in sorted(_WARNINGS.items()) if bits & bit)


class Exchange:
    """One drawing's exchange data: what a file held, entities added in
    code, and the records of an answer.

    Positions count from 0 everywhere. One Exchange may be used from several
    threads: its calls take their turns (close() waits for a call that is
    running, a save say); different Exchange objects are independent.
    """

    def __init__(self) -> None:
        self._lock = threading.RLock()
        self._h = None
        h = _n.lib.m428_create()
        if not h:
            raise NoMemoryError(Status.NO_MEMORY, "m428_create: out of memory")
        self._h = h
        self._refuse_replacement = False
        self.load_result: Optional[LoadResult] = None
        self.save_result: Optional[SaveResult] = None

    # --- the calls ----------------------------------------------------------------
    # Every native call goes through _call: the arguments checked against the
    # prototype (every integer fits its C type, every number is one), then
    # the call made with this object's lock held.

    def _call(self, name: str, *args):
        fn, checks = _FUNCTIONS[name]
        values = [check(value, param) if check else value
                  for value, (param, check) in zip(args, checks)]
        with self._lock:
            h = self._h
            if not h:
                raise ClosedError(Status.HANDLE, "the Exchange is closed")
            return fn(h, *values)

    def _reason(self) -> Optional[str]:
        """Why the last call failed, in the library's words (without the C
        function's name that starts them)."""
        need = ctypes.c_size_t(0)
        if _n.lib.m428_last_error(self._h, None, 0, ctypes.byref(need)) not in (_n.OK,
                                                                                 _n.E_SMALL):
            return None
        buf = ctypes.create_string_buffer(need.value + 1)
        if _n.lib.m428_last_error(self._h, buf, need.value + 1, None) != _n.OK:
            return None
        why = buf.value.decode("utf-8", "replace")
        return why.split(": ", 1)[1] if why.startswith("m428_") and ": " in why else why

    def _do(self, what: str, name: str, *args) -> None:
        """_call, raising the exception for a failure, with its reason."""
        fn, checks = _FUNCTIONS[name]
        values = [check(value, param) if check else value
                  for value, (param, check) in zip(args, checks)]
        with self._lock:
            h = self._h
            if not h:
                raise ClosedError(Status.HANDLE, "the Exchange is closed")
            status = fn(h, *values)
            if status != _n.OK:
                raise error(status, what, detail=self._reason())

    # --- life ---------------------------------------------------------------
    @classmethod
    def open(cls, path: PathLike) -> "Exchange":
        """A new Exchange holding the file at path; LoadError when it cannot
        be read (the error's result says why)."""
        ex = cls()
        try:
            ex.load(path)
        except BaseException:
            ex.close()
            raise
        return ex

    def load(self, path: PathLike) -> LoadResult:
        """Reads the file at path into this object, all or nothing; afterwards
        it is ready to write an answer."""
        p = _path(path)
        r = _n.LoadResultC()
        status = self._call("m428_open", *p, ctypes.byref(r))
        self.load_result = LoadResult(LoadStatus(r.status), Encoding(r.encoding), r.bytes,
                                      r.error_offset, r.reason.decode("utf-8", "replace"))
        if status != _n.OK:
            raise error(status, f"cannot read {os.fsdecode(path)}", self.load_result,
                        self.load_result.reason.rstrip("."))
        return self.load_result

    def close(self) -> None:
        """Frees what is held; the object is unusable afterwards (twice is
        harmless). Waits for a call that another thread is making."""
        lock = getattr(self, "_lock", None)
        if lock is None:  # __init__ did not get that far
            return
        with lock:
            h, self._h = self._h, None
            if h:
                _n.lib.m428_destroy(h)

    def __enter__(self) -> "Exchange":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __del__(self) -> None:
        self.close()

    def clear(self) -> None:
        """Empties what is held, as if fresh (refuse_replacement stays)."""
        self._do("clear", "m428_clear")

    def parse_line(self, line: str) -> None:
        """Reads one line of an exchange file, as if it were a line of the file."""
        self._do("parse_line", "m428_parse_line", *_utf8(line, "line"))

    # --- header and current attributes -----------------------------------------
    @property
    def header(self) -> Header:
        h = Header()
        self._do("header", "m428_get_header", ctypes.byref(h))
        return h

    @property
    def current(self) -> Current:
        c = Current()
        self._do("current", "m428_get_current", ctypes.byref(c))
        return c

    def indicated_points(self) -> "ctypes.Array[IPoint]":
        """The indicated points: index i is point number i + 1 (1..99), flg 1
        where the host gave one."""
        arr = (IPoint * 99)()
        self._do("indicated_points", "m428_read_ipoints", 0, 99, arr, ctypes.sizeof(IPoint))
        return arr

    def _text(self, which: int, index: int = 0) -> str:
        with self._lock:
            need = ctypes.c_size_t(0)
            st = self._call("m428_get_text", which, index, None, 0, ctypes.byref(need))
            if st != _n.E_SMALL and st != _n.OK:
                raise error(st, "text", detail=self._reason())
            buf = ctypes.create_string_buffer(need.value + 1)
            self._do("text", "m428_get_text", which, index, buf, need.value + 1, None)
            return buf.raw[:need.value].decode("utf-8")

    @property
    def zumen_file(self) -> str:
        """The drawing's file name ("file=")."""
        return self._text(_n.TEXT_ZUMEN_FILE)

    @property
    def current_font(self) -> str:
        return self._text(_n.TEXT_CUR_FONT)

    def layer_group_name(self, group: int) -> str:
        return self._text(_n.TEXT_LGRP_NAME, _integer(group, "group", 0, 15))

    def layer_name(self, group: int, layer: int) -> str:
        return self._text(_n.TEXT_LAY_NAME, _integer(group, "group", 0, 15) * 16 +
                          _integer(layer, "layer", 0, 15))

    # --- held entities: counts and bulk arrays -------------------------------------
    def count(self, kind: Kind = Kind.REMOVED) -> int:
        """How many of a kind are held; Kind.REMOVED: the index's length."""
        n = self._call("m428_count", kind)
        if n < 0:
            raise ArgumentError(Status.ARGUMENT, f"unknown kind {kind!r}")
        return n

    def index(self) -> "ctypes.Array[EntNo]":
        """The entity index in file order, in one array."""
        with self._lock:
            n = self.count()
            arr = (EntNo * n)()
            self._do("index", "m428_read_index", 0, n, arr, ctypes.sizeof(EntNo))
            return arr

    def _span(self, kind: int, first: object, count: object) -> Tuple[int, int, int]:
        """first and count checked (count None: all from first), and the
        length of a buffer for them: none for a range the library will refuse."""
        held = self.count(kind)
        first = _integer(first, "first", *_INT32)
        n = held - first if count is None else _integer(count, "count", *_INT32)
        return first, n, n if 0 <= first <= held and 0 <= n <= held - first else 0

    def array(self, kind: Kind, first: int = 0, count: Optional[int] = None) -> ctypes.Array:
        """The held entities of one kind, first .. first + count - 1 (all from
        first by default), as one ctypes array of C records: one copy, usable
        as a buffer (memoryview). RangeError outside what is held."""
        row = _row(kind)
        with self._lock:
            first, n, room = self._span(kind, first, count)
            arr = (row.record * room)()
            lead = (row.kind,) if row.kind is not None else ()
            self._do(f"array({Kind(kind).name})", row.read, *lead, first, n, arr,
                     ctypes.sizeof(row.record))
            return arr

    def strings(self, kind: Kind, field: StringField = StringField.TEXT, first: int = 0,
                count: Optional[int] = None) -> List[str]:
        """The text (or font) strings of texts, dimensions or blocks, in bulk."""
        with self._lock:
            first, n, room = self._span(kind, first, count)
            offs = (ctypes.c_size_t * (room + 1))()
            # The strings come as UTF-16, the library's own form: one pool
            # decoded at once, then cut at the offsets (counted in units,
            # which are characters unless a character beyond the BMP takes
            # two). A pool that most drawings' strings fit comes first; when
            # it is too small the library says how large and writes nothing.
            need = ctypes.c_size_t(0)
            pool = (ctypes.c_uint16 * max(16 * len(offs), 64))()
            st = self._call("m428_read_strings16", kind, field, first, n, pool, len(pool), offs,
                            ctypes.byref(need))
            if st == _n.E_SMALL:
                pool = (ctypes.c_uint16 * need.value)()
                st = self._call("m428_read_strings16", kind, field, first, n, pool, need.value,
                                offs, None)
            if st != _n.OK:
                raise error(st, "strings", detail=self._reason())
        raw = ctypes.string_at(pool, 2 * need.value)
        o = offs[:]
        text = raw.decode(_UTF16, "surrogatepass")
        if len(text) == need.value:
            return [text[a:b] for a, b in zip(o, o[1:])]
        return [raw[2 * a:2 * b].decode(_UTF16, "surrogatepass") for a, b in zip(o, o[1:])]

    # --- held entities as Python objects ----------------------------------------------
    def _objects(self, kind: Kind, first: int = 0, count: Optional[int] = None) -> list:
        with self._lock:
            recs = self.array(kind, first, count)
            first = _integer(first, "first", *_INT32)
            if kind in (Kind.TEXT, Kind.DIM):
                cls = Text if kind == Kind.TEXT else Dim
                texts = self.strings(kind, StringField.TEXT, first, len(recs))
                fonts = self.strings(kind, StringField.FONT, first, len(recs))
                return [cls(r, s, f) for r, s, f in zip(recs, texts, fonts)]
            if kind == Kind.BLOCK:
                return [Block(r, s) for r, s in zip(recs, self.strings(kind, first=first,
                                                                       count=len(recs)))]
            return list(recs)

    def entity(self, kind: Kind, no: int) -> Entity:
        """The held entity no of a kind, read on its own (RangeError, an
        IndexError, when there is none)."""
        return self._objects(kind, _integer(no, "no", *_INT32, position=True), 1)[0]

    def lines(self) -> List[Line]:
        return self._objects(Kind.LINE)

    def circles(self) -> List[Circle]:
        return self._objects(Kind.CIRCLE)

    def arcs(self) -> List[Arc]:
        return self._objects(Kind.ARC)

    def texts(self) -> List[Text]:
        return self._objects(Kind.TEXT)

    def points(self) -> List[Point]:
        return self._objects(Kind.POINT)

    def marks(self) -> List[Mark]:
        return self._objects(Kind.MARK)

    def dims(self) -> List[Dim]:
        return self._objects(Kind.DIM)

    def blocks(self) -> List[Block]:
        return self._objects(Kind.BLOCK)

    def solid2s(self) -> List[Solid2]:
        return self._objects(Kind.SOLID2)

    def solid3s(self) -> List[Solid3]:
        return self._objects(Kind.SOLID3)

    def solid4s(self) -> List[Solid4]:
        return self._objects(Kind.SOLID4)

    def solidcs(self) -> List[SolidArc]:
        return self._objects(Kind.SOLIDC)

    def solides(self) -> List[SolidArc]:
        return self._objects(Kind.SOLIDE)

    def solidos(self) -> List[SolidRing]:
        return self._objects(Kind.SOLIDO)

    def solidgs(self) -> List[SolidRing]:
        return self._objects(Kind.SOLIDG)

    def entities(self) -> Iterator[Tuple[Kind, Entity]]:
        """Every held entity in file order (removed entries skipped), as
        (kind, object) pairs."""
        with self._lock:
            held = {k: self._objects(k) for k in Kind if k != Kind.REMOVED and self.count(k)}
            index = self.index()
        for e in index:
            if e.kind != Kind.REMOVED:
                yield Kind(e.kind), held[Kind(e.kind)][e.no]

    # --- changing what is held ------------------------------------------------------------
    def write(self, kind: Kind, items: Sequence, first: int = 0) -> None:
        """Puts items (records of kind, as array() gives them) over the held
        entities first .. first + len(items) - 1, in place: each keeps its
        place in the index and every field is taken as given. Texts and
        dimensions keep their strings (write_strings changes those)."""
        row = _row(kind)
        what = f"write({Kind(kind).name})"
        arr = _records(kind, items, what)
        lead = (row.kind,) if row.kind is not None else ()
        self._do(what, row.write, *lead, first, len(arr), arr, ctypes.sizeof(row.record))

    def write_strings(self, kind: Kind, strings: Sequence[str],
                      field: StringField = StringField.TEXT, first: int = 0) -> None:
        """New strings for the texts, dimensions or blocks from first on, all
        or nothing."""
        if isinstance(strings, str):
            raise TypeError("write_strings takes a sequence of str, not one str")
        encoded = [_utf8(s, f"string {i}")[0] for i, s in enumerate(strings)]
        offs = (ctypes.c_size_t * (len(encoded) + 1))()
        for i, b in enumerate(encoded):
            offs[i + 1] = offs[i] + len(b)
        pool = b"".join(encoded)
        self._do("write_strings", "m428_write_strings", kind, field, first, len(encoded), pool,
                 len(pool), offs)

    def append_lines(self, items: Sequence[Line]) -> None:
        """Appends lines as given (attributes included, no geometry test)."""
        arr = _records(Kind.LINE, items, "append_lines")
        self._do("append_lines", "m428_append_lines", arr, len(arr), ctypes.sizeof(Line))

    def append_solid2s(self, items: Sequence[Solid2]) -> None:
        """Appends two-point solids as given (attributes and colour included)."""
        arr = _records(Kind.SOLID2, items, "append_solid2s")
        self._do("append_solid2s", "m428_append_solid2s", arr, len(arr), ctypes.sizeof(Solid2))

    def remove_kind(self, kind: Kind) -> None:
        """Every entity of a kind leaves the held data (the index keeps its
        entries, marked removed)."""
        self._do("remove_kind", "m428_remove_kind", kind)

    def remove_entity(self, index: int) -> None:
        """The entity at position index of the entity index leaves the answer
        (its entry is marked removed); every other entity keeps its place.
        RangeError outside the index."""
        self._do("remove_entity", "m428_remove_entity", index)

    # --- attribute setters (what entities added later take) ----------------------------
    def a_lgrp(self, lgrp: int) -> None: self._do("a_lgrp", "m428_a_lgrp", lgrp)
    def a_lay(self, lay: int) -> None: self._do("a_lay", "m428_a_lay", lay)
    def a_col(self, col: int, mode: int = 0) -> None: self._do("a_col", "m428_a_col", col, mode)
    def a_ltp(self, ltp: int, mode: int = 0) -> None: self._do("a_ltp", "m428_a_ltp", ltp, mode)
    def a_wid(self, wid: int) -> None: self._do("a_wid", "m428_a_wid", wid)
    def a_mjs(self, mjs: int, mw: float, mh: float, md: float, col: int, mode: int = 0) -> None:
        self._do("a_mjs", "m428_a_mjs", mjs, mw, mh, md, col, mode)
    def a_mbs(self, mbs: int) -> None: self._do("a_mbs", "m428_a_mbs", mbs)
    def a_font(self, font: str) -> None: self._do("a_font", "m428_a_font", *_utf8(font, "font"))
    def a_pcol(self, col: int, mode: int = 0) -> None:
        self._do("a_pcol", "m428_a_pcol", col, mode)
    def a_scol(self, col: int) -> None: self._do("a_scol", "m428_a_scol", col)
    def a_scol_rgb(self, r: int, g: int, b: int) -> None:
        self._do("a_scol_rgb", "m428_a_scol_rgb", r, g, b)
    def a_attr(self, attr: int) -> None: self._do("a_attr", "m428_a_attr", attr)

    # --- adders (attr None: the setters' attributes, else the host's current) -----------
    def _add(self, name: str, attr: Optional[Attr], *args) -> None:
        self._do("add_" + name, "m428_add_" + name, _attr(attr), *args)

    def add_line(self, x1: float, y1: float, x2: float, y2: float, *,
                 attr: Optional[Attr] = None) -> None:
        self._add("line", attr, x1, y1, x2, y2)

    def add_point(self, x: float, y: float, *, attr: Optional[Attr] = None) -> None:
        self._add("point", attr, x, y)

    def add_mark(self, x: float, y: float, bai: float, ang: float, cod: int, *,
                 attr: Optional[Attr] = None) -> None:
        self._add("mark", attr, x, y, bai, ang, cod)

    def add_circle(self, x: float, y: float, r: float, *, attr: Optional[Attr] = None) -> None:
        self._add("circle", attr, x, y, r)

    def add_arc(self, x: float, y: float, r: float, sa: float, ea: float, he: float = 1.0,
                ka: float = 0.0, *, attr: Optional[Attr] = None) -> None:
        self._add("arc", attr, x, y, r, sa, ea, he, ka)

    def add_text(self, no: int, x1: float, y1: float, x2: float, y2: float, text: str, *,
                 attr: Optional[Attr] = None) -> None:
        self._add("text", attr, no, x1, y1, x2, y2, *_utf8(text))

    def add_dim(self, lx1: float, ly1: float, lx2: float, ly2: float, tx1: float, ty1: float,
                tx2: float, ty2: float, text: str, *, attr: Optional[Attr] = None) -> None:
        self._add("dim", attr, lx1, ly1, lx2, ly2, tx1, ty1, tx2, ty2, *_utf8(text))

    def add_solid2(self, x1: float, y1: float, x2: float, y2: float, *,
                   attr: Optional[Attr] = None) -> None:
        self._add("solid2", attr, x1, y1, x2, y2)

    def add_solid3(self, x1: float, y1: float, x2: float, y2: float, x3: float, y3: float, *,
                   attr: Optional[Attr] = None) -> None:
        self._add("solid3", attr, x1, y1, x2, y2, x3, y3)

    def add_solid4(self, x1: float, y1: float, x2: float, y2: float, x3: float, y3: float,
                   x4: float, y4: float, *, attr: Optional[Attr] = None) -> None:
        self._add("solid4", attr, x1, y1, x2, y2, x3, y3, x4, y4)

    def add_solidc(self, x: float, y: float, r: float, he: float, ka: float, sa: float,
                   da: float, cod: int, *, attr: Optional[Attr] = None) -> None:
        """An arc solid "sc"."""
        self._add("solidc", attr, x, y, r, he, ka, sa, da, cod)

    def add_solide(self, x: float, y: float, r: float, he: float, ka: float, sa: float,
                   da: float, cod: int, *, attr: Optional[Attr] = None) -> None:
        """An arc solid "se"."""
        self._add("solide", attr, x, y, r, he, ka, sa, da, cod)

    def add_solido(self, x: float, y: float, r: float, he: float, ka: float, sa: float,
                   da: float, ri: float, *, attr: Optional[Attr] = None) -> None:
        """A ring solid "so"."""
        self._add("solido", attr, x, y, r, he, ka, sa, da, ri)

    def add_solidg(self, x: float, y: float, r: float, he: float, ka: float, sa: float,
                   da: float, ri: float, *, attr: Optional[Attr] = None) -> None:
        """A ring solid "sg"."""
        self._add("solidg", attr, x, y, r, he, ka, sa, da, ri)

    # --- records of the answer ----------------------------------------------------------
    def _s(self, name: str, *args) -> None:
        self._do(name, "m428_" + name, *args)

    def s_init(self) -> None:
        """Starts a new answer's attributes and replay counts (open() does it)."""
        self._s("s_init")

    def stop(self) -> None:
        """Empties the answer."""
        self._s("stop")

    def send(self, line: str) -> None:
        """Appends one line to the answer as it stands ("hd", say)."""
        self._s("send_mem", *_utf8(line, "line"))

    def s_comment(self, text: str) -> None: self._s("s_comment", *_utf8(text))
    def s_area(self) -> None: self._s("s_area")
    def s_lgrp(self, v: int) -> None: self._s("s_lgrp", v)
    def s_lay(self, v: int) -> None: self._s("s_lay", v)
    def s_col(self, col: int, mode: int = 0) -> None: self._s("s_col", col, mode)
    def s_ltp(self, ltp: int, mode: int = 0) -> None: self._s("s_ltp", ltp, mode)
    def s_wid(self, v: int) -> None: self._s("s_wid", v)
    def s_mjs(self, mjs: int, mw: float, mh: float, md: float, col: int, mode: int = 0) -> None:
        self._s("s_mjs", mjs, mw, mh, md, col, mode)
    def s_mbs(self, v: int) -> None: self._s("s_mbs", v)
    def s_font(self, font: str) -> None: self._s("s_font", *_utf8(font, "font"))
    def s_pcol(self, col: int, mode: int = 0) -> None: self._s("s_pcol", col, mode)
    def s_scol(self, col: int) -> None: self._s("s_scol", col)
    def s_scol_rgb(self, r: int, g: int, b: int) -> None: self._s("s_scol_rgb", r, g, b)
    def s_attr(self, v: int) -> None: self._s("s_attr", v)

    def s_line(self, x1: float, y1: float, x2: float, y2: float) -> None:
        self._s("s_line", x1, y1, x2, y2)
    def s_pline_start(self) -> None: self._s("s_pline_start")
    def s_pline_end(self) -> None: self._s("s_pline_end")
    def s_pline(self) -> None: self._s("s_pline")
    def s_pline_reset(self) -> None: self._s("s_pline_reset")
    def s_pline_set(self, x1: float, y1: float, x2: float, y2: float) -> None:
        self._s("s_pline_set", x1, y1, x2, y2)
    def s_point(self, x: float, y: float) -> None: self._s("s_point", x, y)
    def s_mark(self, x: float, y: float, bai: float, ang: float, cod: int) -> None:
        self._s("s_mark", x, y, bai, ang, cod)
    def s_circle(self, x: float, y: float, r: float) -> None: self._s("s_circle", x, y, r)
    def s_arc(self, x: float, y: float, r: float, sa: float, ea: float, he: float = 1.0,
              ka: float = 0.0) -> None:
        self._s("s_arc", x, y, r, sa, ea, he, ka)
    def s_text(self, no: int, x1: float, y1: float, x2: float, y2: float, text: str) -> None:
        self._s("s_text", no, x1, y1, x2, y2, *_utf8(text))
    def s_dim(self, lx1: float, ly1: float, lx2: float, ly2: float, tx1: float, ty1: float,
              tx2: float, ty2: float, text: str) -> None:
        self._s("s_dim", lx1, ly1, lx2, ly2, tx1, ty1, tx2, ty2, *_utf8(text))
    def s_solid2(self, x1: float, y1: float, x2: float, y2: float) -> None:
        self._s("s_solid2", x1, y1, x2, y2)
    def s_solid3(self, x1: float, y1: float, x2: float, y2: float, x3: float, y3: float) -> None:
        self._s("s_solid3", x1, y1, x2, y2, x3, y3)
    def s_solid4(self, x1: float, y1: float, x2: float, y2: float, x3: float, y3: float,
                 x4: float, y4: float) -> None:
        self._s("s_solid4", x1, y1, x2, y2, x3, y3, x4, y4)
    def s_solidc(self, x: float, y: float, r: float, he: float, ka: float, sa: float,
                 da: float, cod: int) -> None:
        self._s("s_solidc", x, y, r, he, ka, sa, da, cod)
    def s_solide(self, x: float, y: float, r: float, he: float, ka: float, sa: float,
                 da: float, cod: int) -> None:
        self._s("s_solide", x, y, r, he, ka, sa, da, cod)
    def s_solido(self, x: float, y: float, r: float, he: float, ka: float, sa: float,
                 da: float, ri: float) -> None:
        self._s("s_solido", x, y, r, he, ka, sa, da, ri)
    def s_solidg(self, x: float, y: float, r: float, he: float, ka: float, sa: float,
                 da: float, ri: float) -> None:
        self._s("s_solidg", x, y, r, he, ka, sa, da, ri)

    # --- the replays ----------------------------------------------------------------------
    def s_ent_all(self, *, lgrp: Optional[int] = None, lay: Optional[int] = None,
                  col: Optional[int] = None, ltp: Optional[int] = None,
                  wid: Optional[int] = None, text_col: Optional[int] = None,
                  cc: Optional[int] = None, solid_rgb: int = 0) -> None:
        """Writes every held entity with the attribute records it needs. A
        keyword given overrides that attribute for every entity (lgrp and lay
        0..15; col 10 on solids means solid_rgb); None keeps each entity's own."""
        opts = _overrides(lgrp, lay, col, ltp, wid, text_col, cc, solid_rgb)
        self._s("s_ent_all", ctypes.byref(opts))

    def s_ent_allp(self, *, lgrp: Optional[int] = None, lay: Optional[int] = None,
                   col: Optional[int] = None, ltp: Optional[int] = None,
                   wid: Optional[int] = None, text_col: Optional[int] = None,
                   cc: Optional[int] = None, solid_rgb: int = 0) -> None:
        """As s_ent_all, the lines of curve runs last, each run in a "pl" block."""
        opts = _overrides(lgrp, lay, col, ltp, wid, text_col, cc, solid_rgb)
        self._s("s_ent_allp", ctypes.byref(opts))

    @property
    def replay_counts(self) -> ReplayCounts:
        """What the replays since s_init() wrote and did not write, by reason."""
        r = _n.ReplayCountsC()
        self._do("replay_counts", "m428_get_replay_counts", ctypes.byref(r))
        return ReplayCounts(r.written, r.degenerate, r.not_finite, r.bad_code, r.blank_text,
                            r.blocks, r.not_held)

    @property
    def answer_lines(self) -> int:
        return self._call("m428_answer_lines")

    def answer_bytes(self) -> bytes:
        """The bytes save() would write now."""
        with self._lock:
            need = ctypes.c_size_t(0)
            st = self._call("m428_answer_bytes", None, 0, ctypes.byref(need))
            if st != _n.E_SMALL:
                raise error(st, "answer_bytes", detail=self._reason())
            buf = ctypes.create_string_buffer(max(need.value, 1))
            self._do("answer_bytes", "m428_answer_bytes", buf, need.value, None)
            return buf.raw[:need.value]

    @property
    def answer_warnings(self) -> Tuple[str, ...]:
        """The names of the warnings a save would give now (warning_text says
        each in a sentence)."""
        w = ctypes.c_uint32(0)
        self._do("answer_warnings", "m428_answer_warnings", ctypes.byref(w))
        return _warning_tuple(w.value)

    # --- saving ---------------------------------------------------------------------------
    def _saved(self, path: PathLike, name: str, *args) -> SaveResult:
        p = _path(path)
        r = _n.SaveResultC()
        with self._lock:
            status = self._call(name, *p, *args, ctypes.byref(r))
            reason = self._reason() if status != _n.OK else None
        names = _warning_tuple(r.warnings)
        self.save_result = SaveResult(SaveStatus(r.status), r.reason.decode("utf-8", "replace"),
                                      r.replaced, r.first_replaced, r.first_replaced_line,
                                      names)
        if status != _n.OK:
            raise error(status, f"cannot save {os.fsdecode(path)}", self.save_result,
                        self.save_result.reason.rstrip(".") or reason)
        for n in names:
            warnings.warn(AnswerWarning(n, warning_text(n)), stacklevel=3)
        return self.save_result

    @property
    def refuse_replacement(self) -> bool:
        """When True, saving refuses an answer in which a character of a text
        would be written as "?" (SaveError, the file keeps its bytes)."""
        return self._refuse_replacement

    @refuse_replacement.setter
    def refuse_replacement(self, refuse: bool) -> None:
        self._do("refuse_replacement", "m428_set_refuse_replacement", 1 if refuse else 0)
        self._refuse_replacement = bool(refuse)

    def save_answer(self, path: PathLike, *, lgrp: Optional[int] = None,
                    lay: Optional[int] = None, col: Optional[int] = None,
                    ltp: Optional[int] = None, wid: Optional[int] = None,
                    text_col: Optional[int] = None, cc: Optional[int] = None,
                    solid_rgb: int = 0) -> SaveResult:
        """The common answer in one call: "hd", every held entity (the
        keywords override as in s_ent_all), saved atomically over path while
        it is made. The answer must be empty (nothing sent yet):
        ArgumentError otherwise, and nothing is written."""
        opts = _overrides(lgrp, lay, col, ltp, wid, text_col, cc, solid_rgb)
        return self._saved(path, "m428_save_answer", ctypes.byref(opts))

    def save(self, path: PathLike) -> SaveResult:
        """Writes the answer atomically over path; SaveError when it fails
        (the file then keeps its previous bytes)."""
        return self._saved(path, "m428_save")

    def s_ent_all_save(self, path: PathLike, *, lgrp: Optional[int] = None,
                       lay: Optional[int] = None, col: Optional[int] = None,
                       ltp: Optional[int] = None, wid: Optional[int] = None,
                       text_col: Optional[int] = None, cc: Optional[int] = None,
                       solid_rgb: int = 0) -> SaveResult:
        """s_ent_all then save, the answer written to the file while it is
        made; the answer is empty afterwards."""
        opts = _overrides(lgrp, lay, col, ltp, wid, text_col, cc, solid_rgb)
        return self._saved(path, "m428_s_ent_all_save", ctypes.byref(opts))

    # --- the line-to-solid conversion (the library's own) -----------------------------------
    def lines_to_solids(self) -> None:
        self._s("lines_to_solids")

    def save_lines_to_solids(self, path: PathLike) -> SaveResult:
        """The line-to-solid tool's whole answer saved to path, as line2solid
        writes it."""
        return self._saved(path, "m428_save_lines_to_solids")
