// ExchangeRoad: the whole road of one exchange file through the tool and the
// library, with every check of AnswerCheck.h on the way. Shared by the fuzz
// target (which aborts on a problem) and the regression tests (which replay
// the seeds and what the fuzzer found).
//
//   bytes -> OpenTempBytes (the reader of bytes, as OpenTempFile reads a
//            file), which must hold what DecodeText and every line through
//            ParseTempLine hold, and refuse what DecodeText refuses
//         -> S_Init -> "hd", line conversion, S_EntAll (the tool's answer)
//         -> AnswerBytes -> decoded and read again; the programs' answer
//            (the lines written as solids, unconverted) the same bytes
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
  TJGdata jg;
  const bool read = jg.OpenTempBytes(bytes);
  if (!loaded) {
    // All or nothing: a file that does not decode gives no text at all.
    if (!text.empty()) return "decode: a failed decode left text behind";
    if (loaded.reason.empty()) return "decode: a failed decode gave no reason";
    if (read) return "read: the reader of bytes took a file that does not decode";
    if (jg.LastLoad.status != loaded.status || jg.LastLoad.errorOffset != loaded.errorOffset)
      return "read: the reader of bytes refused it otherwise";
    if (jg.EntN != 0) return "read: a refused file left entities behind";
    return {};
  }
  if (!read) {
    // Only memory may run short; the bytes decode.
    if (jg.LastLoad.status == LoadResult::NoMemory) return {};
    return "read: the reader of bytes refused a file that decodes: " + jg.LastLoad.reason;
  }
  if (std::string p = IndexProblems(jg); !p.empty()) return "after reading: " + p;

  // The reader of text lines holds the same: both answer alike.
  TJGdata lined;
  lined.MojiCode = loaded.encoding == TextEncoding::Utf8;
  ForEachLine(std::u16string_view(text), [&](std::u16string_view line) { lined.ParseTempLine(line); });
  {
    TJGdata a = jg, b = lined;
    a.S_Init();
    b.S_Init();
    a.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
    b.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
    if (!a.t_MemLost && !b.t_MemLost && a.AnswerBytes() != b.AnswerBytes())
      return "read: the readers of bytes and of text lines hold different entities";
  }
  jg.S_Init();

  // The programs' answer, the lines written as their solids unconverted.
  std::string programs;
  bool programsMade = false;
  {
    TJGdata p = jg;
    p.SendMem(u"hd");
    programsMade = p.SaveLinesAsSolidsToBytes(programs);
  }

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
  if (programsMade && !jg.t_MemLost && programs != jg.AnswerBytes())
    return "the programs' answer: not the tool answer's bytes";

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
