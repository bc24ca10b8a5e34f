// Hostile exchange files, read the way the tool reads them (a file on disk
// through OpenTempFile) and answered through the replay: bytes that do not
// decode, NULs, huge lines, field counts and value lists, numbers beyond
// every range, and records that break the host's order. Each must give its
// stated result; none may crash; and an answer may leave out only what a
// stated rule drops.
//
// The rules that leave a host's entity out of the answer:
//   - a file that does not decode is not read at all (nothing is answered);
//   - a file that holds a NUL is not read either: the host never writes
//     one, and reading it as the end of the text would drop the rest;
//   - the bare line record after "msg" is the dimension's line, never an
//     entity of its own: without its "cs" it is dropped;
//   - blocks are never written back;
//   - the writers drop degenerate entities (zero length, zero radius, zero
//     direction, blank text, coinciding corners; see tests/support/AnswerCheck.h).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "exchange/JwwGaibu.h"
#include "tests/support/AnswerCheck.h"
#include "platform/Platform.h"
#include "util/MyFunc.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::string Repeat(std::string_view s, size_t n) {
  std::string r;
  r.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) r += s;
  return r;
}

// One file per test in a folder of its own.
class Hostile : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           (std::string("m428-hostile-") + info->name() + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Writes bytes as the exchange file and reads it.
  bool Load(TJGdata& jg, const std::string& bytes) {
    const fs::path p = dir_ / "JWC_TEMP.TXT";
    {
      std::ofstream f(p, std::ios::binary);
      f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    return jg.OpenTempFile(Utf8ToU16(p.string()));
  }

  // Replays what jg holds as the library's S_EntAll does, re-reads the
  // answer and checks that every entity no writer rule drops came back.
  // Returns the number of entities in the answer.
  static int32_t Answer(TJGdata& jg, TJGdata& back) {
    jg.S_Init();
    jg.SendMem(u"hd");
    jg.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
    EXPECT_EQ(answer_check::AnswerProblems(jg, jg.AnswerBytes(), answer_check::Replay::InOrder,
                                           back),
              "");
    int32_t kept = 0;
    for (const TJwwEntNo& e : answer_check::Live(jg)) kept += answer_check::WriterKeeps(jg, e);
    return kept;
  }

  fs::path dir_;
};

// --- Bytes that do not decode, and NULs: nothing is read, the reason says where

struct Undecodable {
  const char* name;
  std::string bytes;
  TextEncoding encoding;
  size_t offset;       // byte offset of the first bad byte
  const char* reason;  // part of the reason
};

TEST_F(Hostile, BytesThatDoNotDecodeLeaveTheContainerUntouched) {
  const Undecodable cases[] = {
      {"CP932 lead byte with a blank as trail", std::string("0 0 1 0\r\n\x81\x20\r\n"),
       TextEncoding::Ansi, 9, "CP932"},
      {"CP932 lead byte cut off at the end", std::string("0 0 1 0\r\n\x82"), TextEncoding::Ansi, 9,
       "CP932"},
      {"UTF-8 lead byte without continuation", std::string("\xEF\xBB\xBF" "0 0 1 0\r\n\xC3\x28\r\n"),
       TextEncoding::Utf8, 12, "UTF-8"},
      {"UTF-8 overlong slash", std::string("\xEF\xBB\xBF" "\xC0\xAF"), TextEncoding::Utf8, 3,
       "UTF-8"},
      {"UTF-8 encoded surrogate", std::string("\xEF\xBB\xBF" "ab\xED\xA0\x80"), TextEncoding::Utf8,
       5, "UTF-8"},
      {"UTF-8 beyond U+10FFFF", std::string("\xEF\xBB\xBF" "\xF4\x90\x80\x80"), TextEncoding::Utf8,
       3, "UTF-8"},
      {"UTF-16LE of odd length", std::string("\xFF\xFE" "0\0 \0" "1", 7), TextEncoding::Utf16LE, 6,
       "odd"},
      {"UTF-16BE of odd length", std::string("\xFE\xFF\0" "0\0", 5), TextEncoding::Utf16BE, 4,
       "odd"},
      {"UTF-16LE lone high surrogate", std::string("\xFF\xFE" "0\0\x00\xD8" "1\0", 8),
       TextEncoding::Utf16LE, 4, "surrogate"},
      {"UTF-16LE lone low surrogate", std::string("\xFF\xFE" "\x00\xDC" "0\0", 6),
       TextEncoding::Utf16LE, 2, "surrogate"},
      {"UTF-16LE high surrogate at the end", std::string("\xFF\xFE" "0\0\x3D\xD8", 6),
       TextEncoding::Utf16LE, 4, "surrogate"},
      {"UTF-16BE surrogates in the wrong order", std::string("\xFE\xFF\xDC\x00\xD8\x00", 6),
       TextEncoding::Utf16BE, 2, "surrogate"},
      // The host never writes a NUL: taken as the end of the text, it would
      // drop every record after it from the drawing.
      {"a NUL between two lines", "0 0 1 0\r\n\0" "0 0 2 0\r\n0 0 3 0\r\n"s, TextEncoding::Ansi,
       9, "NUL"},
      {"a NUL unit in UTF-16", "\xFF\xFE" "1\0 \0" "2\0 \0" "3\0 \0" "4\0\0\0" "5\0"s,
       TextEncoding::Utf16LE, 16, "NUL"},
      {"a NUL inside a text record", "ch 0 0 1 0 \"ab\0cd\r\n0 0 1 0\r\n"s, TextEncoding::Ansi, 14,
       "NUL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TJGdata jg;
    EXPECT_FALSE(Load(jg, c.bytes));
    EXPECT_EQ(jg.LastLoad.status, LoadResult::DecodeFailed);
    EXPECT_EQ(jg.LastLoad.encoding, c.encoding);
    EXPECT_EQ(jg.LastLoad.errorOffset, c.offset);
    EXPECT_NE(jg.LastLoad.reason.find(c.reason), std::string::npos) << jg.LastLoad.reason;
    EXPECT_NE(jg.LastLoad.reason.find(std::to_string(c.offset)), std::string::npos)
        << jg.LastLoad.reason;
    // All or nothing: not even the lines before the bad byte are held.
    EXPECT_EQ(jg.EntN, 0);
    EXPECT_EQ(jg.EntLineN, 0);
    EXPECT_FALSE(jg.MojiCode);
  }
}

// --- Files that read, and what their answers carry -----------------------------

struct Readable {
  const char* name;
  std::function<std::string()> bytes;
  int32_t held;     // entities in the index after reading
  int32_t answered; // entities in the answer
  std::function<void(const TJGdata& jg, const TJGdata& back)> check;
};

void NoCheck(const TJGdata&, const TJGdata&) {}

TEST_F(Hostile, ReadableHostileFilesAnswerEveryEntityNoRuleDrops) {
  const Readable cases[] = {
      {"50 MB of text in one text record is held and answered whole",
       [] { return "lc3\r\nch 0 0 1 0 \"" + std::string(50u << 20, 'a') + "\r\n0 0 1 1\r\n"; }, 2, 2,
       [](const TJGdata& jg, const TJGdata& back) {
         EXPECT_EQ(jg.EntText[0].st.size(), size_t(50) << 20);
         EXPECT_EQ(back.EntText[0].st.size(), size_t(50) << 20);
         EXPECT_EQ(back.EntLineN, 1);
       }},
      {"a 50 MB number reads as 0",
       [] { return "0 0 2 " + std::string(50u << 20, '7') + "\r\n"; }, 1, 1,
       [](const TJGdata& jg, const TJGdata&) {
         EXPECT_EQ(jg.EntLine[0].x2, 2.0);
         EXPECT_EQ(jg.EntLine[0].y2, 0.0);
       }},
      {"a 50 MB line of blanks is ignored",
       [] { return std::string(50u << 20, ' ') + "\r\nci 0 0 5\r\n"; }, 1, 1, NoCheck},
      {"100,000 fields: a bare line record of that many numbers is not a line",
       [] { return "0 0 1 0" + Repeat(" 0", 100000 - 4) + "\r\n"; }, 0, 0, NoCheck},
      {"100,000 fields: the header and the arc take what they need",
       [] {
         return "hs" + Repeat(" 2", 100000) + "\r\nci 0 0 5 0 90 1 0" + Repeat(" 9", 100000) +
                "\r\n";
       },
       1, 1,
       [](const TJGdata& jg, const TJGdata&) {
         for (double s : jg.LGrpScale) EXPECT_EQ(s, 2.0);
         ASSERT_EQ(jg.EntArcN, 1);
         EXPECT_EQ(jg.EntArc[0].ea, 90.0);
       }},
      {"100,000 fields: a layer-group name keeps the fields a line holds",
       [] { return "lg1\r\nlgn" + Repeat(" w", 100000) + "\r\n0 0 1 0\r\n"; }, 1, 1,
       [](const TJGdata& jg, const TJGdata&) {
         // Field 0 "lgn" and at most 399 words after it.
         const std::u16string& name = jg.LGrpName[1];
         EXPECT_LE(name.size(), size_t(2 * 399));
         EXPECT_EQ(name.substr(0, 4), u" w w");
       }},
      {"10,000 hrgb values fill the 356 of the table and nothing beyond",
       [] {
         std::string s = "hrgb";
         for (int k = 1; k <= 10000; ++k) s += " " + std::to_string(k);
         return s + "\r\n0 0 1 0\r\n";
       },
       1, 1,
       [](const TJGdata& jg, const TJGdata&) {
         EXPECT_EQ(jg.RGB.size(), size_t(357));
         EXPECT_EQ(jg.RGB[1], 1);
         EXPECT_EQ(jg.RGB[356], 356);
         EXPECT_EQ(jg.ZumenXsize, 1189.0);  // the value after RGB is untouched
       }},
      {"numbers beyond the Double range read as 0",
       [] { return std::string("1e999 -1e999 5 1e-99999\r\nci 1e999 2 3\r\n"); }, 2, 2,
       [](const TJGdata& jg, const TJGdata& back) {
         EXPECT_EQ(jg.EntLine[0].x1, 0.0);
         EXPECT_EQ(jg.EntLine[0].y1, 0.0);
         EXPECT_EQ(jg.EntLine[0].x2, 5.0);
         EXPECT_EQ(jg.EntLine[0].y2, 0.0);
         EXPECT_EQ(jg.EntCirc[0].cx, 0.0);
         EXPECT_EQ(back.EntCirc[0].cr, 3.0);
       }},
      {"integers beyond 32 bits read as 0, the limits themselves are kept",
       [] {
         return std::string(
             "lc$FFFFFFFFF\r\nci 0 0 1\r\nlc-2147483649\r\nci 0 0 2\r\nlc2147483647\r\nci 0 0 3\r\n"
             "lc-2147483648\r\nci 0 0 4\r\nlc$FFFFFFFF\r\nci 0 0 5\r\npt 0 0 1 0 -2147483649\r\n");
       },
       6, 6,
       [](const TJGdata& jg, const TJGdata& back) {
         const int32_t want[] = {0, 0, 2147483647, -2147483647 - 1, -1};
         for (int i = 0; i < 5; ++i) {
           EXPECT_EQ(jg.EntCirc[i].att.Col, want[i]) << i;
           EXPECT_EQ(back.EntCirc[i].att.Col, want[i]) << i;
         }
         EXPECT_EQ(jg.EntMark[0].cod, 0);
       }},
      {"layer digits that are not hexadecimal give layer group and layer 0",
       [] { return std::string("lgZ 3\r\nlyZ 4\r\n0 0 1 0\r\nlgF\r\nly-\r\n0 0 2 0\r\nlg\r\nly\r\n0 0 3 0\r\n"); },
       3, 3,
       [](const TJGdata& jg, const TJGdata&) {
         EXPECT_EQ(jg.EntLine[0].att.LGrp, 0);
         EXPECT_EQ(jg.EntLine[0].att.Lay, 0);
         EXPECT_EQ(jg.LGrpStat[0], 3);
         EXPECT_EQ(jg.LayStat[0], 4);
         EXPECT_EQ(jg.EntLine[1].att.LGrp, 15);
         EXPECT_EQ(jg.EntLine[1].att.Lay, 0);
         EXPECT_EQ(jg.EntLine[2].att.LGrp, 0);
       }},
      {"indicated points outside 1..99 are ignored",
       [] {
         return std::string("hp0 1 2\r\nhp100 1 2\r\nhp-1 1 2\r\nhp99999999999 1 2\r\nhp 1 2\r\n"
                            "hp99 7 8\r\nhhp100\r\n0 0 1 0\r\n");
       },
       1, 1,
       [](const TJGdata& jg, const TJGdata&) {
         EXPECT_EQ(jg.IPointN, 1);
         EXPECT_TRUE(jg.IPoints[99].flg);
         EXPECT_EQ(jg.IPoints[99].x, 7.0);
         EXPECT_FALSE(jg.IPoints[0].flg);
         EXPECT_EQ(jg.IPoints.size(), size_t(100));
         // "hhp" is not range-checked: the entity carries the number as given.
         EXPECT_EQ(jg.EntLine[0].att.IPNo, 100);
       }},
      {"msg without its cs: the dimension's line is dropped by rule, the rest answered",
       [] { return std::string("msg\r\n0 0 100 0\r\nci 0 0 5\r\n0 0 1 1\r\nmsg\r\n5 5 6 6\r\n"); },
       2, 2,
       [](const TJGdata& jg, const TJGdata&) {
         EXPECT_EQ(jg.EntLineN, 1);
         EXPECT_EQ(jg.EntCircN, 1);
         EXPECT_EQ(jg.EntDimN, 0);
       }},
      {"a text keyword other than cs after msg ends the dimension as a plain text",
       [] { return std::string("msg\r\n0 0 100 0\r\nch 0 0 1 0 \"100\r\n"); }, 1, 1,
       [](const TJGdata& jg, const TJGdata&) {
         EXPECT_EQ(jg.EntTextN, 1);
         EXPECT_EQ(jg.EntDimN, 0);
       }},
      {"pl without #: the run lasts to the next closing record",
       [] { return std::string("pl\r\n0 0 1 0\r\n1 0 1 1\r\nz1\r\n1 1 0 1\r\nlc2\r\n0 1 0 0\r\n"); },
       4, 4,
       [](const TJGdata& jg, const TJGdata&) {
         EXPECT_EQ(jg.EntLine[0].CrvNo, 1);
         EXPECT_EQ(jg.EntLine[2].CrvNo, 1);
         EXPECT_EQ(jg.EntLine[2].att.Attr, 1);
         EXPECT_EQ(jg.EntLine[3].CrvNo, 0);
       }},
      {"# and msg without their partners change nothing held",
       [] { return std::string("#\r\n#\r\nmsg\r\nmsg\r\n#\r\n0 0 1 0\r\ncs 0 0 1 0 \"x\r\n"); }, 2, 2,
       [](const TJGdata& jg, const TJGdata&) {
         EXPECT_EQ(jg.EntLineN, 1);
         EXPECT_EQ(jg.EntTextN, 1);
       }},
      {"blocks and degenerate entities are held but not answered",
       [] {
         return std::string("BL 1 2 name\r\n0 0 0 0\r\nci 0 0 0\r\nch 0 0 0 0 \"t\r\nch 0 0 1 0 \"  \r\n"
                            "sl 1 1 1 1\r\n0 0 1 0\r\n");
       },
       7, 1, NoCheck},
      {"field splitting: quotes, equal signs and tabs in odd places",
       [] {
         return std::string("ch\t0 0 1 0 \"a \"b\" = c\r\n\"0 0 1 0\r\n=0 0 1 0\r\nfile=\"x\" y\r\n"
                            "ch 0 0 1 0 x\"y z\r\n");
       },
       2, 2,
       [](const TJGdata& jg, const TJGdata& back) {
         EXPECT_EQ(jg.EntText[0].st, u"a \"b\" = c");
         EXPECT_EQ(back.EntText[0].st, u"a \"b\" = c");
         EXPECT_EQ(jg.EntText[1].st, u"xy z");
         EXPECT_EQ(jg.ZumenFile, u"\"x\" y");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TJGdata jg;
    ASSERT_TRUE(Load(jg, c.bytes())) << jg.LastLoad.reason;
    EXPECT_EQ(answer_check::IndexProblems(jg), "");
    EXPECT_EQ(jg.EntN, c.held);
    TJGdata back;
    EXPECT_EQ(Answer(jg, back), c.answered);
    c.check(jg, back);
  }
}

TEST_F(Hostile, MissingFileAndFolderAreNotRead) {
  TJGdata jg;
  EXPECT_FALSE(jg.OpenTempFile(Utf8ToU16((dir_ / "none" / "JWC_TEMP.TXT").string())));
  EXPECT_EQ(jg.LastLoad.status, LoadResult::NotFound);
  EXPECT_FALSE(jg.OpenTempFile(Utf8ToU16(dir_.string())));
  EXPECT_EQ(jg.LastLoad.status, LoadResult::NotFound);
  EXPECT_EQ(jg.EntN, 0);
}

// A UTF-16 file is answered in the ANSI code page, which replaces what it
// cannot hold with "?": a text the host wrote outside CP932 would come back
// changed, and "hd" has the host drop the original. The saver counts what it
// replaced; a caller that refuses such answers (RefuseReplacement, as the
// tool and line2solid do) leaves the host's bytes as they were.
TEST_F(Hostile, Utf16TextOutsideCp932IsNotChangedByTheAnswer) {
  const std::string host =
      "\xFF\xFE"
      "c\0h\0 \0" "0\0 \0" "0\0 \0" "1\0 \0" "0\0 \0" "\"\0" "\xDA\x7D\x40\xD8\x0B\xDC"
      "\r\0\n\0"s;
  const std::u16string file = Utf8ToU16((dir_ / "JWC_TEMP.TXT").string());
  auto saved = [&] {
    std::ifstream in(dir_ / "JWC_TEMP.TXT", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  for (const char* how : {"S_EntAll + SaveTempFile", "S_EntAllSave", "the programs' answer"}) {
    SCOPED_TRACE(how);
    TJGdata jg;
    ASSERT_TRUE(Load(jg, host));
    ASSERT_EQ(jg.EntText[0].st, u"\u7DDA\U0002000B");
    jg.RefuseReplacement = true;
    jg.S_Init();
    const std::string_view way = how;
    if (way == "the programs' answer") {
      EXPECT_FALSE(SaveConvertedAnswerFromLines(jg, file));  // "hd" first, as the others
    } else if (way == "S_EntAllSave") {
      jg.SendMem(u"hd");
      EXPECT_FALSE(jg.S_EntAllSave(file, -1, -1, -1, -1, -1, -1, -1, 0));
    } else {
      jg.SendMem(u"hd");
      jg.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
      EXPECT_FALSE(jg.SaveTempFile(file));
    }
    EXPECT_EQ(saved(), host) << "refused: the host's bytes stay";
    EXPECT_EQ(jg.LastSave.status(), SaveResult::Status::Refused);
    EXPECT_EQ(jg.LastSave.replaced, 1u);
    EXPECT_EQ(jg.LastSave.firstReplaced, U'\U0002000B');
    EXPECT_EQ(jg.LastSave.firstReplacedLine, 7u);  // hd, lg, ly, cc, cn, ch: the text's record
    EXPECT_NE(jg.LastSave.reason.find("U+2000B"), std::string::npos) << jg.LastSave.reason;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
        << "no temporary file stays behind";
  }
  // Without the refusal the library keeps its replacement, and says so.
  TJGdata jg;
  ASSERT_TRUE(Load(jg, host));
  jg.S_Init();
  jg.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
  ASSERT_TRUE(jg.SaveTempFile(file));
  EXPECT_EQ(jg.LastSave.replaced, 1u);
  EXPECT_NE(saved().find("\x90\xFC??"), std::string::npos);
}

// The check itself: an answer that lost an entity or moved one to another
// layer is caught.
TEST_F(Hostile, TheAnswerCheckNoticesALostOrChangedEntity) {
  TJGdata jg;
  ASSERT_TRUE(Load(jg, "lg2\r\nly3\r\n0 0 1 0\r\nci 0 0 5\r\n"));
  jg.S_Init();
  jg.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
  const std::string whole = jg.AnswerBytes();
  {
    TJGdata back;
    EXPECT_EQ(answer_check::AnswerProblems(jg, whole, answer_check::Replay::InOrder, back), "");
  }
  std::string lost = whole;
  lost.erase(lost.find("ci 0 0 5\r\n"), 10);
  {
    TJGdata back;
    EXPECT_NE(answer_check::AnswerProblems(jg, lost, answer_check::Replay::InOrder, back), "");
  }
  std::string moved = whole;
  moved.replace(moved.find("ly3"), 3, "ly4");
  {
    TJGdata back;
    EXPECT_NE(answer_check::AnswerProblems(jg, moved, answer_check::Replay::InOrder, back), "");
  }
}

}  // namespace
