#!/usr/bin/env python3
"""Writes every language's raw declarations of the C interface from its
header, capi/m428_exchange.h, the one description of the interface.

    bindings/gen/m428gen.py            write the generated files
    bindings/gen/m428gen.py --check    write nothing; exit status 1 and the
                                       differences when a committed file is
                                       not what the header gives

One backend per language, each a module with generate(header, source) that
returns {path in the repository: contents}:
    backend_python   python/m428/_capi.py (ctypes)
    backend_csharp   bindings/dotnet/M428.Exchange.Native.cs (P/Invoke) and
                     M428.Exchange.dll.config
    backend_pascal   bindings/pascal/m428exchangeapi.pas (Delphi, Free Pascal)
    backend_c        capi/m428_exchange.def, its x86 form m428_exchange_x86.def
                     and tests/capi/layout_check.c
Only the idiomatic layers above them are written by hand. Standard library
only, Python 3.8 or later.
"""

from __future__ import annotations

import argparse
import difflib
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.dont_write_bytecode = True  # nothing written beside the generator

import backend_c  # noqa: E402
import backend_csharp  # noqa: E402
import backend_pascal  # noqa: E402
import backend_python  # noqa: E402
from cheader import HeaderError, read_header  # noqa: E402

BACKENDS = [backend_python, backend_csharp, backend_pascal, backend_c]
SOURCE = "capi/m428_exchange.h"


def outputs(root: Path) -> dict:
    header = read_header(str(root / SOURCE))
    files: dict = {}
    for b in BACKENDS:
        for path, text in b.generate(header, SOURCE).items():
            if path in files:
                raise HeaderError(f"two backends write {path}")
            files[path] = text
    return files


def main(argv=None) -> int:
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--check", action="store_true",
                   help="compare with the committed files instead of writing them")
    p.add_argument("--root", type=Path, default=HERE.parent.parent,
                   help="the repository (default: the one around this script)")
    args = p.parse_args(argv)
    try:
        files = outputs(args.root)
    except HeaderError as e:
        print(f"m428gen: {e}", file=sys.stderr)
        return 2
    stale = 0
    for rel, text in files.items():
        path = args.root / rel
        old = path.read_text(encoding="utf-8") if path.exists() else None
        if old == text:
            continue
        if args.check:
            stale += 1
            print(f"m428gen: {rel} is not what {SOURCE} gives (edited by hand, or the "
                  "header changed without running bindings/gen/m428gen.py):")
            sys.stdout.writelines(difflib.unified_diff(
                (old or "").splitlines(True), text.splitlines(True),
                f"{rel} (committed)", f"{rel} (from the header)", n=1))
        else:
            path.write_text(text, encoding="utf-8", newline="\n")
            print(f"m428gen: wrote {rel}")
    if args.check:
        print(f"m428gen: {len(files) - stale} of {len(files)} generated files are current")
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
