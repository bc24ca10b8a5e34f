// Tests of the text and number helpers: the forgiving conversions, the
// number format of every real in an answer, and the small text helpers.

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <locale>
#include <random>
#include <string>
#include <vector>

#include "util/MyFunc.h"

#if defined(__GLIBC__)
#include <unistd.h>
#endif

namespace {

std::u16string U(const char* s) { return Utf8ToU16(s); }
std::string S(const std::u16string& s) { return U16ToUtf8(s); }

// Bit-exact comparison, so that a result one unit off is not hidden by ==.
uint64_t Bits(double d) {
  uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

// ---------------------------------------------------------------------------
// StrToIntZero

struct IntCase {
  const char* text;
  int32_t expected;
};

TEST(StrToIntZero, WholeTextGrammar) {
  const IntCase cases[] = {
      {"", 0},
      {"  42", 42},
      {"42 ", 0},       // trailing blank
      {"\t42", 0},      // only U+0020 is skipped
      {"+7", 7},
      {"-0", 0},
      {"-17", -17},
      {"007", 7},       // leading zeros
      {"000000000000000000000000000001", 1},
      {"+", 0},
      {"-", 0},
      {"+-5", 0},
      {"1.0", 0},
      {"1e3", 0},
      {"12abc", 0},
      // hexadecimal
      {"$a", 10},
      {"$G", 0},
      {"$", 0},
      {"0x1F", 31},
      {"0X1f", 31},
      {"x10", 16},
      {"X10", 16},
      {"0x", 0},
      {"-$10", -16},
      {"+$10", 16},
      {" $7", 7},
      {"$FFFFFFFF", -1},      // a 32-bit pattern
      {"-$FFFFFFFF", 1},      // negated pattern
      {"$80000000", INT32_MIN},
      {"-$80000000", INT32_MIN},
      {"$7FFFFFFF", INT32_MAX},
      {"$000000001", 0},      // a ninth digit
      {"$123456789", 0},
      {"$-5", 0},
      {"0x 1", 0},
      // range
      {"2147483647", 2147483647},
      {"2147483648", 0},
      {"-2147483648", INT32_MIN},
      {"-2147483649", 0},
      {"4294967296", 0},      // would wrap to 0 in 32 bits
      {"4294967338", 0},      // would wrap to 42
      {"99999999999999999999999999999999999999", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StrToIntZero(U(c.text)), c.expected);
  }
}

// The reader builds "$" plus one character to read a layer digit.
TEST(StrToIntZero, LayerDigitThroughHexPrefix) {
  const char16_t digits[] = u"0123456789abcdefABCDEF";
  for (int i = 0; digits[i]; ++i) {
    std::u16string s = u"$";
    s += digits[i];
    const int expected = i < 16 ? i : i - 6;
    EXPECT_EQ(StrToIntZero(s), expected) << i;
  }
}

// ---------------------------------------------------------------------------
// IntToText and AppendInt

TEST(IntToText, DecimalDigits) {
  const IntCase cases[] = {{"-1", -1}, {"0", 0}, {"7", 7}, {"1189", 1189},
                           {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(S(IntToText(c.expected)), c.text);
    std::u16string out = u"lc";
    AppendInt(out, c.expected);
    EXPECT_EQ(S(out), std::string("lc") + c.text);
  }
}

// ---------------------------------------------------------------------------
// StrToFloatZero

struct FloatCase {
  const char* text;
  double expected;
};

TEST(StrToFloatZero, WholeTextGrammar) {
  const FloatCase cases[] = {
      {"", 0.0},
      {"  -1.5e2", -150.0},
      {"5.", 5.0},
      {".5", 0.5},
      {"+.5", 0.5},
      {"5", 5.0},
      {"-0", 0.0},
      {"1e+3", 1000.0},
      {"1E-3", 0.001},
      {"2.5e0", 2.5},
      {"00000000000000000000000000001.5", 1.5},
      {"0.", 0.0},
      {"000", 0.0},
      {"00.000", 0.0},
      {"-0.0e5", 0.0},
      {"0.05", 0.05},
      {"007.0500", 7.05},
      {"100.", 100.0},
      {"1000.000e-3", 1.0},
      {"12345678", 12345678.0},    // read four digits at a time
      {"1234.5678", 1234.5678},
      {"1234567\xEF\xBC\x98", 0.0},  // a full-width digit is no digit
      {"123:5678", 0.0},
      {"1234/678", 0.0},
      {"1.2345\xE3\x80\x80", 0.0},
      {"1,5", 0.0},       // a comma is never a separator
      {"1e", 0.0},
      {"1e+", 0.0},
      {"1E-", 0.0},
      {"-", 0.0},
      {"+", 0.0},
      {".", 0.0},
      {"-.", 0.0},
      {"e5", 0.0},
      {".e5", 0.0},
      {"12abc", 0.0},
      {"1 ", 0.0},
      {"\t1", 0.0},
      {"1.5.3", 0.0},
      {"1e5.5", 0.0},
      {"--1", 0.0},
      {"0x10", 0.0},
      {"$10", 0.0},
      {"inf", 0.0},
      {"nan", 0.0},
      {"INF", 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Bits(std::fabs(StrToFloatZero(U(c.text)))), Bits(std::fabs(c.expected)));
    EXPECT_EQ(std::signbit(StrToFloatZero(U(c.text))) && c.expected != 0.0,
              std::signbit(c.expected));
  }
}

// Values that need the exact scaling: each must come out as the nearest
// Double, bit for bit.
TEST(StrToFloatZero, NearestDouble) {
  const FloatCase cases[] = {
      {"0.1", 0.1},
      {"0.3", 0.3},
      {"1189", 1189.0},
      {"1e23", 1e23},
      {"8.98846567431158e307", 8.98846567431158e307},
      {"9007199254740993", 9007199254740992.0},  // tie, to even
      {"9007199254740995", 9007199254740996.0},
      {"123456789012345678901234567890", 123456789012345678901234567890.0},
      {"0.1000000000000000055511151231257827021181583404541015625", 0.1},
      {"0.000000000000000000000000000000000000001", 1e-39},
      {"1e308", 1e308},
      {"1.7976931348623157e308", DBL_MAX},
      {"2.2250738585072014e-308", DBL_MIN},
      {"4.94065645841247E-324", std::numeric_limits<double>::denorm_min()},
      {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
      {"2.5e-324", std::numeric_limits<double>::denorm_min()},
      {"1e-310", 1e-310},
      {"-123.456e-5", -123.456e-5},
      {"999999999999999.9", 999999999999999.9},
      {"1234567890123456789", 1234567890123456789.0},    // 19 digits: still exact
      {"12345678901234567891", 12345678901234567891.0},  // 20 digits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Bits(StrToFloatZero(U(c.text))), Bits(c.expected));
  }
}

// Beyond the Double range the result is 0.0 rather than an infinity that
// would be written back as "INF"; far below it the value underflows to zero.
// A huge exponent must neither wrap an int nor take long.
TEST(StrToFloatZero, OutOfRangeGivesZero) {
  const char* cases[] = {
      "1e309",  "-1e309", "1.8e308",          "1e400",
      "1e-400", "2e-324", "1e99999999999999", "-1e99999999999999",
      "1e-99999999999999", "0e99999999999999", "1e2147483648", "1e4294967297",
      "1e-2147483649",    "99999999999999999999999999999999e300",
  };
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    EXPECT_EQ(StrToFloatZero(U(c)), 0.0);
  }
}

// Many digits move the exponent without overflowing any counter.
TEST(StrToFloatZero, LongDigitRuns) {
  std::u16string big = u"1" + std::u16string(400, u'0');
  EXPECT_EQ(StrToFloatZero(big), 0.0);  // 1e400
  std::u16string exact = u"1" + std::u16string(300, u'0');
  EXPECT_EQ(Bits(StrToFloatZero(exact)), Bits(1e300));
  std::u16string tiny = u"0." + std::u16string(299, u'0') + u"1";
  EXPECT_EQ(Bits(StrToFloatZero(tiny)), Bits(1e-300));
  std::u16string shifted = u"0." + std::u16string(350, u'0') + u"1e351";
  EXPECT_EQ(StrToFloatZero(shifted), 1.0);
}

// Random texts with many digits and wide exponents: never more than one unit
// away from the correctly rounded value.
TEST(StrToFloatZero, GeneralPathWithinOneUnit) {
  std::mt19937_64 rng(20240521);
  std::uniform_int_distribution<int> ndig(1, 30), dig(0, 9), ex(-345, 310);
  for (int iter = 0; iter < 200000; ++iter) {
    std::string t;
    const int nd = ndig(rng);
    for (int i = 0; i < nd; ++i) t += static_cast<char>('0' + dig(rng));
    const int point = std::uniform_int_distribution<int>(0, nd)(rng);
    t.insert(static_cast<size_t>(point), ".");
    t += "e" + std::to_string(ex(rng));
    double ref = 0.0;
    const auto res = std::from_chars(t.data(), t.data() + t.size(), ref);
    const double got = StrToFloatZero(U(t.c_str()));
    SCOPED_TRACE(t);
    if (res.ec == std::errc::result_out_of_range || std::isinf(ref)) {
      ASSERT_TRUE(got == 0.0 || std::fabs(got) == DBL_MAX || std::fabs(got) <= DBL_MIN * 2);
      continue;
    }
    ASSERT_EQ(res.ec, std::errc());
    const double lo = std::nextafter(ref, -INFINITY), hi = std::nextafter(ref, INFINITY);
    if (std::isinf(hi)) {
      ASSERT_TRUE(got == 0.0 || (got >= lo && got <= ref));
    } else {
      ASSERT_TRUE(got >= lo && got <= hi) << got << " vs " << ref;
    }
  }
}

// ---------------------------------------------------------------------------
// FltToStr and AppendFlt

struct FmtCase {
  double x;
  const char* expected;
};

TEST(FltToStr, GoldenTable) {
  const FmtCase cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1189.0, "1189"},
      {100.0, "100"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {0.5, "0.5"},
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
      {0.1 + 0.2, "0.3"},
      {0.001, "0.001"},
      {0.0001, "0.0001"},
      {0.000999, "0.000999"},
      {0.00001, "1E-5"},
      {-0.00001, "-1E-5"},
      {0.000123, "0.000123"},
      {0.00012345678901234567, "0.000123456789012346"},
      {1.5e-7, "1.5E-7"},
      {-1.5e-7, "-1.5E-7"},
      {1e14, "100000000000000"},
      {123456789012345.0, "123456789012345"},
      {123456789012345.6, "123456789012346"},
      {999999999999999.0, "999999999999999"},
      {999999999999999.9, "1E15"},  // carry into a new leading digit
      {9.9999999999999995, "10"},   // carry in fixed notation
      {0.99999999999999994, "1"},
      {1e15, "1E15"},
      {1234567890123456.0, "1.23456789012346E15"},
      {12345678901234567890.0, "1.23456789012346E19"},
      {1e21, "1E21"},
      {1e100, "1E100"},
      {-1e-100, "-1E-100"},
      {DBL_MAX, "1.79769313486232E308"},
      {DBL_MIN, "2.2250738585072E-308"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
      {INFINITY, "INF"},
      {-INFINITY, "-INF"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(S(FltToStr(c.x)), c.expected);
  }
}

// The 15th digit is rounded by the 16th digit alone, half away from zero,
// after the value was first taken to 18 digits.
TEST(FltToStr, SixteenthDigitDecides) {
  const FmtCase cases[] = {
      {1234567890123454.0, "1.23456789012345E15"},
      {1234567890123455.0, "1.23456789012346E15"},  // exactly half: up
      {1234567890123445.0, "1.23456789012345E15"},  // half: up, not to even
      {-1234567890123445.0, "-1.23456789012345E15"},
      // Exactly 2.42107249376944499985...: 18 digits give ...4500, so the
      // 16th digit 5 rounds up although the exact value lies below half.
      {2.421072493769445, "2.42107249376945"},
      {7.123857119660995, "7.123857119661"},  // trailing zeros dropped,
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(S(FltToStr(c.x)), c.expected);
  }
}

// The longest texts of each notation included: a field's blank before them
// must not cut them short.
TEST(FltToStr, AppendFltAppendsTheSameText) {
  const double values[] = {0.0,       -2.5,     1e15,     1.5e-7,           1.0 / 3.0,
                           -INFINITY, NAN,      123456.789, -999999999999999.0, -0.000123456789012345,
                           -1.23456789012345e-200, -123456789.012345, -0.100000000000001};
  std::u16string out = u"ci";
  std::u16string fields = u"ci";
  std::u16string expected = u"ci";
  for (double v : values) {
    out += u' ';
    AppendFlt(out, v);
    AppendFltField(fields, v);
    expected += u' ';
    expected += FltToStr(v);
  }
  EXPECT_EQ(out, expected);
  EXPECT_EQ(fields, expected);
}

// Written then read back, every finite Double gives the same text again.
TEST(FltToStr, RoundTripThroughStrToFloatZero) {
  std::mt19937_64 rng(428);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> scale(-30, 30);
  for (int iter = 0; iter < 300000; ++iter) {
    double x;
    if (iter % 2 == 0) {
      // Any bit pattern: the whole range, subnormals included.
      const uint64_t b = rng();
      std::memcpy(&x, &b, sizeof x);
      if (!std::isfinite(x)) continue;
    } else {
      // Drawing-sized numbers.
      x = unit(rng) * std::pow(10.0, scale(rng));
    }
    const std::u16string t = FltToStr(x);
    const double back = StrToFloatZero(t);
    ASSERT_EQ(FltToStr(back), t) << S(t) << " from " << x;
  }
}

// ---------------------------------------------------------------------------
// Decimal comma locale

struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    oldC_ = std::setlocale(LC_ALL, nullptr);
    oldCpp_ = std::locale();
    if (!TryCLocales()) GenerateCommaLocale();
    std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  }
  void TearDown() override {
    std::locale::global(oldCpp_);
    std::setlocale(LC_ALL, oldC_.c_str());
#if defined(__GLIBC__)
    if (setLocPath_) unsetenv("LOCPATH");
#endif
    std::error_code ec;
    if (!localeDir_.empty()) std::filesystem::remove_all(localeDir_, ec);
  }

  bool TryCLocales() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8",
                             "German_Germany.1252", "de-DE"}) {
      const char* got = std::setlocale(LC_ALL, name);
      if (got && std::localeconv()->decimal_point[0] == ',') {
        cName_ = got;
        return true;
      }
      std::setlocale(LC_ALL, oldC_.c_str());
    }
    return false;
  }

  // Without an installed comma locale, builds one from the system's locale
  // sources into a private folder (glibc reads LOCPATH on every setlocale).
  void GenerateCommaLocale() {
#if defined(__GLIBC__)
    if (std::getenv("LOCPATH")) return;
    std::error_code ec;
    localeDir_ = std::filesystem::path(testing::TempDir()) /
                 ("m428_comma_locale_" + std::to_string(getpid()));
    std::filesystem::create_directories(localeDir_, ec);
    if (ec) return;
    const std::string cmd = "localedef -i de_DE -f UTF-8 '" + localeDir_.string() +
                            "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return;
    setenv("LOCPATH", localeDir_.c_str(), 1);
    setLocPath_ = true;
    TryCLocales();
#endif
  }

  std::string oldC_;
  std::locale oldCpp_;
  std::string cName_;  // empty when no comma C locale could be set
  bool setLocPath_ = false;
  std::filesystem::path localeDir_;  // a generated locale, removed afterwards
};

TEST_F(CommaLocale, NumbersKeepThePoint) {
  if (cName_.empty()) {
    std::printf("note: no comma C locale available; only the C++ global locale uses ','\n");
  } else {
    std::printf("note: C locale %s\n", cName_.c_str());
    // The C locale is really in force: the C library now writes and reads commas.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    EXPECT_STREQ(buf, "1,5");
    EXPECT_EQ(std::strtod("1,5", nullptr), 1.5);
  }
  // The C++ locale is in force.
  EXPECT_EQ(std::use_facet<std::numpunct<char>>(std::locale()).decimal_point(), ',');

  EXPECT_EQ(S(FltToStr(-2.5)), "-2.5");
  EXPECT_EQ(S(FltToStr(1.0 / 3.0)), "0.333333333333333");
  EXPECT_EQ(S(FltToStr(1234567.25)), "1234567.25");  // no thousands separator
  EXPECT_EQ(S(FltToStr(1.5e-7)), "1.5E-7");
  std::u16string out;
  AppendFlt(out, 0.125);
  EXPECT_EQ(S(out), "0.125");

  EXPECT_EQ(StrToFloatZero(u"-2.5"), -2.5);
  EXPECT_EQ(StrToFloatZero(u"1.5e2"), 150.0);
  EXPECT_EQ(StrToFloatZero(u"1,5"), 0.0);
  EXPECT_EQ(StrToFloatZero(u"1.234,5"), 0.0);
  EXPECT_EQ(StrToIntZero(u"1.234"), 0);
}

// ---------------------------------------------------------------------------
// RoundDigits and PointDist

struct RoundCase {
  int32_t n, mode;
  double x, expected;
};

TEST(RoundDigits, CutAndRound) {
  const RoundCase cases[] = {
      {2, 0, 1.239, 1.23},    {2, 2, 1.2345, 1.23},   {2, 2, 1.2355, 1.24},
      {2, 1, 1.2345, 1.24},   {2, 1, 1.2305, 1.23},   {2, 2, -1.2355, -1.24},
      {2, 0, -1.239, -1.23},  {0, 1, 2.2, 3.0},       {0, 1, 2.05, 2.0},
      {0, 2, 2.5, 3.0},       {0, 2, -2.5, -3.0},     {0, 7, 2.5, 3.0},
      {15, 0, 2.7, 2.0},      {-1, 0, 2.7, 2.0},      {0, 0, -2.7, -2.0},
      {14, 0, 0.123456789012345678, 0.12345678901234},
      {1, 2, 1e20, 1e20},     {3, 2, 0.0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " " << c.mode << " " << c.x);
    EXPECT_EQ(Bits(RoundDigits(c.n, c.mode, c.x)), Bits(c.expected));
  }
}

TEST(PointDist, ExtendedPrecision) {
  EXPECT_EQ(PointDist(0, 0, 3, 4), 5.0);
  EXPECT_EQ(PointDist(3, 4, 0, 0), 5.0);
  EXPECT_EQ(PointDist(1, 1, 1, 1), 0.0);
  // In Doubles the squares would overflow or underflow.
  EXPECT_EQ(Bits(PointDist(0, 0, 3e300, 4e300)), Bits(5e300));
  EXPECT_EQ(Bits(PointDist(0, 0, 3e-300, 4e-300)), Bits(5e-300));
  EXPECT_EQ(Bits(PointDist(-1e300, 0, 1e300, 0)), Bits(2e300));
}

// ---------------------------------------------------------------------------
// Text helpers

TEST(TextHelpers, LengthAndCharAt) {
  EXPECT_EQ(TextLength(u""), 0);
  EXPECT_EQ(TextLength(u"lc10"), 4);
  EXPECT_EQ(TextLength(U("\xF0\x9F\x98\x80")), 2);  // counted in code units
  EXPECT_EQ(CharAt(u"lc10", 0), u"l");
  EXPECT_EQ(CharAt(u"lc10", 3), u"0");
  EXPECT_EQ(CharAt(u"\u3042\u3044", 1), u"\u3044");
}

TEST(TextHelpers, PosZero) {
  struct Case {
    const char16_t* sub;
    const char16_t* s;
    int32_t expected;
  } cases[] = {
      {u"lc", u"lc10", 0}, {u"10", u"lc10", 2}, {u"", u"abc", -1},  {u"a", u"", -1},
      {u"", u"", -1},      {u"x", u"abc", -1},  {u"abcd", u"abc", -1}, {u"b", u"abab", 1},
      {u"\u3044", u"\u3042\u3044", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(S(c.sub) + " in " + S(c.s));
    EXPECT_EQ(PosZero(c.sub, c.s), c.expected);
  }
}

TEST(TextHelpers, SubFromAndSubStr) {
  EXPECT_EQ(SubFrom(u"hp12", 2), u"12");
  EXPECT_EQ(SubFrom(u"hp12", 0), u"hp12");
  EXPECT_EQ(SubFrom(u"hp12", -3), u"hp12");
  EXPECT_EQ(SubFrom(u"ab", 2), u"");
  EXPECT_EQ(SubFrom(u"ab", 5), u"");
  EXPECT_EQ(SubFrom(u"", 0), u"");

  EXPECT_EQ(SubStr(u"hp12ln", 2, 2), u"12");
  EXPECT_EQ(SubStr(u"abc", -1, 2), u"ab");  // n is not reduced for a negative i
  EXPECT_EQ(SubStr(u"abc", 1, 0), u"");
  EXPECT_EQ(SubStr(u"abc", 1, -4), u"");
  EXPECT_EQ(SubStr(u"abc", 1, 100), u"bc");
  EXPECT_EQ(SubStr(u"abc", 3, 1), u"");
  EXPECT_EQ(SubStr(u"abc", 9, 1), u"");
  EXPECT_EQ(SubStr(u"abc", 0, INT32_MAX), u"abc");
}

TEST(TextHelpers, StripSpaces) {
  EXPECT_EQ(StripSpaces(u" a\u3000b c\t"), u"abc");
  EXPECT_EQ(StripSpaces(u"\r\n\x01x\x1Fy\x7F"), u"xy\x7F");  // DEL is kept
  EXPECT_EQ(StripSpaces(u"\u3042 \u3044"), u"\u3042\u3044");
  EXPECT_EQ(StripSpaces(u"   "), u"");
  EXPECT_EQ(StripSpaces(u""), u"");
}

TEST(TextHelpers, IsHalfWidth) {
  struct Case {
    const char16_t* s;
    bool expected;
  } cases[] = {
      {u"A", true},       {u" ", true},        {u"~", true},       {u"\x7F", false},
      {u"\x1F", false},   {u"\t", false},      {u"", false},       {u"\uFF71", true},
      {u"\uFF61", true},  {u"\uFF9F", true},   {u"\uFF60", false}, {u"\uFFA0", false},
      {u"\u30A2", false}, {u"\uFF21", false},  // full-width A
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(S(c.s));
    EXPECT_EQ(IsHalfWidth(c.s), c.expected);
  }
}

TEST(TextHelpers, SurrogateKind) {
  const std::u16string smile = U("\xF0\x9F\x98\x80");  // U+1F600
  ASSERT_EQ(smile.size(), 2u);
  EXPECT_EQ(SurrogateKind(smile), 1);
  EXPECT_EQ(SurrogateKind(smile.substr(1)), 2);
  EXPECT_EQ(SurrogateKind(u"a"), 0);
  EXPECT_EQ(SurrogateKind(u"\uD7FF"), 0);
  EXPECT_EQ(SurrogateKind(u"\uE000"), 0);
  EXPECT_EQ(SurrogateKind(u""), 0);  // callers never pass it; it must not crash
}

TEST(TextHelpers, TextToWideBufWritesTheZeroAndNoMore) {
  char16_t buf[8];
  for (auto& c : buf) c = u'#';
  TextToWideBuf(buf, u"ab\u3042");
  EXPECT_EQ(std::u16string(buf, 4), std::u16string(u"ab\u3042\0", 4));
  EXPECT_EQ(buf[4], u'#');
  TextToWideBuf(buf, u"");
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[1], u'b');
}

TEST(MakeRGB, RedInTheLowByte) {
  EXPECT_EQ(MakeRGB(255, 0, 0), 255);
  EXPECT_EQ(MakeRGB(0, 255, 0), 65280);
  EXPECT_EQ(MakeRGB(0, 0, 255), 16711680);
  EXPECT_EQ(MakeRGB(255, 255, 255), 16777215);
  EXPECT_EQ(MakeRGB(1, 2, 3), 1 + 2 * 256 + 3 * 65536);
  // Nothing is masked or clamped.
  EXPECT_EQ(MakeRGB(256, 0, 0), 256);
  EXPECT_EQ(MakeRGB(0, 0, 256), 16777216);
  EXPECT_EQ(MakeRGB(-1, 0, 0), -1);
  EXPECT_EQ(MakeRGB(0, 0, 32768), INT32_MIN);  // wraps in 32 bits
}

// ---------------------------------------------------------------------------
// UTF-8 <-> UTF-16

TEST(Utf, ValidTextRoundTrips) {
  const char* samples[] = {"", "abc", "m428\xEF\xBC\x8D\xE7\xB7\x9A", "\xC2\xA9",
                           "\xF0\x9F\x98\x80 x", "\xF4\x8F\xBF\xBF", "\xEF\xBF\xBD"};
  for (const char* s : samples) {
    SCOPED_TRACE(s);
    EXPECT_EQ(U16ToUtf8(Utf8ToU16(s)), s);
  }
  EXPECT_EQ(Utf8ToU16("\xE7\xB7\x9A"), u"\u7DDA");
  EXPECT_EQ(Utf8ToU16("\xF0\x9F\x98\x80"), u"\U0001F600");
}

TEST(Utf, BadUtf8BecomesReplacement) {
  struct Case {
    const char* in;
    const char16_t* out;
  } cases[] = {
      {"\xFF", u"\uFFFD"},
      {"a\x80" "b", u"a\uFFFDb"},                  // stray continuation
      {"\xC0\xAF", u"\uFFFD\uFFFD"},               // overlong
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},     // overlong
      {"\xE3\x81", u"\uFFFD"},                     // cut short at the end
      {"a\xE3\x81" "b", u"a\uFFFDb"},              // cut short inside
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},     // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xF5\x80", u"\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.in)));
    EXPECT_EQ(Utf8ToU16(c.in), c.out);
  }
}

// One rule with the answer's encoder: a lone surrogate is no character and is
// written as "?", counted when asked.
TEST(Utf, UnpairedSurrogatesBecomeQuestionMarks) {
  EXPECT_EQ(U16ToUtf8(std::u16string(1, char16_t(0xD800))), "?");
  EXPECT_EQ(U16ToUtf8(std::u16string(1, char16_t(0xDC00))), "?");
  const char16_t reversed[] = {0xDE00, 0xD83D, u'a', 0};
  EXPECT_EQ(U16ToUtf8(reversed), "??a");
  Replacements rep;
  std::string out;
  AppendUtf8(u"\u7DDA\U0001F600", out, &rep, 1);
  AppendUtf8(reversed, out, &rep, 2);
  EXPECT_EQ(out, "\xE7\xB7\x9A\xF0\x9F\x98\x80??a");
  EXPECT_EQ(rep.count, 2u);
  EXPECT_EQ(rep.first, char32_t(0xDE00));
  EXPECT_EQ(rep.line, 2u);
}

// The answer's plain lines are written in one pass: every unit ASCII and no
// line end or NUL among them, or nothing is written. The offending unit is
// put at every place of lines long enough to be read eight units at a time
// and of the short ones read a unit at a time.
TEST(Utf, PlainAsciiLineWrittenWholeOrNotAtAll) {
  const std::string before = "kept";
  for (size_t len = 0; len <= 19; ++len) {
    std::u16string line;
    std::string want = before;
    for (size_t i = 0; i < len; ++i) {
      const char c = i % 3 == 0 ? '\x7F' : i % 3 == 1 ? '\x01' : static_cast<char>('a' + i);
      line += static_cast<char16_t>(c);
      want += c;
    }
    want += "\r\n";
    std::string out = before;
    ASSERT_TRUE(AppendPlainAsciiLine(line, out)) << len;
    EXPECT_EQ(out, want) << len;

    // Units that end a line, and units beyond ASCII (a line end or a NUL in
    // their low byte included).
    for (const char16_t bad : {u'\r', u'\n', u'\0', u'\x80', u'\xFF', u'\u010A', u'\u3042'}) {
      for (size_t at = 0; at < len; ++at) {
        std::u16string broken = line;
        broken[at] = bad;
        std::string got = before;
        EXPECT_FALSE(AppendPlainAsciiLine(broken, got)) << len << " " << at << " " << int(bad);
        EXPECT_EQ(got, before);
      }
    }
  }
}

}  // namespace
