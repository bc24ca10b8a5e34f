"""Pascal backend: the raw declarations for Delphi and Free Pascal,
bindings/pascal/m428exchangeapi.pas.

One unit for both compilers: every struct as a record laid out as in the
header (natural alignment, reserved fields kept, never `packed`), every
constant, every function as an external declaration with its real types
and the calling convention of the platform (stdcall on 32-bit Windows,
cdecl elsewhere), and the table of the records the bulk calls take, which
the hand-written unit m428exchange compares with the library's own sizes
when it is first used."""

from __future__ import annotations

import textwrap
from typing import Dict, List

from cheader import CType, Field, Function, Header, Struct

OUTPUT = "bindings/pascal/m428exchangeapi.pas"
UNIT = "m428exchangeapi"

_SCALAR = {"char": "AnsiChar", "uint16_t": "Word", "int32_t": "Int32", "uint32_t": "UInt32",
           "uint64_t": "UInt64", "double": "Double", "size_t": "NativeUInt"}
# Pointers to scalars, declared in the unit itself (the compilers' own names
# for them differ).
_SCALAR_POINTER = {"char": "PAnsiChar", "uint16_t": "PWideChar", "uint32_t": "PM428UInt32",
                   "size_t": "PM428SizeT", "int32_t": "PM428Int32"}
# Words Pascal reserves, or that a function's parameter may not be named.
_RESERVED = {"and", "array", "as", "asm", "begin", "case", "class", "const", "constructor",
             "destructor", "div", "do", "downto", "else", "end", "except", "exports", "file",
             "finalization", "finally", "for", "function", "goto", "if", "implementation",
             "in", "inherited", "initialization", "inline", "interface", "is", "label",
             "library", "mod", "nil", "not", "object", "of", "on", "operator", "or", "out",
             "packed", "procedure", "program", "property", "raise", "record", "repeat",
             "resourcestring", "set", "shl", "shr", "string", "then", "threadvar", "to",
             "try", "type", "unit", "until", "uses", "var", "while", "with", "xor",
             "result", "self"}

# The record each kind's bulk calls take (kind 0: the index entry), in the
# order of the kinds' codes.
KIND_RECORDS = ["m428_ent_no", "m428_line", "m428_circle", "m428_arc", "m428_text",
                "m428_point", "m428_mark", "m428_dim", "m428_block", "m428_solid2",
                "m428_solid3", "m428_solid4", "m428_solid_arc", "m428_solid_arc",
                "m428_solid_ring", "m428_solid_ring"]


def type_name(c: str) -> str:
    """m428_solid_arc -> TM428SolidArc."""
    return "TM428" + "".join(w.capitalize() for w in c[len("m428_"):].split("_"))


def pointer_name(c: str) -> str:
    return "P" + type_name(c)[1:]


def _ident(name: str) -> str:
    return name + "_" if name.lower() in _RESERVED else name


def _comment(text: str, indent: str) -> List[str]:
    return [f"{indent}// {ln}".rstrip() for ln in text.split("\n")] if text else []


def _one_line(text: str) -> str:
    return " ".join(text.split())


def _field(f: Field, indent: str) -> str:
    t = _SCALAR.get(f.ctype) or type_name(f.ctype)
    if f.count != 1:
        t = f"array[0..{f.count - 1}] of {t}"
    note = f"  // {_one_line(f.doc)}" if f.doc else ""
    return f"{indent}{_ident(f.name)}: {t};{note}"


def _record(s: Struct) -> List[str]:
    out = [f"  // {s.name}, {s.size} bytes." + (f" {_one_line(s.prose)}" if s.prose else "")]
    out.append(f"  {type_name(s.name)} = record")
    out += [_field(f, "    ") for f in s.fields]
    out += ["  end;", f"  {pointer_name(s.name)} = ^{type_name(s.name)};"]
    return out


def _arg_type(h: Header, t: CType) -> str:
    base = h.resolve(t.base)
    if base == "m428_exchange":
        return "PM428Exchange"
    if not t.pointer:
        return "TM428Status" if t.base == "m428_status" else _SCALAR[base]
    if base in _SCALAR_POINTER:
        return _SCALAR_POINTER[base]
    return pointer_name(base)


def _function(h: Header, fn: Function) -> List[str]:
    params = "; ".join(f"{_ident(p.name)}: {_arg_type(h, p.ctype)}" for p in fn.params)
    head = f"({params})" if params else ""
    if h.resolve(fn.ret.base) == "void" and not fn.ret.pointer:
        decl = f"procedure {fn.name}{head};"
    else:
        decl = f"function {fn.name}{head}: {_arg_type(h, fn.ret)};"
    out = _comment(fn.doc, "")
    out.append(decl)
    out.append(f"  {{$ifdef M428_STDCALL}}stdcall{{$else}}cdecl{{$endif}}; "
               f"external M428Library name '{fn.name}';")
    return out


def _constant(value: int) -> str:
    if value == (1 << 64) - 1:
        return "High(NativeUInt)"  # (size_t)-1
    return str(value)


def generate(h: Header, source: str) -> Dict[str, str]:
    major = h.constant("M428_EXCHANGE_VERSION_MAJOR")
    for name in KIND_RECORDS:
        h.struct(name)  # every record the table names is in the header
    out: List[str] = [
        f"// The declarations of {source} for Delphi and Free Pascal: every",
        "// record laid out as in the header (natural alignment, reserved fields",
        "// kept: never declare one of them packed), every constant, and every",
        "// function with its real types, in the platform's calling convention",
        "// (stdcall on 32-bit Windows, the C one elsewhere). Generated by",
        "// bindings/gen/m428gen.py from the header: do not edit; change the header",
        "// and run the generator. The unit m428exchange is written on top of it.",
        f"unit {UNIT};",
        "",
        "{$ifdef FPC}",
        "  {$mode delphi}",
        "  {$packrecords c}",
        "{$else}",
        "  {$align 8}",
        "{$endif}",
        "{$ifdef MSWINDOWS}{$ifndef WIN64}{$define M428_STDCALL}{$endif}{$endif}",
        "",
        "interface",
        "",
        "const",
        "  // The library: m428_exchange.dll on Windows (the 32-bit or the 64-bit",
        f"  // one, as the program), libm428_exchange.so.{major} on Linux.",
        "{$ifdef MSWINDOWS}",
        "  M428Library = 'm428_exchange.dll';",
        "{$else}",
        "  M428Library = 'm428_exchange';",
        "{$endif}",
        "",
    ]
    group = None
    for c in h.constants:
        if c.group != group and group is not None:
            out.append("")
        group = c.group
        doc = _one_line(c.doc)
        line = f"  {c.name} = {_constant(c.value)};"
        if doc and len(line) + len(doc) + 4 <= 100:
            out.append(f"{line}  // {doc}")
        else:
            out += [f"  // {ln}" for ln in textwrap.wrap(doc, 94)]
            out.append(line)
    out += ["", "type",
            "  TM428Status = Int32;",
            "  // The opaque handle m428_exchange *: one drawing.",
            "  PM428Exchange = type Pointer;",
            "  PM428Int32 = ^Int32;",
            "  PM428UInt32 = ^UInt32;",
            "  PM428SizeT = ^NativeUInt;",
            ""]
    for s in h.structs:
        out += _record(s)
        out.append("")
    kinds = ", ".join(f"SizeOf({type_name(n)})" for n in KIND_RECORDS)
    names = ", ".join(f"'{type_name(n)}'" for n in KIND_RECORDS)
    out += [
        "const",
        "  // The record each kind's bulk calls take (kind 0: the index entry) and",
        "  // its size as declared here, for the comparison with m428_record_size.",
        "  M428KindRecordNames: array[0..15] of string = (",
        *[f"    {ln}" for ln in _wrap(names, 92)],
        "  M428KindRecordSizes: array[0..15] of Int32 = (",
        *[f"    {ln}" for ln in _wrap(kinds, 92)],
        "",
    ]
    for fn in h.functions:
        out += _function(h, fn)
        out.append("")
    out += ["implementation", "", "end.", ""]
    return {OUTPUT: "\n".join(out)}


def _wrap(items: str, width: int) -> List[str]:
    """A comma-separated list in lines of at most width, closed with ");"."""
    lines, cur = [], ""
    for part in items.split(", "):
        add = (", " if cur else "") + part
        if cur and len(cur) + len(add) > width:
            lines.append(cur + ",")
            cur = part
        else:
            cur += add
    lines.append(cur + ");")
    return lines
