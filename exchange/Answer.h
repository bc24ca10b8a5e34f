// Private to the exchange module: how the lines of the output buffer become
// the bytes of an answer, shared by the saver (Output.cpp) and the replay
// that saves as it goes (Replay.cpp). Not installed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Platform.h"
#include "util/Utf8.h"

namespace jww_answer {

// Bytes of the answer handed to the file at a time: small enough for the
// buffer to come from the heap rather than from pages mapped for it alone.
inline constexpr size_t kPiece = size_t(1) << 15;

// The units that would end a line of the file (and a NUL, which ends the text
// for the file's reader). A buffered line that holds one is written with a
// blank in its place, so that every buffered line stays exactly one line of
// the file and no text can smuggle in a record of its own.
inline bool HasLineBreaker(std::u16string_view s) {
  const char16_t* p = s.data();
  const size_t n = s.size();
  size_t i = 0;
  // Four units at a time: a unit below 0x0E is rare in an answer, and only
  // then are the units looked at one by one.
  constexpr uint64_t kOnes = 0x0001000100010001ull, kHigh = 0x8000800080008000ull;
  for (; i + 4 <= n; i += 4) {
    uint64_t w;
    std::memcpy(&w, p + i, sizeof w);
    if (((w - 0x0E * kOnes) & ~w & kHigh) != 0) break;
  }
  for (; i < n; ++i) {
    const char16_t c = p[i];
    if (c == u'\r' || c == u'\n' || c == u'\0') return true;
  }
  return false;
}

// Encodes the answer's lines one after the other: UTF-8 with its mark before
// the first line, or the ANSI code page; each line followed by CR LF.
class Encoder {
 public:
  explicit Encoder(bool utf8) : enc_(utf8 ? SaveEncoding::Utf8Bom : SaveEncoding::Ansi) {}

  void Put(const std::u16string& s, std::string& out) {
    // The common line, ASCII only, is the same bytes in either encoding;
    // only the first line of a UTF-8 answer carries the mark.
    if ((enc_ == SaveEncoding::Ansi || lines_ != 0) && AppendPlainAsciiLine(s, out)) {
      ++lines_;
      return;
    }
    Replacements rep;
    if (!HasLineBreaker(s)) {
      AppendEncodedLines(&s, 1, enc_, lines_ == 0, out, &rep);
    } else {
      std::u16string safe(s);
      for (char16_t& c : safe) {
        if (c == u'\r' || c == u'\n' || c == u'\0') c = u' ';
      }
      AppendEncodedLines(&safe, 1, enc_, lines_ == 0, out, &rep);
    }
    ++lines_;
    if (rep.count != 0) {
      if (replaced_.count == 0) {
        replaced_.first = rep.first;
        replaced_.line = lines_;
      }
      replaced_.count += rep.count;
    }
  }

  // An answer without a line tells the host that nothing changes: "hq".
  void PutQuit(std::string& out) {
    static const std::u16string kQuit(u"hq");
    Put(kQuit, out);
  }

  size_t lines() const { return lines_; }
  // The characters written as "?" so far; line counts the answer's lines.
  const Replacements& replaced() const { return replaced_; }

  // Copies what was replaced into the save's result.
  void Report(SaveResult& r) const {
    r.replaced = replaced_.count;
    r.firstReplaced = replaced_.first;
    r.firstReplacedLine = replaced_.line;
  }

 private:
  SaveEncoding enc_;
  size_t lines_ = 0;
  Replacements replaced_;
};

// A growing run of bytes written through a cursor: Room(n) gives the place
// for n more bytes, Commit(end) keeps what was written up to end. The
// records of an answer are written into one, a field at a time, without a
// length check per byte.
class Bytes {
 public:
  char* Room(size_t n) {
    if (cap_ - size_ < n) Grow(n);
    return data_.get() + size_;
  }
  void Commit(const char* end) { size_ = static_cast<size_t>(end - data_.get()); }
  void Append(std::string_view s) {
    // Nothing to copy: a fresh run has no storage yet, and memcpy must not
    // be given a null pointer, even for no bytes.
    if (s.empty()) return;
    char* p = Room(s.size());
    std::memcpy(p, s.data(), s.size());
    size_ += s.size();
  }
  void Truncate(size_t n) { size_ = n; }
  void Clear() { size_ = 0; }
  size_t Size() const { return size_; }
  std::string_view View() const { return std::string_view(data_.get(), size_); }

 private:
  void Grow(size_t n) {
    size_t cap = cap_ ? cap_ * 2 : 4096;
    while (cap - size_ < n) cap *= 2;
    std::unique_ptr<char[]> bigger(new char[cap]);
    if (size_) std::memcpy(bigger.get(), data_.get(), size_);
    data_ = std::move(bigger);
    cap_ = cap;
  }
  std::unique_ptr<char[]> data_;
  size_t size_ = 0, cap_ = 0;
};

// Where the records of an answer go while a streamed save writes it as it
// is made: straight into the answer's bytes, in its encoding, without
// passing through the output buffer's UTF-16 lines. The bytes gather in
// piece until the save takes them.
struct Sink {
  explicit Sink(bool utf8) : enc(utf8 ? SaveEncoding::Utf8Bom : SaveEncoding::Ansi) {}
  SaveEncoding enc;
  Bytes piece;            // the answer's bytes not yet handed to the file
  size_t lines = 0;       // lines of the answer so far (those before the sink's too)
  Replacements replaced;  // characters written as "?", the first with its line

  // Where the answer stands, to take back what follows.
  struct Mark {
    size_t bytes, lines;
  };
  Mark Here() const { return Mark{piece.Size(), lines}; }
  void Back(const Mark& m) {
    piece.Truncate(m.bytes);
    lines = m.lines;
  }

  // A part of a line: its units as they are, save those that would end a
  // line, which become blanks (HasLineBreaker); what the encoding cannot
  // hold becomes "?" and is counted.
  void Text(std::u16string_view s) {
    const size_t n = s.size();
    const bool breaker = HasLineBreaker(s);
    if (!breaker && AsciiPrefix16(s.data(), n) == n) {
      char* p = piece.Room(n);
      NarrowAscii(s.data(), n, p);
      piece.Commit(p + n);
      return;
    }
    Replacements rep;
    char* p = piece.Room(3 * n);  // three bytes a unit at most
    if (!breaker) {
      piece.Commit(PutEncoded(s, enc, p, &rep, lines + 1));
    } else {
      std::u16string safe(s);
      for (char16_t& c : safe) {
        if (c == u'\r' || c == u'\n' || c == u'\0') c = u' ';
      }
      piece.Commit(PutEncoded(safe, enc, p, &rep, lines + 1));
    }
    if (rep.count != 0) {
      if (replaced.count == 0) {
        replaced.first = rep.first;
        replaced.line = lines + 1;
      }
      replaced.count += rep.count;
    }
  }
  void EndLine() {
    char* p = piece.Room(2);
    p[0] = '\r';
    p[1] = '\n';
    piece.Commit(p + 2);
    ++lines;
  }
};

// Marks a save as refused for the characters the encoding `encoding` could
// not hold (rep), which would have been written as "?": nothing was saved.
void Refuse(SaveResult& r, const Replacements& rep, const char* encoding);

}  // namespace jww_answer
