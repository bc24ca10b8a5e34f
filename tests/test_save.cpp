// Saving the answer: the bytes (encoding, CR LF, the empty answer) asserted
// without files through AnswerBytes, then the disk: the file written, and a
// failed save that leaves the exchange file exactly as the host wrote it.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "exchange/JwwGaibu.h"
#include "util/MyFunc.h"

// Memory that can be made to run out on demand, to show that a line the
// buffer could not take is never silently missing from a saved answer.
namespace {
std::atomic<bool> g_failAlloc{false};
}  // namespace

void* operator new(std::size_t n) {
  if (g_failAlloc.load(std::memory_order_relaxed)) throw std::bad_alloc();
  if (void* p = std::malloc(n != 0 ? n : 1)) return p;
  throw std::bad_alloc();
}
// Kept out of line so that the compiler does not pair the two through
// inlining and take the replacement for a mismatch.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace fs = std::filesystem;

const std::string kBom = "\xEF\xBB\xBF";

// The default font in the two encodings of an answer.
const std::string kFontCp932 = "<\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E>";
const std::string kFontUtf8 =
    "<\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF>";

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::vector<std::string> FolderListing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

std::u16string U16Path(const fs::path& p) { return p.u16string(); }

// The ANSI code page is CP932 here; on Windows it is the system's, which the
// Japanese assertions need to be CP932 as well.
bool AnsiIsCp932() {
#ifdef _WIN32
  return GetACP() == 932;
#else
  return true;
#endif
}

}  // namespace

// --- Bytes --------------------------------------------------------------------------

TEST(AnswerBytes, EmptyAnswerIsQuit) {
  TJGdata jg;
  EXPECT_EQ(jg.AnswerBytes(), "hq\r\n");
  jg.MojiCode = true;
  EXPECT_EQ(jg.AnswerBytes(), kBom + "hq\r\n");
  // The same after discarding what was collected.
  jg.SendMem(u"hd");
  jg.S_Line(0, 0, 1, 1);
  jg.StopJwwGaibu();
  EXPECT_EQ(jg.AnswerBytes(), kBom + "hq\r\n");
  jg.MojiCode = false;
  EXPECT_EQ(jg.AnswerBytes(), "hq\r\n");
}

TEST(AnswerBytes, EveryLineEndsInCrLf) {
  // The answer for one line turned into a solid beside a circle.
  TJGdata jg;
  jg.S_Init();
  jg.SendMem(u"hd");
  jg.S_LGrp(0);
  jg.S_Lay(1);
  jg.S_Col(2, 0);
  jg.S_Ltp(1, 0);
  jg.S_Circle(50, 50, 10);
  jg.S_Solid2(0, 0, 100, 0);
  EXPECT_EQ(jg.AnswerBytes(), "hd\r\nlg0\r\nly1\r\nlc2\r\nlt1\r\nci 50 50 10\r\nsl 0 0 100 0\r\n");
  jg.MojiCode = true;
  EXPECT_EQ(jg.AnswerBytes(),
            kBom + "hd\r\nlg0\r\nly1\r\nlc2\r\nlt1\r\nci 50 50 10\r\nsl 0 0 100 0\r\n");
}

TEST(AnswerBytes, LinesAreWrittenAsStored) {
  TJGdata jg;
  jg.SendMem(u"a");
  jg.SendMem(u"");     // an empty line stays a line
  jg.SendMem(u"  b ");  // blanks kept
  jg.S_Text(0, 0, 0, 1, 0, u"say \"hi\"");
  const std::string bytes = jg.AnswerBytes();
  EXPECT_EQ(bytes, "a\r\n\r\n  b \r\nch 0 0 1 0 \"say \"hi\"\r\n");
  // A last line ending in a double quote still ends the file with its CR LF.
  ASSERT_GE(bytes.size(), 3u);
  EXPECT_EQ(bytes.substr(bytes.size() - 3), "\"\r\n");
}

TEST(AnswerBytes, AnsiIsCp932) {
  if (!AnsiIsCp932()) GTEST_SKIP() << "the system's ANSI code page is not CP932";
  TJGdata jg;
  jg.S_Init();
  jg.S_Font(kDefaultFont);
  jg.S_Text(0, 0, 0, 1, 0, u"\uAC00x\u5BF8");  // a Hangul syllable CP932 cannot hold
  EXPECT_EQ(jg.AnswerBytes(), "cn\"$" + kFontCp932 + "\r\nch 0 0 1 0 \"?x\x90\xA1\r\n");
  jg.MojiCode = true;
  EXPECT_EQ(jg.AnswerBytes(), kBom + "cn\"$" + kFontUtf8 +
                                  "\r\nch 0 0 1 0 \"\xEA\xB0\x80x\xE5\xAF\xB8\r\n");
}

// A line break inside a buffered line would split it into two lines of the
// file, and the second would be read as a record of its own: it is written
// as a blank. The buffer itself keeps the text as it was given.
TEST(AnswerBytes, LineBreaksInsideALineBecomeBlanks) {
  TJGdata jg;
  jg.S_Text(0, 0, 0, 1, 0, u"a\r\nhd");
  jg.S_Comment(u"x\ry\nz");
  jg.SendMem(std::u16string(u"n\0l", 3));
  jg.SendMem(u"ok");
  EXPECT_EQ(jg.AnswerBytes(), "ch 0 0 1 0 \"a  hd\r\nh#x y z\r\nn l\r\nok\r\n");
  EXPECT_EQ(jg.t_Mem[0], u"ch 0 0 1 0 \"a\r\nhd");
}

TEST(AnswerBytes, LeavesBufferAndAttributesAlone) {
  TJGdata jg;
  jg.S_Init();
  jg.S_Col(3, 0);
  const std::string first = jg.AnswerBytes();
  EXPECT_EQ(first, jg.AnswerBytes());
  EXPECT_EQ(jg.t_MemN, 1);
  jg.S_Col(3, 0);  // still settled on 3
  EXPECT_EQ(jg.t_MemN, 1);
}

// --- Disk ---------------------------------------------------------------------------

class SaveTempFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    for (int attempt = 0; attempt < 100 && dir_.empty(); ++attempt) {
      const fs::path candidate =
          fs::temp_directory_path() / ("m428-save-" + std::to_string(rd()));
      std::error_code ec;
      if (fs::create_directory(candidate, ec)) dir_ = candidate;
    }
    ASSERT_FALSE(dir_.empty());
    file_ = dir_ / "JWC_TEMP.TXT";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
  fs::path file_;
  const std::string hostBytes_ = "hd\r\nlg0\r\n0 0 1 1\r\n";
};

TEST_F(SaveTempFileTest, WritesTheAnswerOverTheExchangeFile) {
  WriteAll(file_, hostBytes_ + std::string(200, 'x'));  // longer than the answer
  TJGdata jg;
  jg.S_Init();
  jg.SendMem(u"hd");
  jg.S_Col(3, 0);
  jg.S_Solid2(0, 0, 100, 0);
  const std::string expected = "hd\r\nlc3\r\nsl 0 0 100 0\r\n";

  EXPECT_TRUE(jg.SaveTempFile(U16Path(file_)));
  EXPECT_TRUE(jg.LastSave.ok);
  EXPECT_EQ(ReadAll(file_), expected);  // nothing of the longer file remains
  EXPECT_EQ(FolderListing(dir_), std::vector<std::string>{"JWC_TEMP.TXT"});
  // Saving empties nothing: a second save writes the same lines.
  EXPECT_EQ(jg.t_MemN, 3);
  EXPECT_TRUE(jg.SaveTempFile(U16Path(file_)));
  EXPECT_EQ(ReadAll(file_), expected);
}

TEST_F(SaveTempFileTest, EmptyAnswerInUtf8) {
  TJGdata jg;
  jg.MojiCode = true;
  EXPECT_TRUE(jg.SaveTempFile(U16Path(file_)));
  EXPECT_EQ(ReadAll(file_), kBom + "hq\r\n");
}

TEST_F(SaveTempFileTest, MissingFolderCreatesNothing) {
  const fs::path missing = dir_ / "no-such-folder";
  TJGdata jg;
  jg.SendMem(u"hd");
  EXPECT_FALSE(jg.SaveTempFile(U16Path(missing / "JWC_TEMP.TXT")));
  EXPECT_FALSE(jg.LastSave.ok);
  EXPECT_FALSE(jg.LastSave.reason.empty());
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_TRUE(FolderListing(dir_).empty());
  EXPECT_EQ(jg.t_MemN, 1);
}

#ifndef _WIN32
// A write that fails half-way (here: a file size limit, as a full disk would)
// must not leave a half-written answer for the host: the exchange file keeps
// the host's bytes, as after Cancel, and no temporary file stays behind.
// (POSIX: the Windows program's failing write is tested under Wine, by
// tests/e2e-win/test_line2solid.py with a disk that is full.)
TEST_F(SaveTempFileTest, FailedWriteKeepsTheHostsFile) {
  WriteAll(file_, hostBytes_);
  const std::u16string path = U16Path(file_);

  const pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{8, 8};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(100);
    TJGdata jg;
    jg.SendMem(u"hd");
    for (int i = 0; i < 100; ++i) jg.S_Line(i, 0, i + 1, 1);
    const bool ok = jg.SaveTempFile(path);
    int code = 0;
    if (ok) code |= 1;
    if (jg.LastSave.ok) code |= 2;
    if (jg.LastSave.reason.empty()) code |= 4;
    if (jg.t_MemN != 101) code |= 8;  // the buffer is left as it was
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported success, 2: LastSave.ok, 4: no reason, "
                                       "8: buffer changed, 100: no size limit";
  EXPECT_EQ(ReadAll(file_), hostBytes_);
  EXPECT_EQ(FolderListing(dir_), std::vector<std::string>{"JWC_TEMP.TXT"});
}

// A line that could not be stored for lack of memory makes the answer
// incomplete: it is refused rather than saved with a record missing.
// (Not on Windows: the strings' own allocations happen inside the
// statically linked standard library, which a program's replacement
// allocator does not reach on that toolchain. The rule is the library's,
// the same on both.)
TEST_F(SaveTempFileTest, LineLostForLackOfMemoryRefusesTheSave) {
  WriteAll(file_, hostBytes_);
  const std::u16string path = U16Path(file_);
  TJGdata jg;
  jg.S_Init();
  jg.SendMem(u"hd");
  jg.S_Line(0, 0, 1, 1);

  g_failAlloc = true;
  // A record too long to be held inside the string itself, so that storing
  // it needs memory; no exception leaves the writer.
  jg.S_Line(0, 0, 2.5, 2.25);
  jg.S_Text(0, 0, 0, 1, 0, u"a text too long for the string itself");
  g_failAlloc = false;

  EXPECT_TRUE(jg.t_MemLost);
  EXPECT_EQ(jg.t_MemN, 2);
  EXPECT_FALSE(jg.SaveTempFile(path));
  EXPECT_FALSE(jg.LastSave.ok);
  EXPECT_FALSE(jg.LastSave.reason.empty());
  EXPECT_EQ(ReadAll(file_), hostBytes_);

  // Discarding the buffer starts a complete answer again.
  jg.StopJwwGaibu();
  EXPECT_FALSE(jg.t_MemLost);
  EXPECT_TRUE(jg.SaveTempFile(path));
  EXPECT_EQ(ReadAll(file_), "hq\r\n");
}
#endif  // !_WIN32

TEST_F(SaveTempFileTest, NoMemoryForTheBytesKeepsTheHostsFile) {
  WriteAll(file_, hostBytes_);
  const std::u16string path = U16Path(file_);
  TJGdata jg;
  jg.SendMem(u"hd");
  jg.S_Line(0, 0, 1, 1);

  g_failAlloc = true;
  const bool ok = jg.SaveTempFile(path);
  g_failAlloc = false;

  EXPECT_FALSE(ok);
  EXPECT_FALSE(jg.LastSave.ok);
  EXPECT_EQ(ReadAll(file_), hostBytes_);
  EXPECT_EQ(FolderListing(dir_), std::vector<std::string>{"JWC_TEMP.TXT"});
  EXPECT_EQ(jg.t_MemN, 2);
}
