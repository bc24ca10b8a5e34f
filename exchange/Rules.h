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

// The tolerance of the degenerate-entity tests is the real number 1e-10, and
// every test compares exact values with it: the exact difference of two
// Doubles, the exact value of one. The tests are written in Double
// arithmetic alone, so that they give the same answer whatever the
// compiler's long double is (wider on x86 with g++, the same as double with
// Microsoft's compiler and on 64-bit ARM).
//
// kEps is the Double nearest to 1e-10, which lies above it by kEpsExcess (the
// Double nearest to that excess, which lies above the excess itself). No
// Double lies between 1e-10 and kEps, so for a Double v, v < 1e-10 exactly
// when v < kEps; a Double is never exactly 1e-10.
constexpr double kEps = 0x1.b7cdfd9d7bdbbp-34;        // 1e-10 + 3.64e-27
constexpr double kEpsExcess = 0x1.20a5465df8d2cp-88;  // 3.643219731549774e-27

// The exact difference b - a against 1e-10: -1 below, 1 above, 0 when it is
// not a number.
inline int CompareDiffWithEps(double a, double b) {
  const double s = b - a;
  if (s != s) return 0;
  // s is b - a rounded to the nearest Double, off by at most half a unit
  // of s's last place: below kEps (at most the Double just under it) the
  // exact difference stays below 1e-10, above kEps it stays above.
  if (s < kEps) return -1;
  if (s > kEps) return 1;
  // s is kEps itself: the rounding error err (b - a = s + err exactly, the
  // two-sum of b and -a) decides. b - a < 1e-10 when err < -kEpsExcess's
  // exact value, that is when err <= -kEpsExcess.
  const double minusAInS = s - b;
  const double bInS = s - minusAInS;
  const double err = (b - bInS) + (-a - minusAInS);
  return err <= -kEpsExcess ? -1 : 1;
}

// Both coordinate differences below the tolerance.
inline bool Coincide(double x1, double y1, double x2, double y2) {
  return CompareDiffWithEps(x1, x2) < 0 && CompareDiffWithEps(x2, x1) < 0 &&
         CompareDiffWithEps(y1, y2) < 0 && CompareDiffWithEps(y2, y1) < 0;
}

// |v| <= tolerance: an absolute value that counts as zero.
inline bool NearZero(double v) { return std::fabs(v) < kEps; }

// v <= tolerance: a length or radius that counts as zero (negative ones
// included).
inline bool NotPositive(double v) { return v < kEps; }

// The ring solids: a real ring has an outer and inner radius above zero, the
// inner one below the outer one, and a flatness ratio that is not zero. A
// radius that is not a number makes the ring degenerate.
inline bool RingDegenerate(double r, double h, double ri) {
  return NotPositive(r) || NotPositive(ri) || !(CompareDiffWithEps(ri, r) > 0) || NearZero(h);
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
constexpr std::string_view kTextKeywords[] = {"ch", "cv", "cs", "cr", "co",
                                              "cp", "ct", "ck", "cz", "c2"};

// Keyword of a text record by the text's code; anything outside 1..9 is a
// plain text ("ch").
inline std::string_view TextKeyword(int32_t no) {
  return (no >= 1 && no <= 9) ? kTextKeywords[no] : kTextKeywords[0];
}

// Code of a text keyword, as the file's bytes; 0 (a plain text) for
// anything else.
inline int32_t TextCode(std::string_view kw) {
  for (int32_t i = 0; i < 10; ++i)
    if (kTextKeywords[i] == kw) return i;
  return 0;
}

// The length of a dimension line to the nearest multiple of 1e-10: the text
// of a dimension given none. Rounded in extended precision, as the host's
// own dimensions are.
inline double RoundedLength(double x1, double y1, double x2, double y2) {
  constexpr long double kStep = 1e-10L;
  const long double d = PointDist(x1, y1, x2, y2);
  return static_cast<double>(std::trunc(d / kStep + 0.5L) * kStep);
}

// The packed RGB value of a solid colour given as red, green and blue: a
// component outside 0..255 counts as 0.
inline int32_t SolidRGB(int32_t r, int32_t g, int32_t b) {
  auto byte = [](int32_t v) { return v < 0 || v > 255 ? 0 : v; };
  return MakeRGB(byte(r), byte(g), byte(b));
}

}  // namespace jww_rules
