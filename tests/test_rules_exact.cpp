// The degenerate-entity tests compare exact values with 1e-10, whatever the
// compiler's long double is. This program is built with long double as
// narrow as double where the compiler allows it (-mlong-double-64), as
// Microsoft's compiler and 64-bit ARM macOS have it: a radius of exactly the
// Double nearest 1e-10 used to count as zero there and as a circle here.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "exchange/Rules.h"

namespace {

using namespace jww_rules;

const double kD = 1e-10;                         // the Double nearest 1e-10, above it
const double kBelow = std::nextafter(kD, 0.0);   // the Double just below 1e-10

TEST(RulesExact, LongDoubleOfThisBuild) {
  // Not a check of the rules: says which case this build covers.
  std::cout << "long double has " << std::numeric_limits<long double>::digits
            << " significand bits in this build\n";
}

// A radius of exactly 1e-10 (as a Double) changed sides with the width of
// long double.
TEST(RulesExact, RadiusOfExactly1e10IsACircleWhateverLongDoubleIs) {
  EXPECT_FALSE(NotPositive(kD));
  EXPECT_TRUE(NotPositive(kBelow));
  EXPECT_FALSE(NearZero(kD));
  EXPECT_FALSE(NearZero(-kD));
  EXPECT_TRUE(NearZero(-kBelow));
  EXPECT_FALSE(NotPositive(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(NearZero(std::numeric_limits<double>::quiet_NaN()));
}

TEST(RulesExact, DifferencesAreComparedExactly) {
  struct Case {
    const char* what;
    double x1, x2;
    bool coincide;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"a difference of exactly the Double nearest 1e-10", 0, kD, false},
      {"the Double just below it", 0, kBelow, true},
      {"the same between large values", 1e6, 1e6 + 1e-10, false},
      // b - a rounds to the Double nearest 1e-10 in both, but its exact
      // value lies below 1e-10 in the first and above it in the second:
      // only the rounding error tells them apart.
      {"rounded up to kEps, exactly below 1e-10", 5e-27, kD, true},
      {"rounded to kEps, exactly above 1e-10", 3e-27, kD, false},
      {"infinite", 0, inf, false},
      {"both infinite", inf, inf, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Coincide(c.x1, 0, c.x2, 0), c.coincide);
    EXPECT_EQ(Coincide(0, c.x2, 0, c.x1), c.coincide) << "the same along y, the other way";
  }
}

// A ring whose outer radius exceeds its inner one by exactly the Double
// nearest 1e-10 is a ring; r - ri formed in a narrow long double made it
// degenerate.
TEST(RulesExact, RingOfRadiiDifferingByThe1e10DoubleIsARing) {
  EXPECT_FALSE(RingDegenerate(2e-10, 1.0, 1e-10));
  EXPECT_TRUE(RingDegenerate(1.0, 1.0, 1.0 - kBelow / 2));
  EXPECT_TRUE(RingDegenerate(1.0, 1.0, std::numeric_limits<double>::quiet_NaN()));
}

}  // namespace
