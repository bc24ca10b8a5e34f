"""The exchange library for a wheel, built from the repository around the
package with CMake: the library alone (target m428_exchange_c), installed
(component capi) into a scratch folder, from which the wheel takes it.

Standard library only. What the build needs is said once, in NEEDS. A
refusal's message is its reason on the first line, then what to do; the
build's own output (CMake's, the compiler's) stands above it.
"""

from __future__ import annotations

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path
from typing import List, Optional

HEADER = Path("capi") / "m428_exchange.h"
TARGET = "m428_exchange_c"

NEEDS = ("CMake 3.25 or later, a C and a C++ compiler with C++20 (GCC or Clang), and make\n"
         "  or Ninja (Debian, Ubuntu: sudo apt-get install cmake g++ make)")
# Everything but the library is left out of the build.
_OFF = ["M428_BUILD_TOOL", "M428_BUILD_CLI", "M428_BUILD_BENCH", "M428_BUILD_EXAMPLES",
        "M428_BUILD_TESTS"]


class BuildError(Exception):
    """A wheel cannot be made; the message says why (its first line) and
    what to do (the lines after it)."""


def _advice(library_name: str) -> str:
    return ("Installing the package from its sources builds the exchange library into it, "
            f"which needs\n  {NEEDS}.\n"
            "Install what is missing and run pip again, or build the library yourself "
            "(CMake target\nm428_exchange_c) and name it:\n"
            f"  M428_EXCHANGE_LIBRARY=/path/to/{library_name} pip install ./python")


def source_tree(package_root: Path) -> Optional[Path]:
    """The repository around the package (python/'s parent), if it is one."""
    tree = package_root.parent
    if (tree / "CMakeLists.txt").is_file() and (tree / HEADER).is_file():
        return tree
    return None


def header_major(tree: Path) -> int:
    """The major version the tree's C interface states."""
    found = re.search(r"^#define M428_EXCHANGE_VERSION_MAJOR (\d+)",
                      (tree / HEADER).read_text(encoding="utf-8"), re.M)
    if not found:
        raise BuildError(f"{tree / HEADER} states no M428_EXCHANGE_VERSION_MAJOR")
    return int(found.group(1))


def _run(what: str, cmd: List[str], tree: Path, library_name: str) -> None:
    print("m428: " + " ".join(cmd), file=sys.stderr, flush=True)
    if subprocess.run(cmd).returncode != 0:
        raise BuildError(f"CMake could not {what} the exchange library from {tree} "
                         f"(its output is above)\n{_advice(library_name)}")


def build_library(tree: Path, work: Path, library_names: List[str]) -> Path:
    """Builds the library from tree in the folder work and returns its file:
    the first of library_names that the install put there."""
    name = library_names[0]
    cmake = shutil.which("cmake")
    if cmake is None:
        raise BuildError(f"CMake is not on PATH\n{_advice(name)}")
    build, stage = work / "build", work / "stage"
    configure = [cmake, "-S", str(tree), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                 "-DM428_BUILD_CAPI=ON", "-DCMAKE_INSTALL_LIBDIR=lib", "-DCMAKE_INSTALL_BINDIR=bin"]
    configure += [f"-D{option}=OFF" for option in _OFF]
    if "CMAKE_GENERATOR" not in os.environ and shutil.which("ninja"):
        configure += ["-G", "Ninja"]
    compile_ = [cmake, "--build", str(build), "--target", TARGET]
    if "CMAKE_BUILD_PARALLEL_LEVEL" not in os.environ:  # else CMake takes it
        compile_ += ["--parallel", str(os.cpu_count() or 1)]
    _run("configure", configure, tree, name)
    _run("build", compile_, tree, name)
    _run("install", [cmake, "--install", str(build), "--component", "capi", "--prefix", str(stage)],
         tree, name)
    for n in library_names:
        for sub in ("lib", "bin"):
            if (stage / sub / n).is_file():
                return stage / sub / n
    raise BuildError(f"the build of {tree} installed no {' or '.join(library_names)} "
                     f"into {stage}")
