// The small layer in place of the platform's runtime: whole text files with
// byte-order marks and the ANSI code page, file services, the executable's
// path and the Escape-key probe. One POSIX and one Win32 implementation stand
// behind this header; nothing else in the system includes an OS header.
//
// The ANSI code page is the system's (CP_ACP) on Windows and CP932 elsewhere.
// Decoding is strict: bytes that do not decode make the load fail and nothing
// is read. Encoding replaces what the code page cannot hold with "?".
//
// Every file is written to a temporary file in the same folder and renamed
// over the target, so a crash, a kill or a full disk never leaves a
// half-written file behind; on failure the target keeps its previous bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "util/Utf8.h"  // Replacements

enum class TextEncoding {
  Ansi,     // no byte-order mark: CP932 here, the system's code page on Windows
  Utf8,     // EF BB BF
  Utf16LE,  // FF FE
  Utf16BE,  // FE FF
};

const char* EncodingName(TextEncoding e);

// What a load found. Converts to true when the text was read.
struct LoadResult {
  enum Status {
    Ok,
    NotFound,      // no file (or a folder) at the path
    OpenFailed,    // exists but cannot be opened (access denied, ...)
    ReadFailed,    // an I/O error while reading
    DecodeFailed,  // bytes that do not decode in the chosen encoding
    TooLarge,      // larger than the loader accepts (see MaxLoadBytes)
    NoMemory,      // not enough memory to read it (the file itself may be fine)
  };
  Status status = NotFound;
  // Why the load failed where the status alone does not say, for callers
  // that tell the user what to do (the reason's wording is for reading, not
  // for testing).
  enum class Cause : unsigned char {
    Io,       // ReadFailed: the system reported an error
    Changed,  // ReadFailed: the file changed while it was read
    Nul,      // DecodeFailed: a NUL, which the host never writes (a damaged file)
  };
  Cause cause = Cause::Io;
  TextEncoding encoding = TextEncoding::Ansi;
  size_t bytes = 0;        // size of the file
  size_t errorOffset = 0;  // DecodeFailed: byte offset of the first bad byte (or NUL)
  std::string reason;      // one readable sentence for a user (English)
  explicit operator bool() const { return status == Ok; }
};

// Files larger than this are refused (the decoded text must fit in memory).
inline constexpr size_t MaxLoadBytes = size_t(1) << 31;

// Decodes a whole file's bytes: chooses the encoding by the byte-order mark
// (which is not part of the text) and decodes strictly. A NUL fails the
// decoding as bytes that do not decode do (DecodeFailed, Cause::Nul, its
// offset): the host never writes one, and a text cut at it would drop every
// record after it. Pure: the tests call it directly.
LoadResult DecodeText(std::string_view bytes, std::u16string& text);

// Reads and decodes a whole file. On failure text is empty.
LoadResult LoadTextFile(const std::u16string& path, std::u16string& text);

// What takes the runs of LoadBytesInPieces: run(bytes, enc, offset), the
// offset of the run's first byte in the file; false stops the reading.
using RunTaker = std::function<bool(std::string_view bytes, TextEncoding enc, size_t offset)>;

// Reads a whole file once, a piece at a time, without ever holding the
// whole file, and hands its bytes to run() as they are read, in runs of
// whole lines (a CR LF pair is never cut; the last run may lack its line
// end), in the encoding enc: the ANSI code page for a file without a
// byte-order mark, otherwise UTF-8 without the mark (a UTF-16 file's text is
// gathered whole and handed over as UTF-8, at offset 0). Every byte handed
// over was checked to decode, and none is a NUL: the result for the same
// file is LoadTextFile's. With uncheckedTails, the bytes of each line from
// its first double quote on are not checked (NULs excepted): the taker
// decodes them strictly, or checks them with CheckText, and refuses the
// file itself when they do not decode. size(n) is called first with the
// file's size in bytes (room to make for what it holds). Should the reading
// fail after runs were handed over (bytes further on that do not decode, a
// NUL, the file changing while it is read), the caller drops what it got;
// when the taker stops it, the result says nothing of why.
LoadResult LoadBytesInPieces(const std::u16string& path,
                             const std::function<void(size_t bytes)>& size, const RunTaker& run,
                             bool uncheckedTails = false);
// As LoadBytesInPieces, for a file's bytes already in memory (read from a
// pipe, for instance): the same encodings, checks, runs and result.
LoadResult LoadMemoryInPieces(std::string_view bytes, const RunTaker& run,
                              bool uncheckedTails = false);
// Checks bytes in enc (the ANSI code page or UTF-8) as the loaders do; when
// they do not decode, false, and r says where (offset being that of
// bytes[0] in the file) and why.
bool CheckText(TextEncoding enc, std::string_view bytes, size_t offset, LoadResult& r);
// Decodes bytes in the ANSI code page (checked by LoadBytesInPieces, or
// failing as DecodeText does); false when they do not decode.
bool DecodeAnsiText(std::string_view bytes, std::u16string& text);

// For tests: hook(piece) is called after each piece of a file that the
// loaders read (piece 1, 2, ...) has been handed over, before the next is
// read, so that a test can change the file between two pieces of one
// reading. An empty hook removes it. Not for use while files are read.
void SetReadHook(std::function<void(const std::u16string& path, size_t piece)> hook);

// Calls fn(line) for every line of text: lines end at CR LF, a lone LF or a
// lone CR; a last line without an end is still a line; an empty text has no
// line. fn takes a std::u16string_view.
template <class Fn>
void ForEachLine(std::u16string_view text, Fn&& fn) {
  size_t start = 0;
  const size_t n = text.size();
  for (;;) {
    size_t i = start + FindAny16(text.data() + start, n - start, u'\r', u'\n', u'\r', u'\n');
    if (i >= n) break;
    fn(text.substr(start, i - start));
    if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < n) fn(text.substr(start));
}

// The same for the bytes of a text in UTF-8 or a code page whose line-end
// bytes never belong to a longer character (every encoding the loaders
// hand over bytes in).
template <class Fn>
void ForEachLine(std::string_view text, Fn&& fn) {
  size_t start = 0;
  const size_t n = text.size();
  for (;;) {
    size_t i = start + FindEither(text.data() + start, n - start, '\r', '\n');
    if (i >= n) break;
    fn(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < n) fn(text.substr(start));
}

// Encodes lines, each followed by CR LF: UTF-8 with its mark, or the ANSI code
// page without one (unrepresentable characters become "?"). Pure.
enum class SaveEncoding { Ansi, Utf8Bom };
std::string EncodeLines(const std::vector<std::u16string>& lines, size_t count,
                        SaveEncoding enc);
// Appends the bytes of s, a part of a line, as EncodeLines encodes it (in
// UTF-8 or the ANSI code page, without a mark or a line end). When rep is
// given, the characters written as "?" are counted there, as standing on
// line `line`.
void AppendEncoded(std::u16string_view s, SaveEncoding enc, std::string& out,
                   Replacements* rep = nullptr, size_t line = 0);
// The same bytes written at out, which has room for three a unit; returns
// the end.
char* PutEncoded(std::u16string_view s, SaveEncoding enc, char* out, Replacements* rep = nullptr,
                 size_t line = 0);
// Appends the bytes of n lines to out as EncodeLines encodes them, the UTF-8
// mark first when mark is true: EncodeLines(lines, n, enc) equals this over
// lines[0, n) with the mark. For writing an answer piece by piece.
// When rep is given, the characters written as "?" are counted there.
void AppendEncodedLines(const std::u16string* lines, size_t n, SaveEncoding enc, bool mark,
                        std::string& out, Replacements* rep = nullptr);

struct SaveResult {
  bool ok = false;
  std::string reason;  // one readable sentence for a user (English)
  // Characters of the content that its encoding could not hold and that were
  // written as "?" (or, when the save was refused for them, would have been):
  // how many, the first one and the line of the content it stands on (from 1).
  size_t replaced = 0;
  char32_t firstReplaced = 0;
  size_t firstReplacedLine = 0;
  // Set when the save was refused because characters would have become "?"
  // (the caller asked for that refusal); the file keeps its bytes.
  bool refused = false;

  // A failed save: what stood in the way, for callers that tell the user
  // what to do (the reason's wording is for reading, not for testing).
  enum class Cause : unsigned char {
    Other,     // an I/O error, a bad path, anything else
    ReadOnly,  // the file is read-only
    Denied,    // no right to write into the folder, or a read-only drive
    DiskFull,  // no room left on the drive (or over the user's quota)
    Busy,      // another program holds the file, past the retries
    NoMemory,  // not enough memory to make the content
  };
  Cause cause = Cause::Other;

  // How the save ended: saved; refused for characters the encoding cannot
  // hold; or failed, the reason and the cause saying why.
  enum class Status : unsigned char { Saved, Refused, Failed };
  Status status() const { return ok ? Status::Saved : refused ? Status::Refused : Status::Failed; }
  explicit operator bool() const { return ok; }
};

// Writes bytes to path atomically: a temporary file in the same folder, then
// a rename over path. On failure the temporary file is removed and path keeps
// its previous bytes (or stays absent).
SaveResult SaveFileAtomic(const std::u16string& path, std::string_view bytes);
// What the producer of a save's content hands the saver: the next piece
// (valid until the following call), the end (an empty piece), or a stop.
struct SavePiece {
  std::string_view bytes;
  bool stop = false;
  SavePiece(std::string_view b = {}) : bytes(b) {}  // NOLINT: a piece is its bytes
  static SavePiece Stop() {
    SavePiece p;
    p.stop = true;
    return p;
  }
};

// As SaveFileAtomic, with the bytes handed over in pieces by next(). Each
// piece is written as it comes, so the whole content is never held at once.
// A stop, or an exception thrown by next(), abandons the save: the temporary
// file is removed and path keeps its previous bytes (the result then says
// "stopped" or "preparing the content failed").
SaveResult SaveFileAtomicInPieces(const std::u16string& path,
                                  const std::function<SavePiece()>& next);

// True when a file (not a folder) exists at name, following links; false for
// an empty name.
bool FileThere(const std::u16string& name);
// The size in bytes of the regular file at name (what FileThere finds);
// false when there is none.
bool FileSize(const std::u16string& name, uintmax_t& size);
// Deletes the file; true when it was deleted. Never throws.
bool FileRemove(const std::u16string& name);

// Says that the memory [begin, end), which this process allocated, will not
// be read again before it is written or freed: the system may take back the
// pages wholly inside it at once (they then read as zeros, or on Windows as
// anything). Lets an array that another is replacing give its memory back
// while the other grows, so that the two are never whole at the same time.
void DiscardPages(void* begin, void* end);

// Whether memory that a process reserves but never touches costs it
// nothing: true where large allocations are mapped page by page as they are
// first written (64-bit POSIX). Then an array may be given room for the
// most it could ever hold.
bool UntouchedMemoryIsFree();

// Full path of the running executable.
std::u16string ExePath();
// Folder part of a path, with its trailing separator ("" when none).
std::u16string ExtractFilePath(const std::u16string& path);
// path with its extension replaced by ext (ext includes the dot); a name
// without extension gets ext appended.
std::u16string ChangeFileExt(const std::u16string& path, const std::u16string& ext);

// True when the Escape key is down at the moment of the call. The window
// layer installs the probe of its toolkit; without one (headless) it is false.
bool EscPressed();
using EscProbe = bool (*)();
void SetEscProbe(EscProbe probe);
// Whether a probe is installed: without one EscPressed is always false, and
// a walk that only asks it may skip the asking.
bool HasEscProbe();

// Narrow <-> native path helpers for the programs' own use.
std::string PathToUtf8(const std::u16string& path);
