"""Which library file the package loads: the choice is a pure function of
the platform's facts, so the Windows choice is checked here too."""

from pathlib import Path

import pytest

from m428 import _locate

BESIDE = {"win32": "m428_exchange.dll", "linux": "libm428_exchange.so.2",
          "darwin": "libm428_exchange.2.dylib"}


def chosen(platform, environ, package_dir, prefix):
    return next(p for p in _locate.candidates(platform, environ, package_dir, prefix, 2)
                if p.is_file())


@pytest.fixture
def every_library(tmp_path):
    """A package folder holding the library of every platform, as a wheel
    for one of them holds its own."""
    for name in BESIDE.values():
        (tmp_path / name).write_bytes(b"")
    return tmp_path


@pytest.mark.parametrize("platform", sorted(BESIDE))
def test_the_library_beside_the_package_is_the_platforms_own(platform, every_library):
    assert chosen(platform, {}, every_library, None) == every_library / BESIDE[platform]


@pytest.mark.parametrize("platform", sorted(BESIDE))
def test_the_environment_variable_comes_first(platform, every_library, tmp_path_factory):
    mine = tmp_path_factory.mktemp("mine") / "my_build_of_the_library"
    mine.write_bytes(b"")
    env = {"M428_EXCHANGE_LIBRARY": str(mine)}
    assert chosen(platform, env, every_library, None) == mine


@pytest.mark.parametrize("platform, folder", [("win32", "bin"), ("linux", "lib")])
def test_an_install_prefix_is_searched_where_cmake_puts_the_library(platform, folder, tmp_path):
    (tmp_path / "prefix" / folder).mkdir(parents=True)
    lib = tmp_path / "prefix" / folder / BESIDE[platform]
    lib.write_bytes(b"")
    (tmp_path / "package").mkdir()
    env = {"M428_PREFIX": str(tmp_path / "prefix")}
    assert chosen(platform, env, tmp_path / "package", None) == lib
    assert chosen(platform, {}, tmp_path / "package", str(tmp_path / "prefix")) == lib


@pytest.mark.parametrize("platform, pointer_bytes, loader", [
    ("win32", 4, "WinDLL"),  # 32-bit Windows: the library's functions are stdcall
    ("win32", 8, "CDLL"),
    ("linux", 8, "CDLL"),
])
def test_a_32_bit_windows_process_loads_the_library_as_stdcall(platform, pointer_bytes, loader):
    assert _locate.loader(platform, pointer_bytes) == loader
