// The line-to-solid conversion: ConvertLinesToSolids on the container, the
// answer it gives record by record, and the paths that keep a whole drawing
// from being held twice: OpenTempFile reading the file in pieces holds what
// reading the whole text line by line holds, and SaveConvertedAnswer saves
// the very bytes of BuildAnswer followed by SaveTempFile, with the same
// Escape probes and the same outcome, on generated drawings of every kind
// (damaged indexes included).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "exchange/JwwGaibu.h"
#include "platform/Platform.h"
#include "util/MyFunc.h"

namespace {

namespace fs = std::filesystem;

class TempDir : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("m428-streamed-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::u16string Path(const std::string& name) const { return Utf8ToU16((dir_ / name).string()); }
  std::string Read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  bool Exists(const std::string& name) const { return fs::exists(dir_ / name); }
  fs::path dir_;
};

// Exchange-file lines of a drawing: every record kind, attribute changes,
// curve runs, dimensions, Japanese texts.
std::vector<std::u16string> DrawingLines(std::mt19937& rng, int entities) {
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto num = [&](int lo, int hi) {
    const double v = pick(lo, hi) + (pick(0, 3) == 0 ? pick(0, 99) / 100.0 : 0.0);
    return FltToStr(pick(0, 9) == 0 ? v / 7.0 : v);
  };
  auto nums = [&](int n) {
    std::u16string s;
    for (int k = 0; k < n; ++k) s += u" " + num(-500, 500);
    return s;
  };
  const std::u16string words[] = {u"\u901A\u308A\u82AF", u"\u58C1", u"ab c", u"\uFF71\uFF72", u"1.5m"};
  std::vector<std::u16string> out = {u"hs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1", u"lg0", u"ly0", u"lc2", u"lt1",
                                     u"lw0", u"cn3", u"cc0", u"pn1"};
  if (pick(0, 1)) out.push_back(u"bz");
  for (int made = 0; made < entities;) {
    if (pick(0, 12) == 0) {
      const std::u16string rec[] = {u"lg" + FltToStr(pick(0, 15)), u"ly" + FltToStr(pick(0, 15)),
                                    u"lc" + FltToStr(pick(1, 9)),  u"lt" + FltToStr(pick(1, 9)),
                                    u"lw" + FltToStr(pick(0, 3)),  u"cn" + FltToStr(pick(0, 10)),
                                    u"cn0 2 2 0 " + FltToStr(pick(1, 9)), u"cc" + FltToStr(pick(0, 8)),
                                    u"pn" + FltToStr(pick(1, 9)),  u"lc10 " + FltToStr(pick(0, 99999)),
                                    u"z" + FltToStr(pick(1, 5)),   u"hhp1"};
      out.push_back(rec[pick(0, 11)]);
    }
    const int kind = pick(0, 19);
    ++made;
    if (kind < 8) {
      out.push_back(num(-500, 500) + nums(3));
    } else if (kind < 10) {
      const int k = pick(2, 6);
      out.push_back(u"pl");
      for (int i = 0; i < k; ++i) out.push_back(num(-500, 500) + nums(3));
      out.push_back(u"#");
      made += k - 1;
    } else if (kind == 10) {
      out.push_back(u"ci" + nums(3));
    } else if (kind == 11) {
      out.push_back(u"ci" + nums(4) + u" 1 0");
    } else if (kind == 12) {
      out.push_back(u"ch" + nums(2) + u" 1 0 \"" + words[pick(0, 4)]);
    } else if (kind == 13) {
      out.push_back(u"msg");
      out.push_back(u"0 0 " + num(1, 900) + u" 0");
      out.push_back(u"cs" + nums(2) + u" 1 0 \"" + words[pick(0, 4)]);
    } else if (kind == 14) {
      out.push_back(u"pt" + nums(2));
    } else if (kind == 15) {
      out.push_back(u"pt" + nums(2) + u" 1 30 " + FltToStr(pick(-3, 9)));
    } else if (kind == 16) {
      out.push_back(u"sl" + nums(2 * pick(2, 4)));
    } else if (kind == 17) {
      const char16_t* kw[] = {u"sc", u"se", u"so", u"sg"};
      out.push_back(std::u16string(kw[pick(0, 3)]) + u" 1 2 30 1 0 0 3.14 " + FltToStr(pick(0, 1) * 5));
    } else if (kind == 18) {
      out.push_back(u"BL" + nums(2) + u" " + words[pick(0, 4)]);
    } else {
      out.push_back(u"0 0 0 0");  // zero length: dropped when written
    }
  }
  return out;
}

// The bytes of lines as the host writes them.
std::string FileBytes(const std::vector<std::u16string>& lines, bool utf8) {
  return EncodeLines(lines, lines.size(), utf8 ? SaveEncoding::Utf8Bom : SaveEncoding::Ansi);
}

// What a container holds, as far as an answer shows it, plus its counts.
std::string Summary(TJGdata& jg) {
  std::string s = std::to_string(jg.EntN) + "/" + std::to_string(jg.EntLineN) + "/" +
                  std::to_string(jg.EntTextN) + "/" + std::to_string(jg.EntDimN) + "/" +
                  std::to_string(jg.MojiCode) + "/" + std::to_string(jg.Zusun) + "\n";
  for (int32_t i = 0; i < jg.EntN; ++i) {
    const TJwwEntNo e = jg.EntNo[static_cast<size_t>(i)];
    s += std::to_string(e.yn) + ":" + std::to_string(e.no) + " ";
  }
  jg.S_Init();
  jg.S_EntAllp(-1, -1, -1, -1, -1, -1, -1, 0);
  return s + jg.AnswerBytes();
}

TEST_F(TempDir, ReadingInPiecesHoldsWhatTheWholeTextHolds) {
  std::mt19937 rng(428);
  for (const bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "CP932");
    // Far more than one piece of the reader.
    const std::string bytes = FileBytes(DrawingLines(rng, 30000), utf8);
    ASSERT_GT(bytes.size(), size_t(3) << 17);
    Write("JWC_TEMP.TXT", bytes);

    TJGdata got;
    ASSERT_TRUE(got.OpenTempFile(Path("JWC_TEMP.TXT")));

    TJGdata want;
    std::u16string text;
    ASSERT_TRUE(DecodeText(bytes, text));
    ForEachLine(text, [&want](std::u16string_view line) { want.ParseTempLine(line); });
    want.MojiCode = utf8;

    EXPECT_EQ(got.LastLoad.bytes, bytes.size());
    const std::string wanted = Summary(want);  // Summary writes the answer: once only
    EXPECT_EQ(Summary(got), wanted);

    // The same bytes from memory (line2solid reading a pipe).
    TJGdata fromMemory;
    ASSERT_TRUE(fromMemory.OpenTempBytes(bytes));
    EXPECT_EQ(fromMemory.LastLoad.bytes, bytes.size());
    EXPECT_EQ(fromMemory.LastLoad.encoding, got.LastLoad.encoding);
    EXPECT_EQ(Summary(fromMemory), wanted);
  }
}

TEST(OpenTempBytes, RefusesWhatOpenTempFileRefusesAndKeepsNothing) {
  TJGdata jg;
  ASSERT_TRUE(jg.OpenTempBytes("0 0 1 1\r\n"));
  EXPECT_EQ(jg.EntLineN, 1);
  // A second file that does not decode: refused, the container unchanged.
  EXPECT_FALSE(jg.OpenTempBytes("0 0 2 2\r\n\x81\x20\r\n"));
  EXPECT_EQ(jg.LastLoad.status, LoadResult::DecodeFailed);
  EXPECT_EQ(jg.LastLoad.errorOffset, 9u);
  EXPECT_EQ(jg.EntLineN, 1);
  ASSERT_TRUE(jg.OpenTempBytes("\xEF\xBB\xBF" "0 0 1 1\r\n"));
  EXPECT_TRUE(jg.MojiCode);
}

// Whether every index entry names a held entity or is removed, as a file
// read gives it.
bool SoundIndex(const TJGdata& jg) {
  for (int32_t i = 0; i < jg.EntN; ++i) {
    const TJwwEntNo e = jg.EntNo[static_cast<size_t>(i)];
    if (e.yn == ekRemoved) continue;
    if (e.yn < ekLine || e.yn > ekSolidG || e.no < 0 || e.no >= jg.HeldCount(e.yn)) return false;
  }
  return true;
}

// A held drawing with some damage a program may do to the public arrays:
// index entries past the held solids, counts below the arrays' lengths,
// kinds that do not exist, removed entries.
TJGdata Drawing(std::mt19937& rng, int entities, bool utf8) {
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  TJGdata jg;
  for (const auto& line : DrawingLines(rng, entities)) jg.ParseTempLine(line);
  jg.MojiCode = utf8;
  if (pick(0, 2) == 0) {
    // Texts whose units would break a line of the file.
    for (int32_t k = 0; k < jg.EntTextN; k += 3) jg.EntText[static_cast<size_t>(k)].st += u"\r\nlg1";
  }
  if (pick(0, 2) == 0 && jg.EntN > 0) {
    jg.SetEntNo(ekSolid2, jg.EntSld2N + pick(0, 3));  // meets a solid made from a line
    jg.SetEntNo(ekSolid2, -1);
    jg.SetEntNo(pick(0, 1) ? 16 : -3, 0);
    jg.EntNo[static_cast<size_t>(pick(0, jg.EntN - 1))].yn = ekRemoved;
    if (jg.EntSld2N > 0 && pick(0, 1)) --jg.EntSld2N;
  }
  jg.S_Init();
  return jg;
}

int g_probes = 0;
int g_escAt = 0;
bool CountingProbe() { return g_escAt > 0 && ++g_probes >= g_escAt; }

TEST_F(TempDir, StreamedAnswerIsTheAnswerOfBuildAnswerAndSaveTempFile) {
  std::mt19937 rng(1428);
  for (int round = 0; round < 160; ++round) {
    const int n = round % 40 == 0 ? 12000 : std::uniform_int_distribution<int>(0, 400)(rng);
    const bool utf8 = round % 3 == 1;
    const int escAt = round % 5 == 0 ? std::uniform_int_distribution<int>(1, 8)(rng) : 0;
    SCOPED_TRACE(testing::Message() << "round " << round << " entities " << n << " esc " << escAt);
    const TJGdata base = Drawing(rng, n, utf8);
    Write("want.txt", "host's bytes");
    Write("got.txt", "host's bytes");

    TJGdata want = base;
    g_probes = 0;
    g_escAt = escAt;
    SetEscProbe(&CountingProbe);
    const bool built = BuildAnswer(want);
    const bool wantOk = want.SaveTempFile(Path("want.txt"));
    const int wantProbes = g_probes;

    TJGdata got = base;
    g_probes = 0;
    const bool gotOk = SaveConvertedAnswer(got, Path("got.txt"));
    const int gotProbes = g_probes;

    // The programs' way: the lines written as their solids, unconverted.
    Write("lines.txt", "host's bytes");
    TJGdata lines = base;
    g_probes = 0;
    const bool linesOk = SaveConvertedAnswerFromLines(lines, Path("lines.txt"));
    const int linesProbes = g_probes;
    TJGdata bytes = base;
    g_probes = 0;
    bytes.SendMem(u"hd");
    std::string inMemory;
    const bool bytesOk = bytes.SaveLinesAsSolidsToBytes(inMemory);
    SetEscProbe(nullptr);
    // The same answer, probes and counts, on a container as a file gives it;
    // an index a program damaged may meet the conversion's new solids.
    if (SoundIndex(base)) {
      EXPECT_EQ(linesOk, wantOk);
      EXPECT_EQ(linesProbes, wantProbes);
      EXPECT_EQ(Read("lines.txt"), Read("want.txt"));
      EXPECT_EQ(lines.Replayed, want.Replayed);
      EXPECT_EQ(bytesOk, built && wantOk);
      if (bytesOk) {
        EXPECT_EQ(inMemory, Read("want.txt"));
      }
    }
    EXPECT_EQ(lines.EntLineN, base.EntLineN) << "the held lines stay";

    EXPECT_EQ(built, escAt == 0 || wantProbes < escAt);
    EXPECT_EQ(gotOk, wantOk);
    EXPECT_EQ(got.LastSave.ok, want.LastSave.ok);
    EXPECT_EQ(gotProbes, wantProbes);
    ASSERT_EQ(Read("got.txt"), Read("want.txt"));
    // Both replays count alike; a complete answer holds exactly the
    // entities counted as written, and every held entity is counted once,
    // written or not.
    EXPECT_EQ(got.Replayed, want.Replayed);
    if (built && wantOk) {
      TJGdata back;
      ASSERT_TRUE(back.OpenTempFile(Path("want.txt")));
      EXPECT_EQ(back.EntN, want.Replayed.written);
      int32_t held = 0;
      for (int32_t i = 0; i < want.EntN; ++i) held += want.EntNo[static_cast<size_t>(i)].yn != 0;
      EXPECT_EQ(want.Replayed.written + want.Replayed.NotWritten(), held);
      EXPECT_EQ(got.t_MemN, 0) << "the streamed save leaves nothing of its answer behind";
    }
  }
}

// line2solid's reading: the lines held only as the solids they become give
// the answer, counts and outcome of the lines held in EntLine, whatever the
// attributes do from line to line.
TEST_F(TempDir, LinesHeldOnlyAsSolidsGiveTheAnswerOfTheHeldLines) {
  std::mt19937 rng(2428);
  for (int round = 0; round < 24; ++round) {
    const int n = round == 0 ? 0 : round % 8 == 1 ? 30000 : std::uniform_int_distribution<int>(1, 600)(rng);
    const bool utf8 = round % 2 == 1;
    SCOPED_TRACE(testing::Message() << "round " << round << " entities " << n);
    const std::string bytes = FileBytes(DrawingLines(rng, n), utf8);
    const auto answer = [](TJGdata& jg, std::string& out) {
      jg.S_Init();
      jg.RefuseReplacement = true;
      jg.SendMem(u"hd");
      return jg.SaveLinesAsSolidsToBytes(out);
    };
    TJGdata want;
    ASSERT_TRUE(want.OpenTempBytes(bytes));
    std::string wanted;
    const bool wantOk = answer(want, wanted);

    TJGdata got;
    got.HoldLinesAsSolidsOnly();
    ASSERT_TRUE(got.OpenTempBytes(bytes));
    EXPECT_EQ(got.EntLineN, 0);
    EXPECT_EQ(got.SolidLineCount(), want.EntLineN);
    EXPECT_EQ(got.EntN + got.SolidLineCount(), want.EntN);
    EXPECT_EQ(got.HeldCount(ekCircle), want.HeldCount(ekCircle));
    std::string answered;
    EXPECT_EQ(answer(got, answered), wantOk);
    EXPECT_EQ(answered, wanted);
    EXPECT_EQ(got.Replayed, want.Replayed);

    if (round % 8 == 1) {  // the programs' save, to a file
      TJGdata file;
      file.HoldLinesAsSolidsOnly();
      Write("JWC_TEMP.TXT", bytes);
      ASSERT_TRUE(file.OpenTempFile(Path("JWC_TEMP.TXT")));
      file.S_Init();
      EXPECT_TRUE(SaveConvertedAnswerFromLines(file, Path("JWC_TEMP.TXT")));
      EXPECT_EQ(Read("JWC_TEMP.TXT"), wanted);
    }
  }
}

// A library caller that holds its lines only as solids and then replays
// them as any tool does must not lose them: every replay writes them as the
// solids they became, as after the library's own conversion.
TEST(HoldLinesAsSolidsOnly, EveryReplayWritesTheLinesAsTheirSolids) {
  std::mt19937 rng(428);
  const std::string bytes = FileBytes(DrawingLines(rng, 500), false);
  struct Replay {
    const char* name;
    void (*run)(TJGdata&);
  };
  const Replay replays[] = {
      {"S_EntAll", [](TJGdata& jg) { jg.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0); }},
      {"S_EntAllp", [](TJGdata& jg) { jg.S_EntAllp(-1, -1, -1, -1, -1, -1, -1, 0); }},
  };
  for (const Replay& r : replays) {
    SCOPED_TRACE(r.name);
    TJGdata want;
    ASSERT_TRUE(want.OpenTempBytes(bytes));
    ConvertLinesToSolids(want);
    want.S_Init();
    r.run(want);
    TJGdata got;
    got.HoldLinesAsSolidsOnly();
    ASSERT_TRUE(got.OpenTempBytes(bytes));
    ASSERT_GT(got.SolidLineCount(), 0);
    got.S_Init();
    r.run(got);
    EXPECT_EQ(std::vector<std::u16string>(got.t_Mem.begin(), got.t_Mem.begin() + got.t_MemN),
              std::vector<std::u16string>(want.t_Mem.begin(), want.t_Mem.begin() + want.t_MemN));
    EXPECT_EQ(got.Replayed, want.Replayed);
  }
  TJGdata want;
  ASSERT_TRUE(want.OpenTempBytes(bytes));
  ConvertLinesToSolids(want);
  TJGdata got;
  got.HoldLinesAsSolidsOnly();
  ASSERT_TRUE(got.OpenTempBytes(bytes));
  EXPECT_EQ(got.CountReplay(), want.CountReplay());
}

TEST(HoldLinesAsSolidsOnly, AFileRefusedLeavesTheLinesHeldBefore) {
  TJGdata jg;
  jg.HoldLinesAsSolidsOnly();
  ASSERT_TRUE(jg.OpenTempBytes("lc3\r\n0 0 1 1\r\n"));
  ASSERT_EQ(jg.SolidLineCount(), 1);
  // Lines in other attributes, then bytes that do not decode.
  EXPECT_FALSE(jg.OpenTempBytes("lc4\r\n0 0 2 2\r\nlc5\r\n0 0 3 3\r\n\x81\x20\r\n"));
  EXPECT_EQ(jg.SolidLineCount(), 1);
  // The answer is the first file's alone.
  TJGdata first;
  ASSERT_TRUE(first.OpenTempBytes("lc3\r\n0 0 1 1\r\n"));
  std::string got, want;
  for (auto [c, out] : {std::pair{&jg, &got}, std::pair{&first, &want}}) {
    c->S_Init();
    c->SendMem(u"hd");
    ASSERT_TRUE(c->SaveLinesAsSolidsToBytes(*out));
  }
  EXPECT_EQ(got, want);
  EXPECT_NE(want.find("lc3\r\nsl 0 0 1 1\r\n"), std::string::npos) << want;
}

TEST_F(TempDir, StreamedAnswerFailsAsTheSaveFails) {
  std::mt19937 rng(7);
  // A missing folder: nothing is written, the reason names the file.
  TJGdata jg = Drawing(rng, 50, false);
  EXPECT_FALSE(SaveConvertedAnswer(jg, Path("no/folder/JWC_TEMP.TXT")));
  EXPECT_FALSE(jg.LastSave.ok);
  EXPECT_NE(jg.LastSave.reason.find("JWC_TEMP.TXT"), std::string::npos);

  // An answer already incomplete (a line was lost for lack of memory) is
  // refused: the exchange file keeps the host's bytes.
  Write("JWC_TEMP.TXT", "host's bytes");
  TJGdata lost = Drawing(rng, 50, false);
  lost.t_MemLost = true;
  EXPECT_FALSE(SaveConvertedAnswer(lost, Path("JWC_TEMP.TXT")));
  EXPECT_FALSE(lost.LastSave.reason.empty());
  EXPECT_EQ(Read("JWC_TEMP.TXT"), "host's bytes");

  // The programs' way fails alike.
  TJGdata fromLines = Drawing(rng, 50, false);
  EXPECT_FALSE(SaveConvertedAnswerFromLines(fromLines, Path("no/folder/JWC_TEMP.TXT")));
  EXPECT_NE(fromLines.LastSave.reason.find("JWC_TEMP.TXT"), std::string::npos);
  TJGdata lostLines = Drawing(rng, 50, false);
  lostLines.t_MemLost = true;
  EXPECT_FALSE(SaveConvertedAnswerFromLines(lostLines, Path("JWC_TEMP.TXT")));
  EXPECT_EQ(lostLines.LastSave.cause, SaveResult::Cause::NoMemory);
  EXPECT_EQ(Read("JWC_TEMP.TXT"), "host's bytes");
  std::string out = "left over";
  EXPECT_FALSE(lostLines.SaveLinesAsSolidsToBytes(out));
  EXPECT_TRUE(out.empty());
}

// --- the conversion on the container ---------------------------------------------

// Reads exchange-file lines into a fresh container, as OpenTempFile would.
void Feed(TJGdata& jg, std::initializer_list<const char16_t*> lines) {
  for (const char16_t* l : lines) jg.ParseTempLine(l);
}

TEST(ConvertLinesToSolids, SolidsKeepTheLinesPlacesAttributesAndEndPoints) {
  TJGdata jg;
  TJwwEntAttr a{7, 3, 4, 5, 6, 12, 9};  // IPNo LGrp Lay Col Ltp Wid Attr
  jg.A_Line(a, 1.5, -2.5, 3.25, 4.0);
  TJwwEntAttr b{0, 15, 15, 10, 2, 0, 16};
  jg.A_Line(b, 0, 0, 0, 1);

  ConvertLinesToSolids(jg);

  ASSERT_EQ(jg.EntSld2N, 2);
  const TJwwEntSld2& s = jg.EntSld2[0];
  EXPECT_EQ(s.att, (TJwwEntAttr{7, 3, 4, 5, 1, 12, 0}));
  EXPECT_EQ(s.Color, 0);
  EXPECT_EQ(s.x1, 1.5);
  EXPECT_EQ(s.y1, -2.5);
  EXPECT_EQ(s.x2, 3.25);
  EXPECT_EQ(s.y2, 4.0);
  EXPECT_EQ(jg.EntSld2[1].att, (TJwwEntAttr{0, 15, 15, 10, 1, 0, 0}));
  EXPECT_EQ(jg.EntSld2[1].Color, 0);
  EXPECT_EQ(jg.EntLineN, 0);
  EXPECT_TRUE(jg.EntLine.empty());
}

TEST(ConvertLinesToSolids, SolidsFollowEveryOtherEntityAndLinesAreRemoved) {
  // Line A, circle C, line B, solid D.
  TJGdata jg;
  Feed(jg, {u"0 0 10 0", u"ci 5 5 1", u"0 1 10 1", u"sl 0 0 3 3"});
  ASSERT_EQ(jg.EntN, 4);
  ASSERT_EQ(jg.EntSld2N, 1);

  ConvertLinesToSolids(jg);

  const std::vector<std::pair<int32_t, int32_t>> want = {
      {ekRemoved, 0}, {ekCircle, 0}, {ekRemoved, 1}, {ekSolid2, 0}, {ekSolid2, 1},
      {ekSolid2, 2}};
  ASSERT_EQ(jg.EntN, 6);
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(jg.EntNo[i].yn, want[i].first);
    EXPECT_EQ(jg.EntNo[i].no, want[i].second);
  }
  EXPECT_EQ(jg.EntSld2[1].y1, 0.0);  // from A
  EXPECT_EQ(jg.EntSld2[2].y1, 1.0);  // from B
}

TEST(ConvertLinesToSolids, LengthsAreExactlyTheFinalCounts) {
  TJGdata jg;
  for (int i = 0; i < 3; ++i) jg.A_Solid2(0, 0, 1, 1);
  for (int i = 0; i < 1500; ++i) jg.A_Line(i, 0, i, 1);
  ASSERT_EQ(jg.EntSld2.size(), 1000u);  // grown in blocks before

  ConvertLinesToSolids(jg);

  EXPECT_EQ(jg.EntSld2N, 1503);
  EXPECT_EQ(jg.EntSld2.size(), 1503u);
  EXPECT_EQ(jg.EntN, 3003);
  EXPECT_EQ(jg.EntNo.size(), 3003u);
  EXPECT_EQ(jg.EntSld2[1502].x1, 1499.0);

  // Adding after the conversion still grows within the block rule.
  jg.A_Solid2(0, 0, 2, 2);
  EXPECT_EQ(jg.EntSld2N, 1504);
  EXPECT_EQ(jg.EntSld2[1503].x2, 2.0);
}

TEST(ConvertLinesToSolids, NoLinesChangesNothingButTheLengths) {
  TJGdata jg;
  Feed(jg, {u"ci 0 0 1"});
  ConvertLinesToSolids(jg);
  EXPECT_EQ(jg.EntN, 1);
  EXPECT_EQ(jg.EntNo[0].yn, ekCircle);
  EXPECT_EQ(jg.EntSld2N, 0);
}

// The lines' memory is given back in steps while the solids are made: every
// solid of a drawing of several steps (and a part step) still has its line's
// values, the first and last of each step included.
TEST(ConvertLinesToSolids, EverySolidOfManyStepsHasItsLinesValues) {
  TJGdata jg;
  const int n = 3 * 16384 + 123;
  for (int i = 0; i < n; ++i) jg.A_Line(i, -i, i + 0.5, 1e6 - i);
  ConvertLinesToSolids(jg);
  ASSERT_EQ(jg.EntSld2N, n);
  int wrong = 0;
  for (int i = 0; i < n && wrong < 5; ++i) {
    const TJwwEntSld2& s = jg.EntSld2[static_cast<size_t>(i)];
    if (s.x1 != i || s.y1 != -i || s.x2 != i + 0.5 || s.y2 != 1e6 - i) {
      ++wrong;
      ADD_FAILURE() << "solid " << i << " is (" << s.x1 << ", " << s.y1 << ", " << s.x2 << ", "
                    << s.y2 << ")";
    }
  }
}

// --- the answer, record by record ---------------------------------------------------

std::vector<std::u16string> Answer(TJGdata& jg) {
  jg.S_Init();
  BuildAnswer(jg);
  return std::vector<std::u16string>(jg.t_Mem.begin(), jg.t_Mem.begin() + jg.t_MemN);
}

using Lines = std::vector<std::u16string>;

TEST(Answer, OtherEntitiesFirstThenTheSolidsInLineOrder) {
  TJGdata jg;
  Feed(jg, {u"lg0", u"ly0", u"lc1", u"lt1", u"0 0 10 0", u"ci 5 5 1", u"0 1 10 1",
            u"sl 0 0 3 3"});
  EXPECT_EQ(Answer(jg), (Lines{u"hd", u"lg0", u"ly0", u"lc1", u"lt1", u"ci 5 5 1",
                               u"sl 0 0 3 3", u"sl 0 0 10 0", u"sl 0 1 10 1"}));
}

TEST(Answer, AttributeBitsAndLineTypeOfALineAreNotWritten) {
  TJGdata jg;
  Feed(jg, {u"lg0", u"ly0", u"lc2", u"lt5", u"z1", u"0 0 1 1"});
  ASSERT_EQ(jg.EntLineN, 1);
  ASSERT_EQ(jg.EntLine[0].att.Ltp, 5);
  ASSERT_NE(jg.EntLine[0].att.Attr, 0);
  EXPECT_EQ(Answer(jg), (Lines{u"hd", u"lg0", u"ly0", u"lc2", u"sl 0 0 1 1"}));
}

TEST(Answer, ALineOfColourTenBecomesASolidOfSolidColourZero) {
  TJGdata jg;
  TJwwEntAttr a{0, 0, 0, 10, 1, 0, 0};
  jg.A_Line(a, 0, 0, 1, 1);
  EXPECT_EQ(Answer(jg), (Lines{u"hd", u"lg0", u"ly0", u"lc10 0", u"sl 0 0 1 1"}));
}

TEST(Answer, AZeroLengthLineGivesNoRecord) {
  TJGdata jg;
  Feed(jg, {u"lg0", u"ly0", u"lc1", u"0 0 0 0", u"1 1 2 2"});
  EXPECT_EQ(Answer(jg), (Lines{u"hd", u"lg0", u"ly0", u"lc1", u"sl 1 1 2 2"}));
  EXPECT_EQ(jg.EntSld2N, 2) << "the zero-length line is still held as a solid";
}

TEST(Answer, LinesOfACurveRunBecomeSeparateSolids) {
  TJGdata jg;
  Feed(jg, {u"lg0", u"ly0", u"lc1", u"pl", u"0 0 1 0", u"1 0 1 1", u"#"});
  ASSERT_EQ(jg.EntLineN, 2);
  EXPECT_EQ(Answer(jg), (Lines{u"hd", u"lg0", u"ly0", u"lc1", u"sl 0 0 1 0", u"sl 1 0 1 1"}));
}

TEST(Answer, LayerChangesAndTheReturnToTheCurrentLayer) {
  TJGdata jg;
  Feed(jg, {u"lg1", u"ly2", u"lc3", u"0 0 1 1", u"lg4", u"ly5", u"0 0 2 2"});
  EXPECT_EQ(Answer(jg), (Lines{u"hd", u"lg1", u"ly2", u"lc3", u"sl 0 0 1 1", u"lg4", u"ly5",
                               u"sl 0 0 2 2", u"lg1", u"ly2"}));
}

// --- the whole answer in memory ----------------------------------------------------

TEST(BuildAnswer, ReportsWhetherTheReplayWasAbandoned) {
  TJGdata jg;
  jg.ParseTempLine(u"0 0 1 1");
  jg.S_Init();
  EXPECT_TRUE(BuildAnswer(jg));

  TJGdata jg2;
  jg2.ParseTempLine(u"0 0 1 1");
  jg2.S_Init();
  SetEscProbe([] { return true; });
  EXPECT_FALSE(BuildAnswer(jg2));
  SetEscProbe(nullptr);
}

}  // namespace
