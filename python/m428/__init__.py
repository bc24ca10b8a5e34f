"""m428: the exchange file JWC_TEMP.TXT of the CAD host, from Python.

A pure-Python package over the C interface of the m428 exchange library
(libm428_exchange.so, m428_exchange.dll) through ctypes: no compiler is
needed on the user's machine.

    import m428
    with m428.Exchange.open("JWC_TEMP.TXT") as ex:
        ex.s_init()                      # before the first record is written
        ex.send("hd")                    # the host drops what it handed over
        for line in ex.lines():
            ex.add_circle(line.x1, line.y1, 5.0, attr=line.att)
        ex.s_ent_all()                   # every held entity, with its attributes
        ex.save("JWC_TEMP.TXT")

Texts are Python strings (they cross the interface as UTF-8). Bulk readers
(``array``, ``lines_array``, ...) give ctypes arrays of the C records, one
copy for the whole kind; ``lines()``, ``entities()`` and the like give the
same records as Python objects.
"""

from __future__ import annotations

import ctypes
import os
from dataclasses import dataclass
from enum import IntEnum
from typing import Iterator, List, Optional, Sequence, Tuple, Type, Union

from . import _native as _n
from ._native import (Arc, Attr, BlockRecord, Circle, Current, DimRecord, EntNo, Header,
                      IPoint, Line, Mark, Point, Solid2, Solid3, Solid4, SolidArc, SolidRing,
                      TextRecord)

__all__ = [
    "Exchange", "Kind", "Encoding", "LoadStatus", "LoadResult", "SaveResult", "Error",
    "LoadError", "SaveError", "Attr", "EntNo", "Line", "Circle", "Arc", "TextRecord", "Point",
    "Mark", "DimRecord", "BlockRecord", "Solid2", "Solid3", "Solid4", "SolidArc", "SolidRing",
    "Header", "Current", "IPoint", "Text", "Dim", "Block", "version", "library_version",
]

__version__ = "1.0.0"

PathLike = Union[str, "os.PathLike[str]"]


class Kind(IntEnum):
    """Entity kinds: the code of an index entry."""
    REMOVED = 0
    LINE = 1
    CIRCLE = 2
    ARC = 3
    TEXT = 4
    POINT = 5
    MARK = 6
    DIM = 7
    BLOCK = 8
    SOLID2 = 9
    SOLID3 = 10
    SOLID4 = 11
    SOLIDC = 12
    SOLIDE = 13
    SOLIDO = 14
    SOLIDG = 15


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


@dataclass(frozen=True)
class LoadResult:
    """What a load found."""
    status: LoadStatus
    encoding: Encoding
    bytes: int
    error_offset: int
    reason: str

    def __bool__(self) -> bool:
        return self.status == LoadStatus.OK


@dataclass(frozen=True)
class SaveResult:
    ok: bool
    reason: str
    # Characters of the answer that its encoding cannot hold: how many, the
    # first one (a code point) and its line of the answer (from 1).
    replaced: int = 0
    first_replaced: int = 0
    first_replaced_line: int = 0

    def __bool__(self) -> bool:
        return self.ok


class Error(Exception):
    """A call of the exchange library failed; status is its code."""

    def __init__(self, status: int, what: str = "") -> None:
        self.status = status
        text = _n.status_text(status)
        super().__init__(f"{what}: {text}" if what else text)


class LoadError(Error):
    def __init__(self, path: str, result: LoadResult) -> None:
        self.result = result
        Exception.__init__(self, f"cannot read {path}: {result.reason.rstrip('.')}")
        self.status = _n.E_LOAD


class SaveError(Error):
    def __init__(self, path: str, result: SaveResult) -> None:
        self.result = result
        Exception.__init__(self, f"cannot save {path}: {result.reason.rstrip('.')}")
        self.status = _n.E_SAVE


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


def version() -> str:
    """The version of this package."""
    return __version__


def library_version() -> Tuple[int, int, int]:
    """The version of the loaded exchange library."""
    v = _n.lib.m428_version()
    return (v >> 16, (v >> 8) & 0xFF, v & 0xFF)


if library_version()[0] != 1:
    raise ImportError("m428 needs version 1 of the exchange library, found %d.%d.%d"
                      % library_version())


def _check(status: int, what: str = "") -> None:
    if status != _n.OK:
        raise Error(status, what)


def _utf8(text: str) -> Tuple[bytes, int]:
    b = text.encode("utf-8")
    return b, len(b)


def _path(path: PathLike) -> Tuple[bytes, int]:
    return _utf8(os.fspath(path))


# The bulk reader and record type of every kind but blocks' strings.
_READERS = {
    Kind.LINE: ("m428_read_lines", Line),
    Kind.CIRCLE: ("m428_read_circles", Circle),
    Kind.ARC: ("m428_read_arcs", Arc),
    Kind.TEXT: ("m428_read_texts", TextRecord),
    Kind.POINT: ("m428_read_points", Point),
    Kind.MARK: ("m428_read_marks", Mark),
    Kind.DIM: ("m428_read_dims", DimRecord),
    Kind.BLOCK: ("m428_read_blocks", BlockRecord),
    Kind.SOLID2: ("m428_read_solid2s", Solid2),
    Kind.SOLID3: ("m428_read_solid3s", Solid3),
    Kind.SOLID4: ("m428_read_solid4s", Solid4),
    Kind.SOLIDC: ("m428_read_solid_arcs", SolidArc),
    Kind.SOLIDE: ("m428_read_solid_arcs", SolidArc),
    Kind.SOLIDO: ("m428_read_solid_rings", SolidRing),
    Kind.SOLIDG: ("m428_read_solid_rings", SolidRing),
}

_KEEP = (-1, -1, -1, -1, -1, -1, -1, 0)  # the replay's "keep everything" overrides


class Exchange:
    """One drawing's exchange data: what a file held, entities added in
    code, and the records of the answer."""

    def __init__(self) -> None:
        h = _n.lib.m428_create()
        if not h:
            raise MemoryError("m428_create")
        self._h: Optional[int] = h
        self._refuse_replacement = False
        self.load_result: Optional[LoadResult] = None
        self.save_result: Optional[SaveResult] = None

    # --- life ------------------------------------------------------------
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
        """Reads the file at path into this object (all or nothing)."""
        r = _n.LoadResultC()
        b, n = _path(path)
        status = _n.lib.m428_open(self._handle, b, n, ctypes.byref(r))
        self.load_result = LoadResult(LoadStatus(r.status), Encoding(r.encoding), r.bytes,
                                      r.error_offset, r.reason.decode("utf-8", "replace"))
        if status == _n.E_LOAD:
            raise LoadError(os.fspath(path), self.load_result)
        _check(status, "open")
        return self.load_result

    def close(self) -> None:
        if self._h:
            _n.lib.m428_destroy(self._h)
            self._h = None

    def __enter__(self) -> "Exchange":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __del__(self) -> None:
        try:
            self.close()
        except Exception:
            pass

    @property
    def _handle(self) -> int:
        if not self._h:
            raise ValueError("the Exchange is closed")
        return self._h

    def clear(self) -> None:
        _check(_n.lib.m428_clear(self._handle), "clear")

    def parse_line(self, line: str) -> None:
        """Reads one line of an exchange file, as if it were a line of the file."""
        _check(_n.lib.m428_parse_line(self._handle, *_utf8(line)), "parse_line")

    # --- header and current attributes -------------------------------------
    @property
    def header(self) -> Header:
        h = Header()
        _check(_n.lib.m428_get_header(self._handle, ctypes.byref(h)))
        return h

    @property
    def current(self) -> Current:
        c = Current()
        _check(_n.lib.m428_get_current(self._handle, ctypes.byref(c)))
        return c

    def indicated_points(self) -> "ctypes.Array[IPoint]":
        """The indicated points 1..99 at [0..98] (flg 1 where the host gave one)."""
        arr = (IPoint * 99)()
        _check(_n.lib.m428_read_ipoints(self._handle, 1, 99, arr), "read_ipoints")
        return arr

    def _text(self, which: int, index: int = 0) -> str:
        need = ctypes.c_size_t(0)
        st = _n.lib.m428_get_text(self._handle, which, index, None, 0, ctypes.byref(need))
        if st not in (_n.OK, _n.E_SMALL):
            _check(st, "get_text")
        buf = ctypes.create_string_buffer(need.value + 1)
        _check(_n.lib.m428_get_text(self._handle, which, index, buf, need.value + 1, None))
        return buf.raw[:need.value].decode("utf-8")

    @property
    def zumen_file(self) -> str:
        return self._text(_n.TEXT_ZUMEN_FILE)

    @property
    def current_font(self) -> str:
        return self._text(_n.TEXT_CUR_FONT)

    def layer_group_name(self, group: int) -> str:
        return self._text(_n.TEXT_LGRP_NAME, group)

    def layer_name(self, group: int, layer: int) -> str:
        return self._text(_n.TEXT_LAY_NAME, group * 16 + layer)

    # --- held entities ------------------------------------------------------
    def count(self, kind: Kind = Kind.REMOVED) -> int:
        """How many of a kind are held; Kind.REMOVED: the index's length."""
        n = _n.lib.m428_count(self._handle, int(kind))
        if n < 0:
            raise ValueError(f"unknown kind {kind}")
        return n

    def index(self) -> "ctypes.Array[EntNo]":
        """The entity index in file order, in one array."""
        n = self.count()
        arr = (EntNo * n)()
        _check(_n.lib.m428_read_index(self._handle, 0, n, arr), "read_index")
        return arr

    def array(self, kind: Kind, first: int = 0, count: Optional[int] = None) -> ctypes.Array:
        """The held entities of one kind as one ctypes array of C records (bulk)."""
        kind = Kind(kind)
        if kind not in _READERS:
            raise ValueError(f"no records of kind {kind!r}")
        fn, rec = _READERS[kind]
        n = self.count(kind) - first if count is None else count
        arr = (rec * max(n, 0))()
        f = getattr(_n.lib, fn)
        if fn in ("m428_read_solid_arcs", "m428_read_solid_rings"):
            st = f(self._handle, int(kind), first, n, arr)
        else:
            st = f(self._handle, first, n, arr)
        _check(st, fn)
        return arr

    def lines_array(self) -> "ctypes.Array[Line]":
        return self.array(Kind.LINE)

    def strings(self, kind: Kind, field: int = _n.STRING_TEXT, first: int = 0,
                count: Optional[int] = None) -> List[str]:
        """The text (or font) strings of texts, dimensions or blocks, in bulk."""
        n = self.count(kind) - first if count is None else count
        if n <= 0:
            return []
        offs = (ctypes.c_size_t * (n + 1))()
        need = ctypes.c_size_t(0)
        st = _n.lib.m428_read_strings(self._handle, int(kind), field, first, n, None, 0, offs,
                                      ctypes.byref(need))
        if st not in (_n.OK, _n.E_SMALL):
            _check(st, "read_strings")
        pool = ctypes.create_string_buffer(max(need.value, 1))
        _check(_n.lib.m428_read_strings(self._handle, int(kind), field, first, n, pool,
                                        need.value, offs, None), "read_strings")
        raw = pool.raw
        return [raw[offs[i]:offs[i + 1]].decode("utf-8") for i in range(n)]

    def lines(self) -> List[Line]:
        return list(self.array(Kind.LINE))

    def circles(self) -> List[Circle]:
        return list(self.array(Kind.CIRCLE))

    def arcs(self) -> List[Arc]:
        return list(self.array(Kind.ARC))

    def points(self) -> List[Point]:
        return list(self.array(Kind.POINT))

    def marks(self) -> List[Mark]:
        return list(self.array(Kind.MARK))

    def solids2(self) -> List[Solid2]:
        return list(self.array(Kind.SOLID2))

    def texts(self) -> List[Text]:
        recs = self.array(Kind.TEXT)
        st = self.strings(Kind.TEXT, _n.STRING_TEXT)
        fo = self.strings(Kind.TEXT, _n.STRING_FONT)
        return [Text(r, s, f) for r, s, f in zip(recs, st, fo)]

    def dims(self) -> List[Dim]:
        recs = self.array(Kind.DIM)
        st = self.strings(Kind.DIM, _n.STRING_TEXT)
        fo = self.strings(Kind.DIM, _n.STRING_FONT)
        return [Dim(r, s, f) for r, s, f in zip(recs, st, fo)]

    def blocks(self) -> List[Block]:
        recs = self.array(Kind.BLOCK)
        return [Block(r, s) for r, s in zip(recs, self.strings(Kind.BLOCK))]

    def entities(self) -> Iterator[Tuple[Kind, object]]:
        """Every held entity in file order (removed entries skipped), as
        (kind, object) pairs."""
        per_kind = {}
        for k in _READERS:
            if self.count(k):
                if k == Kind.TEXT:
                    per_kind[k] = self.texts()
                elif k == Kind.DIM:
                    per_kind[k] = self.dims()
                elif k == Kind.BLOCK:
                    per_kind[k] = self.blocks()
                else:
                    per_kind[k] = list(self.array(k))
        for e in self.index():
            if e.kind != Kind.REMOVED:
                yield Kind(e.kind), per_kind[Kind(e.kind)][e.no]

    # --- attribute setters (what entities added without attr take) ------------
    def a_lgrp(self, lgrp: int) -> None: _check(_n.lib.m428_a_lgrp(self._handle, lgrp))
    def a_lay(self, lay: int) -> None: _check(_n.lib.m428_a_lay(self._handle, lay))
    def a_col(self, col: int, mode: int = 0) -> None:
        _check(_n.lib.m428_a_col(self._handle, col, mode))
    def a_ltp(self, ltp: int, mode: int = 0) -> None:
        _check(_n.lib.m428_a_ltp(self._handle, ltp, mode))
    def a_wid(self, wid: int) -> None: _check(_n.lib.m428_a_wid(self._handle, wid))
    def a_mjs(self, mjs: int, mw: float, mh: float, md: float, col: int, mode: int = 0) -> None:
        _check(_n.lib.m428_a_mjs(self._handle, mjs, mw, mh, md, col, mode))
    def a_mbs(self, mbs: int) -> None: _check(_n.lib.m428_a_mbs(self._handle, mbs))
    def a_font(self, font: str) -> None:
        _check(_n.lib.m428_a_font(self._handle, *_utf8(font)), "a_font")
    def a_pcol(self, col: int, mode: int = 0) -> None:
        _check(_n.lib.m428_a_pcol(self._handle, col, mode))
    def a_scol(self, col: int) -> None: _check(_n.lib.m428_a_scol(self._handle, col))
    def a_scol_rgb(self, r: int, g: int, b: int) -> None:
        _check(_n.lib.m428_a_scol_rgb(self._handle, r, g, b))
    def a_attr(self, attr: int) -> None: _check(_n.lib.m428_a_attr(self._handle, attr))

    # --- adders (attr None: the setters' attributes) ----------------------------
    @staticmethod
    def _at(attr: Optional[Attr]):
        return ctypes.byref(attr) if attr is not None else None

    def add_line(self, x1: float, y1: float, x2: float, y2: float, *,
                 attr: Optional[Attr] = None) -> None:
        _check(_n.lib.m428_add_line(self._handle, self._at(attr), x1, y1, x2, y2))

    def add_point(self, x: float, y: float, *, attr: Optional[Attr] = None) -> None:
        _check(_n.lib.m428_add_point(self._handle, self._at(attr), x, y))

    def add_mark(self, x: float, y: float, bai: float, ang: float, cod: int, *,
                 attr: Optional[Attr] = None) -> None:
        _check(_n.lib.m428_add_mark(self._handle, self._at(attr), x, y, bai, ang, cod))

    def add_circle(self, x: float, y: float, r: float, *, attr: Optional[Attr] = None) -> None:
        _check(_n.lib.m428_add_circle(self._handle, self._at(attr), x, y, r))

    def add_arc(self, x: float, y: float, r: float, sa: float, ea: float, he: float = 1.0,
                ka: float = 0.0, *, attr: Optional[Attr] = None) -> None:
        _check(_n.lib.m428_add_arc(self._handle, self._at(attr), x, y, r, sa, ea, he, ka))

    def add_text(self, no: int, x1: float, y1: float, x2: float, y2: float, text: str, *,
                 attr: Optional[Attr] = None) -> None:
        _check(_n.lib.m428_add_text(self._handle, self._at(attr), no, x1, y1, x2, y2,
                                    *_utf8(text)), "add_text")

    def add_dim(self, lx1: float, ly1: float, lx2: float, ly2: float, tx1: float, ty1: float,
                tx2: float, ty2: float, text: str, *, attr: Optional[Attr] = None) -> None:
        _check(_n.lib.m428_add_dim(self._handle, self._at(attr), lx1, ly1, lx2, ly2, tx1, ty1,
                                   tx2, ty2, *_utf8(text)), "add_dim")

    def add_solid2(self, x1: float, y1: float, x2: float, y2: float, *,
                   attr: Optional[Attr] = None) -> None:
        _check(_n.lib.m428_add_solid2(self._handle, self._at(attr), x1, y1, x2, y2))

    def add_solid3(self, x1: float, y1: float, x2: float, y2: float, x3: float, y3: float, *,
                   attr: Optional[Attr] = None) -> None:
        _check(_n.lib.m428_add_solid3(self._handle, self._at(attr), x1, y1, x2, y2, x3, y3))

    def add_solid4(self, x1: float, y1: float, x2: float, y2: float, x3: float, y3: float,
                   x4: float, y4: float, *, attr: Optional[Attr] = None) -> None:
        _check(_n.lib.m428_add_solid4(self._handle, self._at(attr), x1, y1, x2, y2, x3, y3,
                                      x4, y4))

    def add_solidc(self, x: float, y: float, r: float, he: float, ka: float, sa: float,
                   da: float, cod: int, *, attr: Optional[Attr] = None) -> None:
        _check(_n.lib.m428_add_solidc(self._handle, self._at(attr), x, y, r, he, ka, sa, da,
                                      cod))

    def add_solidd(self, x: float, y: float, r: float, he: float, ka: float, sa: float,
                   da: float, cod: int, *, attr: Optional[Attr] = None) -> None:
        _check(_n.lib.m428_add_solidd(self._handle, self._at(attr), x, y, r, he, ka, sa, da,
                                      cod))

    def add_solido(self, x: float, y: float, r: float, he: float, ka: float, sa: float,
                   da: float, ri: float, *, attr: Optional[Attr] = None) -> None:
        _check(_n.lib.m428_add_solido(self._handle, self._at(attr), x, y, r, he, ka, sa, da,
                                      ri))

    def add_solidg(self, x: float, y: float, r: float, he: float, ka: float, sa: float,
                   da: float, ri: float, *, attr: Optional[Attr] = None) -> None:
        _check(_n.lib.m428_add_solidg(self._handle, self._at(attr), x, y, r, he, ka, sa, da,
                                      ri))

    # --- held entities in bulk, as given ----------------------------------------
    def append_lines(self, items: Sequence[Line]) -> None:
        arr = items if isinstance(items, ctypes.Array) else (Line * len(items))(*items)
        _check(_n.lib.m428_append_lines(self._handle, arr, len(arr)), "append_lines")

    def append_solids2(self, items: Sequence[Solid2]) -> None:
        arr = items if isinstance(items, ctypes.Array) else (Solid2 * len(items))(*items)
        _check(_n.lib.m428_append_solid2s(self._handle, arr, len(arr)), "append_solid2s")

    def remove_kind(self, kind: Kind) -> None:
        """Every entity of a kind leaves the held data (the index keeps its
        entries, marked removed)."""
        _check(_n.lib.m428_remove_kind(self._handle, int(kind)), "remove_kind")

    # --- records of the answer -----------------------------------------------------
    def s_init(self) -> None: _check(_n.lib.m428_s_init(self._handle))
    def stop(self) -> None: _check(_n.lib.m428_stop(self._handle))

    def send(self, line: str) -> None:
        """Appends one line to the answer as it stands (SendMem)."""
        _check(_n.lib.m428_send_mem(self._handle, *_utf8(line)), "send")

    def s_comment(self, text: str) -> None:
        _check(_n.lib.m428_s_comment(self._handle, *_utf8(text)), "s_comment")

    def s_area(self) -> None: _check(_n.lib.m428_s_area(self._handle))
    def s_lgrp(self, v: int) -> None: _check(_n.lib.m428_s_lgrp(self._handle, v))
    def s_lay(self, v: int) -> None: _check(_n.lib.m428_s_lay(self._handle, v))
    def s_col(self, col: int, mode: int = 0) -> None:
        _check(_n.lib.m428_s_col(self._handle, col, mode))
    def s_ltp(self, ltp: int, mode: int = 0) -> None:
        _check(_n.lib.m428_s_ltp(self._handle, ltp, mode))
    def s_wid(self, v: int) -> None: _check(_n.lib.m428_s_wid(self._handle, v))
    def s_mjs(self, mjs: int, mw: float, mh: float, md: float, col: int, mode: int = 0) -> None:
        _check(_n.lib.m428_s_mjs(self._handle, mjs, mw, mh, md, col, mode))
    def s_mbs(self, v: int) -> None: _check(_n.lib.m428_s_mbs(self._handle, v))
    def s_font(self, font: str) -> None:
        _check(_n.lib.m428_s_font(self._handle, *_utf8(font)), "s_font")
    def s_pcol(self, col: int, mode: int = 0) -> None:
        _check(_n.lib.m428_s_pcol(self._handle, col, mode))
    def s_scol(self, col: int) -> None: _check(_n.lib.m428_s_scol(self._handle, col))
    def s_scol_rgb(self, r: int, g: int, b: int) -> None:
        _check(_n.lib.m428_s_scol_rgb(self._handle, r, g, b))
    def s_attr(self, v: int) -> None: _check(_n.lib.m428_s_attr(self._handle, v))

    def s_line(self, x1: float, y1: float, x2: float, y2: float) -> None:
        _check(_n.lib.m428_s_line(self._handle, x1, y1, x2, y2))
    def s_pline_start(self) -> None: _check(_n.lib.m428_s_pline_start(self._handle))
    def s_pline_end(self) -> None: _check(_n.lib.m428_s_pline_end(self._handle))
    def s_pline(self) -> None: _check(_n.lib.m428_s_pline(self._handle))
    def s_pline_reset(self) -> None: _check(_n.lib.m428_s_pline_reset(self._handle))
    def s_pline_set(self, x1: float, y1: float, x2: float, y2: float) -> None:
        _check(_n.lib.m428_s_pline_set(self._handle, x1, y1, x2, y2))
    def s_point(self, x: float, y: float) -> None:
        _check(_n.lib.m428_s_point(self._handle, x, y))
    def s_mark(self, x: float, y: float, bai: float, ang: float, cod: int) -> None:
        _check(_n.lib.m428_s_mark(self._handle, x, y, bai, ang, cod))
    def s_circle(self, x: float, y: float, r: float) -> None:
        _check(_n.lib.m428_s_circle(self._handle, x, y, r))
    def s_arc(self, x: float, y: float, r: float, sa: float, ea: float, he: float = 1.0,
              ka: float = 0.0) -> None:
        _check(_n.lib.m428_s_arc(self._handle, x, y, r, sa, ea, he, ka))
    def s_text(self, no: int, x1: float, y1: float, x2: float, y2: float, text: str) -> None:
        _check(_n.lib.m428_s_text(self._handle, no, x1, y1, x2, y2, *_utf8(text)), "s_text")
    def s_dim(self, lx1: float, ly1: float, lx2: float, ly2: float, tx1: float, ty1: float,
              tx2: float, ty2: float, text: str) -> None:
        _check(_n.lib.m428_s_dim(self._handle, lx1, ly1, lx2, ly2, tx1, ty1, tx2, ty2,
                                 *_utf8(text)), "s_dim")
    def s_solid2(self, x1: float, y1: float, x2: float, y2: float) -> None:
        _check(_n.lib.m428_s_solid2(self._handle, x1, y1, x2, y2))
    def s_solid3(self, x1: float, y1: float, x2: float, y2: float, x3: float, y3: float) -> None:
        _check(_n.lib.m428_s_solid3(self._handle, x1, y1, x2, y2, x3, y3))
    def s_solid4(self, x1: float, y1: float, x2: float, y2: float, x3: float, y3: float,
                 x4: float, y4: float) -> None:
        _check(_n.lib.m428_s_solid4(self._handle, x1, y1, x2, y2, x3, y3, x4, y4))
    def s_solidc(self, x: float, y: float, r: float, he: float, ka: float, sa: float,
                 da: float, cod: int) -> None:
        _check(_n.lib.m428_s_solidc(self._handle, x, y, r, he, ka, sa, da, cod))
    def s_solidd(self, x: float, y: float, r: float, he: float, ka: float, sa: float,
                 da: float, cod: int) -> None:
        _check(_n.lib.m428_s_solidd(self._handle, x, y, r, he, ka, sa, da, cod))
    def s_solido(self, x: float, y: float, r: float, he: float, ka: float, sa: float,
                 da: float, ri: float) -> None:
        _check(_n.lib.m428_s_solido(self._handle, x, y, r, he, ka, sa, da, ri))
    def s_solidg(self, x: float, y: float, r: float, he: float, ka: float, sa: float,
                 da: float, ri: float) -> None:
        _check(_n.lib.m428_s_solidg(self._handle, x, y, r, he, ka, sa, da, ri))

    def s_ent_all(self, a1: int = -1, a2: int = -1, a3: int = -1, a4: int = -1, a5: int = -1,
                  a6: int = -1, a7: int = -1, a8: int = 0) -> None:
        """Writes every held entity with the attribute records it needs (the
        arguments override attributes; the defaults keep them)."""
        _check(_n.lib.m428_s_ent_all(self._handle, a1, a2, a3, a4, a5, a6, a7, a8), "s_ent_all")

    def s_ent_allp(self, a1: int = -1, a2: int = -1, a3: int = -1, a4: int = -1, a5: int = -1,
                   a6: int = -1, a7: int = -1, a8: int = 0) -> None:
        _check(_n.lib.m428_s_ent_allp(self._handle, a1, a2, a3, a4, a5, a6, a7, a8),
               "s_ent_allp")

    @property
    def answer_lines(self) -> int:
        return _n.lib.m428_answer_lines(self._handle)

    def answer_bytes(self) -> bytes:
        """The bytes save() would write."""
        need = ctypes.c_size_t(0)
        st = _n.lib.m428_answer_bytes(self._handle, None, 0, ctypes.byref(need))
        if st not in (_n.OK, _n.E_SMALL):
            _check(st, "answer_bytes")
        buf = ctypes.create_string_buffer(max(need.value, 1))
        _check(_n.lib.m428_answer_bytes(self._handle, buf, need.value, None), "answer_bytes")
        return buf.raw[:need.value]

    # --- saving --------------------------------------------------------------------
    def _saved(self, path: PathLike, status: int, r: "_n.SaveResultC") -> SaveResult:
        self.save_result = SaveResult(bool(r.ok), r.reason.decode("utf-8", "replace"),
                                      r.replaced, r.first_replaced, r.first_replaced_line)
        if status == _n.E_SAVE:
            raise SaveError(os.fspath(path), self.save_result)
        _check(status, "save")
        return self.save_result

    @property
    def refuse_replacement(self) -> bool:
        """When True, saving refuses an answer in which a character of a text
        would be written as "?" (SaveError, the file keeps its bytes)."""
        return self._refuse_replacement

    @refuse_replacement.setter
    def refuse_replacement(self, refuse: bool) -> None:
        _check(_n.lib.m428_set_refuse_replacement(self._handle, 1 if refuse else 0),
               "set_refuse_replacement")
        self._refuse_replacement = bool(refuse)

    def save(self, path: PathLike) -> SaveResult:
        """Writes the answer atomically over path; SaveError when it fails
        (the file then keeps its previous bytes)."""
        r = _n.SaveResultC()
        return self._saved(path, _n.lib.m428_save(self._handle, *_path(path), ctypes.byref(r)),
                           r)

    def s_ent_all_save(self, path: PathLike, a1: int = -1, a2: int = -1, a3: int = -1,
                       a4: int = -1, a5: int = -1, a6: int = -1, a7: int = -1,
                       a8: int = 0) -> SaveResult:
        r = _n.SaveResultC()
        st = _n.lib.m428_s_ent_all_save(self._handle, *_path(path), a1, a2, a3, a4, a5, a6, a7,
                                        a8, ctypes.byref(r))
        return self._saved(path, st, r)

    # --- the line-to-solid conversion (the library's own) ---------------------------
    def lines_to_solids(self) -> None:
        _check(_n.lib.m428_lines_to_solids(self._handle), "lines_to_solids")

    def save_lines_to_solids(self, path: PathLike) -> SaveResult:
        r = _n.SaveResultC()
        st = _n.lib.m428_save_lines_to_solids(self._handle, *_path(path), ctypes.byref(r))
        return self._saved(path, st, r)
