"""The C interface's header read into a model: its constants, enums, structs
(with every field's size and offset, reserved fields kept) and functions.

The header is the one description of the interface; the backends write each
language's raw declarations from this model. Only the C the header uses is
understood, and anything else in a declaration stops the generator with the
line it could not read, so that a change of the header never goes into a
binding half understood.
"""

from __future__ import annotations

import re
from dataclasses import dataclass, field
from typing import Dict, List, Optional, Tuple


class HeaderError(Exception):
    """The header holds something the generator does not understand."""


# --- the model ------------------------------------------------------------------------

# The scalar types of the header: (size, alignment) in bytes, the same on
# every platform the library is built for (size_t is a pointer's size: 8).
SCALARS: Dict[str, Tuple[int, int]] = {
    "char": (1, 1), "uint16_t": (2, 2), "int32_t": (4, 4), "uint32_t": (4, 4),
    "uint64_t": (8, 8), "double": (8, 8), "size_t": (8, 8),
}


@dataclass
class CType:
    """A type as written in a declaration: base name, const, one pointer."""
    base: str
    const: bool = False
    pointer: bool = False

    def __str__(self) -> str:
        return ("const " if self.const else "") + self.base + (" *" if self.pointer else "")


@dataclass
class Constant:
    name: str          # M428_E_ARGUMENT
    value: int
    doc: str = ""      # the comment beside it
    group: str = ""    # the common prefix of its enum (M428_KIND_), "" for a #define


@dataclass
class Field:
    name: str
    ctype: str         # a scalar or a struct's name
    count: int         # array length; 1 for a plain field
    offset: int = 0
    size: int = 0      # of the whole field (count elements)
    doc: str = ""

    @property
    def reserved(self) -> bool:
        return self.name.startswith("reserved")


@dataclass
class Struct:
    name: str          # m428_line
    fields: List[Field]
    size: int = 0
    align: int = 1
    doc: str = ""

    @property
    def prose(self) -> str:
        """The struct's comment without the size it states (the generated
        declarations state the size they computed)."""
        return re.sub(r"(^|(?<=\s))\d+ bytes\.?(?=\s|$)", "", self.doc).strip()

    @property
    def sized(self) -> bool:
        """Starts with its own size (results, options): passed one at a time."""
        return bool(self.fields) and self.fields[0].name == "size"


@dataclass
class Param:
    name: str
    ctype: CType


@dataclass
class Function:
    name: str
    ret: CType
    params: List[Param]
    doc: str = ""


@dataclass
class Header:
    path: str
    constants: List[Constant] = field(default_factory=list)
    structs: List[Struct] = field(default_factory=list)
    opaque: List[str] = field(default_factory=list)
    typedefs: Dict[str, str] = field(default_factory=dict)  # m428_status -> int32_t
    functions: List[Function] = field(default_factory=list)

    def struct(self, name: str) -> Struct:
        for s in self.structs:
            if s.name == name:
                return s
        raise KeyError(name)

    def constant(self, name: str) -> int:
        for c in self.constants:
            if c.name == name:
                return c.value
        raise KeyError(name)

    def resolve(self, base: str) -> str:
        """A typedef's scalar (m428_status: int32_t), else the name itself."""
        return self.typedefs.get(base, base)


# --- reading --------------------------------------------------------------------------

_TOKEN = re.compile(r"""
    (?P<comment>/\*.*?\*/)
  | (?P<pp>\#(?:[^\n\\]|\\\n|\\.)*)
  | (?P<string>"(?:[^"\\]|\\.)*")
  | (?P<number>0[xX][0-9A-Fa-f]+[uUlL]*|\d+[uUlL]*)
  | (?P<ident>[A-Za-z_]\w*)
  | (?P<punct>[{}()\[\];,*=\-+<>|&~])
  | (?P<space>\s+)
""", re.S | re.X)


@dataclass
class Token:
    kind: str
    text: str
    line: int


def _tokens(text: str) -> List[Token]:
    out: List[Token] = []
    pos, line = 0, 1
    while pos < len(text):
        m = _TOKEN.match(text, pos)
        if not m:
            raise HeaderError(f"line {line}: cannot read {text[pos:pos + 30]!r}")
        kind = m.lastgroup or ""
        if kind != "space":
            out.append(Token(kind, m.group(), line))
        line += m.group().count("\n")
        pos = m.end()
    return out


def _comment_text(c: str) -> str:
    """The words of a comment, its stars and margins taken off."""
    body = c[2:-2]
    lines = [re.sub(r"^\s*\*?\s?", "", ln).rstrip() for ln in body.split("\n")]
    return "\n".join(lines).strip()


def _int(text: str) -> int:
    text = text.rstrip("uUlL")
    return int(text, 16) if text.lower().startswith("0x") else int(text)


def _common_prefix(names: List[str]) -> str:
    if not names:
        return ""
    parts = [n.split("_") for n in names]
    prefix: List[str] = []
    for group in zip(*parts):
        if len(set(group)) != 1:
            break
        prefix.append(group[0])
    if len(names) == 1:
        prefix = parts[0][:-1]
    return "_".join(prefix) + "_" if prefix else ""


class _Parser:
    def __init__(self, path: str, text: str) -> None:
        self.h = Header(path)
        self.toks = _tokens(text)
        self.i = 0
        self.doc = ""  # the comment that stands before the next declaration

    # token access
    def peek(self, k: int = 0) -> Optional[Token]:
        j = self.i + k
        return self.toks[j] if j < len(self.toks) else None

    def take(self, text: Optional[str] = None, kind: Optional[str] = None) -> Token:
        t = self.peek()
        if t is None or (text is not None and t.text != text) or (kind and t.kind != kind):
            where = f"line {t.line}" if t else "the end"
            raise HeaderError(f"{self.h.path}: {where}: expected {text or kind}, "
                              f"found {t.text if t else 'nothing'!r}")
        self.i += 1
        return t

    def trailing(self, line: int) -> str:
        """The comment that starts on line (after a declaration), taken."""
        t = self.peek()
        if t is not None and t.kind == "comment" and t.line == line:
            self.i += 1
            return _comment_text(t.text)
        return ""

    # the header
    def parse(self) -> Header:
        while self.peek() is not None:
            t = self.peek()
            assert t is not None
            if t.kind == "comment":
                self.i += 1
                self.doc = _comment_text(t.text)
                continue
            if t.kind == "pp":
                self.i += 1
                self.define(t.text)
                continue
            if t.text == "typedef":
                self.typedef()
            elif t.text == "enum":
                self.enum()
            elif t.text == "M428_API":
                self.function()
            elif t.text == "extern" or t.text == "}":
                # extern "C" { ... } around the declarations
                self.i += 1
                while self.peek() is not None and self.peek().text in ('"C"', "{"):  # type: ignore
                    self.i += 1
            else:
                raise HeaderError(f"{self.h.path}: line {t.line}: cannot read {t.text!r}")
            self.doc = ""
        return self.h

    def define(self, text: str) -> None:
        m = re.match(r"#\s*define\s+(M428_[A-Z0-9_]+)\s+(.*?)\s*(/\*.*\*/)?\s*$", text, re.S)
        if not m or "(" in m.group(1):
            return
        name, value = m.group(1), m.group(2).strip()
        doc = self.doc
        if re.fullmatch(r"-?(0[xX][0-9A-Fa-f]+|\d+)[uUlL]*", value):
            v = _int(value.lstrip("-")) * (-1 if value.startswith("-") else 1)
        elif re.fullmatch(r"\(\s*-\s*\d+\s*\)", value):
            v = -_int(value.strip("() -"))
        elif re.fullmatch(r"\(\(\s*size_t\s*\)\s*-1\s*\)", value):
            v = (1 << 64) - 1  # (size_t)-1
        else:
            return  # a macro that is not a number (M428_API, initialisers)
        self.h.constants.append(Constant(name, v, doc, ""))

    def typedef(self) -> None:
        self.take("typedef")
        t = self.peek()
        assert t is not None
        if t.text == "struct":
            self.take("struct")
            name = self.take(kind="ident").text
            if self.peek() and self.peek().text == "{":  # type: ignore
                self.struct_body(name)
            else:
                alias = self.take(kind="ident").text
                if alias != name:
                    raise HeaderError(f"line {t.line}: struct {name} named {alias}")
                self.take(";")
                self.h.opaque.append(name)
                self.trailing(t.line)
            return
        base = self.take(kind="ident").text
        alias = self.take(kind="ident").text
        end = self.take(";")
        self.trailing(end.line)
        self.h.typedefs[alias] = base

    def struct_body(self, name: str) -> None:
        doc = self.doc
        open_ = self.take("{")
        doc = (doc + "\n" + self.trailing(open_.line)).strip()
        fields: List[Field] = []
        while self.peek() and self.peek().text != "}":  # type: ignore
            t = self.peek()
            assert t is not None
            if t.kind == "comment":  # a comment on a line of its own inside
                self.i += 1
                continue
            ctype = self.take(kind="ident").text
            decl: List[Field] = []
            while True:
                fname = self.take(kind="ident").text
                count = 1
                if self.peek() and self.peek().text == "[":  # type: ignore
                    self.take("[")
                    count = _int(self.take(kind="number").text)
                    self.take("]")
                decl.append(Field(fname, ctype, count))
                sep = self.take()
                if sep.text == ";":
                    break
                if sep.text != ",":
                    raise HeaderError(f"line {sep.line}: unexpected {sep.text!r} in {name}")
            note = self.trailing(sep.line)
            for f in decl:
                f.doc = note
            fields += decl
        self.take("}")
        alias = self.take(kind="ident").text
        end = self.take(";")
        if alias != name:
            raise HeaderError(f"line {end.line}: struct {name} named {alias}")
        doc = (doc + "\n" + self.trailing(end.line)).strip()
        s = Struct(name, fields, doc=doc)
        self.layout(s)
        self.h.structs.append(s)

    def layout(self, s: Struct) -> None:
        """Natural alignment, and no padding anywhere: the header promises
        that every struct is laid out alike by every compiler."""
        offset, align = 0, 1
        for f in s.fields:
            if f.ctype in SCALARS:
                size, a = SCALARS[f.ctype]
            else:
                try:
                    inner = self.h.struct(f.ctype)
                except KeyError:
                    raise HeaderError(f"{s.name}.{f.name}: unknown type {f.ctype}") from None
                size, a = inner.size, inner.align
            if offset % a:
                raise HeaderError(f"{s.name}.{f.name}: {offset % a} bytes of padding before it "
                                  "(add a reserved field)")
            f.offset, f.size = offset, size * f.count
            offset += f.size
            align = max(align, a)
        if offset % align:
            raise HeaderError(f"{s.name}: {align - offset % align} bytes of padding at its end")
        s.size, s.align = offset, align
        stated = re.findall(r"(\d+) bytes", s.doc)
        if stated and int(stated[-1]) != s.size:
            raise HeaderError(f"{s.name}: the header says {stated[-1]} bytes, its fields make "
                              f"{s.size}")

    def enum(self) -> None:
        self.take("enum")
        self.take("{")
        group: List[Constant] = []
        while self.peek() and self.peek().text != "}":  # type: ignore
            t = self.peek()
            assert t is not None
            if t.kind == "comment":
                self.i += 1
                continue
            name = self.take(kind="ident").text
            self.take("=")
            neg = False
            if self.peek() and self.peek().text == "-":  # type: ignore
                self.take("-")
                neg = True
            num = self.take(kind="number")
            value = -_int(num.text) if neg else _int(num.text)
            last = num.line
            if self.peek() and self.peek().text == ",":  # type: ignore
                last = self.take(",").line
            group.append(Constant(name, value, self.trailing(last)))
        self.take("}")
        end = self.take(";")
        self.trailing(end.line)
        prefix = _common_prefix([c.name for c in group])
        for c in group:
            c.group = prefix
        self.h.constants += group

    def ctype(self, what: str) -> CType:
        const = False
        if self.peek() and self.peek().text == "const":  # type: ignore
            self.take("const")
            const = True
        base = self.take(kind="ident").text
        pointer = False
        if self.peek() and self.peek().text == "*":  # type: ignore
            self.take("*")
            pointer = True
        if self.peek() and self.peek().text == "*":  # type: ignore
            raise HeaderError(f"{what}: a pointer to a pointer")
        return CType(base, const, pointer)

    def function(self) -> None:
        doc = self.doc
        start = self.take("M428_API")
        ret = self.ctype(f"line {start.line}")
        self.take("M428_CALL")
        name = self.take(kind="ident").text
        self.take("(")
        params: List[Param] = []
        if self.peek() and self.peek().text == "void" and self.peek(1).text == ")":  # type: ignore
            self.take("void")
        while self.peek() and self.peek().text != ")":  # type: ignore
            ct = self.ctype(name)
            pname = self.take(kind="ident").text
            params.append(Param(pname, ct))
            if self.peek() and self.peek().text == ",":  # type: ignore
                self.take(",")
        self.take(")")
        end = self.take(";")
        self.trailing(end.line)
        self.h.functions.append(Function(name, ret, params, doc))


def read_header(path: str) -> Header:
    with open(path, encoding="utf-8") as f:
        text = f.read()
    h = _Parser(path, text).parse()
    for fn in h.functions:
        for t in [fn.ret] + [p.ctype for p in fn.params]:
            base = h.resolve(t.base)
            if base not in SCALARS and base != "void" and base not in h.opaque and \
                    not any(s.name == base for s in h.structs):
                raise HeaderError(f"{fn.name}: unknown type {t.base}")
    return h
