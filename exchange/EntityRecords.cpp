// The entity records of an answer: one entity, given as plain numbers and
// texts, becomes its record line (or lines) in the output buffer. Attributes
// are stated beforehand by the attribute records; the writers carry none.
//
// Degenerate entities (zero length, zero radius, coincident corners) are
// dropped with the tolerance kEps, as are texts of nothing but blanks and arc
// solids whose code the host does not take. An entity with a coordinate or
// size that is not a finite number is dropped too: it would be spelled
// "NAN" or "INF", which the host cannot read back as the entity it was.
// Each writer says why it drops (Dropped), for the replay's counts.
//
// These writers are the hot path of a large answer: each line is built in
// place (Line, the Add methods, StoreLine), in the output buffer's reused
// line or straight in the bytes of an answer that is being saved.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exchange/JwwGaibu.h"
#include "exchange/Rules.h"
#include "util/MyFunc.h"

using namespace jww_rules;

namespace {

bool Finite(std::initializer_list<double> values) {
  for (double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// True when the text holds nothing but blanks and control characters:
// StripSpaces(m) would be empty, without making it.
bool BlankText(std::u16string_view m) {
  for (const char16_t c : m)
    if (c != u'\u3000' && c != u' ' && c >= 0x20) return false;
  return true;
}

}  // namespace

// The bare line record: four numbers, the first one starting the line.
void TJGdata::BareLine(double x1, double y1, double x2, double y2) {
  Line("");
  AddFirstNum(x1);
  AddNum(y1);
  AddNum(x2);
  AddNum(y2);
}

bool TJGdata::Dropped(bool notFinite, bool degenerate, Drop other) {
  lastDrop_ = notFinite ? Drop::NotFinite : degenerate ? Drop::Degenerate : other;
  return lastDrop_ != Drop::None || counting_;
}

void TJGdata::S_Line(double x1, double y1, double x2, double y2) try {
  if (Dropped(!Finite({x1, y1, x2, y2}), Coincide(x1, y1, x2, y2))) return;
  BareLine(x1, y1, x2, y2);
  StoreLine();
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_PLineStart() try {
  Line("pl");
  StoreLine();
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_PLineEnd() try {
  Line("#");
  StoreLine();
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_PLine() {
  const size_t n =
      t_PLineN > 0 ? std::min(static_cast<size_t>(t_PLineN), t_PLine.size()) : 0;
  if (n == 0) return;
  if (n == 1) {
    const TJwwPLine& p = t_PLine[0];
    S_Line(p.x1, p.y1, p.x2, p.y2);
    return;
  }
  S_PLineStart();
  for (size_t i = 0; i < n; ++i) {
    const TJwwPLine& p = t_PLine[i];
    S_Line(p.x1, p.y1, p.x2, p.y2);
  }
  S_PLineEnd();
}

void TJGdata::S_PLineReset() {
  t_PLineN = 0;
  std::vector<TJwwPLine>().swap(t_PLine);
}

void TJGdata::S_PLineSet(double px1, double py1, double px2, double py2) try {
  // The list's length follows its count exactly.
  t_PLine.resize(static_cast<size_t>(std::max(t_PLineN, 0)));
  t_PLine.push_back(TJwwPLine{px1, py1, px2, py2});
  t_PLineN = static_cast<int32_t>(t_PLine.size());
} catch (...) {
  // A segment that could not be kept would be missing from the answer.
  t_MemLost = true;
}

void TJGdata::S_Ten(double x, double y) try {
  if (Dropped(!Finite({x, y}), false)) return;
  Line("pt");
  AddNum(x);
  AddNum(y);
  StoreLine();
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_Mark(double x, double y, double bai, double ang, int32_t cod) try {
  if (Dropped(!Finite({x, y, bai, ang}), false)) return;
  if (cod < -7 || cod > 11) cod = -3;
  if (NearZero(bai)) bai = 1.0;
  Line("pt");
  for (double v : {x, y, bai, ang}) AddNum(v);
  AddInt(cod);
  StoreLine();
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_Circle(double x, double y, double r) try {
  if (Dropped(!Finite({x, y, r}), NotPositive(r))) return;
  Line("ci");
  for (double v : {x, y, r}) AddNum(v);
  StoreLine();
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_Arc(double x, double y, double r, double sa, double ea, double h,
                    double ka) try {
  if (Dropped(!Finite({x, y, r, sa, ea, h, ka}), NotPositive(r) || NearZero(h))) return;
  Line("ci");
  for (double v : {x, y, r, sa, ea, h, ka}) AddNum(v);
  StoreLine();
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_Text(int32_t no, double x1, double y1, double x2, double y2,
                     std::u16string_view m) try {
  // (x2, y2) is the text's direction: without one there is no text.
  if (Dropped(!Finite({x1, y1, x2, y2}), NearZero(x2) && NearZero(y2),
              BlankText(m) ? Drop::BlankText : Drop::None)) {
    return;
  }
  Line(TextKeyword(no));
  for (double v : {x1, y1, x2, y2}) AddNum(v);
  // The text follows one double quote and runs to the end of the line, its
  // blanks included; there is no closing quote.
  AddRaw(" \"");
  AddText(m);
  StoreLine();
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_Dim(double lx1, double ly1, double lx2, double ly2, double tx1, double ty1,
                    double tx2, double ty2, std::u16string_view m) try {
  if (Dropped(!Finite({lx1, ly1, lx2, ly2, tx1, ty1, tx2, ty2}),
              Coincide(lx1, ly1, lx2, ly2) || (NearZero(tx2) && NearZero(ty2)))) {
    return;
  }

  // The three lines go together: "msg", the line, the text. In the output
  // buffer all three are made before any is stored, so that the reader
  // never meets a dimension cut short.
  const auto text = [&] {
    Line("cs");
    for (double v : {tx1, ty1, tx2, ty2}) AddNum(v);
    AddRaw(" \"");
    if (!BlankText(m)) {
      AddText(m);
    } else {
      // No text given: the length of the dimension line, to the nearest
      // multiple of the tolerance.
      AddFirstNum(RoundedLength(lx1, ly1, lx2, ly2));
    }
  };
  if (sink_) {
    Line("msg");
    StoreLine();
    BareLine(lx1, ly1, lx2, ly2);
    StoreLine();
    text();
    StoreLine();
    return;
  }
  text();
  std::u16string textLine(line_);
  BareLine(lx1, ly1, lx2, ly2);
  std::u16string line(line_);
  std::u16string msg(u"msg");
  GrowAppend(t_Mem, t_MemN) = std::move(msg);
  GrowAppend(t_Mem, t_MemN) = std::move(line);
  GrowAppend(t_Mem, t_MemN) = std::move(textLine);
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_Solid2(double x1, double y1, double x2, double y2) try {
  if (Dropped(!Finite({x1, y1, x2, y2}), Coincide(x1, y1, x2, y2))) return;
  Line("sl");
  for (double v : {x1, y1, x2, y2}) AddNum(v);
  StoreLine();
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_Solid3(double x1, double y1, double x2, double y2, double x3, double y3) try {
  if (Dropped(!Finite({x1, y1, x2, y2, x3, y3}),
              Coincide(x1, y1, x2, y2) || Coincide(x2, y2, x3, y3) || Coincide(x3, y3, x1, y1))) {
    return;
  }
  Line("sl");
  for (double v : {x1, y1, x2, y2, x3, y3}) AddNum(v);
  StoreLine();
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_Solid4(double x1, double y1, double x2, double y2, double x3, double y3,
                       double x4, double y4) try {
  if (!Finite({x1, y1, x2, y2, x3, y3, x4, y4})) {
    Dropped(true, false);
    return;
  }
  // Coinciding corners leave three corners, or nothing.
  switch (FoldedCorner(x1, y1, x2, y2, x3, y3, x4, y4)) {
    case -1: Dropped(false, true); return;
    case 2: return S_Solid3(x1, y1, x3, y3, x4, y4);
    case 3: return S_Solid3(x1, y1, x2, y2, x4, y4);
    case 4: return S_Solid3(x1, y1, x2, y2, x3, y3);
    default: break;
  }
  if (Dropped(false, false)) return;
  Line("sl");
  for (double v : {x1, y1, x2, y2, x3, y3, x4, y4}) AddNum(v);
  StoreLine();
} catch (...) {
  t_MemLost = true;
}

// An arc solid: centre, radius, flatness ratio, axis angle, two angles; the
// caller adds the last field (a code or the inner radius).
void TJGdata::ArcSolid(std::string_view keyword, double x, double y, double r, double h,
                       double ka, double sa, double da) {
  Line(keyword);
  for (double v : {x, y, r, h, ka, sa, da}) AddNum(v);
}

void TJGdata::S_SolidC(double x, double y, double r, double h, double ka, double sa,
                       double da, int32_t cod) try {
  if (Dropped(!Finite({x, y, r, h, ka, sa, da}), NotPositive(r) || NearZero(h),
              SolidCCodeOk(cod) ? Drop::None : Drop::BadCode)) {
    return;
  }
  ArcSolid("sc", x, y, r, h, ka, sa, da);
  AddInt(cod);
  StoreLine();
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_SolidD(double x, double y, double r, double h, double ka, double sa,
                       double da, int32_t cod) try {
  if (Dropped(!Finite({x, y, r, h, ka, sa, da}), NotPositive(r) || NearZero(h),
              SolidECodeOk(cod) ? Drop::None : Drop::BadCode)) {
    return;
  }
  ArcSolid("se", x, y, r, h, ka, sa, da);
  AddInt(cod);
  StoreLine();
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_SolidO(double x, double y, double r, double h, double ka, double sa,
                       double da, double ri) try {
  if (Dropped(!Finite({x, y, r, h, ka, sa, da, ri}), RingDegenerate(r, h, ri))) return;
  ArcSolid("so", x, y, r, h, ka, sa, da);
  AddNum(ri);
  StoreLine();
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_SolidG(double x, double y, double r, double h, double ka, double sa,
                       double da, double ri) try {
  if (Dropped(!Finite({x, y, r, h, ka, sa, da, ri}), RingDegenerate(r, h, ri))) return;
  ArcSolid("sg", x, y, r, h, ka, sa, da);
  AddNum(ri);
  StoreLine();
} catch (...) {
  t_MemLost = true;
}
