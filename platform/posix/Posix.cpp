// The POSIX part of the platform layer: CP932 as the ANSI code page (its
// tables taken from iconv as they are needed), whole-file loading, atomic
// saving and the file services. Paths are UTF-8 on disk.
#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>

#include "platform/Native.h"
#include "platform/Platform.h"
#include "platform/posix/Iconv.h"

namespace m428_platform {

bool DecodeWithIconv(iconv_t cd, const unsigned char* in, size_t n, char16_t& unit) {
  char inBuf[2] = {static_cast<char>(in[0]), n > 1 ? static_cast<char>(in[1]) : '\0'};
  unsigned char outBuf[8];
  char* ip = inBuf;
  char* op = reinterpret_cast<char*>(outBuf);
  size_t il = n, ol = sizeof outBuf;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return false;
  if (sizeof outBuf - ol != 2) return false;  // nothing, or more than one unit
  unit = static_cast<char16_t>((outBuf[0] << 8) | outBuf[1]);
  return unit != 0;
}

bool EncodeWithIconv(iconv_t cd, char16_t unit, uint16_t& code) {
  char inBuf[2] = {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
  unsigned char outBuf[8];
  char* ip = inBuf;
  char* op = reinterpret_cast<char*>(outBuf);
  size_t il = 2, ol = sizeof outBuf;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) return false;
  const size_t len = sizeof outBuf - ol;
  if (len == 1) code = outBuf[0];
  else if (len == 2) code = static_cast<uint16_t>((outBuf[0] << 8) | outBuf[1]);
  else return false;
  return true;
}

namespace {

// CP932 from the system's iconv, held in tables that are filled as they are
// first needed. Decoding looks a byte or a byte pair up; encoding looks a
// code unit up. A code unit is encodable only when its bytes decode back to
// the same unit, so the one-way fallbacks some converters apply (U+301C to
// the bytes of U+FF5E, U+00A5 to "\") become "?" like any other character the
// code page lacks: an answer never comes back with a character the tool did
// not write.
//
// The single bytes are read when the code page is first used, the pairs of
// a lead byte when the first pair with that lead byte is decoded, and the
// encoding when the first character is encoded (it needs every pair). A
// drawing uses a few of the 60 lead bytes, and the window tool shows its
// window only once its file is read: filling all of it up front took a
// fifth of that reading. Each part is filled once, under the lock, and then
// published, so that threads may share the tables.
class Cp932 {
 public:
  // The code page, or nullptr when the system offers no CP932 converter.
  static Cp932* Get();

  bool IsLead(unsigned char b) const { return lead_[b]; }
  // The unit of a single byte; 0: not a character (byte 0 is NUL itself).
  char16_t Single(unsigned char b) const { return single_[b]; }
  // The units of the pairs of lead byte b, indexed by the trail byte; 0: not
  // a character.
  const char16_t* Pairs(unsigned char b) {
    const char16_t* row = rows_[b].load(std::memory_order_acquire);
    if (row) return row;
    std::lock_guard<std::mutex> lock(mutex_);
    return PairsLocked(b);
  }
  // The bytes of each code unit: 0 not representable, < 0x100 one byte,
  // otherwise lead byte * 256 + trail byte.
  const uint16_t* Encoding() {
    if (encodingReady_.load(std::memory_order_acquire)) return encode_;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!encodingReady_.load(std::memory_order_relaxed)) {
      FillEncoding();
      encodingReady_.store(true, std::memory_order_release);
    }
    return encode_;
  }

 private:
  Cp932(iconv_t dec, iconv_t enc);
  const char16_t* PairsLocked(unsigned char b);
  void FillEncoding();

  std::mutex mutex_;
  iconv_t dec_;  // CP932 to UCS-2BE; used under mutex_
  iconv_t enc_;  // UCS-2BE to CP932; used under mutex_
  bool lead_[256] = {};
  char16_t single_[256] = {};
  std::atomic<const char16_t*> rows_[256] = {};  // null until that row is filled
  std::atomic<bool> encodingReady_{false};
  // Left uninitialised: a row is written whole before it is published, the
  // encoding table before encodingReady_, and the pages of the parts never
  // used are never touched.
  char16_t pairs_[256][256];  // [lead][trail]
  uint16_t encode_[65536];
};

// Decodes the pairs of one lead byte (trail bytes 0x40..0xFC) into row[trail],
// as DecodeWithIconv would one by one, in a few calls: the whole row is
// converted at once, and a pair the converter refuses is left undefined and
// the conversion goes on after it. Should a run not give exactly one unit a
// pair, the row is decoded pair by pair instead. (Building the tables one
// pair at a time took most of a start on a small file.)
void DecodeRow(iconv_t dec, unsigned lead, char16_t row[256]) {
  constexpr unsigned kFirst = 0x40, kCount = 0xFC - 0x40 + 1;
  char in[2 * kCount];
  for (unsigned i = 0; i < kCount; ++i) {
    in[2 * i] = static_cast<char>(lead);
    in[2 * i + 1] = static_cast<char>(kFirst + i);
  }
  char16_t got[kCount] = {};
  bool aligned = true;
  unsigned pos = 0;  // the next pair to convert
  while (pos < kCount && aligned) {
    unsigned char out[4 * kCount];
    char* ip = in + 2 * pos;
    char* op = reinterpret_cast<char*>(out);
    size_t il = 2 * (kCount - pos), ol = sizeof out;
    iconv(dec, nullptr, nullptr, nullptr, nullptr);
    const bool stopped = iconv(dec, &ip, &il, &op, &ol) == static_cast<size_t>(-1);
    const size_t bytes = static_cast<size_t>(ip - (in + 2 * pos));
    const size_t units = (sizeof out - ol) / 2;
    if (bytes % 2 != 0 || (sizeof out - ol) % 2 != 0 || units != bytes / 2) {
      aligned = false;
      break;
    }
    for (size_t k = 0; k < units; ++k) {
      got[pos + k] = static_cast<char16_t>((out[2 * k] << 8) | out[2 * k + 1]);
    }
    pos += static_cast<unsigned>(units);
    if (stopped) ++pos;  // the pair there is not a character
  }
  if (aligned) {
    for (unsigned i = 0; i < kCount; ++i) row[kFirst + i] = got[i];
    return;
  }
  for (unsigned tr = kFirst; tr < kFirst + kCount; ++tr) {
    const unsigned char pair[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(tr)};
    char16_t u;
    row[tr] = DecodeWithIconv(dec, pair, 2, u) ? u : 0;
  }
}

Cp932* Cp932::Get() {
  static Cp932* const codePage = [] () -> Cp932* {
    // UCS-2 rather than UTF-16: every character of the code page is in the
    // Basic Multilingual Plane, and glibc converts UCS-2 itself where UTF-16
    // needs a module loaded.
    iconv_t dec = iconv_open("UCS-2BE", "CP932");
    iconv_t enc = iconv_open("CP932", "UCS-2BE");
    const iconv_t none = reinterpret_cast<iconv_t>(-1);
    Cp932* t = dec != none && enc != none ? new (std::nothrow) Cp932(dec, enc) : nullptr;
    if (!t) {
      if (dec != none) iconv_close(dec);
      if (enc != none) iconv_close(enc);
    }
    return t;  // kept, with its converters, for the rest of the process
  }();
  return codePage;
}

Cp932::Cp932(iconv_t dec, iconv_t enc) : dec_(dec), enc_(enc) {
  for (unsigned b = 0; b < 0x80; ++b) single_[b] = static_cast<char16_t>(b);
  for (unsigned b = 0x80; b < 0x100; ++b) {
    lead_[b] = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    if (lead_[b]) continue;
    const unsigned char in[1] = {static_cast<unsigned char>(b)};
    char16_t u;
    if (DecodeWithIconv(dec_, in, 1, u)) single_[b] = u;
  }
  // The Windows code page reads the lone byte 0x80 as U+0080 and writes it
  // back the same way; iconv's table lacks it. Taking it over keeps the
  // Windows and POSIX programs byte-identical on such files.
  if (single_[0x80] == 0) single_[0x80] = u'\u0080';
}

const char16_t* Cp932::PairsLocked(unsigned char b) {
  if (const char16_t* row = rows_[b].load(std::memory_order_relaxed)) return row;
  char16_t* row = pairs_[b];
  std::fill(row, row + 256, char16_t(0));
  if (lead_[b]) DecodeRow(dec_, b, row);
  rows_[b].store(row, std::memory_order_release);
  return row;
}

void Cp932::FillEncoding() {
  std::fill(std::begin(encode_), std::end(encode_), uint16_t(0));
  for (unsigned b = 0; b < 0x80; ++b) encode_[b] = static_cast<uint16_t>(b);
  for (unsigned b = 0x80; b < 0x100; ++b)
    if (char16_t u = single_[b]) encode_[u] = static_cast<uint16_t>(b);
  auto decodesTo = [this](uint16_t code) -> char16_t {
    if (code < 0x100) return single_[code];
    const unsigned char hi = static_cast<unsigned char>(code >> 8);
    return lead_[hi] ? PairsLocked(hi)[code & 0xFF] : 0;
  };
  // Every byte pair the code page defines; when several pairs decode to the
  // same unit, the converter's own choice for that unit wins.
  for (unsigned l = 0x81; l < 0x100; ++l) {
    if (!lead_[l]) continue;
    const char16_t* row = PairsLocked(static_cast<unsigned char>(l));
    for (unsigned tr = 0x40; tr <= 0xFC; ++tr) {
      const char16_t u = row[tr];
      if (u == 0) continue;
      if (encode_[u] != 0) {
        uint16_t code;  // duplicate: ask the converter which one it writes
        if (EncodeWithIconv(enc_, u, code) && decodesTo(code) == u) encode_[u] = code;
        continue;
      }
      encode_[u] = static_cast<uint16_t>((l << 8) | tr);
    }
  }
}

std::string ErrnoText(int e) {
  char buf[256] = {};
  // strerror_r comes in a GNU (returns the text) and an XSI (fills buf) form.
  auto pick = [&](auto r) -> std::string {
    if constexpr (std::is_same_v<decltype(r), char*>) return r ? r : "unknown error";
    else return r == 0 ? buf : "error " + std::to_string(e);
  };
  return pick(strerror_r(e, buf, sizeof buf));
}

// The native form of a path: UTF-8. A path holding a NUL has no native form
// (the system would see a shorter, different path).
bool NativePath(const std::u16string& path, std::string& out) {
  if (path.empty() || path.find(u'\0') != std::u16string::npos) return false;
  out.clear();
  AppendUtf8(path, out);
  return true;
}

// What stood in the way of a save, from the system's error.
SaveResult::Cause SaveCause(int e) {
  switch (e) {
    case EACCES:
    case EPERM:
    case EROFS: return SaveResult::Cause::Denied;
    case ENOSPC:
    case EDQUOT: return SaveResult::Cause::DiskFull;
    case EBUSY:
    case ETXTBSY: return SaveResult::Cause::Busy;
    case ENOMEM: return SaveResult::Cause::NoMemory;
    default: return SaveResult::Cause::Other;
  }
}

// What stands at a path that is not a regular file, for a message.
const char* KindOfNode(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "something other than a file";
}

// Why there is no file to read or replace at p, which stat() refused with
// errno e: a path that names nothing, a symbolic link whose target is
// missing, or links that lead round in a loop. One sentence's end, after
// "The path" or the like.
std::string WhyNoFile(const std::string& p, int e) {
  struct stat lst;
  if (e == ELOOP) return "is a symbolic link that leads round in a loop (or through too many links)";
  if ((e == ENOENT || e == ENOTDIR) && ::lstat(p.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    std::string to(4096, '\0');
    const ssize_t k = ::readlink(p.c_str(), to.data(), to.size());
    to.resize(k > 0 ? static_cast<size_t>(k) : 0);
    return "is a symbolic link to " + Quoted(Utf8ToU16(to)) + ", which does not exist";
  }
  if (e == ENOENT || e == ENOTDIR) return "names nothing: there is no file there";
  return "cannot be looked at: " + ErrnoText(e);
}

}  // namespace

const char* AnsiName() { return "CP932"; }

namespace {

// The one walk over CP932 bytes of DecodeAnsi and CheckAnsi: out, when
// given, takes the units (room for one a byte). A lead byte takes its trail
// byte along, even an ASCII one such as "\" or "@". Sixteen ASCII bytes in
// a row go at once; the others one by one, so that a text of short words
// between its characters costs no call per word.
bool WalkCp932(std::string_view bytes, char16_t* out, size_t& written, size_t& bad,
               std::string& why) {
  const size_t n = bytes.size();
  const char* p = bytes.data();
  const auto* s = reinterpret_cast<const unsigned char*>(p);
  Cp932* t = nullptr;
  size_t i = 0, o = 0;
  while (i < n) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      if (n - i >= 16 && AllAscii16(p + i)) {
        if (out) WidenAscii(p + i, 16, out + o);
        i += 16;
        o += 16;
      } else {
        if (out) out[o] = b;
        ++o;
        ++i;
      }
      continue;
    }
    if (!t && !(t = Cp932::Get())) {
      bad = i;
      why = "the system offers no CP932 converter";
      return false;
    }
    if (t->IsLead(b)) {
      if (i + 1 >= n) {
        bad = i;
        why = "the text ends after the lead byte of a double-byte character";
        return false;
      }
      const char16_t u = t->Pairs(b)[s[i + 1]];
      if (u == 0) {
        bad = i;
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%02X 0x%02X", b, s[i + 1]);
        why = std::string("the byte pair ") + hex + " is not a character of the code page";
        return false;
      }
      if (out) out[o] = u;
      ++o;
      i += 2;
    } else {
      const char16_t u = t->Single(b);
      if (u == 0) {
        bad = i;
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", b);
        why = std::string("the byte ") + hex + " is not a character of the code page";
        return false;
      }
      if (out) out[o] = u;
      ++o;
      ++i;
    }
  }
  written = o;
  return true;
}

}  // namespace

bool DecodeAnsi(std::string_view bytes, std::u16string& text, size_t& bad, std::string& why) {
  text.resize(bytes.size());
  size_t written = 0;
  if (!WalkCp932(bytes, text.data(), written, bad, why)) return false;
  text.resize(written);
  return true;
}

bool CheckAnsi(std::string_view bytes, size_t& bad, std::string& why) {
  size_t written = 0;
  return WalkCp932(bytes, nullptr, written, bad, why);
}

void AppendAnsi(std::u16string_view s, std::string& out, Replacements* rep, size_t line) {
  const size_t at = out.size();
  out.resize(at + 2 * s.size());  // two bytes a unit at most
  out.resize(static_cast<size_t>(PutAnsi(s, out.data() + at, rep, line) - out.data()));
}

char* PutAnsi(std::u16string_view s, char* o, Replacements* rep, size_t line) {
  const size_t n = s.size();
  const uint16_t* encode = nullptr;
  for (size_t i = 0; i < n; ++i) {
    const char16_t u = s[i];
    if (u < 0x80) {
      *o++ = static_cast<char>(u);
      continue;
    }
    if (!encode) {
      Cp932* t = Cp932::Get();
      encode = t ? t->Encoding() : nullptr;
    }
    const uint16_t code = encode ? encode[u] : 0;
    if (code == 0) {
      *o++ = '?';
      NoteReplaced(s, i, rep, line);
    } else if (code < 0x100) {
      *o++ = static_cast<char>(code);
    } else {
      *o++ = static_cast<char>(code >> 8);
      *o++ = static_cast<char>(code & 0xFF);
    }
  }
  return o;
}

}  // namespace m428_platform

using namespace m428_platform;

bool FileThere(const std::u16string& name) {
  std::string p;
  if (!NativePath(name, p)) return false;
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FileSize(const std::u16string& name, uintmax_t& size) {
  std::string p;
  struct stat st;
  if (!NativePath(name, p) || ::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size = static_cast<uintmax_t>(st.st_size);
  return true;
}

void DiscardPages(void* begin, void* end) {
  static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t from = (reinterpret_cast<uintptr_t>(begin) + page - 1) / page * page;
  const uintptr_t to = reinterpret_cast<uintptr_t>(end) / page * page;
  // Advice only: should the system refuse it, the pages simply stay.
  if (from < to) (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

bool UntouchedMemoryIsFree() { return sizeof(void*) >= 8; }

bool FileRemove(const std::u16string& name) {
  std::string p;
  if (!NativePath(name, p)) return false;
  // Only files: unlink would also take a symbolic link to a folder, which is
  // a folder at this path as far as FileThere is concerned.
  struct stat st;
  if (::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
  return ::unlink(p.c_str()) == 0;
}

namespace {

FileStamp StampOf(const struct stat& st) {
  return FileStamp{static_cast<unsigned long long>(st.st_size),
                   static_cast<long long>(st.st_mtim.tv_sec),
                   static_cast<long long>(st.st_mtim.tv_nsec)};
}

}  // namespace

LoadResult m428_platform::ReadFileOnce(const std::u16string& path,
                                       const std::function<void(unsigned long long)>& start,
                                       const std::function<bool(std::string_view)>& fn) {
  LoadResult r;
  std::string p;
  if (!NativePath(path, p)) {
    r.status = LoadResult::NotFound;
    r.reason = path.empty() ? "No file name was given."
                            : "The path " + Quoted(path) + " holds a NUL character, which no "
                              "file name can hold.";
    return r;
  }
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) {
    const int e = errno;
    r.status = e == ELOOP ? LoadResult::OpenFailed : LoadResult::NotFound;
    r.reason = "The path " + WhyNoFile(p, e) + ".";
    return r;
  }
  if (S_ISDIR(st.st_mode)) {
    r.status = LoadResult::NotFound;
    r.reason = "The path names a folder, not a file.";
    return r;
  }
  if (!S_ISREG(st.st_mode)) {
    r.status = LoadResult::OpenFailed;
    r.reason = std::string("The path names ") + KindOfNode(st.st_mode) + ", not a file.";
    return r;
  }
  // O_NONBLOCK: should the path have turned into a pipe since the test
  // above, the open must not wait for a writer.
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    const int e = errno;
    r.status = e == ENOENT ? LoadResult::NotFound : LoadResult::OpenFailed;
    r.reason = "The file cannot be opened: " + ErrnoText(e) + ".";
    return r;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    r.status = LoadResult::OpenFailed;
    r.reason = std::string("The path names ") + KindOfNode(st.st_mode) + ", not a file.";
    return r;
  }
  const FileStamp before = StampOf(st);
  r.bytes = static_cast<size_t>(before.size);
  if (before.size > MaxLoadBytes) {
    SetTooLarge(r, before.size);
    return r;
  }
  std::unique_ptr<char[]> buf(new (std::nothrow) char[kReadPiece]);
  if (!buf) {
    r.status = LoadResult::NoMemory;
    r.reason = "Not enough memory to read the file.";
    return r;
  }
  if (start) start(before.size);
  unsigned long long got = 0;
  size_t pieces = 0;
  for (;;) {
    const ssize_t k = ::read(fd, buf.get(), kReadPiece);
    if (k < 0) {
      if (errno == EINTR) continue;
      r.status = LoadResult::ReadFailed;
      r.reason = "Reading the file failed: " + ErrnoText(errno) + ".";
      return r;
    }
    if (k == 0) break;
    got += static_cast<unsigned long long>(k);
    if (got > MaxLoadBytes) {
      SetTooLarge(r, got);
      return r;
    }
    if (!fn(std::string_view(buf.get(), static_cast<size_t>(k)))) {
      r.status = LoadResult::Ok;
      return r;
    }
    CallReadHook(path, ++pieces);
  }
  if (::fstat(fd, &st) != 0) {
    r.status = LoadResult::ReadFailed;
    r.reason = "Reading the file failed: " + ErrnoText(errno) + ".";
    return r;
  }
  if (ChangedWhileRead(before, StampOf(st), got, r)) return r;
  r.status = LoadResult::Ok;
  r.bytes = static_cast<size_t>(got);
  return r;
}

namespace {

// The stem of a file name's temporary files: cut on a UTF-8 character
// boundary.
std::string TempStem(const std::string& name) {
  return m428_platform::TempStem(
      name, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; });
}

// A name for the temporary file: hidden, marked with the process and a
// random part, never longer than a file name may be.
std::string TempName(const std::string& name, uint64_t salt) {
  static std::atomic<uint64_t> counter{0};
  const uint64_t seed = salt ^ static_cast<uint64_t>(::getpid()) ^ (counter.fetch_add(1) << 32) ^
                        static_cast<uint64_t>(
                            std::chrono::steady_clock::now().time_since_epoch().count());
  return "." + TempStem(name) + TempTail(static_cast<unsigned long long>(::getpid()), seed);
}

// Removes from dir (with its trailing "/", or empty for the current folder)
// the temporary files that saving name left behind when its process was
// killed: only names of TempName's pattern for this name, only regular
// files, and only when the process the name records is gone. A process that
// is alive, or that we may not ask about, keeps its file. Best effort: a
// failure changes nothing.
void RemoveLeftovers(const std::string& dir, const std::string& name) {
  const std::string stem = TempStem(name);
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return;
  const unsigned long long self = static_cast<unsigned long long>(::getpid());
  while (const dirent* e = ::readdir(d)) {
    unsigned long long pid = 0;
    if (!IsTempNameOf<char>(e->d_name, stem, pid)) continue;
    if (pid == 0 || pid == self || pid > static_cast<unsigned long long>(INT32_MAX)) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    const std::string path = dir + e->d_name;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
  }
  ::closedir(d);
}

}  // namespace

SaveResult SaveFileAtomicInPieces(const std::u16string& path,
                                  const std::function<SavePiece()>& next) {
  SaveResult r;
  std::string target;
  if (!NativePath(path, target)) {
    r.reason = path.empty() ? "Cannot save: no file name was given."
                            : "Cannot save " + Quoted(path) + ": the path holds a NUL character.";
    return r;
  }
  const auto fail = [&](const std::string& what, int e) {
    r.ok = false;
    r.reason = "Cannot save " + Quoted(path) + ": " + what + ": " + ErrnoText(e) + ".";
    r.cause = SaveCause(e);
    return r;
  };

  // Saving over a symbolic link replaces the file it points to, not the
  // link. A link that leads nowhere is refused: replacing it with a file
  // would lose the link, and creating its target is not ours to decide.
  struct stat st;
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char* real = ::realpath(target.c_str(), nullptr);
    if (!real) {
      r.reason = "Cannot save " + Quoted(path) + ": the path " + WhyNoFile(target, errno) +
                 "; the link was left as it is.";
      return r;
    }
    target = real;
    std::free(real);
  }
  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    r.reason = "Cannot save " + Quoted(path) + ": the path names a folder, not a file.";
    return r;
  }

  // Only a regular file is ever replaced: renaming over a folder fails
  // anyway, and over a device or a pipe it would take that node away.
  const bool haveOld = ::stat(target.c_str(), &st) == 0;
  if (haveOld && !S_ISREG(st.st_mode)) {
    r.reason = "Cannot save " + Quoted(path) + ": " + KindOfNode(st.st_mode) +
               " stands at this path.";
    return r;
  }

  // A read-only file is not replaced behind the user's back, although the
  // folder would let the rename replace it. The file's own mode says so,
  // whoever asks (the superuser included, whom the system lets write
  // anything); a file that others may write but this user may not is not
  // this user's to replace.
  if (haveOld && (st.st_mode & 0222) == 0) {
    fail("the file is read-only", EACCES);
    r.cause = SaveResult::Cause::ReadOnly;
    return r;
  }
  if (haveOld && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
    return fail("the file may not be written", EACCES);

  // Temporary files of earlier saves whose process was killed go first.
  RemoveLeftovers(dir, name);

  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    const std::string tempName = TempName(name, static_cast<uint64_t>(attempt));
    if (tempName == name) continue;
    temp = dir + tempName;
    // 0666 less the umask, like any new file; an old file's mode is kept.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && errno != EEXIST) {
      return fail("cannot create a temporary file in " +
                      (dir.empty() ? std::string("the current folder") : "\"" + dir + "\""),
                  errno);
    }
  }
  if (fd < 0) return fail("cannot create a temporary file", EEXIST);

  const auto abandon = [&](const std::string& what, int e) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return fail(what, e);
  };

  if (haveOld) {
    // The new file takes the old one's owner where we may (best effort) and
    // its mode; fchown first, since it may clear set-id bits.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Not permitted for an ordinary user on another's file: keep ours.
    }
    if (::fchmod(fd, st.st_mode & 07777) != 0)
      return abandon("cannot give the temporary file the mode of the old file", errno);
  }

  int writeError = 0;
  switch (WritePieces(next, [&](const char* p, size_t n, size_t& k) {
    ssize_t w;
    do w = ::write(fd, p, n);
    while (w < 0 && errno == EINTR);
    if (w < 0) {
      writeError = errno;
      return false;
    }
    k = static_cast<size_t>(w);
    return true;
  })) {
    case PieceWrite::Done: break;
    case PieceWrite::Stopped: return abandon("the content was stopped before its end", ECANCELED);
    case PieceWrite::NoMemory: return abandon("preparing the content failed", ENOMEM);
    case PieceWrite::WriteFailed: return abandon("writing the temporary file failed", writeError);
    case PieceWrite::NoProgress: return abandon("writing the temporary file failed", EIO);
  }
  if (::fsync(fd) != 0) return abandon("flushing the temporary file to disk failed", errno);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0 && errno != EINTR) return abandon("closing the temporary file failed", errno);
  if (::rename(temp.c_str(), target.c_str()) != 0)
    return abandon("replacing the file with the temporary file failed", errno);

  // Make the rename itself durable; a folder that cannot be synced is no
  // reason to report failure, the new content is in place.
  const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  r.ok = true;
  return r;
}

std::u16string ExePath() {
  std::string buf(256, '\0');
  for (;;) {
    const ssize_t k = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (k < 0) return std::u16string();
    if (static_cast<size_t>(k) < buf.size()) {
      buf.resize(static_cast<size_t>(k));
      return Utf8ToU16(buf);
    }
    if (buf.size() > (size_t(1) << 20)) return std::u16string();
    buf.resize(buf.size() * 2);
  }
}
