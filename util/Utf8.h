// Utf8: the one UTF-8 <-> UTF-16 codec of the system, with one rule each way.
//
// Decoding comes in two strengths over the same per-character decoder:
// DecodeUtf8 is strict (exchange-file bytes: the first fault stops it with
// its offset and a reason), Utf8ToU16 forgives (paths, messages, arguments:
// each broken sequence's longest valid beginning, or a byte that starts
// none, becomes one U+FFFD and decoding resumes at the byte that broke it).
//
// Encoding has one rule: a lone surrogate is no character, so it is written
// as "?" (as the code-page encoder writes what it cannot hold) and counted
// when a Replacements is given.
//
// ASCII runs are copied in blocks, since they are most of the bytes of an
// exchange file; the block helpers are shared with the code-page codecs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Characters an encoder could not hold and wrote as "?": a character the
// ANSI code page has no bytes for, or a lone surrogate unit. A character
// beyond the BMP counts once, though each of its two units is written as "?".
struct Replacements {
  size_t count = 0;    // characters replaced
  char32_t first = 0;  // the first of them
  size_t line = 0;     // its line, from 1, among the lines of the encoding call
  void Note(char32_t c, size_t atLine) {
    if (count++ == 0) {
      first = c;
      line = atLine;
    }
  }
};

// A code point as messages name it: "U+" and at least four upper-case
// hexadecimal digits ("U+00E9", "U+20B0B"). A lone surrogate unit is named
// the same way.
std::string CodePointName(char32_t c);

// Notes in rep the character at s[i], which is being written as "?": the
// whole character when s[i] starts a surrogate pair, nothing when it ends
// one (its first unit was noted already). Nothing when rep is null.
void NoteReplaced(std::u16string_view s, size_t i, Replacements* rep, size_t line);

// Number of leading bytes of p[0, n) below 0x80.
size_t AsciiPrefix(const char* p, size_t n);
// Widens n ASCII bytes to n code units.
void WidenAscii(const char* p, size_t n, char16_t* out);
// The decoders' common step: widens the ASCII run at p[i, n) to out[o, ...)
// and moves i and o past it; true when bytes beyond ASCII follow.
inline bool WidenAsciiRun(const char* p, size_t n, size_t& i, char16_t* out, size_t& o) {
  const size_t run = AsciiPrefix(p + i, n - i);
  WidenAscii(p + i, run, out + o);
  i += run;
  o += run;
  return i < n;
}
// Number of leading code units of p[0, n) below 0x80.
size_t AsciiPrefix16(const char16_t* p, size_t n);
// Narrows n ASCII code units to n bytes.
void NarrowAscii(const char16_t* p, size_t n, char* out);
// Appends the units of s as bytes and then CR LF, when every unit is ASCII
// and none is a CR, LF or NUL: the plain line of an answer, in one pass.
// False, with out as it was, for any other line.
bool AppendPlainAsciiLine(std::u16string_view s, std::string& out);
#if defined(__SSE2__)
// Which of the eight units at p are a, b, c or d: bit 2k (and 2k + 1) set for
// unit k.
inline unsigned Match8(const char16_t* p, char16_t a, char16_t b, char16_t c, char16_t d) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hit = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(static_cast<short>(a))),
                   _mm_cmpeq_epi16(v, _mm_set1_epi16(static_cast<short>(b)))),
      _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(static_cast<short>(c))),
                   _mm_cmpeq_epi16(v, _mm_set1_epi16(static_cast<short>(d)))));
  return static_cast<unsigned>(_mm_movemask_epi8(hit));
}
#endif

#if defined(__SSE2__)
// Which of the sixteen bytes at p are a, b, c or d: bit k set for byte k.
inline unsigned Match16(const char* p, char a, char b, char c, char d) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(a)),
                                                _mm_cmpeq_epi8(v, _mm_set1_epi8(b))),
                                   _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(c)),
                                                _mm_cmpeq_epi8(v, _mm_set1_epi8(d))));
  return static_cast<unsigned>(_mm_movemask_epi8(hit));
}
#endif

// Whether the sixteen bytes at p are all ASCII.
inline bool AllAscii16(const char* p) {
#if defined(__SSE2__)
  return _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))) == 0;
#else
  for (int k = 0; k < 16; ++k)
    if (static_cast<unsigned char>(p[k]) >= 0x80) return false;
  return true;
#endif
}

// Position of the first byte among p[0, n) that is a or b, or n.
inline size_t FindEither(const char* p, size_t n, char a, char b) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    const unsigned mask = Match16(p + i, a, b, a, b);
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
  }
#endif
  for (; i < n; ++i)
    if (p[i] == a || p[i] == b) return i;
  return n;
}

// Position of the first unit among p[0, n) that is a, b, c or d, or n.
// Inline: the line splitter calls it for every short run.
inline size_t FindAny16(const char16_t* p, size_t n, char16_t a, char16_t b, char16_t c,
                        char16_t d) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= n; i += 8) {
    const unsigned mask = Match8(p + i, a, b, c, d);
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask)) / 2;
  }
#endif
  for (; i < n; ++i)
    if (p[i] == a || p[i] == b || p[i] == c || p[i] == d) return i;
  return n;
}

// Strict UTF-8 into out (room for n units). On failure returns false with
// bad = offset of the offending sequence in p and why = what is wrong;
// written counts the units decoded before it either way.
bool DecodeUtf8(const char* p, size_t n, char16_t* out, size_t& written, size_t& bad,
                std::string& why);
// Whether p[0, n) is strict UTF-8, as DecodeUtf8 tells it (bad and why
// the same), without making its text.
bool CheckUtf8(const char* p, size_t n, size_t& bad, std::string& why);
// Forgiving UTF-8 to UTF-16 (see above).
std::u16string Utf8ToU16(std::string_view s);

// UTF-16 to the generalized UTF-8 that writes every unit of s, a lone
// surrogate too (as its three bytes), so that DecodeUtf8Loose gives s back
// exactly: a text handed over as UTF-16 goes through a reader of bytes
// unchanged. Appended to out.
void AppendUtf8Loose(std::u16string_view s, std::string& out);
// Decodes bytes known to be UTF-8, or the generalized UTF-8 of
// AppendUtf8Loose, into out (replacing it). Nothing is checked: a byte
// sequence that is neither gives units that stand for it, undefined which.
void DecodeUtf8Loose(std::string_view s, std::u16string& out);

// Bytes that PutUtf8 writes for s; the lone surrogates it writes as "?" are
// noted in rep (as standing on line `line`) when given.
size_t Utf8Length(std::u16string_view s, Replacements* rep = nullptr, size_t line = 0);
// Writes s as UTF-8 at out (room for Utf8Length(s) bytes); returns the end.
char* PutUtf8(std::u16string_view s, char* out);
// UTF-16 to UTF-8, appended to out.
void AppendUtf8(std::u16string_view s, std::string& out, Replacements* rep = nullptr,
                size_t line = 0);
std::string U16ToUtf8(std::u16string_view s);
