"""Exchange: one drawing's exchange data in Python, over the C interface."""

from __future__ import annotations

import ctypes
import os
import sys
from dataclasses import dataclass
from enum import IntEnum
from typing import Iterator, List, Optional, Sequence, Tuple, Union

from . import _native as _n
from ._errors import check, error
from ._native import (Arc, Attr, BlockRecord, Circle, Current, DimRecord, EntNo, Header,
                      IPoint, Line, Mark, Point, Solid2, Solid3, Solid4, SolidArc, SolidRing,
                      TextRecord)

PathLike = Union[str, "os.PathLike[str]"]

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


def _utf8(text: str) -> Tuple[bytes, int]:
    b = text.encode("utf-8")
    return b, len(b)


def _path(path: PathLike) -> Tuple[bytes, int]:
    return _utf8(os.fspath(path))


def _row(kind: int) -> _n.KindRow:
    try:
        return _n.KINDS[Kind(kind)]
    except (ValueError, KeyError):
        raise ValueError(f"no entities of kind {kind!r}") from None


def _records(kind: int, items: Sequence, what: str) -> ctypes.Array:
    """items as one ctypes array of kind's record: an array of exactly that
    record as it is, or a sequence whose every element is one."""
    rec = _row(kind).record
    if isinstance(items, ctypes.Array):
        if items._type_ is not rec:
            raise TypeError(f"{what}: an array of {items._type_.__name__} where "
                            f"{rec.__name__} records are needed")
        return items
    items = list(items)
    for i, item in enumerate(items):
        if type(item) is not rec:
            raise TypeError(f"{what}: item {i} is a {type(item).__name__}, not a {rec.__name__}")
    return (rec * len(items))(*items)


def _overrides(lgrp: Optional[int], lay: Optional[int], col: Optional[int],
               ltp: Optional[int], wid: Optional[int], text_col: Optional[int],
               cc: Optional[int], solid_rgb: int) -> _n.ReplayOptions:
    keep = _n.KEEP
    pick = (lambda v: keep if v is None else v)
    return _n.ReplayOptions(pick(lgrp), pick(lay), pick(col), pick(ltp), pick(wid),
                            pick(text_col), pick(cc), solid_rgb)


class Exchange:
    """One drawing's exchange data: what a file held, entities added in
    code, and the records of an answer.

    An Exchange may be used by one thread at a time; different Exchange
    objects are independent. Positions count from 0 everywhere.
    """

    def __init__(self) -> None:
        h = _n.lib.m428_create()
        if not h:
            raise MemoryError("m428_create: out of memory")
        self._h = h
        self._refuse_replacement = False
        self.load_result: Optional[LoadResult] = None
        self.save_result: Optional[SaveResult] = None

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
        """Reads the file at path into this object, all or nothing."""
        r = _n.LoadResultC()
        status = _n.lib.m428_open(self._handle, *_path(path), ctypes.byref(r))
        self.load_result = LoadResult(LoadStatus(r.status), Encoding(r.encoding), r.bytes,
                                      r.error_offset, r.reason.decode("utf-8", "replace"))
        if status != _n.OK:
            raise error(status, f"cannot read {os.fspath(path)}", self.load_result,
                        self.load_result.reason.rstrip("."))
        return self.load_result

    def close(self) -> None:
        """Frees what is held; the object is unusable afterwards (twice is
        harmless)."""
        h, self._h = getattr(self, "_h", None), None
        if h:
            _n.lib.m428_destroy(h)

    def __enter__(self) -> "Exchange":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __del__(self) -> None:
        self.close()

    @property
    def _handle(self):
        if not self._h:
            raise ValueError("the Exchange is closed")
        return self._h

    def clear(self) -> None:
        """Empties what is held, as if fresh (refuse_replacement stays)."""
        check(_n.lib.m428_clear(self._handle), "clear")

    def parse_line(self, line: str) -> None:
        """Reads one line of an exchange file, as if it were a line of the file."""
        check(_n.lib.m428_parse_line(self._handle, *_utf8(line)), "parse_line")

    # --- header and current attributes -----------------------------------------
    @property
    def header(self) -> Header:
        h = Header()
        check(_n.lib.m428_get_header(self._handle, ctypes.byref(h)), "header")
        return h

    @property
    def current(self) -> Current:
        c = Current()
        check(_n.lib.m428_get_current(self._handle, ctypes.byref(c)), "current")
        return c

    def indicated_points(self) -> "ctypes.Array[IPoint]":
        """The indicated points: index i is point number i + 1 (1..99), flg 1
        where the host gave one."""
        arr = (IPoint * 99)()
        check(_n.lib.m428_read_ipoints(self._handle, 0, 99, arr), "indicated_points")
        return arr

    def _text(self, which: int, index: int = 0) -> str:
        need = ctypes.c_size_t(0)
        st = _n.lib.m428_get_text(self._handle, which, index, None, 0, ctypes.byref(need))
        if st != _n.E_SMALL:
            check(st, "text")
        buf = ctypes.create_string_buffer(need.value + 1)
        check(_n.lib.m428_get_text(self._handle, which, index, buf, need.value + 1, None),
              "text")
        return buf.raw[:need.value].decode("utf-8")

    @property
    def zumen_file(self) -> str:
        """The drawing's file name ("file=")."""
        return self._text(_n.TEXT_ZUMEN_FILE)

    @property
    def current_font(self) -> str:
        return self._text(_n.TEXT_CUR_FONT)

    def layer_group_name(self, group: int) -> str:
        return self._text(_n.TEXT_LGRP_NAME, group)

    def layer_name(self, group: int, layer: int) -> str:
        return self._text(_n.TEXT_LAY_NAME, group * 16 + layer)

    # --- held entities: counts and bulk arrays -------------------------------------
    def count(self, kind: Kind = Kind.REMOVED) -> int:
        """How many of a kind are held; Kind.REMOVED: the index's length."""
        n = _n.lib.m428_count(self._handle, int(kind))
        if n < 0:
            raise ValueError(f"unknown kind {kind!r}")
        return n

    def index(self) -> "ctypes.Array[EntNo]":
        """The entity index in file order, in one array."""
        n = self.count()
        arr = (EntNo * n)()
        check(_n.lib.m428_read_index(self._handle, 0, n, arr), "index")
        return arr

    def array(self, kind: Kind, first: int = 0, count: Optional[int] = None) -> ctypes.Array:
        """The held entities of one kind, first .. first + count - 1 (all from
        first by default), as one ctypes array of C records: one copy, usable
        as a buffer (memoryview). RangeError outside what is held."""
        row = _row(kind)
        held = self.count(kind)
        n = held - first if count is None else count
        # Room only for what can be held: a count beyond it is refused by the
        # library (RangeError) before it touches the array.
        arr = (row.record * (n if 0 <= n <= held else 0))()
        check(row.read(self._handle, first, n, arr), f"array({Kind(kind).name})")
        return arr

    def strings(self, kind: Kind, field: StringField = StringField.TEXT, first: int = 0,
                count: Optional[int] = None) -> List[str]:
        """The text (or font) strings of texts, dimensions or blocks, in bulk."""
        held = self.count(kind)
        n = held - first if count is None else count
        offs = (ctypes.c_size_t * ((n if 0 <= n <= held else 0) + 1))()  # as in array()
        # The strings come as UTF-16, the library's own form: one pool decoded
        # at once, then cut at the offsets (counted in units, which are
        # characters unless a character beyond the BMP takes two). A pool
        # that most drawings' strings fit comes first; when it is too small
        # the library says how large and writes nothing.
        need = ctypes.c_size_t(0)
        pool = (ctypes.c_uint16 * max(16 * len(offs), 64))()
        st = _n.lib.m428_read_strings16(self._handle, int(kind), int(field), first, n, pool,
                                        len(pool), offs, ctypes.byref(need))
        if st == _n.E_SMALL:
            pool = (ctypes.c_uint16 * need.value)()
            st = _n.lib.m428_read_strings16(self._handle, int(kind), int(field), first, n,
                                            pool, need.value, offs, None)
        check(st, "strings")
        raw = ctypes.string_at(pool, 2 * need.value)
        o = offs[:]
        text = raw.decode(_UTF16, "surrogatepass")
        if len(text) == need.value:
            return [text[a:b] for a, b in zip(o, o[1:])]
        return [raw[2 * a:2 * b].decode(_UTF16, "surrogatepass") for a, b in zip(o, o[1:])]

    # --- held entities as Python objects ----------------------------------------------
    def _objects(self, kind: Kind, first: int = 0, count: Optional[int] = None) -> list:
        recs = self.array(kind, first, count)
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
        """The held entity no of a kind, read on its own (IndexError when
        there is none)."""
        return self._objects(kind, no, 1)[0]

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
        held = {k: self._objects(k) for k in Kind if k != Kind.REMOVED and self.count(k)}
        for e in self.index():
            if e.kind != Kind.REMOVED:
                yield Kind(e.kind), held[Kind(e.kind)][e.no]

    # --- changing what is held ------------------------------------------------------------
    def write(self, kind: Kind, items: Sequence, first: int = 0) -> None:
        """Puts items (records of kind, as array() gives them) over the held
        entities first .. first + len(items) - 1, in place: each keeps its
        place in the index and every field is taken as given. Texts and
        dimensions keep their strings (write_strings changes those)."""
        arr = _records(kind, items, f"write({Kind(kind).name})")
        check(_row(kind).write(self._handle, first, len(arr), arr), f"write({Kind(kind).name})")

    def write_strings(self, kind: Kind, strings: Sequence[str],
                      field: StringField = StringField.TEXT, first: int = 0) -> None:
        """New strings for the texts, dimensions or blocks from first on, all
        or nothing."""
        encoded = [s.encode("utf-8") for s in strings]
        offs = (ctypes.c_size_t * (len(encoded) + 1))()
        for i, b in enumerate(encoded):
            offs[i + 1] = offs[i] + len(b)
        pool = b"".join(encoded)
        check(_n.lib.m428_write_strings(self._handle, int(kind), int(field), first,
                                        len(encoded), pool, len(pool), offs), "write_strings")

    def append_lines(self, items: Sequence[Line]) -> None:
        """Appends lines as given (attributes included, no geometry test)."""
        arr = _records(Kind.LINE, items, "append_lines")
        check(_n.lib.m428_append_lines(self._handle, arr, len(arr)), "append_lines")

    def append_solid2s(self, items: Sequence[Solid2]) -> None:
        """Appends two-point solids as given (attributes and colour included)."""
        arr = _records(Kind.SOLID2, items, "append_solid2s")
        check(_n.lib.m428_append_solid2s(self._handle, arr, len(arr)), "append_solid2s")

    def remove_kind(self, kind: Kind) -> None:
        """Every entity of a kind leaves the held data (the index keeps its
        entries, marked removed)."""
        check(_n.lib.m428_remove_kind(self._handle, int(kind)), "remove_kind")

    # --- attribute setters (what entities added without attr take) --------------------
    def a_lgrp(self, lgrp: int) -> None: check(_n.lib.m428_a_lgrp(self._handle, lgrp), "a_lgrp")
    def a_lay(self, lay: int) -> None: check(_n.lib.m428_a_lay(self._handle, lay), "a_lay")
    def a_col(self, col: int, mode: int = 0) -> None:
        check(_n.lib.m428_a_col(self._handle, col, mode), "a_col")
    def a_ltp(self, ltp: int, mode: int = 0) -> None:
        check(_n.lib.m428_a_ltp(self._handle, ltp, mode), "a_ltp")
    def a_wid(self, wid: int) -> None: check(_n.lib.m428_a_wid(self._handle, wid), "a_wid")
    def a_mjs(self, mjs: int, mw: float, mh: float, md: float, col: int, mode: int = 0) -> None:
        check(_n.lib.m428_a_mjs(self._handle, mjs, mw, mh, md, col, mode), "a_mjs")
    def a_mbs(self, mbs: int) -> None: check(_n.lib.m428_a_mbs(self._handle, mbs), "a_mbs")
    def a_font(self, font: str) -> None:
        check(_n.lib.m428_a_font(self._handle, *_utf8(font)), "a_font")
    def a_pcol(self, col: int, mode: int = 0) -> None:
        check(_n.lib.m428_a_pcol(self._handle, col, mode), "a_pcol")
    def a_scol(self, col: int) -> None: check(_n.lib.m428_a_scol(self._handle, col), "a_scol")
    def a_scol_rgb(self, r: int, g: int, b: int) -> None:
        check(_n.lib.m428_a_scol_rgb(self._handle, r, g, b), "a_scol_rgb")
    def a_attr(self, attr: int) -> None: check(_n.lib.m428_a_attr(self._handle, attr), "a_attr")

    # --- adders (attr None: the setters' attributes) -----------------------------------
    def _add(self, name: str, attr: Optional[Attr], *args) -> None:
        at = ctypes.byref(attr) if attr is not None else None
        check(getattr(_n.lib, "m428_add_" + name)(self._handle, at, *args), "add_" + name)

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
        check(getattr(_n.lib, "m428_" + name)(self._handle, *args), name)

    def s_init(self) -> None:
        """Starts a new answer's attributes and replay counts."""
        self._s("s_init")

    def stop(self) -> None:
        """Empties the answer."""
        self._s("stop")

    def send(self, line: str) -> None:
        """Appends one line to the answer as it stands ("hd", say)."""
        self._s("send_mem", *_utf8(line))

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
    def s_font(self, font: str) -> None: self._s("s_font", *_utf8(font))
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
        check(_n.lib.m428_get_replay_counts(self._handle, ctypes.byref(r)), "replay_counts")
        return ReplayCounts(r.written, r.degenerate, r.not_finite, r.bad_code, r.blank_text,
                            r.blocks, r.not_held)

    @property
    def answer_lines(self) -> int:
        return _n.lib.m428_answer_lines(self._handle)

    def answer_bytes(self) -> bytes:
        """The bytes save() would write now."""
        need = ctypes.c_size_t(0)
        st = _n.lib.m428_answer_bytes(self._handle, None, 0, ctypes.byref(need))
        if st != _n.E_SMALL:
            check(st, "answer_bytes")
        buf = ctypes.create_string_buffer(max(need.value, 1))
        check(_n.lib.m428_answer_bytes(self._handle, buf, need.value, None), "answer_bytes")
        return buf.raw[:need.value]

    # --- saving ---------------------------------------------------------------------------
    def _saved(self, path: PathLike, status: int, r: _n.SaveResultC) -> SaveResult:
        self.save_result = SaveResult(SaveStatus(r.status), r.reason.decode("utf-8", "replace"),
                                      r.replaced, r.first_replaced, r.first_replaced_line)
        if status != _n.OK:
            raise error(status, f"cannot save {os.fspath(path)}", self.save_result,
                        self.save_result.reason.rstrip(".") or None)
        return self.save_result

    @property
    def refuse_replacement(self) -> bool:
        """When True, saving refuses an answer in which a character of a text
        would be written as "?" (SaveError, the file keeps its bytes)."""
        return self._refuse_replacement

    @refuse_replacement.setter
    def refuse_replacement(self, refuse: bool) -> None:
        check(_n.lib.m428_set_refuse_replacement(self._handle, 1 if refuse else 0),
              "refuse_replacement")
        self._refuse_replacement = bool(refuse)

    def save(self, path: PathLike) -> SaveResult:
        """Writes the answer atomically over path; SaveError when it fails
        (the file then keeps its previous bytes)."""
        r = _n.SaveResultC()
        return self._saved(path, _n.lib.m428_save(self._handle, *_path(path), ctypes.byref(r)),
                           r)

    def s_ent_all_save(self, path: PathLike, *, lgrp: Optional[int] = None,
                       lay: Optional[int] = None, col: Optional[int] = None,
                       ltp: Optional[int] = None, wid: Optional[int] = None,
                       text_col: Optional[int] = None, cc: Optional[int] = None,
                       solid_rgb: int = 0) -> SaveResult:
        """s_ent_all then save, the answer written to the file while it is
        made; the answer is empty afterwards."""
        opts = _overrides(lgrp, lay, col, ltp, wid, text_col, cc, solid_rgb)
        r = _n.SaveResultC()
        st = _n.lib.m428_s_ent_all_save(self._handle, *_path(path), ctypes.byref(opts),
                                        ctypes.byref(r))
        return self._saved(path, st, r)

    # --- the line-to-solid conversion (the library's own) -----------------------------------
    def lines_to_solids(self) -> None:
        self._s("lines_to_solids")

    def save_lines_to_solids(self, path: PathLike) -> SaveResult:
        """The line-to-solid tool's whole answer saved to path, as line2solid
        writes it."""
        r = _n.SaveResultC()
        st = _n.lib.m428_save_lines_to_solids(self._handle, *_path(path), ctypes.byref(r))
        return self._saved(path, st, r)
