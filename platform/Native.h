// Private to the platform layer: what the portable part (Common.cpp) and the
// two OS parts (posix/Posix.cpp, win32/Win32.cpp) share. Not installed.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace m428_platform {

// --- provided by Common.cpp ---------------------------------------------------
// (the UTF-8 codec and the ASCII block helpers are util/Utf8.h's)

// Whether name is a temporary file name that saving a file whose name begins
// with stem makes: "." stem "." process number "." eight lower-case hex
// digits ".tmp"; pid is then the process number. Only such names are ever
// removed as leftovers.
template <class Ch>
bool IsTempNameOf(std::basic_string_view<Ch> name, std::basic_string_view<Ch> stem,
                  unsigned long long& pid) {
  if (name.size() < 1 + stem.size() + 1 + 1 + 1 + 8 + 4 || name[0] != Ch('.') ||
      name.substr(1, stem.size()) != stem || name[1 + stem.size()] != Ch('.'))
    return false;
  std::basic_string_view<Ch> rest = name.substr(2 + stem.size());
  size_t i = 0;
  pid = 0;
  for (; i < rest.size() && rest[i] >= Ch('0') && rest[i] <= Ch('9') && i < 19; ++i)
    pid = pid * 10 + static_cast<unsigned long long>(rest[i] - Ch('0'));
  if (i == 0 || rest.size() != i + 1 + 8 + 4 || rest[i] != Ch('.')) return false;
  for (size_t k = i + 1; k < i + 9; ++k) {
    const Ch c = rest[k];
    if (!((c >= Ch('0') && c <= Ch('9')) || (c >= Ch('a') && c <= Ch('f')))) return false;
  }
  return rest[i + 9] == Ch('.') && rest[i + 10] == Ch('t') && rest[i + 11] == Ch('m') &&
         rest[i + 12] == Ch('p');
}

// The part of a file's name that its temporary files repeat: the name, cut
// to 200 code units without cutting a character in two (trail(c) tells a
// unit that continues a character).
template <class Ch, class Trail>
std::basic_string<Ch> TempStem(const std::basic_string<Ch>& name, Trail trail) {
  std::basic_string<Ch> stem = name;
  if (stem.size() > 200) {
    size_t cut = 200;
    while (cut > 0 && trail(stem[cut])) --cut;
    stem.resize(cut);
  }
  return stem;
}

// The end of a temporary file's name after its stem: "." process number
// "." eight lower-case hex digits of the mixed seed ".tmp" (the pattern
// IsTempNameOf recognises).
std::string TempTail(unsigned long long pid, unsigned long long seed);

// How writing the pieces of a save ended.
enum class PieceWrite {
  Done,        // every piece written, up to the empty one
  Stopped,     // the content asked to stop before its end
  NoMemory,    // preparing a piece threw
  WriteFailed, // writeSome failed (its system error is the caller's to read)
  NoProgress,  // writeSome wrote nothing
};

// Writes the pieces next() gives until the empty one through writeSome(p, n,
// k), which writes at most n bytes (n <= 1 GiB, what one system call takes
// everywhere), sets k to how many it wrote and returns false on failure.
// One loop for both OS parts' SaveFileAtomic.
template <class WriteSome>
PieceWrite WritePieces(const std::function<SavePiece()>& next, WriteSome&& writeSome) {
  constexpr size_t kMaxWrite = size_t(1) << 30;
  for (;;) {
    std::string_view bytes;
    try {
      const SavePiece got = next();
      if (got.stop) return PieceWrite::Stopped;
      bytes = got.bytes;
    } catch (...) {
      return PieceWrite::NoMemory;
    }
    if (bytes.empty()) return PieceWrite::Done;
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
      size_t k = 0;
      if (!writeSome(p, left < kMaxWrite ? left : kMaxWrite, k)) return PieceWrite::WriteFailed;
      if (k == 0) return PieceWrite::NoProgress;
      p += k;
      left -= k;
    }
  }
}

// Marks r as a file of `size` bytes, more than the loader accepts.
void SetTooLarge(LoadResult& r, unsigned long long size);

// Reads an open file to its end into bytes through readSome(p, n, k, why),
// which reads at most n bytes (n <= 1 GiB), sets k to how many it read (0 at
// the end) and on failure returns false with the system's words in why.
// `size` is what the system said the file holds; it may change while we
// read, so the reading goes on to the end, whatever it is. On failure r says
// why (too large, out of memory, the read failing). One loop for both OS
// parts' LoadTextFile.
template <class ReadSome>
bool ReadToEnd(unsigned long long size, std::string& bytes, LoadResult& r, ReadSome&& readSome) {
  constexpr size_t kMaxRead = size_t(1) << 30;
  if (size > MaxLoadBytes) {
    SetTooLarge(r, size);
    return false;
  }
  try {
    bytes.resize(static_cast<size_t>(size) + 1);
    size_t got = 0;
    for (;;) {
      if (got == bytes.size()) {
        if (got > MaxLoadBytes) {
          SetTooLarge(r, got);
          return false;
        }
        bytes.resize(got + 65536);
      }
      const size_t want = bytes.size() - got;
      size_t k = 0;
      std::string why;
      if (!readSome(bytes.data() + got, want < kMaxRead ? want : kMaxRead, k, why)) {
        r.status = LoadResult::ReadFailed;
        r.reason = "Reading the file failed: " + why + ".";
        return false;
      }
      if (k == 0) break;
      got += k;
    }
    if (got > MaxLoadBytes) {
      SetTooLarge(r, got);
      return false;
    }
    bytes.resize(got);
  } catch (const std::bad_alloc&) {
    r.status = LoadResult::NoMemory;
    r.reason = "Not enough memory to load the file.";
    return false;
  }
  return true;
}

// --- provided by the OS part ---------------------------------------------------

// Name of the ANSI code page, for messages ("CP932").
const char* AnsiName();
// Strict decoding of bytes in the ANSI code page into text (resized to fit).
// On failure returns false with bad = byte offset of the first byte that does
// not decode and why = one readable sentence.
bool DecodeAnsi(std::string_view bytes, std::u16string& text, size_t& bad,
                std::string& why);
// Appends s in the ANSI code page; every code unit that the code page cannot
// represent becomes "?" (counted in rep, when given, as standing on line
// `line`).
void AppendAnsi(std::u16string_view s, std::string& out, Replacements* rep = nullptr,
                size_t line = 0);

// Reads the regular file at path from its start to its end, handing its
// bytes to fn a piece at a time (each piece valid during the call only);
// fn returns false to stop early. False when the file cannot be opened or
// read, or is larger than MaxLoadBytes (LoadTextFile then says why).
bool ReadFilePieces(const std::u16string& path,
                    const std::function<bool(std::string_view piece)>& fn);
// Size of those pieces. One small buffer is reused: its pages stay in the
// cache from piece to piece, and the buffers that take a piece's text stay
// small enough to be reused from the heap instead of being mapped and
// cleared afresh for every piece.
inline constexpr size_t kReadPiece = size_t(1) << 15;

}  // namespace m428_platform
