// Reading whole exchange files: the bundled samples, the walk-through of one
// small file, encodings and line ends, files that cannot be read, very long
// lines and running out of memory half-way.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "exchange/JwwGaibu.h"
#include "platform/Platform.h"
#include "util/MyFunc.h"

// Allocation larger than this many bytes fail while it is not 0: lets a test
// run out of memory at a chosen array growth.
static std::atomic<size_t> gFailAbove{0};

void* operator new(std::size_t n) {
  const size_t limit = gFailAbove.load(std::memory_order_relaxed);
  if (limit != 0 && n > limit) throw std::bad_alloc();
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
// The pair is malloc and free underneath; the compiler cannot see that once
// it inlines them, so its mismatch warning does not apply here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

namespace fs = std::filesystem;

std::string Utf8(std::u16string_view s) { return U16ToUtf8(s); }

std::u16string SamplePath(const char* rel) {
  return Utf8ToU16(std::string(M428_SAMPLES_DIR) + "/" + rel);
}

using Idx = std::vector<std::pair<int32_t, int32_t>>;

Idx Index(const TJGdata& jg) {
  Idx v;
  for (int32_t i = 0; i < jg.EntN; ++i) v.emplace_back(jg.EntNo[i].yn, jg.EntNo[i].no);
  return v;
}

// A folder of its own for the files a test writes.
class ReadFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("m428_read_" + std::string(info->name()) + "_" +
            std::to_string(reinterpret_cast<uintptr_t>(this)));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    gFailAbove = 0;
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Writes bytes to a file of the folder and returns its path.
  std::u16string Write(const std::string& bytes, const char* name = "JWC_TEMP.TXT") {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p.u16string();
  }
  fs::path dir_;
};

// --- The bundled samples -----------------------------------------------------------

TEST(ReadSamples, MainSampleInCp932) {
  TJGdata jg;
  ASSERT_TRUE(jg.OpenTempFile(SamplePath("JWC_TEMP.TXT")));
  EXPECT_FALSE(jg.MojiCode);
  EXPECT_EQ(jg.LastLoad.encoding, TextEncoding::Ansi);

  // Header values.
  EXPECT_EQ(jg.ZumenFile, u"C:\\\u8A2D\u8A08\\\u56F3\u9762\\1\u968E \u5E73\u9762\u56F3");
  EXPECT_EQ(jg.Jikukaku, 0.0);
  const double scales[16] = {100, 100, 50, 50, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  for (size_t g = 0; g < 16; ++g) EXPECT_EQ(jg.LGrpScale[g], scales[g]) << g;
  EXPECT_EQ(jg.ZumenXsize, 841.0);
  EXPECT_EQ(jg.ZumenYsize, 594.0);
  const double mw[] = {2, 2.5, 3, 3.5, 4, 5, 6, 7, 8, 10};
  const double md[] = {0, 0, 0.5, 0.5, 0.5, 1, 1, 1, 1, 1};
  const int32_t mc[] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5};
  for (size_t k = 1; k <= 10; ++k) {
    EXPECT_EQ(jg.Mojisyu[k].mw, mw[k - 1]) << k;
    EXPECT_EQ(jg.Mojisyu[k].mh, mw[k - 1]) << k;
    EXPECT_EQ(jg.Mojisyu[k].md, md[k - 1]) << k;
    EXPECT_EQ(jg.Mojisyu[k].mc, mc[k - 1]) << k;
  }
  EXPECT_EQ(jg.AreaX1, -1000.0);
  EXPECT_EQ(jg.AreaY1, -2000.0);
  EXPECT_EQ(jg.AreaX2, 13000.0);
  EXPECT_EQ(jg.AreaY2, 9000.0);
  const int32_t rgb[] = {0, 255, 65280, 16776960, 16711680, 16711935, 65535, 8421504, 12632256};
  for (size_t k = 1; k <= 9; ++k) EXPECT_EQ(jg.RGB[k], rgb[k - 1]) << k;
  EXPECT_EQ(jg.RGB[10], 0);
  EXPECT_FALSE(jg.Zusun);

  // Current attributes: the first record of each kind.
  EXPECT_EQ(jg.CurLGrp, 0);
  EXPECT_EQ(jg.CurLay, 1);
  EXPECT_EQ(jg.CurCol, 2);
  EXPECT_EQ(jg.CurLtp, 1);
  EXPECT_EQ(jg.CurWid, 0);
  EXPECT_EQ(jg.CurMjs, 3);
  EXPECT_EQ(jg.CurFont, u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF");
  EXPECT_TRUE(jg.WidF);

  // Layer tables.
  EXPECT_EQ(jg.LGrpStat[0], 2);
  EXPECT_EQ(jg.LGrpStat[1], 1);
  EXPECT_EQ(jg.LGrpStat[2], 0);
  EXPECT_EQ(jg.LGrpName[0], u"1\u968E\u5E73\u9762\u56F3");
  EXPECT_EQ(jg.LGrpName[1], u"\u914D\u7F6E\u56F3");
  EXPECT_EQ(jg.LGrpName[2], u"\u8A73\u7D30\u56F3 A-1");
  const int32_t layStat[] = {2, 2, 1, 2, 0};
  for (size_t l = 0; l < 5; ++l) EXPECT_EQ(jg.LayStat[l], layStat[l]) << l;
  EXPECT_EQ(jg.LayStat[16], 1);
  EXPECT_EQ(jg.LayName[0], u"\u901A\u308A\u82AF");
  EXPECT_EQ(jg.LayName[1], u"\u58C1 \u5916\u5468");
  EXPECT_EQ(jg.LayName[4], u"\u6587\u5B57");
  EXPECT_EQ(jg.LayName[16], u"\u6577\u5730");

  // Indicated points.
  EXPECT_EQ(jg.IPointN, 2);
  EXPECT_TRUE(jg.IPoints[1].flg);
  EXPECT_EQ(jg.IPoints[1].sta, 0);
  EXPECT_TRUE(jg.IPoints[2].flg);
  EXPECT_EQ(jg.IPoints[2].x, 12000.0);
  EXPECT_EQ(jg.IPoints[2].y, 8000.0);
  EXPECT_EQ(jg.IPoints[2].sta, 2);

  // Entities, in file order.
  EXPECT_EQ(Index(jg), (Idx{{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {2, 0},
                            {3, 0}, {3, 1}, {4, 0}, {4, 1}, {7, 0}, {5, 0}, {6, 0}, {9, 0},
                            {10, 0}, {11, 0}, {10, 1}, {12, 0}, {13, 0}, {14, 0}, {15, 0},
                            {8, 0}}));
  ASSERT_EQ(jg.EntLineN, 7);
  const TJwwEntAttr axis{0, 0, 0, 1, 5, 0, 0};
  EXPECT_EQ(jg.EntLine[0].att, axis);
  EXPECT_EQ(jg.EntLine[1].x1, 12000.0);
  EXPECT_EQ(jg.EntLine[1].y1, -500.0);
  const TJwwEntAttr wall{0, 0, 1, 2, 1, 3, 0};
  for (int32_t i = 2; i <= 5; ++i) {
    EXPECT_EQ(jg.EntLine[i].att, wall) << i;
    EXPECT_EQ(jg.EntLine[i].CrvNo, 1) << i;
  }
  EXPECT_EQ(jg.EntLine[4].x1, 12000.0);
  EXPECT_EQ(jg.EntLine[4].y1, 8000.0);
  const TJwwEntAttr marked{1, 0, 1, 2, 1, 3, 1};
  EXPECT_EQ(jg.EntLine[6].att, marked);
  EXPECT_EQ(jg.EntLine[6].CrvNo, 0);

  EXPECT_EQ(jg.EntCirc[0].cr, 450.0);
  EXPECT_EQ(jg.EntCirc[0].att.Lay, 2);
  EXPECT_EQ(jg.EntCirc[0].att.Col, 3);
  EXPECT_EQ(jg.EntArc[1].ka, 30.0);
  EXPECT_EQ(jg.EntArc[1].he, 0.5);

  ASSERT_EQ(jg.EntTextN, 2);
  const TJwwEntText& t0 = jg.EntText[0];
  EXPECT_EQ(t0.st, u"\u5C45\u9593\u30FB\u98DF\u5802 LDK");
  EXPECT_EQ(t0.cn, 3);
  EXPECT_EQ(t0.mw, 3.0);
  EXPECT_EQ(t0.md, 0.5);
  EXPECT_EQ(t0.att.Col, 2);
  EXPECT_EQ(t0.fo, jg.CurFont);
  const TJwwEntText& t1 = jg.EntText[1];
  EXPECT_EQ(t1.no, 2);
  EXPECT_EQ(t1.cn, 0);
  EXPECT_EQ(t1.mw, 4.0);
  EXPECT_EQ(t1.att.Col, 5);
  EXPECT_EQ(t1.st, u"\u5BDD\u5BA4 \"6\u7573\"=\u7D0410\u33A1");

  ASSERT_EQ(jg.EntDimN, 1);
  const TJwwEntDim& d = jg.EntDim[0];
  EXPECT_EQ(d.lin.y1, -1000.0);
  EXPECT_EQ(d.lin.x2, 12000.0);
  EXPECT_EQ(d.lin.att.Lay, 3);
  EXPECT_EQ(d.lin.att.Col, 6);
  EXPECT_EQ(Utf8(d.txt.st), "12000");
  EXPECT_EQ(d.txt.cn, 3);
  EXPECT_EQ(d.txt.att.Col, 2);

  EXPECT_EQ(jg.EntPnt[0].att.Col, 4);
  EXPECT_EQ(jg.EntPnt[0].att.LGrp, 1);
  EXPECT_EQ(jg.EntMark[0].cod, 3);
  EXPECT_EQ(jg.EntSld2[0].Color, 33023);
  EXPECT_EQ(jg.EntSld2[0].att.Col, 10);
  EXPECT_EQ(jg.EntSld2[0].x2, 500.0);
  EXPECT_EQ(jg.EntSld3[1].x3, 100.0);
  EXPECT_EQ(jg.EntSld3[1].y3, 100.0);
  EXPECT_EQ(jg.EntSld4[0].y4, 100.0);
  EXPECT_EQ(jg.EntSldC[0].fl, 1);
  EXPECT_EQ(jg.EntSldE[0].ka, 30.0);
  EXPECT_EQ(jg.EntSldO[0].ri, 40.0);
  EXPECT_EQ(jg.EntSldG[0].sa, 1.5);
  EXPECT_EQ(jg.EntBlk[0].nam, u"\u62491");
  EXPECT_EQ(jg.EntBlk[0].att.Col, 2);
}

TEST(ReadSamples, Utf8SampleWithItsMark) {
  TJGdata jg;
  ASSERT_TRUE(jg.OpenTempFile(SamplePath("utf8/JWC_TEMP.TXT")));
  EXPECT_TRUE(jg.MojiCode);
  EXPECT_EQ(jg.ZumenFile, u"D:\\\u56F3\u9762\\\U00020BB7\u91CE\u90B8 \u914D\u7F6E");
  EXPECT_EQ(jg.Jikukaku, 30.0);
  EXPECT_TRUE(jg.Zusun);
  EXPECT_EQ(jg.ZumenXsize, 420.0);
  EXPECT_EQ(jg.LGrpScale[15], 200.0);
  EXPECT_EQ(jg.CurLGrp, 2);
  EXPECT_EQ(jg.CurLay, 10);
  EXPECT_EQ(jg.CurCol, 5);
  EXPECT_EQ(jg.CurLtp, 2);
  EXPECT_EQ(jg.CurWid, 1);
  EXPECT_EQ(jg.CurMjs, 0);
  EXPECT_EQ(jg.CurMjsW, 3.5);
  EXPECT_EQ(jg.CurMjsC, 2);
  EXPECT_EQ(Utf8(jg.CurFont), "MS-Mincho");
  EXPECT_EQ(jg.LayStat[42], 2);
  EXPECT_EQ(jg.LGrpName[2], u"\u5916\u69CB");
  EXPECT_EQ(jg.LayName[42], u"\u30D5\u30A7\u30F3\u30B9");

  EXPECT_EQ(Index(jg), (Idx{{11, 0}, {1, 0}, {1, 1}, {4, 0}, {2, 0}}));
  EXPECT_EQ(jg.EntSld4[0].Color, 255);
  const TJwwEntAttr sld{0, 2, 10, 10, 2, 1, 0};
  EXPECT_EQ(jg.EntSld4[0].att, sld);
  EXPECT_EQ(jg.EntLine[1].CrvNo, 1);
  EXPECT_EQ(jg.EntLine[1].att.Col, 5);
  const TJwwEntText& t = jg.EntText[0];
  EXPECT_EQ(t.no, 6);
  EXPECT_EQ(t.cc, 2);
  EXPECT_EQ(t.mw, 3.5);
  EXPECT_EQ(t.att.Col, 2);
  EXPECT_EQ(t.st, u"\U00020BB7\u91CE \u69D8\u90B8 \u2460");
  EXPECT_EQ(jg.EntCirc[0].att.Attr, 10);
  EXPECT_EQ(jg.EntCirc[0].att.IPNo, 5);
}

TEST(ReadSamples, SampleWithoutLines) {
  TJGdata jg;
  ASSERT_TRUE(jg.OpenTempFile(SamplePath("no_lines/JWC_TEMP.TXT")));
  EXPECT_EQ(jg.EntLineN, 0);
  EXPECT_EQ(Index(jg), (Idx{{2, 0}, {3, 0}, {4, 0}, {5, 0}}));
  EXPECT_EQ(jg.EntText[0].no, 1);
  EXPECT_EQ(jg.EntText[0].mw, 2.5);
  EXPECT_EQ(jg.EntText[0].st, u"\u5357\u5074\u7ACB\u9762");
  EXPECT_EQ(jg.CurFont, u"\uFF2D\uFF33 \u660E\u671D");
  EXPECT_EQ(jg.CurLGrp, 3);
}

// --- The walk-through of one small file ----------------------------------------------

TEST_F(ReadFiles, WalkThroughOfASmallFile) {
  TJGdata jg;
  ASSERT_TRUE(jg.OpenTempFile(Write("lg0\r\nly1\r\nlc2\r\nlt1\r\n0 0 100 0\r\nci 50 50 10\r\n")));
  EXPECT_EQ(jg.CurLGrp, 0);
  EXPECT_EQ(jg.CurLay, 1);
  EXPECT_EQ(jg.CurCol, 2);
  EXPECT_EQ(jg.CurLtp, 1);
  ASSERT_EQ(jg.EntLineN, 1);
  const TJwwEntAttr att{0, 0, 1, 2, 1, 0, 0};
  EXPECT_EQ(jg.EntLine[0].att, att);
  EXPECT_EQ(jg.EntLine[0].x1, 0.0);
  EXPECT_EQ(jg.EntLine[0].y1, 0.0);
  EXPECT_EQ(jg.EntLine[0].x2, 100.0);
  EXPECT_EQ(jg.EntLine[0].y2, 0.0);
  ASSERT_EQ(jg.EntCircN, 1);
  EXPECT_EQ(jg.EntCirc[0].cx, 50.0);
  EXPECT_EQ(jg.EntCirc[0].cy, 50.0);
  EXPECT_EQ(jg.EntCirc[0].cr, 10.0);
  EXPECT_EQ(Index(jg), (Idx{{1, 0}, {2, 0}}));
  EXPECT_FALSE(jg.MojiCode);
  EXPECT_FALSE(jg.WidF);
}

// --- Encodings and line ends ---------------------------------------------------------

// The same records in every encoding the loader knows.
TEST_F(ReadFiles, EveryEncodingReadsTheSameRecords) {
  const std::u16string text = u"lc3\r\nch 1 2 3 4 \"\u5E73\u9762\r\n0 0 1 1\r\n";
  std::string le = "\xFF\xFE", be = "\xFE\xFF";
  for (char16_t c : text) {
    le += static_cast<char>(c & 0xFF);
    le += static_cast<char>(c >> 8);
    be += static_cast<char>(c >> 8);
    be += static_cast<char>(c & 0xFF);
  }
  struct EncCase {
    const char* name;
    std::string bytes;
    bool moji;
  };
  const EncCase cases[] = {
      {"cp932", "lc3\r\nch 1 2 3 4 \"\x95\xBD\x96\xCA\r\n0 0 1 1\r\n", false},
      {"utf8", "\xEF\xBB\xBF" + U16ToUtf8(text), true},
      {"utf16le", le, false},
      {"utf16be", be, false},
  };
  for (const EncCase& c : cases) {
    SCOPED_TRACE(c.name);
    TJGdata jg;
    ASSERT_TRUE(jg.OpenTempFile(Write(c.bytes)));
    EXPECT_EQ(jg.MojiCode, c.moji);
    EXPECT_EQ(jg.CurCol, 3);
    ASSERT_EQ(jg.EntTextN, 1);
    EXPECT_EQ(jg.EntText[0].st, u"\u5E73\u9762");  // the mark is no part of the text
    EXPECT_EQ(jg.EntLineN, 1);
  }
}

TEST_F(ReadFiles, LineEndsOfEveryKind) {
  TJGdata jg;
  // CR LF, lone LF, lone CR, an empty line, and a last line without an end.
  ASSERT_TRUE(jg.OpenTempFile(Write("0 0 1 1\r\n0 0 2 2\n0 0 3 3\r\r\n0 0 4 4\n\n0 0 5 5")));
  ASSERT_EQ(jg.EntLineN, 5);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(jg.EntLine[i].x2, double(i + 1));
}

// Reading a whole file keeps the lengths of the block rule, whatever room
// the reader makes beforehand.
TEST_F(ReadFiles, ArrayLengthsFollowTheBlockRule) {
  std::string bytes = "ci 0 0 1\r\n";
  for (int i = 0; i < 1001; ++i) bytes += "0 0 1 1\r\n";
  TJGdata jg;
  ASSERT_TRUE(jg.OpenTempFile(Write(bytes)));
  EXPECT_EQ(jg.EntLineN, 1001);
  EXPECT_EQ(jg.EntLine.size(), 2000u);
  EXPECT_EQ(jg.EntN, 1002);
  EXPECT_EQ(jg.EntNo.size(), 2000u);
  EXPECT_EQ(jg.EntCirc.size(), 1000u);
  EXPECT_TRUE(jg.EntText.empty());
}

// A NUL in the middle of a file was read as the end of its text: the answer
// began with "hd" and held one circle and one solid, and the host dropped
// the second line, the second circle and the text from the drawing without
// a word. The file is refused instead, the NUL's offset named.
TEST_F(ReadFiles, NulInTheMiddleNoLongerDropsTheRestOfTheDrawing) {
  const char raw[] = "0 0 1 1\r\nci 0 0 5\r\n\0\r\n0 0 2 2\r\nci 9 9 9\r\nch 0 0 1 0 \"after\r\n";
  TJGdata jg;
  EXPECT_FALSE(jg.OpenTempFile(Write(std::string(raw, sizeof raw - 1))));
  EXPECT_EQ(jg.LastLoad.status, LoadResult::DecodeFailed);
  EXPECT_EQ(jg.LastLoad.cause, LoadResult::Cause::Nul);
  EXPECT_EQ(jg.LastLoad.errorOffset, 19u);
  EXPECT_NE(jg.LastLoad.reason.find("19"), std::string::npos) << jg.LastLoad.reason;
  EXPECT_EQ(jg.EntN, 0);
  EXPECT_EQ(jg.EntLineN, 0);
}

// --- Files that cannot be read: nothing at all is read -------------------------------

TEST_F(ReadFiles, FilesThatCannotBeReadLeaveTheContainerAsItWas) {
  struct BadCase {
    const char* name;
    std::string bytes;
    LoadResult::Status status;
  };
  const BadCase cases[] = {
      // Valid records before the bad bytes are not read either.
      {"cp932 bytes that do not decode", "0 0 1 1\r\nch 0 0 1 0 \"\x81\r\n", LoadResult::DecodeFailed},
      {"utf8 with its mark, invalid", "\xEF\xBB\xBF" "0 0 1 1\r\n\xC3\x28\r\n", LoadResult::DecodeFailed},
      {"utf16 of odd length", std::string("\xFF\xFE" "0\0 \0" "0\0 \0" "1\0 \0" "1\0\x0A", 17),
       LoadResult::DecodeFailed},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    TJGdata jg;
    EXPECT_FALSE(jg.OpenTempFile(Write(c.bytes)));
    EXPECT_EQ(jg.LastLoad.status, c.status);
    EXPECT_FALSE(jg.LastLoad.reason.empty());
    EXPECT_FALSE(jg.MojiCode);
    EXPECT_EQ(jg.EntN, 0);
    EXPECT_EQ(jg.EntLineN, 0);
  }
}

// A file read once, in pieces: a change between two of them, or a fault far
// into the file, leaves what the container held before, not a part of the
// file on top of it.
TEST_F(ReadFiles, AFileThatFailsFarIntoItLeavesTheContainerAsItWas) {
  std::string lines;
  while (lines.size() < (1u << 20)) lines += "10 10 20 20\r\n";
  const struct {
    const char* name;
    std::string bytes;
    bool appendAfterFirstPiece;
    LoadResult::Status status;
  } cases[] = {
      {"changed while it was read", lines, true, LoadResult::ReadFailed},
      {"bytes that do not decode at its end", lines + "ch 0 0 1 0 \"\x81\r\n", false,
       LoadResult::DecodeFailed},
      {"a NUL at its end", lines + std::string("\0\r\n", 3), false, LoadResult::DecodeFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = Write(c.bytes);
    TJGdata jg;
    jg.ParseTempLine(u"lc5");
    jg.ParseTempLine(u"ci 1 2 3");
    bool appended = false;
    SetReadHook([&](const std::u16string& read, size_t) {
      if (!c.appendAfterFirstPiece || appended || read != path) return;
      appended = true;
      std::ofstream(fs::path(path), std::ios::binary | std::ios::app) << "10 10 20 2";
    });
    const bool ok = jg.OpenTempFile(path);
    SetReadHook(nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(jg.LastLoad.status, c.status) << jg.LastLoad.reason;
    EXPECT_EQ(jg.EntN, 1);
    EXPECT_EQ(jg.EntLineN, 0);
    EXPECT_EQ(jg.EntCircN, 1);
    EXPECT_EQ(jg.EntCirc[0].att.Col, 5);
    EXPECT_EQ(jg.GetWState().Col, 5);
  }
}

// The loader leaves the bytes after a line's first double quote (where the
// texts stand) to the reader, which decodes them strictly where a record
// reads them and checks them where none does: either way a file whose
// bytes do not decode is refused, with the offset and reason of the whole
// text's decoding.
TEST_F(ReadFiles, BytesThatDoNotDecodeAfterAQuoteAreRefusedWhateverReadsThem) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"in a text", "0 0 1 1\r\nch 0 0 1 0 \"\x82\xA0\x81\x20\r\n0 0 2 2\r\n"},
      {"in a line no record reads", "0 0 1 1 \"\x82\xA0\x81\x20\r\n0 0 2 2\r\n"},
      {"in a name", "lgn A\"\xFF\r\n0 0 2 2\r\n"},
      {"after a quote inside a field", "ch 0 0 1 0 a\"b\x81\r\n"},
      {"after an equal sign and a quote", "file=C:\\x \"\x81\x7F\r\n"},
      {"a lead byte at the end of a text", "ch 0 0 1 0 \"ab\x82"},
      {"UTF-8 text", "\xEF\xBB\xBF" "ch 0 0 1 0 \"\xE3\x81\x82\xC3\x28\r\n"},
      {"UTF-8 line no record reads", "\xEF\xBB\xBF" "pt 1 \"\xE3\x81\r\n0 0 1 1\r\n"},
      // The first fault comes first, wherever the loader and the reader meet
      // theirs: one in a font's quoted name before a name the loader checks
      // (a fuzzer's find), one in a text before a NUL.
      {"a tail before a later fault", "\xEF\xBB\xBF" "cn\"$\x82l\r\nlgn\x8aK\r\n"},
      {"a tail before a NUL", std::string("ch 0 0 1 0 \"\x81\x20\0\r\n", 17)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = Write(c.bytes);
    std::u16string text;
    const LoadResult whole = LoadTextFile(path, text);
    ASSERT_EQ(whole.status, LoadResult::DecodeFailed);
    TJGdata jg;
    EXPECT_FALSE(jg.OpenTempFile(path));
    EXPECT_EQ(jg.LastLoad.status, LoadResult::DecodeFailed);
    EXPECT_EQ(jg.LastLoad.errorOffset, whole.errorOffset);
    EXPECT_EQ(jg.LastLoad.reason, whole.reason);
    EXPECT_EQ(jg.LastLoad.encoding, whole.encoding);
    EXPECT_EQ(jg.EntN, 0);
    TJGdata fromMemory;
    EXPECT_FALSE(fromMemory.OpenTempBytes(c.bytes));
    EXPECT_EQ(fromMemory.LastLoad.errorOffset, whole.errorOffset);
    EXPECT_EQ(fromMemory.EntN, 0);
  }
}

TEST_F(ReadFiles, MissingFileOrFolderReadsNothing) {
  for (const std::u16string& path :
       {(dir_ / "missing.txt").u16string(), dir_.u16string(), std::u16string()}) {
    SCOPED_TRACE(Utf8(path));
    TJGdata jg;
    EXPECT_FALSE(jg.OpenTempFile(path));
    EXPECT_EQ(jg.LastLoad.status, LoadResult::NotFound);
    EXPECT_FALSE(jg.MojiCode);
    EXPECT_EQ(jg.EntN, 0);
  }
}

TEST_F(ReadFiles, EmptyFilesHoldNothing) {
  for (const std::string& bytes :
       {std::string(), std::string("\xEF\xBB\xBF"), std::string("\r\n\r\n")}) {
    TJGdata jg;
    jg.OpenTempFile(Write(bytes));
    EXPECT_EQ(jg.EntN, 0);
    EXPECT_EQ(jg.CurCol, 1);
  }
}

// --- Very long lines ---------------------------------------------------------------

// A line of 50 MB, millions of fields, is read with its first 400; a text of
// 8 MB is held whole.
TEST_F(ReadFiles, VeryLongLines) {
  const size_t big = 50u << 20;
  const size_t longText = 8u << 20;
  std::string text = "lc4\r\nch 0 0 1 0 \"";
  text.append(longText, 'a');
  text += "\r\nlgn";
  text.reserve(text.size() + big + 16);
  while (text.size() < big) text += " 1";
  text += "\r\n0 0 9 9\r\n";

  TJGdata jg;
  ASSERT_TRUE(jg.OpenTempFile(Write(text)));
  ASSERT_EQ(jg.EntTextN, 1);
  EXPECT_EQ(jg.EntText[0].st.size(), longText);
  EXPECT_EQ(jg.EntText[0].st.back(), u'a');
  EXPECT_EQ(jg.LGrpName[0].size(), 399u * 2u);
  ASSERT_EQ(jg.EntLineN, 1);
  EXPECT_EQ(jg.EntLine[0].x2, 9.0);
  EXPECT_EQ(jg.EntN, 2);
}

// --- Running out of memory ------------------------------------------------------------

// The block growth from 1000 to 2000 lines needs 128 KB for the line array;
// with 64 KB at most, that record cannot be held.
TEST_F(ReadFiles, OutOfMemoryInOneRecordKeepsTheIndexSound) {
  TJGdata jg;
  for (int i = 0; i < 1000; ++i) jg.ParseTempLine(u"0 0 1 1");
  gFailAbove = 64 * 1024;
  jg.ParseTempLine(u"0 0 2 2");
  gFailAbove = 0;
  EXPECT_EQ(jg.EntN, 1000);
  EXPECT_EQ(jg.EntLineN, 1000);
  jg.ParseTempLine(u"0 0 3 3");
  ASSERT_EQ(jg.EntN, 1001);
  EXPECT_EQ(jg.EntNo[1000].yn, 1);
  EXPECT_EQ(jg.EntNo[1000].no, 1000);
  EXPECT_EQ(jg.EntLine[1000].x2, 3.0);
}

TEST_F(ReadFiles, OutOfMemoryWhileReadingAFileKeepsNothing) {
  std::string bytes = "\xEF\xBB\xBFlc3\r\n";
  for (int i = 0; i < 1500; ++i) bytes += "0 0 1 1\r\n";
  const std::u16string path = Write(bytes);
  {
    TJGdata warm;  // decoder tables and the like, made once before the limit
    ASSERT_TRUE(warm.OpenTempFile(path));
    ASSERT_EQ(warm.EntLineN, 1500);
  }
  TJGdata jg;
  gFailAbove = 64 * 1024;
  const bool ok = jg.OpenTempFile(path);
  gFailAbove = 0;
  EXPECT_FALSE(ok);
  EXPECT_EQ(jg.LastLoad.status, LoadResult::NoMemory);
  EXPECT_FALSE(jg.LastLoad.reason.empty());
  EXPECT_EQ(jg.EntN, 0);
  EXPECT_EQ(jg.EntLineN, 0);
  EXPECT_EQ(jg.CurCol, 1);
  EXPECT_FALSE(jg.MojiCode);
}

TEST_F(ReadFiles, OutOfMemoryHoldingLinesAsSolidsKeepsNothing) {
  std::string bytes = "lc3\r\n";
  for (int i = 0; i < 20000; ++i) bytes += "0 0 1 1\r\n";
  const std::u16string path = Write(bytes);
  TJGdata jg;
  jg.HoldLinesAsSolidsOnly();
  ASSERT_TRUE(jg.OpenTempBytes("0 0 5 5\r\n"));
  gFailAbove = 64 * 1024;
  const bool ok = jg.OpenTempFile(path);
  gFailAbove = 0;
  EXPECT_FALSE(ok);
  EXPECT_EQ(jg.LastLoad.status, LoadResult::NoMemory);
  EXPECT_EQ(jg.SolidLineCount(), 1);
  EXPECT_EQ(jg.EntN, 0);
  EXPECT_EQ(jg.CurCol, 1);
}

// Running out of memory while loading was told three ways: as a file too
// large (reading the bytes), as a byte at offset 0 that does not decode
// (decoding them) and as a failed read (holding the entities). Each is now
// the one status NoMemory, which the window and the C interface tell as
// such.
TEST_F(ReadFiles, OutOfMemoryWhileLoadingIsOneStatus) {
  // Large enough that every step wants more than the limit at once.
  std::string bytes = "\xEF\xBB\xBF";
  for (int i = 0; i < 20000; ++i) bytes += "0 0 1 1\r\n";
  const std::u16string path = Write(bytes);
  {
    TJGdata warm;  // decoder tables and the like, made once before the limit
    ASSERT_TRUE(warm.OpenTempFile(path));
  }
  struct Case {
    const char* step;
    std::function<LoadResult()> load;
  };
  const Case cases[] = {
      {"reading the bytes",
       [&] {
         std::u16string text;
         return LoadTextFile(path, text);
       }},
      {"decoding them",
       [&] {
         std::u16string text;
         return DecodeText(bytes, text);
       }},
      {"holding the entities",
       [&] {
         TJGdata jg;
         jg.OpenTempFile(path);
         return jg.LastLoad;
       }},
      {"holding the entities of bytes in memory",
       [&] {
         TJGdata jg;
         jg.OpenTempBytes(bytes);
         return jg.LastLoad;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    gFailAbove = 64 * 1024;
    const LoadResult r = c.load();
    gFailAbove = 0;
    EXPECT_EQ(r.status, LoadResult::NoMemory) << r.reason;
    EXPECT_EQ(r.errorOffset, 0u);
    EXPECT_FALSE(r.reason.empty());
  }
}

}  // namespace
