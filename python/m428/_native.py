"""The C interface of m428_exchange.h through ctypes: the library's loading,
every function's prototype (from the generated declarations, _capi) and the
one table of what belongs to each entity kind. Private to the package: the
rest of it speaks Python over this."""

from __future__ import annotations

import ctypes
import os
import sys
from pathlib import Path
from typing import Dict, List, NamedTuple, Optional, Type

from . import _capi, _locate
from ._capi import *  # noqa: F401,F403  (the constants and records)
from ._capi import (Arc, BlockRecord, Circle, DimRecord, Line, Mark, Point, Solid2, Solid3,
                    Solid4, SolidArc, SolidRing, TextRecord)
from ._record import Record

# The major version of the interface this module declares.
MAJOR = _capi.EXCHANGE_VERSION_MAJOR

# ---------------------------------------------------------------------------
# Finding and loading the library

def candidates() -> List[Path]:
    """Where this process looks for the library, in order (_locate)."""
    return _locate.candidates(sys.platform, os.environ, Path(__file__).resolve().parent,
                              sys.prefix, MAJOR)


def load() -> ctypes.CDLL:
    kind = getattr(ctypes, _locate.loader(sys.platform, ctypes.sizeof(ctypes.c_void_p)))
    tried = []
    for path in candidates():
        if path.is_file():
            try:
                return kind(str(path))
            except OSError as e:
                bits = 8 * ctypes.sizeof(ctypes.c_void_p)
                raise OSError(f"{path} could not be loaded ({e}): this Python is {bits}-bit "
                              f"and needs the {bits}-bit m428 exchange library (the wheel "
                              "for this Python holds it)") from e
        tried.append(str(path))
    # The system's own search (ld.so.conf, PATH).
    for name in _locate.library_names(sys.platform, MAJOR):
        try:
            return kind(name)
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

for _name, (_restype, _params) in _capi.FUNCTIONS.items():
    _f = getattr(lib, _name)
    _f.restype = _restype
    _f.argtypes = [t for _, t, _ in _params]


# ---------------------------------------------------------------------------
# The kinds: which record, bulk reader and bulk writer belong to each.

class KindRow(NamedTuple):
    record: Type[Record]
    read: str             # the bulk reader's name: (handle, [kind,] first, count, array, size)
    write: str            # the bulk writer's name, the same arguments
    kind: Optional[int]   # the kind the call takes first, when it serves two kinds


def _row(record: Type[Record], name: str) -> KindRow:
    return KindRow(record, "m428_read_" + name, "m428_write_" + name, None)


def _by_kind(record: Type[Record], name: str, kind: int) -> KindRow:
    """A reader and writer shared by two kinds, which take the kind first."""
    return KindRow(record, "m428_read_" + name, "m428_write_" + name, kind)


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
