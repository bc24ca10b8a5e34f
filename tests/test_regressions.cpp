// Regression tests: the smallest inputs that once broke the reader, the
// replay, the conversion or the answer, each named after what broke; and the
// fuzz target's seeds, replayed on every build through the same road and
// checks (fuzz/ExchangeRoad.h), so that the sanitizer build covers them too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/ExchangeRoad.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

TEST(Regressions, FuzzSeedsAndSamplesTakeTheWholeRoad) {
  const fs::path samples = M428_SAMPLES_DIR;
  std::vector<fs::path> files;
  for (const fs::path& dir : {samples, samples / ".." / "fuzz" / "corpus"}) {
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (e.is_regular_file()) files.push_back(e.path());
  }
  ASSERT_GE(files.size(), size_t(10));
  for (const fs::path& f : files) {
    SCOPED_TRACE(f.string());
    EXPECT_EQ(answer_check::RoadProblems(Bytes(f)), "");
  }
}

// A dimension's attribute bits did not survive the answer. The reader gives
// bits that stand before "msg" to the dimension's line, and bits between the
// line and "cs" to the dimension; the replay restated only the dimension's
// own bits, so the line's vanished from the answer. The replay now writes the
// union of both before "msg": read back, the dimension holds them again (on
// its line), and a second round gives the same answer.
TEST(Regressions, DimensionAttributeBitsSurviveTheAnswer) {
  for (const char* host : {"z1\r\nmsg\r\n0 0 100 0\r\ncs 50 1 1 0 \"100\r\n0 0 1 1\r\n",
                           "msg\r\n0 0 100 0\r\nz1\r\ncs 50 1 1 0 \"100\r\n0 0 1 1\r\n",
                           "z1\r\nmsg\r\n0 0 100 0\r\nz5\r\ncs 50 1 1 0 \"100\r\n"}) {
    SCOPED_TRACE(host);
    std::u16string text;
    ASSERT_TRUE(DecodeText(host, text));
    TJGdata jg;
    ForEachLine(std::u16string_view(text), [&](std::u16string_view l) { jg.ParseTempLine(l); });
    jg.S_Init();
    ASSERT_TRUE(BuildAnswer(jg));
    ASSERT_EQ(jg.EntDimN, 1);
    const int32_t held = jg.EntDim[0].att.Attr | jg.EntDim[0].lin.att.Attr;
    EXPECT_NE(held, 0);
    const std::string answer = jg.AnswerBytes();
    std::u16string back;
    ASSERT_TRUE(DecodeText(answer, back));
    TJGdata again;
    ForEachLine(std::u16string_view(back), [&](std::u16string_view l) { again.ParseTempLine(l); });
    ASSERT_EQ(again.EntDimN, 1);
    EXPECT_EQ(again.EntDim[0].att.Attr | again.EntDim[0].lin.att.Attr, held);
    again.S_Init();
    ASSERT_TRUE(BuildAnswer(again));
    EXPECT_EQ(again.AnswerBytes(), answer);
  }
}

}  // namespace
