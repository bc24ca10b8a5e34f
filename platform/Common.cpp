// The portable part of the platform layer: choosing and decoding the
// encoding of a loaded text, encoding lines for saving, path-name helpers and
// the Escape probe. The code page itself and the disk live in the OS parts.
#include "platform/Platform.h"

#include <algorithm>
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
               ": unpaired surrogate " + CodePointName(u) + ".";
    return false;
  }
  return true;
}

// The encoding a text's first bytes name by their byte-order mark, and the
// mark's length (0 for none: the ANSI code page).
size_t MarkOf(std::string_view bytes, TextEncoding& enc) {
  const auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  if (starts("\xEF\xBB\xBF")) {
    enc = TextEncoding::Utf8;
    return 3;
  }
  if (starts("\xFF\xFE")) {
    enc = TextEncoding::Utf16LE;
    return 2;
  }
  if (starts("\xFE\xFF")) {
    enc = TextEncoding::Utf16BE;
    return 2;
  }
  enc = TextEncoding::Ansi;
  return 0;
}

// The byte offset of the first NUL unit (two zero bytes at an even offset)
// of UTF-16 bytes, or npos.
size_t FindNulUnit(std::string_view units) {
  for (size_t i = 0; i + 1 < units.size(); i += 2)
    if (units[i] == 0 && units[i + 1] == 0) return i;
  return std::string_view::npos;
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

void m428_platform::SetNul(LoadResult& r, size_t offset) {
  r.status = LoadResult::DecodeFailed;
  r.cause = LoadResult::Cause::Nul;
  r.errorOffset = offset;
  r.reason = "The file holds a NUL at byte offset " + std::to_string(offset) +
             ", which the host never writes: the file is damaged.";
}

void m428_platform::SetUndecodable(LoadResult& r, TextEncoding enc, size_t offset,
                                   const std::string& why) {
  r.status = LoadResult::DecodeFailed;
  r.errorOffset = offset;
  r.reason = std::string("Invalid ") + EncodingName(enc) + " at byte offset " +
             std::to_string(offset) + ": " + why + ".";
}

std::string m428_platform::Quoted(const std::u16string& path) {
  std::string utf8;
  AppendUtf8(path, utf8);
  // Appended piece by piece: GCC 12 warns (-Wrestrict, a false alarm) about
  // the inlined copy in "\"" + text + "\"".
  std::string q = "\"";
  for (const char c : utf8) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F) {
      q += c;
      continue;
    }
    switch (c) {
      case '\0': q += "\\0"; break;
      case '\t': q += "\\t"; break;
      case '\n': q += "\\n"; break;
      case '\r': q += "\\r"; break;
      default: {
        static const char hex[] = "0123456789ABCDEF";
        q += "\\x";
        q += hex[u >> 4];
        q += hex[u & 15];
      }
    }
  }
  q += '"';
  return q;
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
  const size_t markLen = MarkOf(bytes, r.encoding);
  std::string_view body = bytes.substr(markLen);
  const bool utf16 = r.encoding == TextEncoding::Utf16LE || r.encoding == TextEncoding::Utf16BE;
  // The text before the first NUL is decoded: a fault in it comes first.
  const size_t nul = utf16 ? FindNulUnit(body) : body.find('\0');
  if (nul != std::string_view::npos) body = body.substr(0, nul);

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
          SetUndecodable(r, r.encoding, markLen + bad, why);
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
        if (!ok) SetUndecodable(r, r.encoding, bad, why);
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
  if (ok && nul != std::string_view::npos) {
    ok = false;
    SetNul(r, markLen + nul);
  }
  if (!ok) {
    r.status = LoadResult::DecodeFailed;
    text.clear();
    text.shrink_to_fit();
    return r;
  }
  r.status = LoadResult::Ok;
  return r;
}

std::string EncodeLines(const std::vector<std::u16string>& lines, size_t count, SaveEncoding enc) {
  if (count > lines.size()) count = lines.size();
  std::string out;
  AppendEncodedLines(lines.data(), count, enc, true, out);
  return out;
}

void AppendEncoded(std::u16string_view s, SaveEncoding enc, std::string& out, Replacements* rep,
                   size_t line) {
  if (enc == SaveEncoding::Utf8Bom) {
    AppendUtf8(s, out, rep, line);
  } else {
    AppendAnsi(s, out, rep, line);
  }
}

char* PutEncoded(std::u16string_view s, SaveEncoding enc, char* out, Replacements* rep,
                 size_t line) {
  if (enc == SaveEncoding::Utf8Bom) {
    if (rep) Utf8Length(s, rep, line);  // counts the lone surrogates written as "?"
    return PutUtf8(s, out);
  }
  return PutAnsi(s, out, rep, line);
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

// The one reading of a file for LoadBytesInPieces: takes the file's bytes
// as they come, finds the encoding by the byte-order mark, checks that
// every byte decodes and none is a NUL, and hands over the body in runs of
// whole lines. The runs are taken from the pieces where they lie; only a
// line cut by a piece's end is copied, to be completed by the next piece. A
// UTF-16 file is gathered whole, decoded at the end and handed over as
// UTF-8.
class PieceReader {
 public:
  PieceReader(RunTaker run, bool uncheckedTails)
      : run_(std::move(run)), uncheckedTails_(uncheckedTails) {}

  // False to stop reading: a run did not decode or held a NUL (result()
  // says where), or the taker stopped it.
  bool Take(std::string_view bytes) {
    total_ += bytes.size();
    if (!marked_) {
      // The mark is in the first three bytes: only those are copied.
      const size_t take = std::min(bytes.size(), 3 - carry_.size());
      carry_.append(bytes.substr(0, take));
      bytes.remove_prefix(take);
      if (carry_.size() < 3) return true;
      FindMark();
      if (!utf16_) {
        const std::string first = std::move(carry_);
        carry_.clear();
        if (!Lines(first)) return false;
      }
    }
    if (utf16_) {
      carry_.append(bytes);
      return true;
    }
    return Lines(bytes);
  }

  // After the last piece: the rest, a last line without its end, or the
  // whole of a UTF-16 file.
  bool Finish() {
    if (!marked_) FindMark();
    if (!result_) return false;
    if (utf16_) {
      std::u16string text;
      const TextEncoding enc = result_.encoding;
      result_ = DecodeText(carry_, text);
      result_.encoding = enc;
      carry_.clear();
      carry_.shrink_to_fit();
      if (!result_) return false;
      std::string utf8;
      AppendUtf8(text, utf8);  // no lone surrogate is left: each character converts
      // Decoded whole and strictly: nothing is left unchecked.
      if (!utf8.empty()) return run_(utf8, TextEncoding::Utf8, 0);
      return true;
    }
    const bool go = carry_.empty() || Run(carry_);
    carry_.clear();
    return go;
  }

  // Ok, with the encoding, until a run fails.
  const LoadResult& result() const { return result_; }
  size_t total() const { return total_; }

 private:
  void FindMark() {
    marked_ = true;
    result_.status = LoadResult::Ok;
    const size_t markLen = MarkOf(carry_, result_.encoding);
    utf16_ = result_.encoding == TextEncoding::Utf16LE || result_.encoding == TextEncoding::Utf16BE;
    if (utf16_) return;
    carry_.erase(0, markLen);
    runStart_ = markLen;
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

  // Checks one run of whole lines and hands it over: a NUL refuses it,
  // and so do bytes that do not decode before it. ASCII bytes are
  // characters of their own in every encoding read here, so only the
  // stretches from a byte beyond ASCII to the end of its line are checked (a
  // line end is never part of a longer character, so each stretch begins
  // and ends on a character's boundary; the line end goes with it, so that
  // a lead byte before it is told as the pair it makes, as the whole text's
  // decoding tells it).
  //
  // With uncheckedTails, the bytes of a line from its first double quote on
  // are left to the taker, which decodes them strictly or checks them.
  bool Run(std::string_view bytes) {
    const char* p = bytes.data();
    const void* nulAt = std::memchr(p, 0, bytes.size());
    const size_t n = nulAt ? static_cast<size_t>(static_cast<const char*>(nulAt) - p) : bytes.size();
    if (!CheckStretches(bytes, n, uncheckedTails_)) {
      // A fault: one in a tail before it, which the taker would have met
      // first, comes first.
      if (uncheckedTails_) CheckStretches(bytes, result_.errorOffset - runStart_, false);
      return false;
    }
    if (nulAt) {
      // The bytes before a NUL, tails included, decode first.
      if (uncheckedTails_ && !CheckStretches(bytes, n, false)) return false;
      SetNul(result_, runStart_ + n);
      return false;
    }
    const size_t at = runStart_;
    runStart_ += bytes.size();
    return run_(bytes, result_.encoding, at);
  }

  // Checks the stretches beyond ASCII of bytes[0, n), leaving the lines'
  // tails out when tails is set; false, with result_ saying where, at the
  // first that does not decode.
  bool CheckStretches(std::string_view bytes, size_t n, bool tails) {
    const char* p = bytes.data();
    for (size_t i = AsciiPrefix(p, n); i < n; i += AsciiPrefix(p + i, n - i)) {
      size_t e = i + FindEither(p + i, n - i, '\r', '\n');
      size_t end = e < n ? e + 1 : e;
      if (tails) {
        // A quote before the stretch on its line (looking back, a text's
        // quote stands just before it) leaves it all to the taker; else
        // the line's first quote after the stretch's start ends the check.
        bool quoted = false;
        for (size_t k = i; k > 0; --k) {
          const char c = p[k - 1];
          if (c == '"') {
            quoted = true;
            break;
          }
          if (c == '\n' || c == '\r') break;
        }
        if (quoted) {
          end = i;
        } else if (const void* q = std::memchr(p + i, '"', e - i)) {
          end = static_cast<size_t>(static_cast<const char*>(q) - p);
        }
      }
      if (i < end && !CheckText(result_.encoding, std::string_view(p + i, end - i), runStart_ + i,
                                result_))
        return false;
      i = e < n ? e + 1 : e;
    }
    return true;
  }

  RunTaker run_;
  const bool uncheckedTails_;
  std::string carry_;
  LoadResult result_;
  size_t total_ = 0;
  size_t runStart_ = 0;  // offset in the file of the next run's first byte
  bool marked_ = false;
  bool utf16_ = false;
};

std::function<void(const std::u16string&, size_t)>& ReadHook() {
  static std::function<void(const std::u16string&, size_t)> hook;
  return hook;
}

}  // namespace

void SetReadHook(std::function<void(const std::u16string& path, size_t piece)> hook) {
  ReadHook() = std::move(hook);
}

void m428_platform::CallReadHook(const std::u16string& path, size_t piece) {
  if (ReadHook()) ReadHook()(path, piece);
}

bool m428_platform::ChangedWhileRead(const FileStamp& start, const FileStamp& end,
                                     unsigned long long got, LoadResult& r) {
  if (start == end && got == start.size) return false;
  r.status = LoadResult::ReadFailed;
  r.cause = LoadResult::Cause::Changed;
  r.bytes = static_cast<size_t>(end.size);
  r.reason = end.size != start.size || got != start.size
                 ? "The file changed while it was read: it held " + std::to_string(start.size) +
                       " bytes when the reading began and " + std::to_string(end.size) +
                       " when it ended."
                 : "The file changed while it was read: it was written to during the reading.";
  return true;
}

LoadResult LoadTextFile(const std::u16string& path, std::u16string& text) {
  text.clear();
  std::string bytes;
  bool tooLarge = false;
  LoadResult r;
  try {
    r = ReadFileOnce(
        path, [&bytes](unsigned long long size) { bytes.reserve(static_cast<size_t>(size)); },
        [&](std::string_view piece) {
          if (bytes.size() + piece.size() > MaxLoadBytes) {
            tooLarge = true;
            return false;
          }
          bytes.append(piece);
          return true;
        });
  } catch (const std::bad_alloc&) {
    r = LoadResult{};
    r.status = LoadResult::NoMemory;
    r.reason = "Not enough memory to load the file.";
    return r;
  }
  if (tooLarge) {
    SetTooLarge(r, bytes.size() + 1);
    return r;
  }
  if (!r) return r;
  return DecodeText(bytes, text);
}

bool CheckText(TextEncoding enc, std::string_view bytes, size_t offset, LoadResult& r) {
  size_t bad = 0;
  std::string why;
  const bool ok = enc == TextEncoding::Utf8 ? CheckUtf8(bytes.data(), bytes.size(), bad, why)
                                            : CheckAnsi(bytes, bad, why);
  if (!ok) SetUndecodable(r, enc, offset + bad, why);
  return ok;
}

LoadResult LoadBytesInPieces(const std::u16string& path, const std::function<void(size_t)>& size,
                             const RunTaker& piece, bool uncheckedTails) {
  PieceReader reader(piece, uncheckedTails);
  bool stopped = false;
  size_t fileSize = 0;
  LoadResult r = ReadFileOnce(
      path,
      [&](unsigned long long bytes) {
        fileSize = static_cast<size_t>(bytes);
        size(fileSize);
      },
      [&](std::string_view bytes) {
        stopped = !reader.Take(bytes);
        return !stopped;
      });
  if (!r) {
    r.encoding = reader.result().encoding;
    return r;
  }
  const bool done = !stopped && reader.Finish();
  LoadResult out = reader.result();
  out.bytes = done ? reader.total() : fileSize;
  return out;
}

LoadResult LoadMemoryInPieces(std::string_view bytes, const RunTaker& piece, bool uncheckedTails) {
  PieceReader reader(piece, uncheckedTails);
  const bool done = reader.Take(bytes) && reader.Finish();
  LoadResult out = reader.result();
  out.bytes = bytes.size();
  (void)done;
  return out;
}

bool DecodeAnsiText(std::string_view bytes, std::u16string& text) {
  size_t bad = 0;
  std::string why;
  return DecodeAnsi(bytes, text, bad, why);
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
