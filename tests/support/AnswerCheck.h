// AnswerCheck: independent checks of a container and of an answer, shared by
// the fuzz target and the hostile-input tests.
//
// IndexProblems says whether the entity index is sound: every kind 0..15,
// every entry of kind 1..15 pointing below its kind's count, every count
// within its array's length, no element named twice.
//
// AnswerProblems re-reads the bytes of an answer and says whether every held
// entity that a writer rule does not drop came back, in the same order (or
// the same numbers per kind, for the curve-run replay, which moves lines to
// the end), with its layer group, layer, colour, line type, width, bits,
// text settings and values. The rules that drop an entity are the writers'
// own and are listed in WriterKeeps:
//   - blocks are never written back;
//   - lines and two-point solids of zero length (both differences below
//     1e-10);
//   - circles with a radius of 1e-10 or less; arcs also with |h| <= 1e-10;
//   - texts with a zero direction, or whose text is only blanks and control
//     characters; dimensions with a zero-length line or a zero direction;
//   - three- and four-corner solids whose corners coincide (the four-corner
//     reduction may keep a three-corner part);
//   - arc solids with a zero radius or flatness or an unknown code, ring
//     solids whose inner radius is not strictly inside the outer one.
// Everything is header-only so that both users build it with their own
// flags. Each function returns an empty text when all is well, else the
// first problem found.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/JwwGaibu.h"
#include "platform/Platform.h"
#include "util/MyFunc.h"

namespace answer_check {

inline std::string Fmt(const char* fmt, long long a = 0, long long b = 0, long long c = 0) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, a, b, c);
  return buf;
}

// Count and length of a kind's array; false for kinds without one.
inline bool KindArray(const TJGdata& jg, int32_t kind, int32_t& count, size_t& length) {
  switch (kind) {
    case ekLine: count = jg.EntLineN; length = jg.EntLine.size(); return true;
    case ekCircle: count = jg.EntCircN; length = jg.EntCirc.size(); return true;
    case ekArc: count = jg.EntArcN; length = jg.EntArc.size(); return true;
    case ekText: count = jg.EntTextN; length = jg.EntText.size(); return true;
    case ekPoint: count = jg.EntPntN; length = jg.EntPnt.size(); return true;
    case ekMark: count = jg.EntMarkN; length = jg.EntMark.size(); return true;
    case ekDim: count = jg.EntDimN; length = jg.EntDim.size(); return true;
    case ekBlock: count = jg.EntBlkN; length = jg.EntBlk.size(); return true;
    case ekSolid2: count = jg.EntSld2N; length = jg.EntSld2.size(); return true;
    case ekSolid3: count = jg.EntSld3N; length = jg.EntSld3.size(); return true;
    case ekSolid4: count = jg.EntSld4N; length = jg.EntSld4.size(); return true;
    case ekSolidC: count = jg.EntSldCN; length = jg.EntSldC.size(); return true;
    case ekSolidE: count = jg.EntSldEN; length = jg.EntSldE.size(); return true;
    case ekSolidO: count = jg.EntSldON; length = jg.EntSldO.size(); return true;
    case ekSolidG: count = jg.EntSldGN; length = jg.EntSldG.size(); return true;
    default: return false;
  }
}

// converted: after the line conversion, entries of kind 0 and an emptied
// line array are expected; before it, every element has exactly one entry.
inline std::string IndexProblems(const TJGdata& jg, bool converted = false) {
  if (jg.EntN < 0) return Fmt("EntN is negative (%lld)", jg.EntN);
  if (static_cast<size_t>(jg.EntN) > jg.EntNo.size())
    return Fmt("EntN %lld exceeds the index length %lld", jg.EntN,
               static_cast<long long>(jg.EntNo.size()));
  if (jg.t_MemN < 0 || static_cast<size_t>(jg.t_MemN) > jg.t_Mem.size())
    return Fmt("t_MemN %lld outside the buffer length %lld", jg.t_MemN,
               static_cast<long long>(jg.t_Mem.size()));
  std::vector<std::vector<int>> seen(16);
  for (int32_t k = 1; k <= 15; ++k) {
    int32_t count = 0;
    size_t length = 0;
    KindArray(jg, k, count, length);
    if (count < 0) return Fmt("kind %lld has a negative count %lld", k, count);
    if (static_cast<size_t>(count) > length)
      return Fmt("kind %lld: count %lld exceeds the array length %lld", k, count,
                 static_cast<long long>(length));
    seen[static_cast<size_t>(k)].assign(static_cast<size_t>(count), 0);
  }
  for (int32_t i = 0; i < jg.EntN; ++i) {
    const TJwwEntNo& e = jg.EntNo[static_cast<size_t>(i)];
    if (e.yn < 0 || e.yn > 15) return Fmt("index entry %lld has kind %lld", i, e.yn);
    if (e.yn == ekRemoved) {
      if (!converted) return Fmt("index entry %lld is removed before any conversion", i);
      continue;
    }
    if (converted && e.yn == ekLine) return Fmt("index entry %lld is a line after conversion", i);
    auto& s = seen[static_cast<size_t>(e.yn)];
    if (e.no < 0 || static_cast<size_t>(e.no) >= s.size())
      return Fmt("index entry %lld (kind %lld) points at %lld, outside its held elements", i,
                 e.yn, e.no);
    if (s[static_cast<size_t>(e.no)]++)
      return Fmt("element %lld of kind %lld has two index entries", e.no, e.yn);
  }
  for (int32_t k = 1; k <= 15; ++k) {
    const auto& s = seen[static_cast<size_t>(k)];
    for (size_t n = 0; n < s.size(); ++n)
      if (s[n] == 0) return Fmt("element %lld of kind %lld has no index entry", static_cast<long long>(n), k);
  }
  return {};
}

// --- The writers' drop rules -----------------------------------------------

inline constexpr long double kEps = 1e-10L;

inline bool Finite(std::initializer_list<double> v) {
  return std::all_of(v.begin(), v.end(), [](double d) { return std::isfinite(d); });
}
inline bool Near(double a) { return std::fabs(static_cast<long double>(a)) <= kEps; }
inline bool Same(double x1, double y1, double x2, double y2) {
  return std::fabs(static_cast<long double>(x2) - x1) < kEps &&
         std::fabs(static_cast<long double>(y2) - y1) < kEps;
}
inline bool Blank(std::u16string_view s) { return StripSpaces(s).empty(); }

inline bool Keeps3(double x1, double y1, double x2, double y2, double x3, double y3) {
  return !Same(x1, y1, x2, y2) && !Same(x2, y2, x3, y3) && !Same(x3, y3, x1, y1);
}
inline bool Keeps4(const TJwwEntSld4& s) {
  if (Same(s.x1, s.y1, s.x2, s.y2)) return Keeps3(s.x1, s.y1, s.x3, s.y3, s.x4, s.y4);
  if (Same(s.x1, s.y1, s.x3, s.y3)) return false;
  if (Same(s.x1, s.y1, s.x4, s.y4)) return Keeps3(s.x1, s.y1, s.x2, s.y2, s.x3, s.y3);
  if (Same(s.x2, s.y2, s.x3, s.y3)) return Keeps3(s.x1, s.y1, s.x2, s.y2, s.x4, s.y4);
  if (Same(s.x2, s.y2, s.x4, s.y4)) return false;
  if (Same(s.x3, s.y3, s.x4, s.y4)) return Keeps3(s.x1, s.y1, s.x2, s.y2, s.x3, s.y3);
  return true;
}
inline bool KeepsRing(const TJwwEntSldD& s) {
  const long double r = s.cr, ri = s.ri;
  return !(r <= kEps || ri <= kEps || ri >= r - kEps || Near(s.he));
}

// Whether the replay writes the entity of index entry e.
inline bool WriterKeeps(const TJGdata& jg, const TJwwEntNo& e) {
  const size_t n = static_cast<size_t>(e.no);
  switch (e.yn) {
    case ekLine: {
      const auto& v = jg.EntLine[n];
      return Finite({v.x1, v.y1, v.x2, v.y2}) && !Same(v.x1, v.y1, v.x2, v.y2);
    }
    case ekCircle: {
      const auto& v = jg.EntCirc[n];
      return Finite({v.cx, v.cy, v.cr}) && !(v.cr <= kEps);
    }
    case ekArc: {
      const auto& v = jg.EntArc[n];
      return Finite({v.cx, v.cy, v.cr, v.sa, v.ea, v.he, v.ka}) && !(v.cr <= kEps) && !Near(v.he);
    }
    case ekText: {
      const auto& v = jg.EntText[n];
      return Finite({v.x1, v.y1, v.x2, v.y2}) && !(Near(v.x2) && Near(v.y2)) && !Blank(v.st);
    }
    case ekPoint:
    case ekMark:
      return true;
    case ekDim: {
      const auto& v = jg.EntDim[n];
      return !Same(v.lin.x1, v.lin.y1, v.lin.x2, v.lin.y2) &&
             !(Near(v.txt.x2) && Near(v.txt.y2));
    }
    case ekSolid2: {
      const auto& v = jg.EntSld2[n];
      return !Same(v.x1, v.y1, v.x2, v.y2);
    }
    case ekSolid3: {
      const auto& v = jg.EntSld3[n];
      return Keeps3(v.x1, v.y1, v.x2, v.y2, v.x3, v.y3);
    }
    case ekSolid4:
      return Keeps4(jg.EntSld4[n]);
    case ekSolidC: {
      const auto& v = jg.EntSldC[n];
      return !(v.cr <= kEps) && !Near(v.he) &&
             (v.fl == 0 || v.fl == 5 || v.fl == 100 || v.fl == -1);
    }
    case ekSolidE: {
      const auto& v = jg.EntSldE[n];
      return !(v.cr <= kEps) && !Near(v.he) && (v.fl == 0 || v.fl == 100);
    }
    case ekSolidO:
      return KeepsRing(jg.EntSldO[n]);
    case ekSolidG:
      return KeepsRing(jg.EntSldG[n]);
    default:  // removed entries and blocks
      return false;
  }
}

// The reader may hand a written solid back as another corner count (the
// four-corner reduction and its own same-point test); everything else keeps
// its kind.
inline int32_t Group(int32_t kind) {
  return kind == ekSolid3 || kind == ekSolid4 ? int32_t(ekSolid2) : kind;
}

// --- Value comparison ---------------------------------------------------------

// Numbers go out with 15 significant digits.
inline bool Close(double want, double got) {
  if (want == got) return true;
  const double scale = std::max(std::fabs(want), std::fabs(got));
  return std::fabs(want - got) <= 1e-14 * scale;
}

// Attribute bits as the "z" records restate them: "z4" only without "z5".
inline int32_t Bits(int32_t a) {
  int32_t r = a & (1 | 2 | 4 | 16);
  if ((a & 8) && !(a & 16)) r |= 8;
  return r;
}

// Width as S_Wid writes it; without a width record in the input none is
// written and the reader's 0 stands.
inline int32_t Width(const TJGdata& jg, int32_t w) {
  if (!jg.WidF) return 0;
  if (w == -1) w = jg.CurWid;
  return w < 0 || w > 30000 ? 0 : w;
}

// True when the text survives the answer's encoding unchanged.
inline bool Carried(const TJGdata& jg, std::u16string_view s) {
  if (jg.MojiCode) return true;
  return std::all_of(s.begin(), s.end(), [](char16_t c) { return c >= 0x20 && c < 0x7F; });
}

struct Diff {
  std::string what;
  void Num(const char* name, double want, double got) {
    if (what.empty() && !Close(want, got)) {
      char buf[200];
      std::snprintf(buf, sizeof buf, "%s: wrote %.17g, read back %.17g", name, want, got);
      what = buf;
    }
  }
  void Int(const char* name, long long want, long long got) {
    if (what.empty() && want != got) {
      char buf[200];
      std::snprintf(buf, sizeof buf, "%s: wrote %lld, read back %lld", name, want, got);
      what = buf;
    }
  }
  void Text(const char* name, std::u16string_view want, std::u16string_view got) {
    if (what.empty() && want != got)
      what = std::string(name) + ": wrote \"" + U16ToUtf8(want) + "\", read back \"" +
             U16ToUtf8(got) + "\"";
  }
};

// Text type settings as S_Mjs writes them, compared with a re-read text.
inline void TextSettings(Diff& d, const TJGdata& jg, const TJwwEntText& w, const TJwwEntText& r) {
  int32_t cn = w.cn;
  double mw = w.mw, mh = w.mh, md = w.md;
  int32_t col = w.att.Col;
  if (cn < 0 || cn > 10) {
    cn = jg.CurMjs;
    if (cn == 0) {
      mw = jg.CurMjsW;
      mh = jg.CurMjsH;
      md = jg.CurMjsD;
      col = jg.CurMjsC;
    }
  }
  d.Int("text type", cn, r.cn);
  if (cn == 0) {
    d.Num("text width", mw, r.mw);
    d.Num("text height", mh, r.mh);
    d.Num("text D value", md, r.md);
    d.Int("text colour", col, r.att.Col);
  }
  d.Int("cc digit", w.cc < 0 || w.cc > 8 ? 0 : w.cc, r.cc);
  if (!w.fo.empty() && w.fo != u"<>" && Carried(jg, w.fo)) d.Text("font", w.fo, r.fo);
}

inline void SolidColour(Diff& d, const TJwwEntAttr& wa, int32_t wColor, const TJwwEntAttr& ra,
                        int32_t rColor) {
  d.Int("colour", wa.Col, ra.Col);
  if (wa.Col == 10) d.Int("solid colour", wColor < 0 || wColor > 0xFFFFFF ? 0 : wColor, rColor);
}

// Compares held entity w (of jg, written with every override at its keep
// value) with entity r (of back, read from the answer).
inline std::string CompareEntity(const TJGdata& jg, const TJwwEntNo& w, const TJGdata& back,
                                 const TJwwEntNo& r) {
  Diff d;
  const size_t wn = static_cast<size_t>(w.no), rn = static_cast<size_t>(r.no);
  const auto head = [&](const TJwwEntAttr& wa, const TJwwEntAttr& ra) {
    d.Int("layer group", wa.LGrp, ra.LGrp);
    d.Int("layer", wa.Lay, ra.Lay);
    d.Int("attribute bits", Bits(wa.Attr), ra.Attr);
  };
  const auto lineAttrs = [&](const TJwwEntAttr& wa, const TJwwEntAttr& ra) {
    d.Int("colour", wa.Col, ra.Col);
    d.Int("line type", wa.Ltp, ra.Ltp);
    d.Int("width", Width(jg, wa.Wid), ra.Wid);
  };
  switch (w.yn) {
    case ekLine: {
      const auto &a = jg.EntLine[wn], &b = back.EntLine[rn];
      head(a.att, b.att);
      lineAttrs(a.att, b.att);
      d.Num("x1", a.x1, b.x1), d.Num("y1", a.y1, b.y1), d.Num("x2", a.x2, b.x2),
          d.Num("y2", a.y2, b.y2);
      break;
    }
    case ekCircle: {
      const auto &a = jg.EntCirc[wn], &b = back.EntCirc[rn];
      head(a.att, b.att);
      lineAttrs(a.att, b.att);
      d.Num("cx", a.cx, b.cx), d.Num("cy", a.cy, b.cy), d.Num("cr", a.cr, b.cr);
      break;
    }
    case ekArc: {
      const auto &a = jg.EntArc[wn], &b = back.EntArc[rn];
      head(a.att, b.att);
      lineAttrs(a.att, b.att);
      d.Num("cx", a.cx, b.cx), d.Num("cy", a.cy, b.cy), d.Num("cr", a.cr, b.cr);
      d.Num("sa", a.sa, b.sa), d.Num("ea", a.ea, b.ea), d.Num("he", a.he, b.he),
          d.Num("ka", a.ka, b.ka);
      break;
    }
    case ekText: {
      const auto &a = jg.EntText[wn], &b = back.EntText[rn];
      head(a.att, b.att);
      d.Int("keyword", a.no < 0 || a.no > 9 ? 0 : a.no, b.no);
      TextSettings(d, jg, a, b);
      d.Num("x1", a.x1, b.x1), d.Num("y1", a.y1, b.y1), d.Num("x2", a.x2, b.x2),
          d.Num("y2", a.y2, b.y2);
      if (Carried(jg, a.st)) d.Text("text", a.st, b.st);
      break;
    }
    case ekPoint: {
      const auto &a = jg.EntPnt[wn], &b = back.EntPnt[rn];
      head(a.att, b.att);
      d.Int("point colour", a.att.Col, b.att.Col);
      d.Int("width", Width(jg, a.att.Wid), b.att.Wid);
      d.Num("px", a.px, b.px), d.Num("py", a.py, b.py);
      break;
    }
    case ekMark: {
      const auto &a = jg.EntMark[wn], &b = back.EntMark[rn];
      head(a.att, b.att);
      d.Int("point colour", a.att.Col, b.att.Col);
      d.Int("width", Width(jg, a.att.Wid), b.att.Wid);
      d.Num("px", a.px, b.px), d.Num("py", a.py, b.py);
      d.Num("scale", Near(a.bai) ? 1.0 : a.bai, b.bai);
      d.Num("angle", a.ang, b.ang);
      d.Int("code", a.cod < -7 || a.cod > 11 ? -3 : a.cod, b.cod);
      break;
    }
    case ekDim: {
      const auto &a = jg.EntDim[wn], &b = back.EntDim[rn];
      d.Int("layer group", a.att.LGrp, b.att.LGrp);
      d.Int("layer", a.att.Lay, b.att.Lay);
      // The dimension's bits and its line's are written together before
      // "msg"; the dimension's line, read next, takes them and clears them,
      // so they come back on the line (and, should the reader pass them on,
      // on the dimension as well).
      d.Int("attribute bits", Bits(a.att.Attr | a.lin.att.Attr), b.att.Attr | b.lin.att.Attr);
      lineAttrs(a.lin.att, b.lin.att);
      TextSettings(d, jg, a.txt, b.txt);
      d.Num("line x1", a.lin.x1, b.lin.x1), d.Num("line y1", a.lin.y1, b.lin.y1);
      d.Num("line x2", a.lin.x2, b.lin.x2), d.Num("line y2", a.lin.y2, b.lin.y2);
      d.Num("text x1", a.txt.x1, b.txt.x1), d.Num("text y1", a.txt.y1, b.txt.y1);
      d.Num("text x2", a.txt.x2, b.txt.x2), d.Num("text y2", a.txt.y2, b.txt.y2);
      d.Int("text keyword", 2, b.txt.no);
      if (!Blank(a.txt.st) && Carried(jg, a.txt.st)) d.Text("dimension text", a.txt.st, b.txt.st);
      break;
    }
    case ekSolid2:
    case ekSolid3:
    case ekSolid4: {
      const TJwwEntAttr* wa = nullptr;
      int32_t wc = 0;
      if (w.yn == ekSolid2) wa = &jg.EntSld2[wn].att, wc = jg.EntSld2[wn].Color;
      if (w.yn == ekSolid3) wa = &jg.EntSld3[wn].att, wc = jg.EntSld3[wn].Color;
      if (w.yn == ekSolid4) wa = &jg.EntSld4[wn].att, wc = jg.EntSld4[wn].Color;
      const TJwwEntAttr* ra = nullptr;
      int32_t rc = 0;
      if (r.yn == ekSolid2) ra = &back.EntSld2[rn].att, rc = back.EntSld2[rn].Color;
      if (r.yn == ekSolid3) ra = &back.EntSld3[rn].att, rc = back.EntSld3[rn].Color;
      if (r.yn == ekSolid4) ra = &back.EntSld4[rn].att, rc = back.EntSld4[rn].Color;
      head(*wa, *ra);
      SolidColour(d, *wa, wc, *ra, rc);
      if (w.yn == ekSolid2) {
        d.Int("width", Width(jg, wa->Wid), ra->Wid);
        const auto &a = jg.EntSld2[wn], &b = back.EntSld2[rn];
        d.Num("x1", a.x1, b.x1), d.Num("y1", a.y1, b.y1), d.Num("x2", a.x2, b.x2),
            d.Num("y2", a.y2, b.y2);
      }
      break;
    }
    case ekSolidC:
    case ekSolidE: {
      const auto& a = w.yn == ekSolidC ? jg.EntSldC[wn] : jg.EntSldE[wn];
      const auto& b = w.yn == ekSolidC ? back.EntSldC[rn] : back.EntSldE[rn];
      head(a.att, b.att);
      SolidColour(d, a.att, a.Color, b.att, b.Color);
      if (w.yn == ekSolidE) d.Int("width", Width(jg, a.att.Wid), b.att.Wid);
      d.Num("cx", a.cx, b.cx), d.Num("cy", a.cy, b.cy), d.Num("cr", a.cr, b.cr);
      d.Num("he", a.he, b.he), d.Num("ka", a.ka, b.ka), d.Num("sa", a.sa, b.sa),
          d.Num("da", a.da, b.da);
      d.Int("code", a.fl, b.fl);
      break;
    }
    case ekSolidO:
    case ekSolidG: {
      const auto& a = w.yn == ekSolidO ? jg.EntSldO[wn] : jg.EntSldG[wn];
      const auto& b = w.yn == ekSolidO ? back.EntSldO[rn] : back.EntSldG[rn];
      head(a.att, b.att);
      SolidColour(d, a.att, a.Color, b.att, b.Color);
      d.Num("cx", a.cx, b.cx), d.Num("cy", a.cy, b.cy), d.Num("cr", a.cr, b.cr);
      d.Num("he", a.he, b.he), d.Num("ka", a.ka, b.ka), d.Num("sa", a.sa, b.sa),
          d.Num("da", a.da, b.da), d.Num("ri", a.ri, b.ri);
      break;
    }
    default:
      break;
  }
  return d.what;
}

// The live entries of an index in order.
inline std::vector<TJwwEntNo> Live(const TJGdata& jg) {
  std::vector<TJwwEntNo> v;
  for (int32_t i = 0; i < jg.EntN; ++i)
    if (jg.EntNo[static_cast<size_t>(i)].yn != ekRemoved) v.push_back(jg.EntNo[static_cast<size_t>(i)]);
  return v;
}

enum class Replay {
  InOrder,     // S_EntAll with every override at its keep value: full comparison
  Regrouped,   // S_EntAllp, or any overrides: the numbers per kind only
};

// Re-reads answer, the bytes saved from jg's output buffer after a replay of
// jg's held entities, and compares. back receives the re-read data.
inline std::string AnswerProblems(const TJGdata& jg, std::string_view answer, Replay how,
                                  TJGdata& back) {
  // Every buffer line is one line of the file: no line end or NUL inside.
  for (int32_t i = 0; i < jg.t_MemN; ++i) {
    const std::u16string& s = jg.t_Mem[static_cast<size_t>(i)];
    for (char16_t c : s)
      if (c == u'\r' || c == u'\n' || c == 0)
        return Fmt("output line %lld holds a line end or NUL (unit %lld)", i, c);
  }
  std::u16string text;
  const LoadResult lr = DecodeText(answer, text);
  if (!lr) return "the answer does not decode: " + lr.reason;
  if (jg.MojiCode != (lr.encoding == TextEncoding::Utf8))
    return Fmt("the answer's encoding (%lld) does not follow the input's (UTF-8: %lld)",
               static_cast<long long>(lr.encoding), jg.MojiCode);
  long long lines = 0;
  ForEachLine(std::u16string_view(text), [&](std::u16string_view line) {
    ++lines;
    back.ParseTempLine(line);
  });
  const long long want = jg.t_MemN == 0 ? 1 : jg.t_MemN;
  if (lines != want) return Fmt("the answer has %lld lines, the buffer %lld", lines, want);
  if (std::string p = IndexProblems(back); !p.empty()) return "re-read answer: " + p;

  std::vector<TJwwEntNo> kept;
  for (const TJwwEntNo& e : Live(jg))
    if (WriterKeeps(jg, e)) kept.push_back(e);
  const std::vector<TJwwEntNo> got = Live(back);
  if (kept.size() != got.size()) {
    std::vector<long long> wantN(16), gotN(16);
    for (auto& e : kept) ++wantN[static_cast<size_t>(Group(e.yn))];
    for (auto& e : got) ++gotN[static_cast<size_t>(Group(e.yn))];
    for (int k = 1; k <= 15; ++k)
      if (wantN[static_cast<size_t>(k)] != gotN[static_cast<size_t>(k)])
        return Fmt("kind %lld: %lld entities written, %lld read back", k,
                   wantN[static_cast<size_t>(k)], gotN[static_cast<size_t>(k)]);
    return Fmt("%lld entities written, %lld read back", static_cast<long long>(kept.size()),
               static_cast<long long>(got.size()));
  }
  if (how == Replay::Regrouped) {
    std::vector<long long> wantN(16), gotN(16);
    for (auto& e : kept) ++wantN[static_cast<size_t>(Group(e.yn))];
    for (auto& e : got) ++gotN[static_cast<size_t>(Group(e.yn))];
    for (int k = 1; k <= 15; ++k)
      if (wantN[static_cast<size_t>(k)] != gotN[static_cast<size_t>(k)])
        return Fmt("kind %lld: %lld entities written, %lld read back", k,
                   wantN[static_cast<size_t>(k)], gotN[static_cast<size_t>(k)]);
    return {};
  }
  for (size_t i = 0; i < kept.size(); ++i) {
    if (Group(kept[i].yn) != Group(got[i].yn))
      return Fmt("entity %lld of the answer: kind %lld written, %lld read back",
                 static_cast<long long>(i), kept[i].yn, got[i].yn);
    if (std::string p = CompareEntity(jg, kept[i], back, got[i]); !p.empty())
      return Fmt("entity %lld of the answer (kind %lld): ", static_cast<long long>(i), kept[i].yn) + p;
  }
  return {};
}

}  // namespace answer_check
