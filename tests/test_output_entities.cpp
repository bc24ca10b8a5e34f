// Entity records of the answer: the exact line of every record form, the
// degenerate-entity tests at the tolerance, the reductions of four-corner
// solids, the text keywords, the mark corrections, dimensions, and the
// polyline block with its segment list.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "exchange/JwwGaibu.h"
#include "tests/support/Cases.h"
#include "util/MyFunc.h"

namespace {

using m428_test::Case;
using m428_test::Lines;
using m428_test::Lns;
using m428_test::RunCases;

// Comparisons with NaN are false, so a tolerance test such as "difference below 1e-10" does not
// catch it. The writers need a separate check for finite values.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

// Fixes the order of the values in each record. Numbers carry at most 15 significant digits in
// these samples and switch to an exponent for very small or large values. A text follows one
// opening quote and has no closing one, so quotes and blanks inside it stay as they are. S_SolidD
// writes the keyword se, and S_SolidC puts flatness and axis angle before the angles, unlike
// S_Arc.
TEST(EntityRecords, FormOfEachRecord) {
  RunCases({
      {"bare line record", [](TJGdata& j) { j.S_Line(0, 0, 3, 4); }, {"0 0 3 4"}},
      {"bare line record, all number forms",
       [](TJGdata& j) { j.S_Line(-1.5, 0.00001, 1E20, 1.0 / 3); },
       {"-1.5 1E-5 1E20 0.333333333333333"}},
      {"polyline start", [](TJGdata& j) { j.S_PLineStart(); }, {"pl"}},
      {"polyline end", [](TJGdata& j) { j.S_PLineEnd(); }, {"#"}},
      {"point, even at the origin", [](TJGdata& j) { j.S_Ten(0, 0); }, {"pt 0 0"}},
      {"point", [](TJGdata& j) { j.S_Ten(-2.5, 1189); }, {"pt -2.5 1189"}},
      {"mark", [](TJGdata& j) { j.S_Mark(1, 2, 0.5, 45, 3); }, {"pt 1 2 0.5 45 3"}},
      {"circle", [](TJGdata& j) { j.S_Circle(10, 20, 5); }, {"ci 10 20 5"}},
      {"arc: centre, radius, angles, flatness, axis angle",
       [](TJGdata& j) { j.S_Arc(1, 2, 3, 10, 90, 0.5, 30); }, {"ci 1 2 3 10 90 0.5 30"}},
      {"text", [](TJGdata& j) { j.S_Text(0, 1, 2, 1, 0, u"abc"); },
       {"ch 1 2 1 0 \"abc"}},
      {"text keeps its blanks", [](TJGdata& j) { j.S_Text(0, 0, 0, 1, 0, u" a "); },
       {"ch 0 0 1 0 \" a "}},
      {"text with quotes and Japanese",
       [](TJGdata& j) { j.S_Text(2, 0, 0, 0, 1, u"\u5BF8\u6CD5 \"x\""); },
       {"cs 0 0 0 1 \"\xE5\xAF\xB8\xE6\xB3\x95 \"x\""}},
      {"two-corner solid", [](TJGdata& j) { j.S_Solid2(0, 0, 100, 0); }, {"sl 0 0 100 0"}},
      {"three-corner solid", [](TJGdata& j) { j.S_Solid3(0, 0, 1, 0, 0, 1); },
       {"sl 0 0 1 0 0 1"}},
      {"four-corner solid", [](TJGdata& j) { j.S_Solid4(0, 0, 1, 0, 1, 1, 0, 1); },
       {"sl 0 0 1 0 1 1 0 1"}},
      {"arc solid C: flatness and axis angle before the angles",
       [](TJGdata& j) { j.S_SolidC(1, 2, 3, 0.5, 30, 10, 90, 5); },
       {"sc 1 2 3 0.5 30 10 90 5"}},
      {"arc solid E", [](TJGdata& j) { j.S_SolidD(1, 2, 3, 1, 0, 0, 360, 100); },
       {"se 1 2 3 1 0 0 360 100"}},
      {"ring solid O", [](TJGdata& j) { j.S_SolidO(1, 2, 3, 1, 0, 0, 360, 1.5); },
       {"so 1 2 3 1 0 0 360 1.5"}},
      {"ring solid G", [](TJGdata& j) { j.S_SolidG(1, 2, 3, 1, 0, 0, 360, 1.5); },
       {"sg 1 2 3 1 0 0 360 1.5"}},
  });
}

// Pairs values just inside the tolerance of 1e-10 with values on it. Points are compared axis by
// axis and not by distance: the line to (9.9e-11, -9.9e-11) is about 1.4e-10 long and still
// dropped, while 1e-10 on one axis is enough to keep a line. A radius must be positive, but
// flatness is tested by its magnitude, so -1e-10 is written.
TEST(EntityRecords, DegenerateEntitiesAreDropped) {
  // The arc solids also filter by their last argument, and the two differ: S_SolidC drops code 3
  // and writes -1, S_SolidD drops 5 and -1. Both write 0 and 100. A ring needs an inner radius
  // above 0 and at least one tolerance below the outer one.
  RunCases({
      {"line of zero length", [](TJGdata& j) { j.S_Line(5, 5, 5, 5); }, {}},
      {"line just below the tolerance", [](TJGdata& j) { j.S_Line(0, 0, 9.9e-11, -9.9e-11); },
       {}},
      {"line of one tolerance in x", [](TJGdata& j) { j.S_Line(0, 0, 1e-10, 0); },
       {"0 0 1E-10 0"}},
      {"line of one tolerance in y only", [](TJGdata& j) { j.S_Line(7, 0, 7, 1e-10); },
       {"7 0 7 1E-10"}},
      {"two-corner solid of zero length", [](TJGdata& j) { j.S_Solid2(1, 2, 1, 2); }, {}},
      {"circle of radius 0", [](TJGdata& j) { j.S_Circle(0, 0, 0); }, {}},
      {"circle of negative radius", [](TJGdata& j) { j.S_Circle(0, 0, -1); }, {}},
      {"circle of radius just below the tolerance", [](TJGdata& j) { j.S_Circle(0, 0, 9.99e-11); },
       {}},
      // The tolerance is the extended constant 1e-10, which lies below the
      // Double nearest to 1e-10: a radius of that Double is a circle.
      {"circle of radius 1e-10 as a Double", [](TJGdata& j) { j.S_Circle(0, 0, 1e-10); },
       {"ci 0 0 1E-10"}},
      {"arc with flatness 0, whatever the radius",
       [](TJGdata& j) { j.S_Arc(0, 0, 100, 0, 90, 0, 0); }, {}},
      {"arc with flatness within the tolerance",
       [](TJGdata& j) { j.S_Arc(0, 0, 100, 0, 90, -9.9e-11, 0); }, {}},
      {"arc with negative flatness", [](TJGdata& j) { j.S_Arc(0, 0, 1, 0, 90, -1e-10, 0); },
       {"ci 0 0 1 0 90 -1E-10 0"}},
      {"arc of radius 0", [](TJGdata& j) { j.S_Arc(0, 0, 0, 0, 90, 1, 0); }, {}},
      {"text without direction", [](TJGdata& j) { j.S_Text(0, 1, 1, 0, 0, u"a"); }, {}},
      {"text with direction within the tolerance",
       [](TJGdata& j) { j.S_Text(0, 1, 1, 5e-11, -1e-10 / 2, u"a"); }, {}},
      {"text with direction of one tolerance",
       [](TJGdata& j) { j.S_Text(0, 1, 1, 0, 1e-10, u"a"); }, {"ch 1 1 0 1E-10 \"a"}},
      {"text of half-width, full-width blanks and a tab",
       [](TJGdata& j) { j.S_Text(0, 0, 0, 1, 0, u" \u3000\t "); }, {}},
      {"empty text", [](TJGdata& j) { j.S_Text(0, 0, 0, 1, 0, u""); }, {}},
      {"three corners, P1 = P2", [](TJGdata& j) { j.S_Solid3(0, 0, 0, 0, 1, 1); }, {}},
      {"three corners, P2 = P3", [](TJGdata& j) { j.S_Solid3(0, 0, 1, 1, 1, 1); }, {}},
      {"three corners, P3 = P1", [](TJGdata& j) { j.S_Solid3(0, 0, 1, 1, 0, 0); }, {}},
      {"three corners within the tolerance",
       [](TJGdata& j) { j.S_Solid3(0, 0, 1, 1, 9e-11, -9e-11); }, {}},
      {"three corners, P3 apart from P1 in x only",
       [](TJGdata& j) { j.S_Solid3(0, 0, 0, 1, 1, 0); }, {"sl 0 0 0 1 1 0"}},
      {"arc solid C, code 3", [](TJGdata& j) { j.S_SolidC(0, 0, 1, 1, 0, 0, 90, 3); }, {}},
      {"arc solid C, code -1", [](TJGdata& j) { j.S_SolidC(0, 0, 1, 1, 0, 0, 90, -1); },
       {"sc 0 0 1 1 0 0 90 -1"}},
      {"arc solid C, code 0", [](TJGdata& j) { j.S_SolidC(0, 0, 1, 1, 0, 0, 90, 0); },
       {"sc 0 0 1 1 0 0 90 0"}},
      {"arc solid C, code 100", [](TJGdata& j) { j.S_SolidC(0, 0, 1, 1, 0, 0, 90, 100); },
       {"sc 0 0 1 1 0 0 90 100"}},
      {"arc solid C, radius 0", [](TJGdata& j) { j.S_SolidC(0, 0, 0, 1, 0, 0, 90, 0); }, {}},
      {"arc solid C, flatness 0", [](TJGdata& j) { j.S_SolidC(0, 0, 1, 0, 0, 0, 90, 0); }, {}},
      {"arc solid E, code 5", [](TJGdata& j) { j.S_SolidD(0, 0, 1, 1, 0, 0, 90, 5); }, {}},
      {"arc solid E, code -1", [](TJGdata& j) { j.S_SolidD(0, 0, 1, 1, 0, 0, 90, -1); }, {}},
      {"arc solid E, code 0", [](TJGdata& j) { j.S_SolidD(0, 0, 1, 1, 0, 0, 90, 0); },
       {"se 0 0 1 1 0 0 90 0"}},
      {"arc solid E, flatness 0", [](TJGdata& j) { j.S_SolidD(0, 0, 1, 0, 0, 0, 90, 0); }, {}},
      {"ring, inner radius equal to the outer",
       [](TJGdata& j) { j.S_SolidO(0, 0, 2, 1, 0, 0, 360, 2); }, {}},
      {"ring, inner radius above the outer",
       [](TJGdata& j) { j.S_SolidG(0, 0, 2, 1, 0, 0, 360, 3); }, {}},
      {"ring, inner radius within the tolerance of the outer",
       [](TJGdata& j) { j.S_SolidO(0, 0, 1, 1, 0, 0, 360, 1 - 5e-11); }, {}},
      // r - ε formed in extended precision lies above the Double 1 - 1e-10.
      {"ring, inner radius one tolerance below the outer",
       [](TJGdata& j) { j.S_SolidO(0, 0, 1, 1, 0, 0, 360, 1 - 1e-10); },
       {"so 0 0 1 1 0 0 360 0.9999999999"}},
      {"ring, inner radius 0", [](TJGdata& j) { j.S_SolidG(0, 0, 1, 1, 0, 0, 360, 0); }, {}},
      {"ring, outer radius 0", [](TJGdata& j) { j.S_SolidG(0, 0, 0, 1, 0, 0, 360, -1); }, {}},
      {"ring, flatness 0", [](TJGdata& j) { j.S_SolidO(0, 0, 2, 0, 0, 0, 360, 1); }, {}},
      {"ring, negative flatness", [](TJGdata& j) { j.S_SolidG(0, 0, 2, -1, 0, 0, 360, 1); },
       {"sg 0 0 2 -1 0 0 360 1"}},
  });
}

// A value that is not a finite number would be spelled "NAN" or "INF", which
// the host cannot read back as the entity it was: such entities are dropped.
TEST(EntityRecords, NonFiniteValuesAreDropped) {
  // The bad value moves through different argument places, among them a coordinate, scale, angle
  // and radius. A writer has to check every number it would print and not just those used in its
  // test for a degenerate entity.
  RunCases({
      {"line", [](TJGdata& j) { j.S_Line(kNaN, 0, 1, 1); }, {}},
      {"line to infinity", [](TJGdata& j) { j.S_Line(0, 0, kInf, 1); }, {}},
      {"point", [](TJGdata& j) { j.S_Ten(0, kNaN); }, {}},
      {"mark with a scale that is not a number", [](TJGdata& j) { j.S_Mark(0, 0, kNaN, 0, 1); },
       {}},
      {"circle of infinite radius", [](TJGdata& j) { j.S_Circle(0, 0, kInf); }, {}},
      {"arc", [](TJGdata& j) { j.S_Arc(0, 0, 1, kNaN, 90, 1, 0); }, {}},
      {"text", [](TJGdata& j) { j.S_Text(0, -kInf, 0, 1, 0, u"a"); }, {}},
      {"dimension", [](TJGdata& j) { j.S_Dim(0, 0, 1, 0, 0, 0, 1, kNaN, u""); }, {}},
      {"solid", [](TJGdata& j) { j.S_Solid4(0, 0, 1, 0, 1, kNaN, 0, 1); }, {}},
      {"arc solid", [](TJGdata& j) { j.S_SolidC(0, 0, 1, 1, 0, 0, kInf, 0); }, {}},
      {"ring solid", [](TJGdata& j) { j.S_SolidO(0, 0, 2, 1, 0, 0, 360, kNaN); }, {}},
      {"polyline keeps its finite segments",
       [](TJGdata& j) {
         // Both segments are stored, and the stored count of 2 selects the block form. The second
         // is dropped only when its line is written, so pl and # still enclose the single line
         // left, where a list of one segment would give the bare line.
         j.S_PLineSet(0, 0, 1, 0);
         j.S_PLineSet(1, 0, kNaN, 1);
         j.S_PLine();
       },
       {"pl", "0 0 1 0", "#"}},
  });
}

// A coinciding pair of neighbouring corners reduces the solid to three corners, which then pass
// the three-corner test and may be dropped there. Opposite corners that meet (P3 = P1 or P4 = P2)
// drop the solid at once. The order of the tests matters: for corners at x = 0, 6e-11 and 1.2e-10,
// testing P3 = P2 first would keep P1 and P2, which coincide, and lose a solid that the right
// order keeps.
TEST(EntityRecords, FourCornerSolidReductions) {
  // Distinct corners A, B, C, D; a corner given as another one coincides.
  RunCases({
      {"all distinct", [](TJGdata& j) { j.S_Solid4(0, 0, 4, 0, 4, 3, 0, 3); },
       {"sl 0 0 4 0 4 3 0 3"}},
      {"P2 = P1: (P1, P3, P4)", [](TJGdata& j) { j.S_Solid4(0, 0, 0, 0, 4, 3, 0, 3); },
       {"sl 0 0 4 3 0 3"}},
      {"P2 = P1 within the tolerance", [](TJGdata& j) { j.S_Solid4(0, 0, 5e-11, 0, 4, 3, 0, 3); },
       {"sl 0 0 4 3 0 3"}},
      {"P3 = P1: nothing", [](TJGdata& j) { j.S_Solid4(0, 0, 4, 0, 0, 0, 0, 3); }, {}},
      {"P4 = P1: (P1, P2, P3)", [](TJGdata& j) { j.S_Solid4(0, 0, 4, 0, 4, 3, 0, 0); },
       {"sl 0 0 4 0 4 3"}},
      {"P3 = P2: (P1, P2, P4)", [](TJGdata& j) { j.S_Solid4(0, 0, 4, 0, 4, 0, 0, 3); },
       {"sl 0 0 4 0 0 3"}},
      {"P4 = P2: nothing", [](TJGdata& j) { j.S_Solid4(0, 0, 4, 0, 4, 3, 4, 0); }, {}},
      {"P4 = P3: (P1, P2, P3)", [](TJGdata& j) { j.S_Solid4(0, 0, 4, 0, 4, 3, 4, 3); },
       {"sl 0 0 4 0 4 3"}},
      {"P1 = P2 = P4: the reduced (P1, P3, P1) is dropped too",
       [](TJGdata& j) { j.S_Solid4(0, 0, 0, 0, 4, 3, 0, 0); }, {}},
      {"P1 = P2 and P3 = P4: the reduced solid is dropped",
       [](TJGdata& j) { j.S_Solid4(0, 0, 0, 0, 4, 3, 4, 3); }, {}},
      // Within the tolerance P2 meets P1 and P3 meets P2 while P3 stays
      // apart from P1: the P2 = P1 test comes first and keeps P3.
      {"the first test that holds decides",
       [](TJGdata& j) { j.S_Solid4(0, 0, 6e-11, 0, 1.2e-10, 0, 0, 3); },
       {"sl 0 0 1.2E-10 0 0 3"}},
      {"P3 = P2 and P4 = P1: (P1, P2, P3) through the P4 test, dropped",
       [](TJGdata& j) { j.S_Solid4(0, 0, 4, 0, 4, 0, 0, 0); }, {}},
  });
}

// Kinds 1 to 9 have their own keyword, and the other numbers tried fall back to ch.
TEST(EntityRecords, TextKeywordByKind) {
  // An unnamed type is enough, as the rows are used only in this test. Kind 9 breaks the letter
  // pattern with c2, so the keyword cannot be worked out from the number.
  const struct {
    int32_t no;
    const char* keyword;
  } rows[] = {{1, "cv"}, {2, "cs"},  {3, "cr"}, {4, "co"},          {5, "cp"},
              {6, "ct"}, {7, "ck"},  {8, "cz"}, {9, "c2"},          {0, "ch"},
              {10, "ch"}, {-1, "ch"}, {99, "ch"}, {INT32_MIN, "ch"}, {INT32_MAX, "ch"}};
  // The two INT32 limits would reach far outside a table if the kind were used as an index without
  // a range check.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.no);
    // A fresh object for each row keeps every result to one line. S_Init is not called, since
    // entity records do not depend on the attribute cache.
    TJGdata jg;
    jg.S_Text(r.no, 1, 2, 1, 0, u"x");
    EXPECT_EQ(Lines(jg), Lns{std::string(r.keyword) + " 1 2 1 0 \"x"});
  }
}

// S_Mark repairs its arguments where other writers drop the entity. A scale within the tolerance
// of 0 becomes 1, and a code outside -7 to 11 becomes -3. The scale is tested by magnitude, so
// -5e-11 is replaced while -2 stays.
TEST(EntityRecords, MarkCorrections) {
  RunCases({
      {"scale 0 and code 12", [](TJGdata& j) { j.S_Mark(1, 2, 0, 45, 12); },
       {"pt 1 2 1 45 -3"}},
      {"code -8", [](TJGdata& j) { j.S_Mark(1, 2, 2, 0, -8); }, {"pt 1 2 2 0 -3"}},
      {"codes -7 and 11 kept",
       [](TJGdata& j) {
         // Both ends of the valid range, next to the rejected -8 and 12, so a limit moved by one
         // step shows up.
         j.S_Mark(0, 0, 1, 0, -7);
         j.S_Mark(0, 0, 1, 0, 11);
       },
       {"pt 0 0 1 0 -7", "pt 0 0 1 0 11"}},
      {"scale within the tolerance", [](TJGdata& j) { j.S_Mark(0, 0, -5e-11, 0, 1); },
       {"pt 0 0 1 0 1"}},
      {"scale of one tolerance kept", [](TJGdata& j) { j.S_Mark(0, 0, 1e-10, 0, 1); },
       {"pt 0 0 1E-10 0 1"}},
      {"negative scale kept", [](TJGdata& j) { j.S_Mark(0, 0, -2, 0, 1); },
       {"pt 0 0 -2 0 1"}},
  });
}

// A dimension is three records: msg, the bare line and a cs text. S_Dim has to test the line and
// the text direction before it writes msg, or a rejected dimension would leave a stray msg without
// its line or text. Blank text does not reject it, unlike in S_Text, but is replaced by the length
// rounded to ten decimals.
TEST(EntityRecords, Dimension) {
  // The arguments are the two ends of the line, the text position, the text direction and the
  // text. For (0, 0) to (3, 4) the length is the root of 9 + 16, so the text is 5. A length of
  // 1.4e-10 rounds to 1E-10 in the text, while the line record keeps 1.4E-10.
  RunCases({
      {"three lines with the given text",
       [](TJGdata& j) { j.S_Dim(0, 0, 100, 0, 50, 1, 1, 0, u"100mm"); },
       {"msg", "0 0 100 0", "cs 50 1 1 0 \"100mm"}},
      {"text kept with its blanks",
       [](TJGdata& j) { j.S_Dim(0, 0, 100, 0, 50, 1, 1, 0, u" 12 "); },
       {"msg", "0 0 100 0", "cs 50 1 1 0 \" 12 "}},
      {"no text: the length", [](TJGdata& j) { j.S_Dim(0, 0, 3, 4, 1, 2, 0, 1, u""); },
       {"msg", "0 0 3 4", "cs 1 2 0 1 \"5"}},
      {"blank text: the length to ten decimals",
       [](TJGdata& j) { j.S_Dim(0, 0, 1, 1, 0, 0, 1, 1, u" \u3000"); },
       {"msg", "0 0 1 1", "cs 0 0 1 1 \"1.4142135624"}},
      {"length below one tolerance step rounds to it",
       [](TJGdata& j) { j.S_Dim(0, 0, 1.4e-10, 0, 0, 0, 1, 0, u""); },
       {"msg", "0 0 1.4E-10 0", "cs 0 0 1 0 \"1E-10"}},
      // The rounding is done without an integer type, so a long line does
      // not overflow it.
      {"long dimension line", [](TJGdata& j) { j.S_Dim(0, 0, 0, 1e12, 0, 0, 1, 0, u""); },
       {"msg", "0 0 0 1000000000000", "cs 0 0 1 0 \"1000000000000"}},
      {"always \"cs\", whatever the kind of text",
       [](TJGdata& j) { j.S_Dim(-1, 0, 1, 0, 0, 0, -1, 0, u"x"); },
       {"msg", "-1 0 1 0", "cs 0 0 -1 0 \"x"}},
      {"zero-length line: not even \"msg\"",
       [](TJGdata& j) { j.S_Dim(1, 1, 1, 1, 0, 0, 1, 0, u"x"); }, {}},
      {"no text direction: nothing", [](TJGdata& j) { j.S_Dim(0, 0, 1, 0, 5, 5, 0, 0, u"x"); },
       {}},
  });
}

// S_PLineSet collects segments and S_PLine writes them. The number stored, not the number that
// survives the line test, decides the form: none gives nothing, one gives a bare line, two or more
// give pl, the lines and #.
TEST(EntityRecords, PolylineBlock) {
  RunCases({
      {"two segments",
       [](TJGdata& j) {
         j.S_PLineSet(0, 0, 1, 0);
         j.S_PLineSet(1, 0, 1, 1);
         j.S_PLine();
       },
       {"pl", "0 0 1 0", "1 0 1 1", "#"}},
      {"one segment: the bare line alone",
       [](TJGdata& j) {
         j.S_PLineSet(0, 0, 1, 0);
         j.S_PLine();
       },
       {"0 0 1 0"}},
      {"one segment of zero length: nothing",
       [](TJGdata& j) {
         // The segment is stored although it has no length. With one in the list, S_PLine goes
         // straight to the line writer, which drops it, so no block appears.
         j.S_PLineSet(2, 2, 2, 2);
         j.S_PLine();
       },
       {}},
      {"two segments of zero length: the empty block",
       [](TJGdata& j) {
         // Two stored segments select the block, and both lines are then dropped inside it. The
         // empty block is the expected result, so pl and # do not promise a line between them.
         j.S_PLineSet(0, 0, 0, 0);
         j.S_PLineSet(3, 3, 3, 3);
         j.S_PLine();
       },
       {"pl", "#"}},
      {"empty list: nothing", [](TJGdata& j) { j.S_PLine(); }, {}},
      {"the list is written again until it is reset",
       [](TJGdata& j) {
         // S_PLine does not empty the list, so the second call repeats the line. After the reset a
         // call writes nothing, and the next segment starts a new list. A caller that forgets
         // S_PLineReset would write old segments along with its new ones.
         j.S_PLineSet(0, 0, 1, 0);
         j.S_PLine();
         j.S_PLine();
         j.S_PLineReset();
         j.S_PLine();
         j.S_PLineSet(5, 5, 6, 6);
         j.S_PLine();
       },
       {"0 0 1 0", "0 0 1 0", "5 5 6 6"}},
  });
}

// t_PLineN and the size of t_PLine must stay equal. This list grows by one entry at a time, unlike
// the output buffer with its blocks of 1000.
TEST(EntityRecords, SegmentListLengthFollowsItsCount) {
  TJGdata jg;
  // Twelve different numbers, so a swapped coordinate or a wrong index cannot pass unnoticed.
  jg.S_PLineSet(1, 2, 3, 4);
  jg.S_PLineSet(5, 6, 7, 8);
  jg.S_PLineSet(9, 10, 11, 12);
  ASSERT_EQ(jg.t_PLineN, 3);
  // ASSERT and not EXPECT, because the lines below index the list and would read outside it if it
  // were shorter.
  ASSERT_EQ(jg.t_PLine.size(), 3u);
  EXPECT_EQ(jg.t_PLine[1].x1, 5);
  EXPECT_EQ(jg.t_PLine[1].y1, 6);
  EXPECT_EQ(jg.t_PLine[1].x2, 7);
  EXPECT_EQ(jg.t_PLine[1].y2, 8);
  jg.S_PLine();
  EXPECT_EQ(jg.t_PLineN, 3);  // writing leaves the list as it is
  EXPECT_EQ(jg.t_PLine.size(), 3u);
  jg.S_PLineReset();
  EXPECT_EQ(jg.t_PLineN, 0);
  EXPECT_TRUE(jg.t_PLine.empty());
  // Calling clear() on a vector leaves its capacity as it was, so the reset has to release the
  // storage by other means to pass this.
  EXPECT_EQ(jg.t_PLine.capacity(), 0u);  // released
}

// The caller has to set the attributes before each entity, because the entity writers leave that
// to it. Even a solid writes no lc10 of its own.
TEST(EntityRecords, WritersCarryNoAttributes) {
  // The writers neither write nor change attribute records.
  TJGdata jg;
  jg.S_Init();
  jg.S_Col(3, 0);
  jg.S_Solid2(0, 0, 1, 0);
  jg.S_Text(0, 0, 0, 1, 0, u"a");
  // Suppressed only if the solid and the text left the cached colour and its flag alone; otherwise
  // a second lc3 would end the output.
  jg.S_Col(3, 0);
  // The brackets round Lns are needed: the preprocessor does not treat braces as grouping, so the
  // commas inside would split the list into extra macro arguments.
  EXPECT_EQ(Lines(jg), (Lns{"lc3", "sl 0 0 1 0", "ch 0 0 1 0 \"a"}));
}
