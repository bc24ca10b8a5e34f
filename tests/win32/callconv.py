#!/usr/bin/env python3
"""Which calling convention a 32-bit DLL's exports follow, read from its code.

On 32-bit Windows a function that takes its arguments on the stack either
leaves them for the caller to remove (cdecl: it returns with a plain `ret`)
or removes them itself (stdcall, the convention of the Windows API and of
every language that declares a DLL's functions: it returns with `ret N`, N
the bytes of its arguments). A caller and a DLL that disagree leave the
stack N bytes off after every call, which crashes or corrupts the caller.

For every function the header declares (`M428_API ... name(params);`) this
finds the export's code through the DLL's export table, follows its
branches and tail jumps in `objdump -d`, and collects every return it
reaches; the bytes of its arguments come from the header's parameter types
(4 for a pointer or an integer up to 32 bits, 8 for a double or a 64-bit
integer). A function whose returns all pop its arguments' bytes is
stdcall, one whose returns all pop nothing is cdecl; any other return is
wrong for both. A function without arguments is both. The DLL must keep its
symbol table: the code of a function ends where the next symbol starts (a
call that never returns, such as abort's, is followed by other code).

Usage: callconv.py [--objdump OBJDUMP] [--expect auto|cdecl|stdcall] [--list]
                   DLL HEADER
  --expect  the convention every function must follow (default auto: stdcall
            when the header declares __stdcall, else cdecl)
  --list    print one line per function: name, argument bytes, verdict
Exit status: 0 when every function follows the expected convention, 1 when
one does not (each is named), 2 when the DLL or header cannot be read.
"""

import argparse
import bisect
import re
import subprocess
import sys

# Sizes of the scalar types a parameter may have, as pushed on the stack of
# a 32-bit x86 call: every slot takes at least 4 bytes.
SCALAR_BYTES = {
    "double": 8, "float": 4,
    "int64_t": 8, "uint64_t": 8, "long long": 8, "unsigned long long": 8,
    "int32_t": 4, "uint32_t": 4, "int16_t": 4, "uint16_t": 4, "int8_t": 4, "uint8_t": 4,
    "int": 4, "unsigned": 4, "unsigned int": 4, "long": 4, "unsigned long": 4,
    "short": 4, "unsigned short": 4, "char": 4, "signed char": 4, "unsigned char": 4,
    "size_t": 4, "ptrdiff_t": 4, "intptr_t": 4, "uintptr_t": 4, "_Bool": 4, "bool": 4,
}

# Words of a declaration that are neither its type nor its name.
QUALIFIERS = {"const", "volatile", "M428_API", "M428_CALL", "__stdcall", "__cdecl", "extern"}


class Unreadable(Exception):
    pass


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", " ", text)


def scalar_typedefs(code):
    """typedef NAME for every `typedef SCALAR NAME;` of the header."""
    found = {}
    for base, name in re.findall(r"\btypedef\s+([A-Za-z_][\w ]*?)\s+([A-Za-z_]\w*)\s*;", code):
        base = " ".join(w for w in base.split() if w not in QUALIFIERS)
        if base in SCALAR_BYTES:
            found[name] = SCALAR_BYTES[base]
    return found


def param_bytes(param, typedefs):
    """Bytes one parameter takes on the stack."""
    if "*" in param or "[" in param:
        return 4
    words = [w for w in param.split() if w not in QUALIFIERS]
    for n in (len(words), len(words) - 1):  # with and without its name
        t = " ".join(words[:n])
        if t in SCALAR_BYTES:
            return SCALAR_BYTES[t]
        if t in typedefs:
            return typedefs[t]
    raise Unreadable(f"the size of the parameter '{param}' is not known (a struct passed by value?)")


def declarations(header):
    """[(name, argument bytes)] of the header's functions, in its order."""
    try:
        with open(header, encoding="utf-8") as f:
            code = strip_comments(f.read())
    except OSError as e:
        raise Unreadable(f"{header}: {e.strerror}")
    typedefs = scalar_typedefs(code)
    found = []
    for before, params in re.findall(r"\bM428_API\b([^;{}()]*)\(([^()]*)\)\s*;", code):
        name = re.findall(r"[A-Za-z_]\w*", before)[-1]
        params = " ".join(params.split())
        total = 0
        if params not in ("", "void"):
            for p in params.split(","):
                total += param_bytes(p.strip(), typedefs)
        found.append((name, total))
    if not found:
        raise Unreadable(f"{header} declares no M428_API function")
    return found, re.search(r"\b__stdcall\b", code) is not None


def run(cmd):
    try:
        return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        raise Unreadable(f"{' '.join(cmd)} failed: {getattr(e, 'stderr', '') or e}")


def exports(objdump, dll):
    """{name: address} of the DLL's exports."""
    text = run([objdump, "-p", dll])
    base = re.search(r"^ImageBase\s+([0-9a-fA-F]+)", text, flags=re.M)
    if not base or "Export Address Table" not in text:
        raise Unreadable(f"{dll} has no export table")
    base = int(base.group(1), 16)
    rva = {int(i): int(r, 16) for i, r in
           re.findall(r"^\s*\[\s*(\d+)\] \+base\[\s*\d+\]\s+([0-9a-fA-F]+) Export RVA", text, flags=re.M)}
    names = {}
    table = text.split("[Ordinal/Name Pointer] Table", 1)[-1]
    for i, name in re.findall(r"^\s*\[\s*(\d+)\] (\S+)\s*$", table, flags=re.M):
        if int(i) in rva:
            names[name] = base + rva[int(i)]
    return names


LINE = re.compile(r"^\s*([0-9a-f]+):\t(.*)$")
LABEL = re.compile(r"^([0-9a-f]+) <([^>]+)>:$")
TARGET = re.compile(r"^(?:0x)?([0-9a-f]+)\b")  # "6cf02560 <f+0x10>", or "0x6cf02560" when stripped
PREFIXES = {"repz", "rep", "repnz", "bnd", "notrack", "lock", "data16", "addr16"}


def disassembly(objdump, dll):
    """({address: (mnemonic, operands)}, sorted addresses, function starts)."""
    code, starts = {}, set()
    for line in run([objdump, "-d", "--no-show-raw-insn", dll]).splitlines():
        m = LINE.match(line)
        if m:
            words = m.group(2).split()
            while words and words[0] in PREFIXES and len(words) > 1:
                words = words[1:]
            if words:
                code[int(m.group(1), 16)] = (words[0], " ".join(words[1:]))
            continue
        m = LABEL.match(line)
        if m:
            starts.add(int(m.group(1), 16))
    order = sorted(code)
    return code, order, starts


def returns(entry, code, order, starts):
    """The bytes each return reachable from entry pops, and whether some
    path could not be followed (an indirect jump)."""
    popped, lost, seen, todo = set(), False, set(), [entry]
    while todo:
        addr = todo.pop()
        while addr in code and addr not in seen:
            seen.add(addr)
            op, args = code[addr]
            i = bisect.bisect_right(order, addr)
            nxt = order[i] if i < len(order) else None
            if op == "ret":
                popped.add(int(args[1:], 16) if args.startswith("$") else 0)
                break
            if op in ("ud2", "int3", "hlt", "lret", "ljmp", "iret"):
                break
            if op.startswith("j") or op.startswith("loop"):
                t = TARGET.match(args)
                if not t:
                    lost = lost or op == "jmp"  # jmp *...: a jump table or a pointer
                    if op == "jmp":
                        break
                else:
                    todo.append(int(t.group(1), 16))
                    if op == "jmp":
                        break
            # Straight on, but not into the next function: a call that does
            # not return ends its caller's code there.
            if nxt is None or nxt in starts:
                break
            addr = nxt
    return popped, lost


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--objdump", default="i686-w64-mingw32-objdump")
    ap.add_argument("--expect", choices=("auto", "cdecl", "stdcall"), default="auto")
    ap.add_argument("--list", action="store_true")
    ap.add_argument("dll")
    ap.add_argument("header")
    a = ap.parse_args()
    try:
        decls, header_stdcall = declarations(a.header)
        names = exports(a.objdump, a.dll)
        code, order, starts = disassembly(a.objdump, a.dll)
        if len(starts) <= 1:
            raise Unreadable(f"{a.dll} has no symbol table (it was stripped): without it the code "
                             "of a function cannot be told from the next one's; check the DLL of a "
                             "build that does not strip it (the code is the same)")
    except Unreadable as e:
        print(f"callconv: {e}", file=sys.stderr)
        return 2
    expect = a.expect if a.expect != "auto" else ("stdcall" if header_stdcall else "cdecl")

    wrong, tally = [], {}
    for name, nbytes in decls:
        if name not in names:
            verdict, why = "missing", "the DLL does not export it"
        else:
            popped, lost = returns(names[name], code, order, starts)
            shown = ", ".join("ret" if n == 0 else f"ret {n}" for n in sorted(popped))
            if not popped:
                verdict, why = "unknown", "no return was found in its code"
            elif nbytes == 0 and popped == {0}:
                verdict, why = "either", "it takes no arguments"
            elif popped == {nbytes}:
                verdict, why = "stdcall", f"{shown}: it pops its {nbytes} bytes of arguments"
            elif popped == {0}:
                verdict, why = "cdecl", f"ret: it leaves its {nbytes} bytes of arguments to the caller"
            else:
                verdict, why = "wrong", f"returns with {shown}; its arguments take {nbytes} bytes"
            if lost and verdict in ("stdcall", "cdecl", "either"):
                why += " (past an indirect jump the code was not followed)"
        tally[verdict] = tally.get(verdict, 0) + 1
        if a.list:
            print(f"{name} {nbytes} {verdict}")
        if verdict not in (expect, "either"):
            wrong.append(f"  {name}: {why}")

    summary = ", ".join(f"{n} {v}" for v, n in sorted(tally.items()))
    if wrong:
        print(f"FAIL: {a.dll}: {len(wrong)} of {len(decls)} functions do not return as "
              f"{expect} does ({summary}):")
        print("\n".join(wrong))
        return 1
    print(f"{len(decls)} functions return as {expect} does ({summary})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
