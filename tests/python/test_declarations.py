"""The generated declarations (m428._capi, written by bindings/gen from the
header): ctypes lays every record out as the generator worked it out, and
the package's version is the interface's."""

import ctypes

import m428
from m428 import _capi


def test_ctypes_lays_out_every_record_as_the_header():
    assert _capi.LAYOUT, "the generator recorded no layout"
    for name, (size, offsets) in _capi.LAYOUT.items():
        record = getattr(_capi, name)
        assert ctypes.sizeof(record) == size, name
        got = {f: getattr(record, f).offset for f, _ in record._fields_}
        assert got == offsets, name


def test_package_version_is_the_interfaces():
    header = (_capi.EXCHANGE_VERSION_MAJOR, _capi.EXCHANGE_VERSION_MINOR,
              _capi.EXCHANGE_VERSION_PATCH)
    assert m428.__version__ == "%d.%d.%d" % header
    assert m428.library_version() == header
