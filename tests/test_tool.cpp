// TForm1 driven through a test double of its window: the buttons, the close
// work, the answer's bytes, the status line and the window position file;
// and the conversion of lines into solids on the container itself.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "exchange/JwwGaibu.h"
#include "platform/Platform.h"
#include "tool/Unit1.h"
#include "util/MyFunc.h"
#include "tests/support/Files.h"

namespace fs = std::filesystem;

namespace {

using m428_test::ReadBytes;
using m428_test::WriteBytes;
struct TempDir : m428_test::TempDir {
  TempDir() : m428_test::TempDir("m428-tool") {}
};

std::u16string U16(const fs::path& p) { return Utf8ToU16(p.string()); }

// The window as the logic sees it: records what it is told, and closes by
// calling FormClose as a real window layer does.
class FakeView : public IFormView {
 public:
  struct Status {
    std::u16string text;
    int32_t memN;   // output lines at the moment the text was shown
    int32_t lineN;  // held lines at that moment
    std::string watched;  // the bytes of the watched file at that moment
  };

  TForm1* form = nullptr;
  int32_t left = 0, top = 0;
  int positionCalls = 0;
  std::u16string count;
  std::vector<Status> statuses;
  std::vector<std::u16string> messages;
  int closes = 0;
  std::function<void()> onPositionRead;  // runs when the logic asks for the position
  fs::path watch;  // a file whose bytes each status records (none when empty)

  void SetPosition(int32_t l, int32_t t) override {
    left = l;
    top = t;
    ++positionCalls;
  }
  int32_t Left() const override {
    if (onPositionRead) onPositionRead();
    return left;
  }
  int32_t Top() const override { return top; }
  void SetCountText(const std::u16string& text) override { count = text; }
  void SetStatusText(const std::u16string& text) override {
    const TJGdata* jg = form ? form->JG.get() : nullptr;
    statuses.push_back({text, jg ? jg->t_MemN : -1, jg ? jg->EntLineN : -1,
                        watch.empty() ? std::string() : ReadBytes(watch)});
  }
  void ShowMessage(const std::u16string& text) override { messages.push_back(text); }
  void CloseWindow() override {
    ++closes;
    form->FormClose();
  }
};

// The Overview's worked example: a line and a circle on layer group 0,
// layer 1, colour 2, line type 1, without a byte-order mark.
const std::string kWorkedExample =
    "lg0\r\nly1\r\nlc2\r\nlt1\r\n0 0 100 0\r\nci 50 50 10\r\n";
const std::string kWorkedAnswer =
    "hd\r\nlg0\r\nly1\r\nlc2\r\nlt1\r\nci 50 50 10\r\nsl 0 0 100 0\r\n";

// A tool in a folder of its own.
struct ToolFixture : ::testing::Test {
  TempDir dir;
  FakeView view;
  TForm1 form{view, U16(dir / "m428")};
  fs::path exchange = dir / "JWC_TEMP.TXT";
  fs::path dat = dir / "m428.dat";

  ToolFixture() { view.form = &form; }
  ~ToolFixture() override { SetEscProbe(nullptr); }
};

// --- start-up, buttons, close ------------------------------------------------

TEST_F(ToolFixture, FormShowDerivesTheFolderAndTheDatFileFromTheExecutable) {
  form.FormShow();
  EXPECT_EQ(form.ExeDir(), U16(dir / ""));  // with its trailing separator
  EXPECT_EQ(form.DatFile(), U16(dat));
  ASSERT_TRUE(form.JG);
  EXPECT_FALSE(form.OKflag());
  ASSERT_FALSE(view.statuses.empty());
  EXPECT_EQ(view.statuses.front().text, u"");
}

TEST_F(ToolFixture, CountShowsLinesOnlyNotOtherEntities) {
  WriteBytes(exchange,
             "0 0 1 0\r\nci 0 0 5\r\n1 1 2 2\r\nci 3 3 1\r\n5 5 6 6\r\n");
  form.FormShow();
  EXPECT_EQ(view.count, u"選択した線数\uFF1A3");
}

TEST_F(ToolFixture, OkConvertsWritesTheWorkedExampleAnswerAndThePosition) {
  WriteBytes(exchange, kWorkedExample);
  form.FormShow();
  EXPECT_EQ(view.count, u"選択した線数：1");
  view.left = 300;
  view.top = 400;

  form.Button1Click();

  EXPECT_EQ(view.closes, 1);
  EXPECT_TRUE(view.messages.empty());
  EXPECT_EQ(ReadBytes(exchange), kWorkedAnswer);
  EXPECT_EQ(ReadBytes(dat), "\xEF\xBB\xBF" "300\r\n400\r\n");
  EXPECT_FALSE(form.JG) << "the container is freed when the window closes";
}

TEST_F(ToolFixture, StatusTextsAppearEachBeforeItsStep) {
  WriteBytes(exchange, kWorkedExample);
  form.FormShow();
  view.watch = exchange;
  form.Button1Click();

  ASSERT_EQ(view.statuses.size(), 4u);
  EXPECT_EQ(view.statuses[0].text, u"");
  // "処理中です" before "hd" is appended.
  EXPECT_EQ(view.statuses[1].text, u"処理中です");
  EXPECT_EQ(view.statuses[1].memN, 0);
  // The converting text after "hd", before the lines are converted.
  EXPECT_EQ(view.statuses[2].text, u"線\u2192線ソリッド\u3000変更中です");
  EXPECT_EQ(view.statuses[2].memN, 1);
  EXPECT_EQ(view.statuses[2].lineN, 1);
  // The writing text before the replay that writes the file, and the lines
  // as solids with it: nothing but "hd" is made yet, and the file is the
  // host's. (The window ends once the answer is saved, so the lines are
  // written as their solids without being turned into held solids first.)
  EXPECT_EQ(view.statuses[3].text, u"ファイル生成中です");
  EXPECT_EQ(view.statuses[3].memN, 1);
  EXPECT_EQ(view.statuses[3].lineN, 1);
  for (size_t i = 1; i < view.statuses.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(view.statuses[i].watched, kWorkedExample);
  }
  EXPECT_EQ(ReadBytes(exchange), kWorkedAnswer);
}

// The answer goes to the file while the replay makes it: the output buffer
// never holds more than a batch of it (its records now go straight into
// the answer's bytes), however large the drawing, and the bytes are those
// of the answer made whole in memory.
TEST_F(ToolFixture, TheAnswerIsWrittenWhileItIsMadeNotHeldWhole) {
  std::string host = "lg0\r\nly1\r\n";
  for (int i = 0; i < 4000; ++i) {
    host += "lc" + std::to_string(1 + i % 3) + "\r\n";
    host += "ci " + std::to_string(i) + " 0 1\r\n";
    host += std::to_string(i) + " 1 " + std::to_string(i) + " 2\r\n";
  }
  WriteBytes(exchange, host);

  TJGdata whole;
  ASSERT_TRUE(whole.OpenTempFile(U16(exchange)));
  whole.S_Init();
  ASSERT_TRUE(BuildAnswer(whole));
  ASSERT_GT(whole.t_MemN, 15000);
  const std::string want = whole.AnswerBytes();

  form.FormShow();
  // The Escape probe runs inside the replay: it sees the buffer as the
  // replay leaves it.
  static TForm1* probed;
  static int32_t most;
  static int calls;
  probed = &form;
  most = 0;
  calls = 0;
  SetEscProbe([] {
    ++calls;
    if (probed->JG) most = std::max(most, probed->JG->t_MemN);
    return false;
  });
  form.Button1Click();

  EXPECT_EQ(ReadBytes(exchange), want);
  EXPECT_GT(calls, 100) << "the probe ran during the replay";
  EXPECT_LT(most, 2000) << "the buffer held the answer whole";
}

TEST_F(ToolFixture, PositionIsSavedAfterTheExchangeFile) {
  WriteBytes(exchange, kWorkedExample);
  form.FormShow();
  std::string exchangeWhenPositionRead;
  view.onPositionRead = [&] { exchangeWhenPositionRead = ReadBytes(exchange); };
  form.Button1Click();
  EXPECT_EQ(exchangeWhenPositionRead, kWorkedAnswer);
}

TEST_F(ToolFixture, CancelLeavesTheExchangeFileAndWritesNoPosition) {
  const std::string host = "\xEF\xBB\xBFlg3\r\n0 0 1 1\n2 2 3 3\r";
  WriteBytes(exchange, host);
  form.FormShow();
  EXPECT_EQ(view.count, u"選択した線数：2");

  form.Button2Click();

  EXPECT_EQ(view.closes, 1);
  EXPECT_EQ(ReadBytes(exchange), host);
  EXPECT_FALSE(fs::exists(dat));
  EXPECT_FALSE(form.JG);
  EXPECT_EQ(view.statuses.size(), 1u) << "no status text on the way out";
}

TEST_F(ToolFixture, CloseBoxWithoutOkWritesNothing) {
  WriteBytes(exchange, kWorkedExample);
  form.FormShow();
  form.FormClose();  // the window layer closing on its own
  EXPECT_EQ(ReadBytes(exchange), kWorkedExample);
  EXPECT_FALSE(fs::exists(dat));
  EXPECT_FALSE(form.JG);
}

TEST_F(ToolFixture, OkWithoutLinesShowsTheMessageAndWritesNothing) {
  WriteBytes(exchange, "ci 0 0 5\r\npt 1 1\r\n");
  form.FormShow();
  EXPECT_EQ(view.count, u"選択した線数：0");

  form.Button1Click();

  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0], u"線は選択されていませんので何もせず終了します");
  EXPECT_EQ(view.closes, 1);
  EXPECT_FALSE(form.OKflag());
  EXPECT_EQ(ReadBytes(exchange), "ci 0 0 5\r\npt 1 1\r\n");
  EXPECT_FALSE(fs::exists(dat));
}

TEST_F(ToolFixture, NoExchangeFileShowsZeroAndOkCreatesNothing) {
  form.FormShow();
  EXPECT_EQ(view.count, u"選択した線数：0");
  form.Button1Click();
  EXPECT_EQ(view.messages.size(), 1u);
  EXPECT_FALSE(fs::exists(exchange));
  EXPECT_FALSE(fs::exists(dat));
}

TEST_F(ToolFixture, UndecodableExchangeFileCountsNoLineAndIsLeftAlone) {
  // 0x81 0x20 is no CP932 character: the file is not read at all, so no
  // answer can drop what was not understood.
  const std::string host = "0 0 1 1\r\n\x81\x20\r\n2 2 3 3\r\n";
  WriteBytes(exchange, host);
  form.FormShow();
  EXPECT_EQ(view.count, u"選択した線数：0");
  form.Button1Click();
  EXPECT_EQ(ReadBytes(exchange), host);
  // OK says why, not that no line was selected: the file, the byte, what to do.
  ASSERT_EQ(view.messages.size(), 1u);
  const std::u16string& m = view.messages[0];
  EXPECT_NE(m.find(U16(exchange)), std::u16string::npos);
  EXPECT_NE(m.find(u"読み込めなかった"), std::u16string::npos);
  EXPECT_NE(m.find(u"10 バイト目"), std::u16string::npos);
  EXPECT_FALSE(fs::exists(dat));
}

// The window read the file twice and took a file changed in between; it is
// read once now, and a file that changes while it is read (here between
// two of its pieces) or holds a NUL is not read at all: the count shows 0,
// OK says why and the host's file stays as it is.
TEST_F(ToolFixture, AFileChangedWhileItIsReadOrHoldingANulIsLeftAloneAndOkSaysWhy) {
  std::string lines;
  while (lines.size() < (1u << 18)) lines += "10 10 20 20\r\n";
  const struct {
    const char* name;
    std::string bytes;
    bool change;
    std::u16string_view says;
  } cases[] = {
      {"changed", lines, true, u"書き換えられました"},
      {"a NUL", lines + std::string("\0\r\n0 0 1 1\r\n", 12), false, u"NUL文字"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(exchange, c.bytes);
    bool changed = false;
    SetReadHook([&](const std::u16string& path, size_t) {
      if (!c.change || changed || path != U16(exchange)) return;
      changed = true;
      std::ofstream(exchange, std::ios::binary | std::ios::app) << "10 10 20 2";
    });
    FakeView v;
    TForm1 f{v, U16(dir / "m428")};
    v.form = &f;
    f.FormShow();
    SetReadHook(nullptr);
    EXPECT_EQ(v.count, u"選択した線数：0");
    const std::string host = ReadBytes(exchange);
    f.Button1Click();
    EXPECT_EQ(ReadBytes(exchange), host);
    ASSERT_EQ(v.messages.size(), 1u);
    EXPECT_NE(v.messages[0].find(c.says), std::u16string::npos);
    EXPECT_NE(v.messages[0].find(U16(exchange)), std::u16string::npos);
  }
  EXPECT_FALSE(fs::exists(dat));
}

// A missing file, or a folder where the file should be, keeps the message
// that no line was selected; a file that is there but cannot be opened says
// so.
TEST_F(ToolFixture, OkNamesTheReasonOnlyForAFileThatIsThere) {
  struct Case {
    const char* name;
    std::function<void()> make;
    bool refused;
  };
  const Case cases[] = {
      {"missing", [] {}, false},
      {"folder", [&] { fs::create_directory(exchange); }, false},
#ifndef _WIN32
      {"no permission",
       [&] {
         WriteBytes(exchange, kWorkedExample);
         fs::permissions(exchange, fs::perms::none);
       },
       true},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove_all(exchange, ec);
    c.make();
#ifndef _WIN32
    if (c.refused && geteuid() == 0) continue;  // root reads it anyway
#endif
    FakeView v;
    TForm1 f{v, U16(exchange.parent_path() / "m428")};
    v.form = &f;
    f.FormShow();
    EXPECT_EQ(v.count, u"選択した線数：0");
    f.Button1Click();
    ASSERT_EQ(v.messages.size(), 1u);
    if (c.refused) {
      EXPECT_NE(v.messages[0].find(u"ファイルを開けません"), std::u16string::npos);
      EXPECT_NE(v.messages[0].find(U16(exchange)), std::u16string::npos);
    } else {
      EXPECT_EQ(v.messages[0], Texts::NoLines);
    }
    fs::permissions(exchange, fs::perms::owner_all, ec);
  }
  EXPECT_FALSE(fs::exists(dat));
}

// The answer never changes a text: a UTF-16 file is answered in CP932, which
// has no code for U+2000B, so the answer is not saved and the message names
// the character, its line and the file.
TEST_F(ToolFixture, ATextTheAnswerCannotHoldIsNotSavedAndTheMessageSaysWhy) {
  if (std::string(EncodingName(TextEncoding::Ansi)) != "CP932")
    GTEST_SKIP() << "the ANSI code page is not CP932";
  std::string host = "\xFF\xFE";
  for (char16_t c : std::u16string(u"ch 0 0 1 0 \"\u7DDA\U0002000B\r\n0 0 5 5\r\n")) {
    host += static_cast<char>(c & 0xFF);
    host += static_cast<char>(c >> 8);
  }
  WriteBytes(exchange, host);
  form.FormShow();
  EXPECT_EQ(view.count, u"選択した線数：1");
  form.Button1Click();
  EXPECT_EQ(ReadBytes(exchange), host) << "the host finds its own file, as after Cancel";
  ASSERT_EQ(view.messages.size(), 1u);
  const std::u16string& m = view.messages[0];
  EXPECT_NE(m.find(u"U+2000B"), std::u16string::npos);
  EXPECT_NE(m.find(u"CP932"), std::u16string::npos);
  EXPECT_NE(m.find(u"7 行目"), std::u16string::npos);
  EXPECT_NE(m.find(U16(exchange)), std::u16string::npos);
}

TEST_F(ToolFixture, ASecondCloseWritesNothingMore) {
  WriteBytes(exchange, kWorkedExample);
  form.FormShow();
  form.Button1Click();
  WriteBytes(exchange, "changed by the host\r\n");
  fs::remove(dat);
  form.FormClose();
  EXPECT_EQ(ReadBytes(exchange), "changed by the host\r\n");
  EXPECT_FALSE(fs::exists(dat));
}

// --- Escape during the write-back ---------------------------------------------

TEST_F(ToolFixture, EscapeHeldAtTheStartLeavesOnlyTheClosingLayerRecords) {
  WriteBytes(exchange, kWorkedExample);
  form.FormShow();
  SetEscProbe([] { return true; });
  view.left = 10;
  view.top = 20;

  form.Button1Click();

  // Neither "hd" nor any entity: the host keeps its drawing. The closing
  // records restate the current layer group 0 and layer 1.
  EXPECT_EQ(ReadBytes(exchange), "lg0\r\nly1\r\n");
  EXPECT_EQ(ReadBytes(dat), "\xEF\xBB\xBF" "10\r\n20\r\n") << "the position is saved as usual";
}

TEST_F(ToolFixture, EscapePressedDuringTheWalkAbandonsEverythingWrittenSoFar) {
  // 150 circles and a line, all on the current layer: the walk is probed
  // before entries 0 and 100; the key goes down after the first probe.
  std::string host = "lg0\r\nly1\r\n";
  for (int i = 0; i < 150; ++i) host += "ci " + std::to_string(i) + " 0 1\r\n";
  host += "0 0 5 5\r\n";
  WriteBytes(exchange, host);
  form.FormShow();
  static int probes;
  probes = 0;
  SetEscProbe([] { return ++probes > 1; });

  form.Button1Click();

  EXPECT_EQ(probes, 2);
  // Everything collected was dropped; layer group and layer were already
  // written with the current values, so nothing remains: "hq".
  EXPECT_EQ(ReadBytes(exchange), "hq\r\n");
}

// A line of the answer that could not be stored for lack of memory, midway
// through the replay that writes the file: what was written so far is
// dropped and the host finds its own file, and the user is told, as after
// any failed save.
TEST_F(ToolFixture, ALineLostForLackOfMemoryMidwayLeavesTheHostsFileAndSaysSo) {
  std::string host = "lg0\r\nly1\r\n";
  for (int i = 0; i < 3000; ++i) host += "ci " + std::to_string(i) + " 0 1\r\n";
  host += "0 0 5 5\r\n";
  WriteBytes(exchange, host);
  form.FormShow();
  static TForm1* probed;
  static int probes;
  probed = &form;
  probes = 0;
  // The probe runs every 100 entities of the replay: past the first batch
  // of the answer, the buffer loses a line.
  SetEscProbe([] {
    if (++probes == 25 && probed->JG) probed->JG->t_MemLost = true;
    return false;
  });

  form.Button1Click();

  EXPECT_GE(probes, 25);
  EXPECT_EQ(ReadBytes(exchange), host);
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_NE(view.messages[0].find(u"図面は変わりません"), std::u16string::npos);
  EXPECT_NE(view.messages[0].find(u"メモリが足りません"), std::u16string::npos) << U16ToUtf8(view.messages[0]);
  EXPECT_TRUE(fs::exists(dat)) << "the position is remembered, as after a failed save";
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
  EXPECT_EQ(left.size(), 2u) << "no temporary file stays behind";
}

// --- a failed save --------------------------------------------------------------

// A save that fails tells the user, whatever stood in the way: the drawing
// does not change, the file, the reason and what to do. Each cause has its
// own reason.
TEST(SaveFailedMessage, NamesTheFileTheCauseAndWhatToDo) {
  using C = SaveResult::Cause;
  const std::pair<C, const char16_t*> cases[] = {
      {C::ReadOnly, u"読み取り専用"},        {C::Denied, u"権限がない"},
      {C::DiskFull, u"空き容量が足りません"}, {C::Busy, u"ほかのプログラムがファイルを使って"},
      {C::NoMemory, u"メモリが足りません"},  {C::Other, u"エラーが起きました"},
  };
  const std::u16string path = u"C:\\図面\\JWC_TEMP.TXT";
  std::vector<std::u16string> reasons;
  for (const auto& [cause, words] : cases) {
    SCOPED_TRACE(static_cast<int>(cause));
    SaveResult why;
    why.cause = cause;
    const std::u16string m = Texts::SaveFailed(path, why);
    EXPECT_EQ(m.rfind(u"変換結果を保存できませんでした。図面は変わりません。\n" + path + u"\n", 0), 0u)
        << U16ToUtf8(m);
    const size_t at = m.find(u"理由：");
    ASSERT_NE(at, std::u16string::npos);
    const std::u16string reason = m.substr(at, m.find(u"\n\n", at) - at);
    EXPECT_NE(reason.find(words), std::u16string::npos) << U16ToUtf8(reason);
    EXPECT_NE(m.find(u"もう一度実行してください。"), std::u16string::npos);
    EXPECT_EQ(std::count(reasons.begin(), reasons.end(), reason), 0) << "two causes, one reason";
    reasons.push_back(reason);
  }
}

#ifndef _WIN32
TEST_F(ToolFixture, FailedSaveKeepsTheHostsBytesSaysSoAndStillSavesThePosition) {
  // A file-size limit between the size of the position file and the size
  // of the answer: the answer cannot be written, the position can.
  std::string host;
  for (int i = 0; i < 40; ++i) host += std::to_string(i) + " 0 " + std::to_string(i) + " 9\r\n";
  WriteBytes(exchange, host);
  form.FormShow();
  view.left = 1;
  view.top = 2;

  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  form.Button1Click();
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(ReadBytes(exchange), host) << "the host finds its own file, as after Cancel";
  // The write failed (EFBIG): the message names the file and says why.
  ASSERT_EQ(view.messages.size(), 1u);
  SaveResult why;
  why.cause = SaveResult::Cause::Other;
  EXPECT_EQ(view.messages[0], Texts::SaveFailed(U16(exchange), why));
  EXPECT_EQ(ReadBytes(dat), "\xEF\xBB\xBF" "1\r\n2\r\n");
  EXPECT_FALSE(form.JG);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(exchange.parent_path()))
    left.push_back(e.path().filename().string());
  EXPECT_EQ(left.size(), 2u) << "no temporary file stays behind";
}

// An answer the user abandoned with Escape needs no word, even when saving
// what remains of it fails: the drawing does not change either way.
TEST_F(ToolFixture, AnAbandonedAnswerThatCannotBeSavedIsNotTold) {
  WriteBytes(exchange, kWorkedExample);
  form.FormShow();
  SetEscProbe([] { return true; });

  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit none = old;
  none.rlim_cur = 1;  // not even the closing layer records fit
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
  form.Button1Click();
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(ReadBytes(exchange), kWorkedExample);
  EXPECT_TRUE(view.messages.empty());
}
#endif

// --- the window position file ---------------------------------------------------

struct DatCase {
  const char* name;
  const char* bytes;  // nullptr: no file
  size_t size;
  int32_t left, top;
};

#define DAT(name, lit, l, t) DatCase{name, lit, sizeof(lit) - 1, l, t}

class DatFileTest : public ToolFixture, public ::testing::WithParamInterface<DatCase> {};

TEST_P(DatFileTest, OpensAtTheRememberedPosition) {
  const DatCase& c = GetParam();
  if (c.bytes) WriteBytes(dat, std::string(c.bytes, c.size));
  form.FormShow();
  EXPECT_EQ(view.left, c.left);
  EXPECT_EQ(view.top, c.top);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DatFileTest,
    ::testing::Values(
        DatCase{"NoFile", nullptr, 0, 50, 50},
        DAT("TwoLines", "120\r\n-30\r\n", 120, -30),
        DAT("SingleLine", "200", 200, 50),
        DAT("EmptyFirstLine", "\r\n75\r\n", 0, 75),
        DAT("LeadingBlank", " 77\r\n88\r\n", 77, 88),
        DAT("TrailingBlank", "77 \r\n88\r\n", 0, 88),
        DAT("NotANumber", "abc\r\nx\r\n", 0, 0),
        DAT("Utf8Mark", "\xEF\xBB\xBF" "300\r\n400\r\n", 300, 400),
        DAT("Utf16LE", "\xFF\xFE" "3\0" "1\0" "\r\0\n\0" "-\0" "4\0", 31, -4),
        DAT("Utf16BE", "\xFE\xFF" "\0" "9" "\0\n" "\0" "8", 9, 8),
        DAT("LoneLfAndCr", "5\n6\r7", 5, 6),
        DAT("FurtherLinesIgnored", "1\r\n2\r\n3\r\n", 1, 2),
        DAT("OnlyAMark", "\xEF\xBB\xBF", 50, 50),
        DAT("Undecodable", "120\r\n\xFF\r\n", 50, 50),
        DAT("Empty", "", 50, 50)),
    [](const ::testing::TestParamInfo<DatCase>& p) { return std::string(p.param.name); });

TEST_F(ToolFixture, DatFileThatIsAFolderIsIgnored) {
  fs::create_directories(dat);
  form.FormShow();
  EXPECT_EQ(view.left, 50);
  EXPECT_EQ(view.top, 50);
}

TEST_F(ToolFixture, SaveDatFileWritesTheMarkAndTwoDecimalLines) {
  struct {
    int32_t left, top;
    const char* bytes;
  } cases[] = {
      {300, 400, "\xEF\xBB\xBF" "300\r\n400\r\n"},
      {-1920, -5, "\xEF\xBB\xBF" "-1920\r\n-5\r\n"},
      {0, 0, "\xEF\xBB\xBF" "0\r\n0\r\n"},
  };
  form.FormShow();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    view.left = c.left;
    view.top = c.top;
    form.SaveDatFile();
    EXPECT_EQ(ReadBytes(dat), c.bytes);
    // And read back to the same place.
    view.SetPosition(0, 0);
    form.OpenDatFile();
    EXPECT_EQ(view.left, c.left);
    EXPECT_EQ(view.top, c.top);
  }
}

// A reading failure's advice follows its status and cause, whatever the
// platform's reason says. Running out of memory was told as a file too
// large or a byte that does not decode; it is told as what it is.
TEST(ToolTexts, ReadFailureAdviceFollowsTheStatusAndCause) {
  struct Case {
    LoadResult::Status status;
    LoadResult::Cause cause;
    std::u16string_view says;
  };
  const Case cases[] = {
      {LoadResult::ReadFailed, LoadResult::Cause::Changed, u"書き換えられました"},
      {LoadResult::DecodeFailed, LoadResult::Cause::Nul, u"NUL文字"},
      {LoadResult::ReadFailed, LoadResult::Cause::Io, u"エラーが起きました"},
      {LoadResult::NoMemory, LoadResult::Cause::Io, u"メモリが足りません"},
      {LoadResult::TooLarge, LoadResult::Cause::Io, u"大きすぎます"},
  };
  for (const Case& c : cases) {
    LoadResult why;
    why.status = c.status;
    why.cause = c.cause;
    why.reason = "The file changed while it was read; not enough memory.";
    const std::u16string msg = Texts::FileNotRead(u"JWC_TEMP.TXT", why);
    EXPECT_NE(msg.find(c.says), std::u16string::npos) << static_cast<int>(c.status);
    if (c.status == LoadResult::NoMemory) {
      EXPECT_EQ(msg.find(u"大きすぎます"), std::u16string::npos);
      EXPECT_EQ(msg.find(u"バイト目"), std::u16string::npos);
    }
  }
}

}  // namespace
