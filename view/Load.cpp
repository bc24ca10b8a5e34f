// Reading the files to draw: the selection and the answer, both through the
// library's reader, and the answer's "hd" or "hq".
#include <string>
#include <string_view>

#include "util/MyFunc.h"
#include "view/View.h"

namespace m428_view {

void AppendHeld(const TJGdata& jg, std::vector<EntRef>& out) {
  const int32_t n = jg.HeldCount(ekRemoved);
  out.reserve(out.size() + static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const TJwwEntNo& e = jg.EntNo[static_cast<size_t>(i)];
    if (e.yn == ekRemoved || !jg.HeldRange(e.yn, e.no, 1)) continue;
    out.push_back(EntRef{&jg, e.yn, e.no});
  }
}

namespace {

bool Blank(char16_t c) { return c == u' ' || c == u'\t'; }

// Field 0 of a line as the reader splits it, as far as it can still be "hd"
// or "hq": three characters at most. Empty for an empty or blank line.
std::u16string_view FirstField(std::u16string_view line, char16_t (&buf)[3], size_t& n) {
  size_t i = 0;
  while (i < line.size() && Blank(line[i])) ++i;
  n = 0;
  bool splitting = true;
  for (; i < line.size() && n < 3; ++i) {
    const char16_t c = line[i];
    if (splitting) {
      if (Blank(c)) break;
      if (c == u'"') {  // dropped; the rest of the line joins the field
        splitting = false;
        continue;
      }
      if (c == u'=') splitting = false;
    }
    buf[n++] = c;
  }
  return std::u16string_view(buf, n);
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

AnswerVerb FindVerb(std::u16string_view text) {
  AnswerVerb v;
  size_t line = 0;
  bool records = false;
  ForEachLine(text, [&](std::u16string_view s) {
    ++line;
    if (v.verb != Verb::None) return;
    char16_t buf[3];
    size_t n = 0;
    const std::u16string_view f = FirstField(s, buf, n);
    if (f.empty()) return;
    if (f == u"hd" || f == u"hq") {
      v.verb = f == u"hd" ? Verb::Drop : Verb::Keep;
      v.line = line;
      v.first = !records;
      return;
    }
    records = true;
  });
  return v;
}

TJwwReplayCounts ReplayCounts(TJGdata& jg) {
  jg.S_Init();
  jg.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
  const TJwwReplayCounts counts = jg.Replayed;
  jg.StopJwwGaibu();
  jg.S_Init();
  return counts;
}

namespace {

// What both ways of loading share once the selection is read: its
// replay's counts, then the answer (when there is one) read by read(),
// which fills the answer's container and returns its load result.
template <class Read>
bool Finish(Files& out, const std::string& selName, bool haveAnswer, Read&& read,
            std::string& why) {
  TJGdata& sel = out.selection;
  Input& in = out.input;
  in.selection = &sel;
  in.selectionFile = FileInfo{selName, sel.LastLoad.encoding};
  in.notWritten = ReplayCounts(sel);
  if (!haveAnswer) return true;
  auto ans = std::make_unique<TJGdata>();
  ans->Mojisyu = sel.Mojisyu;
  ans->RGB = sel.RGB;
  ans->LGrpScale = sel.LGrpScale;
  if (!read(*ans, why)) return false;
  in.answerFile.encoding = ans->LastLoad.encoding;
  in.answer = ans.get();
  out.answer = std::move(ans);
  return true;
}

}  // namespace

bool LoadFiles(const std::u16string& selection, const std::u16string* answer, Files& out,
               std::string& why) {
  if (!out.selection.OpenTempFile(selection)) {
    why = CannotRead(selection, out.selection.LastLoad);
    return false;
  }
  auto read = [&](TJGdata& ans, std::string& whyNot) {
    Input& in = out.input;
    in.answerFile.name = BaseName(*answer);
    // The answer's text once for its "hd" or "hq", which the reader passes
    // over; then the reader itself.
    {
      std::u16string text;
      const LoadResult r = LoadTextFile(*answer, text);
      if (!r) {
        whyNot = CannotRead(*answer, r);
        return false;
      }
      in.verb = FindVerb(text);
      uintmax_t a = 0, b = 0;
      if (FileSize(selection, a) && FileSize(*answer, b) && a == b) {
        std::u16string own;
        const LoadResult rs = LoadTextFile(selection, own);
        in.untouched = rs && rs.encoding == r.encoding && own == text;
      }
    }
    if (!ans.OpenTempFile(*answer)) {
      whyNot = CannotRead(*answer, ans.LastLoad);
      return false;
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
    in.answerFile.name = answerName;
    if (!ans.OpenTempBytes(*answer)) {
      whyNot = "cannot read " + answerName + ": " + Sentence(ans.LastLoad.reason);
      return false;
    }
    std::u16string text;
    DecodeText(*answer, text);
    in.verb = FindVerb(text);
    in.untouched = *answer == selection;
    return true;
  };
  return Finish(out, selectionName, answer != nullptr, read, why);
}

}  // namespace m428_view
