// m428-view as a program: the sample and its answer give the same picture
// on Linux and on Windows (the checked-in tests/view/sample.svg; the Windows
// build runs this under Wine, from a folder with a Japanese name); and, on
// Linux, its exit statuses and messages, and no picture (and an old one kept)
// whenever a file cannot be read or the picture cannot be saved.
//
// After a deliberate change of the picture, M428_UPDATE_GOLDEN=1 writes the
// new sample.svg instead of comparing (on Linux, then check it by eye).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <sys/wait.h>
#endif

#include "exchange/JwwGaibu.h"
#include "tests/support/Files.h"
#include "util/MyFunc.h"

namespace fs = std::filesystem;

namespace {

#if !defined(M428_VIEW_EXE) || !defined(M428_VIEW_GOLDEN)
#error "the build says where m428-view and the checked-in picture are (tests/CMakeLists.txt)"
#endif

const std::string kSamples = M428_SAMPLES_DIR;

using m428_test::ReadBytes;
using m428_test::WriteBytes;

// A path for the program's command line, in UTF-8.
std::string Arg(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

#ifdef _WIN32
// Runs m428-view with wide arguments; its exit status.
int RunView(const std::vector<std::string>& args) {
  const std::u16string exe16 = Utf8ToU16(M428_VIEW_EXE);
  const std::wstring exe(exe16.begin(), exe16.end());
  std::vector<std::wstring> quoted{L"\"" + exe + L"\""};
  for (const std::string& a : args) {
    const std::u16string w = Utf8ToU16(a);
    quoted.push_back(L"\"" + std::wstring(w.begin(), w.end()) + L"\"");
  }
  std::vector<const wchar_t*> argv;
  for (const std::wstring& q : quoted) argv.push_back(q.c_str());
  argv.push_back(nullptr);
  return static_cast<int>(_wspawnv(_P_WAIT, exe.c_str(), argv.data()));
}
#else
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs m428-view through the shell, its standard output and error kept.
Outcome RunKeeping(const std::vector<std::string>& args, const m428_test::TempDir& dir) {
  std::string cmd = Quote(M428_VIEW_EXE);
  for (const std::string& a : args) cmd += " " + Quote(a);
  const fs::path out = dir / "stdout", err = dir / "stderr";
  cmd += " >" + Quote(out.string()) + " 2>" + Quote(err.string()) + " </dev/null";
  Outcome o;
  const int raw = std::system(cmd.c_str());
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  o.out = ReadBytes(out);
  o.err = ReadBytes(err);
  return o;
}

int RunView(const std::vector<std::string>& args) {
  m428_test::TempDir dir("m428-view-run");
  return RunKeeping(args, dir).status;
}
#endif

// line2solid's answer to an exchange file.
std::string ConvertedAnswer(const fs::path& path) {
  TJGdata jg;
  EXPECT_TRUE(jg.OpenTempFile(Utf8ToU16(Arg(path))));
  jg.S_Init();
  EXPECT_TRUE(BuildAnswer(jg));
  return jg.AnswerBytes();
}

// The first line where two texts differ, for a readable failure.
std::string FirstDifference(const std::string& a, const std::string& b) {
  size_t i = 0, line = 1, start = 0;
  for (; i < a.size() && i < b.size() && a[i] == b[i]; ++i) {
    if (a[i] == '\n') {
      ++line;
      start = i + 1;
    }
  }
  auto rest = [&](const std::string& s) { return s.substr(start, s.find('\n', start) - start); };
  return "line " + std::to_string(line) + ":\n  got:      " + rest(a) + "\n  expected: " + rest(b);
}

TEST(ViewProgram, TheSampleAsOnEverySystem) {
  m428_test::TempDir dir("m428-view");
  const fs::path folder = dir.path() / fs::path(u8"図面 フォルダ");
  fs::create_directories(folder);
  const fs::path sel = folder / "JWC_TEMP.TXT", ans = folder / fs::path(u8"回答.txt");
  const fs::path out = folder / fs::path(u8"絵.svg");
  fs::copy_file(kSamples + "/JWC_TEMP.TXT", sel);
  WriteBytes(ans, ConvertedAnswer(sel));
  ASSERT_EQ(RunView({"-o", Arg(out), Arg(sel), Arg(ans)}), 0);
  const std::string got = ReadBytes(out);
  ASSERT_FALSE(got.empty());
  const fs::path golden = fs::path(M428_VIEW_GOLDEN) / "sample.svg";
#ifndef _WIN32
  if (std::getenv("M428_UPDATE_GOLDEN")) {
    WriteBytes(golden, got);
    GTEST_SKIP() << "wrote " << golden;
  }
#endif
  const std::string want = ReadBytes(golden);
  EXPECT_TRUE(got == want) << FirstDifference(got, want);
}

#ifndef _WIN32
TEST(ViewProgram, StandardOutputAndPng) {
  m428_test::TempDir dir("m428-view");
  const std::string sel = kSamples + "/JWC_TEMP.TXT";
  const Outcome o = RunKeeping({sel}, dir);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(o.err.empty()) << o.err;
  ASSERT_EQ(RunView({"-o", Arg(dir / "a.svg"), sel}), 0);
  EXPECT_EQ(o.out, ReadBytes(dir / "a.svg"));
  ASSERT_EQ(RunView({"-o", Arg(dir / "a.PNG"), sel}), 0);
  EXPECT_TRUE(ReadBytes(dir / "a.PNG").starts_with("\x89PNG\r\n\x1a\n"));
}

TEST(ViewProgram, NothingWrittenWhenAFileCannotBeRead) {
  m428_test::TempDir dir("m428-view");
  const std::string sample = kSamples + "/JWC_TEMP.TXT";
  const std::string missing = Arg(dir / "missing.txt");
  const std::string undecodable = Arg(dir / "undecodable.txt");
  WriteBytes(undecodable, "0 0 1 0\r\nch 0 0 1 0 \"\x81\x20\r\n");
  const std::string out = Arg(dir / "picture.svg");
  // An exchange file that happens to be named like a picture.
  const std::string drawnItself = Arg(dir / "selection.svg");
  fs::copy_file(sample, drawnItself);
  struct Row {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string message;  // a part of the one line on standard error
  } const rows[] = {
      {"missing selection", {"-o", out, missing}, 2, "cannot read " + missing + ": "},
      {"undecodable selection", {"-o", out, undecodable}, 2, "cannot read " + undecodable + ": "},
      {"a folder as selection", {"-o", out, Arg(dir.path())}, 2, "cannot read "},
      {"missing answer", {"-o", out, sample, missing}, 2, "cannot read " + missing + ": "},
      {"undecodable answer", {"-o", out, sample, undecodable}, 2, "cannot read " + undecodable},
      {"no selection", {"-o", out}, 2, "no SELECTION given"},
      {"three files", {"-o", out, sample, sample, sample}, 2, "more than two files"},
      {"not a picture's name", {"-o", Arg(dir / "picture.txt"), sample}, 2, "must end in .svg or .png"},
      {"unknown option", {"-x", sample}, 2, "unknown option '-x'"},
      {"the picture over the selection", {"-o", drawnItself, drawnItself}, 2,
       "would go over the file it draws"},
      {"the picture over the answer", {"-o", drawnItself, sample, drawnItself}, 2,
       "would go over the file it draws"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    WriteBytes(out, "an older picture");
    const Outcome o = RunKeeping(r.args, dir);
    EXPECT_EQ(o.status, r.status);
    EXPECT_TRUE(o.err.starts_with("m428-view: ")) << o.err;
    EXPECT_NE(o.err.find(r.message), std::string::npos) << o.err;
    EXPECT_TRUE(o.out.empty());
    EXPECT_EQ(ReadBytes(out), "an older picture");
    EXPECT_FALSE(fs::exists(dir / "picture.txt"));
    EXPECT_EQ(ReadBytes(drawnItself), ReadBytes(sample));
  }
  // No folder to save into: status 3, and no file anywhere.
  const Outcome o = RunKeeping({"-o", Arg(dir / "no" / "picture.svg"), sample}, dir);
  EXPECT_EQ(o.status, 3);
  EXPECT_NE(o.err.find("cannot write " + Arg(dir / "no" / "picture.svg")), std::string::npos) << o.err;
  EXPECT_FALSE(fs::exists(dir / "no"));
}
#endif

}  // namespace
