// inprocess: the library's phases timed one by one inside the process, with
// Google Benchmark.
//
//   inprocess --file=FILE [--curve-runs=N] [benchmark flags]
//
// On FILE (an exchange file, e.g. from genexchange):
//   Read    OpenTempFile alone (loading, decoding, reading every record);
//   Replay  S_EntAll alone, after "hd" and the line conversion, as the tool
//           does when the user confirms;
//   Save    AnswerBytes alone: the answer's lines turned into bytes;
//   Answer  the programs' answer (line2solid, the window's OK): "hd" and
//           every held entity, the lines written as their solids without
//           being converted, made straight as bytes (SaveLinesAsSolidsToBytes).
// On held data of 200,000 entities, most of them lines in 20,000 curve runs:
//   EntAllp           the library's S_EntAllp;
//   EntAllpReference  the plain algorithm: for every curve number a scan of
//                     the whole index, and for every line of that curve a
//                     forward scan for its next line.
// Before timing anything the two curve replays are run once and their
// answers compared line by line; the program fails when they differ.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/JwwGaibu.h"
#include "platform/Platform.h"
#include "tests/support/ReplayReference.h"
#include "util/MyFunc.h"

namespace {

std::u16string g_file;
int32_t g_runs = 20000;

// The plain curve replay: tests/support/ReplayReference.h.
using replay_reference::Ov;
using replay_reference::RefEntAllp;

constexpr Ov kKeep{-1, -1, -1, -1, -1, -1, -1, 0};

// ---------------------------------------------------------------------------
// Held data for the curve replay: 200,000 entities read from exchange-file
// lines, with `runs` curve runs of 8 lines each; between runs single lines,
// circles, texts and attribute changes, as in a drawing.

std::u16string Num(double v) { return FltToStr(v); }

std::unique_ptr<TJGdata> CurveData(int32_t runs) {
  auto jg = std::make_unique<TJGdata>();
  uint64_t s = 428;
  auto next = [&s] {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(s >> 33);
  };
  double x = 0, y = 0;
  auto bare = [&] {
    const double nx = x + static_cast<double>(next() % 1000) / 10.0 + 1;
    const double ny = y + static_cast<double>(next() % 1000) / 10.0;
    jg->ParseTempLine(Num(x) + u" " + Num(y) + u" " + Num(nx) + u" " + Num(ny));
    x = nx;
    y = ny;
  };
  for (int32_t r = 0; r < runs; ++r) {
    if (r % 5 == 0) {
      jg->ParseTempLine(u"ly" + std::u16string(1, u"0123456789ABCDEF"[next() % 16]));
      jg->ParseTempLine(u"lc" + IntToText(static_cast<int32_t>(next() % 9 + 1)));
    }
    x = static_cast<double>(next() % 80000);
    y = static_cast<double>(next() % 60000);
    jg->ParseTempLine(u"pl");
    for (int k = 0; k < 8; ++k) bare();
    jg->ParseTempLine(u"#");
    // Two entities that are not curve lines.
    bare();
    if (next() % 2) {
      jg->ParseTempLine(u"ci " + Num(x) + u" " + Num(y) + u" 50");
    } else {
      jg->ParseTempLine(u"ch " + Num(x) + u" " + Num(y) + u" 1 0 \"\u901A\u308A\u82AF");
    }
  }
  jg->S_Init();
  return jg;
}

std::vector<std::u16string> Lines(const TJGdata& jg) {
  return std::vector<std::u16string>(jg.t_Mem.begin(), jg.t_Mem.begin() + jg.t_MemN);
}

// ---------------------------------------------------------------------------
// Benchmarks on the exchange file.

size_t FileBytes() {
  TJGdata jg;
  return jg.OpenTempFile(g_file) ? jg.LastLoad.bytes : 0;
}

void BM_Read(benchmark::State& state) {
  size_t bytes = 0;
  int64_t entities = 0;
  for (auto _ : state) {
    auto jg = std::make_unique<TJGdata>();
    if (!jg->OpenTempFile(g_file)) {
      state.SkipWithError("cannot read the file");
      return;
    }
    bytes = jg->LastLoad.bytes;
    entities = jg->EntN;
    state.PauseTiming();
    jg.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.SetItemsProcessed(entities * state.iterations());
}

// The container as the tool holds it when the user confirms, the buffer
// holding "hd" only.
std::unique_ptr<TJGdata> Confirmed() {
  auto jg = std::make_unique<TJGdata>();
  if (!jg->OpenTempFile(g_file)) return nullptr;
  jg->S_Init();
  jg->SendMem(u"hd");
  ConvertLinesToSolids(*jg);
  return jg;
}

void BM_Replay(benchmark::State& state) {
  auto jg = Confirmed();
  if (!jg) {
    state.SkipWithError("cannot read the file");
    return;
  }
  const int64_t entities = jg->EntN;
  for (auto _ : state) {
    state.PauseTiming();
    jg->StopJwwGaibu();
    jg->S_Init();
    jg->SendMem(u"hd");
    state.ResumeTiming();
    jg->S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
  }
  state.SetItemsProcessed(entities * state.iterations());
  state.counters["lines"] = jg->t_MemN;
}

void BM_Save(benchmark::State& state) {
  auto jg = Confirmed();
  if (!jg) {
    state.SkipWithError("cannot read the file");
    return;
  }
  jg->S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out = jg->AnswerBytes();
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
    state.PauseTiming();
    out = std::string();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}

void BM_Answer(benchmark::State& state) {
  auto jg = std::make_unique<TJGdata>();
  if (!jg->OpenTempFile(g_file)) {
    state.SkipWithError("cannot read the file");
    return;
  }
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    jg->StopJwwGaibu();
    jg->S_Init();
    jg->SendMem(u"hd");
    std::string out;
    state.ResumeTiming();
    jg->SaveLinesAsSolidsToBytes(out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
    state.PauseTiming();
    out = std::string();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(jg->EntN) * state.iterations());
}

// ---------------------------------------------------------------------------
// The curve replays.

template <bool kReference>
void BM_Curves(benchmark::State& state) {
  auto jg = CurveData(g_runs);
  for (auto _ : state) {
    state.PauseTiming();
    jg->StopJwwGaibu();
    jg->S_Init();
    state.ResumeTiming();
    if constexpr (kReference) {
      RefEntAllp(*jg, kKeep);
    } else {
      jg->S_EntAllp(-1, -1, -1, -1, -1, -1, -1, 0);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(jg->EntN) * state.iterations());
  state.counters["entities"] = jg->EntN;
}

// Both curve replays give the same answer, line for line.
bool CurvesAgree() {
  auto a = CurveData(g_runs);
  auto b = CurveData(g_runs);
  a->S_EntAllp(-1, -1, -1, -1, -1, -1, -1, 0);
  RefEntAllp(*b, kKeep);
  const auto la = Lines(*a), lb = Lines(*b);
  if (la == lb) {
    std::fprintf(stderr, "inprocess: S_EntAllp and the plain algorithm agree on %zu lines "
                         "(%d entities, %d curve runs)\n",
                 la.size(), a->EntN, g_runs);
    return true;
  }
  size_t i = 0;
  while (i < la.size() && i < lb.size() && la[i] == lb[i]) ++i;
  std::fprintf(stderr, "inprocess: S_EntAllp differs from the plain algorithm at line %zu "
                       "(%zu vs %zu lines)\n",
               i, la.size(), lb.size());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Our own flags first; the rest go to the benchmark library.
  std::vector<char*> rest;
  rest.push_back(argv[0]);
  bool check = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a.starts_with("--file=")) {
      g_file = Utf8ToU16(a.substr(7));
    } else if (a.starts_with("--curve-runs=")) {
      g_runs = std::atoi(argv[i] + 13);
      if (g_runs < 1) g_runs = 1;
    } else if (a == "--no-check") {
      check = false;
    } else {
      rest.push_back(argv[i]);
    }
  }
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  if (benchmark::ReportUnrecognizedArguments(n, rest.data())) return 2;
  if (check && !CurvesAgree()) return 1;

  if (!g_file.empty()) {
    if (FileBytes() == 0) {
      std::fprintf(stderr, "inprocess: cannot read the exchange file\n");
      return 2;
    }
    benchmark::RegisterBenchmark("Read", BM_Read)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Replay", BM_Replay)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Save", BM_Save)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Answer", BM_Answer)->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("EntAllp", BM_Curves<false>)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("EntAllpReference", BM_Curves<true>)
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
