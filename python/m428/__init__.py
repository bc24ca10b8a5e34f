"""m428: the exchange file JWC_TEMP.TXT of the CAD host, from Python.

A pure-Python package over the C interface of the m428 exchange library
(libm428_exchange.so.3, m428_exchange.dll) through ctypes: no compiler is
needed on the user's machine.

    import m428
    with m428.Exchange.open("JWC_TEMP.TXT") as ex:
        for line in ex.lines():
            ex.add_circle(line.x1, line.y1, 5.0, attr=line.att)
        ex.save_answer("JWC_TEMP.TXT")   # "hd", every held entity, saved

Texts are Python strings (they cross the interface as UTF-8). Positions
count from 0. The held entities come as Python objects (lines(), texts(),
entities(), entity(kind, no)) or, for bulk work, as one ctypes array per
kind (array(kind)); write(kind, records) puts changed records back in
place. Failures raise m428.Error subclasses that are also the built-in
exceptions a Python author expects (IndexError for positions outside what
is held, ValueError, MemoryError, OSError for files); an argument of the
wrong type raises TypeError, and every integer is checked to fit the C
interface's 32 bits before anything is called. A save whose answer's order
is a likely slip ("hd" and nothing else, entities twice, ...) is saved and
told: warnings.warn(AnswerWarning) and SaveResult.warnings. One Exchange
may be used from several threads: its calls take their turns.
"""

from __future__ import annotations

from typing import Tuple

from . import _native
from ._errors import (AnswerWarning, ArgumentError, BadTextError, ClosedError, Error,
                      InternalError, LoadError, NoMemoryError, RangeError, SaveError, Status)
from ._exchange import (Block, Dim, Encoding, Entity, Exchange, Kind, LoadResult, LoadStatus,
                        ReplayCounts, SaveResult, SaveStatus, StringField, Text, warning_text)
from ._native import (Arc, Attr, BlockRecord, Circle, Current, DimRecord, EntNo, Header,
                      IPoint, Line, Mark, Mojisyu, Point, Solid2, Solid3, Solid4, SolidArc,
                      SolidRing, TextRecord)

__all__ = [
    "Exchange", "Kind", "Encoding", "LoadStatus", "SaveStatus", "StringField", "Status",
    "LoadResult", "SaveResult", "ReplayCounts", "Error", "ArgumentError", "RangeError",
    "BadTextError", "NoMemoryError", "LoadError", "SaveError", "InternalError", "ClosedError",
    "AnswerWarning", "warning_text", "Attr",
    "EntNo", "Line", "Circle", "Arc", "TextRecord", "Point", "Mark", "DimRecord",
    "BlockRecord", "Solid2", "Solid3", "Solid4", "SolidArc", "SolidRing", "Header", "Mojisyu",
    "Current", "IPoint", "Text", "Dim", "Block", "Entity", "version", "library_version",
    "library_path",
]

__version__ = "3.0.0"


def version() -> str:
    """The version of this package."""
    return __version__


def library_version() -> Tuple[int, int, int]:
    """The version of the loaded exchange library: (major, minor, patch)."""
    v = _native.lib.m428_version()
    return (v >> 16, (v >> 8) & 0xFF, v & 0xFF)


def library_path() -> str:
    """The file of the exchange library this package loaded."""
    return _native.library_path()


if library_version()[0] != _native.MAJOR:
    raise ImportError("m428 needs version %d of the exchange library, found %d.%d.%d at %s"
                      % ((_native.MAJOR,) + library_version() + (library_path(),)))
