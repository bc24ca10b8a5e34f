// The number conversions as they were before the byte-level reader and the
// faster formatter, kept verbatim as the reference that the new ones must
// match bit for bit and byte for byte (tests/test_numbers_reference.cpp).
// Only the names changed: everything lives in numbers_before.
#pragma once

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace numbers_before {

namespace detail {

inline bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// When the four units at p are all digits, their value (the first the most
// significant) in v. The units are tested four at a time in 16-bit lanes:
// none may have its top bit set (so that the sums below stay in their
// lanes), each must be at least '0' and, plus 0x7FC6, stay below 0x8000 (so
// at most '9').
[[gnu::always_inline]] inline bool FourDigits(const char16_t* p, uint32_t& v) {
  static_assert(std::endian::native == std::endian::little, "p[0] must be the lowest lane");
  constexpr uint64_t kTop = 0x8000800080008000ull;
  constexpr uint64_t kZeros = 0x0030003000300030ull;
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if ((w & kTop) != 0 || (((w | kTop) - kZeros) & kTop) != kTop ||
      ((w + 0x7FC67FC67FC67FC6ull) & kTop) != 0)
    return false;
  uint64_t d = w - kZeros;                               // lanes d0 d1 d2 d3, d0 lowest
  d = ((d * 10) + (d >> 16)) & 0x0000FFFF0000FFFFull;    // d0d1, d2d3
  v = static_cast<uint32_t>((d * 100) + (d >> 32));      // d0d1d2d3
  return true;
}

// Value of a hexadecimal digit, or -1.
inline int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Powers of ten that long double (64-bit significand) holds exactly:
// 10^27 = 2^27 * 5^27 and 5^27 < 2^63.
inline constexpr long double kExactPow10[] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
    1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
inline constexpr int kMaxExactPow10 = 27;

// 10^(2^i) for the binary powering of larger exponents; the compiler rounds
// each literal correctly, the first five are exact.
inline constexpr long double kBinaryPow10[] = {1e1L,  1e2L,  1e4L,   1e8L,  1e16L,
                                        1e32L, 1e64L, 1e128L, 1e256L};

// 10^e for 0 <= e < 512 in extended precision.
inline long double Pow10Extended(int e) {
  if (e <= kMaxExactPow10) return kExactPow10[e];
  long double p = 1.0L;
  for (int i = 0; e != 0; ++i, e >>= 1)
    if (e & 1) p *= kBinaryPow10[i];
  return p;
}

// The digits and exponent of FltToStr's number format, written into a small
// fixed buffer so that FltToStr and AppendFlt share it without allocating.
// A number is written into a buffer that holds at most one unit (a field's
// blank): the writers' fixed-size copies need the room after it.
struct FltText {
  char16_t buf[40];
  size_t len = 0;
  void Put(char16_t c) { buf[len++] = c; }
  void Put(const char* ascii) {
    while (*ascii) Put(static_cast<char16_t>(*ascii++));
  }
};

// Writes |x| = 0.d1d2...dk * 10^e (k significant digits, no trailing zero),
// with a "-" when neg: fixed notation for e in -3..15, else scientific.
inline void PutDigits(bool neg, const char* digits, int k, int e, FltText& out) {
  char16_t* o = out.buf + out.len;
  if (neg) *o++ = u'-';
  if (e >= -3 && e <= 15) {
    if (e <= 0) {
      *o++ = u'0';
      *o++ = u'.';
      for (int i = 0; i < -e; ++i) *o++ = u'0';
      for (int i = 0; i < k; ++i) *o++ = static_cast<char16_t>(digits[i]);
    } else if (k <= e) {
      for (int i = 0; i < k; ++i) *o++ = static_cast<char16_t>(digits[i]);
      for (int i = k; i < e; ++i) *o++ = u'0';
    } else {
      for (int i = 0; i < e; ++i) *o++ = static_cast<char16_t>(digits[i]);
      *o++ = u'.';
      for (int i = e; i < k; ++i) *o++ = static_cast<char16_t>(digits[i]);
    }
    out.len = static_cast<size_t>(o - out.buf);
    return;
  }
  *o++ = static_cast<char16_t>(digits[0]);
  if (k > 1) {
    *o++ = u'.';
    for (int i = 1; i < k; ++i) *o++ = static_cast<char16_t>(digits[i]);
  }
  *o++ = u'E';
  int shown = e - 1;
  if (shown < 0) {
    *o++ = u'-';
    shown = -shown;
  }
  char16_t rev[8];
  int n = 0;
  do {
    rev[n++] = static_cast<char16_t>(u'0' + shown % 10);
    shown /= 10;
  } while (shown != 0);
  while (n > 0) *o++ = rev[--n];
  out.len = static_cast<size_t>(o - out.buf);
}

// The two digits of every number 0..99.
inline constexpr char16_t kDigitPairs[] =
    u"00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    u"40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    u"8081828384858687888990919293949596979899";

// Writes D / 10^d (0 < D < 10^15, 0 <= d <= 18), with a "-" when neg, in
// the fixed notation PutDigits gives such a value: its integer digits ("0"
// when none), then, unless it is whole, "." and the decimals without their
// trailing zeros.
inline void PutDecimal(bool neg, uint64_t D, int d, FltText& out) {
  // D's digits, two at a time from the end, then left zeros up to at least
  // one integer digit. The buffer leaves room for the fixed-size copies
  // below, which may read past the digits (what they copy beyond is cut).
  char16_t digits[64];
  char16_t* const end = digits + 24;
  char16_t* p = end;
  const auto putPair = [&p](uint32_t v) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * v, 2 * sizeof(char16_t));
  };
  // The last eight digits apart: the rest is then below 10^7, and both
  // parts take 32-bit arithmetic.
  if (D >= 100000000) {
    uint32_t low = static_cast<uint32_t>(D % 100000000);
    for (int k = 0; k < 4; ++k, low /= 100) putPair(low % 100);
    D /= 100000000;
  }
  uint32_t high = static_cast<uint32_t>(D);
  for (; high >= 100; high /= 100) putPair(high % 100);
  if (high >= 10)
    putPair(high);
  else
    *--p = static_cast<char16_t>(u'0' + high);
  while (end - p <= d) *--p = u'0';
  const int whole = static_cast<int>(end - p) - d;  // integer digits
  char16_t* last = end;                              // without trailing zeros
  while (last - p > whole && last[-1] == u'0') --last;

  char16_t* o = out.buf + out.len;
  if (neg) *o++ = u'-';
  std::memcpy(o, p, 16 * sizeof(char16_t));  // at most 15 integer digits
  o += whole;
  if (last - p > whole) {
    *o++ = u'.';
    std::memcpy(o, p + whole, 20 * sizeof(char16_t));  // at most 18 decimals
    o += (last - p) - whole;
  }
  out.len = static_cast<size_t>(o - out.buf);
}

// Reads "d.ddde+XX" (as std::to_chars writes it in scientific form) into
// digits (without the point) and returns their count; exp10 gets the
// exponent.
inline int SplitScientific(const char* p, const char* end, char* digits, int& exp10) {
  int k = 0;
  for (; p < end && *p != 'e'; ++p) {
    if (*p != '.') digits[k++] = *p;
  }
  ++p;  // 'e'
  const bool expNeg = p < end && *p == '-';
  ++p;  // the exponent's sign
  exp10 = 0;
  for (; p < end; ++p) exp10 = exp10 * 10 + (*p - '0');
  if (expNeg) exp10 = -exp10;
  return k;
}

inline void FormatFlt(double x, FltText& out) {
  if (std::isnan(x)) {
    out.Put("NAN");
    return;
  }
  if (std::isinf(x)) {
    if (x < 0) out.Put(u'-');
    out.Put("INF");
    return;
  }
  if (x == 0.0) {  // either sign
    out.Put(u'0');
    return;
  }
  const double ax = std::fabs(x);

  // Whole numbers below 10^15, the most common coordinates, are their own
  // 15-digit form: the integer's digits, no point.
  if (ax < 1e15 && static_cast<double>(static_cast<int64_t>(ax)) == ax) {
    PutDecimal(x < 0, static_cast<uint64_t>(ax), 0, out);
    return;
  }

  // A decimal of at most 15 significant digits, as almost every number of a
  // drawing is: the whole number D = x * 10^d, with d the decimals that 15
  // digits leave after x's integer digits, such that D / 10^d reads back as
  // x (the division, exact in its operands, is rounded once). Two decimals
  // of 15 digits lie further apart than two Doubles, so at most one reads
  // back as x, and x, within half a unit in its 53rd bit of it, rounds to it
  // at 15 digits: its digits are x's 15-digit form. The product may be
  // rounded off D; the check then fails and the long way below decides.
  if (ax >= 1e-4 && ax < 1e15) {
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                        1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                        1e14, 1e15, 1e16, 1e17, 1e18};
    // x's integer digits n (10^(n-1) <= ax < 10^n, -3 <= n <= 15) from its
    // binary exponent: floor(e2 * log10(2)) + 1, or one more. A miss at a
    // power of ten only makes the check below fail.
    uint64_t bits;
    std::memcpy(&bits, &ax, sizeof bits);
    const int e2 = static_cast<int>(bits >> 52) - 1023;
    int n = ((e2 * 78913) >> 18) + 1;
    if (n < 15 && ax >= (n >= 0 ? kPow10[n] : 1.0 / kPow10[-n])) ++n;
    const int d = 15 - n;  // 0..18
    if (d >= 0 && d <= 18) {
      const double whole = static_cast<double>(static_cast<int64_t>(ax * kPow10[d] + 0.5));
      if (whole >= 1 && whole < 1e15 && whole / kPow10[d] == ax) {
        PutDecimal(x < 0, static_cast<uint64_t>(whole), d, out);
        return;
      }
    }
  }

  char sci[40];
  char digits[24];
  int exp10 = 0;

  // 18 correctly rounded significant digits: "d.ddddddddddddddddde-XXX".
  const auto res = std::to_chars(sci, sci + sizeof sci, ax, std::chars_format::scientific, 17);
  SplitScientific(sci, res.ptr, digits, exp10);
  // |x| = 0.d1d2... * 10^E
  int e = exp10 + 1;

  // 15 significant digits, the 16th deciding; a carry may add a new leading
  // digit (999999999999999.9 -> 1E15).
  int k = 15;
  if (digits[15] >= '5') {
    int i = 14;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits[0] = '1';
      for (int j = 1; j < 15; ++j) digits[j] = '0';
      ++e;
    }
  }
  while (k > 1 && digits[k - 1] == '0') --k;
  PutDigits(x < 0, digits, k, e, out);
}


}  // namespace detail

inline double StrToFloatZero(std::u16string_view s) {
  using namespace detail;
  const size_t n = s.size();
  size_t i = 0;
  while (i < n && s[i] == u' ') ++i;
  bool neg = false;
  if (i < n && (s[i] == u'+' || s[i] == u'-')) {
    neg = s[i] == u'-';
    ++i;
  }

  // Up to 19 significant digits are kept exactly in mant (they fit 64 bits);
  // later ones only shift the exponent and, when not zero, mark the value as
  // lying above mant (sticky). Zeros before the first significant digit are
  // not kept; after the point they only shift.
  constexpr int kMaxDigits = 19;
  uint64_t mant = 0;
  int kept = 0;
  bool sticky = false;
  int64_t shift = 0;  // power of ten that mant is scaled by, before the exponent

  const size_t first = i;
  while (i < n && s[i] == u'0') ++i;
  uint32_t four;
  while (kept <= kMaxDigits - 4 && i + 4 <= n && FourDigits(s.data() + i, four)) {
    mant = mant * 10000 + four;
    kept += 4;
    i += 4;
  }
  for (; i < n && IsDigit(s[i]); ++i) {
    if (kept < kMaxDigits) {
      mant = mant * 10 + static_cast<unsigned>(s[i] - u'0');
      ++kept;
    } else {
      ++shift;
      sticky |= s[i] != u'0';
    }
  }
  bool anyDigit = i > first;
  if (i < n && s[i] == u'.') {
    ++i;
    const size_t fraction = i;
    if (mant == 0) {
      while (i < n && s[i] == u'0') ++i;
      shift -= static_cast<int64_t>(i - fraction);
    }
    while (kept <= kMaxDigits - 4 && i + 4 <= n && FourDigits(s.data() + i, four)) {
      mant = mant * 10000 + four;
      kept += 4;
      shift -= 4;
      i += 4;
    }
    for (; i < n && IsDigit(s[i]); ++i) {
      if (kept < kMaxDigits) {
        mant = mant * 10 + static_cast<unsigned>(s[i] - u'0');
        ++kept;
        --shift;
      } else {
        sticky |= s[i] != u'0';
      }
    }
    anyDigit |= i > fraction;
  }
  if (!anyDigit) return 0.0;

  int64_t exp = 0;
  if (i < n && (s[i] == u'e' || s[i] == u'E')) {
    ++i;
    bool expNeg = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
      expNeg = s[i] == u'-';
      ++i;
    }
    if (i >= n || !IsDigit(s[i])) return 0.0;
    // Saturates far beyond any Double exponent: «1e99999999999999» reads as
    // an overflow, never as a wrapped int.
    for (; i < n && IsDigit(s[i]); ++i)
      if (exp < 100000000) exp = exp * 10 + (s[i] - u'0');
    if (expNeg) exp = -exp;
  }
  if (i != n) return 0.0;

  const double zero = neg ? -0.0 : 0.0;
  if (mant == 0) return zero;

  // value = mant * 10^k with mant of `kept` digits, so
  // 10^(kept-1+k) <= value < 10^(kept+k).
  const int64_t k = shift + exp;
  if (kept - 1 + k > 308) return 0.0;  // beyond the Double range
  if (kept + k < -330) return zero;     // below half the smallest Double

  // The common numbers in double precision, where that gives the very same
  // Double as the extended path below: a whole number (k = 0) converts with
  // one rounding either way; a number of up to 4 decimals is mant / 10^n
  // with both operands exact, and the binary fraction of any multiple of
  // 1 / 5^n (n <= 4) never holds ten equal bits in a row, so the extended
  // quotient is never rounded onto a midpoint between two Doubles: rounding
  // it once more gives the correctly rounded quotient, as the one division
  // in double precision does.
  if (!sticky && mant < (uint64_t(1) << 53) && k <= 0 && k >= -4) {
    static constexpr double kDiv[] = {1e0, 1e1, 1e2, 1e3, 1e4};
    const double d = static_cast<double>(mant) / kDiv[-k];
    return neg ? -d : d;
  }

  long double m = static_cast<long double>(mant);
  if (sticky) m += 0.5L;
  long double r;
  if (k >= 0)
    r = m * Pow10Extended(static_cast<int>(k));
  else
    r = m / Pow10Extended(static_cast<int>(-k));
  const double d = static_cast<double>(r);
  if (std::isinf(d)) return 0.0;
  return neg ? -d : d;
}


inline std::u16string FltToStr(double x) {
  detail::FltText t;
  detail::FormatFlt(x, t);
  return std::u16string(t.buf, t.len);
}

}  // namespace numbers_before
