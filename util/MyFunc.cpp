// MyFunc: text and number helpers.
//
// Every number conversion here is locale-free: digits are produced with
// std::to_chars and read by hand, never with printf, strtod or iostreams, so
// a comma decimal locale cannot change a single byte of an answer.

#include "util/MyFunc.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

template <class Ch>
bool IsDigit(Ch c) {
  return c >= Ch('0') && c <= Ch('9');
}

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

// The same for four bytes: each byte 0x30..0x39 (its high half 3, and 3
// still after adding 6, which no byte of that range carries out of).
[[gnu::always_inline]] inline bool FourDigits(const char* p, uint32_t& v) {
  static_assert(std::endian::native == std::endian::little, "p[0] must be the lowest byte");
  uint32_t w;
  std::memcpy(&w, p, sizeof w);
  if ((w & 0xF0F0F0F0u) != 0x30303030u || ((w + 0x06060606u) & 0xF0F0F0F0u) != 0x30303030u)
    return false;
  w -= 0x30303030u;                  // bytes d0 d1 d2 d3, d0 lowest
  w = (w * 10) + (w >> 8);           // d0d1 in byte 0, d2d3 in byte 2
  v = (w & 0xFFu) * 100 + ((w >> 16) & 0xFFu);
  return true;
}

// Value of a hexadecimal digit, or -1.
template <class Ch>
int HexValue(Ch c) {
  if (c >= Ch('0') && c <= Ch('9')) return static_cast<int>(c - Ch('0'));
  if (c >= Ch('a') && c <= Ch('f')) return static_cast<int>(c - Ch('a')) + 10;
  if (c >= Ch('A') && c <= Ch('F')) return static_cast<int>(c - Ch('A')) + 10;
  return -1;
}

// Powers of ten that long double (64-bit significand) holds exactly:
// 10^27 = 2^27 * 5^27 and 5^27 < 2^63.
constexpr long double kExactPow10[] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
    1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
constexpr int kMaxExactPow10 = 27;

// 10^(2^i) for the binary powering of larger exponents; the compiler rounds
// each literal correctly, the first five are exact.
constexpr long double kBinaryPow10[] = {1e1L,  1e2L,  1e4L,   1e8L,  1e16L,
                                        1e32L, 1e64L, 1e128L, 1e256L};

// 10^e for 0 <= e < 512 in extended precision.
long double Pow10Extended(int e) {
  if (e <= kMaxExactPow10) return kExactPow10[e];
  long double p = 1.0L;
  for (int i = 0; e != 0; ++i, e >>= 1)
    if (e & 1) p *= kBinaryPow10[i];
  return p;
}

// Powers of ten that a Double holds exactly.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                             1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};

// --- reading numbers ------------------------------------------------------------

template <class Ch>
int32_t ParseInt(std::basic_string_view<Ch> s) {
  const size_t n = s.size();
  size_t i = 0;
  while (i < n && s[i] == Ch(' ')) ++i;
  bool neg = false;
  if (i < n && (s[i] == Ch('+') || s[i] == Ch('-'))) {
    neg = s[i] == Ch('-');
    ++i;
  }
  if (i >= n) return 0;

  bool hex = false;
  if (s[i] == Ch('$') || s[i] == Ch('x') || s[i] == Ch('X')) {
    hex = true;
    ++i;
  } else if (s[i] == Ch('0') && i + 1 < n && (s[i + 1] == Ch('x') || s[i + 1] == Ch('X'))) {
    hex = true;
    i += 2;
  }

  if (hex) {
    const size_t count = n - i;
    if (count < 1 || count > 8) return 0;
    uint32_t pattern = 0;
    for (; i < n; ++i) {
      const int d = HexValue(s[i]);
      if (d < 0) return 0;
      pattern = (pattern << 4) | static_cast<uint32_t>(d);
    }
    if (neg) pattern = 0u - pattern;
    return static_cast<int32_t>(pattern);
  }

  // Decimal, leading zeros allowed; the magnitude saturates just above the
  // range so that any number of digits is safe.
  constexpr int64_t kLimit = int64_t(1) << 31;  // |INT32_MIN|
  int64_t m = 0;
  size_t digits = 0;
  for (; i < n; ++i, ++digits) {
    if (!IsDigit(s[i])) return 0;
    if (m <= kLimit) m = m * 10 + static_cast<int64_t>(s[i] - Ch('0'));
  }
  if (digits == 0) return 0;
  if (neg) return m <= kLimit ? static_cast<int32_t>(-m) : 0;
  return m < kLimit ? static_cast<int32_t>(m) : 0;
}

template <class Ch>
double ParseFloat(std::basic_string_view<Ch> s) {
  const size_t n = s.size();
  size_t i = 0;
  while (i < n && s[i] == Ch(' ')) ++i;
  bool neg = false;
  if (i < n && (s[i] == Ch('+') || s[i] == Ch('-'))) {
    neg = s[i] == Ch('-');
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
  while (i < n && s[i] == Ch('0')) ++i;
  uint32_t four;
  while (kept <= kMaxDigits - 4 && i + 4 <= n && FourDigits(s.data() + i, four)) {
    mant = mant * 10000 + four;
    kept += 4;
    i += 4;
  }
  for (; i < n && IsDigit(s[i]); ++i) {
    if (kept < kMaxDigits) {
      mant = mant * 10 + static_cast<unsigned>(s[i] - Ch('0'));
      ++kept;
    } else {
      ++shift;
      sticky |= s[i] != Ch('0');
    }
  }
  bool anyDigit = i > first;
  if (i < n && s[i] == Ch('.')) {
    ++i;
    const size_t fraction = i;
    if (mant == 0) {
      while (i < n && s[i] == Ch('0')) ++i;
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
        mant = mant * 10 + static_cast<unsigned>(s[i] - Ch('0'));
        ++kept;
        --shift;
      } else {
        sticky |= s[i] != Ch('0');
      }
    }
    anyDigit |= i > fraction;
  }
  if (!anyDigit) return 0.0;

  int64_t exp = 0;
  if (i < n && (s[i] == Ch('e') || s[i] == Ch('E'))) {
    ++i;
    bool expNeg = false;
    if (i < n && (s[i] == Ch('+') || s[i] == Ch('-'))) {
      expNeg = s[i] == Ch('-');
      ++i;
    }
    if (i >= n || !IsDigit(s[i])) return 0.0;
    // Saturates far beyond any Double exponent: «1e99999999999999» reads as
    // an overflow, never as a wrapped int.
    for (; i < n && IsDigit(s[i]); ++i)
      if (exp < 100000000) exp = exp * 10 + static_cast<int64_t>(s[i] - Ch('0'));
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
    const double d = static_cast<double>(mant) / kPow10[-k];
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

// --- writing numbers ------------------------------------------------------------

// The two digits of every number 0..99.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The number of decimal digits of v (1 for 0).
int DigitCount(uint64_t v) {
  static constexpr uint64_t kTens[] = {1ull,
                                       10ull,
                                       100ull,
                                       1000ull,
                                       10000ull,
                                       100000ull,
                                       1000000ull,
                                       10000000ull,
                                       100000000ull,
                                       1000000000ull,
                                       10000000000ull,
                                       100000000000ull,
                                       1000000000000ull,
                                       10000000000000ull,
                                       100000000000000ull,
                                       1000000000000000ull,
                                       10000000000000000ull,
                                       100000000000000000ull,
                                       1000000000000000000ull,
                                       10000000000000000000ull};
  // t = floor(bits * log10(2)) (1233 / 4096 is just above log10(2)): v has t
  // or t + 1 digits, t + 1 when v reaches 10^t.
  const int bits = 64 - std::countl_zero(v | 1);
  const int t = (bits * 1233) >> 12;
  const int n = t + (v >= kTens[t] ? 1 : 0);
  return n > 0 ? n : 1;
}

// Writes the n decimal digits of v (v < 10^n) at out, leading zeros
// included: pairs from the end.
void PutDigitsOf(uint64_t v, int n, char* out) {
  char* p = out + n;
  while (v >= 100000000) {
    uint32_t low = static_cast<uint32_t>(v % 100000000);
    v /= 100000000;
    for (int k = 0; k < 4; ++k, low /= 100) {
      p -= 2;
      std::memcpy(p, kDigitPairs + 2 * (low % 100), 2);
    }
  }
  uint32_t w = static_cast<uint32_t>(v);
  while (p - out >= 2) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (w % 100), 2);
    w /= 100;
  }
  if (p > out) *--p = static_cast<char>('0' + w % 10);
}

// Writes v in decimal at out; returns the end.
char* PutUint(uint64_t v, char* out) {
  const int n = DigitCount(v);
  PutDigitsOf(v, n, out);
  return out + n;
}

// Writes |x| = 0.d1d2...dk * 10^e (k significant digits, no trailing zero),
// with a "-" when neg: fixed notation for e in -3..15, else scientific.
char* PutDigits(bool neg, const char* digits, int k, int e, char* o) {
  if (neg) *o++ = '-';
  if (e >= -3 && e <= 15) {
    if (e <= 0) {
      *o++ = '0';
      *o++ = '.';
      for (int i = 0; i < -e; ++i) *o++ = '0';
      for (int i = 0; i < k; ++i) *o++ = digits[i];
    } else if (k <= e) {
      for (int i = 0; i < k; ++i) *o++ = digits[i];
      for (int i = k; i < e; ++i) *o++ = '0';
    } else {
      for (int i = 0; i < e; ++i) *o++ = digits[i];
      *o++ = '.';
      for (int i = e; i < k; ++i) *o++ = digits[i];
    }
    return o;
  }
  *o++ = digits[0];
  if (k > 1) {
    *o++ = '.';
    for (int i = 1; i < k; ++i) *o++ = digits[i];
  }
  *o++ = 'E';
  int shown = e - 1;
  if (shown < 0) {
    *o++ = '-';
    shown = -shown;
  }
  return PutUint(static_cast<uint64_t>(shown), o);
}

// Writes D / 10^d (0 < D < 10^15, 0 <= d <= 18), with a "-" when neg, in
// fixed notation: its integer digits ("0" when none), then, unless it is
// whole, "." and the decimals without their trailing zeros.
char* PutDecimal(bool neg, uint64_t D, int d, char* o) {
  if (neg) *o++ = '-';
  if (d == 0) return PutUint(D, o);
  const int k = DigitCount(D);
  if (k <= d) {  // below 1: "0." and the zeros before the digits
    *o++ = '0';
    *o++ = '.';
    for (int i = k; i < d; ++i) *o++ = '0';
  } else {
    const uint64_t whole = D / static_cast<uint64_t>(kPow10[d]);
    o = PutUint(whole, o);
    D -= whole * static_cast<uint64_t>(kPow10[d]);
    *o++ = '.';
  }
  // The decimals, which end in a digit that is not 0 (D has no trailing
  // zero once they are dropped).
  int n = k <= d ? k : d;
  while (D % 10 == 0) {
    D /= 10;
    --n;
  }
  PutDigitsOf(D, n, o);
  return o + n;
}

// Reads "d.ddde+XX" (as std::to_chars writes it in scientific form) into
// digits (without the point) and returns their count; exp10 gets the
// exponent.
int SplitScientific(const char* p, const char* end, char* digits, int& exp10) {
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

// x written as FltToStr writes it, at o (room for kMaxFltChars); returns
// the end.
char* FormatFlt(double x, char* o) {
  if (std::isnan(x)) {
    std::memcpy(o, "NAN", 3);
    return o + 3;
  }
  if (std::isinf(x)) {
    if (x < 0) *o++ = '-';
    std::memcpy(o, "INF", 3);
    return o + 3;
  }
  if (x == 0.0) {  // either sign
    *o = '0';
    return o + 1;
  }
  const double ax = std::fabs(x);
  const bool neg = x < 0;

  if (ax < 1e15) {
    // Whole numbers below 10^15, the most common coordinates, are their own
    // 15-digit form: the integer's digits, no point.
    const double whole = static_cast<double>(static_cast<int64_t>(ax));
    if (whole == ax) {
      if (neg) *o++ = '-';
      return PutUint(static_cast<uint64_t>(ax), o);
    }
    // A decimal of at most 15 significant digits is x's 15-digit form when
    // it reads back as x: two decimals of 15 digits lie further apart than
    // two Doubles, so at most one reads back as x, and x, within half a
    // unit in its 53rd bit of it, rounds to it at 15 digits. Most numbers of
    // a drawing have one to four decimals: D = x * 10^k is then a whole
    // number but for the product's rounding (within a few units of its last
    // bit, the test before the division), and D / 10^k, the division exact
    // in its operands and rounded once, reads back as x.
    for (int k = 1; k <= 4; ++k) {
      const double t = ax * kPow10[k];
      if (t >= 1e15) break;
      const double D = static_cast<double>(static_cast<int64_t>(t + 0.5));
      if (std::fabs(t - D) <= t * 0x1p-50 && D / kPow10[k] == ax)
        return PutDecimal(neg, static_cast<uint64_t>(D), k, o);
    }
  }

  // Otherwise the decimal with as many decimals as 15 digits leave after x's
  // integer digits, by the same test. The product may be rounded off D; the
  // test then fails and the long way below decides.
  if (ax >= 1e-4 && ax < 1e15) {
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
      if (whole >= 1 && whole < 1e15 && whole / kPow10[d] == ax)
        return PutDecimal(neg, static_cast<uint64_t>(whole), d, o);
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
  return PutDigits(neg, digits, k, e, o);
}

// Decimal digits of v into buf (from its end); returns the first used slot.
template <class Ch>
Ch* FormatInt(int32_t v, Ch* bufEnd) {
  Ch* p = bufEnd;
  // Unsigned magnitude, so that the most negative value has one too.
  uint32_t m = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  do {
    *--p = static_cast<Ch>('0' + m % 10u);
    m /= 10u;
  } while (m != 0);
  if (v < 0) *--p = Ch('-');
  return p;
}

// Widens ASCII bytes onto a UTF-16 text.
void AppendAscii(std::u16string& out, const char* p, size_t n) {
  const size_t at = out.size();
  out.resize(at + n);
  WidenAscii(p, n, out.data() + at);
}

}  // namespace

int32_t StrToIntZero(std::u16string_view s) { return ParseInt(s); }
int32_t StrToIntZero(std::string_view s) { return ParseInt(s); }

double StrToFloatZero(std::u16string_view s) { return ParseFloat(s); }
double StrToFloatZero(std::string_view s) { return ParseFloat(s); }

std::u16string IntToText(int32_t v) {
  char16_t buf[12];
  char16_t* first = FormatInt(v, buf + 12);
  return std::u16string(first, buf + 12);
}

void AppendInt(std::u16string& out, int32_t v) {
  char16_t buf[12];
  char16_t* first = FormatInt(v, buf + 12);
  out.append(first, static_cast<size_t>(buf + 12 - first));
}

char* PutInt(int32_t v, char* out) {
  char buf[12];
  char* first = FormatInt(v, buf + 12);
  const size_t n = static_cast<size_t>(buf + 12 - first);
  std::memcpy(out, first, n);
  return out + n;
}

char* PutFlt(double x, char* out) { return FormatFlt(x, out); }

std::u16string FltToStr(double x) {
  char buf[kMaxFltChars];
  const char* end = FormatFlt(x, buf);
  std::u16string s;
  AppendAscii(s, buf, static_cast<size_t>(end - buf));
  return s;
}

void AppendFlt(std::u16string& out, double x) {
  char buf[kMaxFltChars];
  const char* end = FormatFlt(x, buf);
  AppendAscii(out, buf, static_cast<size_t>(end - buf));
}

void AppendFltField(std::u16string& out, double x) {
  char buf[kMaxFltChars + 1];
  buf[0] = ' ';
  const char* end = FormatFlt(x, buf + 1);
  AppendAscii(out, buf, static_cast<size_t>(end - buf));
}

double RoundDigits(int32_t n, int32_t mode, double x) {
  const long double p = (n >= 1 && n <= 14) ? kExactPow10[n] : 1.0L;
  const long double a = std::fabs(static_cast<long double>(x));
  // mode 0 cuts, mode 1 rounds up from 0.1 of a unit, others half up.
  const long double add = mode == 0 ? 0.0L : mode == 1 ? 0.9L : 0.5L;
  const long double q = a * p + add;
  const long double r = std::trunc(q) / p;
  const double d = static_cast<double>(r);
  return x < 0 ? -d : d;
}

double PointDist(double x1, double y1, double x2, double y2) {
  const long double dx = static_cast<long double>(x2) - static_cast<long double>(x1);
  const long double dy = static_cast<long double>(y2) - static_cast<long double>(y1);
  return static_cast<double>(std::sqrt(dx * dx + dy * dy));
}

int32_t TextLength(std::u16string_view s) { return static_cast<int32_t>(s.size()); }

std::u16string CharAt(std::u16string_view s, int32_t i) {
  return std::u16string(1, s[static_cast<size_t>(i)]);
}

int32_t PosZero(std::u16string_view sub, std::u16string_view s) {
  if (sub.empty() || s.empty()) return -1;
  const size_t at = s.find(sub);
  return at == std::u16string_view::npos ? -1 : static_cast<int32_t>(at);
}

std::u16string SubFrom(std::u16string_view s, int32_t i) {
  const size_t from = i < 0 ? 0 : static_cast<size_t>(i);
  if (from >= s.size()) return {};
  return std::u16string(s.substr(from));
}

std::u16string SubStr(std::u16string_view s, int32_t i, int32_t n) {
  const size_t from = i < 0 ? 0 : static_cast<size_t>(i);
  if (n <= 0 || from >= s.size()) return {};
  return std::u16string(s.substr(from, static_cast<size_t>(n)));
}

std::u16string StripSpaces(std::u16string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (char16_t c : s)
    if (c != u'\u3000' && c != u' ' && c >= 0x20) out.push_back(c);
  return out;
}

bool IsHalfWidth(std::u16string_view s) {
  // Whole-text comparison in code-unit order; for the one unit the callers
  // pass this is a range test, and an empty text is below both ranges.
  return (s >= u" " && s <= u"~") || (s >= u"\uFF61" && s <= u"\uFF9F");
}

int32_t SurrogateKind(std::u16string_view s) {
  if (s.empty()) return 0;  // defensive: callers pass a non-empty text
  const char16_t c = s[0];
  if (c >= 0xD800 && c <= 0xDBFF) return 1;
  if (c >= 0xDC00 && c <= 0xDFFF) return 2;
  return 0;
}

void TextToWideBuf(char16_t* buf, std::u16string_view s) {
  if (!s.empty()) std::memcpy(buf, s.data(), s.size() * sizeof(char16_t));
  buf[s.size()] = 0;
}

int32_t MakeRGB(int32_t r, int32_t g, int32_t b) {
  // 32-bit wrap-around arithmetic: out-of-range values spill into the
  // neighbouring bytes, and an overflow wraps instead of being undefined.
  const uint32_t v = static_cast<uint32_t>(r) + static_cast<uint32_t>(g) * 256u +
                     static_cast<uint32_t>(b) * 65536u;
  return static_cast<int32_t>(v);
}
