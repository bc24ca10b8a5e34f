// Round trip: reading an exchange file, writing every held entity back
// (S_Init, then S_EntAll with every keep value) and reading that answer again
// gives the same held entities — same kinds, same order, same geometry and
// attributes — except for what the answer does not carry. Each exception is
// one rule of Project() below:
//
//  1. Blocks are never written back.
//  2. Indicated-point numbers (IPNo): no "hhp" record is written, so 0.
//  3. Curve runs: S_EntAll writes their lines as single lines, so CrvNo 0.
//  4. Entities the record writers drop (tolerance 1e-10): zero-length lines
//     and solid sides, radii <= 1e-10, arcs and arc solids with a flatness
//     ratio of zero, texts without direction or with blank text, dimensions of
//     zero length or without text direction, arc-solid codes and ring radii
//     out of range. A four-corner solid with two corners within 1e-10 comes
//     back as the three-corner solid the writer reduces it to.
//  5. Numbers pass through the 15-digit text of the answer: a value x comes
//     back as StrToFloatZero(FltToStr(x)), and is compared exactly with that.
//  6. Text types 1..10: their sizes and colours ("hcw" .. "hcc") are header
//     values and are not written back, so such texts come back with the sizes
//     and colour of a fresh object's text types (3, 3, 0, colour 2). A text
//     type outside 0..10 is written as the current one (CurMjs, with its own
//     size when that is 0).
//  7. Attributes a kind does not write are those last written before it (the
//     reader's start values before any): the line type of texts, points,
//     marks and solids, the width of texts and of the solids other than the
//     two-point and E solids, and the solid colour value (Color) of solids
//     whose colour is not 10.
//  8. Widths: none at all is written when the file held no width record; a
//     width of -1 is written as the current width, one outside 0..30000 as 0.
//  9. The solid colour value of a colour-10 solid outside 0..FFFFFF comes back
//     as 0.
// 10. Attribute bits: bit 8 is not written beside bit 16.
// 11. Dimensions: their colour, line type and width are written from their
//     line, and their layer group and layer from the dimension, so both come
//     back with the dimension's layer and the line's colour; its attribute
//     bits and its line's stand together before "msg" and come back on its
//     line (the dimension and its text come back with none). A blank dimension text comes back as the
//     length of the dimension line.
// 12. Marks: a code outside -7..11 comes back as -3, a scale of zero as 1.
// 13. Fonts: an empty font name or "<>" is written as the current font.
//
// The encoding of texts is kept: a UTF-8 file is answered in UTF-8; an ANSI
// file in the same code page. (A UTF-16 file would be answered in the ANSI
// code page, where characters the code page lacks become "?"; the generated
// files are ANSI or UTF-8.)
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "exchange/JwwGaibu.h"
#include "platform/Platform.h"
#include "util/MyFunc.h"
#include "tests/support/Files.h"

namespace {

namespace fs = std::filesystem;

// --- Describing held entities ---------------------------------------------------

// Every bit of a Double: the shortest text that reads back as the same value.
std::string D(double d) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

std::string A(const TJwwEntAttr& a) {
  return "att(" + std::to_string(a.IPNo) + "," + std::to_string(a.LGrp) + "," +
         std::to_string(a.Lay) + "," + std::to_string(a.Col) + "," + std::to_string(a.Ltp) + "," +
         std::to_string(a.Wid) + "," + std::to_string(a.Attr) + ")";
}

std::string Ds(std::initializer_list<double> v) {
  std::string s;
  for (double d : v) s += " " + D(d);
  return s;
}

std::string Desc(const TJwwEntLine& e) {
  return "line " + A(e.att) + " crv" + std::to_string(e.CrvNo) + Ds({e.x1, e.y1, e.x2, e.y2});
}
std::string Desc(const TJwwEntCircle& e) { return "circle " + A(e.att) + Ds({e.cx, e.cy, e.cr}); }
std::string Desc(const TJwwEntArc& e) {
  return "arc " + A(e.att) + Ds({e.cx, e.cy, e.cr, e.sa, e.ea, e.he, e.ka});
}
std::string Desc(const TJwwEntText& e) {
  return "text " + A(e.att) + " no" + std::to_string(e.no) + " cc" + std::to_string(e.cc) + " cn" +
         std::to_string(e.cn) + Ds({e.mw, e.mh, e.md, e.x1, e.y1, e.x2, e.y2}) + " fo[" +
         U16ToUtf8(e.fo) + "] st[" + U16ToUtf8(e.st) + "]";
}
std::string Desc(const TJwwEntPnt& e) { return "point " + A(e.att) + Ds({e.px, e.py}); }
std::string Desc(const TJwwEntMark& e) {
  return "mark " + A(e.att) + Ds({e.px, e.py, e.bai, e.ang}) + " cod" + std::to_string(e.cod);
}
std::string Desc(const TJwwEntDim& e) {
  return "dim " + A(e.att) + " | " + Desc(e.lin) + " | " + Desc(e.txt);
}
std::string Desc(const TJwwEntSld2& e) {
  return "solid2 " + A(e.att) + " c" + std::to_string(e.Color) + Ds({e.x1, e.y1, e.x2, e.y2});
}
std::string Desc(const TJwwEntSld3& e) {
  return "solid3 " + A(e.att) + " c" + std::to_string(e.Color) +
         Ds({e.x1, e.y1, e.x2, e.y2, e.x3, e.y3});
}
std::string Desc(const TJwwEntSld4& e) {
  return "solid4 " + A(e.att) + " c" + std::to_string(e.Color) +
         Ds({e.x1, e.y1, e.x2, e.y2, e.x3, e.y3, e.x4, e.y4});
}
std::string Desc(const char* kind, const TJwwEntSldC& e) {
  return std::string(kind) + " " + A(e.att) + " c" + std::to_string(e.Color) +
         Ds({e.cx, e.cy, e.cr, e.he, e.ka, e.sa, e.da}) + " fl" + std::to_string(e.fl);
}
std::string Desc(const char* kind, const TJwwEntSldD& e) {
  return std::string(kind) + " " + A(e.att) + " c" + std::to_string(e.Color) +
         Ds({e.cx, e.cy, e.cr, e.he, e.ka, e.sa, e.da, e.ri});
}

// The held entities in index order.
std::vector<std::string> Describe(const TJGdata& jg) {
  std::vector<std::string> r;
  for (int32_t i = 0; i < jg.EntN; ++i) {
    const size_t k = static_cast<size_t>(jg.EntNo[static_cast<size_t>(i)].no);
    switch (jg.EntNo[static_cast<size_t>(i)].yn) {
      case ekLine: r.push_back(Desc(jg.EntLine[k])); break;
      case ekCircle: r.push_back(Desc(jg.EntCirc[k])); break;
      case ekArc: r.push_back(Desc(jg.EntArc[k])); break;
      case ekText: r.push_back(Desc(jg.EntText[k])); break;
      case ekPoint: r.push_back(Desc(jg.EntPnt[k])); break;
      case ekMark: r.push_back(Desc(jg.EntMark[k])); break;
      case ekDim: r.push_back(Desc(jg.EntDim[k])); break;
      case ekBlock: r.push_back("block " + U16ToUtf8(jg.EntBlk[k].nam)); break;
      case ekSolid2: r.push_back(Desc(jg.EntSld2[k])); break;
      case ekSolid3: r.push_back(Desc(jg.EntSld3[k])); break;
      case ekSolid4: r.push_back(Desc(jg.EntSld4[k])); break;
      case ekSolidC: r.push_back(Desc("solidC", jg.EntSldC[k])); break;
      case ekSolidE: r.push_back(Desc("solidE", jg.EntSldE[k])); break;
      case ekSolidO: r.push_back(Desc("solidO", jg.EntSldO[k])); break;
      case ekSolidG: r.push_back(Desc("solidG", jg.EntSldG[k])); break;
      default: r.push_back("kind " + std::to_string(jg.EntNo[static_cast<size_t>(i)].yn));
    }
  }
  return r;
}

// --- What the answer carries back (the rules listed at the top) -------------------

// Rule 5: a number after the answer's 15-digit text.
double Q(double x) { return StrToFloatZero(FltToStr(x)); }

constexpr long double kEps = 1e-10L;
bool Coincide(double x1, double y1, double x2, double y2) {
  return std::fabs(static_cast<long double>(x2) - x1) < kEps &&
         std::fabs(static_cast<long double>(y2) - y1) < kEps;
}
bool Zero(double v) { return static_cast<long double>(v) <= kEps; }
bool NearZero(double v) { return std::fabs(static_cast<long double>(v)) <= kEps; }

// Rule 10.
int32_t Bits(int32_t a) {
  int32_t v = a & (1 | 2 | 4 | 16);
  if ((a & 8) && !(a & 16)) v |= 8;
  return v;
}

// The attribute state the reader of the answer is in: what was last written
// of each attribute that some kinds do not write (rule 7), and of the
// explicit text size.
struct Host {
  int32_t ltp = 1, wid = 0, slcol = 0;
  double mjsW = 2, mjsH = 2, mjsD = 0;
  int32_t mjsC = 1;
};

struct Projector {
  const TJGdata& o;
  Host h;
  std::vector<std::string> out;

  // Rule 8.
  void Width(int32_t w) {
    if (!o.WidF) return;
    if (w == -1) w = o.CurWid;
    if (w < 0 || w > 30000) w = 0;
    h.wid = w;
  }

  // Rules 2 and 10: what every kind carries back of its own attributes.
  TJwwEntAttr Base(const TJwwEntAttr& a) const {
    TJwwEntAttr r = a;
    r.IPNo = 0;
    r.Attr = Bits(a.Attr);
    return r;
  }

  // Rule 6: type, size and colour of a text or dimension text as written
  // and read again.
  void TextLook(TJwwEntText& t) {
    int32_t cn = t.cn;
    double mw = t.mw, mh = t.mh, md = t.md;
    int32_t col = t.att.Col;
    if (cn < 0 || cn > 10) {
      cn = o.CurMjs;
      if (o.CurMjs == 0) {
        mw = o.CurMjsW;
        mh = o.CurMjsH;
        md = o.CurMjsD;
        col = o.CurMjsC;
      }
    }
    if (cn == 0) {
      h.mjsW = Q(mw);
      h.mjsH = Q(mh);
      h.mjsD = Q(md);
      h.mjsC = col;
    }
    t.cn = cn;
    if (cn >= 1 && cn <= 10) {
      const TJwwMojisyu fresh;
      t.mw = fresh.mw;
      t.mh = fresh.mh;
      t.md = fresh.md;
      t.att.Col = fresh.mc;
    } else {
      t.mw = h.mjsW;
      t.mh = h.mjsH;
      t.md = h.mjsD;
      t.att.Col = h.mjsC;
    }
    if (t.fo.empty() || t.fo == u"<>") t.fo = o.CurFont;  // rule 13
    t.x1 = Q(t.x1);
    t.y1 = Q(t.y1);
    t.x2 = Q(t.x2);
    t.y2 = Q(t.y2);
  }

  // Rules 7 and 9: colour and solid colour of a solid.
  void SolidColour(TJwwEntAttr& a, int32_t& color) {
    if (a.Col == 10) h.slcol = (color < 0 || color > 0xFFFFFF) ? 0 : color;
    color = h.slcol;
    a.Ltp = h.ltp;
  }

  void Line(TJwwEntLine e) {
    h.ltp = e.att.Ltp;
    Width(e.att.Wid);
    if (Coincide(e.x1, e.y1, e.x2, e.y2)) return;
    e.att = Base(e.att);
    e.att.Wid = h.wid;
    e.CrvNo = 0;  // rule 3
    e.x1 = Q(e.x1), e.y1 = Q(e.y1), e.x2 = Q(e.x2), e.y2 = Q(e.y2);
    out.push_back(Desc(e));
  }

  void Solid3(TJwwEntSld3 e) {
    if (Coincide(e.x1, e.y1, e.x2, e.y2) || Coincide(e.x2, e.y2, e.x3, e.y3) ||
        Coincide(e.x3, e.y3, e.x1, e.y1)) {
      return;
    }
    e.x1 = Q(e.x1), e.y1 = Q(e.y1), e.x2 = Q(e.x2), e.y2 = Q(e.y2);
    e.x3 = Q(e.x3), e.y3 = Q(e.y3);
    out.push_back(Desc(e));
  }

  void Solid4(const TJwwEntSld4& e) {
    // Rule 4: the writer's reduction of four corners.
    TJwwEntSld3 s3;
    s3.att = e.att;
    s3.Color = e.Color;
    auto three = [&](double a, double b, double c, double d, double f, double g) {
      s3.x1 = a, s3.y1 = b, s3.x2 = c, s3.y2 = d, s3.x3 = f, s3.y3 = g;
      Solid3(s3);
    };
    if (Coincide(e.x1, e.y1, e.x2, e.y2)) return three(e.x1, e.y1, e.x3, e.y3, e.x4, e.y4);
    if (Coincide(e.x1, e.y1, e.x3, e.y3)) return;
    if (Coincide(e.x1, e.y1, e.x4, e.y4)) return three(e.x1, e.y1, e.x2, e.y2, e.x3, e.y3);
    if (Coincide(e.x2, e.y2, e.x3, e.y3)) return three(e.x1, e.y1, e.x2, e.y2, e.x4, e.y4);
    if (Coincide(e.x2, e.y2, e.x4, e.y4)) return;
    if (Coincide(e.x3, e.y3, e.x4, e.y4)) return three(e.x1, e.y1, e.x2, e.y2, e.x3, e.y3);
    TJwwEntSld4 r = e;
    r.x1 = Q(r.x1), r.y1 = Q(r.y1), r.x2 = Q(r.x2), r.y2 = Q(r.y2);
    r.x3 = Q(r.x3), r.y3 = Q(r.y3), r.x4 = Q(r.x4), r.y4 = Q(r.y4);
    out.push_back(Desc(r));
  }

  template <class T>
  void ArcSolid(const char* kind, T e, bool written) {
    if (!written) return;
    e.cx = Q(e.cx), e.cy = Q(e.cy), e.cr = Q(e.cr), e.he = Q(e.he), e.ka = Q(e.ka);
    e.sa = Q(e.sa), e.da = Q(e.da);
    if constexpr (std::is_same_v<T, TJwwEntSldD>) e.ri = Q(e.ri);
    out.push_back(Desc(kind, e));
  }

  void Entity(int32_t yn, size_t k) {
    switch (yn) {
      case ekLine: return Line(o.EntLine[k]);
      case ekCircle: {
        TJwwEntCircle e = o.EntCirc[k];
        h.ltp = e.att.Ltp;
        Width(e.att.Wid);
        if (Zero(e.cr)) return;
        e.att = Base(e.att);
        e.att.Wid = h.wid;
        e.cx = Q(e.cx), e.cy = Q(e.cy), e.cr = Q(e.cr);
        return out.push_back(Desc(e));
      }
      case ekArc: {
        TJwwEntArc e = o.EntArc[k];
        h.ltp = e.att.Ltp;
        Width(e.att.Wid);
        if (Zero(e.cr) || NearZero(e.he)) return;
        e.att = Base(e.att);
        e.att.Wid = h.wid;
        e.cx = Q(e.cx), e.cy = Q(e.cy), e.cr = Q(e.cr), e.sa = Q(e.sa), e.ea = Q(e.ea);
        e.he = Q(e.he), e.ka = Q(e.ka);
        return out.push_back(Desc(e));
      }
      case ekText: {
        TJwwEntText e = o.EntText[k];
        const bool written = !(NearZero(e.x2) && NearZero(e.y2)) && !StripSpaces(e.st).empty();
        const int32_t lgrp = e.att.LGrp, lay = e.att.Lay, attr = Bits(e.att.Attr);
        TextLook(e);
        if (!written) return;
        e.att = TJwwEntAttr{0, lgrp, lay, e.att.Col, h.ltp, h.wid, attr};
        return out.push_back(Desc(e));
      }
      case ekPoint: {
        TJwwEntPnt e = o.EntPnt[k];
        Width(e.att.Wid);
        e.att = Base(e.att);
        e.att.Ltp = h.ltp;
        e.att.Wid = h.wid;
        e.px = Q(e.px), e.py = Q(e.py);
        return out.push_back(Desc(e));
      }
      case ekMark: {
        TJwwEntMark e = o.EntMark[k];
        Width(e.att.Wid);
        e.att = Base(e.att);
        e.att.Ltp = h.ltp;
        e.att.Wid = h.wid;
        if (e.cod < -7 || e.cod > 11) e.cod = -3;  // rule 12
        if (NearZero(e.bai)) e.bai = 1;
        e.px = Q(e.px), e.py = Q(e.py), e.bai = Q(e.bai), e.ang = Q(e.ang);
        return out.push_back(Desc(e));
      }
      case ekDim: {
        TJwwEntDim e = o.EntDim[k];
        h.ltp = e.lin.att.Ltp;
        Width(e.lin.att.Wid);
        TextLook(e.txt);
        if (Coincide(e.lin.x1, e.lin.y1, e.lin.x2, e.lin.y2)) return;
        if (NearZero(o.EntDim[k].txt.x2) && NearZero(o.EntDim[k].txt.y2)) return;
        // Rule 11.
        const TJwwEntAttr own{0, e.att.LGrp, e.att.Lay, e.lin.att.Col, e.lin.att.Ltp, h.wid, 0};
        const int32_t bits = Bits(e.att.Attr | e.lin.att.Attr);
        e.lin.att = own;
        e.lin.att.Attr = bits;
        e.txt.att = TJwwEntAttr{0, own.LGrp, own.Lay, e.txt.att.Col, own.Ltp, own.Wid, 0};
        e.att = own;
        if (StripSpaces(e.txt.st).empty()) {
          const long double d = PointDist(e.lin.x1, e.lin.y1, e.lin.x2, e.lin.y2);
          e.txt.st = FltToStr(static_cast<double>(std::trunc(d / kEps + 0.5L) * kEps));
        }
        e.txt.no = 2;
        e.lin.CrvNo = 0;
        e.lin.x1 = Q(e.lin.x1), e.lin.y1 = Q(e.lin.y1);
        e.lin.x2 = Q(e.lin.x2), e.lin.y2 = Q(e.lin.y2);
        return out.push_back(Desc(e));
      }
      case ekSolid2: {
        TJwwEntSld2 e = o.EntSld2[k];
        SolidColour(e.att, e.Color);
        Width(e.att.Wid);
        if (Coincide(e.x1, e.y1, e.x2, e.y2)) return;
        const int32_t ltp = e.att.Ltp;
        e.att = Base(e.att);
        e.att.Ltp = ltp;
        e.att.Wid = h.wid;
        e.x1 = Q(e.x1), e.y1 = Q(e.y1), e.x2 = Q(e.x2), e.y2 = Q(e.y2);
        return out.push_back(Desc(e));
      }
      case ekSolid3: {
        TJwwEntSld3 e = o.EntSld3[k];
        SolidColour(e.att, e.Color);
        const int32_t ltp = e.att.Ltp;
        e.att = Base(e.att);
        e.att.Ltp = ltp;
        e.att.Wid = h.wid;
        return Solid3(e);
      }
      case ekSolid4: {
        TJwwEntSld4 e = o.EntSld4[k];
        SolidColour(e.att, e.Color);
        const int32_t ltp = e.att.Ltp;
        e.att = Base(e.att);
        e.att.Ltp = ltp;
        e.att.Wid = h.wid;
        return Solid4(e);
      }
      case ekSolidC:
      case ekSolidE: {
        TJwwEntSldC e = yn == ekSolidC ? o.EntSldC[k] : o.EntSldE[k];
        SolidColour(e.att, e.Color);
        if (yn == ekSolidE) Width(e.att.Wid);
        const int32_t ltp = e.att.Ltp;
        e.att = Base(e.att);
        e.att.Ltp = ltp;
        e.att.Wid = h.wid;
        const bool code = yn == ekSolidC ? (e.fl == 0 || e.fl == 5 || e.fl == 100 || e.fl == -1)
                                         : (e.fl == 0 || e.fl == 100);
        return ArcSolid(yn == ekSolidC ? "solidC" : "solidE", e,
                        !Zero(e.cr) && !NearZero(e.he) && code);
      }
      case ekSolidO:
      case ekSolidG: {
        TJwwEntSldD e = yn == ekSolidO ? o.EntSldO[k] : o.EntSldG[k];
        SolidColour(e.att, e.Color);
        const int32_t ltp = e.att.Ltp;
        e.att = Base(e.att);
        e.att.Ltp = ltp;
        e.att.Wid = h.wid;
        const bool ring = !Zero(e.cr) && !Zero(e.ri) &&
                          static_cast<long double>(e.ri) < static_cast<long double>(e.cr) - kEps &&
                          !NearZero(e.he);
        return ArcSolid(yn == ekSolidO ? "solidO" : "solidG", e, ring);
      }
      default: return;  // rule 1: blocks; removed and unknown kinds write nothing
    }
  }
};

std::vector<std::string> Project(const TJGdata& o) {
  Projector p{o, {}, {}};
  for (int32_t i = 0; i < o.EntN; ++i) {
    const TJwwEntNo e = o.EntNo[static_cast<size_t>(i)];
    p.Entity(e.yn, static_cast<size_t>(e.no));
  }
  return p.out;
}

// --- The round trip ----------------------------------------------------------------

// A folder of this process's own: ctest runs each test of this program as a
// process of its own, at the same time as the others, and two of them
// writing "answer.TXT" in one shared folder read each other's answers.
fs::path TempFile(const std::string& name) {
  static const m428_test::TempDir dir("m428-roundtrip");
  return dir / name;
}

using m428_test::WriteBytes;

// Reads file, answers it, reads the answer, and checks the property.
void CheckRoundTrip(const fs::path& file) {
  TJGdata first;
  ASSERT_TRUE(first.OpenTempFile(file.u16string())) << file;
  TJGdata writer = first;
  writer.S_Init();
  writer.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
  const std::string answer = writer.AnswerBytes();

  const fs::path back = TempFile("answer.TXT");
  WriteBytes(back, answer);
  TJGdata second;
  ASSERT_TRUE(second.OpenTempFile(back.u16string()));
  EXPECT_EQ(second.MojiCode, first.MojiCode) << "the answer keeps the file's encoding";

  const std::vector<std::string> want = Project(first);
  const std::vector<std::string> got = Describe(second);
  const size_t n = std::min(want.size(), got.size());
  for (size_t i = 0; i < n; ++i) {
    ASSERT_EQ(got[i], want[i]) << "entity " << i << " of " << file;
  }
  ASSERT_EQ(got.size(), want.size()) << file;
}

TEST(RoundTrip, Samples) {
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(M428_SAMPLES_DIR)) {
    if (!e.is_regular_file()) continue;
    const std::string ext = e.path().extension().string();
    if (ext != ".TXT" && ext != ".txt") continue;
    SCOPED_TRACE(e.path().string());
    CheckRoundTrip(e.path());
    ++files;
  }
  if (files == 0) GTEST_SKIP() << "no sample files in " << M428_SAMPLES_DIR;
}

// --- Generated files -------------------------------------------------------------

struct Gen {
  std::mt19937 rng;
  std::vector<std::u16string> lines;

  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  bool Chance(int percent) { return Pick(1, 100) <= percent; }

  // Numbers as the host may spell them: integers, long decimals beyond 15
  // digits, exponents, signs.
  std::string Num() {
    switch (Pick(0, 7)) {
      case 0: return std::to_string(Pick(-50, 50));
      case 1: return std::to_string(Pick(-9999, 9999)) + "." + std::to_string(Pick(0, 99999));
      case 2: return "0." + std::to_string(Pick(1, 999999999)) + std::to_string(Pick(0, 99999999));
      case 3:
        return std::to_string(Pick(1, 9)) + "." + std::to_string(Pick(0, 999)) + "e" +
               std::to_string(Pick(-9, 9));
      case 4: return "-" + std::to_string(Pick(0, 999)) + ".125";
      case 5:
        return std::to_string(Pick(100000, 999999)) + std::to_string(Pick(100000000, 999999999)) +
               "." + std::to_string(Pick(1, 9));
      case 6: return "-0";
      default: return std::to_string(Pick(0, 3));  // small: coincident points happen
    }
  }
  std::string Pos() { return std::to_string(Pick(1, 20)) + "." + std::to_string(Pick(0, 9)); }
  std::string Nums(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += " " + Num();
    return s;
  }

  void Add(const std::string& utf8) { lines.push_back(Utf8ToU16(utf8)); }

  std::string Text() {
    static const char* const texts[] = {
        "A", "hello world", " 前後に空白 ", "縦書き", "ｱｲｳ", "a\"b=c",
        "",  "  ",          "　",           "1,5",    "<>",  "記号＃％"};
    return texts[Pick(0, static_cast<int>(std::size(texts)) - 1)];
  }
  std::string Font() {
    static const char* const fonts[] = {"<ＭＳ ゴシック>", "<ＭＳ 明朝>", "Arial", "", "<>"};
    return fonts[Pick(0, 4)];
  }

  void Attribute() {
    switch (Pick(0, 13)) {
      case 0: return Add("lg" + std::string(1, "0123456789ABCDEF"[Pick(0, 15)]));
      case 1: return Add("ly" + std::string(1, "0123456789ABCDEF"[Pick(0, 15)]));
      case 2: return Add("lc" + std::to_string(Pick(1, 9)));
      case 3: return Add("lc10 " + std::to_string(Chance(10) ? -5 : Pick(0, 0xFFFFFF)));
      case 4: return Add("lc10");
      case 5: return Add("lt" + std::to_string(Pick(1, 9)));
      case 6:
        return Add("lw" + std::to_string(Chance(20) ? (Chance(50) ? -1 : 30001) : Pick(0, 5)));
      case 7: return Add("cn" + std::to_string(Pick(1, 11)));
      case 8: return Add("cn0" + Nums(3) + " " + std::to_string(Pick(1, 9)));
      case 9: return Add("cc" + std::to_string(Pick(0, 9)));
      case 10: return Add((Chance(50) ? "cn\"$" : "cn$") + Font());
      case 11: return Add("pn" + std::to_string(Pick(1, 9)));
      case 12: return Add("z" + std::to_string(Pick(1, 5)));
      default: return Add("hhp" + std::to_string(Pick(1, 99)));
    }
  }

  void Entity() {
    static const char* const kw[] = {"ch", "cv", "cs", "cr", "co", "cp", "ct", "ck", "cz", "c2"};
    switch (Pick(0, 17)) {
      case 0:
      case 1: return Add(Chance(15) ? "3 3 3 3" : Num() + Nums(3));
      case 2: {  // a curve run
        Add("pl");
        for (int i = Pick(0, 4); i > 0; --i) {
          if (Chance(30)) Add("z" + std::to_string(Pick(1, 5)));
          Add(Num() + Nums(3));
        }
        return Add("#");
      }
      case 3: return Add("ci" + Nums(2) + " " + (Chance(10) ? "0" : Pos()));
      case 4:
        return Add("ci" + Nums(2) + " " + Pos() + Nums(2) + " " + (Chance(15) ? "0" : Num()) +
                   Nums(1));
      case 5:
      case 6: {
        std::string dir = Chance(10) ? " 0 0" : Nums(2);
        return Add(std::string(kw[Pick(0, 9)]) + Nums(2) + dir + " \"" + Text());
      }
      case 7: return Add("pt" + Nums(2));
      case 8:
        return Add("pt" + Nums(3) + Nums(1) + " " + std::to_string(Pick(-9, 13)) +
                   (Chance(20) ? " 0" : ""));
      case 9: {  // a dimension
        Add("msg");
        if (Chance(30)) Attribute();
        Add(Chance(10) ? "5 5 5 5" : Num() + Nums(3));
        // Records between the line and the text apply to the dimension only.
        if (Chance(40)) Attribute();
        return Add("cs" + Nums(2) + (Chance(10) ? " 0 0" : Nums(2)) + " \"" + Text());
      }
      case 10: return Add("BL" + Nums(2) + " blk" + std::to_string(Pick(0, 9)));
      case 11: return Add("sl" + Nums(4));
      case 12: return Add("sl" + Nums(6));
      case 13: return Add("sl" + Nums(8));
      case 14: {  // corners 1e-11 apart: the same for the writer, not for the reader
        const std::string p = Pos();
        return Add("sl " + p + " 0 " + p + "0000000001 0 9 9" + (Chance(50) ? " 0 9" : ""));
      }
      default: {
        static const char* const arc[] = {"sc", "se", "so", "sg"};
        const int k = Pick(0, 3);
        std::string last;
        if (k < 2) {
          static const int codes[] = {0, 5, 100, -1, 3};
          last = std::to_string(codes[Pick(0, 4)]);
        } else {
          last = Chance(20) ? "30" : Pos();
        }
        const std::string he = Chance(10) ? "0" : Num();
        return Add(std::string(arc[k]) + Nums(2) + " " + (Chance(10) ? "0" : "25") + " " + he +
                   Nums(3) + " " + last);
      }
    }
  }

  void File(int n) {
    if (Chance(50)) Add("hcw" + Nums(10));
    if (Chance(50)) Add("hcc 1 2 3 4 5 6 7 8 9 10");
    if (Chance(30)) Add("bz");
    for (int i = 0; i < n; ++i) {
      if (Chance(45)) Attribute();
      Entity();
    }
  }
};

TEST(RoundTrip, GeneratedFiles) {
  Gen g{std::mt19937(428), {}};
  for (int round = 0; round < 150; ++round) {
    g.lines.clear();
    g.File(g.Pick(0, 80));
    const bool utf8 = g.Chance(50);
    const std::string bytes =
        EncodeLines(g.lines, g.lines.size(), utf8 ? SaveEncoding::Utf8Bom : SaveEncoding::Ansi);
    const fs::path file = TempFile("gen.TXT");
    WriteBytes(file, bytes);
    SCOPED_TRACE(testing::Message() << "round " << round << (utf8 ? " UTF-8" : " ANSI"));
    CheckRoundTrip(file);
    if (HasFatalFailure()) {
      for (const auto& l : g.lines) std::cerr << U16ToUtf8(l) << "\n";
      return;
    }
  }
}

// A file whose entities avoid every exception comes back unchanged, the
// values included: the rules above are the only differences.
TEST(RoundTrip, PlainFileComesBackUnchanged) {
  const std::vector<std::u16string> lines = {u"lg1",
                                             u"ly2",
                                             u"lc3",
                                             u"lt4",
                                             u"lw5",
                                             u"cn0 2.5 3 0.5 6",
                                             u"cc2",
                                             u"cn\"$<ＭＳ 明朝>",
                                             u"pn7",
                                             u"z1",
                                             u"0.1 0.2 0.3 0.4",
                                             u"ci 1 2 3",
                                             u"ci 1 2 3 10 20 0.5 30",
                                             u"ch 1 2 1 0 \"文字 列",
                                             u"pt 5 6",
                                             u"pt 5 6 2 45 3",
                                             u"msg",
                                             u"0 0 30 0",
                                             u"cs 15 1 1 0 \"30",
                                             u"lc10 255",
                                             u"sl 0 0 10 0",
                                             u"lw5",
                                             u"sl 0 0 10 0 10 10",
                                             u"lt4",
                                             u"sl 0 0 10 0 10 10 0 10",
                                             u"sc 0 0 5 1 0 0 90 5",
                                             u"se 0 0 5 1 0 0 90 100",
                                             u"so 0 0 5 1 0 0 90 2",
                                             u"sg 0 0 5 1 0 0 90 2"};
  const fs::path file = TempFile("plain.TXT");
  WriteBytes(file, EncodeLines(lines, lines.size(), SaveEncoding::Ansi));
  TJGdata first;
  ASSERT_TRUE(first.OpenTempFile(file.u16string()));
  TJGdata writer = first;
  writer.S_Init();
  writer.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
  WriteBytes(file, writer.AnswerBytes());
  TJGdata second;
  ASSERT_TRUE(second.OpenTempFile(file.u16string()));
  // The dimension's own colour, line type and width are its line's already,
  // and its bits are none: nothing here falls under an exception.
  EXPECT_EQ(Describe(second), Describe(first));
  EXPECT_EQ(Describe(second), Project(first));
}

}  // namespace
