// Whole answers: an exchange file as the host writes it, read, then every
// held entity written back with its own attributes (S_Init, then S_EntAll
// with every keep value); the bytes of the answer are compared exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "exchange/JwwGaibu.h"
#include "util/MyFunc.h"

namespace {

namespace fs = std::filesystem;

// Japanese in the ANSI code page (Shift_JIS family).
const std::string kFontAnsi =
    "<\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e>";  // <ＭＳ ゴシック>
const std::string kTateAnsi = "\x8f\x63\x8f\x91\x82\xab";   // 縦書き
const std::string kKanaAnsi = "\xb1\xb2";  // half-width katakana ｱｲ, one byte each

const std::string kBom = "\xEF\xBB\xBF";

std::string Join(const std::vector<std::string>& lines, const char* eol) {
  std::string s;
  for (const auto& l : lines) s += l + eol;
  return s;
}

// Reads the file bytes as an exchange file and returns the answer's bytes.
std::string Answer(const std::string& name, const std::string& bytes) {
  const fs::path dir = fs::path(testing::TempDir()) / "m428_answers";
  fs::create_directories(dir);
  const fs::path file = dir / (name + ".TXT");
  {
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  TJGdata jg;
  jg.OpenTempFile(file.u16string());
  jg.S_Init();
  jg.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
  fs::remove(file);
  return jg.AnswerBytes();
}

// Shows bytes line by line, for a readable difference.
std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> r;
  size_t start = 0;
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] == '\r' && s[i + 1] == '\n') {
      r.push_back(s.substr(start, i - start));
      start = i + 2;
      ++i;
    }
  }
  if (start < s.size()) r.push_back(s.substr(start) + "<no CR LF>");
  return r;
}

struct Fixture {
  const char* name;
  std::string input;
  std::string answer;
};

std::string Utf16Le(const std::string& utf8) {
  std::string out = "\xFF\xFE";
  for (char16_t c : Utf8ToU16(utf8)) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

std::vector<Fixture> Fixtures() {
  std::vector<Fixture> f;

  // The example road of one file: attributes, a line and a circle.
  f.push_back({"road", Join({"lg0", "ly1", "lc2", "lt1", "0 0 100 0", "ci 50 50 10"}, "\r\n"),
               Join({"lg0", "ly1", "lc2", "lt1", "0 0 100 0", "ci 50 50 10"}, "\r\n")});

  // Every entity kind, with header records, a curve run, indicated points,
  // a block (not written back), the solid colour and explicit text sizes.
  f.push_back({"every_kind",
               Join({"hk 0",
                     "hs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1",
                     "hzs 841 594",
                     "hcw 1 2 3 4 5 6 7 8 9 10",
                     "hch 1 2 3 4 5 6 7 8 9 10",
                     "hcd 0 0 0 0 0 0 0 0 0 0",
                     "hcc 1 2 3 4 5 6 7 8 9 10",
                     "bz",
                     "lg1",
                     "ly2",
                     "lc3",
                     "lt4",
                     "lw5",
                     "cn2",
                     "cc1",
                     "cn\"$" + kFontAnsi,
                     "pn6",
                     "hp1 10 20",
                     "hhp1",
                     "z1",
                     "0 0 100 0",
                     "pl",
                     "0 0 10 0",
                     "10 0 10 10",
                     "#",
                     "lc4",
                     "ci 0 0 5",
                     "ci 0 0 5 0 90 1 0",
                     "ch 0 0 1 0 \"hello " + kKanaAnsi,
                     "cn0 2.5 3 0 7",
                     "cv 1 1 0 1 \"" + kTateAnsi,
                     "pt 1 2",
                     "pt 1 2 1 45 3",
                     "msg",
                     "0 0 30 0",
                     "cs 15 1 1 0 \"30",
                     "BL 5 5 blk",
                     "lc10 255",
                     "sl 0 0 10 0",
                     "sl 0 0 10 0 10 10",
                     "sl 0 0 10 0 10 10 0 10",
                     "sc 0 0 5 1 0 0 90 5",
                     "lc10",
                     "se 0 0 5 1 0 0 90 100",
                     "lc2",
                     "so 0 0 5 1 0 0 90 2",
                     "sg 0 0 5 1 0 0 90 2",
                     "lgA",
                     "lyF",
                     "1.5 -2.25 1e3 0.1"},
                    "\r\n"),
               Join({"bz",
                     // line with its attributes and attribute bit; no "hhp" comes back
                     "lg1", "ly2", "lc3", "lt4", "lw5", "z1", "0 0 100 0",
                     // the curve run's lines, as single lines
                     "0 0 10 0", "10 0 10 10", "lc4", "ci 0 0 5", "ci 0 0 5 0 90 1 0",
                     // text of type 2, then one of explicit size
                     "cn2", "cc1", "cn\"$" + kFontAnsi, "ch 0 0 1 0 \"hello " + kKanaAnsi,
                     "cn0 2.5 3 0 7", "cv 1 1 0 1 \"" + kTateAnsi, "pn6", "pt 1 2", "pt 1 2 1 45 3",
                     "msg", "0 0 30 0", "cs 15 1 1 0 \"30",
                     // solids: colour 10 with the value 255, then colour 2
                     "lc10 255", "sl 0 0 10 0", "sl 0 0 10 0 10 10", "sl 0 0 10 0 10 10 0 10",
                     "sc 0 0 5 1 0 0 90 5", "se 0 0 5 1 0 0 90 100", "lc2", "so 0 0 5 1 0 0 90 2",
                     "sg 0 0 5 1 0 0 90 2", "lgA", "lyF", "1.5 -2.25 1000 0.1",
                     // back to the current layer group and layer
                     "lg1", "ly2"},
                    "\r\n")});

  // A UTF-8 file (with its mark, LF line ends) is answered in UTF-8 with its
  // mark; characters outside the ANSI code page survive.
  f.push_back({"utf8",
               kBom + Join({"lg0", "ly0", "lc1", "lt1", "cn\"$<ＭＳ ゴシック>",
                            "ch 0 0 5 0 \"縦書き🙂 x", "0 0 1 1"},
                           "\n"),
               kBom + Join({"lg0", "ly0", "cn1", "cc0", "cn\"$<ＭＳ ゴシック>",
                            "ch 0 0 5 0 \"縦書き🙂 x", "lc1", "lt1", "0 0 1 1"},
                           "\r\n")});

  // A UTF-16 file is answered in the ANSI code page. Without a font record
  // the text keeps the font of a fresh object.
  f.push_back({"utf16", Utf16Le(Join({"lg2", "ly3", "cv 0 0 0 1 \"縦書き"}, "\r\n")),
               Join({"lg2", "ly3", "cn1", "cc0", "cn\"$" + kFontAnsi, "cv 0 0 0 1 \"" + kTateAnsi},
                    "\r\n")});

  // Nothing to write back: only the closing records; a block alone the same.
  f.push_back({"no_entities", Join({"hk 0", "lg3", "ly4"}, "\r\n"), Join({"lg3", "ly4"}, "\r\n")});
  f.push_back({"block_only", Join({"lg0", "BL 1 2 name"}, "\r\n"), Join({"lg0", "ly0"}, "\r\n")});

  // Degenerate entities that the reader holds: their attribute records are
  // written, their entity records are not, and neither are their attribute
  // bits, which would otherwise land on the circle after them.
  f.push_back({"degenerate",
               Join({"lc5", "z1", "3 3 3 3", "z2", "ci 0 0 0", "z3", "ci 0 0 5 0 90 0 0", "z4",
                     "ch 0 0 0 0 \"x", "z5", "sl 0 0 0.00000000001 0", "ci 1 1 1"},
                    "\r\n"),
               Join({"lg0", "ly0", "lc5", "lt1", "cn1", "cc0", "cn\"$" + kFontAnsi, "ci 1 1 1"},
                    "\r\n")});
  return f;
}

TEST(Answers, ExactBytes) {
  for (const auto& fx : Fixtures()) {
    SCOPED_TRACE(fx.name);
    const std::string got = Answer(fx.name, fx.input);
    EXPECT_EQ(Split(got), Split(fx.answer));
    EXPECT_EQ(got, fx.answer);
  }
}

// The streamed save (S_EntAllSave) of the same replay, without "hd" first:
// the answer starts with the replay's own records, so its first piece
// starts empty. It must hold exactly the bytes of the buffered replay.
TEST(Answers, StreamedSaveWritesTheBufferedBytes) {
  const fs::path dir = fs::path(testing::TempDir()) / "m428_answers_streamed";
  fs::create_directories(dir);
  for (const auto& fx : Fixtures()) {
    SCOPED_TRACE(fx.name);
    const fs::path file = dir / (std::string(fx.name) + ".TXT");
    {
      std::ofstream f(file, std::ios::binary | std::ios::trunc);
      f.write(fx.input.data(), static_cast<std::streamsize>(fx.input.size()));
    }
    TJGdata jg;
    jg.OpenTempFile(file.u16string());
    jg.S_Init();
    ASSERT_TRUE(jg.S_EntAllSave(file.u16string(), -1, -1, -1, -1, -1, -1, -1, 0));
    std::string got;
    {
      // Closed before the file is removed: Windows refuses to remove an
      // open file.
      std::ifstream in(file, std::ios::binary);
      got.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(got, fx.answer);
    fs::remove(file);
  }
}

}  // namespace
