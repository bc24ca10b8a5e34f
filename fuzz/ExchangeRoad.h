// ExchangeRoad: the whole road of one exchange file through the tool and the
// library, with every check of AnswerCheck.h on the way. Shared by the fuzz
// target (which aborts on a problem) and the regression tests (which replay
// the seeds and what the fuzzer found).
//
//   bytes -> DecodeText -> every line to ParseTempLine (as OpenTempFile does)
//         -> S_Init -> "hd", line conversion, S_EntAll (the tool's answer)
//         -> AnswerBytes -> decoded and read again
//   and, on copies of what was read, S_EntAll without the conversion and
//   S_EntAllp (with every override at its keep value, or every override set,
//   chosen by the input's length so that the corpus keeps both).
#pragma once

#include <string>
#include <string_view>

#include "exchange/JwwGaibu.h"
#include "tests/support/AnswerCheck.h"
#include "platform/Platform.h"

namespace answer_check {

inline std::string Replayed(const TJGdata& jg, Replay how, const char* where) {
  if (jg.t_MemLost) return {};  // out of memory: the save refuses, nothing to compare
  TJGdata back;
  std::string p = AnswerProblems(jg, jg.AnswerBytes(), how, back);
  return p.empty() ? p : std::string(where) + ": " + p;
}

// The first problem found on the road of bytes, or an empty text.
inline std::string RoadProblems(std::string_view bytes) {
  std::u16string text;
  const LoadResult loaded = DecodeText(bytes, text);
  if (!loaded) {
    // All or nothing: a file that does not decode gives no text at all.
    if (!text.empty()) return "decode: a failed decode left text behind";
    if (loaded.reason.empty()) return "decode: a failed decode gave no reason";
    return {};
  }

  TJGdata jg;
  jg.MojiCode = loaded.encoding == TextEncoding::Utf8;
  ForEachLine(std::u16string_view(text), [&](std::u16string_view line) { jg.ParseTempLine(line); });
  if (std::string p = IndexProblems(jg); !p.empty()) return "after reading: " + p;
  jg.S_Init();

  TJGdata plain = jg;
  TJGdata runs = jg;

  // The tool's answer, compared entity by entity with what the tool holds
  // after the conversion.
  const int32_t lines = jg.EntLineN;
  if (!BuildAnswer(jg)) return "tool answer: abandoned without Escape";
  if (std::string p = IndexProblems(jg, true); !p.empty()) return "after the conversion: " + p;
  if (jg.EntSld2N < lines) return "after the conversion: converted solids are missing";
  if (!jg.t_MemLost && (jg.t_MemN == 0 || jg.t_Mem[0] != u"hd"))
    return "tool answer: it does not begin with hd";
  if (std::string p = Replayed(jg, Replay::InOrder, "tool answer"); !p.empty()) return p;

  // The library's replay without the conversion: lines stay lines.
  plain.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
  if (std::string p = Replayed(plain, Replay::InOrder, "S_EntAll"); !p.empty()) return p;

  // The curve-run replay.
  if (bytes.size() % 2 == 0) {
    runs.S_EntAllp(-1, -1, -1, -1, -1, -1, -1, 0);
  } else {
    runs.S_EntAllp(0, 15, 10, 2, 30001, 3, 9, 0x123456);
  }
  return Replayed(runs, Replay::Regrouped, "S_EntAllp");
}

}  // namespace answer_check
