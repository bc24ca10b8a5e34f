"""The base classes of the generated records (_capi): a C record that
compares by value and shows its fields, and one that starts with its own
size."""

from __future__ import annotations

import ctypes


def _plain(value: object) -> object:
    """A field's value as plain Python: records and arrays as tuples."""
    if isinstance(value, Record):
        return value._values()
    if isinstance(value, ctypes.Array):
        return tuple(_plain(v) for v in value)
    return value


class Record(ctypes.Structure):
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


class Sized(Record):
    """A record that starts with its own size, filled in on creation."""

    def __init__(self, *args, **kwargs) -> None:
        super().__init__(ctypes.sizeof(self), *args, **kwargs)
