#!/usr/bin/env python3
"""Writes a corpus of small exchange files for comparing two line2solid
programs byte for byte (the Windows and the Linux one, or a build before and
after a change):

  rnd-cp932-NNN.TXT  random drawings in CP932 (no byte-order mark)
  rnd-utf8-NNN.TXT   random drawings in UTF-8 with its mark, some texts with
                     characters CP932 lacks
  rnd-utf16-NNN.TXT  random drawings in UTF-16 LE with its mark (the answer is
                     then written in the ANSI code page)
  cp932-NAME.TXT     one file per CP932 character or row that code page tables
                     are known to disagree on: the characters mapped
                     differently from JIS (U+FF5E, U+2225, U+FF0D, U+FFE0, ...),
                     NEC row 13, the NEC-selected and the IBM extensions, the
                     user-defined area
  utf16-UXXXX.TXT    one file per Unicode character whose way into CP932
                     differs between tables (U+301C, U+2016, U+2212, U+00A2,
                     ...), or that CP932 lacks
  bad-NAME.TXT       bytes that do not decode (both programs must refuse the
                     file the same way)

Usage: gencorpus.py OUTDIR [COUNT [SEED]]   (COUNT random files, default 240)

The same COUNT and SEED always give the same files, on every machine. The
texts of the UTF-8 and UTF-16 drawings are made in CP932 and converted by
iconv, as the Windows tests' own tables are (so iconv is needed).
"""

import os
import re
import subprocess
import sys

# --- a small random source, the same on every machine ------------------------


class Source:
    """A linear congruential generator modulo 2**32; every draw uses the top
    24 bits of the state."""

    def __init__(self, seed: int):
        self.state = seed % 4294967296

    def rnd(self, n: int) -> int:
        """0 <= result < n."""
        self.state = (self.state * 1103515245 + 12345) % 4294967296
        return (self.state >> 8) * n // 16777216

    def pick(self, *items):
        return items[self.rnd(len(items))]

    def chance(self, percent: int) -> bool:
        return self.rnd(100) < percent


def b(text: str) -> bytes:
    return text.encode("ascii")


def span(first: int, last: int) -> list:
    return list(range(first, last + 1))


class Drawings:
    """Random records and drawings. Every draw from the source happens in a
    fixed order, so the bytes depend on the seed alone."""

    def __init__(self, source: Source):
        self.s = source

    # --- numbers in the forms a host writes, and a few it should not ----------

    def num(self) -> bytes:
        s = self.s
        k = s.rnd(100)
        if k < 30:
            return b(str(s.rnd(40001) - 20000))
        if k < 65:
            d = 1 + s.rnd(6)
            return b("%.*f" % (d, (s.rnd(2000001) - 1000000) / 37.0))
        if k < 70:
            mantissa = s.rnd(10)
            fraction = s.rnd(1000)
            sign = s.pick("", "+", "-")
            return b("%d.%de%s%d" % (mantissa, fraction, sign, s.rnd(12)))
        if k < 75:
            digit = 1 + s.rnd(9)
            return b("%dE-%d" % (digit, 1 + s.rnd(20)))
        if k < 82:
            return b("0.%06d" % s.rnd(1000000))
        if k < 90:
            whole = s.rnd(100000)
            high = s.rnd(1000000000)
            return b("%d.%09d%06d" % (whole, high, s.rnd(1000000)))
        return b(s.pick("0", "-0", "1e-12", "123456789012345678", ".5", "5.", "-.25", "1,5",
                        "12abc", "1e400", "$1F", "0x10"))

    def nums(self, n: int) -> bytes:
        return b" ".join(self.num() for _ in range(n))

    # --- CP932 text, as bytes --------------------------------------------------

    def trail(self) -> int:
        """A trail byte: 0x40-0x7E, 0x80-0xFC."""
        t = 0x40 + self.s.rnd(188)
        return t + 1 if t >= 0x7F else t

    def katakana(self) -> bytes:
        t = 0x40 + self.s.rnd(0x56)
        return dbcs(0x83, t + 1 if t >= 0x7F else t)

    def char(self) -> bytes:
        s = self.s
        pool = s.rnd(8)
        if pool == 0:  # hiragana
            return dbcs(0x82, 0x9F + s.rnd(0x53))
        if pool == 1:
            return self.katakana()
        if pool == 2:  # kanji, level 1
            lead = 0x89 + s.rnd(15)
            return dbcs(lead, self.trail())
        if pool == 3:  # kanji, level 2
            lead = s.pick(*span(0x99, 0x9F), *span(0xE0, 0xE9))
            return dbcs(lead, self.trail())
        if pool == 4:  # full-width alphanumerics
            return dbcs(0x82, s.pick(*span(0x4F, 0x58), *span(0x60, 0x79), *span(0x81, 0x9A)))
        if pool == 5:  # symbols
            return dbcs(0x81, s.pick(*span(0x40, 0x7E), *span(0x80, 0xAC), *span(0xB8, 0xBF),
                                     *span(0xC8, 0xCE), *span(0xDA, 0xE8), *span(0xF0, 0xF7),
                                     0xFC))
        if pool == 6:  # half-width katakana
            return bytes([0xA1 + s.rnd(0x3F)])
        return b(s.pick("A", "b", "Z9", " ", "  ", "\\", "~", "=", '"', "'", "$", "#", "-", "."))

    def jtext(self, n: int) -> bytes:
        return b"".join(self.char() for _ in range(n))

    def extra(self) -> bytes:
        """A character outside CP932, as a placeholder that is put in after
        the conversion to UTF-8 or UTF-16."""
        return b("@@U%X@@" % self.s.pick(*EXTRAS))

    # --- records ---------------------------------------------------------------

    def header(self) -> list:
        s = self.s
        r = []
        if s.chance(70):
            name = self.jtext(3 + s.rnd(5))
            r.append(b"file=C:\\Drawings\\" + name + b" " + self.jtext(2) + b".drw")
        if s.chance(40):
            r.append(b"hk " + self.num())
        if s.chance(60):
            r.append(b"hs " + self.nums(16))
        if s.chance(60):
            r.append(b"hzs " + b(s.pick("1189 841", "841 594", "594 420", "420 297")))
        if s.chance(60):
            r.append(b"hcw " + self.nums(10))
            r.append(b"hch " + self.nums(10))
            r.append(b"hcd " + self.nums(10))
            r.append(b"hcc " + b" ".join(b(str(1 + s.rnd(9))) for _ in range(10)))
        if s.chance(15):
            r.append(b"bz")
        if s.chance(40):
            r.append(b"hn " + self.nums(4))
        if s.chance(30):
            r.append(b"hrgb " + b" ".join(b(str(s.rnd(16777216))) for _ in range(8 + s.rnd(6))))
        return r

    def attribute(self) -> bytes:
        s = self.s
        k = s.rnd(14)
        if k in (0, 1):
            value = s.rnd(16)
            state = b" " + b(str(s.rnd(3))) if s.chance(50) else b""
            return (b"lg" if k == 0 else b"ly") + b("%X" % value) + state
        if k == 2:
            return b"lgn" + self.jtext(1 + s.rnd(6))
        if k == 3:
            return b"lyn" + self.jtext(1 + s.rnd(6))
        if k == 4:
            if s.chance(30):
                return b"lc10 " + b(str(s.rnd(16777216)))
            return b"lc" + b(str(s.pick(*range(10), 10, 11, 100, 255)))
        if k == 5:
            return b"lt" + b(str(s.pick(*span(1, 9), 11, 20)))
        if k == 6:
            return b"lw" + b(str(s.rnd(30)))
        if k == 7:
            return b'cn"$' + self.jtext(2 + s.rnd(5))
        if k == 8:
            if s.chance(40):
                return b"cn0 " + self.nums(3) + b" " + b(str(s.rnd(9)))
            return b"cn" + b(str(s.pick(*span(1, 10), 11)))
        if k == 9:
            return b"cc" + b(str(s.rnd(10)))
        if k == 10:
            return b"z" + b(str(1 + s.rnd(5)))
        if k == 11:
            return b"pn" + b(str(s.rnd(10)))
        number = b(str(1 + s.rnd(99)))
        if k == 12:
            return b"hhp" + number + b(s.pick("", "ln", "ci", "ch"))
        kind = b(s.pick("", "-", "ln", "ci", "ch"))
        return b"hp" + number + kind + b" " + self.nums(2)

    def entity(self, utf: bool) -> list:
        s = self.s
        k = s.rnd(100)
        if k < 45:  # bare line
            return [self.nums(4)]
        if k < 47:  # zero length
            return [b(s.pick("0 0 0 0", "5 5 5 5", "1e-11 0 0 0"))]
        if k < 52:  # curve run
            r = [b"pl"]
            r += [self.nums(4) for _ in range(2 + s.rnd(4))]
            if s.chance(50):
                r.append(b"#")
            return r
        if k < 58:
            return [b"ci " + self.nums(3)]
        if k < 62:
            return [b"ci " + self.nums(7)]
        if k < 74:
            t = self.jtext(1 + s.rnd(12))
            if utf and s.chance(40):
                t += self.extra()
            kind = b(s.pick("ch", "cv", "cs", "cr", "co", "cp", "ct", "ck", "cz", "c2"))
            return [kind + b" " + self.nums(4) + b' "' + t]
        if k < 77:
            dimension_line = self.nums(4)
            text_place = self.nums(4)
            return [b"msg", dimension_line, b"cs " + text_place + b' "' + self.jtext(1 + s.rnd(4))]
        if k < 80:
            return [b"pt " + self.nums(2)]
        if k < 82:
            place = self.nums(4)
            return [b"pt " + place + b" " + b(str(s.rnd(20)))]
        if k < 84:
            place = self.nums(2)
            return [b"BL " + place + b" " + self.jtext(1 + s.rnd(4))]
        if k < 92:
            return [b"sl " + self.nums(s.pick(4, 6, 8))]
        if k < 96:
            kind = b(s.pick("sc", "se"))
            values = self.nums(7)
            return [kind + b" " + values + b" " + b(str(s.rnd(4)))]
        kind = b(s.pick("so", "sg"))
        return [kind + b" " + self.nums(8)]

    def drawing(self, utf: bool) -> list:
        s = self.s
        r = self.header() if s.chance(80) else []
        for _ in range(3 + s.rnd(40)):
            if s.chance(30):
                r.append(self.attribute())
            else:
                r += self.entity(utf)
        if s.chance(10):
            r.append(b"")
        if s.chance(10):
            r.append(b"   " + self.nums(4) + b"   ")
        return r


def dbcs(lead: int, trail: int) -> bytes:
    return bytes([lead, trail])


EXTRAS = (0x00E9, 0x301C, 0x2016, 0x2212, 0x00A2, 0x00A5, 0x20AC, 0x1F600, 0x2603, 0x00A0)

# --- writing -------------------------------------------------------------------


def lines_crlf(*lines: bytes) -> bytes:
    return b"".join(line + b"\r\n" for line in lines)


def wide(text: str) -> bytes:
    """ASCII text as UTF-16 LE."""
    return text.encode("utf-16-le")


def utf16le_of(cp: int) -> bytes:
    return chr(cp).encode("utf-16-le", "surrogatepass")


def from_cp932(data: bytes, to: str) -> bytes:
    done = subprocess.run(["iconv", "-f", "CP932", "-t", to], input=data, stdout=subprocess.PIPE,
                          check=False)
    if done.returncode != 0:
        sys.exit("gencorpus: iconv failed")
    return done.stdout


UTF8_MARK = b"\xEF\xBB\xBF"
UTF16_MARK = b"\xFF\xFE"
PLACEHOLDER = re.compile(rb"@@U([0-9A-F]+)@@")
PLACEHOLDER16 = re.compile(rb"@\0@\0U\0((?:[0-9A-F]\0)+)@\0@\0")


def random_files(count: int, seed: int):
    """(name, bytes) of the COUNT random drawings."""
    d = Drawings(Source(seed))
    s = d.s
    n_utf8 = count // 4
    n_utf16 = count // 16
    for i in range(1, count - n_utf8 - n_utf16 + 1):
        eol = b"\r\n" if s.chance(85) else s.pick(b"\n", b"\r")
        yield "rnd-cp932-%03d.TXT" % i, b"".join(line + eol for line in d.drawing(False))
    for i in range(1, n_utf8 + 1):
        body = from_cp932(lines_crlf(*d.drawing(True)), "UTF-8")
        body = PLACEHOLDER.sub(lambda m: chr(int(m[1], 16)).encode("utf-8"), body)
        yield "rnd-utf8-%03d.TXT" % i, UTF8_MARK + body
    for i in range(1, n_utf16 + 1):
        body = from_cp932(lines_crlf(*d.drawing(True)), "UTF-16LE")
        body = PLACEHOLDER16.sub(lambda m: utf16le_of(int(m[1].replace(b"\0", b""), 16)), body)
        yield "rnd-utf16-%03d.TXT" % i, UTF16_MARK + body


def around(text: bytes) -> bytes:
    """One small drawing around a text: a line (so that there is something to
    convert), the text, and a font record holding the same characters."""
    return lines_crlf(b"lg0", b"ly1", b"lc2", b"0 0 100 0", b'cn"$' + text,
                      b'ch 0 0 10 0 "A' + text + b"Z")


def row(first: int, last: int) -> list:
    """Every double-byte code from first to last."""
    return [c for c in range(first, last + 1) if 0x40 <= (c & 0xFF) <= 0xFC and c & 0xFF != 0x7F]


# CP932 characters and rows that tables disagree on.
CP932 = {
    "815F-backslash-fullwidth": [0x815F], "8160-wave-dash": [0x8160],
    "8161-double-vertical-line": [0x8161], "817C-minus": [0x817C],
    "8191-cent": [0x8191], "8192-pound": [0x8192], "81CA-not": [0x81CA],
    "8150-overline": [0x8150], "818F-yen-fullwidth": [0x818F],
    "815C-em-dash": [0x815C], "81E0-approx-equal": [0x81E0],
    "5C-7E-ascii": [0x5C, 0x7E],
    "row13-nec-8740": [c for c in row(0x8740, 0x879C)
                       if c != 0x875E and (c < 0x8776 or c > 0x877D)],
    "nec-selected-ibm-ed": row(0xED40, 0xEDFC),
    "nec-selected-ibm-ee": [c for c in row(0xEE40, 0xEEFC) if c <= 0xEEEC or c >= 0xEEEF],
    "ibm-ext-fa": row(0xFA40, 0xFAFC),
    "ibm-ext-fb": row(0xFB40, 0xFBFC),
    "ibm-ext-fc": row(0xFC40, 0xFC4B),
    "user-defined-f040": row(0xF040, 0xF0FC),
    "user-defined-f9fc": row(0xF940, 0xF9FC),
    "half-width-katakana": span(0xA1, 0xDF),
}

# Unicode characters whose way into CP932 differs between tables, or that it
# lacks; in UTF-16 files, whose answer is written in the ANSI code page.
UNICODE = (
    0x301C, 0xFF5E, 0x2016, 0x2225, 0x2212, 0xFF0D, 0x00A2, 0xFFE0, 0x00A3, 0xFFE1, 0x00AC,
    0xFFE2, 0x00A6, 0xFFE4, 0x2014, 0x2015, 0x00A5, 0x203E, 0xFF3C, 0x2116, 0x2121, 0x2252,
    0x2261, 0x222B, 0x221A, 0x22A5, 0x2220, 0x2235, 0x2229, 0x222A, 0x7E8A, 0x2170, 0x2160,
    0xFF07, 0xFF02, 0xE000, 0xE757, 0xE758, 0x0080, 0x00A0, 0xF8F0, 0xF8F1, 0xF8F2, 0xF8F3,
    0x00E9, 0x00C5, 0x20AC, 0x0391, 0x0410, 0xFF61, 0x3000, 0x1F600, 0x2603, 0xFFFD,
)

# Bytes that do not decode; None: a lead byte at the very end of the file.
BAD = {
    "cp932-80": b"\x80", "cp932-A0": b"\xA0", "cp932-FD": b"\xFD", "cp932-FE": b"\xFE",
    "cp932-FF": b"\xFF", "cp932-lead-blank": b"\x81 ", "cp932-lead-7F": b"\x81\x7F",
    "cp932-8540-unassigned": b"\x85\x40", "cp932-EF40-unassigned": b"\xEF\x40",
    "cp932-lead-at-end": None, "utf8-overlong": b"\xC0\xAF", "utf8-cut": b"\xE3\x81",
    "utf8-surrogate": b"\xED\xA0\x80",
}


def fixed_files():
    """(name, bytes) of the files that do not depend on the seed."""
    for name in sorted(CP932):
        text = b"".join(dbcs(c >> 8, c & 0xFF) if c > 0xFF else bytes([c]) for c in CP932[name])
        yield "cp932-%s.TXT" % name, around(text)

    lines16 = b"".join(wide(line) + wide("\r\n") for line in ("lg0", "ly1", "lc2", "0 0 100 0"))
    for cp in UNICODE:
        text = utf16le_of(0x41) + utf16le_of(cp) + utf16le_of(0x5A)
        body = lines16 + wide('ch 0 0 10 0 "') + text + wide("\r\n")
        yield "utf16-U%04X.TXT" % cp, UTF16_MARK + body
    yield "utf16-lone-surrogate.TXT", (UTF16_MARK + wide('0 0 1 1\r\nch 0 0 1 0 "A')
                                       + utf16le_of(0xD800) + wide("Z\r\n"))

    for name in sorted(BAD):
        body = lines_crlf(b"lg0", b"ly1", b"0 0 100 0")
        bad = BAD[name]
        if bad is None:
            body += b'ch 0 0 1 0 "A\x81'
        elif name.startswith("utf8"):
            body = UTF8_MARK + body + b'ch 0 0 1 0 "A' + bad + b"Z\r\n"
        else:
            body += b'ch 0 0 1 0 "A' + bad + b"Z\r\n"
        yield "bad-%s.TXT" % name, body
    # A NUL byte in the middle: a damaged file, refused by both programs alike.
    yield "nul-in-middle.TXT", lines_crlf(b"0 0 1 1") + b"\0" + lines_crlf(b"2 2 3 3")


def write_corpus(out: str, count: int = 240, seed: int = 428) -> int:
    """Writes the corpus into folder out; returns the number of files."""
    os.makedirs(out, exist_ok=True)
    n = 0
    for name, data in (*random_files(count, seed), *fixed_files()):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        n += 1
    return n


def main(argv: list) -> int:
    if not 1 <= len(argv) <= 3:
        print("usage: gencorpus.py OUTDIR [COUNT [SEED]]", file=sys.stderr)
        return 2
    try:
        numbers = [int(a) for a in argv[1:]]
    except ValueError:
        print("gencorpus.py: COUNT and SEED are whole numbers", file=sys.stderr)
        return 2
    write_corpus(argv[0], *numbers)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
