"""The shared library exports the C interface and nothing else: its dynamic
symbols are exactly the names of the .def file (what the DLL exports), and
those are exactly the functions the header declares."""
from scenario.binaries import declared_names, def_names, difference, elf_exports
from scenario.plugin import require


def test_exports(library):
    require("nm")
    exported, listed, declared = elf_exports(library), def_names(), declared_names()
    assert exported == listed, \
        f"{library.name} exports other names than capi/m428_exchange.def: " \
        f"{difference(listed, exported)}"
    assert listed == declared, \
        f"capi/m428_exchange.def lists other names than capi/m428_exchange.h declares: " \
        f"{difference(declared, listed)}"
    print(f"{len(exported)} names exported, as listed and declared")
