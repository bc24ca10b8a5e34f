// The tables of cases of the record tests (tests/test_output_*.cpp and
// tests/test_read.cpp): each case runs on a fresh container with its name
// traced, so that a table row shows which rule broke.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "exchange/JwwGaibu.h"
#include "util/Utf8.h"

namespace m428_test {

// The output buffer's lines, as UTF-8 for readable failures.
inline std::vector<std::string> Lines(const TJGdata& jg) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < jg.t_MemN; ++i) out.push_back(U16ToUtf8(jg.t_Mem[static_cast<size_t>(i)]));
  return out;
}

using Lns = std::vector<std::string>;

// A case of the writers: what is done, and the lines it leaves in the buffer.
struct Case {
  const char* name;
  std::function<void(TJGdata&)> act;
  Lns expected;
};

// Every case starts from a fresh object right after S_Init, so every kind
// is forced and the first record of each kind is written; no line may be
// lost on the way.
inline void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TJGdata jg;
    jg.S_Init();
    c.act(jg);
    EXPECT_EQ(Lines(jg), c.expected);
    EXPECT_FALSE(jg.t_MemLost);
  }
}

// A case of the reader: the lines a fresh object reads, and what must hold
// afterwards.
struct ReadCase {
  const char* name;
  std::vector<std::u16string> lines;
  std::function<void(const TJGdata&)> check;
};

// Every case's lines go through ParseTempLine on a fresh object; none of
// them appends an entity.
inline void RunReadCases(const std::vector<ReadCase>& cases) {
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    TJGdata jg;
    for (const std::u16string& l : c.lines) jg.ParseTempLine(l);
    c.check(jg);
    EXPECT_EQ(jg.EntN, 0);
  }
}

}  // namespace m428_test
