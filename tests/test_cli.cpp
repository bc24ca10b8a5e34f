// line2solid as a program: its arguments, exit statuses, messages and the
// files it writes or leaves alone; and its answers for every bundled sample
// and fixture against the checked-in expected answers.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tool/Unit1.h"
#include "util/MyFunc.h"

namespace fs = std::filesystem;

namespace {

// The program is run through the POSIX shell.
#if defined(LINE2SOLID_EXE) && defined(M428_E2E_DIR) && !defined(_WIN32)
const char* const kExe = LINE2SOLID_EXE;
const char* const kE2eDir = M428_E2E_DIR;
#else
const char* const kExe = nullptr;
const char* const kE2eDir = nullptr;
#endif

#define REQUIRE_EXE()                                                           \
  if (!kExe) GTEST_SKIP() << "line2solid is not built in this configuration"; \
  static_assert(true)

class TempDir {
 public:
  TempDir() {
    static std::atomic<int> serial{0};
    static const unsigned run = std::random_device{}();
    path_ = fs::temp_directory_path() /
            ("m428-cli-" + std::to_string(run) + "-" + std::to_string(serial++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Every file of a folder with its bytes: "nothing was written" means this
// does not change.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string rel = fs::relative(e.path(), dir).string();
    files[rel] = e.is_regular_file() ? ReadBytes(e.path()) : std::string("<dir>");
  }
  return files;
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

struct RunResult {
  int status = -1;  // exit status, or -1 when killed by a signal
  std::string out, err;
};

// Runs line2solid in folder cwd. fileBlocks > 0 sets a file-size limit in
// the shell's units first.
RunResult RunCli(const fs::path& cwd, const std::vector<std::string>& args, int fileBlocks = 0) {
  TempDir capture;
  std::string cmd = "cd " + Quote(cwd.string()) + " && ";
  if (fileBlocks > 0) cmd += "ulimit -f " + std::to_string(fileBlocks) + " && ";
  cmd += "exec " + Quote(kExe);
  for (const auto& a : args) cmd += " " + Quote(a);
  cmd += " >" + Quote((capture / "out").string()) + " 2>" + Quote((capture / "err").string());
  RunResult r;
#ifndef _WIN32
  const int raw = std::system(cmd.c_str());
  if (raw != -1 && WIFEXITED(raw)) r.status = WEXITSTATUS(raw);
#endif
  r.out = ReadBytes(capture / "out");
  r.err = ReadBytes(capture / "err");
  return r;
}

bool Contains(const std::string& hay, const std::string& needle) {
  return hay.find(needle) != std::string::npos;
}

const std::string kWorked = "lg0\r\nly1\r\nlc2\r\nlt1\r\n0 0 100 0\r\nci 50 50 10\r\n";
const std::string kWorkedAnswer =
    "hd\r\nlg0\r\nly1\r\nlc2\r\nlt1\r\nci 50 50 10\r\nsl 0 0 100 0\r\n";

// --- converting ------------------------------------------------------------------

TEST(Line2Solid, ConvertsOverTheDefaultFileInTheCurrentFolder) {
  REQUIRE_EXE();
  TempDir dir;
  WriteBytes(dir / "JWC_TEMP.TXT", kWorked);
  const RunResult r = RunCli(dir.path(), {});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadBytes(dir / "JWC_TEMP.TXT"), kWorkedAnswer);
  EXPECT_EQ(Snapshot(dir.path()).size(), 1u) << "no position file, no temporary file";
}

TEST(Line2Solid, OutputOptionLeavesTheInputAlone) {
  REQUIRE_EXE();
  const std::vector<std::vector<std::string>> forms = {
      {"-o", "answer.txt", "in.txt"},
      {"in.txt", "-o", "answer.txt"},
      {"--output", "answer.txt", "in.txt"},
      {"--output=answer.txt", "in.txt"},
      {"-oanswer.txt", "in.txt"},
      {"-o", "answer.txt", "--", "in.txt"},
  };
  for (const auto& args : forms) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    TempDir dir;
    WriteBytes(dir / "in.txt", kWorked);
    const RunResult r = RunCli(dir.path(), args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(dir / "in.txt"), kWorked);
    EXPECT_EQ(ReadBytes(dir / "answer.txt"), kWorkedAnswer);
  }
}

TEST(Line2Solid, OutputReplacesAnExistingFile) {
  REQUIRE_EXE();
  TempDir dir;
  WriteBytes(dir / "in.txt", kWorked);
  WriteBytes(dir / "answer.txt", std::string(5000, 'x'));
  const RunResult r = RunCli(dir.path(), {"-o", "answer.txt", "in.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir / "answer.txt"), kWorkedAnswer);
}

TEST(Line2Solid, AFileNamedLikeAnOptionAfterDoubleDash) {
  REQUIRE_EXE();
  TempDir dir;
  WriteBytes(dir / "-x", kWorked);
  const RunResult r = RunCli(dir.path(), {"--", "-x"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir / "-x"), kWorkedAnswer);
}

// --- nothing written ---------------------------------------------------------------

struct RefusalCase {
  const char* name;
  const char* input;  // bytes of in.txt; nullptr: no such file
  size_t inputSize;
  std::vector<std::string> args;
  int status;
  std::vector<std::string> errHas;  // each must appear in standard error
};

#define BYTES(lit) lit, sizeof(lit) - 1

TEST(Line2Solid, RefusalsWriteNothingAndSayWhy) {
  REQUIRE_EXE();
  const std::string noLines = U16ToUtf8(Texts::NoLines);
  const std::vector<RefusalCase> cases = {
      {"no line", BYTES("ci 0 0 5\r\npt 1 1\r\n"), {"-o", "out.txt", "in.txt"}, 1, {noLines}},
      {"no line, over the file", BYTES("ci 0 0 5\r\n"), {"in.txt"}, 1, {noLines}},
      {"empty file", BYTES(""), {"in.txt"}, 1, {noLines}},
      {"missing file", nullptr, 0, {"-o", "out.txt", "in.txt"}, 2, {"in.txt", "no file"}},
      {"missing default file", nullptr, 0, {}, 2, {"JWC_TEMP.TXT", "no file"}},
      {"undecodable", BYTES("0 0 1 1\r\n\x81\x20\r\n"), {"-o", "out.txt", "in.txt"}, 2,
       {"in.txt"}},
      {"folder", nullptr, 0, {"sub"}, 2, {"sub"}},
      {"unknown option", BYTES("0 0 1 1\r\n"), {"-x", "in.txt"}, 2, {"unknown option '-x'"}},
      {"two files", BYTES("0 0 1 1\r\n"), {"in.txt", "in.txt"}, 2, {"more than one FILE"}},
      {"-o without a name", BYTES("0 0 1 1\r\n"), {"in.txt", "-o"}, 2, {"'-o' needs"}},
      {"empty output name", BYTES("0 0 1 1\r\n"), {"--output=", "in.txt"}, 2, {"empty"}},
      {"empty file name", BYTES("0 0 1 1\r\n"), {""}, 2, {"empty"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.input) WriteBytes(dir / "in.txt", std::string(c.input, c.inputSize));
    fs::create_directories(dir / "sub");
    const auto before = Snapshot(dir.path());

    const RunResult r = RunCli(dir.path(), c.args);

    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(Snapshot(dir.path()), before) << "nothing may be written";
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n') >= 1, true);
    EXPECT_TRUE(r.err.starts_with("line2solid: ")) << r.err;
    for (const auto& s : c.errHas) EXPECT_TRUE(Contains(r.err, s)) << r.err;
  }
}

TEST(Line2Solid, ReadErrorsAreOneLine) {
  REQUIRE_EXE();
  TempDir dir;
  const RunResult r = RunCli(dir.path(), {"missing.txt"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// --- a failed save ---------------------------------------------------------------

TEST(Line2Solid, OutputInAMissingFolderFailsWithStatus3) {
  REQUIRE_EXE();
  TempDir dir;
  WriteBytes(dir / "in.txt", kWorked);
  const auto before = Snapshot(dir.path());
  const RunResult r = RunCli(dir.path(), {"-o", "nowhere/out.txt", "in.txt"});
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_TRUE(Contains(r.err, "nowhere/out.txt")) << r.err;
  EXPECT_TRUE(Contains(r.err, "Nothing was written")) << r.err;
  EXPECT_EQ(Snapshot(dir.path()), before);
}

TEST(Line2Solid, FileSizeLimitKeepsTheExchangeFilesBytes) {
  REQUIRE_EXE();
  // The answer outgrows the limit; the program must not be killed by the
  // limit's signal, and the file must keep the host's bytes.
  std::string host;
  for (int i = 0; i < 400; ++i) host += std::to_string(i) + " 0 " + std::to_string(i) + " 99\r\n";
  TempDir dir;
  WriteBytes(dir / "JWC_TEMP.TXT", host);
  const RunResult r = RunCli(dir.path(), {}, 1);
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_TRUE(Contains(r.err, "JWC_TEMP.TXT")) << r.err;
  EXPECT_TRUE(Contains(r.err, "keeps its previous bytes")) << r.err;
  EXPECT_EQ(ReadBytes(dir / "JWC_TEMP.TXT"), host);
  EXPECT_EQ(Snapshot(dir.path()).size(), 1u) << "no temporary file stays behind";
}

// --- help and version ---------------------------------------------------------------

TEST(Line2Solid, HelpAndVersion) {
  REQUIRE_EXE();
  TempDir dir;
  for (const char* opt : {"--help", "-h"}) {
    const RunResult h = RunCli(dir.path(), {opt});
    EXPECT_EQ(h.status, 0);
    EXPECT_TRUE(h.out.starts_with("Usage: line2solid [-o OUT] [FILE]\n")) << h.out;
    EXPECT_TRUE(Contains(h.out, "Exit status")) << h.out;
  }
  const RunResult v = RunCli(dir.path(), {"--version"});
  EXPECT_EQ(v.status, 0);
#ifdef M428_VERSION
  EXPECT_EQ(v.out, std::string("line2solid ") + M428_VERSION + "\n");
#endif
  EXPECT_TRUE(Snapshot(dir.path()).empty());
}

// --- every sample and fixture against its expected answer ----------------------------

struct Sample {
  std::string set;  // "samples" or "fixtures"
  fs::path file;
  std::string rel;  // path below the set's folder
};

std::vector<Sample> AllSamples() {
  std::vector<Sample> all;
  const std::pair<std::string, fs::path> sets[] = {
      {"samples", fs::path(M428_SAMPLES_DIR)},
      {"fixtures", fs::path(kE2eDir ? kE2eDir : "") / "fixtures"},
  };
  for (const auto& [set, root] : sets) {
    if (!fs::is_directory(root)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      if (e.is_regular_file() && e.path().extension() == ".TXT") {
        all.push_back({set, e.path(), fs::relative(e.path(), root).generic_string()});
      }
    }
  }
  std::sort(all.begin(), all.end(),
            [](const Sample& a, const Sample& b) { return a.set + a.rel < b.set + b.rel; });
  return all;
}

TEST(Line2Solid, EverySampleGivesItsExpectedAnswer) {
  REQUIRE_EXE();
  const auto samples = AllSamples();
  ASSERT_FALSE(samples.empty());
  for (const auto& s : samples) {
    SCOPED_TRACE(s.set + "/" + s.rel);
    const fs::path expected = fs::path(kE2eDir) / "expected" / s.set / s.rel;
    fs::path noLines = expected;
    noLines += ".no-lines";
    const bool wantAnswer = fs::exists(expected);
    ASSERT_TRUE(wantAnswer || fs::exists(noLines))
        << "no expected answer: run tests/e2e/update_expected.sh, inspect the new file by "
           "hand and check it in";

    // As the host would: the file beside the program, converted in place.
    TempDir dir;
    const std::string host = ReadBytes(s.file);
    WriteBytes(dir / "JWC_TEMP.TXT", host);
    const RunResult r = RunCli(dir.path(), {});
    if (wantAnswer) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(ReadBytes(dir / "JWC_TEMP.TXT"), ReadBytes(expected));
    } else {
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(ReadBytes(dir / "JWC_TEMP.TXT"), host);
    }
  }
}

}  // namespace
