// The Windows part of the platform layer: the system's ANSI code page
// (CP_ACP), whole-file loading, atomic saving and the file services. Paths
// are UTF-16 throughout and go to the wide ("W") functions unchanged, so
// names in any script work whatever the code page.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include "platform/Native.h"
#include "platform/Platform.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");

namespace m428_platform {

namespace {

const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

// A path the system can be given: not empty and without a NUL, which would
// make the system see a shorter, different path.
bool Usable(const std::u16string& path) {
  return !path.empty() && path.find(u'\0') == std::u16string::npos;
}

// The system's text for an error code, in English where the system has it.
std::string ErrorText(DWORD e) {
  wchar_t* buf = nullptr;
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                      FORMAT_MESSAGE_IGNORE_INSERTS;
  DWORD n = FormatMessageW(flags, nullptr, e, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                           reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  if (n == 0) n = FormatMessageW(flags, nullptr, e, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::string text;
  if (n != 0 && buf != nullptr) {
    std::u16string u(reinterpret_cast<const char16_t*>(buf), n);
    while (!u.empty() && (u.back() == u'\r' || u.back() == u'\n' || u.back() == u' ' ||
                          u.back() == u'.'))
      u.pop_back();
    AppendUtf8(u, text);
  }
  if (buf != nullptr) LocalFree(buf);
  char code[32];
  std::snprintf(code, sizeof code, "error %lu", static_cast<unsigned long>(e));
  return text.empty() ? std::string(code) : text + " (" + code + ")";
}

// What stood in the way of a save, from the system's error.
SaveResult::Cause SaveCause(DWORD e) {
  switch (e) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED: return SaveResult::Cause::Denied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return SaveResult::Cause::DiskFull;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE: return SaveResult::Cause::Busy;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return SaveResult::Cause::NoMemory;
    default: return SaveResult::Cause::Other;
  }
}

// The attributes of the entry at path itself, not of what a link there
// leads to (which may be nothing); INVALID_FILE_ATTRIBUTES when there is no
// entry.
DWORD OwnAttributes(const std::u16string& path) {
  WIN32_FIND_DATAW found;
  HANDLE f = FindFirstFileW(W(path), &found);
  if (f == INVALID_HANDLE_VALUE) return INVALID_FILE_ATTRIBUTES;
  FindClose(f);
  return found.dwFileAttributes;
}

// What the code page is, read once.
struct CodePage {
  UINT acp = CP_ACP;
  bool utf8 = false;
  bool lead[256] = {};
  std::string name;
};

const CodePage& Acp() {
  static const CodePage cp = [] {
    CodePage c;
    c.acp = GetACP();
    c.utf8 = c.acp == CP_UTF8;
    for (unsigned b = 0x80; b < 0x100; ++b)
      c.lead[b] = !c.utf8 && IsDBCSLeadByteEx(c.acp, static_cast<BYTE>(b)) != 0;
    c.name = "CP" + std::to_string(c.acp);
    return c;
  }();
  return cp;
}

// Decodes one run of bytes beyond ASCII; strict.
bool DecodeRun(const char* p, size_t n, char16_t* out, size_t room, size_t& written) {
  const int k = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, p, static_cast<int>(n),
                                    reinterpret_cast<wchar_t*>(out), static_cast<int>(room));
  if (k <= 0) return false;
  written = static_cast<size_t>(k);
  return true;
}

std::string ByteText(const unsigned char* s, size_t n) {
  std::string t;
  for (size_t k = 0; k < n; ++k) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%s0x%02X", k ? " " : "", s[k]);
    t += hex;
  }
  return t;
}

}  // namespace

const char* AnsiName() { return Acp().name.c_str(); }

bool DecodeAnsi(std::string_view bytes, std::u16string& text, size_t& bad, std::string& why) {
  const CodePage& cp = Acp();
  const size_t n = bytes.size();
  text.resize(n);
  if (cp.utf8) {
    size_t written = 0;
    if (!DecodeUtf8(bytes.data(), n, text.data(), written, bad, why)) return false;
    text.resize(written);
    return true;
  }
  const char* p = bytes.data();
  const auto* s = reinterpret_cast<const unsigned char*>(p);
  char16_t* out = text.data();
  size_t i = 0, o = 0;
  while (i < n && WidenAsciiRun(p, n, i, out, o)) {
    // A run of characters beyond ASCII; a lead byte takes its trail byte
    // along even when that is an ASCII byte such as "\" or "@".
    size_t j = i;
    while (j < n && s[j] >= 0x80) {
      if (cp.lead[s[j]]) {
        if (j + 1 >= n) {
          if (j > i) break;  // decode what precedes it first
          bad = j;
          why = "the text ends after the lead byte of a double-byte character";
          return false;
        }
        j += 2;
      } else {
        j += 1;
      }
    }
    size_t written = 0;
    if (!DecodeRun(p + i, j - i, out + o, n - o, written)) {
      // Find the first character of the run that does not decode.
      for (size_t k = i; k < j;) {
        const size_t len = cp.lead[s[k]] ? 2 : 1;
        size_t one = 0;
        if (!DecodeRun(p + k, len, out + o, n - o, one)) {
          bad = k;
          why = (len == 2 ? "the byte pair " : "the byte ") + ByteText(s + k, len) +
                " is not a character of the code page";
          return false;
        }
        k += len;
      }
      bad = i;
      why = "the bytes " + ByteText(s + i, j - i) + " do not decode";
      return false;
    }
    o += written;
    i = j;
  }
  text.resize(o);
  return true;
}

bool CheckAnsi(std::string_view bytes, size_t& bad, std::string& why) {
  // The system's size query refuses what does not decode; only then is the
  // first fault looked for, by decoding.
  if (bytes.empty()) return true;
  if (!Acp().utf8 && bytes.size() < 0x7FFFFFFF &&
      MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(),
                          static_cast<int>(bytes.size()), nullptr, 0) > 0) {
    // A lead byte at the very end is taken by the size query as one
    // character; DecodeAnsi refuses it.
    const unsigned char last = static_cast<unsigned char>(bytes.back());
    if (!Acp().lead[last]) return true;
  }
  std::u16string text;
  return DecodeAnsi(bytes, text, bad, why);
}

// Appends the code page's bytes for a run of non-ASCII BMP units, only when
// they read back as exactly the same units: a unit the code page maps one
// way only (to bytes that read back as another character, or that the
// system refuses to read) would come back to the host as something the tool
// did not write. The POSIX tables apply the same rule, so both platforms
// answer alike. On false, out is left as it was.
bool AppendAnsiRun(const char16_t* s, size_t n, std::string& out) {
  const size_t at = out.size();
  out.resize(at + 2 * n);  // two bytes a unit at most in a double-byte code page
  BOOL usedDefault = FALSE;
  const int k = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS,
                                    reinterpret_cast<const wchar_t*>(s), static_cast<int>(n),
                                    out.data() + at, static_cast<int>(2 * n), "?", &usedDefault);
  bool ok = k > 0 && !usedDefault;
  if (ok) {
    std::wstring back(n + 1, L'\0');
    const int m = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, out.data() + at, k,
                                      back.data(), static_cast<int>(back.size()));
    ok = m == static_cast<int>(n) &&
         std::char_traits<wchar_t>::compare(back.data(), reinterpret_cast<const wchar_t*>(s),
                                            n) == 0;
  }
  if (ok) {
    out.resize(at + static_cast<size_t>(k));
  } else {
    out.resize(at);
  }
  return ok;
}

void AppendAnsi(std::u16string_view s, std::string& out, Replacements* rep, size_t line) {
  const CodePage& cp = Acp();
  if (cp.utf8) {
    AppendUtf8(s, out, rep, line);
    return;
  }
  const size_t n = s.size();
  for (size_t i = 0; i < n;) {
    const size_t run = AsciiPrefix16(s.data() + i, n - i);
    if (run) {
      const size_t at = out.size();
      out.resize(at + run);
      NarrowAscii(s.data() + i, run, out.data() + at);
      i += run;
    }
    while (i < n && s[i] >= 0x80) {
      // No ANSI code page holds a character beyond the BMP: each surrogate
      // unit becomes one "?" (the converter would not say so per unit).
      if (s[i] >= 0xD800 && s[i] <= 0xDFFF) {
        out += '?';
        NoteReplaced(s, i, rep, line);
        ++i;
        continue;
      }
      size_t j = i;
      while (j < n && s[j] >= 0x80 && !(s[j] >= 0xD800 && s[j] <= 0xDFFF)) ++j;
      const size_t at = out.size();
      if (!AppendAnsiRun(s.data() + i, j - i, out)) {
        // Some unit of the run has no bytes of its own: settle unit by unit.
        out.resize(at);
        for (size_t u = i; u < j; ++u)
          if (!AppendAnsiRun(s.data() + u, 1, out)) {
            out += '?';
            NoteReplaced(s, u, rep, line);
          }
      }
      i = j;
    }
  }
}

char* PutAnsi(std::u16string_view s, char* out, Replacements* rep, size_t line) {
  std::string bytes;
  AppendAnsi(s, bytes, rep, line);
  // out may be a null cursor when there is nothing to write.
  if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
  return out + bytes.size();
}

}  // namespace m428_platform

using namespace m428_platform;

bool FileThere(const std::u16string& name) {
  if (!Usable(name)) return false;
  const DWORD attrs = GetFileAttributesW(W(name));
  if (attrs == INVALID_FILE_ATTRIBUTES) return false;
  if ((attrs & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return (attrs & FILE_ATTRIBUTE_DIRECTORY) == 0;
  // A link: look at what it leads to.
  HANDLE h = CreateFileW(W(name), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  return ok && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool FileSize(const std::u16string& name, uintmax_t& size) {
  if (!FileThere(name)) return false;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(W(name), GetFileExInfoStandard, &data)) return false;
  size = (uintmax_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return true;
}

void DiscardPages(void* begin, void* end) {
  static const uintptr_t page = [] {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return static_cast<uintptr_t>(info.dwPageSize);
  }();
  const uintptr_t from = (reinterpret_cast<uintptr_t>(begin) + page - 1) / page * page;
  const uintptr_t to = reinterpret_cast<uintptr_t>(end) / page * page;
  if (from >= to) return;
  // MEM_RESET lets the system drop the pages' content instead of paging it
  // out; unlocking pages that are not locked takes them out of the working
  // set (it then reports ERROR_NOT_LOCKED). Advice only, as on POSIX.
  void* p = reinterpret_cast<void*>(from);
  VirtualAlloc(p, to - from, MEM_RESET, PAGE_READWRITE);
  VirtualUnlock(p, to - from);
}

// Large allocations are committed whole: reserved room is charged against
// the system's commit limit even when it is never touched.
bool UntouchedMemoryIsFree() { return false; }

bool FileRemove(const std::u16string& name) {
  if (!Usable(name)) return false;
  return DeleteFileW(W(name)) != 0;
}

namespace {

FileStamp StampOf(const BY_HANDLE_FILE_INFORMATION& info) {
  const unsigned long long t =
      (static_cast<unsigned long long>(info.ftLastWriteTime.dwHighDateTime) << 32) |
      info.ftLastWriteTime.dwLowDateTime;
  return FileStamp{(static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
                   static_cast<long long>(t / 10000000), static_cast<long long>(t % 10000000)};
}

}  // namespace

LoadResult m428_platform::ReadFileOnce(const std::u16string& path,
                                       const std::function<void(unsigned long long)>& start,
                                       const std::function<bool(std::string_view)>& fn) {
  LoadResult r;
  if (!Usable(path)) {
    r.status = LoadResult::NotFound;
    r.reason = path.empty() ? "No file name was given."
                            : "The path " + Quoted(path) + " holds a NUL character, which no "
                              "file name can hold.";
    return r;
  }
  const DWORD attrs = GetFileAttributesW(W(path));
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    r.status = LoadResult::NotFound;
    r.reason = "The path names a folder, not a file.";
    return r;
  }
  HANDLE h = CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    const bool missing = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
    r.status = missing ? LoadResult::NotFound : LoadResult::OpenFailed;
    const DWORD own = OwnAttributes(path);
    if (missing && own != INVALID_FILE_ATTRIBUTES && (own & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
      r.reason = "The path is a link whose target does not exist.";
    else if (missing)
      r.reason = "There is no file at this path.";
    else
      r.reason = "The file cannot be opened: " + ErrorText(e) + ".";
    return r;
  }
  struct Closer {
    HANDLE h;
    ~Closer() { CloseHandle(h); }
  } closer{h};
  if (GetFileType(h) != FILE_TYPE_DISK) {
    r.status = LoadResult::OpenFailed;
    r.reason = "The path names a device or a pipe, not a file.";
    return r;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) {
    r.status = LoadResult::ReadFailed;
    r.reason = "The size of the file cannot be read: " + ErrorText(GetLastError()) + ".";
    return r;
  }
  const FileStamp before = StampOf(info);
  r.bytes = static_cast<size_t>(before.size);
  if (before.size > MaxLoadBytes) {
    SetTooLarge(r, before.size);
    return r;
  }
  constexpr DWORD kPiece = static_cast<DWORD>(kReadPiece);
  std::unique_ptr<char[]> buf(new (std::nothrow) char[kPiece]);
  if (!buf) {
    r.status = LoadResult::NoMemory;
    r.reason = "Not enough memory to read the file.";
    return r;
  }
  if (start) start(before.size);
  unsigned long long got = 0;
  size_t pieces = 0;
  for (;;) {
    DWORD k = 0;
    if (!ReadFile(h, buf.get(), kPiece, &k, nullptr)) {
      r.status = LoadResult::ReadFailed;
      r.reason = "Reading the file failed: " + ErrorText(GetLastError()) + ".";
      return r;
    }
    if (k == 0) break;
    got += k;
    if (got > MaxLoadBytes) {
      SetTooLarge(r, got);
      return r;
    }
    if (!fn(std::string_view(buf.get(), k))) {
      r.status = LoadResult::Ok;
      return r;
    }
    CallReadHook(path, ++pieces);
  }
  if (!GetFileInformationByHandle(h, &info)) {
    r.status = LoadResult::ReadFailed;
    r.reason = "Reading the file failed: " + ErrorText(GetLastError()) + ".";
    return r;
  }
  if (ChangedWhileRead(before, StampOf(info), got, r)) return r;
  r.status = LoadResult::Ok;
  r.bytes = static_cast<size_t>(got);
  return r;
}

namespace {

bool IsSep(char16_t c) { return c == u'\\' || c == u'/'; }

// The stem of a file name's temporary files: surrogate pairs kept whole.
std::u16string TempStem(const std::u16string& name) {
  return m428_platform::TempStem(name, [](char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; });
}

// True when the process with this number has ended (or never was); a
// process that runs, or that we may not ask about, counts as alive.
bool ProcessGone(unsigned long long pid) {
  if (pid == 0 || pid > 0xFFFFFFFFull || pid == GetCurrentProcessId()) return false;
  HANDLE p = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (p == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  const DWORD w = WaitForSingleObject(p, 0);
  CloseHandle(p);
  return w == WAIT_OBJECT_0;
}

// Removes from dir (with its trailing separator, or empty for the current
// folder) the temporary files that saving name left behind when its process
// was killed: only names of TempName's pattern for this name, only files,
// and only when the process the name records is gone. Best effort.
void RemoveLeftovers(const std::u16string& dir, const std::u16string& name) {
  const std::u16string stem = TempStem(name);
  const std::u16string pattern = dir + u"." + stem + u".*.tmp";
  WIN32_FIND_DATAW fd;
  HANDLE f = FindFirstFileW(W(pattern), &fd);
  if (f == INVALID_HANDLE_VALUE) return;
  do {
    const std::u16string found(reinterpret_cast<const char16_t*>(fd.cFileName));
    unsigned long long pid = 0;
    if ((fd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        !IsTempNameOf<char16_t>(found, stem, pid) || !ProcessGone(pid))
      continue;
    DeleteFileW(W(dir + found));
  } while (FindNextFileW(f, &fd));
  FindClose(f);
}

// A name for the temporary file, marked with the process and a random
// part, never longer than a file name may be.
std::u16string TempName(const std::u16string& name, unsigned attempt) {
  static std::atomic<unsigned long long> counter{0};
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  const unsigned long long seed = static_cast<unsigned long long>(t.QuadPart) ^
                                  (static_cast<unsigned long long>(GetCurrentProcessId()) << 20) ^
                                  (counter.fetch_add(1) << 40) ^ attempt;
  // Built piece by piece: "." + stem, once inlined, draws a false
  // -Wrestrict alarm from the cross compiler.
  std::u16string out(1, u'.');
  out += TempStem(name);
  for (const char c : TempTail(GetCurrentProcessId(), seed)) out += static_cast<char16_t>(c);
  return out;
}

// The file a link leads to, so that saving replaces that file and keeps the
// link; the path itself when it is no link. False when it is a link that
// leads nowhere: replacing it with a file would lose the link.
bool ResolveLink(const std::u16string& path, std::u16string& out) {
  out = path;
  const DWORD attrs = OwnAttributes(path);
  if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
  HANDLE h = CreateFileW(W(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::u16string final(512, u'\0');
  for (;;) {
    const DWORD k = GetFinalPathNameByHandleW(h, reinterpret_cast<wchar_t*>(final.data()),
                                              static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    if (k == 0) {
      final = path;
      break;
    }
    if (k < final.size()) {
      final.resize(k);
      break;
    }
    final.resize(k + 1);
  }
  CloseHandle(h);
  out = final;
  return true;
}

}  // namespace

SaveResult SaveFileAtomicInPieces(const std::u16string& path,
                                  const std::function<SavePiece()>& next) {
  SaveResult r;
  if (!Usable(path)) {
    r.reason = path.empty() ? "Cannot save: no file name was given."
                            : "Cannot save " + Quoted(path) + ": the path holds a NUL character.";
    return r;
  }
  const auto fail = [&](const std::string& what, DWORD e) {
    r.ok = false;
    r.reason = "Cannot save " + Quoted(path) + ": " + what + ": " + ErrorText(e) + ".";
    r.cause = SaveCause(e);
    return r;
  };

  std::u16string target;
  if (!ResolveLink(path, target)) {
    r.reason = "Cannot save " + Quoted(path) +
               ": the path is a link whose target does not exist; the link was left as it is.";
    return r;
  }
  size_t cut = target.size();
  while (cut > 0 && !IsSep(target[cut - 1]) && target[cut - 1] != u':') --cut;
  const std::u16string dir = target.substr(0, cut);
  const std::u16string name = target.substr(cut);
  if (name.empty() || name == u"." || name == u"..") {
    r.reason = "Cannot save " + Quoted(path) + ": the path names a folder, not a file.";
    return r;
  }
  const DWORD oldAttrs = GetFileAttributesW(W(target));
  if (oldAttrs != INVALID_FILE_ATTRIBUTES && (oldAttrs & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    r.reason = "Cannot save " + Quoted(path) + ": a folder stands at this path.";
    return r;
  }
  // A read-only file is not replaced (the rename alone would not always
  // refuse it).
  if (oldAttrs != INVALID_FILE_ATTRIBUTES && (oldAttrs & FILE_ATTRIBUTE_READONLY) != 0) {
    fail("the file is read-only", ERROR_ACCESS_DENIED);
    r.cause = SaveResult::Cause::ReadOnly;
    return r;
  }

  // Temporary files of earlier saves whose process was killed go first.
  RemoveLeftovers(dir, name);

  std::u16string temp;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    const std::u16string tempName = TempName(name, attempt);
    if (tempName == name) continue;
    temp = dir + tempName;
    h = CreateFileW(W(temp), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD e = GetLastError();
      if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS)
        return fail("cannot create a temporary file in " +
                        (dir.empty() ? std::string("the current folder") : Quoted(dir)),
                    e);
    }
  }
  if (h == INVALID_HANDLE_VALUE) return fail("cannot create a temporary file", ERROR_FILE_EXISTS);

  const auto abandon = [&](const std::string& what, DWORD e) {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
    DeleteFileW(W(temp));
    return fail(what, e);
  };

  DWORD writeError = 0;
  switch (WritePieces(next, [&](const char* p, size_t n, size_t& k) {
    DWORD w = 0;
    if (!WriteFile(h, p, static_cast<DWORD>(n), &w, nullptr)) {
      writeError = GetLastError();
      return false;
    }
    k = w;
    return true;
  })) {
    case PieceWrite::Done: break;
    case PieceWrite::Stopped: return abandon("the content was stopped before its end", ERROR_CANCELLED);
    case PieceWrite::NoMemory: return abandon("preparing the content failed", ERROR_NOT_ENOUGH_MEMORY);
    case PieceWrite::WriteFailed: return abandon("writing the temporary file failed", writeError);
    case PieceWrite::NoProgress: return abandon("writing the temporary file failed", ERROR_WRITE_FAULT);
  }
  if (!FlushFileBuffers(h)) return abandon("flushing the temporary file to disk failed", GetLastError());
  const BOOL closed = CloseHandle(h);
  h = INVALID_HANDLE_VALUE;
  if (!closed) return abandon("closing the temporary file failed", GetLastError());

  // A scanner or indexer may hold the old file open for a moment: retry
  // those refusals briefly before giving up.
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExW(W(temp), W(target), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) break;
    const DWORD e = GetLastError();
    const bool busy =
        e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION || e == ERROR_ACCESS_DENIED;
    if (!busy || attempt >= 10) {
      abandon("replacing the file with the temporary file failed", e);
      // The temporary file was made beside it, so the folder lets us write:
      // a refusal that outlasted the retries is a program holding the file.
      if (busy) r.cause = SaveResult::Cause::Busy;
      return r;
    }
    Sleep(50);
  }
  r.ok = true;
  return r;
}

std::u16string ExePath() {
  std::u16string buf(MAX_PATH, u'\0');
  for (;;) {
    const DWORD k = GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(buf.data()),
                                       static_cast<DWORD>(buf.size()));
    if (k == 0) return std::u16string();
    if (k < buf.size()) {
      buf.resize(k);
      return buf;
    }
    if (buf.size() >= 65536) return std::u16string();
    buf.resize(buf.size() * 2);  // truncated: a long path
  }
}
