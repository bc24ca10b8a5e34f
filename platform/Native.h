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
// Marks r as refused for the NUL at byte offset `offset` of the file.
void SetNul(LoadResult& r, size_t offset);
// Marks r as refused for bytes that do not decode in enc at `offset`.
void SetUndecodable(LoadResult& r, TextEncoding enc, size_t offset, const std::string& why);
// A path in double quotes for a message: UTF-8, with its control characters
// (a NUL included) written as \0, \t, \n, \r or \xHH, so that the whole
// message reaches the user.
std::string Quoted(const std::u16string& path);

// What the system says of a file at the start and at the end of its reading.
struct FileStamp {
  unsigned long long size = 0;
  long long mtimeSec = 0;
  long long mtimeNsec = 0;
  bool operator==(const FileStamp&) const = default;
};
// Whether a file read from `start` to `end`, `got` bytes in all, changed
// while it was read (its size or modification time differ, or its bytes
// were not its size); r then says so.
bool ChangedWhileRead(const FileStamp& start, const FileStamp& end, unsigned long long got,
                      LoadResult& r);

// The test hook of the readers (SetReadHook in Platform.h), called after
// each piece of a file has been handed over.
void CallReadHook(const std::u16string& path, size_t piece);

// --- provided by the OS part ---------------------------------------------------

// Reads the regular file at path once, from its start to its end, handing
// its bytes to fn a piece at a time (each piece valid during the call only);
// fn returns false to stop early. start(size), when given, is called once the
// file is open, before the first piece. Ok when the reading reached the end
// (or fn stopped it) and the file stayed as it was; otherwise the result
// says why: nothing, or something other than a regular file, at the path
// (its reason says what), the file cannot be opened or read, is larger than
// MaxLoadBytes, or changed while it was read (ReadFailed, Cause::Changed).
LoadResult ReadFileOnce(const std::u16string& path,
                        const std::function<void(unsigned long long size)>& start,
                        const std::function<bool(std::string_view piece)>& fn);

// Name of the ANSI code page, for messages ("CP932").
const char* AnsiName();
// Strict decoding of bytes in the ANSI code page into text (resized to fit).
// On failure returns false with bad = byte offset of the first byte that does
// not decode and why = one readable sentence.
bool DecodeAnsi(std::string_view bytes, std::u16string& text, size_t& bad,
                std::string& why);
// Whether bytes decode strictly in the ANSI code page, as DecodeAnsi tells
// it, without making their text.
bool CheckAnsi(std::string_view bytes, size_t& bad, std::string& why);
// Appends s in the ANSI code page; every code unit that the code page cannot
// represent becomes "?" (counted in rep, when given, as standing on line
// `line`).
void AppendAnsi(std::u16string_view s, std::string& out, Replacements* rep = nullptr,
                size_t line = 0);
// The same bytes written at out, which has room for two a unit; returns
// the end.
char* PutAnsi(std::u16string_view s, char* out, Replacements* rep = nullptr, size_t line = 0);

// Size of the pieces ReadFileOnce hands over. One small buffer is reused:
// its pages stay in the cache from piece to piece, and the buffers that take
// a piece's text stay small enough to be reused from the heap instead of
// being mapped and cleared afresh for every piece.
inline constexpr size_t kReadPiece = size_t(1) << 15;

}  // namespace m428_platform
