// Trace: the shape of each kind of entity on the sheet, in millimetres with
// y upwards, handed to a pen as a few primitives. The box of the picture and
// the picture itself are made from the same primitives, so the box holds
// everything that is drawn. Internal to the view module.
//
// A pen has:
//   Stroke(colour, width, lineType)   the outline style of what follows
//   Fill(SolidFill)                   the fill colour of what follows
//   Seg(x1, y1, x2, y2)               a stroked segment
//   Band(x1, y1, x2, y2, width)       a two-point solid: a segment as a band
//   Ellipse(cx, cy, rx, ry, rot)      a stroked whole ellipse (angles in radians)
//   Arc(cx, cy, rx, ry, rot, t0, sweep)  a stroked part of one, from the
//                                     parametric angle t0, sweep > 0 anticlockwise
//   Sector(cx, cy, rx, ry, rot, t0, sweep, inner)  a filled sector of an ellipse,
//                                     or of the ring outside inner * (rx, ry)
//   Poly(xy, n)                       a filled polygon of n points
//   Dot(x, y)                         a point
//   Cross(x, y, half, rot)            a mark: a cross of half-size half
//   Text(x, y, rot, height, length, text)  a text from its start point
//   Block(x, y, name)                 a block's insertion point and name
// Colours are host colour codes for the palette to resolve, or a solid's own
// packed RGB value (colour 10).
#pragma once

#include <cmath>
#include <numbers>

#include "util/MyFunc.h"
#include "view/View.h"

namespace m428_view {

constexpr double kDeg = std::numbers::pi / 180.0;

// A text's length on the sheet: the character width for each character, half
// of it for a half-width one, the D value between characters.
inline double TextRun(const TJwwEntText& t) {
  double len = 0;
  size_t n = 0;
  for (size_t i = 0; i < t.st.size(); ++i) {
    const char16_t c = t.st[i];
    if (c >= 0xDC00 && c <= 0xDFFF && i > 0 && t.st[i - 1] >= 0xD800 && t.st[i - 1] <= 0xDBFF)
      continue;  // the second half of a pair
    len += IsHalfWidth(std::u16string_view(&t.st[i], 1)) ? t.mw / 2 : t.mw;
    ++n;
  }
  if (n > 1) len += t.md * static_cast<double>(n - 1);
  return len;
}

// The sweep of an arc record «ci» from its start and end angles (degrees,
// anticlockwise): a full turn when they coincide.
inline double ArcSweep(double sa, double ea) {
  double s = std::fmod(ea - sa, 360.0);
  if (s <= 0) s += 360.0;
  return s * kDeg;
}

// The sweep of an arc solid from its angle value (radians, the extent from
// its start angle): a full turn when zero or a turn or more.
inline double SolidSweep(double da) {
  if (da == 0 || std::fabs(da) >= 2 * std::numbers::pi) return 2 * std::numbers::pi;
  return da;
}

// The colour a solid is filled with: its own packed value for colour 10.
struct SolidFill {
  int32_t code;
  int32_t rgb;
  bool own;
};
inline SolidFill FillOf(const TJwwEntAttr& a, int32_t color) { return {a.Col, color, a.Col == 10}; }

// The attributes of an entity (a dimension's own, not its line's).
inline const TJwwEntAttr& AttrOf(const EntRef& r) {
  static const TJwwEntAttr none;
  const TJGdata& jg = *r.src;
  const size_t no = static_cast<size_t>(r.no);
  switch (r.kind) {
    case ekLine: return jg.EntLine[no].att;
    case ekCircle: return jg.EntCirc[no].att;
    case ekArc: return jg.EntArc[no].att;
    case ekText: return jg.EntText[no].att;
    case ekPoint: return jg.EntPnt[no].att;
    case ekMark: return jg.EntMark[no].att;
    case ekDim: return jg.EntDim[no].att;
    case ekBlock: return jg.EntBlk[no].att;
    case ekSolid2: return jg.EntSld2[no].att;
    case ekSolid3: return jg.EntSld3[no].att;
    case ekSolid4: return jg.EntSld4[no].att;
    case ekSolidC: return jg.EntSldC[no].att;
    case ekSolidE: return jg.EntSldE[no].att;
    case ekSolidO: return jg.EntSldO[no].att;
    case ekSolidG: return jg.EntSldG[no].att;
    default: return none;
  }
}

// The layer an entity is drawn in: group * 16 + layer, 256 for anything else.
inline uint32_t LayerOf(const EntRef& r) {
  const TJwwEntAttr& a = AttrOf(r);
  if (a.LGrp < 0 || a.LGrp > 15 || a.Lay < 0 || a.Lay > 15) return 256;
  return static_cast<uint32_t>(a.LGrp * 16 + a.Lay);
}

// The legend's estimated width in px of a line of text: a full-width
// character an em, any other half of one.
double LegendWidth(std::string_view utf8);

template <class Pen>
void TraceText(const TJwwEntText& t, double f, Pen& pen) {
  pen.Fill(SolidFill{t.att.Col, 0, false});
  const double rot = (t.x2 == 0 && t.y2 == 0) ? 0.0 : std::atan2(t.y2, t.x2);
  pen.Text(t.x1 * f, t.y1 * f, rot, t.mh, TextRun(t), t);
}

template <class Pen>
void Trace(const EntRef& r, Pen& pen) {
  const TJGdata& jg = *r.src;
  const size_t no = static_cast<size_t>(r.no);
  auto factor = [&](const TJwwEntAttr& a) { return SheetFactor(jg, a.LGrp); };
  auto stroke = [&](const TJwwEntAttr& a) { pen.Stroke(a.Col, a.Wid, a.Ltp); };
  switch (r.kind) {
    case ekLine: {
      const TJwwEntLine& e = jg.EntLine[no];
      const double f = factor(e.att);
      stroke(e.att);
      pen.Seg(e.x1 * f, e.y1 * f, e.x2 * f, e.y2 * f);
      break;
    }
    case ekCircle: {
      const TJwwEntCircle& e = jg.EntCirc[no];
      const double f = factor(e.att);
      stroke(e.att);
      pen.Ellipse(e.cx * f, e.cy * f, std::fabs(e.cr) * f, std::fabs(e.cr) * f, 0.0);
      break;
    }
    case ekArc: {
      // Angles in degrees; the flatness ratio shortens the axis across.
      const TJwwEntArc& e = jg.EntArc[no];
      const double f = factor(e.att), rx = std::fabs(e.cr) * f, ry = rx * std::fabs(e.he);
      stroke(e.att);
      const double sweep = ArcSweep(e.sa, e.ea);
      if (sweep >= 2 * std::numbers::pi) {
        pen.Ellipse(e.cx * f, e.cy * f, rx, ry, e.ka * kDeg);
      } else {
        pen.Arc(e.cx * f, e.cy * f, rx, ry, e.ka * kDeg, e.sa * kDeg, sweep);
      }
      break;
    }
    case ekText: {
      const TJwwEntText& e = jg.EntText[no];
      TraceText(e, factor(e.att), pen);
      break;
    }
    case ekPoint: {
      const TJwwEntPnt& e = jg.EntPnt[no];
      const double f = factor(e.att);
      pen.Fill(SolidFill{e.att.Col, 0, false});
      pen.Dot(e.px * f, e.py * f);
      break;
    }
    case ekMark: {
      // A mark's size is on the sheet: 1.5 mm each way at scale 1.
      const TJwwEntMark& e = jg.EntMark[no];
      const double f = factor(e.att);
      pen.Stroke(e.att.Col, e.att.Wid, 1);
      pen.Cross(e.px * f, e.py * f, 1.5 * (e.bai == 0 ? 1.0 : std::fabs(e.bai)), e.ang * kDeg);
      break;
    }
    case ekDim: {
      const TJwwEntDim& e = jg.EntDim[no];
      const double f = factor(e.att);
      stroke(e.lin.att);
      pen.Seg(e.lin.x1 * f, e.lin.y1 * f, e.lin.x2 * f, e.lin.y2 * f);
      TraceText(e.txt, f, pen);
      break;
    }
    case ekBlock: {
      const TJwwEntBlk& e = jg.EntBlk[no];
      const double f = factor(e.att);
      pen.Stroke(e.att.Col, 0, 1);
      pen.Block(e.px * f, e.py * f, e.nam);
      break;
    }
    case ekSolid2: {
      const TJwwEntSld2& e = jg.EntSld2[no];
      const double f = factor(e.att);
      pen.Fill(FillOf(e.att, e.Color));
      pen.Band(e.x1 * f, e.y1 * f, e.x2 * f, e.y2 * f, e.att.Wid);
      break;
    }
    case ekSolid3: {
      const TJwwEntSld3& e = jg.EntSld3[no];
      const double f = factor(e.att);
      const double xy[] = {e.x1 * f, e.y1 * f, e.x2 * f, e.y2 * f, e.x3 * f, e.y3 * f};
      pen.Fill(FillOf(e.att, e.Color));
      pen.Poly(xy, 3);
      break;
    }
    case ekSolid4: {
      const TJwwEntSld4& e = jg.EntSld4[no];
      const double f = factor(e.att);
      const double xy[] = {e.x1 * f, e.y1 * f, e.x2 * f, e.y2 * f,
                           e.x3 * f, e.y3 * f, e.x4 * f, e.y4 * f};
      pen.Fill(FillOf(e.att, e.Color));
      pen.Poly(xy, 4);
      break;
    }
    case ekSolidC:
    case ekSolidE: {
      // Angles in radians: the axis, the start and the extent.
      const TJwwEntSldC& e = (r.kind == ekSolidC ? jg.EntSldC : jg.EntSldE)[no];
      const double f = factor(e.att), rx = std::fabs(e.cr) * f, ry = rx * std::fabs(e.he);
      pen.Fill(FillOf(e.att, e.Color));
      pen.Sector(e.cx * f, e.cy * f, rx, ry, e.ka, e.sa, SolidSweep(e.da), 0.0);
      break;
    }
    case ekSolidO:
    case ekSolidG: {
      // The ring between the inner radius ri and the radius.
      const TJwwEntSldD& e = (r.kind == ekSolidO ? jg.EntSldO : jg.EntSldG)[no];
      const double f = factor(e.att), rx = std::fabs(e.cr) * f, ry = rx * std::fabs(e.he);
      double inner = e.cr == 0 ? 0.0 : std::fabs(e.ri / e.cr);
      if (!(inner < 1)) inner = 0;
      pen.Fill(FillOf(e.att, e.Color));
      pen.Sector(e.cx * f, e.cy * f, rx, ry, e.ka, e.sa, SolidSweep(e.da), inner);
      break;
    }
    default:
      break;
  }
}

// A point of an ellipse at parametric angle t.
inline void EllipsePoint(double cx, double cy, double rx, double ry, double rot, double t,
                         double& x, double& y) {
  const double c = std::cos(t), s = std::sin(t), cr = std::cos(rot), sr = std::sin(rot);
  x = cx + rx * c * cr - ry * s * sr;
  y = cy + rx * c * sr + ry * s * cr;
}

}  // namespace m428_view
