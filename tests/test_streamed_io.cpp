// Reading and writing files a piece at a time: LoadBytesInPieces hands
// over the bytes of exactly the text LoadTextFile gives, with its result,
// whatever falls on the boundary of the pieces it reads, and refuses a file
// that changes while it is read; SaveFileAtomicInPieces writes what its pieces add up to
// or nothing; AppendEncodedLines encodes as EncodeLines does.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "util/MyFunc.h"

namespace {

namespace fs = std::filesystem;

// A multiple of the size of the pieces the reader takes the file in, so that
// the cases below fall on the pieces' boundaries.
constexpr size_t kReadPiece = size_t(1) << 17;

class PiecesFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("m428-pieces-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::u16string Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return Path(name);
  }
  std::u16string Path(const std::string& name) const {
    return Utf8ToU16((dir_ / name).string());
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    return names;
  }

  fs::path dir_;
};

struct Pieces {
  LoadResult result;
  std::vector<std::string> pieces;
  std::vector<TextEncoding> encodings;
  int sizeCalls = 0;
  size_t sizeHint = 0;
};

Pieces LoadPieces(const std::u16string& path) {
  Pieces p;
  p.result = LoadBytesInPieces(
      path,
      [&p](size_t n) {
        ++p.sizeCalls;
        p.sizeHint = n;
      },
      [&p](std::string_view piece, TextEncoding enc, size_t) {
        p.pieces.emplace_back(piece);
        p.encodings.push_back(enc);
        return true;
      });
  return p;
}

// The text of bytes handed over in enc: the ANSI code page or UTF-8.
std::u16string Text(const std::string& bytes, TextEncoding enc) {
  std::u16string text;
  if (enc == TextEncoding::Ansi) {
    EXPECT_TRUE(DecodeAnsiText(bytes, text));
  } else {
    EXPECT_TRUE(DecodeText("\xEF\xBB\xBF" + bytes, text));
  }
  return text;
}

// The read hook for one test: removed again at its end, whatever happens.
struct ReadHook {
  explicit ReadHook(std::function<void(const std::u16string&, size_t)> hook) {
    SetReadHook(std::move(hook));
  }
  ~ReadHook() { SetReadHook(nullptr); }
};

// Lines of printable ASCII filling about `bytes` bytes, CR LF each.
std::string AsciiLines(size_t bytes) {
  std::string s;
  for (int i = 0; s.size() < bytes; ++i) s += "0 " + std::to_string(i) + " 100 " + std::to_string(i) + "\r\n";
  return s;
}

// The bytes before `at` padded with 'x' so that the next byte lands at `at`.
std::string PadTo(std::string s, size_t at) {
  if (s.size() < at) s.append(at - s.size(), 'x');
  s.resize(at);
  return s;
}

TEST_F(PiecesFiles, SameTextAndResultAsTheWholeFileLoader) {
  const std::string big = AsciiLines(3 * kReadPiece);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"one character", "a"},
      {"UTF-8 mark only", "\xEF\xBB\xBF"},
      {"half a UTF-8 mark", "\xEF\xBB"},
      {"CR LF lines", "lg0\r\nly1\r\n0 0 100 0\r\n"},
      {"LF lines, no end", "lg0\nly1\n0 0 100 0"},
      {"CR lines, lone CR at the end", "lg0\rly1\r0 0 100 0\r"},
      {"empty lines", "\r\n\r\n\n\r\rx"},
      {"CP932", "ch 0 0 1 0 \"\x82\xA0\x82\xA2\r\n\x83\x5C\\\r\n"},
      {"CP932 lead byte before a line end", "ab\r\n\x82\r\ncd\r\n"},
      {"CP932 lead byte at the end", "ab\r\n\x82"},
      {"UTF-8", "\xEF\xBB\xBF" "ch 0 0 1 0 \"\xE3\x81\x82\r\nx\r\n"},
      {"invalid UTF-8", "\xEF\xBB\xBF" "ab\r\n\xC3\x28\r\n"},
      {"UTF-16LE", std::string("\xFF\xFE" "a\0\r\0\n\0b\0", 10)},
      {"UTF-16BE", std::string("\xFE\xFF\0a\0\n\0b", 8)},
      {"NUL ends the text", std::string("ab\r\ncd\0ef\r\ngh\r\n", 15)},
      {"NUL first", std::string("\0ab\r\n", 5)},
      {"NUL after the first piece", big + std::string("x\0y\r\n", 5)},
      {"several pieces", big},
      {"CR LF cut by the piece boundary", PadTo(big, kReadPiece - 1) + "\r\n" + big},
      {"lone CR at the piece boundary", PadTo(big, kReadPiece - 1) + "\rx\r\n" + big},
      {"CR just after the boundary", PadTo(big, kReadPiece) + "\r\n" + big},
      {"double-byte character cut by the piece boundary",
       PadTo(big, kReadPiece - 1) + "\x82\xA0\r\n" + big},
      {"a line longer than two pieces", std::string(2 * kReadPiece + 17, 'a') + "\r\nb\r\n"},
      {"invalid byte in a later piece", big + "ab\x80\xFF\r\n" + big},
      {"UTF-8 cut by the piece boundary",
       "\xEF\xBB\xBF" + PadTo(big, kReadPiece - 4) + "\xE3\x81\x82\r\n" + big},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = Write("JWC_TEMP.TXT", c.bytes);
    std::u16string whole;
    const LoadResult want = LoadTextFile(path, whole);
    const Pieces got = LoadPieces(path);

    EXPECT_EQ(got.result.status, want.status);
    EXPECT_EQ(got.result.encoding, want.encoding);
    EXPECT_EQ(got.result.bytes, want.bytes);
    EXPECT_EQ(got.result.errorOffset, want.errorOffset);
    EXPECT_EQ(got.result.reason, want.reason);
    // A file that fails far into it may have handed pieces over before: the
    // caller drops them.
    if (!want) continue;
    std::string joined;
    for (const auto& p : got.pieces) joined += p;
    const bool ansi = want.encoding == TextEncoding::Ansi;
    for (const TextEncoding e : got.encodings)
      EXPECT_EQ(e, ansi ? TextEncoding::Ansi : TextEncoding::Utf8);
    EXPECT_EQ(Text(joined, ansi ? TextEncoding::Ansi : TextEncoding::Utf8), whole);
    EXPECT_EQ(got.sizeCalls, 1);
    EXPECT_EQ(got.sizeHint, c.bytes.size());
    // Whole lines in every piece but the last: the lines come out the same.
    for (size_t i = 0; i + 1 < got.pieces.size(); ++i) {
      ASSERT_FALSE(got.pieces[i].empty());
      const char last = got.pieces[i].back();
      EXPECT_TRUE(last == '\n' || last == '\r') << "piece " << i;
      if (last == '\r') {
        EXPECT_NE(got.pieces[i + 1].front(), '\n') << "piece " << i;
      }
    }
  }
}

TEST_F(PiecesFiles, FilesThatCannotBeReadGiveTheWholeLoadersReason) {
  fs::create_directories(dir_ / "folder");
  for (const std::u16string& path : {Path("missing.txt"), Path("folder"), std::u16string()}) {
    std::u16string whole;
    const LoadResult want = LoadTextFile(path, whole);
    const Pieces got = LoadPieces(path);
    EXPECT_FALSE(got.result);
    EXPECT_EQ(got.result.status, want.status);
    EXPECT_EQ(got.result.reason, want.reason);
    EXPECT_TRUE(got.pieces.empty());
    EXPECT_EQ(got.sizeCalls, 0);
  }
}

// The file was read twice, a check and then the entities, and the second
// reading was checked for decoding only: a line cut half-way by a writer
// was taken («sl 10 10 20 2» for «10 10 20 20»), and a file cut short gave
// fewer solids. It is read once now, and a file whose size or modification
// time changed between the start and the end of that reading is refused.
TEST_F(PiecesFiles, AFileChangedBetweenTwoPiecesOfTheReadingIsRefused) {
  const std::string big = AsciiLines(3 * kReadPiece);
  const struct {
    const char* name;
    std::string bytes;
    size_t afterPiece;
    std::function<void(const fs::path&)> change;
  } cases[] = {
      {"lines appended", big, 1,
       [](const fs::path& p) { std::ofstream(p, std::ios::binary | std::ios::app) << "10 10 20 20\r\n"; }},
      {"cut short", big, 1, [](const fs::path& p) { fs::resize_file(p, kReadPiece); }},
      {"rewritten in place with the same size",
       big, 1,
       [](const fs::path& p) {
         const auto when = fs::last_write_time(p);
         std::fstream(p, std::ios::binary | std::ios::in | std::ios::out) << "9";
         fs::last_write_time(p, when + std::chrono::hours(1));
       }},
      {"a one-piece file appended to after its only piece", "0 0 1 1\r\n", 1,
       [](const fs::path& p) { std::ofstream(p, std::ios::binary | std::ios::app) << "0 0 2 2\r\n"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = Write("JWC_TEMP.TXT", c.bytes);
    bool changed = false;
    ReadHook hook([&](const std::u16string& read, size_t piece) {
      if (changed || read != path || piece != c.afterPiece) return;
      changed = true;
      c.change(dir_ / "JWC_TEMP.TXT");
    });
    const Pieces got = LoadPieces(path);
    EXPECT_EQ(got.result.status, LoadResult::ReadFailed);
    EXPECT_EQ(got.result.cause, LoadResult::Cause::Changed);
    EXPECT_NE(got.result.reason.find("changed while it was read"), std::string::npos)
        << got.result.reason;
    std::u16string whole;
    const LoadResult again = LoadTextFile(path, whole);
    EXPECT_TRUE(again) << "the file as it is now reads: only the change was refused";
  }
}

TEST_F(PiecesFiles, SavesWhatThePiecesAddUpTo) {
  const std::u16string target = Write("JWC_TEMP.TXT", "host's bytes");
  const std::vector<std::string> pieces = {"hd\r\n", std::string(300000, 'x'), "\r\n", "sl 0 0 1 1\r\n"};
  size_t k = 0;
  const SaveResult r = SaveFileAtomicInPieces(target, [&]() -> std::string_view {
    return k < pieces.size() ? std::string_view(pieces[k++]) : std::string_view();
  });
  ASSERT_TRUE(r) << r.reason;
  EXPECT_EQ(Read("JWC_TEMP.TXT"), pieces[0] + pieces[1] + pieces[2] + pieces[3]);
  EXPECT_EQ(Listing(), std::vector<std::string>{"JWC_TEMP.TXT"});

  // No piece at all: an empty file, as SaveFileAtomic with no bytes.
  ASSERT_TRUE(SaveFileAtomicInPieces(Path("new.txt"), [] { return std::string_view(); }));
  EXPECT_EQ(Read("new.txt"), "");
}

TEST_F(PiecesFiles, AFailingPieceLeavesTheTargetAsItWas) {
  const std::u16string target = Write("JWC_TEMP.TXT", "host's bytes");
  int calls = 0;
  const SaveResult r = SaveFileAtomicInPieces(target, [&]() -> std::string_view {
    if (++calls == 3) throw std::runtime_error("no more");
    return "a piece\r\n";
  });
  EXPECT_FALSE(r);
  EXPECT_FALSE(r.reason.empty());
  EXPECT_EQ(Read("JWC_TEMP.TXT"), "host's bytes");
  EXPECT_EQ(Listing(), std::vector<std::string>{"JWC_TEMP.TXT"});

  // A stop after some pieces: the same, without an exception.
  calls = 0;
  const SaveResult stopped = SaveFileAtomicInPieces(target, [&]() -> SavePiece {
    if (++calls == 3) return SavePiece::Stop();
    return SavePiece("a piece\r\n");
  });
  EXPECT_FALSE(stopped);
  EXPECT_EQ(stopped.status(), SaveResult::Status::Failed);
  EXPECT_FALSE(stopped.reason.empty());
  EXPECT_EQ(Read("JWC_TEMP.TXT"), "host's bytes");
  EXPECT_EQ(Listing(), std::vector<std::string>{"JWC_TEMP.TXT"});

  // A folder that does not exist: nothing is asked for, nothing is made.
  bool asked = false;
  const SaveResult missing = SaveFileAtomicInPieces(Path("no/such/file.txt"), [&] {
    asked = true;
    return std::string_view();
  });
  EXPECT_FALSE(missing);
  EXPECT_FALSE(asked);
}

TEST(AppendEncodedLines, EncodesAsEncodeLinesAcrossAnySplit) {
  const std::vector<std::u16string> lines = {
      u"hd", u"", u"ch 0 0 1 0 \"\u3042\u901A\u308A\u82AF", u"sl 0 0 100 0",
      u"\u301C\u00A5 \uFF71 \U0001F600", std::u16string(1, u'\xD800') + u"lone", u"#"};
  for (const SaveEncoding enc : {SaveEncoding::Ansi, SaveEncoding::Utf8Bom}) {
    const std::string want = EncodeLines(lines, lines.size(), enc);
    for (size_t cut = 0; cut <= lines.size(); ++cut) {
      SCOPED_TRACE(testing::Message() << "cut " << cut << (enc == SaveEncoding::Ansi ? " ANSI" : " UTF-8"));
      std::string got;
      AppendEncodedLines(lines.data(), cut, enc, true, got);
      AppendEncodedLines(lines.data() + cut, lines.size() - cut, enc, false, got);
      EXPECT_EQ(got, want);
    }
  }
}

}  // namespace
