// Reading the files to draw: the selection and the answer, both through the
// library's reader, and the answer's "hd" or "hq".
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "util/MyFunc.h"
#include "view/View.h"

namespace m428_view {

void AppendHeld(const TJGdata& jg, std::vector<EntRef>& out) {
  const int32_t n = jg.HeldCount(ekRemoved);
  out.reserve(out.size() + static_cast<size_t>(n));
  // What each kind holds, asked once: an entry names a held entity when its
  // number is below it (HeldRange of one).
  int32_t held[16] = {};
  for (int32_t k = ekLine; k <= ekSolidG; ++k) held[k] = std::max(jg.HeldCount(k), 0);
  for (int32_t i = 0; i < n; ++i) {
    const TJwwEntNo& e = jg.EntNo[static_cast<size_t>(i)];
    if (e.yn < ekLine || e.yn > ekSolidG || e.no < 0 || e.no >= held[e.yn]) continue;
    out.push_back(EntRef{&jg, e.yn, e.no});
  }
}

namespace {

template <class C>
bool Blank(C c) {
  return c == C(' ') || c == C('\t');
}

// Field 0 of a line as the reader splits it, as far as it can still be "hd"
// or "hq": three units at most, empty for an empty or blank line.
template <class C>
size_t FirstField(std::basic_string_view<C> line, char (&buf)[3]) {
  size_t i = 0;
  while (i < line.size() && Blank(line[i])) ++i;
  size_t n = 0;
  bool splitting = true;
  for (; i < line.size() && n < 3; ++i) {
    const C c = line[i];
    if (splitting) {
      if (Blank(c)) break;
      if (c == C('"')) {  // dropped; the rest of the line joins the field
        splitting = false;
        continue;
      }
      if (c == C('=')) splitting = false;
    }
    // Anything beyond ASCII makes a field that is neither "hd" nor "hq".
    buf[n++] = static_cast<uint32_t>(c) < 0x80 ? static_cast<char>(c) : '\x7f';
  }
  return n;
}

// The first "hd" or "hq" record of a text, its lines ending at CR LF, LF or
// CR, the text at its first NUL.
template <class C>
AnswerVerb FindVerbIn(std::basic_string_view<C> text) {
  AnswerVerb v;
  bool records = false;
  size_t line = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = start;
    while (end < text.size() && text[end] != C('\r') && text[end] != C('\n') && text[end] != C(0)) ++end;
    ++line;
    char buf[3];
    const std::string_view f(buf, FirstField(text.substr(start, end - start), buf));
    if (f == "hd" || f == "hq") {
      v.verb = f == "hd" ? Verb::Drop : Verb::Keep;
      v.line = line;
      v.first = !records;
      return v;
    }
    if (!f.empty()) records = true;
    if (end >= text.size() || text[end] == C(0)) break;
    start = end + (text[end] == C('\r') && end + 1 < text.size() && text[end + 1] == C('\n') ? 2 : 1);
  }
  return v;
}

// A whole file's bytes, or false.
bool ReadBytes(const std::u16string& path, std::string& bytes) {
  std::ifstream f(std::filesystem::path(path), std::ios::binary | std::ios::ate);
  if (!f) return false;
  const std::streamoff size = f.tellg();
  if (size < 0) return false;
  bytes.resize(static_cast<size_t>(size));
  f.seekg(0);
  f.read(bytes.data(), size);
  return f.gcount() == size;
}

// The first bytes of a file, at most n; false when it cannot be read.
bool ReadPrefix(const std::u16string& path, size_t n, std::string& bytes) {
  std::ifstream f(std::filesystem::path(path), std::ios::binary);
  if (!f) return false;
  bytes.resize(n);
  f.read(bytes.data(), static_cast<std::streamsize>(n));
  if (f.bad()) return false;
  bytes.resize(static_cast<size_t>(f.gcount()));
  return true;
}

// An answer's "hd" or "hq" from its file: its first whole lines tell in
// nearly every answer, whose verb stands on its first line; only when they
// do not is the whole file read. In CP932 and UTF-8 a line feed is never
// part of a character, so the lines before the last one in the prefix are
// whole; a UTF-16 answer is read whole.
bool VerbOfFile(const std::u16string& path, AnswerVerb& verb) {
  constexpr size_t kPrefix = size_t(1) << 16;
  std::string bytes;
  if (!ReadPrefix(path, kPrefix, bytes)) return false;
  if (bytes.size() == kPrefix && !bytes.starts_with("\xFF\xFE") && !bytes.starts_with("\xFE\xFF")) {
    const size_t lf = bytes.rfind('\n');
    if (lf != std::string::npos) {
      verb = FindVerbInBytes(std::string_view(bytes).substr(0, lf + 1));
      if (verb.verb != Verb::None) return true;
    }
  }
  if (bytes.size() == kPrefix && !ReadBytes(path, bytes)) return false;
  verb = FindVerbInBytes(bytes);
  return true;
}

// The file's name without its folder.
std::string BaseName(const std::u16string& path) {
  size_t cut = 0;
  for (size_t i = 0; i < path.size(); ++i) {
#ifdef _WIN32
    if (path[i] == u'\\' || path[i] == u'/' || path[i] == u':') cut = i + 1;
#else
    if (path[i] == u'/') cut = i + 1;
#endif
  }
  return U16ToUtf8(std::u16string_view(path).substr(cut));
}

// The platform's reason as one sentence ending in a full stop.
std::string Sentence(const std::string& reason) {
  std::string s = reason.empty() ? std::string("unknown error") : reason;
  if (s.back() != '.') s += '.';
  return s;
}

std::string CannotRead(const std::u16string& path, const LoadResult& r) {
  return "cannot read " + U16ToUtf8(path) + ": " + Sentence(r.reason);
}

}  // namespace

AnswerVerb FindVerb(std::u16string_view text) { return FindVerbIn(text); }

AnswerVerb FindVerbInBytes(std::string_view bytes) {
  // UTF-16 is decoded; in CP932 and UTF-8 the records' keywords are ASCII
  // bytes at the start of a line (CR, LF, blanks and tabs are never the
  // second byte of a character), so the bytes are read as they are.
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    std::u16string text;
    DecodeText(bytes, text);
    return FindVerb(text);
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  return FindVerbIn(bytes);
}

TJwwReplayCounts ReplayCounts(TJGdata& jg) { return jg.CountReplay(); }

namespace {

// The answer to sel, read by read(), which fills the answer's container
// (it starts with the selection's settings that the host applies to an
// answer) and returns its load result; in then points at it, held in holder.
template <class Read>
bool ReadAnswer(const TJGdata& sel, Input& in, std::unique_ptr<TJGdata>& holder, Read&& read,
                std::string& why) {
  auto ans = std::make_unique<TJGdata>();
  ans->Mojisyu = sel.Mojisyu;
  ans->RGB = sel.RGB;
  ans->LGrpScale = sel.LGrpScale;
  if (!read(*ans, why)) return false;
  in.answerFile.encoding = ans->LastLoad.encoding;
  in.answer = ans.get();
  holder = std::move(ans);
  return true;
}

// What both ways of loading share once the selection is read: its
// replay's counts, then the answer (when there is one) read by read().
template <class Read>
bool Finish(Files& out, const std::string& selName, bool haveAnswer, Read&& read,
            std::string& why) {
  TJGdata& sel = out.selection;
  Input& in = out.input;
  in.selection = &sel;
  in.selectionFile = FileInfo{selName, sel.LastLoad.encoding};
  in.notWritten = ReplayCounts(sel);
  if (!haveAnswer) return true;
  return ReadAnswer(sel, in, out.answer, read, why);
}

// The answer's bytes into its container, its "hd" or "hq" from them.
bool ReadAnswerBytes(TJGdata& ans, Input& in, std::string_view answer,
                     const std::string& answerName, std::string& why) {
  in.answerFile.name = answerName;
  if (!ans.OpenTempBytes(answer)) {
    why = "cannot read " + answerName + ": " + Sentence(ans.LastLoad.reason);
    return false;
  }
  in.verb = FindVerbInBytes(answer);
  return true;
}

}  // namespace

std::string FileName(const std::u16string& path) { return BaseName(path); }

bool ReadWholeFile(const std::u16string& path, std::string& bytes) {
  return ReadBytes(path, bytes);
}

bool LoadAnswer(const TJGdata& selection, const FileInfo& selectionFile,
                const TJwwReplayCounts& notWritten, std::string_view answer,
                const std::string& answerName, Answered& out, std::string& why) {
  Input& in = out.input;
  in = Input{};
  in.selection = &selection;
  in.selectionFile = selectionFile;
  in.notWritten = notWritten;
  return ReadAnswer(selection, in, out.answer, [&](TJGdata& ans, std::string& whyNot) {
    return ReadAnswerBytes(ans, in, answer, answerName, whyNot);
  }, why);
}

bool LoadFiles(const std::u16string& selection, const std::u16string* answer, Files& out,
               std::string& why) {
  if (!out.selection.OpenTempFile(selection)) {
    why = CannotRead(selection, out.selection.LastLoad);
    return false;
  }
  auto read = [&](TJGdata& ans, std::string& whyNot) {
    Input& in = out.input;
    in.answerFile.name = BaseName(*answer);
    if (!ans.OpenTempFile(*answer)) {
      whyNot = CannotRead(*answer, ans.LastLoad);
      return false;
    }
    // The answer's "hd" or "hq", which the reader passes over, from its
    // bytes; and whether they are the host's own.
    if (VerbOfFile(*answer, in.verb)) {
      uintmax_t size = 0, own = 0;
      std::string a, b;
      in.untouched = FileSize(*answer, size) && FileSize(selection, own) && size == own &&
                     ReadBytes(*answer, a) && ReadBytes(selection, b) && a == b;
    }
    return true;
  };
  return Finish(out, BaseName(selection), answer != nullptr, read, why);
}

bool LoadBytes(std::string_view selection, const std::string& selectionName,
               const std::string_view* answer, const std::string& answerName, Files& out,
               std::string& why) {
  if (!out.selection.OpenTempBytes(selection)) {
    why = "cannot read " + selectionName + ": " + Sentence(out.selection.LastLoad.reason);
    return false;
  }
  auto read = [&](TJGdata& ans, std::string& whyNot) {
    Input& in = out.input;
    if (!ReadAnswerBytes(ans, in, *answer, answerName, whyNot)) return false;
    in.untouched = *answer == selection;
    return true;
  };
  return Finish(out, selectionName, answer != nullptr, read, why);
}

}  // namespace m428_view
