"""Builds the m428 package. When M428_EXCHANGE_LIBRARY names the built
shared library (libm428_exchange.so or m428_exchange.dll), a copy of it
goes into the package, so that the installed package finds it beside
itself; otherwise the package looks for it where CMake installs it."""

import os
import shutil
import sys

from setuptools import setup
from setuptools.command.build_py import build_py


class BuildWithLibrary(build_py):
    def run(self) -> None:
        super().run()
        lib = os.environ.get("M428_EXCHANGE_LIBRARY")
        if not lib:
            return
        if not os.path.isfile(lib):
            sys.exit(f"M428_EXCHANGE_LIBRARY={lib}: no such file")
        # The name the package looks for beside itself (m428/_native.py).
        name = "m428_exchange.dll" if lib.lower().endswith(".dll") else "libm428_exchange.so.2"
        dest = os.path.join(self.build_lib, "m428", name)
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        shutil.copyfile(lib, dest)


setup(cmdclass={"build_py": BuildWithLibrary})
