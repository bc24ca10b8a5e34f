"""The C interface of m428_exchange.h through ctypes: the records, the
library's loading, every function's prototype with its real types, and the
one table of what belongs to each entity kind. Private to the package: the
rest of it speaks Python over this."""

from __future__ import annotations

import ctypes
import os
import sys
from ctypes import POINTER, Structure, c_char, c_char_p, c_double, c_int32, c_size_t
from ctypes import c_uint16, c_uint32, c_uint64
from pathlib import Path
from typing import Callable, Dict, List, NamedTuple, Type

from . import _locate

# The major version of the interface this module declares.
MAJOR = 2

# ---------------------------------------------------------------------------
# Constants (the header's enums)

OK = 0
E_ARGUMENT = -1
E_RANGE = -2
E_BAD_TEXT = -3
E_NO_MEMORY = -4
E_LOAD = -5
E_SAVE = -6
E_SMALL = -7
E_INTERNAL = -9

KEEP = -1
STRING_TEXT = 0
STRING_FONT = 1
TEXT_ZUMEN_FILE = 0
TEXT_CUR_FONT = 1
TEXT_LGRP_NAME = 2
TEXT_LAY_NAME = 3


# ---------------------------------------------------------------------------
# Records, laid out as in the header


def _plain(value: object) -> object:
    """A field's value as plain Python: records and arrays as tuples."""
    if isinstance(value, _Record):
        return value._values()
    if isinstance(value, ctypes.Array):
        return tuple(_plain(v) for v in value)
    return value


class _Record(Structure):
    """A C record: compares by value (arrays and nested records included)
    and shows its fields."""

    def _values(self) -> tuple:
        return tuple(_plain(getattr(self, name)) for name, _ in self._fields_)

    def __eq__(self, other: object) -> bool:
        if type(other) is not type(self):
            return NotImplemented
        return self._values() == other._values()  # type: ignore[attr-defined]

    def __repr__(self) -> str:
        inner = ", ".join(f"{n}={_plain(getattr(self, n))!r}" for n, _ in self._fields_
                          if n not in ("reserved", "size"))
        return f"{type(self).__name__}({inner})"

    __hash__ = None  # type: ignore[assignment]


class _Sized(_Record):
    """A record that starts with its own size, filled in on creation."""

    def __init__(self, *args, **kwargs) -> None:
        super().__init__(ctypes.sizeof(self), *args, **kwargs)


class Attr(_Record):
    """The attributes of one entity."""
    _fields_ = [("ipno", c_int32), ("lgrp", c_int32), ("lay", c_int32), ("col", c_int32),
                ("ltp", c_int32), ("wid", c_int32), ("attr", c_int32)]


class EntNo(_Record):
    """One entry of the entity index: a kind and a position in its array."""
    _fields_ = [("kind", c_int32), ("no", c_int32)]


class Line(_Record):
    _fields_ = [("att", Attr), ("crv_no", c_int32),
                ("x1", c_double), ("y1", c_double), ("x2", c_double), ("y2", c_double)]


class Circle(_Record):
    _fields_ = [("att", Attr), ("reserved", c_int32),
                ("cx", c_double), ("cy", c_double), ("r", c_double)]


class Arc(_Record):
    _fields_ = [("att", Attr), ("reserved", c_int32), ("cx", c_double), ("cy", c_double),
                ("r", c_double), ("sa", c_double), ("ea", c_double), ("he", c_double),
                ("ka", c_double)]


class TextRecord(_Record):
    _fields_ = [("att", Attr), ("no", c_int32), ("cc", c_int32), ("cn", c_int32),
                ("mw", c_double), ("mh", c_double), ("md", c_double),
                ("x1", c_double), ("y1", c_double), ("x2", c_double), ("y2", c_double)]


class Point(_Record):
    _fields_ = [("att", Attr), ("reserved", c_int32), ("x", c_double), ("y", c_double)]


class Mark(_Record):
    _fields_ = [("att", Attr), ("cod", c_int32), ("x", c_double), ("y", c_double),
                ("bai", c_double), ("ang", c_double)]


class DimRecord(_Record):
    _fields_ = [("att", Attr), ("reserved", c_int32), ("lin", Line), ("txt", TextRecord)]


class BlockRecord(_Record):
    _fields_ = [("att", Attr), ("reserved", c_int32), ("x", c_double), ("y", c_double)]


class Solid2(_Record):
    _fields_ = [("att", Attr), ("color", c_int32),
                ("x1", c_double), ("y1", c_double), ("x2", c_double), ("y2", c_double)]


class Solid3(_Record):
    _fields_ = [("att", Attr), ("color", c_int32),
                ("x1", c_double), ("y1", c_double), ("x2", c_double), ("y2", c_double),
                ("x3", c_double), ("y3", c_double)]


class Solid4(_Record):
    _fields_ = [("att", Attr), ("color", c_int32),
                ("x1", c_double), ("y1", c_double), ("x2", c_double), ("y2", c_double),
                ("x3", c_double), ("y3", c_double), ("x4", c_double), ("y4", c_double)]


class SolidArc(_Record):
    _fields_ = [("att", Attr), ("color", c_int32), ("cx", c_double), ("cy", c_double),
                ("r", c_double), ("he", c_double), ("ka", c_double), ("sa", c_double),
                ("da", c_double), ("fl", c_int32), ("reserved", c_int32)]


class SolidRing(_Record):
    _fields_ = [("att", Attr), ("color", c_int32), ("cx", c_double), ("cy", c_double),
                ("r", c_double), ("he", c_double), ("ka", c_double), ("sa", c_double),
                ("da", c_double), ("ri", c_double)]


class Mojisyu(_Record):
    """One text type of the header: width, height, D value, colour."""
    _fields_ = [("mw", c_double), ("mh", c_double), ("md", c_double), ("mc", c_int32),
                ("reserved", c_int32)]


class Header(_Sized):
    _fields_ = [("size", c_uint32), ("moji_code", c_int32), ("zusun", c_int32),
                ("wid_f", c_int32), ("ipoint_n", c_int32), ("reserved", c_int32),
                ("jikukaku", c_double), ("lgrp_scale", c_double * 16),
                ("zumen_xsize", c_double), ("zumen_ysize", c_double),
                ("mojisyu", Mojisyu * 10), ("area_x1", c_double), ("area_y1", c_double),
                ("area_x2", c_double), ("area_y2", c_double), ("rgb", c_int32 * 356),
                ("lgrp_stat", c_int32 * 16), ("lay_stat", c_int32 * 256)]


class IPoint(_Record):
    """One indicated point ("hp")."""
    _fields_ = [("flg", c_int32), ("sta", c_int32), ("x", c_double), ("y", c_double)]


class Current(_Sized):
    _fields_ = [("size", c_uint32), ("lgrp", c_int32), ("lay", c_int32), ("col", c_int32),
                ("ltp", c_int32), ("wid", c_int32), ("mjs", c_int32), ("mjs_c", c_int32),
                ("mjs_w", c_double), ("mjs_h", c_double), ("mjs_d", c_double)]


class LoadResultC(_Sized):
    _fields_ = [("size", c_uint32), ("status", c_int32), ("encoding", c_int32),
                ("reserved", c_uint32), ("bytes", c_uint64), ("error_offset", c_uint64),
                ("reason", c_char * 512)]


class SaveResultC(_Sized):
    _fields_ = [("size", c_uint32), ("status", c_int32), ("first_replaced", c_uint32),
                ("reserved", c_uint32), ("replaced", c_uint64),
                ("first_replaced_line", c_uint64), ("reason", c_char * 512)]


class ReplayOptions(_Sized):
    _fields_ = [("size", c_uint32), ("lgrp", c_int32), ("lay", c_int32), ("col", c_int32),
                ("ltp", c_int32), ("wid", c_int32), ("text_col", c_int32), ("cc", c_int32),
                ("solid_rgb", c_int32)]


class ReplayCountsC(_Sized):
    _fields_ = [("size", c_uint32), ("written", c_int32), ("degenerate", c_int32),
                ("not_finite", c_int32), ("bad_code", c_int32), ("blank_text", c_int32),
                ("blocks", c_int32), ("not_held", c_int32)]


class Counts(_Sized):
    _fields_ = [("size", c_uint32), ("n", c_int32 * 16)]


class _Exchange(Structure):
    """The opaque handle: only ever used through a pointer."""


# ---------------------------------------------------------------------------
# Finding and loading the library

def candidates() -> List[Path]:
    """Where this process looks for the library, in order (_locate)."""
    return _locate.candidates(sys.platform, os.environ, Path(__file__).resolve().parent,
                              sys.prefix, MAJOR)


def load() -> ctypes.CDLL:
    tried = []
    for path in candidates():
        if path.is_file():
            return ctypes.CDLL(str(path))
        tried.append(str(path))
    # The system's own search (ld.so.conf, PATH).
    for name in _locate.library_names(sys.platform, MAJOR):
        try:
            return ctypes.CDLL(name)
        except OSError:
            tried.append(name)
    raise OSError(f"version {MAJOR} of the m428 exchange library was not found: install "
                  "the m428 wheel for this system (it holds the library), or build the "
                  "library with CMake (target m428_exchange_c) and install it (component "
                  "capi), or set M428_EXCHANGE_LIBRARY to its file. Looked for: "
                  + ", ".join(tried))


lib = load()

# ---------------------------------------------------------------------------
# Prototypes: every argument with its real type, so that ctypes refuses an
# array of one record where another is meant.

_H = POINTER(_Exchange)
_i = c_int32
_d = c_double
_s = c_char_p        # a text handed in (bytes), with its length
_z = c_size_t
_buf = POINTER(c_char)  # a buffer the library fills
_P = POINTER


def _proto(name: str, restype, *argtypes) -> None:
    f = getattr(lib, name)
    f.restype = restype
    f.argtypes = list(argtypes)


_proto("m428_version", c_uint32)
_proto("m428_version_string", c_char_p)
_proto("m428_status_text", c_char_p, _i)
_proto("m428_create", _H)
_proto("m428_destroy", None, _H)
_proto("m428_clear", _i, _H)
_proto("m428_open", _i, _H, _s, _z, _P(LoadResultC))
_proto("m428_parse_line", _i, _H, _s, _z)
_proto("m428_get_header", _i, _H, _P(Header))
_proto("m428_get_current", _i, _H, _P(Current))
_proto("m428_read_ipoints", _i, _H, _i, _i, _P(IPoint))
_proto("m428_get_text", _i, _H, _i, _i, _buf, _z, _P(c_size_t))
_proto("m428_get_counts", _i, _H, _P(Counts))
_proto("m428_count", _i, _H, _i)
_proto("m428_read_index", _i, _H, _i, _i, _P(EntNo))
_proto("m428_read_strings", _i, _H, _i, _i, _i, _i, _buf, _z, _P(c_size_t), _P(c_size_t))
_proto("m428_read_strings16", _i, _H, _i, _i, _i, _i, _P(c_uint16), _z, _P(c_size_t),
       _P(c_size_t))
_proto("m428_write_strings", _i, _H, _i, _i, _i, _i, _s, _z, _P(c_size_t))
_proto("m428_append_lines", _i, _H, _P(Line), _i)
_proto("m428_append_solid2s", _i, _H, _P(Solid2), _i)
_proto("m428_remove_kind", _i, _H, _i)

for _n in ("lgrp", "lay", "wid", "mbs", "scol", "attr"):
    _proto("m428_a_" + _n, _i, _H, _i)
    _proto("m428_s_" + _n, _i, _H, _i)
for _n in ("col", "ltp", "pcol"):
    _proto("m428_a_" + _n, _i, _H, _i, _i)
    _proto("m428_s_" + _n, _i, _H, _i, _i)
for _p in ("a", "s"):
    _proto(f"m428_{_p}_mjs", _i, _H, _i, _d, _d, _d, _i, _i)
    _proto(f"m428_{_p}_font", _i, _H, _s, _z)
    _proto(f"m428_{_p}_scol_rgb", _i, _H, _i, _i, _i)

_A = _P(Attr)
_proto("m428_add_line", _i, _H, _A, _d, _d, _d, _d)
_proto("m428_add_point", _i, _H, _A, _d, _d)
_proto("m428_add_mark", _i, _H, _A, _d, _d, _d, _d, _i)
_proto("m428_add_circle", _i, _H, _A, _d, _d, _d)
_proto("m428_add_arc", _i, _H, _A, _d, _d, _d, _d, _d, _d, _d)
_proto("m428_add_text", _i, _H, _A, _i, _d, _d, _d, _d, _s, _z)
_proto("m428_add_dim", _i, _H, _A, _d, _d, _d, _d, _d, _d, _d, _d, _s, _z)
_proto("m428_add_solid2", _i, _H, _A, _d, _d, _d, _d)
_proto("m428_add_solid3", _i, _H, _A, _d, _d, _d, _d, _d, _d)
_proto("m428_add_solid4", _i, _H, _A, _d, _d, _d, _d, _d, _d, _d, _d)
for _n in ("solidc", "solide"):
    _proto("m428_add_" + _n, _i, _H, _A, _d, _d, _d, _d, _d, _d, _d, _i)
    _proto("m428_s_" + _n, _i, _H, _d, _d, _d, _d, _d, _d, _d, _i)
for _n in ("solido", "solidg"):
    _proto("m428_add_" + _n, _i, _H, _A, _d, _d, _d, _d, _d, _d, _d, _d)
    _proto("m428_s_" + _n, _i, _H, _d, _d, _d, _d, _d, _d, _d, _d)

for _n in ("s_init", "stop", "s_area", "s_pline_start", "s_pline_end", "s_pline",
           "s_pline_reset"):
    _proto("m428_" + _n, _i, _H)
_proto("m428_send_mem", _i, _H, _s, _z)
_proto("m428_s_comment", _i, _H, _s, _z)
_proto("m428_s_line", _i, _H, _d, _d, _d, _d)
_proto("m428_s_pline_set", _i, _H, _d, _d, _d, _d)
_proto("m428_s_point", _i, _H, _d, _d)
_proto("m428_s_mark", _i, _H, _d, _d, _d, _d, _i)
_proto("m428_s_circle", _i, _H, _d, _d, _d)
_proto("m428_s_arc", _i, _H, _d, _d, _d, _d, _d, _d, _d)
_proto("m428_s_text", _i, _H, _i, _d, _d, _d, _d, _s, _z)
_proto("m428_s_dim", _i, _H, _d, _d, _d, _d, _d, _d, _d, _d, _s, _z)
_proto("m428_s_solid2", _i, _H, _d, _d, _d, _d)
_proto("m428_s_solid3", _i, _H, _d, _d, _d, _d, _d, _d)
_proto("m428_s_solid4", _i, _H, _d, _d, _d, _d, _d, _d, _d, _d)
_proto("m428_replay_options_init", _i, _P(ReplayOptions), c_uint32)
_proto("m428_s_ent_all", _i, _H, _P(ReplayOptions))
_proto("m428_s_ent_allp", _i, _H, _P(ReplayOptions))
_proto("m428_get_replay_counts", _i, _H, _P(ReplayCountsC))
_proto("m428_answer_lines", _i, _H)
_proto("m428_answer_bytes", _i, _H, _buf, _z, _P(c_size_t))
_proto("m428_save", _i, _H, _s, _z, _P(SaveResultC))
_proto("m428_set_refuse_replacement", _i, _H, _i)
_proto("m428_s_ent_all_save", _i, _H, _s, _z, _P(ReplayOptions), _P(SaveResultC))
_proto("m428_lines_to_solids", _i, _H)
_proto("m428_save_lines_to_solids", _i, _H, _s, _z, _P(SaveResultC))


# ---------------------------------------------------------------------------
# The kinds: which record, bulk reader and bulk writer belong to each.

class KindRow(NamedTuple):
    record: Type[_Record]
    read: Callable[..., int]   # (handle, first, count, array) -> status
    write: Callable[..., int]  # (handle, first, count, array) -> status


def _row(record: Type[_Record], name: str) -> KindRow:
    _proto("m428_read_" + name, _i, _H, _i, _i, _P(record))
    _proto("m428_write_" + name, _i, _H, _i, _i, _P(record))
    return KindRow(record, getattr(lib, "m428_read_" + name), getattr(lib, "m428_write_" + name))


def _by_kind(record: Type[_Record], name: str, kind: int) -> KindRow:
    """A reader and writer shared by two kinds, which take the kind first."""
    _proto("m428_read_" + name, _i, _H, _i, _i, _i, _P(record))
    _proto("m428_write_" + name, _i, _H, _i, _i, _i, _P(record))
    read, write = getattr(lib, "m428_read_" + name), getattr(lib, "m428_write_" + name)
    return KindRow(record, lambda h, f, n, a: read(h, kind, f, n, a),
                   lambda h, f, n, a: write(h, kind, f, n, a))


KINDS: Dict[int, KindRow] = {
    1: _row(Line, "lines"),
    2: _row(Circle, "circles"),
    3: _row(Arc, "arcs"),
    4: _row(TextRecord, "texts"),
    5: _row(Point, "points"),
    6: _row(Mark, "marks"),
    7: _row(DimRecord, "dims"),
    8: _row(BlockRecord, "blocks"),
    9: _row(Solid2, "solid2s"),
    10: _row(Solid3, "solid3s"),
    11: _row(Solid4, "solid4s"),
    12: _by_kind(SolidArc, "solid_arcs", 12),
    13: _by_kind(SolidArc, "solid_arcs", 13),
    14: _by_kind(SolidRing, "solid_rings", 14),
    15: _by_kind(SolidRing, "solid_rings", 15),
}


def status_text(status: int) -> str:
    return lib.m428_status_text(status).decode("utf-8")


def library_path() -> str:
    return str(lib._name)
