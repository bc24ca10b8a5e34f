// Tests of the platform layer: choosing and decoding a text's encoding, the
// bytes of saved lines, atomic saving, loading, the file services and the
// path-name helpers. Every test that touches the disk works in a fresh
// folder whose name holds Japanese characters and blanks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/Platform.h"

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#endif

#ifndef _WIN32
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#endif

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

std::string Utf8(const std::u16string& s) { return PathToUtf8(s); }

// True when the ANSI code page is CP932 (always here; on Windows only when
// the system's code page is Japanese).
bool AnsiIsCp932() { return std::string(EncodingName(TextEncoding::Ansi)) == "CP932"; }

#define REQUIRE_CP932()                                                                   \
  if (!AnsiIsCp932())                                                                     \
  GTEST_SKIP() << "the ANSI code page is " << EncodingName(TextEncoding::Ansi)            \
               << ", not CP932"

std::vector<std::u16string> Lines(std::u16string_view text) {
  std::vector<std::u16string> out;
  ForEachLine(text, [&](std::u16string_view line) { out.emplace_back(line); });
  return out;
}

// ---------------------------------------------------------------------------
// Decoding: the mark chooses the encoding and is not part of the text

struct DecodeCase {
  const char* name;
  std::string bytes;
  TextEncoding encoding;
  std::u16string text;
  bool cp932 = false;  // needs CP932 as the ANSI code page
};

TEST(DecodeText, ChoosesEncodingByMarkAndDropsTheMark) {
  const std::string longAscii(37, 'x');
  const DecodeCase cases[] = {
      {"empty file", "", TextEncoding::Ansi, u""},
      {"ASCII without mark", "hq\r\n", TextEncoding::Ansi, u"hq\r\n"},
      {"UTF-8 mark only", "\xEF\xBB\xBF", TextEncoding::Utf8, u""},
      {"UTF-8 Japanese", "\xEF\xBB\xBF" "lg0\r\n\xE3\x81\x82", TextEncoding::Utf8, u"lg0\r\nあ"},
      {"UTF-8 four bytes give a surrogate pair", "\xEF\xBB\xBF\xF0\x9F\x98\x80", TextEncoding::Utf8,
       u"\U0001F600"},
      {"UTF-8 mark again inside the text is a character", "\xEF\xBB\xBF" "a\xEF\xBB\xBF",
       TextEncoding::Utf8, u"a\uFEFF"},
      {"UTF-16LE", "\xFF\xFE" "a\0\x42\x30"s, TextEncoding::Utf16LE, u"aあ"},
      {"UTF-16LE surrogate pair", "\xFF\xFE\x3D\xD8\x00\xDE"s, TextEncoding::Utf16LE,
       u"\U0001F600"},
      {"UTF-16LE mark only", "\xFF\xFE", TextEncoding::Utf16LE, u""},
      {"UTF-16BE", "\xFE\xFF" "\0a\x30\x42"s, TextEncoding::Utf16BE, u"aあ"},
      {"CP932 hiragana", "\x82\xA0", TextEncoding::Ansi, u"あ", true},
      {"CP932 trail byte @ (ideographic space)", "a\x81\x40" "b", TextEncoding::Ansi, u"a\u3000b",
       true},
      {"CP932 trail byte \\ is not a backslash", "\x83\x5C" "\\", TextEncoding::Ansi, u"ソ\\", true},
      {"CP932 half-width katakana", "\xB1\xDF", TextEncoding::Ansi, u"ｱﾟ", true},
      {"CP932 lone byte 0x80 is U+0080", "a\x80", TextEncoding::Ansi, u"a\u0080", true},
      {"CP932 font name", "<\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E>",
       TextEncoding::Ansi, u"<ＭＳ ゴシック>", true},
      {"CP932 after a long ASCII run", longAscii + "\x82\xA0" + longAscii, TextEncoding::Ansi,
       u"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxあxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", true},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.cp932 && !AnsiIsCp932()) continue;
    std::u16string text = u"left over";
    LoadResult r = DecodeText(c.bytes, text);
    ASSERT_TRUE(r) << r.reason;
    EXPECT_EQ(r.status, LoadResult::Ok);
    EXPECT_EQ(r.encoding, c.encoding);
    EXPECT_EQ(r.bytes, c.bytes.size());
    EXPECT_EQ(text, c.text);
  }
}

// Invalid bytes fail the whole load: nothing is read, and the result says
// where and why.
struct DecodeFailure {
  const char* name;
  std::string bytes;
  size_t offset;
  const char* reasonHas;
  bool cp932 = false;
};

TEST(DecodeText, InvalidBytesFailWithOffsetAndReason) {
  const DecodeFailure cases[] = {
      {"UTF-8 byte FF", "\xEF\xBB\xBF" "ab\xFF", 5, "0xFF"},
      {"UTF-8 stray continuation byte", "\xEF\xBB\xBF\x80", 3, "continuation"},
      {"UTF-8 overlong two bytes", "\xEF\xBB\xBF" "a\xC0\x80", 4, "overlong"},
      {"UTF-8 overlong three bytes", "\xEF\xBB\xBF\xE0\x80\xAF", 3, "overlong"},
      {"UTF-8 overlong four bytes", "\xEF\xBB\xBF\xF0\x80\x80\xAF", 3, "overlong"},
      {"UTF-8 encoded surrogate", "\xEF\xBB\xBF\xED\xA0\x80", 3, "surrogate"},
      {"UTF-8 beyond U+10FFFF", "\xEF\xBB\xBF\xF4\x90\x80\x80", 3, "U+10FFFF"},
      {"UTF-8 lead byte F5", "\xEF\xBB\xBF\xF5\x80\x80\x80", 3, "0xF5"},
      {"UTF-8 truncated at the end", "\xEF\xBB\xBF" "ab\xE3\x81", 5, "ends inside"},
      {"UTF-8 cut short by ASCII", "\xEF\xBB\xBF\xE3\x81" "a", 3, "cut short"},
      {"UTF-8 error after a long ASCII run", "\xEF\xBB\xBF" + std::string(50, 'a') + "\xC1\xBF",
       53, "overlong"},
      {"UTF-16LE odd length", "\xFF\xFE" "a\0b"s, 4, "odd"},
      {"UTF-16BE odd length", "\xFE\xFF\x00"s, 2, "odd"},
      {"UTF-16LE lone high surrogate at the end", "\xFF\xFE" "a\0\x3D\xD8"s, 4, "U+D83D"},
      {"UTF-16LE lone low surrogate", "\xFF\xFE\x00\xDE" "a\0"s, 2, "U+DE00"},
      {"UTF-16BE high surrogate before a non-surrogate", "\xFE\xFF\xD8\x3D\x00\x61"s, 2,
       "unpaired"},
      {"UTF-16BE reversed pair", "\xFE\xFF\xDE\x00\xD8\x3D"s, 2, "unpaired"},
      {"CP932 lead byte at the end", "abc\x82", 3, "lead byte", true},
      {"CP932 lead byte before a byte that is no trail", "\x82\x20" "abc", 0, "0x82 0x20", true},
      {"CP932 undefined pair", "ok\x85\x40", 2, "not a character", true},
      {"CP932 error after a long ASCII run", std::string(40, 'a') + "\x82\xA0\x82", 42, "lead byte",
       true},
      // A NUL is refused as a damaged file, not taken as the end of the text
      // (which would drop every record after it); the first fault counts.
      {"NUL in an ANSI text", "ab\0cd\r\n"s, 2, "NUL"},
      {"NUL in a UTF-8 text", "\xEF\xBB\xBF" "a\0b"s, 4, "NUL"},
      {"NUL unit in a UTF-16 text", "\xFF\xFE" "a\0\0\0b\0"s, 4, "NUL"},
      {"NUL after a long run", std::string(40, 'z') + "\0tail"s, 40, "NUL"},
      {"NUL first", "\0abc"s, 0, "NUL"},
      {"NUL after bytes that do not decode", "\xEF\xBB\xBF\xFF\0"s, 3, "0xFF"},
      {"bytes that do not decode after a NUL", "\xEF\xBB\xBF" "a\0\xFF"s, 4, "NUL"},
#ifndef _WIN32
      // Single bytes that the system's converter leaves undefined; the
      // Windows code page gives them private-use characters.
      {"CP932 undefined single byte A0", "a\xA0", 1, "0xA0", true},
      {"CP932 undefined single byte FF", "\xFF", 0, "0xFF", true},
#endif
  };
  for (const DecodeFailure& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.cp932 && !AnsiIsCp932()) continue;
    std::u16string text = u"left over";
    LoadResult r = DecodeText(c.bytes, text);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.status, LoadResult::DecodeFailed);
    EXPECT_EQ(r.cause == LoadResult::Cause::Nul, std::string(c.reasonHas) == "NUL");
    EXPECT_EQ(r.errorOffset, c.offset);
    EXPECT_NE(r.reason.find(c.reasonHas), std::string::npos) << r.reason;
    EXPECT_NE(r.reason.find(std::to_string(c.offset)), std::string::npos) << r.reason;
    EXPECT_TRUE(text.empty());
  }
}

// Lines of a decoded file: CR LF, LF and CR all end a line, and a last line
// without an end still counts.
TEST(DecodeText, LinesOfDecodedFiles) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::u16string> lines;
  };
  const Case cases[] = {
      {"CR LF", "hd\r\nlg0\r\n", {u"hd", u"lg0"}},
      {"LF", "hd\nlg0\n", {u"hd", u"lg0"}},
      {"CR", "hd\rlg0\r", {u"hd", u"lg0"}},
      {"mixed, empty lines kept", "a\r\n\nb\r\rc", {u"a", u"", u"b", u"", u"c"}},
      {"last line without end", "a\r\nb", {u"a", u"b"}},
      {"CR before CR LF", "a\r\r\nb", {u"a", u"", u"b"}},
      {"UTF-16LE CR LF", "\xFF\xFE" "a\0\r\0\n\0b\0"s, {u"a", u"b"}},
      {"UTF-8 with mark", "\xEF\xBB\xBF" "300\r\n400\r\n", {u"300", u"400"}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string text;
    ASSERT_TRUE(DecodeText(c.bytes, text));
    EXPECT_EQ(Lines(text), c.lines);
  }
}

// ---------------------------------------------------------------------------
// Encoding lines

struct EncodeCase {
  const char* name;
  std::vector<std::u16string> lines;
  size_t count;
  SaveEncoding enc;
  std::string bytes;
  bool cp932 = false;
};

TEST(EncodeLines, BytesOfEachEncoding) {
  const std::u16string longAscii = u"sl 1234.5678 2345.6789 3456.789 4567.891";
  const EncodeCase cases[] = {
      {"UTF-8 no line", {}, 0, SaveEncoding::Utf8Bom, "\xEF\xBB\xBF"},
      {"ANSI no line", {}, 0, SaveEncoding::Ansi, ""},
      {"UTF-8 lines", {u"hq"}, 1, SaveEncoding::Utf8Bom, "\xEF\xBB\xBF" "hq\r\n"},
      {"empty lines still end", {u"", u""}, 2, SaveEncoding::Ansi, "\r\n\r\n"},
      {"count below the vector's size", {u"a", u"b", u"c", u"stale"}, 2, SaveEncoding::Ansi,
       "a\r\nb\r\n"},
      {"count beyond the vector's size", {u"a"}, 5, SaveEncoding::Utf8Bom,
       "\xEF\xBB\xBF" "a\r\n"},
      {"UTF-8 Japanese and a pair", {u"あ\U0001F600"}, 1, SaveEncoding::Utf8Bom,
       "\xEF\xBB\xBF\xE3\x81\x82\xF0\x9F\x98\x80\r\n"},
      {"UTF-8 two-byte form", {u"é\u07FF"}, 1, SaveEncoding::Utf8Bom,
       "\xEF\xBB\xBF\xC3\xA9\xDF\xBF\r\n"},
      {"UTF-8 lone surrogates become ?", {u"a"s + char16_t(0xD800) + u"b" + char16_t(0xDC00)}, 1,
       SaveEncoding::Utf8Bom, "\xEF\xBB\xBF" "a?b?\r\n"},
      {"UTF-8 long ASCII line", {longAscii + u"あ"}, 1, SaveEncoding::Utf8Bom,
       "\xEF\xBB\xBF" + Utf8(longAscii) + "\xE3\x81\x82\r\n"},
      {"ANSI long ASCII line", {longAscii, longAscii}, 2, SaveEncoding::Ansi,
       Utf8(longAscii) + "\r\n" + Utf8(longAscii) + "\r\n"},
      {"ANSI lone surrogate becomes ?", {u"a"s + char16_t(0xDC00)}, 1, SaveEncoding::Ansi,
       "a?\r\n"},
      {"CP932 font name", {u"cn$<ＭＳ ゴシック>"}, 1, SaveEncoding::Ansi,
       "cn$<\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E>\r\n", true},
      {"CP932 trail byte \\ and half-width", {u"ソ＼ｱ"}, 1, SaveEncoding::Ansi,
       "\x83\x5C\x81\x5F\xB1\r\n", true},
      {"CP932 unrepresentable become ?", {u"aéb"}, 1, SaveEncoding::Ansi, "a?b\r\n", true},
      {"CP932 a pair gives ??", {u"x\U0001F600y"}, 1, SaveEncoding::Ansi, "x??y\r\n", true},
      // Characters whose bytes would come back as another character.
      {"CP932 wave dash and yen sign are not in the code page", {u"\u301C\u00A5"}, 1,
       SaveEncoding::Ansi, "??\r\n", true},
      // Windows and POSIX agree: 0x80 stands for U+0080 both ways, and the
      // private-use units some tables give to 0xA0 and 0xFD..0xFF are not
      // written, since those bytes are refused when read.
      {"CP932 U+0080 is the byte 0x80", {u"a\u0080b"}, 1, SaveEncoding::Ansi, "a\x80" "b\r\n",
       true},
      {"CP932 private-use units of undefined bytes become ?", {u"\uF8F0\uF8F1\uF8F2\uF8F3"}, 1,
       SaveEncoding::Ansi, "????\r\n", true},
      {"CP932 after a long ASCII run", {longAscii + u"あ" + longAscii}, 1, SaveEncoding::Ansi,
       Utf8(longAscii) + "\x82\xA0" + Utf8(longAscii) + "\r\n", true},
  };
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.cp932 && !AnsiIsCp932()) continue;
    EXPECT_EQ(EncodeLines(c.lines, c.count, c.enc), c.bytes);
  }
}

// What was written as "?" is counted, so that a caller can refuse such an
// answer: characters (a pair once), the first one and its line.
TEST(AppendEncodedLines, CountsTheCharactersWrittenAsQuestionMarks) {
  struct Case {
    const char* name;
    std::vector<std::u16string> lines;
    SaveEncoding enc;
    size_t count;
    char32_t first;
    size_t line;
    bool cp932 = false;
  };
  const Case cases[] = {
      {"nothing replaced", {u"ch 0 0 1 0 \"線", u"a"}, SaveEncoding::Ansi, 0, 0, 0, true},
      {"a pair counts once", {u"hd", u"x\U0002000By\U0002000B"}, SaveEncoding::Ansi, 2,
       0x2000B, 2, true},
      {"unrepresentable BMP character", {u"a\u00E9b"}, SaveEncoding::Ansi, 1, 0xE9, 1, true},
      {"lone surrogate in ANSI", {u"a", u"b"s + char16_t(0xDC00)}, SaveEncoding::Ansi, 1, 0xDC00,
       2},
      {"UTF-8 holds a pair", {u"\U0002000B"}, SaveEncoding::Utf8Bom, 0, 0, 0},
      {"UTF-8 lone surrogates", {u"ok", u"ok", u"a"s + char16_t(0xD800) + u"b" + char16_t(0xDC00)},
       SaveEncoding::Utf8Bom, 2, 0xD800, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.cp932 && !AnsiIsCp932()) continue;
    Replacements rep;
    std::string out;
    AppendEncodedLines(c.lines.data(), c.lines.size(), c.enc, true, out, &rep);
    EXPECT_EQ(out, EncodeLines(c.lines, c.lines.size(), c.enc)) << "the bytes do not change";
    EXPECT_EQ(rep.count, c.count);
    EXPECT_EQ(rep.first, c.first);
    EXPECT_EQ(rep.line, c.line);
  }
}

// Every double-byte character of the code page decodes, encodes to bytes
// that decode to the same character again: what the host sent comes back
// unchanged.
TEST(EncodeLines, EveryAnsiCharacterSurvivesARoundTrip) {
  REQUIRE_CP932();
  size_t characters = 0;
  for (unsigned lead = 0x80; lead < 0x100; ++lead) {
    for (unsigned trail = 0; trail < 0x100; ++trail) {
      std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
      std::u16string text;
      if (!DecodeText(bytes, text) || text.size() != 1 || text[0] < 0x80) continue;
      ++characters;
      const std::string again = EncodeLines({text}, 1, SaveEncoding::Ansi);
      std::u16string back;
      ASSERT_TRUE(DecodeText(again, back)) << lead << " " << trail;
      ASSERT_EQ(back, text + u"\r\n") << "bytes " << lead << " " << trail;
    }
  }
  EXPECT_GT(characters, 7000u);  // the JIS X 0208 set and the extensions
}

// ---------------------------------------------------------------------------
// The disk

#ifndef _WIN32
// Runs fn in a child process as an ordinary user and returns its exit
// status (-1 when the child was killed), for the checks that a file's mode
// makes: root ignores it. Run as root, the child takes the ids of "nobody"
// (65534), no supplementary groups and so no capabilities, and the folder
// and everything in it become that user's first; anyone else runs fn as
// they are. Status 90: the ids could not be changed; 91: the folder is not
// the child's own.
constexpr uid_t kNobody = 65534;
int AsOrdinaryUser(const fs::path& folder, const std::function<int()>& fn) {
  if (::geteuid() == 0) {
    if (::chown(folder.c_str(), kNobody, kNobody) != 0) return 92;
    for (auto& e : fs::recursive_directory_iterator(folder))
      if (::lchown(e.path().c_str(), kNobody, kNobody) != 0) return 92;
  }
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      ::_exit(90);
    struct stat st{};
    if (::stat(folder.c_str(), &st) != 0 || st.st_uid != ::geteuid()) ::_exit(91);
    ::_exit(fn());
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
#endif

class PlatformFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    const std::u8string name = u8"m428 テスト フォルダ " + std::u8string(reinterpret_cast<const char8_t*>(
                                   std::to_string(rd()).c_str()));
    dir_ = fs::temp_directory_path() / name;
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
#ifndef _WIN32
    // Undo permission changes so that the folder can be removed.
    for (auto& e : fs::recursive_directory_iterator(dir_, ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
#endif
    fs::remove_all(dir_, ec);
  }

  std::u16string Path(const std::u16string& name) const { return (dir_ / name).u16string(); }
  std::u16string Dir() const { return dir_.u16string(); }

  static void Write(const std::u16string& path, const std::string& bytes) {
    std::ofstream f(fs::path(path), std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(f.good());
  }
  static std::string Read(const std::u16string& path) {
    std::ifstream f(fs::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  // Names in the folder, sorted.
  std::vector<std::u16string> Names(const fs::path& folder) const {
    std::vector<std::u16string> out;
    for (auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().u16string());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<std::u16string> Names() const { return Names(dir_); }

  fs::path dir_;
};

using SaveFileAtomicTest = PlatformFiles;

TEST_F(SaveFileAtomicTest, ReplacesContentAndLeavesNoTemporaryFile) {
  const std::u16string target = Path(u"JWC_TEMP.TXT");
  Write(target, "old content that is longer than the new one\r\n");
  SaveResult r = SaveFileAtomic(target, "hd\r\n");
  ASSERT_TRUE(r) << r.reason;
  EXPECT_EQ(Read(target), "hd\r\n");
  EXPECT_EQ(Names(), std::vector<std::u16string>{u"JWC_TEMP.TXT"});
}

// A temporary file that a killed save left behind is removed by the next
// save of the same file, when the process its name records is gone; nothing
// else is touched. 2147483643 is no process: above the largest process
// number of Linux, and odd, which no Windows process number is.
TEST_F(SaveFileAtomicTest, RemovesTheLeftoversOfKilledSavesOnly) {
  const std::u16string target = Path(u"JWC_TEMP.TXT");
  const std::u16string gone = u".JWC_TEMP.TXT.2147483643.0123abcd.tmp";
#ifdef _WIN32
  const std::string alive = std::to_string(_getpid());  // this test
#else
  const std::string alive = std::to_string(getppid());  // its parent
#endif
  const std::u16string self =
      u".JWC_TEMP.TXT." + std::u16string(alive.begin(), alive.end()) + u".0123abcd.tmp";
  const std::vector<std::u16string> kept = {
      self,                                       // its process is alive
      u".JWC_TEMP.TXT.2147483643.0123abcg.tmp",   // not the pattern: no hex digit
      u".JWC_TEMP.TXT.2147483643.0123abc.tmp",    // seven digits
      u".JWC_TEMP.TXT.2147483643.0123abcd.tmp~",  // something after
      u".JWC_TEMP.TXT..0123abcd.tmp",             // no process number
      u".OTHER.TXT.2147483643.0123abcd.tmp",      // another file's
      u"JWC_TEMP.TXT.2147483643.0123abcd.tmp",    // no leading dot
  };
  Write(Path(gone), "part of an answer");
  for (const auto& n : kept) Write(Path(n), "x");
  fs::create_directory(dir_ / ".JWC_TEMP.TXT.2147483643.fedcba98.tmp");  // a folder
  ASSERT_TRUE(SaveFileAtomic(target, "hd\r\n"));
  std::vector<std::u16string> want = kept;
  want.push_back(u".JWC_TEMP.TXT.2147483643.fedcba98.tmp");
  want.push_back(u"JWC_TEMP.TXT");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(Names(), want);
}

TEST_F(SaveFileAtomicTest, CreatesAMissingFileWithTheExactBytes) {
  const std::u16string target = Path(u"位置 m428.dat");
  const std::string bytes = "\xEF\xBB\xBF" "300\r\n400\r\n\0tail"s;
  SaveResult r = SaveFileAtomic(target, bytes);
  ASSERT_TRUE(r) << r.reason;
  EXPECT_EQ(Read(target), bytes);
  EXPECT_EQ(Names(), std::vector<std::u16string>{u"位置 m428.dat"});
  ASSERT_TRUE(SaveFileAtomic(target, ""));
  EXPECT_EQ(Read(target), "");
}

TEST_F(SaveFileAtomicTest, MissingFolderFailsAndCreatesNothing) {
  const std::u16string target = Path(u"no such folder") + u"/JWC_TEMP.TXT";
  SaveResult r = SaveFileAtomic(target, "hd\r\n");
  EXPECT_FALSE(r);
  EXPECT_NE(r.reason.find("no such folder"), std::string::npos) << r.reason;
  EXPECT_TRUE(Names().empty());
}

TEST_F(SaveFileAtomicTest, FolderAtTheTargetFailsAndStays) {
  fs::create_directory(dir_ / u"JWC_TEMP.TXT");
  SaveResult r = SaveFileAtomic(Path(u"JWC_TEMP.TXT"), "hd\r\n");
  EXPECT_FALSE(r);
  EXPECT_FALSE(r.reason.empty());
  EXPECT_TRUE(fs::is_directory(dir_ / u"JWC_TEMP.TXT"));
  EXPECT_EQ(Names(), std::vector<std::u16string>{u"JWC_TEMP.TXT"});
}

TEST_F(SaveFileAtomicTest, UnusablePathsFail) {
  const std::u16string withNul = Path(u"a") + u'\0' + u"b";
  EXPECT_FALSE(SaveFileAtomic(u"", "x"));
  EXPECT_FALSE(SaveFileAtomic(withNul, "x"));
  EXPECT_TRUE(Names().empty());
}

TEST_F(SaveFileAtomicTest, SavedBytesLoadBackAsTheSameLines) {
  const std::vector<std::u16string> lines = {u"hd", u"cn$<ＭＳ ゴシック>", u"sl 0 0 100 0", u""};
  for (SaveEncoding enc : {SaveEncoding::Utf8Bom, SaveEncoding::Ansi}) {
    if (enc == SaveEncoding::Ansi && !AnsiIsCp932()) continue;
    SCOPED_TRACE(enc == SaveEncoding::Ansi ? "ANSI" : "UTF-8");
    const std::u16string target = Path(u"JWC_TEMP.TXT");
    ASSERT_TRUE(SaveFileAtomic(target, EncodeLines(lines, lines.size(), enc)));
    std::u16string text;
    LoadResult r = LoadTextFile(target, text);
    ASSERT_TRUE(r) << r.reason;
    EXPECT_EQ(r.encoding, enc == SaveEncoding::Ansi ? TextEncoding::Ansi : TextEncoding::Utf8);
    EXPECT_EQ(Lines(text), lines);
  }
}

#ifdef _WIN32
// A read-only file is not replaced behind the user's back.
TEST_F(SaveFileAtomicTest, ReadOnlyFileFailsAndKeepsItsBytes) {
  const std::u16string target = Path(u"JWC_TEMP.TXT");
  Write(target, "old");
  fs::permissions(fs::path(target), fs::perms::owner_write, fs::perm_options::remove);
  SaveResult r = SaveFileAtomic(target, "new");
  fs::permissions(fs::path(target), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_FALSE(r);
  EXPECT_EQ(r.cause, SaveResult::Cause::ReadOnly);
  EXPECT_NE(r.reason.find("JWC_TEMP.TXT"), std::string::npos) << r.reason;
  EXPECT_EQ(Read(target), "old");
  EXPECT_EQ(Names(), std::vector<std::u16string>{u"JWC_TEMP.TXT"});
}

// A file another program holds open without sharing it is not replaced:
// after the retries the save fails, the cause saying so.
TEST_F(SaveFileAtomicTest, FileHeldByAnotherProgramFailsAsBusy) {
  const std::u16string target = Path(u"JWC_TEMP.TXT");
  Write(target, "old");
  HANDLE held = CreateFileW(reinterpret_cast<const wchar_t*>(target.c_str()), GENERIC_READ, 0,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  SaveResult r = SaveFileAtomic(target, "new");
  CloseHandle(held);
  EXPECT_FALSE(r);
  EXPECT_EQ(r.cause, SaveResult::Cause::Busy) << r.reason;
  EXPECT_EQ(Read(target), "old");
  EXPECT_EQ(Names(), std::vector<std::u16string>{u"JWC_TEMP.TXT"});
}
#else

mode_t ModeOf(const std::u16string& path) {
  struct stat st;
  if (::stat(Utf8(path).c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

TEST_F(SaveFileAtomicTest, KeepsTheOldModeAndGivesNewFilesTheUmask) {
  const std::u16string old = Path(u"old.txt"), fresh = Path(u"fresh.txt");
  Write(old, "x");
  ::chmod(Utf8(old).c_str(), 0640);
  ASSERT_TRUE(SaveFileAtomic(old, "new"));
  EXPECT_EQ(ModeOf(old), 0640u);

  const mode_t before = ::umask(027);
  SaveResult r = SaveFileAtomic(fresh, "new");
  ::umask(before);
  ASSERT_TRUE(r) << r.reason;
  EXPECT_EQ(ModeOf(fresh), 0640u);
}

TEST_F(SaveFileAtomicTest, SavingOverALinkReplacesTheFileItPointsTo) {
  const std::u16string real = Path(u"real.txt"), link = Path(u"link.txt");
  Write(real, "old");
  fs::create_symlink(fs::path(real), fs::path(link));
  ASSERT_TRUE(SaveFileAtomic(link, "new"));
  EXPECT_TRUE(fs::is_symlink(fs::path(link)));
  EXPECT_EQ(Read(real), "new");
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"link.txt", u"real.txt"}));
}

// Saving over a link that leads nowhere replaced the link with a file,
// while a link to a file was followed: it is refused now, the link kept.
TEST_F(SaveFileAtomicTest, ADanglingLinkIsRefusedAndKept) {
  const std::u16string link = Path(u"JWC_TEMP.TXT");
  fs::create_symlink(dir_ / u"gone.txt", fs::path(link));
  SaveResult r = SaveFileAtomic(link, "new");
  EXPECT_FALSE(r);
  EXPECT_NE(r.reason.find("gone.txt\", which does not exist"), std::string::npos) << r.reason;
  EXPECT_TRUE(fs::is_symlink(fs::path(link)));
  EXPECT_EQ(Names(), std::vector<std::u16string>{u"JWC_TEMP.TXT"});
}

// What stands at the path is named, and a path holding a NUL is quoted
// whole.
TEST_F(SaveFileAtomicTest, ReasonsSayWhatStandsAtThePath) {
  ASSERT_EQ(::mkfifo(Utf8(Path(u"pipe")).c_str(), 0600), 0);
  fs::create_symlink(dir_ / u"loop1", dir_ / u"loop2");
  fs::create_symlink(dir_ / u"loop2", dir_ / u"loop1");
  const struct {
    const char* name;
    std::u16string path;
    const char* reasonHas;
  } cases[] = {
      {"a named pipe", Path(u"pipe"), "a named pipe (FIFO) stands at this path"},
      {"a symbolic link loop", Path(u"loop1"), "loop"},
      {"a NUL in the path", Path(u"a") + u'\0' + u"b", "a\\0b\": the path holds a NUL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SaveResult r = SaveFileAtomic(c.path, "new");
    EXPECT_FALSE(r);
    EXPECT_NE(r.reason.find(c.reasonHas), std::string::npos) << r.reason;
    EXPECT_EQ(r.reason.find('\0'), std::string::npos) << "a NUL would cut the reason short";
  }
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"loop1", u"loop2", u"pipe"}));
}

// The read-only test asked the system whether this user may write the
// file, which it always grants the superuser: as root a read-only exchange
// file was replaced. The file's own mode decides now, whoever asks (this
// test runs as whoever runs the tests, root included).
TEST_F(SaveFileAtomicTest, ReadOnlyFileIsRefusedWhoeverAsks) {
  const std::u16string target = Path(u"JWC_TEMP.TXT");
  Write(target, "old");
  ASSERT_EQ(::chmod(Utf8(target).c_str(), 0444), 0);
  SaveResult r = SaveFileAtomic(target, "new");
  EXPECT_FALSE(r);
  EXPECT_EQ(r.cause, SaveResult::Cause::ReadOnly);
  EXPECT_NE(r.reason.find("read-only"), std::string::npos) << r.reason;
  EXPECT_EQ(Read(target), "old");
  EXPECT_EQ(Names(), std::vector<std::u16string>{u"JWC_TEMP.TXT"});
}

TEST_F(SaveFileAtomicTest, ReadOnlyFolderFailsAndKeepsTheOldFile) {
  const std::u16string target = Path(u"JWC_TEMP.TXT");
  Write(target, "old");
  const int status = AsOrdinaryUser(dir_, [&] {
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    SaveResult r = SaveFileAtomic(target, "new");
    fs::permissions(dir_, fs::perms::owner_all);
    if (r.ok) return 1;
    if (r.reason.find("JWC_TEMP.TXT") == std::string::npos) return 2;
    if (r.cause != SaveResult::Cause::Denied) return 3;
    return 0;
  });
  EXPECT_EQ(status, 0) << "1: the save reported success, 2: the reason names no file, "
                          "3: the cause is not Denied, 90/91: could not run as an ordinary user";
  EXPECT_EQ(Read(target), "old");
  EXPECT_EQ(Names(), std::vector<std::u16string>{u"JWC_TEMP.TXT"});
}

// A read-only file is not replaced behind the user's back, although the
// folder would let a rename replace it; its owner may still save over it
// once it is writable again.
TEST_F(SaveFileAtomicTest, ReadOnlyFileFailsAndKeepsItsBytes) {
  const std::u16string target = Path(u"JWC_TEMP.TXT");
  Write(target, "old");
  const int status = AsOrdinaryUser(dir_, [&] {
    if (::chmod(Utf8(target).c_str(), 0444) != 0) return 4;
    SaveResult r = SaveFileAtomic(target, "new");
    if (r.ok) return 1;
    if (r.reason.find("JWC_TEMP.TXT") == std::string::npos) return 2;
    if (r.cause != SaveResult::Cause::ReadOnly) return 3;
    if (::chmod(Utf8(target).c_str(), 0644) != 0) return 4;
    if (!SaveFileAtomic(target, "new")) return 5;
    return 0;
  });
  EXPECT_EQ(status, 0) << "1: the save reported success, 2: the reason names no file, "
                          "3: the cause is not ReadOnly, 4: chmod failed, 5: the writable file "
                          "was not saved, 90/91: could not run as an ordinary user";
  EXPECT_EQ(Read(target), "new");
  EXPECT_EQ(Names(), std::vector<std::u16string>{u"JWC_TEMP.TXT"});
}

// A file-size limit makes the write fail part way: the old answer stays as
// it was and the partial temporary file goes.
TEST_F(SaveFileAtomicTest, FileSizeLimitFailsAndKeepsTheOldBytes) {
  const std::u16string target = Path(u"JWC_TEMP.TXT");
  const std::string old = "old answer\r\n";
  Write(target, old);
  const std::string answer(64 * 1024, 'x');
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = {4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(10);
    SaveResult r = SaveFileAtomic(target, answer);
    if (r.ok) ::_exit(11);
    if (r.reason.find("JWC_TEMP.TXT") == std::string::npos) ::_exit(12);
    if (r.reason.find("large") == std::string::npos) ::_exit(13);  // EFBIG's text
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read(target), old);
  EXPECT_EQ(Names(), std::vector<std::u16string>{u"JWC_TEMP.TXT"});
}

#endif  // !_WIN32

using LoadTextFileTest = PlatformFiles;

TEST_F(LoadTextFileTest, ReadsAndDecodes) {
  const std::u16string path = Path(u"JWC_TEMP.TXT");
  Write(path, "\xEF\xBB\xBF" "hd\r\n\xE3\x81\x82\r\n");
  std::u16string text;
  LoadResult r = LoadTextFile(path, text);
  ASSERT_TRUE(r) << r.reason;
  EXPECT_EQ(r.encoding, TextEncoding::Utf8);
  EXPECT_EQ(r.bytes, 12u);
  EXPECT_EQ(text, u"hd\r\nあ\r\n");
}

// A pipe, a device and a symbolic link loop were all "There is no file at
// this path", and a path holding a NUL was cut at the NUL in its reason: the
// reasons say what stands at the path, whole.
TEST_F(LoadTextFileTest, FailuresLeaveNoTextAndSayWhatThePathReallyIs) {
  Write(Path(u"bad.txt"), "\xEF\xBB\xBF" "ok\r\n\xC0\xAF");
  fs::create_directory(dir_ / u"folder");
  struct Case {
    const char* name;
    std::u16string path;
    LoadResult::Status status;
    const char* reasonHas;
  };
  std::vector<Case> cases = {
      {"missing", Path(u"missing.txt"), LoadResult::NotFound, "no file"},
      {"empty name", u"", LoadResult::NotFound, "No file name"},
      {"folder", Path(u"folder"), LoadResult::NotFound, "folder"},
      {"undecodable", Path(u"bad.txt"), LoadResult::DecodeFailed, "UTF-8"},
      {"a NUL in the path", Path(u"bad") + u'\0' + u"tail.txt", LoadResult::NotFound,
       "\\0tail.txt\" holds a NUL"},
  };
#ifndef _WIN32
  ASSERT_EQ(::mkfifo(Utf8(Path(u"pipe")).c_str(), 0600), 0);
  fs::create_symlink(dir_ / u"loop1", dir_ / u"loop2");
  fs::create_symlink(dir_ / u"loop2", dir_ / u"loop1");
  fs::create_symlink(dir_ / u"missing.txt", dir_ / u"dangling");
  cases.push_back({"a named pipe", Path(u"pipe"), LoadResult::OpenFailed, "named pipe (FIFO)"});
  cases.push_back({"a device", u"/dev/zero", LoadResult::OpenFailed, "a device"});
  cases.push_back({"a symbolic link loop", Path(u"loop1"), LoadResult::OpenFailed, "loop"});
  cases.push_back({"a dangling symbolic link", Path(u"dangling"), LoadResult::NotFound,
                   "missing.txt\", which does not exist"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string text = u"left over";
    LoadResult r = LoadTextFile(c.path, text);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.reason.find(c.reasonHas), std::string::npos) << r.reason;
    EXPECT_EQ(r.reason.find('\0'), std::string::npos) << "a NUL would cut the reason short";
    EXPECT_TRUE(text.empty());
  }
}

TEST_F(LoadTextFileTest, RefusesFilesBeyondTheLimit) {
  const std::u16string path = Path(u"huge.txt");
  Write(path, "");
  fs::resize_file(fs::path(path), MaxLoadBytes + 1);  // sparse where it can be
  std::u16string text;
  LoadResult r = LoadTextFile(path, text);
  EXPECT_EQ(r.status, LoadResult::TooLarge);
  EXPECT_TRUE(text.empty());
}

#ifndef _WIN32
TEST_F(LoadTextFileTest, UnreadableFileFailsToOpen) {
  const std::u16string path = Path(u"secret.txt");
  Write(path, "hd\r\n");
  const int status = AsOrdinaryUser(dir_, [&] {
    if (::chmod(Utf8(path).c_str(), 0) != 0) return 3;
    std::u16string text = u"left over";
    LoadResult r = LoadTextFile(path, text);
    if (r.status != LoadResult::OpenFailed) return 1;
    if (r.reason.empty() || !text.empty()) return 2;
    return 0;
  });
  EXPECT_EQ(status, 0) << "1: not OpenFailed, 2: no reason or a text, 3: chmod failed, "
                          "90/91: could not run as an ordinary user";
}
#endif

// ---------------------------------------------------------------------------
// File services

using FileServices = PlatformFiles;

TEST_F(FileServices, FileThereAndItsSize) {
  Write(Path(u"file.txt"), "xyz");
  fs::create_directory(dir_ / u"folder");
  struct Case {
    const char* name;
    std::u16string path;
    bool there;
  };
  std::vector<Case> cases = {
      {"empty name", u"", false},
      {"file", Path(u"file.txt"), true},
      {"missing", Path(u"missing.txt"), false},
      {"folder", Path(u"folder"), false},
      {"folder with a trailing separator", Path(u"folder") + u"/", false},
      {"NUL cuts no path short", Path(u"file.txt") + u'\0' + u"x", false},
  };
#ifndef _WIN32
  fs::create_symlink(dir_ / u"file.txt", dir_ / u"to file");
  fs::create_symlink(dir_ / u"missing.txt", dir_ / u"dangling");
  fs::create_symlink(dir_ / u"folder", dir_ / u"to folder");
  cases.push_back({"link to a file", Path(u"to file"), true});
  cases.push_back({"dangling link", Path(u"dangling"), false});
  cases.push_back({"link to a folder", Path(u"to folder"), false});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileThere(c.path), c.there);
    uintmax_t size = 99;
    EXPECT_EQ(FileSize(c.path, size), c.there);
    if (c.there) {
      EXPECT_EQ(size, 3u);
    }
  }
}

TEST_F(FileServices, FileRemoveDeletesFilesOnly) {
  Write(Path(u"file.txt"), "x");
  Write(Path(u"kept.txt"), "x");
  fs::create_directory(dir_ / u"folder");
  EXPECT_FALSE(FileRemove(u""));
  EXPECT_FALSE(FileRemove(Path(u"missing.txt")));
  EXPECT_FALSE(FileRemove(Path(u"folder")));
  EXPECT_TRUE(fs::is_directory(dir_ / u"folder"));
  EXPECT_FALSE(FileRemove(Path(u"kept.txt") + u'\0' + u"x"));
  EXPECT_TRUE(FileThere(Path(u"kept.txt")));
  EXPECT_TRUE(FileRemove(Path(u"file.txt")));
  EXPECT_FALSE(FileThere(Path(u"file.txt")));
  EXPECT_FALSE(FileRemove(Path(u"file.txt")));
#ifndef _WIN32
  fs::create_symlink(dir_ / u"kept.txt", dir_ / u"link");
  EXPECT_TRUE(FileRemove(Path(u"link")));  // the link goes, its file stays
  EXPECT_TRUE(FileThere(Path(u"kept.txt")));
  fs::create_symlink(dir_ / u"folder", dir_ / u"to folder");
  EXPECT_FALSE(FileRemove(Path(u"to folder")));
  EXPECT_TRUE(fs::is_symlink(dir_ / u"to folder"));
#endif
}

TEST(ExePath, NamesThisTestProgram) {
  const std::u16string exe = ExePath();
  ASSERT_FALSE(exe.empty());
  EXPECT_TRUE(FileThere(exe)) << Utf8(exe);
  const std::u16string dat = ChangeFileExt(exe, u".dat");
  const std::u16string folder = ExtractFilePath(exe);
  EXPECT_FALSE(folder.empty());
  EXPECT_EQ(dat.substr(0, folder.size()), folder);
  EXPECT_EQ(dat.substr(folder.size()), u"test_platform.dat");
}

// ---------------------------------------------------------------------------
// Path names

TEST(PathNames, ExtractFilePath) {
  const struct {
    std::u16string path, folder;
  } cases[] = {
      {u"/home/ユーザー/m428/JWC_TEMP.TXT", u"/home/ユーザー/m428/"},
      {u"/JWC_TEMP.TXT", u"/"},
      {u"JWC_TEMP.TXT", u""},
      {u"", u""},
      {u"dir/", u"dir/"},
      {u"a b/c.d/e", u"a b/c.d/"},
#ifdef _WIN32
      {u"C:\\m428 ツール\\m428.exe", u"C:\\m428 ツール\\"},
      {u"C:\\m428/sub\\m428.exe", u"C:\\m428/sub\\"},
      {u"C:m428.exe", u"C:"},
      {u"\\\\server\\share\\x.txt", u"\\\\server\\share\\"},
#else
      {u"a\\b.txt", u""},  // a backslash is part of a name here
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.path));
    EXPECT_EQ(ExtractFilePath(c.path), c.folder);
  }
}

TEST(PathNames, ChangeFileExt) {
  const struct {
    std::u16string path, ext, result;
  } cases[] = {
      {u"/opt/m428/m428.exe", u".dat", u"/opt/m428/m428.dat"},
      {u"/opt/m428/m428", u".dat", u"/opt/m428/m428.dat"},
      {u"/opt/m428.d/m428", u".dat", u"/opt/m428.d/m428.dat"},
      {u"archive.tar.gz", u".dat", u"archive.tar.dat"},
      {u"name.", u".dat", u"name.dat"},
      {u"m428.exe", u"", u"m428"},
      {u"", u".dat", u".dat"},
#ifdef _WIN32
      {u"C:\\m428 ツール.v2\\m428", u".dat", u"C:\\m428 ツール.v2\\m428.dat"},
      {u"C:\\m428.v2/m428", u".dat", u"C:\\m428.v2/m428.dat"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.path));
    EXPECT_EQ(ChangeFileExt(c.path, c.ext), c.result);
  }
}

// ---------------------------------------------------------------------------
// Escape probe

bool g_escDown = false;
bool FakeProbe() { return g_escDown; }

TEST(EscPressed, AsksTheInstalledProbeAndIsFalseWithoutOne) {
  SetEscProbe(nullptr);
  EXPECT_FALSE(EscPressed());
  SetEscProbe(&FakeProbe);
  g_escDown = true;
  EXPECT_TRUE(EscPressed());
  g_escDown = false;
  EXPECT_FALSE(EscPressed());
  SetEscProbe(nullptr);
  g_escDown = true;
  EXPECT_FALSE(EscPressed());
}

TEST(EncodingName, NamesEveryEncoding) {
  EXPECT_STREQ(EncodingName(TextEncoding::Utf8), "UTF-8");
  EXPECT_STREQ(EncodingName(TextEncoding::Utf16LE), "UTF-16LE");
  EXPECT_STREQ(EncodingName(TextEncoding::Utf16BE), "UTF-16BE");
#ifndef _WIN32
  EXPECT_STREQ(EncodingName(TextEncoding::Ansi), "CP932");
#endif
}

}  // namespace
