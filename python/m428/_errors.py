"""The status codes of the exchange library and the exceptions that stand
for them. Each exception also derives from the built-in one a Python author
would catch for the same trouble."""

from __future__ import annotations

from enum import IntEnum
from typing import Dict, Optional, Type

from . import _native as _n


class Status(IntEnum):
    """What a call of the C interface returned (m428_status)."""
    OK = _n.OK
    ARGUMENT = _n.E_ARGUMENT    # a value out of range, an unknown kind, a wrong size
    RANGE = _n.E_RANGE          # first/count outside what is held
    BAD_TEXT = _n.E_BAD_TEXT    # a text that is not UTF-8, or holds a NUL, CR or LF
    NO_MEMORY = _n.E_NO_MEMORY  # out of memory
    LOAD = _n.E_LOAD            # the file could not be read
    SAVE = _n.E_SAVE            # the answer was not saved
    SMALL = _n.E_SMALL          # a buffer too small (the package sizes its own)
    INTERNAL = _n.E_INTERNAL    # an unexpected failure inside the library
    HANDLE = _n.E_HANDLE        # the handle is not live (the Exchange was closed)


class Error(Exception):
    """A call of the exchange library failed. status: its Status; result:
    the LoadResult or SaveResult of a load or save, else None."""

    def __init__(self, status: int, message: str, result: object = None) -> None:
        super().__init__(message)
        try:
            self.status: Status = Status(status)
        except ValueError:
            self.status = Status.INTERNAL
        self.result = result


class ArgumentError(Error, ValueError):
    """An argument the library refused: an unknown kind, a value out of range
    (an integer that does not fit 32 bits included), a record size or a
    call out of place."""


class RangeError(Error, IndexError):
    """Positions outside what is held (a position or count that does not fit
    32 bits included)."""


class BadTextError(Error, ValueError):
    """A text the library cannot take unchanged: a str with a lone surrogate
    (it has no UTF-8 form), or one that holds a NUL, CR or LF."""


class ClosedError(Error, ValueError):
    """A call on an Exchange that was closed."""


class NoMemoryError(Error, MemoryError):
    """The library ran out of memory; nothing half-done was kept."""


class LoadError(Error, OSError):
    """The file could not be read; result (a LoadResult) says why."""


class SaveError(Error, OSError):
    """The answer was not saved, and the file keeps its previous bytes;
    result (a SaveResult) says why."""


class InternalError(Error, RuntimeError):
    """An unexpected failure inside the library."""


class AnswerWarning(UserWarning):
    """A save whose answer's order is one that usually is a slip: the answer
    was saved (a tool may mean it: a tool that deletes what it was handed
    answers "hd" alone), but the host will apply it as it stands. name: the
    warning's short name ("nothing-back", ...); sentence: what it means."""

    def __init__(self, name: str, sentence: str) -> None:
        super().__init__(f"{name}: {sentence}")
        self.name = name
        self.sentence = sentence


_BY_STATUS: Dict[int, Type[Error]] = {
    _n.E_ARGUMENT: ArgumentError,
    _n.E_RANGE: RangeError,
    _n.E_BAD_TEXT: BadTextError,
    _n.E_NO_MEMORY: NoMemoryError,
    _n.E_LOAD: LoadError,
    _n.E_SAVE: SaveError,
    _n.E_HANDLE: ClosedError,
}


def error(status: int, what: str, result: object = None, detail: Optional[str] = None) -> Error:
    """The exception for a failed call: what names the call, detail (when
    given) says why in place of the status's own words."""
    cls = _BY_STATUS.get(status, InternalError)
    return cls(status, f"{what}: {detail or _n.status_text(status)}", result)


def check(status: int, what: str) -> None:
    """Raises the exception for status unless it is OK."""
    if status != _n.OK:
        raise error(status, what)
