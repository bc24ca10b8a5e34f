"""What the built libraries and programs say about themselves: the names a
shared library or a DLL exports, the DLLs a Windows image needs, the names
an import library gives, and the names the C interface's .def file lists
and its header declares (the one list every other must equal)."""
import re
import subprocess
from pathlib import Path

from . import layout

DEF_FILE = layout.REPO / "capi" / "m428_exchange.def"
HEADER = layout.REPO / "capi" / "m428_exchange.h"
OBJDUMP = "x86_64-w64-mingw32-objdump"
NM = "x86_64-w64-mingw32-nm"
# The DLLs every Windows system supplies, which a program of ours may need.
SYSTEM_DLLS = ("kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll")


def _out(*argv):
    done = subprocess.run([str(a) for a in argv], capture_output=True, text=True,
                          errors="replace")
    assert done.returncode == 0, f"{' '.join(map(str, argv))} failed: {done.stderr.strip()}"
    return done.stdout


def def_names(def_file=DEF_FILE):
    """The names the .def file lists, sorted."""
    return sorted({m[1] for m in re.finditer(r"^\s*(m428_[a-z0-9_]*)\s*$",
                                             Path(def_file).read_text(), re.M)})


def declared_names(header=HEADER):
    """The functions the header declares (M428_API ... name( on one line),
    sorted."""
    text = Path(header).read_text(encoding="utf-8")
    declared = re.finditer(r"M428_API [^(\n]*?\b(m428_[a-z0-9_]*)[ \t]*\(", text)
    return sorted({m[1] for m in declared})


def elf_exports(library):
    """The symbols a shared library defines for others (code and data, its
    version suffix taken off), sorted."""
    names = set()
    for line in _out("nm", "-D", "--defined-only", library).splitlines():
        words = line.split()
        if len(words) == 3 and words[1] in "TDBRVW":
            names.add(words[2].split("@")[0])
    return sorted(names)


def pe_format(image, objdump=OBJDUMP):
    """The image's file format, as objdump names it (pei-x86-64, pei-i386)."""
    m = re.search(r"file format (\S+)", _out(objdump, "-f", image))
    return m[1] if m else ""


def pe_imports(image, objdump=OBJDUMP):
    """The DLLs a Windows image needs, in lower case, sorted."""
    return sorted({m[1].lower() for m in re.finditer(r"DLL Name: (\S+)",
                                                     _out(objdump, "-p", image))})


def pe_exports(dll, objdump=OBJDUMP):
    """The names a DLL exports, sorted."""
    names, table = set(), False
    for line in _out(objdump, "-p", dll).splitlines():
        if "[Ordinal/Name Pointer] Table" in line:
            table = True
        elif table and line.startswith("\t["):
            names.add(line.split()[-1])
        elif table and not line.strip():
            table = False
    return sorted(names)


def import_library_names(library, nm=NM):
    """The functions an import library gives (its __imp_ symbols), sorted."""
    return sorted({m[1] for m in re.finditer(r" __imp_(m428_[a-z0-9_]*)$",
                                             _out(nm, "-g", library), re.M)})


def assert_needs_only(image, allowed, what=None, objdump=OBJDUMP):
    """The image needs no DLL but the allowed ones (and the api-ms-win-*
    sets, which are Windows' own)."""
    what = what or Path(image).name
    for dll in pe_imports(image, objdump):
        assert dll in allowed or dll.startswith("api-ms-win-"), \
            f"{what} needs {dll}, which Windows does not supply"


def assert_dll(dll, what=None):
    """The DLL of the C interface: it needs only Windows' own DLLs and
    exports exactly the names of the .def file."""
    what = what or Path(dll).name
    assert_needs_only(dll, SYSTEM_DLLS, what)
    exported, listed = pe_exports(dll), def_names()
    assert exported == listed, f"{what} exports other names than capi/m428_exchange.def: " \
        f"{difference(listed, exported)}"


def difference(expected, got):
    """What one list of names lacks and has too many, for a message."""
    lacking = sorted(set(expected) - set(got))
    extra = sorted(set(got) - set(expected))
    return f"lacking {lacking or 'none'}, not expected {extra or 'none'}"
