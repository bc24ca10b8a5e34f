// The rules that adding entities in code (Adders.cpp), reading them
// (Read*.cpp) and writing their records (EntityRecords.cpp, Output.cpp)
// share, in one place: the degenerate-entity tests, the arc-solid codes, the
// text keywords and the packing of a solid colour. Private to exchange/.
#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>

#include "util/MyFunc.h"

namespace jww_rules {

using LD = long double;

// Tolerance of the degenerate-entity tests, in extended precision; the
// differences and absolute values compared with it are formed in the same
// precision. 1e-10L lies below the Double nearest to 1e-10, so a radius of
// exactly that Double still counts as a circle.
constexpr LD kEps = 1e-10L;

// Both coordinate differences below the tolerance.
inline bool Coincide(double x1, double y1, double x2, double y2) {
  return std::fabs(static_cast<LD>(x2) - static_cast<LD>(x1)) < kEps &&
         std::fabs(static_cast<LD>(y2) - static_cast<LD>(y1)) < kEps;
}

// |v| <= tolerance: an absolute value that counts as zero.
inline bool NearZero(double v) { return std::fabs(static_cast<LD>(v)) <= kEps; }

// v <= tolerance: a length or radius that counts as zero (negative ones
// included).
inline bool NotPositive(double v) { return static_cast<LD>(v) <= kEps; }

// The ring solids: a real ring has an outer and inner radius above zero, the
// inner one below the outer one, and a flatness ratio that is not zero. A
// radius that is not a number makes the ring degenerate.
inline bool RingDegenerate(double r, double h, double ri) {
  return NotPositive(r) || NotPositive(ri) || !(static_cast<LD>(ri) < static_cast<LD>(r) - kEps) ||
         NearZero(h);
}

// A four-corner solid whose corners coincide: the corner to leave out (2, 3
// or 4) so that three remain, 0 when none coincide, -1 when opposite corners
// meet and the solid folds onto a diagonal (nothing remains). The first pair
// of coinciding corners decides.
inline int FoldedCorner(double x1, double y1, double x2, double y2, double x3, double y3,
                        double x4, double y4) {
  if (Coincide(x1, y1, x2, y2)) return 2;
  if (Coincide(x1, y1, x3, y3)) return -1;
  if (Coincide(x1, y1, x4, y4)) return 4;
  if (Coincide(x2, y2, x3, y3)) return 3;
  if (Coincide(x2, y2, x4, y4)) return -1;
  if (Coincide(x3, y3, x4, y4)) return 4;
  return 0;
}

// The codes of the arc solids ("sc" and "se") that the host understands.
inline bool SolidCCodeOk(int32_t cod) { return cod == 0 || cod == 5 || cod == 100 || cod == -1; }
inline bool SolidECodeOk(int32_t cod) { return cod == 0 || cod == 100; }

// Text keywords in the order of their code (TJwwEntText::no).
constexpr std::u16string_view kTextKeywords[] = {u"ch", u"cv", u"cs", u"cr", u"co",
                                                 u"cp", u"ct", u"ck", u"cz", u"c2"};

// Keyword of a text record by the text's code; anything outside 1..9 is a
// plain text ("ch").
inline std::u16string_view TextKeyword(int32_t no) {
  return (no >= 1 && no <= 9) ? kTextKeywords[no] : kTextKeywords[0];
}

// Code of a text keyword; 0 (a plain text) for anything else.
inline int32_t TextCode(std::u16string_view kw) {
  for (int32_t i = 0; i < 10; ++i)
    if (kTextKeywords[i] == kw) return i;
  return 0;
}

// The packed RGB value of a solid colour given as red, green and blue: a
// component outside 0..255 counts as 0.
inline int32_t SolidRGB(int32_t r, int32_t g, int32_t b) {
  auto byte = [](int32_t v) { return v < 0 || v > 255 ? 0 : v; };
  return MakeRGB(byte(r), byte(g), byte(b));
}

}  // namespace jww_rules
