// The portable part of the platform layer: choosing and decoding the
// encoding of a loaded text, encoding lines for saving, path-name helpers and
// the Escape probe. The code page itself and the disk live in the OS parts.
#include "platform/Platform.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/Native.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace m428_platform {

namespace {

std::string UnitHex(char16_t u) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s = "U+";
  for (int shift = 12; shift >= 0; shift -= 4) s += digits[(u >> shift) & 15];
  return s;
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Decodes UTF-16 of either byte order; bytes holds the units only.
bool DecodeUtf16(std::string_view bytes, bool bigEndian, size_t base, std::u16string& text,
                 LoadResult& r) {
  const char* name = bigEndian ? "UTF-16BE" : "UTF-16LE";
  if (bytes.size() % 2 != 0) {
    r.errorOffset = base + bytes.size() - 1;
    r.reason = std::string("The ") + name + " text has an odd number of bytes; its last byte, at offset " +
               std::to_string(r.errorOffset) + ", is half a code unit.";
    return false;
  }
  const size_t n = bytes.size() / 2;
  text.resize(n);
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  char16_t* out = text.data();
  for (size_t i = 0; i < n; ++i) {
    const unsigned b0 = s[2 * i], b1 = s[2 * i + 1];
    out[i] = static_cast<char16_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0);
  }
  for (size_t i = 0; i < n; ++i) {
    const char16_t u = out[i];
    if (u < 0xD800 || u > 0xDFFF) continue;
    if (IsHigh(u) && i + 1 < n && IsLow(out[i + 1])) {
      ++i;
      continue;
    }
    r.errorOffset = base + 2 * i;
    r.reason = std::string("Invalid ") + name + " at byte offset " + std::to_string(r.errorOffset) +
               ": unpaired surrogate " + UnitHex(u) + ".";
    return false;
  }
  return true;
}

// Cuts text at its first NUL.
void CutAtNul(std::u16string& text) {
  const char16_t* p = text.data();
  const size_t n = text.size();
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    // Has a zero 16-bit lane.
    if (((w - 0x0001000100010001ull) & ~w & 0x8000800080008000ull) != 0) break;
  }
  while (i < n && p[i] != 0) ++i;
  if (i < n) text.resize(i);
}

std::atomic<EscProbe> g_escProbe{nullptr};

#ifdef _WIN32
bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/' || c == u':'; }
#else
bool IsSeparator(char16_t c) { return c == u'/'; }
#endif

}  // namespace

}  // namespace m428_platform

void m428_platform::SetTooLarge(LoadResult& r, unsigned long long size) {
  r.status = LoadResult::TooLarge;
  r.bytes = static_cast<size_t>(size);
  r.reason = "The file is too large to load (" + std::to_string(size) + " bytes; at most " +
             std::to_string(MaxLoadBytes) + ").";
}

std::string m428_platform::TempTail(unsigned long long pid, unsigned long long seed) {
  unsigned long long x = seed + 0x9E3779B97F4A7C15ull;  // splitmix64 finaliser
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  char tail[48];
  const int k = std::snprintf(tail, sizeof tail, ".%llu.%08llx.tmp", pid, x & 0xFFFFFFFFull);
  return std::string(tail, k > 0 ? static_cast<size_t>(k) : 0);
}

using namespace m428_platform;

const char* EncodingName(TextEncoding e) {
  switch (e) {
    case TextEncoding::Ansi: return AnsiName();
    case TextEncoding::Utf8: return "UTF-8";
    case TextEncoding::Utf16LE: return "UTF-16LE";
    case TextEncoding::Utf16BE: return "UTF-16BE";
  }
  return "unknown";
}

LoadResult DecodeText(std::string_view bytes, std::u16string& text) {
  LoadResult r;
  r.bytes = bytes.size();
  text.clear();
  const auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  size_t markLen = 0;
  if (starts("\xEF\xBB\xBF")) {
    r.encoding = TextEncoding::Utf8;
    markLen = 3;
  } else if (starts("\xFF\xFE")) {
    r.encoding = TextEncoding::Utf16LE;
    markLen = 2;
  } else if (starts("\xFE\xFF")) {
    r.encoding = TextEncoding::Utf16BE;
    markLen = 2;
  }
  const std::string_view body = bytes.substr(markLen);

  bool ok = false;
  try {
    switch (r.encoding) {
      case TextEncoding::Utf8: {
        text.resize(body.size());
        size_t written = 0, bad = 0;
        std::string why;
        ok = DecodeUtf8(body.data(), body.size(), text.data(), written, bad, why);
        if (ok) {
          text.resize(written);
        } else {
          r.errorOffset = markLen + bad;
          r.reason = "Invalid UTF-8 at byte offset " + std::to_string(r.errorOffset) + ": " + why + ".";
        }
        break;
      }
      case TextEncoding::Utf16LE:
      case TextEncoding::Utf16BE:
        ok = DecodeUtf16(body, r.encoding == TextEncoding::Utf16BE, markLen, text, r);
        break;
      case TextEncoding::Ansi: {
        size_t bad = 0;
        std::string why;
        ok = DecodeAnsi(body, text, bad, why);
        if (!ok) {
          r.errorOffset = bad;
          r.reason = std::string("Invalid ") + AnsiName() + " at byte offset " + std::to_string(bad) +
                     ": " + why + ".";
        }
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    r.status = LoadResult::NoMemory;
    r.errorOffset = 0;
    r.reason = "Not enough memory to decode the text.";
    text.clear();
    text.shrink_to_fit();
    return r;
  }
  if (!ok) {
    r.status = LoadResult::DecodeFailed;
    text.clear();
    text.shrink_to_fit();
    return r;
  }
  CutAtNul(text);
  r.status = LoadResult::Ok;
  return r;
}

std::string EncodeLines(const std::vector<std::u16string>& lines, size_t count, SaveEncoding enc) {
  if (count > lines.size()) count = lines.size();
  std::string out;
  AppendEncodedLines(lines.data(), count, enc, true, out);
  return out;
}

void AppendEncodedLines(const std::u16string* lines, size_t n, SaveEncoding enc, bool mark,
                        std::string& out, Replacements* rep) {
  if (enc == SaveEncoding::Utf8Bom) {
    size_t total = (mark ? 3 : 0) + 2 * n;
    for (size_t i = 0; i < n; ++i) total += Utf8Length(lines[i], rep, i + 1);
    const size_t at = out.size();
    out.resize(at + total);
    char* p = out.data() + at;
    if (mark) {
      *p++ = '\xEF';
      *p++ = '\xBB';
      *p++ = '\xBF';
    }
    for (size_t i = 0; i < n; ++i) {
      p = PutUtf8(lines[i], p);
      *p++ = '\r';
      *p++ = '\n';
    }
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    const std::u16string& s = lines[i];
    const size_t len = s.size();
    if (AsciiPrefix16(s.data(), len) == len) {
      // The common line: ASCII only, one byte a unit.
      const size_t at = out.size();
      out.resize(at + len + 2);
      char* p = out.data() + at;
      NarrowAscii(s.data(), len, p);
      p[len] = '\r';
      p[len + 1] = '\n';
    } else {
      AppendAnsi(s, out, rep, i + 1);
      out += "\r\n";
    }
  }
}

namespace {

// Where a run of whole lines ends in bytes: just after the last LF, or after
// the last CR whose next byte is known (and so is not an LF: a CR LF pair is
// never cut). 0 when bytes holds no such line end. CR and LF bytes never
// belong to a longer character in UTF-8 or in a double-byte code page (whose
// trail bytes lie above them), so the cut never splits a character.
size_t WholeLinesEnd(std::string_view bytes) {
  size_t i = bytes.size();
  while (i > 0) {
    const char c = bytes[i - 1];
    if (c == '\n' || (c == '\r' && i < bytes.size())) return i;
    --i;
  }
  return 0;
}

// Line ends in bytes: every LF, and every CR not followed by an LF.
size_t CountLineEnds(std::string_view bytes) {
  size_t lf = 0, cr = 0, crlf = 0;
  const char* p = bytes.data();
  const size_t n = bytes.size();
  size_t i = 0;
#if defined(__SSE2__)
  // Per-byte counters (a match subtracts -1), summed every 255 blocks before
  // they could overflow.
  const __m128i vlf = _mm_set1_epi8('\n'), vcr = _mm_set1_epi8('\r'), zero = _mm_setzero_si128();
  const auto sum = [zero](__m128i c) {
    const __m128i s = _mm_sad_epu8(c, zero);
    return static_cast<size_t>(_mm_cvtsi128_si32(s)) +
           static_cast<size_t>(_mm_cvtsi128_si32(_mm_srli_si128(s, 8)));
  };
  while (i + 17 <= n) {
    __m128i clf = zero, ccr = zero, cpair = zero;
    for (int b = 0; b < 255 && i + 17 <= n; ++b, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
      const __m128i isCr = _mm_cmpeq_epi8(v, vcr);
      clf = _mm_sub_epi8(clf, _mm_cmpeq_epi8(v, vlf));
      ccr = _mm_sub_epi8(ccr, isCr);
      cpair = _mm_sub_epi8(cpair, _mm_and_si128(isCr, _mm_cmpeq_epi8(next, vlf)));
    }
    lf += sum(clf);
    cr += sum(ccr);
    crlf += sum(cpair);
  }
#endif
  for (; i < n; ++i) {
    lf += p[i] == '\n';
    if (p[i] == '\r') {
      ++cr;
      crlf += i + 1 < n && p[i + 1] == '\n';
    }
  }
  return lf + cr - crlf;
}

// Decodes one run of whole lines of a file's body in its encoding (not
// UTF-16), strictly.
bool DecodeBody(TextEncoding enc, std::string_view bytes, std::u16string& text) {
  size_t bad = 0;
  std::string why;
  if (enc == TextEncoding::Utf8) {
    text.resize(bytes.size());
    size_t written = 0;
    if (!DecodeUtf8(bytes.data(), bytes.size(), text.data(), written, bad, why)) return false;
    text.resize(written);
    return true;
  }
  return DecodeAnsi(bytes, text, bad, why);
}

// Where the first line of bytes ends: just after its LF, or after its CR
// when the next byte is known (after the LF of a CR LF pair). crBefore says
// that the byte before bytes was a CR, whose line ends here then. npos when
// bytes holds no such line end.
size_t FirstLineEnd(std::string_view bytes, bool crBefore) {
  if (crBefore) return !bytes.empty() && bytes[0] == '\n' ? 1 : 0;
  const size_t i = bytes.find_first_of("\r\n");
  if (i == std::string_view::npos) return i;
  if (bytes[i] == '\n') return i + 1;
  if (i + 1 == bytes.size()) return std::string_view::npos;
  return bytes[i + 1] == '\n' ? i + 2 : i + 1;
}

// One reading of a file for LoadTextFileInPieces: takes the file's bytes as
// they come, finds the encoding by the byte-order mark, and hands over the
// body decoded in runs of whole lines. The runs are taken from the pieces
// where they lie; only a line cut by a piece's end is copied, to be
// completed by the next piece.
class PieceReader {
 public:
  // run(text, bytes) gets each decoded run and its bytes; it returns false
  // to stop. A reader that only checks (check) finds whether every byte
  // decodes and hands run() its bytes with an empty text.
  enum class Mode { Decode, Check };
  PieceReader(Mode mode, std::function<bool(std::u16string_view, std::string_view)> run)
      : check_(mode == Mode::Check), run_(std::move(run)) {}

  // False to stop reading: a run did not decode, the file is UTF-16 (read
  // whole instead), or run() asked to stop.
  bool Take(std::string_view bytes) {
    total_ += bytes.size();
    if (!marked_) {
      carry_.append(bytes);
      if (carry_.size() < 3) return true;
      FindMark();
      if (utf16_) return false;
      const std::string first = std::move(carry_);
      carry_.clear();
      return Lines(first);
    }
    return Lines(bytes);
  }

  // After the last piece: the rest, a last line without its end.
  bool Finish() {
    if (!marked_) {
      FindMark();
      if (utf16_) return false;
    }
    if (!ok_) return false;
    const bool go = carry_.empty() || Run(carry_);
    carry_.clear();
    return go;
  }

  bool ok() const { return ok_; }
  bool utf16() const { return utf16_; }
  TextEncoding encoding() const { return enc_; }
  size_t total() const { return total_; }

 private:
  void FindMark() {
    marked_ = true;
    const std::string_view b(carry_);
    size_t markLen = 0;
    if (b.substr(0, 3) == "\xEF\xBB\xBF") {
      enc_ = TextEncoding::Utf8;
      markLen = 3;
    } else if (b.substr(0, 2) == "\xFF\xFE" || b.substr(0, 2) == "\xFE\xFF") {
      utf16_ = true;
      return;
    }
    carry_.erase(0, markLen);
  }

  // The next bytes of the body: the carried line, once these bytes end it,
  // then the whole lines that follow; what follows the last line end is
  // carried. carry_ never holds a line end, save a CR as its last byte
  // (whose next byte decides where its line ends).
  bool Lines(std::string_view bytes) {
    if (bytes.empty()) return true;
    if (!carry_.empty()) {
      const size_t first = FirstLineEnd(bytes, carry_.back() == '\r');
      if (first == std::string_view::npos) {
        carry_.append(bytes);
        return true;
      }
      carry_.append(bytes.substr(0, first));
      const bool go = Run(carry_);
      carry_.clear();
      if (!go) return false;
      bytes.remove_prefix(first);
    }
    const size_t end = WholeLinesEnd(bytes);
    if (end > 0 && !Run(bytes.substr(0, end))) return false;
    carry_.assign(bytes.substr(end));
    return true;
  }

  bool Run(std::string_view bytes) {
    if (!(check_ ? CheckBody(bytes) : DecodeBody(enc_, bytes, text_))) {
      ok_ = false;
      return false;
    }
    return run_(check_ ? std::u16string_view() : std::u16string_view(text_), bytes);
  }

  // Whether every byte of a run decodes, without keeping its text: ASCII
  // bytes are characters of their own in every encoding read here, so only
  // the stretches from a byte above them to the end of its line are decoded.
  // A line end is never part of a longer character, so each stretch begins
  // and ends on a character's boundary.
  bool CheckBody(std::string_view bytes) {
    const char* p = bytes.data();
    const size_t n = bytes.size();
    for (size_t i = AsciiPrefix(p, n); i < n; i += AsciiPrefix(p + i, n - i)) {
      size_t e = i;
      while (e < n && p[e] != '\n' && p[e] != '\r') ++e;
      if (!DecodeBody(enc_, bytes.substr(i, e - i), text_)) return false;
      i = e;
    }
    return true;
  }

  const bool check_;
  std::function<bool(std::u16string_view, std::string_view)> run_;
  std::string carry_;
  std::u16string text_;
  TextEncoding enc_ = TextEncoding::Ansi;
  size_t total_ = 0;
  bool marked_ = false;
  bool utf16_ = false;
  bool ok_ = true;
};

}  // namespace

LoadResult LoadTextFileInPieces(const std::u16string& path,
                                const std::function<void(size_t)>& lines,
                                const std::function<void(std::u16string_view)>& piece) {
  // The first reading: does every byte decode?
  size_t count = 0;
  PieceReader check(PieceReader::Mode::Check, [&count](std::u16string_view, std::string_view bytes) {
    count += CountLineEnds(bytes);
    return true;
  });
  const bool read = ReadFilePieces(path, [&check](std::string_view b) { return check.Take(b); });
  if (!read || !check.Finish()) {
    // A file that cannot be read or decoded, or UTF-16: the whole-file
    // loader says why, or reads it (should the file have changed since).
    std::u16string text;
    LoadResult r = LoadTextFile(path, text);
    if (r) {
      size_t n = 1;
      for (char16_t c : text) n += c == u'\n';
      lines(n);
      if (!text.empty()) piece(text);
    }
    return r;
  }
  lines(count + 1);

  // The second reading hands the text over, up to its first NUL.
  bool ended = false;
  PieceReader give(PieceReader::Mode::Decode, [&](std::u16string_view text, std::string_view) {
    const size_t nul = FindAny16(text.data(), text.size(), u'\0', u'\0', u'\0', u'\0');
    if (nul < text.size()) {
      if (nul > 0) piece(text.substr(0, nul));
      ended = true;
      return false;
    }
    if (!text.empty()) piece(text);
    return true;
  });
  const bool again = ReadFilePieces(path, [&give](std::string_view b) { return give.Take(b); });
  if (!ended && (!again || !give.Finish() || give.utf16())) {
    LoadResult r;
    r.status = LoadResult::ReadFailed;
    r.cause = LoadResult::Cause::Changed;
    r.encoding = check.encoding();
    r.bytes = give.total();
    r.reason = "The file changed while it was read.";
    return r;
  }
  LoadResult r;
  r.status = LoadResult::Ok;
  r.encoding = check.encoding();
  r.bytes = check.total();
  return r;
}

std::string PathToUtf8(const std::u16string& path) {
  std::string out;
  AppendUtf8(path, out);
  return out;
}

std::u16string ExtractFilePath(const std::u16string& path) {
  for (size_t i = path.size(); i > 0; --i)
    if (IsSeparator(path[i - 1])) return path.substr(0, i);
  return std::u16string();
}

std::u16string ChangeFileExt(const std::u16string& path, const std::u16string& ext) {
  for (size_t i = path.size(); i > 0; --i) {
    const char16_t c = path[i - 1];
    if (IsSeparator(c)) break;
    if (c == u'.') return path.substr(0, i - 1) + ext;
  }
  return path + ext;
}

bool EscPressed() {
  EscProbe probe = g_escProbe.load(std::memory_order_acquire);
  if (probe == nullptr) return false;
  try {
    return probe();
  } catch (...) {
    return false;
  }
}

void SetEscProbe(EscProbe probe) { g_escProbe.store(probe, std::memory_order_release); }

bool HasEscProbe() { return g_escProbe.load(std::memory_order_acquire) != nullptr; }

SaveResult SaveFileAtomic(const std::u16string& path, std::string_view bytes) {
  bool given = false;
  return SaveFileAtomicInPieces(path, [&]() -> SavePiece {
    if (given) return {};
    given = true;
    return bytes;
  });
}
