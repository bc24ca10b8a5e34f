// The number conversions against references on millions of values:
// FltToStr's shortcuts for whole numbers and decimals of up to 15 digits
// write what the 15-digit rounding of 18 correctly rounded digits writes;
// StrToFloatZero's double-precision shortcut reads what scaling the digits
// in extended precision reads, bit for bit; and over more than ten million
// values the conversions (the formatter as bytes and as text, the reader on
// bytes and on text) give exactly what they gave before the byte-level
// reader and the faster formatter (tests/support/NumbersBefore.h).
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/NumbersBefore.h"
#include "util/MyFunc.h"

namespace {

// The 15-significant-digit format done the long way: 18 correctly rounded
// digits, rounded half up at the 16th, trailing zeros dropped; fixed
// notation for exponents -3..15, else "d.dddE-x".
std::u16string RefFlt(double x) {
  if (std::isnan(x)) return u"NAN";
  if (std::isinf(x)) return x < 0 ? u"-INF" : u"INF";
  if (x == 0.0) return u"0";
  char sci[40];
  const auto res = std::to_chars(sci, sci + sizeof sci, std::fabs(x), std::chars_format::scientific, 17);
  std::string digits;
  const char* p = sci;
  for (; *p != 'e'; ++p)
    if (*p != '.') digits += *p;
  const char* q = p + 1;  // the exponent: a sign, then digits
  const bool expNeg = *q++ == '-';
  int e = 0;
  std::from_chars(q, static_cast<const char*>(res.ptr), e);
  e = (expNeg ? -e : e) + 1;
  digits.resize(16);
  if (digits[15] >= '5') {
    int i = 14;
    while (i >= 0 && digits[i] == '9') digits[static_cast<size_t>(i--)] = '0';
    if (i >= 0) {
      ++digits[static_cast<size_t>(i)];
    } else {
      digits = "1" + std::string(14, '0');
      ++e;
    }
  }
  digits.resize(15);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int k = static_cast<int>(digits.size());
  std::string s = x < 0 ? "-" : "";
  if (e >= -3 && e <= 15) {
    if (e <= 0) {
      s += "0." + std::string(static_cast<size_t>(-e), '0') + digits;
    } else {
      for (int i = 0; i < e; ++i) s += i < k ? digits[static_cast<size_t>(i)] : '0';
      if (k > e) s += "." + digits.substr(static_cast<size_t>(e));
    }
  } else {
    s += digits.substr(0, 1);
    if (k > 1) s += "." + digits.substr(1);
    s += "E" + std::to_string(e - 1);
  }
  return std::u16string(s.begin(), s.end());
}

// Decimal text read the long way: all significant digits (at most 19) as a
// whole number, scaled by the power of ten in extended precision, rounded
// to a Double once. Only for the plain «-ddd.ddd» texts made below.
double RefRead(const std::string& t) {
  bool neg = false;
  size_t i = 0;
  if (t[i] == '-') {
    neg = true;
    ++i;
  }
  uint64_t mant = 0;
  int scale = 0;
  bool point = false;
  for (; i < t.size(); ++i) {
    if (t[i] == '.') {
      point = true;
      continue;
    }
    mant = mant * 10 + static_cast<uint64_t>(t[i] - '0');
    if (point) ++scale;
  }
  long double p = 1.0L;
  for (int k = 0; k < scale; ++k) p *= 10.0L;  // exact up to 10^27
  const double d = static_cast<double>(static_cast<long double>(mant) / p);
  return neg ? -d : d;
}

uint64_t Bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

TEST(NumberFormat, ShortcutsWriteWhatTheFifteenDigitRoundingWrites) {
  std::mt19937_64 rng(428);
  const double fixed[] = {1e15,   999999999999999.0, 999999999999999.9, 1e-4,  9.99999999999e-5,
                          0.001,  1000000000000005.0, 123.45,           0.1,   1.0 / 3,
                          1e11,   99999999999.9999,  5e-324,           2.2250738585072014e-308,
                          1e308,  4503599627370497.5, 0.30000000000000004};
  for (double x : fixed) {
    EXPECT_EQ(FltToStr(x), RefFlt(x)) << x;
    EXPECT_EQ(FltToStr(-x), RefFlt(-x)) << -x;
  }
  int differ = 0;
  for (int i = 0; i < 1500000 && differ < 10; ++i) {
    const uint64_t r = rng();
    double x;
    switch (i % 7) {
      case 0:  // any bit pattern
        std::memcpy(&x, &r, sizeof x);
        if (!std::isfinite(x)) continue;
        break;
      case 1:  // whole numbers up to 10^16
        x = static_cast<double>(r % 10000000000000000ull);
        break;
      case 2:  // up to 6 decimals, coordinates of a drawing
        x = static_cast<double>(r % 100000000000ull) /
            std::pow(10.0, static_cast<double>((r >> 58) % 7));
        break;
      case 3:  // binary fractions across magnitudes
        x = static_cast<double>(r % 20000) / 16.0 * std::pow(10.0, static_cast<double>((r >> 50) % 12) - 6);
        break;
      case 4:  // near powers of ten, a few units in the last place away
      {
        x = std::pow(10.0, static_cast<double>(r % 40) - 20);
        uint64_t b = Bits(x) + (r >> 60) - 8;
        std::memcpy(&x, &b, sizeof x);
        break;
      }
      case 5:  // full precision
        x = std::uniform_real_distribution<double>(-1e5, 1e5)(rng);
        break;
      default:  // 1 to 15 significant digits, the point anywhere from 1e-6 to 1e16
      {
        static const uint64_t kTen[] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull,
                                        1000000ull, 10000000ull, 100000000ull, 1000000000ull,
                                        10000000000ull, 100000000000ull, 1000000000000ull,
                                        10000000000000ull, 100000000000000ull, 1000000000000000ull};
        const uint64_t digits = 1 + (r >> 8) % 15;
        const double D = static_cast<double>(r % kTen[digits]);
        x = D / std::pow(10.0, static_cast<double>((r >> 56) % 22));
        break;
      }
    }
    if (r >> 63) x = -x;
    if (FltToStr(x) != RefFlt(x)) {
      ++differ;
      ADD_FAILURE() << "FltToStr(" << RefFlt(x).size() << "-unit value with bits " << Bits(x) << ")";
    }
  }
}

TEST(NumberRead, DoublePrecisionShortcutReadsWhatExtendedPrecisionReads) {
  std::mt19937_64 rng(1428);
  int differ = 0;
  for (int i = 0; i < 1500000 && differ < 10; ++i) {
    const uint64_t r = rng();
    // Up to 2^53 + 1 and 16-digit values, with 0 to 5 decimals.
    const uint64_t bound = i % 3 == 0 ? 9007199254740993ull : i % 3 == 1 ? 10000000000000000ull : 100000000ull;
    std::string t = std::to_string((r >> 4) % bound);
    const size_t dec = static_cast<size_t>(r % 6);
    if (dec > 0) {
      while (t.size() <= dec) t = "0" + t;
      t.insert(t.size() - dec, ".");
    }
    if ((r >> 62) & 1) t = "-" + t;
    const double got = StrToFloatZero(std::u16string(t.begin(), t.end()));
    if (Bits(got) != Bits(RefRead(t))) {
      ++differ;
      ADD_FAILURE() << "StrToFloatZero(" << t << ")";
    }
  }
}

// The values of the comparison with the conversions of before: every kind
// a drawing holds and those where a shortcut could go wrong.
double Sample(std::mt19937_64& rng, int kind) {
  static const double kTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
  const uint64_t r = rng();
  double x = 0;
  switch (kind) {
    case 0: {  // any bit pattern but NaNs and infinities
      std::memcpy(&x, &r, sizeof x);
      if (!std::isfinite(x)) x = static_cast<double>(r >> 12);
      break;
    }
    case 1: {  // a short decimal (1 to 6 digits, 0 to 8 decimals) at every magnitude
      const uint64_t digits = 1 + r % 6;
      const double D = static_cast<double>((r >> 8) % static_cast<uint64_t>(kTen[digits]));
      x = D / kTen[(r >> 40) % 9] * kTen[(r >> 48) % 16] / kTen[(r >> 56) % 16];
      break;
    }
    case 2: {  // a decimal of 1 to 4 decimals below 10^15, as the shortcut sees them
      const int k = 1 + static_cast<int>(r % 4);
      const uint64_t D = (r >> 8) % static_cast<uint64_t>(kTen[1 + (r >> 3) % 15]);
      x = static_cast<double>(D) / kTen[k];
      break;
    }
    case 3: {  // next to a rounding boundary: a few units in the last place
               // from a short decimal, a 15-digit one, a power of ten or a
               // 16th digit of 5
      double base;
      switch ((r >> 4) % 4) {
        case 0: base = static_cast<double>((r >> 8) % 100000) / kTen[(r >> 30) % 5]; break;
        case 1: base = static_cast<double>((r >> 8) % 1000000000000000ull) / kTen[(r >> 60) % 16]; break;
        case 2: base = kTen[(r >> 8) % 19] / kTen[(r >> 20) % 19]; break;
        default:
          base = (static_cast<double>((r >> 8) % 1000000000000000ull) + 0.5) / kTen[(r >> 60) % 16];
          break;
      }
      uint64_t b;
      std::memcpy(&b, &base, sizeof b);
      b += (r & 15) - 8;
      std::memcpy(&x, &b, sizeof x);
      if (!std::isfinite(x)) x = base;
      break;
    }
    default: {  // a coordinate of a drawing at full precision
      x = std::uniform_real_distribution<double>(-2000, 86000)(rng);
      break;
    }
  }
  return (r >> 63) ? -x : x;
}

// The texts of numbers as files hold them: FltToStr's, the shortest and
// the 17-digit round trip, and sometimes a scientific form.
int Spellings(double x, uint64_t r, char (&buf)[4][64], size_t (&len)[4]) {
  const auto put = [&](int k, char* end) { len[k] = static_cast<size_t>(end - buf[k]); };
  put(0, PutFlt(x, buf[0]));
  put(1, std::to_chars(buf[1], buf[1] + 64, x).ptr);
  put(2, std::to_chars(buf[2], buf[2] + 64, x, std::chars_format::general, 17).ptr);
  if ((r & 1) == 0) return 3;
  put(3, std::to_chars(buf[3], buf[3] + 64, x, std::chars_format::scientific,
                       static_cast<int>((r >> 1) % 20))
             .ptr);
  return 4;
}

TEST(NumbersAsBefore, TenMillionValuesWrittenAndReadExactlyAsBefore) {
  std::mt19937_64 rng(20240428);
  constexpr int kValues = 10000000;
  int differ = 0;
  for (int i = 0; i < kValues && differ < 10; ++i) {
    const double x = Sample(rng, i % 5);
    numbers_before::detail::FltText before;
    numbers_before::detail::FormatFlt(x, before);
    char buf[kMaxFltChars];
    const size_t n = static_cast<size_t>(PutFlt(x, buf) - buf);
    bool same = n == before.len;
    for (size_t k = 0; same && k < n; ++k) same = buf[k] == static_cast<char>(before.buf[k]);
    // The text form is the same bytes widened: checked on every 16th value.
    if (same && i % 16 == 0) same = FltToStr(x) == std::u16string(before.buf, before.len);
    if (!same) {
      ++differ;
      ADD_FAILURE() << "FltToStr of the value with bits " << Bits(x) << " gives "
                    << std::string(buf, n) << ", before "
                    << std::string(before.buf, before.buf + before.len);
    }
    if (i % 4 != 0) continue;  // the reader on a quarter of them, in every spelling
    char texts[4][64];
    size_t lens[4];
    const int count = Spellings(x, rng(), texts, lens);
    for (int k = 0; k < count; ++k) {
      const std::string_view t(texts[k], lens[k]);
      char16_t t16[64];
      for (size_t j = 0; j < t.size(); ++j) t16[j] = static_cast<char16_t>(t[j]);
      const std::u16string_view v16(t16, t.size());
      const uint64_t want = Bits(numbers_before::StrToFloatZero(v16));
      if (Bits(StrToFloatZero(t)) != want || Bits(StrToFloatZero(v16)) != want) {
        ++differ;
        ADD_FAILURE() << "StrToFloatZero(" << t << ")";
      }
    }
  }
}

}  // namespace
