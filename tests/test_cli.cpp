// line2solid as a program: its arguments, exit statuses, messages and the
// files it writes or leaves alone; its answers for every bundled sample and
// fixture against the checked-in expected answers; and the picture of its
// conversion (--view) against the viewer's own.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cli/Line2Solid.h"
#include "tool/Texts.h"
#include "util/MyFunc.h"
#include "tests/support/Files.h"

namespace fs = std::filesystem;

namespace {

// The program is run through the POSIX shell; the build says where it is.
#if !defined(LINE2SOLID_EXE) || !defined(M428_E2E_DIR) || defined(_WIN32)
#error "test_cli runs the built line2solid through the POSIX shell (tests/e2e/CMakeLists.txt)"
#endif
const char* const kExe = LINE2SOLID_EXE;
const char* const kE2eDir = M428_E2E_DIR;

using m428_test::ReadBytes;
using m428_test::WriteBytes;
struct TempDir : m428_test::TempDir {
  TempDir() : m428_test::TempDir("m428-cli") {}
};

// Every file of a folder with its bytes: "nothing was written" means this
// does not change.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    const fs::directory_entry& e = *it;
    const std::string rel = e.path().lexically_relative(dir).string();
    if (e.is_symlink(ec)) {
      // A link is its target's name: it may lead nowhere, or round in a loop.
      it.disable_recursion_pending();
      files[rel] = "<link to " + fs::read_symlink(e.path(), ec).string() + ">";
    } else {
      files[rel] = e.is_regular_file(ec) ? ReadBytes(e.path()) : std::string("<dir>");
    }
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
// the shell's units first. stdinBytes, when given, is piped to its standard
// input (through cat, so that it is a pipe and not a file).
RunResult RunCli(const fs::path& cwd, const std::vector<std::string>& args, int fileBlocks = 0,
                 const std::string* stdinBytes = nullptr) {
  TempDir capture;
  std::string cmd = "cd " + Quote(cwd.string()) + " && ";
  if (fileBlocks > 0) cmd += "ulimit -f " + std::to_string(fileBlocks) + " && ";
  if (stdinBytes) {
    WriteBytes(capture / "in", *stdinBytes);
    cmd += "cat " + Quote((capture / "in").string()) + " | ";
  } else {
    cmd += "exec ";
  }
  cmd += Quote(kExe);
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
  TempDir dir;
  WriteBytes(dir / "in.txt", kWorked);
  WriteBytes(dir / "answer.txt", std::string(5000, 'x'));
  const RunResult r = RunCli(dir.path(), {"-o", "answer.txt", "in.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir / "answer.txt"), kWorkedAnswer);
}

TEST(Line2Solid, AFileNamedLikeAnOptionAfterDoubleDash) {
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
  const std::string noLines = U16ToUtf8(Texts::NoLines);
  const std::vector<RefusalCase> cases = {
      {"no line", BYTES("ci 0 0 5\r\npt 1 1\r\n"), {"-o", "out.txt", "in.txt"}, 1, {noLines}},
      {"no line, over the file", BYTES("ci 0 0 5\r\n"), {"in.txt"}, 1, {noLines}},
      {"empty file", BYTES(""), {"in.txt"}, 1, {noLines}},
      {"missing file", nullptr, 0, {"-o", "out.txt", "in.txt"}, 2, {"in.txt", "no file"}},
      {"missing default file", nullptr, 0, {}, 2, {"JWC_TEMP.TXT", "no file"}},
      {"undecodable", BYTES("0 0 1 1\r\n\x81\x20\r\n"), {"-o", "out.txt", "in.txt"}, 2,
       {"in.txt"}},
      // A NUL was read as the end of the text: exit 0 and an answer without
      // the line, circle and text after it, which the host then deleted.
      {"a NUL in the middle drops nothing: the file is refused",
       BYTES("0 0 1 1\r\nci 0 0 5\r\n\0\r\n0 0 2 2\r\nci 9 9 9\r\nch 0 0 1 0 \"after\r\n"), {"-v", "in.txt"},
       2, {"in.txt", "NUL at byte offset 19"}},
      {"folder", nullptr, 0, {"sub"}, 2, {"sub"}},
      {"unknown option", BYTES("0 0 1 1\r\n"), {"-x", "in.txt"}, 2, {"unknown option '-x'"}},
      {"two files", BYTES("0 0 1 1\r\n"), {"in.txt", "in.txt"}, 2, {"more than one FILE"}},
      {"-o without a name", BYTES("0 0 1 1\r\n"), {"in.txt", "-o"}, 2, {"'-o' needs"}},
      {"empty output name", BYTES("0 0 1 1\r\n"), {"--output=", "in.txt"}, 2, {"empty"}},
      {"empty file name", BYTES("0 0 1 1\r\n"), {""}, 2, {"empty"}},
      // A picture is drawn only of an answer written.
      {"no line: no picture", BYTES("ci 0 0 5\r\n"), {"--view", "pic.svg", "in.txt"}, 1, {noLines}},
      {"undecodable: no picture", BYTES("0 0 1 1\r\n\x81\x20\r\n"), {"--view", "pic.svg", "in.txt"},
       2, {"in.txt", "byte offset 9"}},
      {"missing file: no picture", nullptr, 0, {"--view=pic.svg", "in.txt"}, 2, {"in.txt", "no file"}},
      // The picture's name, refused before the file is read.
      {"--view without a name", BYTES("0 0 1 1\r\n"), {"in.txt", "--view"}, 2, {"'--view' needs"}},
      {"empty picture name", BYTES("0 0 1 1\r\n"), {"--view=", "in.txt"}, 2, {"empty"}},
      {"not a picture's name", BYTES("0 0 1 1\r\n"), {"--view", "pic.txt", "in.txt"}, 2,
       {"'pic.txt' must end in .svg or .png"}},
      {"no picture to standard output", BYTES("0 0 1 1\r\n"), {"--view", "-", "in.txt"}, 2,
       {"'-' must end in .svg or .png"}},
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
    const char first = r.err.size() > 12 ? r.err[12] : ' ';
    EXPECT_FALSE(first >= 'A' && first <= 'Z') << "a lower-case word first: " << r.err;
    for (const auto& s : c.errHas) EXPECT_TRUE(Contains(r.err, s)) << r.err;
  }
}

// A pipe, a device and a link loop were all "There is no file at this path".
TEST(Line2Solid, ReadReasonsSayWhatThePathReallyIs) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_symlink(dir / "loop1", dir / "loop2");
  fs::create_symlink(dir / "loop2", dir / "loop1");
  const struct {
    std::string file;
    const char* says;
  } cases[] = {
      {"pipe", "a named pipe (FIFO), not a file"},
      {"/dev/zero", "a device, not a file"},
      {"loop1", "symbolic link that leads round in a loop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto before = Snapshot(dir.path());
    const RunResult r = RunCli(dir.path(), {c.file});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
    EXPECT_EQ(Snapshot(dir.path()), before);
  }
}

TEST(Line2Solid, ReadErrorsAreOneLine) {
  TempDir dir;
  const RunResult r = RunCli(dir.path(), {"missing.txt"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// --- a failed save ---------------------------------------------------------------

TEST(Line2Solid, OutputInAMissingFolderFailsWithStatus3) {
  TempDir dir;
  WriteBytes(dir / "in.txt", kWorked);
  const auto before = Snapshot(dir.path());
  const RunResult r = RunCli(dir.path(), {"-o", "nowhere/out.txt", "in.txt"});
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_TRUE(Contains(r.err, "nowhere/out.txt")) << r.err;
  EXPECT_TRUE(Contains(r.err, "Nothing was written")) << r.err;
  EXPECT_TRUE(r.err.starts_with("line2solid: cannot ")) << "a lower-case word first: " << r.err;
  EXPECT_EQ(Snapshot(dir.path()), before);
}

TEST(Line2Solid, FileSizeLimitKeepsTheExchangeFilesBytes) {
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

// As root a read-only exchange file was replaced (exit 0, new bytes): the
// check asked whether this user may write, which the system grants root.
// The file's mode decides now, whoever runs the program.
TEST(Line2Solid, AReadOnlyExchangeFileIsNotReplacedWhoeverRunsIt) {
  TempDir dir;
  WriteBytes(dir / "JWC_TEMP.TXT", kWorked);
  fs::permissions(dir / "JWC_TEMP.TXT", fs::perms::owner_read | fs::perms::group_read |
                                            fs::perms::others_read);
  const RunResult r = RunCli(dir.path(), {});
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_TRUE(Contains(r.err, "read-only")) << r.err;
  EXPECT_TRUE(Contains(r.err, "keeps its previous bytes")) << r.err;
  EXPECT_EQ(ReadBytes(dir / "JWC_TEMP.TXT"), kWorked);
  EXPECT_EQ(Snapshot(dir.path()).size(), 1u);
}

// A valid link is followed: the file it points to takes the answer. A link
// to nothing was replaced by a file; it is refused and kept.
TEST(Line2Solid, ALinkIsFollowedAndADanglingOneRefusedAndKept) {
  TempDir dir;
  WriteBytes(dir / "real.txt", kWorked);
  fs::create_symlink("real.txt", dir / "JWC_TEMP.TXT");
  const RunResult followed = RunCli(dir.path(), {});
  EXPECT_EQ(followed.status, 0) << followed.err;
  EXPECT_EQ(ReadBytes(dir / "real.txt"), kWorkedAnswer);
  EXPECT_TRUE(fs::is_symlink(dir / "JWC_TEMP.TXT"));

  TempDir other;
  WriteBytes(other / "in.txt", kWorked);
  fs::create_symlink("gone.txt", other / "out.txt");
  const RunResult dangling = RunCli(other.path(), {"-o", "out.txt", "in.txt"});
  EXPECT_EQ(dangling.status, 3) << dangling.err;
  EXPECT_TRUE(Contains(dangling.err, "gone.txt\", which does not exist")) << dangling.err;
  EXPECT_TRUE(fs::is_symlink(other / "out.txt"));
  EXPECT_FALSE(fs::exists(other / "gone.txt"));
}

// Waits until the file p exists: an observable state. The limit is only a
// safety net, minutes beyond any run.
bool WaitForFile(const fs::path& p) {
  for (int i = 0; i < 600000 && !fs::exists(p); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return fs::exists(p);
}

// Runs exe (its arguments as given) in folder cwd with the save hook
// stopping it right after its first read of JWC_TEMP.TXT there; change()
// runs while it is stopped. Gives its exit status and standard error.
RunResult RunStoppedAtRead(const fs::path& cwd, const std::string& exe,
                           const std::vector<std::string>& args,
                           const std::function<void()>& change) {
  TempDir pause, capture;
  std::string cmd = "cd " + Quote(cwd.string()) + " && { LD_PRELOAD=" + Quote(M428_SAVEHOOK_LIB) +
                    " M428_PAUSE_DIR=" + Quote(pause.path().string()) +
                    " M428_PAUSE_AT=read ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}"
                    "verify_asan_link_order=0\" " +
                    Quote(exe);
  for (const auto& a : args) cmd += " " + Quote(a);
  cmd += " >" + Quote((capture / "out").string()) + " 2>" + Quote((capture / "err").string()) +
         "; echo $? >" + Quote((capture / "status.part").string()) + " && mv " +
         Quote((capture / "status.part").string()) + " " + Quote((capture / "status").string()) +
         "; } >/dev/null 2>&1 &";
  RunResult r;
  if (std::system(cmd.c_str()) != 0) return r;
  if (!WaitForFile(pause / "paused")) {
    r.err = "the program never read its file";
    return r;
  }
  change();
  WriteBytes(pause / "go", "");
  if (!WaitForFile(capture / "status")) {
    r.err = "the program never ended";
    return r;
  }
  r.status = std::stoi(ReadBytes(capture / "status"));
  r.out = ReadBytes(capture / "out");
  r.err = ReadBytes(capture / "err");
  return r;
}

// The file was read twice, a check and then the entities: appending to it
// from another process while line2solid ran was accepted, and answers held
// «sl 10 10 20 2», a line cut half-way. The program is stopped right after
// its first read of the file (the save hook), the file is appended to, and
// the program goes on: the file is refused and left as it is. The window
// and the C interface read through the same reader: the C interface's
// example program is refused the same way, its m428_open all or nothing.
TEST(Line2Solid, AFileChangedWhileItIsReadIsRefused) {
  std::string host;
  while (host.size() < (1u << 20)) host += "10 10 20 20\r\n";
  struct Case {
    const char* name;
    std::string exe;
    std::vector<std::string> args;
    const char* says;
  };
  std::vector<Case> cases = {{"line2solid", kExe, {}, "Nothing was written"}};
#ifdef M428_CAPI_EXAMPLE
  cases.push_back({"the C interface (m428_open)", M428_CAPI_EXAMPLE, {"JWC_TEMP.TXT"}, "JWC_TEMP.TXT"});
#endif
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir / "JWC_TEMP.TXT", host);
    const RunResult r = RunStoppedAtRead(dir.path(), c.exe, c.args, [&] {
      std::ofstream(dir / "JWC_TEMP.TXT", std::ios::binary | std::ios::app) << "10 10 20 2";
    });
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(Contains(r.err, "changed while it was read")) << r.err;
    EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
    EXPECT_EQ(ReadBytes(dir / "JWC_TEMP.TXT"), host + "10 10 20 2");
    EXPECT_EQ(Snapshot(dir.path()).size(), 1u);
  }
}

// Running out of memory while converting exited with 2, which the exit
// table keeps for bad input; it is 3 now, "the answer could not be made or
// saved", as the window tells it. The run is driven in this process, and
// memory runs out at each step of the conversion in turn.
TEST(Line2Solid, OutOfMemoryWhileConvertingExitsWith3) {
  const ConvertStep steps[] = {ConvertStep::Started, ConvertStep::Converting, ConvertStep::Writing};
  for (const bool toStdout : {false, true}) {
    for (const ConvertStep step : steps) {
      if (toStdout && step != ConvertStep::Started) continue;
      SCOPED_TRACE(std::to_string(static_cast<int>(step)) + (toStdout ? " to standard output" : ""));
      TempDir dir;
      const fs::path file = dir / "JWC_TEMP.TXT";
      WriteBytes(file, kWorked);
      std::vector<std::string> args = {"line2solid", file.string()};
      if (toStdout) args = {"line2solid", "-o", "-", file.string()};
      testing::internal::CaptureStderr();
      const int status = Line2Solid(args, [step](ConvertStep s) {
        if (s == step) throw std::bad_alloc();
      });
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(status, 3) << err;
      EXPECT_TRUE(err.starts_with("line2solid: out of memory while converting ")) << err;
      EXPECT_EQ(ReadBytes(file), kWorked);
      EXPECT_EQ(Snapshot(dir.path()).size(), 1u);
    }
  }
}

// --- "-": standard input and standard output -----------------------------------------

TEST(Line2Solid, DashReadsStandardInputAndWritesStandardOutput) {
  const std::string utf8 = "\xEF\xBB\xBF" "0 0 1 1\r\n";
  const std::string utf8Answer = "\xEF\xBB\xBF" "hd\r\nlg0\r\nly0\r\nlc1\r\nsl 0 0 1 1\r\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const std::string* in;       // piped in; nullptr: none
    const std::string& stdoutIs;  // what standard output must hold
    const char* answerFile;      // a file that must hold the answer; nullptr: none
  };
  const std::string none;
  const std::vector<Case> cases = {
      {"pipe to pipe", {"-"}, &kWorked, kWorkedAnswer, nullptr},
      {"UTF-8 keeps its encoding", {"-"}, &utf8, utf8Answer, nullptr},
      {"pipe to a file", {"-o", "answer.txt", "-"}, &kWorked, none, "answer.txt"},
      {"-o - too", {"-o", "-", "-"}, &kWorked, kWorkedAnswer, nullptr},
      {"a file to standard output", {"-o", "-", "in.txt"}, nullptr, kWorkedAnswer, nullptr},
      {"a file named -", {"./-"}, nullptr, none, "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir / "in.txt", kWorked);
    WriteBytes(dir / "-", kWorked);
    const RunResult r = RunCli(dir.path(), c.args, 0, c.in);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.stdoutIs);
    EXPECT_EQ(ReadBytes(dir / "in.txt"), kWorked) << "the input file is left alone";
    if (c.answerFile) {
      EXPECT_EQ(ReadBytes(dir / c.answerFile), kWorkedAnswer);
    } else {
      EXPECT_EQ(ReadBytes(dir / "-"), kWorked);
      EXPECT_EQ(Snapshot(dir.path()).size(), 2u) << "nothing else is written";
    }
  }
}

TEST(Line2Solid, DashRefusalsWriteNothingOnStandardOutput) {
  const std::string noLine = "ci 0 0 5\r\n";
  const std::string bad = "0 0 1 1\r\n\x81\x20\r\n";
  const RunResult a = RunCli(fs::temp_directory_path(), {"-"}, 0, &noLine);
  EXPECT_EQ(a.status, 1) << a.err;
  EXPECT_EQ(a.out, "");
  EXPECT_TRUE(Contains(a.err, U16ToUtf8(Texts::NoLines))) << a.err;
  const RunResult b = RunCli(fs::temp_directory_path(), {"-"}, 0, &bad);
  EXPECT_EQ(b.status, 2) << b.err;
  EXPECT_EQ(b.out, "");
  EXPECT_TRUE(b.err.starts_with("line2solid: cannot read standard input: ")) << b.err;
  EXPECT_TRUE(Contains(b.err, "byte offset 9")) << b.err;
  // A UTF-16 text holding U+2000B, which CP932 cannot hold: the answer would
  // change it, so nothing reaches standard output.
  const std::string beyond = std::string("\xff\xfe") +
                             std::string("c\0h\0 \0" "0\0 \0" "0\0 \0" "1\0 \0" "0\0 \0\"\0", 22) +
                             std::string("\x40\xd8\x0b\xdc\r\0\n\0" "0\0 \0" "0\0 \0" "1\0 \0" "1\0", 20);
  const RunResult c = RunCli(fs::temp_directory_path(), {"-"}, 0, &beyond);
  EXPECT_EQ(c.status, 3) << c.err;
  EXPECT_EQ(c.out, "");
  EXPECT_TRUE(Contains(c.err, "U+2000B of a text")) << c.err;
  EXPECT_TRUE(Contains(c.err, "Nothing was written.")) << c.err;
}

// --- -v: the summary ------------------------------------------------------------------

// The summary counts every entity it did not write by its reason: the arc
// solid with a code the host does not take (as the bundled sample holds)
// was counted as too small to draw.
TEST(Line2Solid, VerboseSummarySaysWhatWasNotWrittenAndWhy) {
  // Two lines, one of them a point; a circle of radius 0; a circle; an arc
  // solid of code 1; a block; a text of blanks.
  const std::string host =
      "0 0 100 0\r\n1 1 1 1\r\nci 5 5 0\r\nci 50 50 10\r\nsc 0 0 5 1 0 0 90 1\r\n"
      "BL 0 0 \"parts\r\nch 0 0 1 0 \"  \r\n";
  for (const char* flag : {"-v", "--verbose"}) {
    SCOPED_TRACE(flag);
    TempDir dir;
    WriteBytes(dir / "in.txt", host);
    const RunResult r = RunCli(dir.path(), {flag, "-o", "out.txt", "in.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    std::cout << "line2solid " << flag << " printed:\n" << r.err;  // the times, never asserted
    EXPECT_TRUE(r.err.starts_with(
        "line2solid: read 2 lines among 7 entities from in.txt (CP932)\n"
        "line2solid: made 2 line solids\n"
        "line2solid: wrote 2 entities to out.txt\n"
        "line2solid: did not write 5 entities: 2 too small to draw, 1 arc solid whose code the "
        "host does not take, 1 text of nothing but blanks, 1 block (blocks are not carried "
        "back)\n"
        "line2solid: took "))
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 5) << r.err;
    EXPECT_EQ(r.err.find('\r'), std::string::npos) << "no progress line off a terminal";
    const std::string out = ReadBytes(dir / "out.txt");
    EXPECT_TRUE(out.starts_with("hd\r\nlg0\r\nly0\r\nlc1\r\nlt1\r\nci 50 50 10\r\n")) << out;
    EXPECT_TRUE(out.ends_with("\r\nsl 0 0 100 0\r\n")) << out;
  }
  // Everything written: no line about what was not.
  TempDir dir;
  WriteBytes(dir / "in.txt", "0 0 100 0\r\n");
  const RunResult all = RunCli(dir.path(), {"-v", "-o", "out.txt", "in.txt"});
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_FALSE(Contains(all.err, "did not write")) << all.err;
}

TEST(Line2Solid, VerboseShowsProgressOnATerminalOnly) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "script (util-linux) is missing: no terminal to run on";
  }
  // About 6 MB: a large file, whose progress a terminal shows.
  std::string host;
  host.reserve(7 << 20);
  for (int i = 0; i < 300000; ++i) {
    host += std::to_string(i) + " 0 " + std::to_string(i) + " 99\r\n";
  }
  TempDir dir;
  WriteBytes(dir / "big.txt", host);

  // Standard error a file: the summary only.
  const RunResult plain = RunCli(dir.path(), {"-v", "-o", "out.txt", "big.txt"});
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.err.find('\r'), std::string::npos) << plain.err;
  EXPECT_TRUE(Contains(plain.err, "made 300000 line solids")) << plain.err;

  // Standard error a terminal: script gives the program one and copies what
  // it prints (the terminal turns each LF into CR LF) to standard output.
  const std::string cmd = "cd " + Quote(dir.path().string()) + " && script -qec " +
                          Quote(Quote(kExe) + " -v -o out2.txt big.txt") + " /dev/null";
  std::string tty;
#ifndef _WIN32
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) tty.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << tty;
#endif
  EXPECT_TRUE(Contains(tty, "\rline2solid: reading big.txt (")) << tty;
  EXPECT_TRUE(Contains(tty, "\rline2solid: writing the answer: 100%")) << tty;
  EXPECT_TRUE(Contains(tty, "line2solid: made 300000 line solids")) << tty;
  EXPECT_EQ(ReadBytes(dir / "out.txt"), ReadBytes(dir / "out2.txt"));
}

// --- help and version ---------------------------------------------------------------

TEST(Line2Solid, HelpAndVersion) {
  TempDir dir;
  for (const char* opt : {"--help", "-h"}) {
    const RunResult h = RunCli(dir.path(), {opt});
    EXPECT_EQ(h.status, 0);
    EXPECT_TRUE(h.out.starts_with("Usage: line2solid [-v] [-o OUT] [--view PICTURE] [FILE]\n"))
        << h.out;
    EXPECT_TRUE(Contains(h.out, "Exit status")) << h.out;
    EXPECT_TRUE(Contains(h.out, "\n  4  the answer was written, but the picture")) << h.out;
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

// --- --view: the picture of the conversion ---------------------------------------

#if !defined(M428_VIEW_EXE)
#error "test_cli compares line2solid's pictures with the viewer's (tests/CMakeLists.txt)"
#endif

// What m428-view draws of a selection and an answer, each in a file of the
// given name (the legend names them): the picture's bytes.
std::string ViewersPicture(const std::string& selection, const std::string& selName,
                           const std::string& answer, const std::string& ansName,
                           const std::string& pictureName) {
  TempDir dir;
  fs::create_directories(dir / "sel");
  fs::create_directories(dir / "ans");
  WriteBytes(dir / "sel" / selName, selection);
  WriteBytes(dir / "ans" / ansName, answer);
  const fs::path picture = dir / pictureName;
  const std::string cmd = Quote(M428_VIEW_EXE) + " -o " + Quote(picture.string()) + " " +
                          Quote((dir / "sel" / selName).string()) + " " +
                          Quote((dir / "ans" / ansName).string()) + " </dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return ReadBytes(picture);
}

// line2solid's answer without --view, to the same input: the picture
// changes nothing of the answer.
std::string PlainAnswer(const std::string& input) {
  TempDir dir;
  WriteBytes(dir / "JWC_TEMP.TXT", input);
  EXPECT_EQ(RunCli(dir.path(), {}).status, 0);
  return ReadBytes(dir / "JWC_TEMP.TXT");
}

// The picture is the viewer's own, byte for byte, of the selection as it was
// handed over and the answer as it was written: over the exchange file (whose
// bytes are gone from the disk once the answer is written), to another file,
// from standard input and to standard output, as SVG and as PNG.
TEST(Line2SolidView, ThePictureIsTheViewersOwnDrawing) {
  const std::string sample = ReadBytes(fs::path(M428_SAMPLES_DIR) / "JWC_TEMP.TXT");
  const std::string utf8 = "\xEF\xBB\xBF" "0 0 100 0\r\nch 0 0 5 0 \"\xE5\x9B\xB3\xE9\x9D\xA2\r\n";
  struct Case {
    const char* name;
    const std::string& input;
    std::vector<std::string> args;  // run in a folder holding JWC_TEMP.TXT and in.txt
    bool piped;                     // input on standard input
    std::string selName;            // the selection's name in the legend
    std::string answerFile;         // where the answer lands; "" standard output
    std::string ansName;            // the answer's name in the legend
    std::string picture;
  };
  const std::vector<Case> cases = {
      {"over the default file", sample, {"--view", "pic.svg"}, false, "JWC_TEMP.TXT",
       "JWC_TEMP.TXT", "JWC_TEMP.TXT", "pic.svg"},
      {"over FILE, --view=", sample, {"--view=pic.svg", "in.txt"}, false, "in.txt", "in.txt",
       "in.txt", "pic.svg"},
      {"UTF-8 over FILE", utf8, {"in.txt", "--view", "pic.svg"}, false, "in.txt", "in.txt",
       "in.txt", "pic.svg"},
      {"to OUT", sample, {"-o", "answer.txt", "--view", "pic.svg", "in.txt"}, false, "in.txt",
       "answer.txt", "answer.txt", "pic.svg"},
      {"standard input to standard output", sample, {"--view", "pic.svg", "-"}, true,
       "standard input", "", "standard output", "pic.svg"},
      {"standard input to OUT", sample, {"-o", "answer.txt", "--view", "pic.svg", "-"}, true,
       "standard input", "answer.txt", "answer.txt", "pic.svg"},
      {"FILE to standard output", sample, {"-o", "-", "--view", "pic.svg", "in.txt"}, false,
       "in.txt", "", "standard output", "pic.svg"},
      {"PNG", sample, {"--view", "pic.PNG", "in.txt"}, false, "in.txt", "in.txt", "in.txt",
       "pic.PNG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir / "JWC_TEMP.TXT", c.input);
    WriteBytes(dir / "in.txt", c.input);
    WriteBytes(dir / c.picture, "an older picture");
    const RunResult r = RunCli(dir.path(), c.args, 0, c.piped ? &c.input : nullptr);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string answer = c.answerFile.empty() ? r.out : ReadBytes(dir / c.answerFile);
    if (c.answerFile.empty()) EXPECT_FALSE(r.out.empty());
    else EXPECT_EQ(r.out, "");
    EXPECT_EQ(answer, PlainAnswer(c.input));
    const std::string picture = ReadBytes(dir / c.picture);
    EXPECT_TRUE(picture == ViewersPicture(c.input, c.selName, answer, c.ansName, c.picture))
        << "the picture differs from the viewer's (" << picture.size() << " bytes)";
    if (c.picture.ends_with(".svg")) {
      EXPECT_TRUE(picture.starts_with("<?xml") || picture.starts_with("<svg")) << picture.substr(0, 80);
      EXPECT_TRUE(Contains(picture, c.selName)) << "the legend names the selection";
    } else {
      EXPECT_TRUE(picture.starts_with("\x89PNG\r\n\x1a\n"));
    }
    // Nothing else: no temporary file of the answer or the picture.
    EXPECT_EQ(Snapshot(dir.path()).size(), c.answerFile == "answer.txt" ? 4u : 3u);
  }
}

// Every sample and fixture converted over its file: the selection's replay
// counts the legend shows come from line2solid's own replay, and must be
// those the viewer counts.
TEST(Line2SolidView, EverySampleDrawnAsTheViewerDrawsIt) {
  for (const auto& s : AllSamples()) {
    SCOPED_TRACE(s.set + "/" + s.rel);
    const std::string host = ReadBytes(s.file);
    TempDir dir;
    WriteBytes(dir / "JWC_TEMP.TXT", host);
    const RunResult r = RunCli(dir.path(), {"--view", "pic.svg"});
    if (r.status == 1) {  // no line: nothing to draw
      EXPECT_FALSE(fs::exists(dir / "pic.svg"));
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string answer = ReadBytes(dir / "JWC_TEMP.TXT");
    EXPECT_TRUE(ReadBytes(dir / "pic.svg") ==
                ViewersPicture(host, "JWC_TEMP.TXT", answer, "JWC_TEMP.TXT", "pic.svg"));
  }
}

// The picture never goes over the exchange file or the answer, whatever
// name leads to them: refused before anything is read or written.
TEST(Line2SolidView, APictureOverTheInputOrTheAnswerIsRefused) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* over;
  } cases[] = {
      {"the exchange file", {"--view", "in.svg", "in.svg"}, "the exchange file"},
      {"the exchange file by another path", {"--view", "./sub/../in.svg", "in.svg"},
       "the exchange file"},
      {"the exchange file through a link", {"--view", "link.svg", "in.svg"}, "the exchange file"},
      {"the answer, not there yet", {"-o", "new.svg", "--view", "new.svg", "in.svg"}, "the answer"},
      {"the answer, there", {"-o", "old.svg", "--view", "./old.svg", "-"}, "the answer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir / "in.svg", kWorked);
    WriteBytes(dir / "old.svg", "an older answer");
    fs::create_directories(dir / "sub");
    fs::create_symlink("in.svg", dir / "link.svg");
    const auto before = Snapshot(dir.path());
    const RunResult r = RunCli(dir.path(), c.args, 0, &kWorked);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(Contains(r.err, std::string("would go over ") + c.over + ". Nothing was written."))
        << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Snapshot(dir.path()), before);
  }
}

// A picture that cannot be saved does not undo the answer: the answer
// stands, the picture is whole or absent (an older one keeps its bytes),
// and the status (4) tells a script which of the two was made.
TEST(Line2SolidView, APictureThatCannotBeSavedLeavesTheAnswerWritten) {
  {
    SCOPED_TRACE("a missing folder");
    TempDir dir;
    WriteBytes(dir / "in.txt", kWorked);
    const RunResult r = RunCli(dir.path(), {"--view", "nowhere/pic.svg", "in.txt"});
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_TRUE(r.err.starts_with("line2solid: cannot write nowhere/pic.svg: ")) << r.err;
    EXPECT_TRUE(Contains(r.err, "No picture was written. The answer was written to in.txt.\n"))
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(ReadBytes(dir / "in.txt"), kWorkedAnswer);
    EXPECT_EQ(Snapshot(dir.path()).size(), 1u);
  }
  {
    // The answer fits in the file-size limit, the picture does not.
    SCOPED_TRACE("a file-size limit");
    TempDir dir;
    WriteBytes(dir / "in.txt", kWorked);
    WriteBytes(dir / "pic.svg", "an older picture");
    const RunResult r = RunCli(dir.path(), {"-o", "-", "--view", "pic.svg", "in.txt"}, 2);
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_EQ(r.out, kWorkedAnswer);
    EXPECT_TRUE(Contains(r.err, "pic.svg")) << r.err;
    EXPECT_TRUE(Contains(r.err, "The file keeps its previous bytes. The answer was written to "
                                "standard output.")) << r.err;
    EXPECT_EQ(ReadBytes(dir / "pic.svg"), "an older picture");
    EXPECT_EQ(ReadBytes(dir / "in.txt"), kWorked);
    EXPECT_EQ(Snapshot(dir.path()).size(), 2u) << "no temporary file stays behind";
  }
}

// -v says that the picture was drawn and how long it took.
TEST(Line2SolidView, VerboseSaysThePictureWasDrawn) {
  TempDir dir;
  WriteBytes(dir / "in.txt", kWorked);
  const RunResult r = RunCli(dir.path(), {"-v", "--view", "pic.svg", "in.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Contains(r.err, "line2solid: wrote 2 entities to in.txt\nline2solid: drew pic.svg\n"
                              "line2solid: took "))
      << r.err;
  EXPECT_TRUE(Contains(r.err, " s, drawing ")) << r.err;
  EXPECT_TRUE(fs::exists(dir / "pic.svg"));
}

}  // namespace
