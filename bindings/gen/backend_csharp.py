"""C# backend: the raw P/Invoke layer of the .NET binding.

bindings/dotnet/M428.Exchange.Native.cs holds every record as a blittable
struct laid out as in the header (partial, so that the hand-written binding
adds members; reserved fields kept as private fields), every constant and
every function's DllImport with its real types; M428.Exchange.dll.config
maps the library's name to its soname under Mono. The idiomatic layer,
M428.Exchange.cs, is written by hand on top."""

from __future__ import annotations

from typing import Dict, List

from cheader import CType, Field, Function, Header, Param, Struct

OUTPUT = "bindings/dotnet/M428.Exchange.Native.cs"
CONFIG = "bindings/dotnet/M428.Exchange.dll.config"

# The structs the binding shows (named as .NET authors read them), and
# those only its own code uses (nested in Native, with the C field names).
PUBLIC: Dict[str, str] = {
    "m428_attr": "Attributes", "m428_ent_no": "EntNo", "m428_line": "Line",
    "m428_circle": "Circle", "m428_arc": "Arc", "m428_text": "TextRecord",
    "m428_point": "Point", "m428_mark": "Mark", "m428_dim": "DimRecord",
    "m428_block": "BlockRecord", "m428_solid2": "Solid2", "m428_solid3": "Solid3",
    "m428_solid4": "Solid4", "m428_solid_arc": "SolidArc", "m428_solid_ring": "SolidRing",
    "m428_mojisyu": "Mojisyu", "m428_header": "Header", "m428_ipoint": "IPoint",
    "m428_current": "Current", "m428_replay_counts": "ReplayCounts",
}
INTERNAL: Dict[str, str] = {
    "m428_load_result": "LoadResult", "m428_save_result": "SaveResult",
    "m428_replay_options": "ReplayOptions", "m428_counts": "Counts",
}
# Fields whose .NET type is one of the binding's enums.
FIELD_TYPES = {("m428_ent_no", "kind"): "Kind"}

_SCALAR = {"char": "byte", "uint16_t": "ushort", "int32_t": "int", "uint32_t": "uint",
           "uint64_t": "ulong", "double": "double", "size_t": "UIntPtr"}
_KEYWORDS = {"out", "ref", "in", "params", "object", "string", "base", "fixed", "lock",
             "event", "checked", "operator", "namespace", "class", "struct", "internal"}


def struct_name(c: str) -> str:
    if c in PUBLIC:
        return PUBLIC[c]
    if c in INTERNAL:
        return "Native." + INTERNAL[c]
    raise KeyError(f"the C# backend has no name for {c}")


def _pascal(name: str) -> str:
    return "".join(w[:1].upper() + w[1:] for w in name.split("_"))


def _xml(text: str) -> str:
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def _one_line(text: str) -> str:
    return " ".join(text.split())


def _field(s: Struct, f: Field, public: bool, indent: str) -> List[str]:
    t = FIELD_TYPES.get((s.name, f.name)) or _SCALAR.get(f.ctype) or struct_name(f.ctype)
    if f.name == "size" and s.sized:
        vis, name = "internal", "size"
    elif f.reserved:
        vis, name = "", f.name
    else:
        vis, name = ("public" if public else "internal"), (_pascal(f.name) if public
                                                           else f.name)
    note = f"  // {_one_line(f.doc)}" if f.doc else ""
    lines = []
    if f.count != 1:
        lines.append(f"{indent}[MarshalAs(UnmanagedType.ByValArray, SizeConst = {f.count})]")
        t += "[]"
    decl = f"{vis} {t} {name};".strip()
    lines.append(f"{indent}{decl}{note}")
    return lines


def _struct(s: Struct, indent: str) -> List[str]:
    public = s.name in PUBLIC
    name = PUBLIC.get(s.name) or INTERNAL[s.name]
    summary = _xml(_one_line(s.prose.split("\n\n")[0])) or name
    out = [f"{indent}/// <summary>{summary} ({s.name}, {s.size} bytes)</summary>",
           f"{indent}[StructLayout(LayoutKind.Sequential)]",
           f"{indent}{'public partial' if public else 'internal'} struct {name}",
           f"{indent}{{"]
    for f in s.fields:
        out += _field(s, f, public, indent + "    ")
    out.append(f"{indent}}}")
    return out


def _param(h: Header, fn: Function, i: int) -> str:
    p: Param = fn.params[i]
    t: CType = p.ctype
    base = h.resolve(t.base)
    name = p.name + "_" if p.name in _KEYWORDS else p.name
    if base == "m428_exchange":
        # m428_destroy is called by the SafeHandle itself, with its raw value.
        return f"IntPtr {name}" if fn.name == "m428_destroy" else f"ExchangeHandle {name}"
    if not t.pointer:
        return f"{_SCALAR[base]} {name}"
    if base == "char":
        return f"byte[] {name}" if t.const else f"[Out] byte[] {name}"
    if base == "uint16_t":
        return f"[Out] char[] {name}"
    if base == "size_t":
        if p.name == "offsets":  # an array of offsets
            return f"[In] UIntPtr[] {name}" if t.const else f"[Out] UIntPtr[] {name}"
        return f"out UIntPtr {name}"
    if base in _SCALAR:  # one value the library fills
        return f"out {_SCALAR[base]} {name}"
    s = h.struct(base)
    if s.sized:  # one result or options struct
        return f"ref {struct_name(base)} {name}"
    # Arrays of records (an attribute pointer is an array of one, or null).
    return f"[In] {struct_name(base)}[] {name}" if t.const else \
        f"[Out] {struct_name(base)}[] {name}"


def _ret(h: Header, t: CType) -> str:
    base = h.resolve(t.base)
    if base == "void":
        return "void"
    if base == "m428_exchange":
        return "ExchangeHandle"
    if t.pointer:  # a static text of the library
        return "IntPtr"
    return _SCALAR[base]


def _dllimport(h: Header, fn: Function) -> str:
    params = ", ".join(_param(h, fn, i) for i in range(len(fn.params)))
    unicode = any(h.resolve(p.ctype.base) == "uint16_t" and p.ctype.pointer
                  for p in fn.params)
    attrs = "L, CallingConvention = C, ExactSpelling = true" + \
        (", CharSet = CharSet.Unicode" if unicode else "")
    return f"        [DllImport({attrs})]\n" \
           f"        internal static extern {_ret(h, fn.ret)} {fn.name}({params});"


def _const_type(v: int) -> str:
    if v > 0x7FFFFFFF:
        return "ulong"
    return "int"


def generate(h: Header, source: str) -> Dict[str, str]:
    major = h.constant("M428_EXCHANGE_VERSION_MAJOR")
    minor = h.constant("M428_EXCHANGE_VERSION_MINOR")
    patch = h.constant("M428_EXCHANGE_VERSION_PATCH")
    out: List[str] = [
        f"// The declarations of {source} for .NET: every record laid out as in the",
        "// header, every constant and every function with its real types (texts as",
        "// UTF-8 byte arrays with their length, size_t as UIntPtr). Generated by",
        "// bindings/gen/m428gen.py from the header: do not edit; change the header",
        "// and run the generator. M428.Exchange.cs is the binding written on top.",
        "using System;",
        "using System.Reflection;",
        "using System.Runtime.InteropServices;",
        "",
        f'[assembly: AssemblyVersion("{major}.{minor}.{patch}.0")]',
        "",
        "namespace M428",
        "{",
        "#pragma warning disable 169, 649  // the reserved fields: kept for the layout only",
    ]
    for s in h.structs:
        if s.name in PUBLIC:
            out.append("")
            out += _struct(s, "    ")
    out += ["", "    internal static partial class Native", "    {",
            '        internal const string L = "m428_exchange";',
            "        // The platform's own: stdcall in a 32-bit Windows process, the",
            "        // one convention of 64-bit Windows, cdecl elsewhere.",
            "        internal const CallingConvention C = CallingConvention.Winapi;", "",
            "        // Constants"]
    for c in h.constants:
        out.append(f"        internal const {_const_type(c.value)} {c.name} = {c.value};")
    out.append(f'        internal const string VersionString = "{major}.{minor}.{patch}";')
    for s in h.structs:
        if s.name in INTERNAL:
            out.append("")
            out += _struct(s, "        ")
    out += ["", "        // Functions"]
    for fn in h.functions:
        out.append(_dllimport(h, fn))
    out += ["    }", "#pragma warning restore 169, 649", "}", ""]
    config = "\n".join([
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>",
        "<!-- Mono on Linux: the native library's name, as M428.Exchange.dll imports it,",
        f"     mapped to the soname of version {major} of the C interface. Generated by",
        "     bindings/gen/m428gen.py from capi/m428_exchange.h: do not edit. -->",
        "<configuration>",
        f'  <dllmap dll="m428_exchange" os="!windows" target="libm428_exchange.so.{major}"/>',
        "</configuration>", ""])
    return {OUTPUT: "\n".join(out), CONFIG: config}
