// Utf8: the UTF-8 codec and the ASCII block helpers (see Utf8.h).
#include "util/Utf8.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Converts between UTF-8 bytes and UTF-16 units, moving ASCII runs in blocks and the other
// characters one at a time. The two strict functions and the forgiving decoder share one loop:
// pass the ASCII run, give the byte that ended it to DecodeChar, step on by the length it reports;
// they differ in what a fault does. Encoding sizes the output in a first pass and fills it in a
// second, so Utf8Length and PutUtf8 must classify each unit alike. The loose pair bypasses
// DecodeChar and carries lone surrogates through as three bytes. No state is kept between calls.
constexpr uint64_t kHighBits = 0x8080808080808080ull;

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

std::string Hex2(unsigned char b) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s = "0x";
  s += digits[b >> 4];
  s += digits[b & 15];
  return s;
}

// What is wrong with a sequence that does not decode.
enum class Fault {
  None,
  StrayContinuation,  // 0x80..0xBF where a character starts
  OverlongLead,       // 0xC0, 0xC1
  NeverOccurs,        // 0xF5..0xFF
  EndsInside,         // the text ends inside a character
  CutShort,           // a byte that is no continuation byte inside one
  Surrogate,          // 0xED 0xA0..0xBF: a surrogate code point
  BeyondMax,          // 0xF4 0x90..0xBF: above U+10FFFF
  Overlong,           // 0xE0 0x80..0x9F, 0xF0 0x80..0x8F
};

// cp means something only when fault is None. On a fault, len is how far a forgiving caller may
// step, and it excludes the byte that broke the sequence, which may start a character itself.
struct Decoded {
  char32_t cp;
  size_t len;   // bytes of the character; on a fault, of its longest valid beginning (>= 1)
  Fault fault;
  unsigned char at;  // the byte that broke it (the lead byte for lead faults)
};

// Decodes the character starting at s[0], which is not ASCII; n >= 1 bytes
// are there.
inline Decoded DecodeChar(const unsigned char* s, size_t n) {
  const unsigned char b0 = s[0];
  size_t len;
  char32_t cp;
  // Narrowing the second byte's range for four leads rules out overlong forms, surrogates and
  // values above U+10FFFF early, so the finished cp needs no check.
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    cp = b0 & 0x1Fu;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    cp = b0 & 0x0Fu;
    if (b0 == 0xE0) lo = 0xA0;  // below: overlong
    if (b0 == 0xED) hi = 0x9F;  // above: a surrogate
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    cp = b0 & 0x07u;
    if (b0 == 0xF0) lo = 0x90;  // below: overlong
    if (b0 == 0xF4) hi = 0x8F;  // above: beyond U+10FFFF
  } else {
    // Relies on the caller having passed over ASCII: a byte below 0x80 would be reported here as a
    // stray continuation.
    const Fault f = b0 <= 0xBF ? Fault::StrayContinuation
                    : b0 <= 0xC1 ? Fault::OverlongLead
                                 : Fault::NeverOccurs;
    return {0, 1, f, b0};
  }
  for (size_t k = 1; k < len; ++k) {
    // Bytes 0 to k-1 have passed by now, so k is the length of the valid beginning: E2 82 at the
    // end of the text gives len 2.
    if (k >= n) return {0, k, Fault::EndsInside, 0};
    const unsigned char b = s[k];
    const unsigned char blo = k == 1 ? lo : 0x80, bhi = k == 1 ? hi : 0xBF;
    if (b < blo || b > bhi) {
      // A byte outside 0x80..0xBF is tested first, since it cuts a character short whatever the
      // lead. What remains failed a narrowed range, which only E0, ED, F0 and F4 have; E0 and F0
      // keep the default.
      Fault f = Fault::Overlong;
      if (b < 0x80 || b > 0xBF)
        f = Fault::CutShort;
      else if (b0 == 0xED)
        f = Fault::Surrogate;
      else if (b0 == 0xF4)
        f = Fault::BeyondMax;
      return {0, k, f, b};
    }
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (b & 0x3Fu);
  }
  return {cp, len, Fault::None, 0};
}

std::string FaultText(const Decoded& d) {
  switch (d.fault) {
    case Fault::StrayContinuation: return "a continuation byte " + Hex2(d.at) + " without a lead byte";
    case Fault::OverlongLead: return "byte " + Hex2(d.at) + " starts an overlong form";
    case Fault::NeverOccurs: return "byte " + Hex2(d.at) + " never occurs in UTF-8";
    case Fault::EndsInside: return "the text ends inside a character";
    case Fault::CutShort: return "a character is cut short by byte " + Hex2(d.at);
    case Fault::Surrogate: return "a surrogate code point is encoded";
    case Fault::BeyondMax: return "a code point beyond U+10FFFF is encoded";
    case Fault::Overlong: return "an overlong form";
    case Fault::None: break;
  }
  return std::string();
}

// Writes cp as one unit or a surrogate pair; returns the units written.
inline size_t PutUnits(char32_t cp, char16_t* out) {
  if (cp < 0x10000) {
    out[0] = static_cast<char16_t>(cp);
    return 1;
  }
  cp -= 0x10000;
  out[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
  out[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  return 2;
}

}  // namespace

std::string CodePointName(char32_t c) {
  static const char digits[] = "0123456789ABCDEF";
  char hex[8];
  int n = 0;
  // Digits come out lowest first and are reversed below. The n < 4 test pads with zeros, so 0xE9
  // is stored as 9, E, 0, 0 and read back as 00E9; 32 bits fill at most the eight places of hex.
  for (uint32_t v = static_cast<uint32_t>(c); v != 0 || n < 4; v >>= 4) hex[n++] = digits[v & 15];
  std::string s = "U+";
  while (n > 0) s += hex[--n];
  return s;
}

void NoteReplaced(std::u16string_view s, size_t i, Replacements* rep, size_t line) {
  if (!rep || i >= s.size()) return;
  const char16_t u = s[i];
  // A low unit directly after a high one is always the end of a pair, so looking one unit back is
  // enough.
  if (IsLow(u) && i > 0 && IsHigh(s[i - 1])) return;  // the pair's second unit
  if (IsHigh(u) && i + 1 < s.size() && IsLow(s[i + 1])) {
    rep->Note(0x10000 + ((char32_t(u) - 0xD800) << 10) + (s[i + 1] - 0xDC00u), line);
  } else {
    rep->Note(u, line);
  }
}

// ---------------------------------------------------------------------------
// ASCII blocks

size_t AsciiPrefix(const char* p, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    int mask = _mm_movemask_epi8(v);
    // The mask holds the top bit of each byte, byte 0 lowest, so its count of trailing zeros is
    // the index of the first byte beyond ASCII.
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    // Tells only that one of the eight bytes is beyond ASCII; the byte loop below finds which, so
    // the result does not depend on byte order.
    if (w & kHighBits) break;
  }
  while (i < n && static_cast<unsigned char>(p[i]) < 0x80) ++i;
  return i;
}

void WidenAscii(const char* p, size_t n, char16_t* out) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // Interleaving with zero bytes puts each byte in the low half of a little-endian unit: 0x41
    // becomes 41 00.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(v, zero));
  }
#endif
  for (; i < n; ++i) out[i] = static_cast<char16_t>(static_cast<unsigned char>(p[i]));
}

size_t AsciiPrefix16(const char16_t* p, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  // These bits are clear in a unit exactly when it is below 0x80.
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  for (; i + 8 <= n; i += 8) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i h = _mm_and_si128(v, high);
    int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(h, _mm_setzero_si128()));
    // Leaves i at the start of the failing block, and the loop below finds the exact unit.
    if (mask != 0xFFFF) break;
  }
#endif
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

// The units must be ASCII: for larger ones the block step saturates to 0xFF or 0, while the tail
// loop keeps the low byte, so the result would depend on position.
void NarrowAscii(const char16_t* p, size_t n, char* out) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
  }
#endif
  for (; i < n; ++i) out[i] = static_cast<char>(p[i]);
}

bool AppendPlainAsciiLine(std::u16string_view s, std::string& out) {
  const char16_t* p = s.data();
  const size_t n = s.size();
  const size_t at = out.size();
  // Room for the whole line and its CR LF is made before anything is checked, so that checking and
  // copying share one pass. Each failing exit must cut out back to at; o is taken after the
  // resize, which may move the buffer.
  out.resize(at + n + 2);
  char* o = out.data() + at;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i cr = _mm_set1_epi16(u'\r'), lf = _mm_set1_epi16(u'\n'), none = _mm_setzero_si128();
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, high), none);
    const __m128i ends = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf)),
                                      _mm_cmpeq_epi16(v, none));
    // A lane stays all ones only if its unit is ASCII and not CR, LF or NUL, so anything but a
    // full mask rejects the line.
    if (_mm_movemask_epi8(_mm_andnot_si128(ends, ascii)) != 0xFFFF) {
      out.resize(at);
      return false;
    }
    // Both halves of the packed result are the same eight bytes; only the low half is stored, so
    // nothing is written past this block.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + i), _mm_packus_epi16(v, v));
  }
#endif
  for (; i < n; ++i) {
    const char16_t c = p[i];
    if (c >= 0x80 || c == u'\r' || c == u'\n' || c == u'\0') {
      out.resize(at);
      return false;
    }
    o[i] = static_cast<char>(c);
  }
  o[n] = '\r';
  o[n + 1] = '\n';
  return true;
}

// ---------------------------------------------------------------------------
// Decoding

bool DecodeUtf8(const char* p, size_t n, char16_t* out, size_t& written, size_t& bad,
                std::string& why) {
  const auto* s = reinterpret_cast<const unsigned char*>(p);
  size_t i = 0, o = 0;
  // WidenAsciiRun moves i and o even when it returns false, so a trailing ASCII run is already
  // counted in o when the loop ends.
  while (i < n && WidenAsciiRun(p, n, i, out, o)) {
    const Decoded d = DecodeChar(s + i, n - i);
    if (d.fault != Fault::None) {
      // This is where the broken character starts, not the byte that broke it. On success bad and
      // why are left untouched.
      bad = i;
      why = FaultText(d);
      written = o;
      return false;
    }
    o += PutUnits(d.cp, out + o);
    i += d.len;
  }
  written = o;
  return true;
}

bool CheckUtf8(const char* p, size_t n, size_t& bad, std::string& why) {
  const auto* s = reinterpret_cast<const unsigned char*>(p);
  // The body steps over one decoded character before the loop's own step skips the ASCII after it.
  // i cannot pass n, since DecodeChar succeeds only when all len bytes are there.
  for (size_t i = AsciiPrefix(p, n); i < n; i += AsciiPrefix(p + i, n - i)) {
    const Decoded d = DecodeChar(s + i, n - i);
    if (d.fault != Fault::None) {
      bad = i;
      why = FaultText(d);
      return false;
    }
    i += d.len;
  }
  return true;
}

std::u16string Utf8ToU16(std::string_view text) {
  std::u16string out(text.size(), u'\0');  // never more units than bytes
  const char* p = text.data();
  const auto* s = reinterpret_cast<const unsigned char*>(p);
  const size_t n = text.size();
  size_t i = 0, o = 0;
  while (i < n && WidenAsciiRun(p, n, i, out.data(), o)) {
    const Decoded d = DecodeChar(s + i, n - i);
    if (d.fault != Fault::None)
      out[o++] = u'\uFFFD';
    else
      o += PutUnits(d.cp, out.data() + o);
    // len is at least 1 even on a fault, so the loop always advances. E2 82 41 gives U+FFFD for
    // the first two bytes and then "A"; ED A0 80 gives three U+FFFD, as the A0 is refused and then
    // met again as a stray.
    i += d.len;
  }
  out.resize(o);
  return out;
}

// ---------------------------------------------------------------------------
// Encoding

size_t Utf8Length(std::u16string_view s, Replacements* rep, size_t line) {
  size_t n = 0;
  const size_t len = s.size();
  for (size_t i = 0; i < len;) {
    const size_t run = AsciiPrefix16(s.data() + i, len - i);
    n += run;
    i += run;
    if (i >= len) break;
    const char16_t u = s[i];
    // The run above took the units below 0x80, so two bytes is the least left here.
    if (u < 0x800) {
      n += 2;
    } else if (IsHigh(u) && i + 1 < len && IsLow(s[i + 1])) {
      n += 4;
      // Steps over the pair's second unit; the common step below takes the first.
      ++i;
    } else if (IsHigh(u) || IsLow(u)) {
      n += 1;  // "?"
      if (rep) rep->Note(u, line);
    } else {
      n += 3;
    }
    ++i;
  }
  return n;
}

char* PutUtf8(std::u16string_view s, char* out) {
  const size_t len = s.size();
  for (size_t i = 0; i < len;) {
    const size_t run = AsciiPrefix16(s.data() + i, len - i);
    NarrowAscii(s.data() + i, run, out);
    out += run;
    i += run;
    if (i >= len) break;
    char32_t cp = s[i];
    if (IsHigh(s[i]) && i + 1 < len && IsLow(s[i + 1])) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00u);
      ++i;
    } else if (IsHigh(s[i]) || IsLow(s[i])) {
      *out++ = '?';
      ++i;
      // Skips the final continuation byte that the other branches share.
      continue;
    }
    ++i;
    // The branches write all but the last six bits, which the line after them adds: U+20AC gives
    // E2 82 here and AC there.
    if (cp < 0x800) {
      *out++ = static_cast<char>(0xC0 | (cp >> 6));
    } else if (cp < 0x10000) {
      *out++ = static_cast<char>(0xE0 | (cp >> 12));
      *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    } else {
      *out++ = static_cast<char>(0xF0 | (cp >> 18));
      *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

void AppendUtf8(std::u16string_view s, std::string& out, Replacements* rep, size_t line) {
  const size_t at = out.size();
  // Replacements are noted in this sizing pass alone; PutUtf8 takes no rep, so none counts twice.
  out.resize(at + Utf8Length(s, rep, line));
  PutUtf8(s, out.data() + at);
}

std::string U16ToUtf8(std::u16string_view s) {
  std::string out;
  AppendUtf8(s, out);
  return out;
}

void AppendUtf8Loose(std::u16string_view s, std::string& out) {
  const size_t n = s.size();
  for (size_t i = 0; i < n;) {
    const size_t run = AsciiPrefix16(s.data() + i, n - i);
    if (run) {
      const size_t at = out.size();
      out.resize(at + run);
      NarrowAscii(s.data() + i, run, out.data() + at);
      i += run;
      continue;
    }
    char32_t c = s[i++];
    // A unit that forms no pair keeps its own value and falls to the three-byte branch: a lone
    // D800 becomes ED A0 80.
    if (IsHigh(static_cast<char16_t>(c)) && i < n && IsLow(s[i]))
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i++] - 0xDC00);
    if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void DecodeUtf8Loose(std::string_view s, std::u16string& out) {
  const size_t n = s.size();
  out.resize(n);
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  char16_t* o = out.data();
  size_t i = 0, k = 0;
  while (i < n) {
    const size_t run = AsciiPrefix(s.data() + i, n - i);
    WidenAscii(s.data() + i, run, o + k);
    i += run;
    k += run;
    if (i >= n) break;
    const unsigned b0 = p[i];
    // Yields zero bits past the end, so a sequence cut off there reads nothing outside s.
    const auto cont = [&](size_t j) { return i + j < n ? (p[i + j] & 0x3Fu) : 0u; };
    if (b0 < 0xE0) {
      o[k++] = static_cast<char16_t>(((b0 & 0x1F) << 6) | cont(1));
      i += 2;
    } else if (b0 < 0xF0) {
      // No surrogate test here, which is what brings ED A0 80 back as the single unit D800.
      o[k++] = static_cast<char16_t>(((b0 & 0x0F) << 12) | (cont(1) << 6) | cont(2));
      i += 3;
    } else {
      const char32_t c = ((b0 & 0x07u) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
      // Keeps the subtraction from wrapping when a four-byte form holds a value below 0x10000.
      const char32_t v = c >= 0x10000 ? c - 0x10000 : 0;
      o[k++] = static_cast<char16_t>(0xD800 + (v >> 10));
      o[k++] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
      i += 4;
    }
  }
  out.resize(k);
}
