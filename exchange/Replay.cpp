// Writing the held entities back: every entity of the index, in index order,
// preceded by the attribute records that put the host into its layer group,
// layer, colour, line type, width and text settings, with optional overrides
// for the whole replay.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exchange/Answer.h"
#include "exchange/JwwGaibu.h"

namespace {

// The Escape key is probed before index entries 0, 100, 200, ...
constexpr int32_t kEscStride = 100;

// Keep value of the colour, line type, width, text colour and cc overrides.
constexpr int32_t kKeep = -1;

bool InLayerRange(int32_t v) { return v >= 0 && v <= 15; }

int32_t Pick(int32_t over, int32_t own) { return over == kKeep ? own : over; }

// A text's size (width, height, D value) is a finite number: "cn0" would
// otherwise carry "NAN" or "INF", which the host cannot read back.
bool FiniteSize(const TJwwEntText& t) {
  return std::isfinite(t.mw) && std::isfinite(t.mh) && std::isfinite(t.md);
}

// Sorts (curve number, index position) pairs by curve number, stably, in
// linear time: a radix sort over the bytes of the (positive) curve number,
// skipping the bytes that all numbers share.
void SortByCurve(std::vector<std::pair<int32_t, int32_t>>& v) {
  if (v.empty()) return;
  std::vector<std::pair<int32_t, int32_t>> tmp(v.size());
  for (int shift = 0; shift < 32; shift += 8) {
    size_t count[257] = {};
    for (const auto& e : v) ++count[((static_cast<uint32_t>(e.first) >> shift) & 0xFFu) + 1];
    if (count[((static_cast<uint32_t>(v.front().first) >> shift) & 0xFFu) + 1] == v.size()) {
      continue;  // this byte is the same in every number
    }
    for (size_t b = 1; b < 257; ++b) count[b] += count[b - 1];
    for (const auto& e : v) tmp[count[(static_cast<uint32_t>(e.first) >> shift) & 0xFFu]++] = e;
    v.swap(tmp);
  }
}

}  // namespace

// The overrides of one replay: a layer group and layer (taken when in
// 0..15), then colour, line type, width, text colour and cc digit (kKeep
// keeps the entity's own), and the packed RGB of an overriding solid colour.
struct TJGdata::Overrides {
  int32_t lgrp, lay, col, ltp, wid, textCol, cc, solidRgb;
};

// ---------------------------------------------------------------------------
// Shared steps of the per-kind writers.

// Entries are trusted by the index, but the arrays are public: an entry past
// the held elements writes nothing rather than reading outside the array.
template <class T>
const T* TJGdata::HeldEntity(const std::vector<T>& arr, int32_t count, int32_t no) {
  if (no < 0 || no >= count || static_cast<size_t>(no) >= arr.size()) {
    ++Replayed.notHeld;
    return nullptr;
  }
  return &arr[static_cast<size_t>(no)];
}

// The bits ("z1" .. "z5") apply to the next entity the host reads, so when
// the record writer drops a degenerate entity the bits are taken back: left
// standing they would land on whatever entity follows. They carry no written
// state, so taking them back undoes them completely.
template <class F>
void TJGdata::BitsThenRecord(int32_t attr, F&& rec) {
  const OutMark before = Here();
  S_Attr(attr);
  const size_t bits = LinesOut();
  lastDrop_ = Drop::None;
  rec();
  if (LinesOut() != bits || (counting_ && lastDrop_ == Drop::None)) {
    ++Replayed.written;
    return;
  }
  Back(before);
  switch (lastDrop_) {
    case Drop::NotFinite: ++Replayed.notFinite; break;
    case Drop::Degenerate: ++Replayed.degenerate; break;
    case Drop::BadCode: ++Replayed.badCode; break;
    case Drop::BlankText: ++Replayed.blankText; break;
    case Drop::None: break;  // a line lost for lack of memory: the save refuses
  }
}

void TJGdata::S_EntHead(const TJwwEntAttr& att, const Overrides& o) {
  S_LGrp(InLayerRange(o.lgrp) ? o.lgrp : att.LGrp);
  S_Lay(InLayerRange(o.lay) ? o.lay : att.Lay);
}

void TJGdata::S_EntSolidColour(const TJwwEntAttr& att, int32_t color, const Overrides& o) {
  if (o.col == kKeep) {
    // Colour 10 means the solid's own packed RGB value.
    if (att.Col == 10) {
      S_SCol(color);
    } else {
      S_Col(att.Col, 0);
    }
  } else if (o.col == 10) {
    S_SCol(o.solidRgb);
  } else {
    S_Col(o.col, 0);
  }
}

void TJGdata::S_EntTextSettings(const TJwwEntText& t, const Overrides& o) {
  if (o.textCol == kKeep) {
    S_Mjs(t.cn, t.mw, t.mh, t.md, t.att.Col, 0);
  } else {
    // An overridden text colour needs a text of explicit size: type 0 with
    // the text's own width, height and D value.
    S_Mjs(0, t.mw, t.mh, t.md, o.textCol, 0);
  }
  S_Mbs(Pick(o.cc, t.cc));
}

// ---------------------------------------------------------------------------
// Per-kind writers.

void TJGdata::S_EntLine(int32_t no, const Overrides& o) {
  const TJwwEntLine* e = HeldEntity(EntLine, EntLineN, no);
  if (!e) return;
  S_EntHead(e->att, o);
  S_Col(Pick(o.col, e->att.Col), 0);
  S_Ltp(Pick(o.ltp, e->att.Ltp), 0);
  S_Wid(Pick(o.wid, e->att.Wid));
  BitsThenRecord(e->att.Attr, [&] { S_Line(e->x1, e->y1, e->x2, e->y2); });
}

void TJGdata::S_EntLineP(int32_t no, const Overrides& o, int32_t p, int32_t& tracker) {
  const TJwwEntLine* e = HeldEntity(EntLine, EntLineN, no);
  if (!e) return;
  S_EntHead(e->att, o);
  S_Col(Pick(o.col, e->att.Col), 0);
  S_Ltp(Pick(o.ltp, e->att.Ltp), 0);
  S_Wid(Pick(o.wid, e->att.Wid));
  if (e->CrvNo > 0 && e->CrvNo != tracker) {
    S_PLineStart();
    tracker = e->CrvNo;
  }
  BitsThenRecord(e->att.Attr, [&] { S_Line(e->x1, e->y1, e->x2, e->y2); });

  // The block stays open while the entry right after p is a line of the run
  // that is open.
  bool stays = false;
  if (tracker > 0 && p >= -1 && p < EntN - 1 && static_cast<size_t>(p) + 1 < EntNo.size()) {
    const TJwwEntNo& nx = EntNo[static_cast<size_t>(p) + 1];
    if (nx.yn == ekLine) {
      stays = nx.no >= 0 && nx.no < EntLineN && static_cast<size_t>(nx.no) < EntLine.size() &&
              EntLine[static_cast<size_t>(nx.no)].CrvNo == tracker;
    }
  }
  if (!stays) {
    if (tracker > 0) S_PLineEnd();
    tracker = 0;
  }
}

void TJGdata::S_EntCirc(int32_t no, const Overrides& o) {
  const TJwwEntCircle* e = HeldEntity(EntCirc, EntCircN, no);
  if (!e) return;
  S_EntHead(e->att, o);
  S_Col(Pick(o.col, e->att.Col), 0);
  S_Ltp(Pick(o.ltp, e->att.Ltp), 0);
  S_Wid(Pick(o.wid, e->att.Wid));
  BitsThenRecord(e->att.Attr, [&] { S_Circle(e->cx, e->cy, e->cr); });
}

void TJGdata::S_EntArc(int32_t no, const Overrides& o) {
  const TJwwEntArc* e = HeldEntity(EntArc, EntArcN, no);
  if (!e) return;
  S_EntHead(e->att, o);
  S_Col(Pick(o.col, e->att.Col), 0);
  S_Ltp(Pick(o.ltp, e->att.Ltp), 0);
  S_Wid(Pick(o.wid, e->att.Wid));
  BitsThenRecord(e->att.Attr,
                 [&] { S_Arc(e->cx, e->cy, e->cr, e->sa, e->ea, e->he, e->ka); });
}

void TJGdata::S_EntText(int32_t no, const Overrides& o) {
  const TJwwEntText* e = HeldEntity(EntText, EntTextN, no);
  if (!e) return;
  if (!FiniteSize(*e)) {
    ++Replayed.notFinite;
    return;
  }
  S_EntHead(e->att, o);
  S_EntTextSettings(*e, o);
  S_Font(e->fo);
  BitsThenRecord(e->att.Attr, [&] { S_Text(e->no, e->x1, e->y1, e->x2, e->y2, e->st); });
}

void TJGdata::S_EntPnt(int32_t no, const Overrides& o) {
  const TJwwEntPnt* e = HeldEntity(EntPnt, EntPntN, no);
  if (!e) return;
  S_EntHead(e->att, o);
  S_PCol(Pick(o.col, e->att.Col), 0);
  S_Wid(Pick(o.wid, e->att.Wid));
  BitsThenRecord(e->att.Attr, [&] { S_Ten(e->px, e->py); });
}

void TJGdata::S_EntMark(int32_t no, const Overrides& o) {
  const TJwwEntMark* e = HeldEntity(EntMark, EntMarkN, no);
  if (!e) return;
  S_EntHead(e->att, o);
  S_PCol(Pick(o.col, e->att.Col), 0);
  S_Wid(Pick(o.wid, e->att.Wid));
  BitsThenRecord(e->att.Attr, [&] { S_Mark(e->px, e->py, e->bai, e->ang, e->cod); });
}

void TJGdata::S_EntDim(int32_t no, const Overrides& o) {
  const TJwwEntDim* e = HeldEntity(EntDim, EntDimN, no);
  if (!e) return;
  if (!FiniteSize(e->txt)) {
    ++Replayed.notFinite;
    return;
  }
  // Layer group and layer from the dimension itself, colour, line type and
  // width from its line, text settings from its text.
  S_EntHead(e->att, o);
  S_Col(Pick(o.col, e->lin.att.Col), 0);
  S_Ltp(Pick(o.ltp, e->lin.att.Ltp), 0);
  S_Wid(Pick(o.wid, e->lin.att.Wid));
  S_EntTextSettings(e->txt, o);
  S_Font(e->txt.fo);
  // The bits stand before "msg", where the host's own dimensions carry them
  // and where the reader gives them to the dimension's line: the bits the
  // line holds are the dimension's too, so both are restated, and a
  // dimension read back from the answer holds them again (on its line).
  BitsThenRecord(e->att.Attr | e->lin.att.Attr, [&] {
    S_Dim(e->lin.x1, e->lin.y1, e->lin.x2, e->lin.y2, e->txt.x1, e->txt.y1, e->txt.x2, e->txt.y2,
          e->txt.st);
  });
}

void TJGdata::S_EntSld2(int32_t no, const Overrides& o) {
  const TJwwEntSld2* e = HeldEntity(EntSld2, EntSld2N, no);
  if (e) S_EntSld2(*e, o);
}

void TJGdata::S_EntSld2(const TJwwEntSld2& e, const Overrides& o) {
  S_EntHead(e.att, o);
  S_EntSolidColour(e.att, e.Color, o);
  S_Wid(Pick(o.wid, e.att.Wid));
  BitsThenRecord(e.att.Attr, [&] { S_Solid2(e.x1, e.y1, e.x2, e.y2); });
}

void TJGdata::S_EntSld3(int32_t no, const Overrides& o) {
  const TJwwEntSld3* e = HeldEntity(EntSld3, EntSld3N, no);
  if (!e) return;
  S_EntHead(e->att, o);
  S_EntSolidColour(e->att, e->Color, o);
  BitsThenRecord(e->att.Attr, [&] { S_Solid3(e->x1, e->y1, e->x2, e->y2, e->x3, e->y3); });
}

void TJGdata::S_EntSld4(int32_t no, const Overrides& o) {
  const TJwwEntSld4* e = HeldEntity(EntSld4, EntSld4N, no);
  if (!e) return;
  S_EntHead(e->att, o);
  S_EntSolidColour(e->att, e->Color, o);
  BitsThenRecord(e->att.Attr,
                 [&] { S_Solid4(e->x1, e->y1, e->x2, e->y2, e->x3, e->y3, e->x4, e->y4); });
}

void TJGdata::S_EntSldC(int32_t no, const Overrides& o) {
  const TJwwEntSldC* e = HeldEntity(EntSldC, EntSldCN, no);
  if (!e) return;
  S_EntHead(e->att, o);
  S_EntSolidColour(e->att, e->Color, o);
  BitsThenRecord(e->att.Attr,
                 [&] { S_SolidC(e->cx, e->cy, e->cr, e->he, e->ka, e->sa, e->da, e->fl); });
}

void TJGdata::S_EntSldE(int32_t no, const Overrides& o) {
  const TJwwEntSldC* e = HeldEntity(EntSldE, EntSldEN, no);
  if (!e) return;
  S_EntHead(e->att, o);
  S_EntSolidColour(e->att, e->Color, o);
  S_Wid(Pick(o.wid, e->att.Wid));
  BitsThenRecord(e->att.Attr,
                 [&] { S_SolidD(e->cx, e->cy, e->cr, e->he, e->ka, e->sa, e->da, e->fl); });
}

void TJGdata::S_EntSldO(int32_t no, const Overrides& o) {
  const TJwwEntSldD* e = HeldEntity(EntSldO, EntSldON, no);
  if (!e) return;
  S_EntHead(e->att, o);
  S_EntSolidColour(e->att, e->Color, o);
  BitsThenRecord(e->att.Attr,
                 [&] { S_SolidO(e->cx, e->cy, e->cr, e->he, e->ka, e->sa, e->da, e->ri); });
}

void TJGdata::S_EntSldG(int32_t no, const Overrides& o) {
  const TJwwEntSldD* e = HeldEntity(EntSldG, EntSldGN, no);
  if (!e) return;
  S_EntHead(e->att, o);
  S_EntSolidColour(e->att, e->Color, o);
  BitsThenRecord(e->att.Attr,
                 [&] { S_SolidG(e->cx, e->cy, e->cr, e->he, e->ka, e->sa, e->da, e->ri); });
}

void TJGdata::S_EntOne(int32_t yn, int32_t no, const Overrides& o) {
  switch (yn) {
    case ekLine: S_EntLine(no, o); break;
    case ekCircle: S_EntCirc(no, o); break;
    case ekArc: S_EntArc(no, o); break;
    case ekText: S_EntText(no, o); break;
    case ekPoint: S_EntPnt(no, o); break;
    case ekMark: S_EntMark(no, o); break;
    case ekDim: S_EntDim(no, o); break;
    case ekSolid2: S_EntSld2(no, o); break;
    case ekSolid3: S_EntSld3(no, o); break;
    case ekSolid4: S_EntSld4(no, o); break;
    case ekSolidC: S_EntSldC(no, o); break;
    case ekSolidE: S_EntSldE(no, o); break;
    case ekSolidO: S_EntSldO(no, o); break;
    case ekSolidG: S_EntSldG(no, o); break;
    case ekBlock: ++Replayed.blocks; break;  // the format cannot carry a block back
    case ekRemoved: break;                   // not an entity any more
    default: ++Replayed.notHeld; break;      // a kind that does not exist holds nothing
  }
}

// ---------------------------------------------------------------------------
// The replays.

void TJGdata::ReserveOutput(int32_t n) {
  // Every entity written takes a line, and attribute records, dimensions and
  // curve blocks take some more: room for two lines an entity spares the
  // buffer from moving while it grows. Room that is never used costs no
  // memory pages; without it the buffer grows as usual.
  int64_t live = 0;
  const size_t count = std::min(static_cast<size_t>(std::max(n, 0)), EntNo.size());
  for (size_t i = 0; i < count; ++i) {
    const int32_t yn = EntNo[i].yn;
    live += yn != ekRemoved && yn != ekBlock;
  }
  try {
    const size_t want = static_cast<size_t>(std::max(t_MemN, 0)) +
                        2 * static_cast<size_t>(live) + 1000;
    if (t_Mem.capacity() < want) t_Mem.reserve(want);
  } catch (...) {
  }
}

// The state of one walk over the index (S_EntAll, S_EntAllSave). With
// linesAsSolids, the walk goes over the index as the line-to-solid
// conversion would leave it, without the conversion: the lines' entries are
// removed ones, and after the index's n entries come lines more, one for
// each held line, written as the two-point solid the conversion makes of it.
struct TJGdata::ReplayWalk {
  const Overrides& o;
  int32_t n;  // index entries to write
  bool linesAsSolids = false;
  int32_t lines = 0;  // held lines written as solids after them
  int32_t linesHeld = 0;  // how many of those are in EntLine (the others held only as solids)
  int32_t i = 0;
  size_t attrs = 0;  // the run of attributes of the next line held only as a solid
  enum class Stage { Open, Entities, Done } stage = Stage::Open;
  bool stopped = false;  // the user pressed Escape
};

namespace {

// The two-point solid the line-to-solid conversion makes of a line: same
// end points, layer group, layer, colour and width; line type 1, attribute
// bits 0, Color 0.
TJwwEntSld2 SolidOfLine(const TJwwEntLine& line) {
  TJwwEntSld2 solid;
  solid.att = line.att;
  solid.att.Ltp = 1;
  solid.att.Attr = 0;
  solid.x1 = line.x1;
  solid.y1 = line.y1;
  solid.x2 = line.x2;
  solid.y2 = line.y2;
  return solid;
}

}  // namespace

// The solid of line k of those held only as solids; run is the run of
// attributes of line k - 1 (0 for the first), moved on to line k's.
TJwwEntSld2 TJGdata::SolidOfHeldLine(size_t k, size_t& run) const {
  while (run + 1 < solidLineAttrs_.size() && solidLineAttrs_[run + 1].from <= k) ++run;
  const SolidLine& line = solidLines_[k];
  const SolidLineAttrs& a = solidLineAttrs_[run];
  TJwwEntSld2 solid;
  solid.att.LGrp = a.LGrp;
  solid.att.Lay = a.Lay;
  solid.att.Col = a.Col;
  solid.att.Ltp = 1;
  solid.att.Wid = a.Wid;
  solid.x1 = line.x1;
  solid.y1 = line.y1;
  solid.x2 = line.x2;
  solid.y2 = line.y2;
  return solid;
}

// A walk over the index's first n entries. The lines held only as solids
// (HoldLinesAsSolidsOnly) come after them in every replay, as the solids
// they became; with linesAsSolids the lines of EntLine come first, as
// theirs.
TJGdata::ReplayWalk TJGdata::Walk(const Overrides& o, int32_t n, bool linesAsSolids) const {
  ReplayWalk walk{o, n, linesAsSolids};
  walk.linesHeld = linesAsSolids ? HeldCount(ekLine) : 0;
  walk.lines = walk.linesHeld + SolidLineCount();
  return walk;
}

// Writes the next part of a replay: the "bz" record when the file had one,
// one index entry, or, after the last entry or an Escape, the closing
// records that return the host to its current layer group and layer. An
// Escape first empties the buffer (and leaves a streamed save's bytes):
// nothing collected so far is kept. False once the closing records are
// written.
bool TJGdata::ReplayStep(ReplayWalk& w) {
  switch (w.stage) {
    case ReplayWalk::Stage::Open:
      w.stage = ReplayWalk::Stage::Entities;
      if (Zusun) SendMem(u"bz");
      return true;
    case ReplayWalk::Stage::Entities:
      if (w.i < w.n + w.lines) {
        if (w.i % kEscStride == 0 && !counting_ && EscPressed()) {
          w.stopped = true;
          sink_ = nullptr;
          StopJwwGaibu();
        } else {
          const int32_t i = w.i++;
          if (i >= w.n) {
            const int32_t k = i - w.n;
            if (k < w.linesHeld) {
              S_EntSld2(SolidOfLine(EntLine[static_cast<size_t>(k)]), w.o);
            } else {
              S_EntSld2(SolidOfHeldLine(static_cast<size_t>(k - w.linesHeld), w.attrs), w.o);
            }
          } else {
            const TJwwEntNo e = EntNo[static_cast<size_t>(i)];
            if (!(w.linesAsSolids && e.yn == ekLine)) S_EntOne(e.yn, e.no, w.o);
          }
          return true;
        }
      }
      S_LGrp(CurLGrp);
      S_Lay(CurLay);
      w.stage = ReplayWalk::Stage::Done;
      return false;
    case ReplayWalk::Stage::Done:
      break;
  }
  return false;
}

void TJGdata::S_EntAll(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6,
                       int32_t a7, int32_t a8) {
  const Overrides o{a1, a2, a3, a4, a5, a6, a7, a8};
  const int32_t n = std::min<int32_t>(EntN, static_cast<int32_t>(EntNo.size()));
  ReserveOutput(n);
  ReplayWalk walk = Walk(o, n, false);
  while (ReplayStep(walk)) {
  }
  ReplayStopped = walk.stopped;
}

TJwwReplayCounts TJGdata::CountReplay() {
  const Overrides o{-1, -1, -1, -1, -1, -1, -1, 0};
  S_Init();
  // The attribute records are still written, into bytes thrown away after
  // each step; the output buffer and its state stay as they are.
  jww_answer::Sink scratch(MojiCode);
  struct Counting {
    TJGdata& jg;
    jww_answer::Sink* sink;
    bool lost;
    ~Counting() {
      jg.sink_ = sink;
      jg.t_MemLost = lost;
      jg.counting_ = false;
    }
  } restore{*this, sink_, t_MemLost};
  sink_ = &scratch;
  counting_ = true;
  ReplayWalk walk = Walk(o, std::min<int32_t>(EntN, static_cast<int32_t>(EntNo.size())), false);
  while (ReplayStep(walk)) scratch.piece.Clear();
  const TJwwReplayCounts counts = Replayed;
  S_Init();
  Replayed = counts;
  return counts;
}

void TJGdata::S_EntAllp(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6,
                        int32_t a7, int32_t a8) {
  const Overrides o{a1, a2, a3, a4, a5, a6, a7, a8};
  if (Zusun) SendMem(u"bz");
  const int32_t n = std::min<int32_t>(EntN, static_cast<int32_t>(EntNo.size()));
  ReserveOutput(n);

  // First pass: everything but the lines of curve runs, which are collected
  // as (curve number, index position) in index order.
  std::vector<std::pair<int32_t, int32_t>> curve;
  int32_t maxCrv = 0;
  bool aborted = false;
  for (int32_t i = 0; i < n; ++i) {
    if (i % kEscStride == 0 && EscPressed()) {
      aborted = true;
      break;
    }
    const TJwwEntNo e = EntNo[static_cast<size_t>(i)];
    if (e.yn != ekLine) {
      S_EntOne(e.yn, e.no, o);
      continue;
    }
    const TJwwEntLine* l = HeldEntity(EntLine, EntLineN, e.no);
    if (!l) continue;
    if (l->CrvNo > 0) {
      curve.emplace_back(l->CrvNo, i);
      maxCrv = std::max(maxCrv, l->CrvNo);
    } else {
      int32_t tracker = 0;
      S_EntLineP(e.no, o, i, tracker);
    }
  }

  // Second pass: the runs in increasing curve number, each in its own block,
  // its lines in index order. A stable sort by curve number groups the runs
  // and keeps index order within each, so the pass costs the same whatever
  // the curve numbers are, instead of one scan of the whole index per curve
  // number and one forward scan per line.
  if (!aborted && maxCrv > 0) {
    SortByCurve(curve);
    size_t k = 0;
    // The key is probed once per curve number, numbers that no line carries
    // included; 64 bits so that a largest number of 2^31 - 1 ends the loop.
    // Without a probe there is nothing to ask, and the walk goes straight to
    // the next number a line carries: a program may give a line any curve
    // number, and 2^31 empty steps would take seconds.
    const bool probing = HasEscProbe();
    for (int64_t j = 1; j <= maxCrv; ++j) {
      if (!probing && k < curve.size()) j = curve[k].first;
      if (EscPressed()) {
        aborted = true;
        break;
      }
      int32_t tracker = 0;
      for (; k < curve.size() && curve[k].first == j; ++k) {
        // p is the position just before the next line of the same run, or
        // past the index when this line is the run's last.
        const bool more = k + 1 < curve.size() && curve[k + 1].first == j;
        const int32_t p = more ? curve[k + 1].second - 1 : n + 1;
        const TJwwEntNo e = EntNo[static_cast<size_t>(curve[k].second)];
        S_EntLineP(e.no, o, p, tracker);
      }
    }
  }

  // The lines held only as solids, as those solids.
  size_t run = 0;
  for (size_t k = 0; !aborted && k < solidLines_.size(); ++k) {
    if (k % kEscStride == 0 && EscPressed()) {
      aborted = true;
      break;
    }
    S_EntSld2(SolidOfHeldLine(k, run), o);
  }

  if (aborted) StopJwwGaibu();
  ReplayStopped = aborted;
  S_LGrp(CurLGrp);
  S_Lay(CurLay);
}

bool TJGdata::S_EntAllSave(const std::u16string& fn, int32_t a1, int32_t a2, int32_t a3,
                           int32_t a4, int32_t a5, int32_t a6, int32_t a7, int32_t a8) {
  const Overrides o{a1, a2, a3, a4, a5, a6, a7, a8};
  return ReplaySave(o, false, [&fn](const std::function<SavePiece()>& next) {
    return SaveFileAtomicInPieces(fn, next);
  }, fn);
}

bool TJGdata::SaveLinesAsSolids(const std::u16string& fn) {
  const Overrides o{-1, -1, -1, -1, -1, -1, -1, 0};
  return ReplaySave(o, true, [&fn](const std::function<SavePiece()>& next) {
    return SaveFileAtomicInPieces(fn, next);
  }, fn);
}

bool TJGdata::SaveLinesAsSolidsToBytes(std::string& out) {
  const Overrides o{-1, -1, -1, -1, -1, -1, -1, 0};
  out.clear();
  const bool saved = ReplaySave(
      o, true,
      [&out](const std::function<SavePiece()>& next) {
        SaveResult r;
        try {
          for (;;) {
            const SavePiece p = next();
            if (p.stop) {
              out.clear();
              r.reason = "the content was stopped before its end";
              return r;
            }
            if (p.bytes.empty()) break;
            out.append(p.bytes);
          }
        } catch (...) {
          out.clear();
          r.reason = "out of memory";
          r.cause = SaveResult::Cause::NoMemory;
          return r;
        }
        r.ok = true;
        return r;
      },
      std::u16string());
  if (!saved) out.clear();
  return saved;
}

bool TJGdata::ReplaySave(const Overrides& o, bool linesAsSolids,
                         const std::function<SaveResult(const std::function<SavePiece()>&)>& save,
                         const std::u16string& fn) {
  ReplayStopped = false;
  if (t_MemLost) {
    // The answer is incomplete already: it is refused, as SaveTempFile does.
    if (!fn.empty()) return SaveTempFile(fn);
    RefuseIncomplete();
    return false;
  }

  // The lines the buffer holds first ("hd"), then the records of the
  // replay, which go straight into the answer's bytes (sink): the answer is
  // never held whole, in the buffer or in bytes.
  jww_answer::Sink sink(MojiCode);
  {
    std::string head;
    jww_answer::Encoder encoder(MojiCode);
    const size_t count = t_MemN > 0 ? std::min(static_cast<size_t>(t_MemN), t_Mem.size()) : 0;
    for (size_t k = 0; k < count; ++k) encoder.Put(t_Mem[k], head);
    // An answer whose first line is the replay's: the mark comes first.
    if (MojiCode && encoder.lines() == 0) head = "\xEF\xBB\xBF";
    sink.piece.Append(head);
    sink.lines = encoder.lines();
    sink.replaced = encoder.replaced();
    t_MemN = 0;
  }

  const int32_t n = std::min<int32_t>(EntN, static_cast<int32_t>(EntNo.size()));
  ReplayWalk walk = Walk(o, n, linesAsSolids);
  bool done = false;
  const bool refuse = RefuseReplacement;
  bool refused = false;
  // The saver's next piece: the replay walks on until a piece is full. A
  // stop leaves the file as it was: after an Escape, a refusal, or a line
  // lost for lack of memory. A piece handed over stays valid until the
  // next call, which starts the next piece in its place.
  bool handed = false;
  auto next = [&]() -> SavePiece {
    if (handed) sink.piece.Clear();
    handed = false;
    sink_ = &sink;
    while (sink.piece.Size() < jww_answer::kPiece && !done) {
      if (!ReplayStep(walk)) {
        done = true;
        sink_ = nullptr;
        if (walk.stopped || t_MemLost) return SavePiece::Stop();
        if (sink.lines == 0) {  // nothing at all: "hq"
          std::string quit;
          jww_answer::Encoder(MojiCode).PutQuit(quit);
          sink.piece.Clear();
          sink.piece.Append(quit);
        }
        break;
      }
      if (t_MemLost) {
        sink_ = nullptr;
        return SavePiece::Stop();
      }
    }
    sink_ = nullptr;
    refused = refuse && sink.replaced.count != 0;
    if (refused) return SavePiece::Stop();
    handed = true;
    return SavePiece(sink.piece.View());
  };

  try {
    LastSave = save(next);
  } catch (...) {
    sink_ = nullptr;
    throw;
  }
  sink_ = nullptr;
  ReplayStopped = walk.stopped;
  LastSave.replaced = sink.replaced.count;
  LastSave.firstReplaced = sink.replaced.first;
  LastSave.firstReplacedLine = sink.replaced.line;
  bool saved = LastSave.ok;
  if (refused) {
    jww_answer::Refuse(LastSave, sink.replaced, AnswerEncodingName());
    saved = false;
  } else if (walk.stopped || t_MemLost) {
    // The file was left as it was; what the buffer now holds is the answer
    // (after an abort: the closing records), or it is refused as incomplete.
    if (!fn.empty()) {
      saved = SaveTempFile(fn);
    } else {
      if (t_MemLost) {
        RefuseIncomplete();
      } else {
        LastSave = SaveResult{};
        LastSave.reason = "the answer was abandoned with Escape";
      }
      saved = false;
    }
  }
  // What the buffer still holds is the tail of an answer whose head went to
  // the file (or was refused with it): saved again on its own it would lack
  // "hd" and everything before it, so it goes. An incomplete answer keeps
  // its flag, and every save refuses it.
  if (!t_MemLost) {
    t_MemN = 0;
    std::vector<std::u16string>().swap(t_Mem);
  }
  return saved;
}
