// inprocess: the library's phases timed one by one inside the process, with
// Google Benchmark.
//
//   inprocess --file=FILE [--curve-runs=N] [benchmark flags]
//
// On FILE (an exchange file, e.g. from genexchange):
//   Read    OpenTempFile alone (loading, decoding, reading every record);
//   Replay  S_EntAll alone, after "hd" and the line conversion, as the tool
//           does when the user confirms;
//   Save    AnswerBytes alone: the answer's lines turned into bytes.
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
#include "tool/Unit1.h"
#include "util/MyFunc.h"

namespace {

std::u16string g_file;
int32_t g_runs = 20000;

// ---------------------------------------------------------------------------
// The plain curve replay, written against the public methods and fields only.
// Identical in behaviour to the reference the replay tests check the library
// against.

struct Ov {
  int32_t a1, a2, a3, a4, a5, a6, a7, a8;
};

int32_t Pick(int32_t over, int32_t own) { return over == -1 ? own : over; }

void RefHead(TJGdata& jg, const TJwwEntAttr& att, const Ov& o) {
  jg.S_LGrp(o.a1 >= 0 && o.a1 <= 15 ? o.a1 : att.LGrp);
  jg.S_Lay(o.a2 >= 0 && o.a2 <= 15 ? o.a2 : att.Lay);
}

void RefSolidColour(TJGdata& jg, const TJwwEntAttr& att, int32_t color, const Ov& o) {
  if (o.a3 == -1) {
    if (att.Col == 10) {
      jg.S_SCol(color);
    } else {
      jg.S_Col(att.Col, 0);
    }
  } else if (o.a3 == 10) {
    jg.S_SCol(o.a8);
  } else {
    jg.S_Col(o.a3, 0);
  }
}

void RefText(TJGdata& jg, const TJwwEntText& t, const Ov& o) {
  if (o.a6 == -1) {
    jg.S_Mjs(t.cn, t.mw, t.mh, t.md, t.att.Col, 0);
  } else {
    jg.S_Mjs(0, t.mw, t.mh, t.md, o.a6, 0);
  }
  jg.S_Mbs(Pick(o.a7, t.cc));
}

// The attribute bits, then the entity record; bits of an entity whose record
// is dropped are taken back.
template <class F>
void RefBits(TJGdata& jg, int32_t attr, F&& rec) {
  if (attr == 0) {
    rec();
    return;
  }
  TJGdata bits;
  bits.S_Attr(attr);
  const int32_t n = jg.t_MemN;
  rec();
  if (jg.t_MemN == n) return;
  std::vector<std::u16string> tail(jg.t_Mem.begin() + n, jg.t_Mem.begin() + jg.t_MemN);
  jg.t_MemN = n;
  for (int32_t i = 0; i < bits.t_MemN; ++i) jg.SendMem(bits.t_Mem[static_cast<size_t>(i)]);
  for (const auto& l : tail) jg.SendMem(l);
}

void RefLineAttrs(TJGdata& jg, const TJwwEntAttr& att, const Ov& o) {
  RefHead(jg, att, o);
  jg.S_Col(Pick(o.a3, att.Col), 0);
  jg.S_Ltp(Pick(o.a4, att.Ltp), 0);
  jg.S_Wid(Pick(o.a5, att.Wid));
}

void RefLineP(TJGdata& jg, int32_t no, const Ov& o, int32_t p, int32_t& tracker) {
  const TJwwEntLine& e = jg.EntLine[static_cast<size_t>(no)];
  RefLineAttrs(jg, e.att, o);
  if (e.CrvNo > 0 && e.CrvNo != tracker) {
    jg.S_PLineStart();
    tracker = e.CrvNo;
  }
  RefBits(jg, e.att.Attr, [&] { jg.S_Line(e.x1, e.y1, e.x2, e.y2); });
  const bool stays =
      p + 1 <= jg.EntN - 1 && jg.EntNo[static_cast<size_t>(p + 1)].yn == 1 && tracker > 0 &&
      jg.EntLine[static_cast<size_t>(jg.EntNo[static_cast<size_t>(p + 1)].no)].CrvNo == tracker;
  if (!stays) {
    if (tracker > 0) jg.S_PLineEnd();
    tracker = 0;
  }
}

void RefOne(TJGdata& jg, int32_t yn, int32_t no, const Ov& o) {
  const size_t k = static_cast<size_t>(no);
  switch (yn) {
    case 1: {
      const auto& e = jg.EntLine[k];
      RefLineAttrs(jg, e.att, o);
      RefBits(jg, e.att.Attr, [&] { jg.S_Line(e.x1, e.y1, e.x2, e.y2); });
      break;
    }
    case 2: {
      const auto& e = jg.EntCirc[k];
      RefLineAttrs(jg, e.att, o);
      RefBits(jg, e.att.Attr, [&] { jg.S_Circle(e.cx, e.cy, e.cr); });
      break;
    }
    case 3: {
      const auto& e = jg.EntArc[k];
      RefLineAttrs(jg, e.att, o);
      RefBits(jg, e.att.Attr, [&] { jg.S_Arc(e.cx, e.cy, e.cr, e.sa, e.ea, e.he, e.ka); });
      break;
    }
    case 4: {
      const auto& e = jg.EntText[k];
      RefHead(jg, e.att, o);
      RefText(jg, e, o);
      jg.S_Font(e.fo);
      RefBits(jg, e.att.Attr, [&] { jg.S_Text(e.no, e.x1, e.y1, e.x2, e.y2, e.st); });
      break;
    }
    case 5:
    case 6: {
      const TJwwEntAttr& att = yn == 5 ? jg.EntPnt[k].att : jg.EntMark[k].att;
      RefHead(jg, att, o);
      jg.S_PCol(Pick(o.a3, att.Col), 0);
      jg.S_Wid(Pick(o.a5, att.Wid));
      RefBits(jg, att.Attr, [&] {
        if (yn == 5) {
          jg.S_Ten(jg.EntPnt[k].px, jg.EntPnt[k].py);
        } else {
          const auto& e = jg.EntMark[k];
          jg.S_Mark(e.px, e.py, e.bai, e.ang, e.cod);
        }
      });
      break;
    }
    case 7: {
      const auto& e = jg.EntDim[k];
      RefHead(jg, e.att, o);
      jg.S_Col(Pick(o.a3, e.lin.att.Col), 0);
      jg.S_Ltp(Pick(o.a4, e.lin.att.Ltp), 0);
      jg.S_Wid(Pick(o.a5, e.lin.att.Wid));
      RefText(jg, e.txt, o);
      jg.S_Font(e.txt.fo);
      RefBits(jg, e.att.Attr, [&] {
        jg.S_Dim(e.lin.x1, e.lin.y1, e.lin.x2, e.lin.y2, e.txt.x1, e.txt.y1, e.txt.x2, e.txt.y2,
                 e.txt.st);
      });
      break;
    }
    case 9: {
      const auto& e = jg.EntSld2[k];
      RefHead(jg, e.att, o);
      RefSolidColour(jg, e.att, e.Color, o);
      jg.S_Wid(Pick(o.a5, e.att.Wid));
      RefBits(jg, e.att.Attr, [&] { jg.S_Solid2(e.x1, e.y1, e.x2, e.y2); });
      break;
    }
    case 10: {
      const auto& e = jg.EntSld3[k];
      RefHead(jg, e.att, o);
      RefSolidColour(jg, e.att, e.Color, o);
      RefBits(jg, e.att.Attr, [&] { jg.S_Solid3(e.x1, e.y1, e.x2, e.y2, e.x3, e.y3); });
      break;
    }
    case 11: {
      const auto& e = jg.EntSld4[k];
      RefHead(jg, e.att, o);
      RefSolidColour(jg, e.att, e.Color, o);
      RefBits(jg, e.att.Attr,
              [&] { jg.S_Solid4(e.x1, e.y1, e.x2, e.y2, e.x3, e.y3, e.x4, e.y4); });
      break;
    }
    case 12:
    case 13: {
      const auto& e = yn == 12 ? jg.EntSldC[k] : jg.EntSldE[k];
      RefHead(jg, e.att, o);
      RefSolidColour(jg, e.att, e.Color, o);
      if (yn == 13) jg.S_Wid(Pick(o.a5, e.att.Wid));
      RefBits(jg, e.att.Attr, [&] {
        if (yn == 12) {
          jg.S_SolidC(e.cx, e.cy, e.cr, e.he, e.ka, e.sa, e.da, e.fl);
        } else {
          jg.S_SolidD(e.cx, e.cy, e.cr, e.he, e.ka, e.sa, e.da, e.fl);
        }
      });
      break;
    }
    case 14:
    case 15: {
      const auto& e = yn == 14 ? jg.EntSldO[k] : jg.EntSldG[k];
      RefHead(jg, e.att, o);
      RefSolidColour(jg, e.att, e.Color, o);
      RefBits(jg, e.att.Attr, [&] {
        if (yn == 14) {
          jg.S_SolidO(e.cx, e.cy, e.cr, e.he, e.ka, e.sa, e.da, e.ri);
        } else {
          jg.S_SolidG(e.cx, e.cy, e.cr, e.he, e.ka, e.sa, e.da, e.ri);
        }
      });
      break;
    }
    default:
      break;
  }
}

void RefEntAllp(TJGdata& jg, const Ov& o) {
  if (jg.Zusun) jg.SendMem(u"bz");
  bool aborted = false;
  int32_t m = 0;
  for (int32_t i = 0; i < jg.EntN; ++i) {
    if (i % 100 == 0 && EscPressed()) {
      aborted = true;
      break;
    }
    const TJwwEntNo e = jg.EntNo[static_cast<size_t>(i)];
    if (e.yn == 1) {
      const int32_t crv = jg.EntLine[static_cast<size_t>(e.no)].CrvNo;
      if (crv > 0) {
        m = std::max(m, crv);
      } else {
        int32_t tracker = 0;
        RefLineP(jg, e.no, o, i, tracker);
      }
    } else {
      RefOne(jg, e.yn, e.no, o);
    }
  }
  auto runLine = [&jg](int32_t i, int32_t j) {
    const TJwwEntNo e = jg.EntNo[static_cast<size_t>(i)];
    return e.yn == 1 && jg.EntLine[static_cast<size_t>(e.no)].CrvNo == j;
  };
  if (!aborted && m > 0) {
    for (int32_t j = 1; j <= m; ++j) {
      if (EscPressed()) {
        aborted = true;
        break;
      }
      int32_t tracker = 0;
      for (int32_t i = 0; i < jg.EntN; ++i) {
        if (!runLine(i, j)) continue;
        int32_t p = jg.EntN + 1;
        for (int32_t k = i + 1; k < jg.EntN; ++k) {
          if (runLine(k, j)) {
            p = k - 1;
            break;
          }
        }
        RefLineP(jg, jg.EntNo[static_cast<size_t>(i)].no, o, p, tracker);
      }
    }
  }
  if (aborted) jg.StopJwwGaibu();
  jg.S_LGrp(jg.CurLGrp);
  jg.S_Lay(jg.CurLay);
}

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
  }
  benchmark::RegisterBenchmark("EntAllp", BM_Curves<false>)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("EntAllpReference", BM_Curves<true>)
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
