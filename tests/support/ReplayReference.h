// The replays written straight from their documented algorithms, against
// the public methods and fields of TJGdata only: S_EntAll entry by entry,
// and S_EntAllp with one scan of the whole index per curve number, a forward
// scan for each line's next line of the same run, and the block test on the
// entry after p. The replay tests and the benchmarks check the library's
// replays against them, answer for answer. Not installed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "exchange/JwwGaibu.h"
#include "platform/Platform.h"

namespace replay_reference {

// Replay overrides in the argument order of S_EntAll. a1 and a2 replace the layer group and layer,
// a3 the colour, a4 the line type, a5 the width, a6 the text colour, a7 the value for S_Mbs, and
// a8 is the colour value sent when a3 is 10. A value of -1 in a1 to a7 keeps what the entity
// holds.
struct Ov {
  int32_t a1, a2, a3, a4, a5, a6, a7, a8;
};

// Just -1 means "keep": Pick(-1, 6) gives 6, while Pick(0, 6) gives 0 and Pick(-2, 6) passes -2
// on.
inline int32_t Pick(int32_t over, int32_t own) { return over == -1 ? own : over; }

inline void RefHead(TJGdata& jg, const TJwwEntAttr& att, const Ov& o) {
  // Group and layer use a range test instead of Pick, so 16 or -5 falls back to the entity's value
  // just as -1 does.
  jg.S_LGrp(o.a1 >= 0 && o.a1 <= 15 ? o.a1 : att.LGrp);
  jg.S_Lay(o.a2 >= 0 && o.a2 <= 15 ? o.a2 : att.Lay);
}

// Colour number 10 needs a second value, the colour itself. It comes from the entity when the
// entity's own 10 is kept and from a8 when the override is 10; other numbers go out through S_Col
// and leave both values unused.
inline void RefSolidColour(TJGdata& jg, const TJwwEntAttr& att, int32_t color, const Ov& o) {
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

inline void RefText(TJGdata& jg, const TJwwEntText& t, const Ov& o) {
  if (o.a6 == -1) {
    jg.S_Mjs(t.cn, t.mw, t.mh, t.md, t.att.Col, 0);
  } else {
    // A colour override turns the text into type 0 with its own stored size, so that a6 can take
    // effect while the size stays as it was.
    jg.S_Mjs(0, t.mw, t.mh, t.md, o.a6, 0);
  }
  jg.S_Mbs(Pick(o.a7, t.cc));
}

// The attribute bits, then the entity record; bits of an entity whose record
// is dropped are taken back.
template <class F>
inline void RefBits(TJGdata& jg, int32_t attr, F&& rec) {
  // A scratch object collects the attribute lines apart from jg, because whether they are wanted
  // is known only after rec has run.
  TJGdata bits;
  bits.S_Attr(attr);
  const int32_t n = jg.t_MemN;
  rec();
  // An unchanged line count means the record was dropped; returning here leaves the collected bits
  // behind in the scratch object.
  if (jg.t_MemN == n) return;
  // Put the bits in front of the record lines just written.
  std::vector<std::u16string> tail(jg.t_Mem.begin() + n, jg.t_Mem.begin() + jg.t_MemN);
  // Rewinding the count makes SendMem continue at n, which is why the record lines were copied to
  // tail first. With n = 5, one record line and one bit line, the bit line lands at 5 and the
  // record at 6.
  jg.t_MemN = n;
  for (int32_t i = 0; i < bits.t_MemN; ++i) jg.SendMem(bits.t_Mem[static_cast<size_t>(i)]);
  for (const auto& l : tail) jg.SendMem(l);
}

inline void RefLineAttrs(TJGdata& jg, const TJwwEntAttr& att, const Ov& o) {
  RefHead(jg, att, o);
  jg.S_Col(Pick(o.a3, att.Col), 0);
  jg.S_Ltp(Pick(o.a4, att.Ltp), 0);
  jg.S_Wid(Pick(o.a5, att.Wid));
}

// Writes one line with its run markers. tracker is carried from call to call: 0 while no run is
// open, otherwise the curve number of the open run. p is a position such that entry p + 1 decides
// whether the run goes on.
inline void RefLineP(TJGdata& jg, int32_t no, const Ov& o, int32_t p, int32_t& tracker) {
  const TJwwEntLine& e = jg.EntLine[static_cast<size_t>(no)];
  RefLineAttrs(jg, e.att, o);
  // The start marker goes after the attributes and before the line itself. A line with curve
  // number 0 opens nothing, and a further line of the open run adds no second marker.
  if (e.CrvNo > 0 && e.CrvNo != tracker) {
    jg.S_PLineStart();
    tracker = e.CrvNo;
  }
  RefBits(jg, e.att.Attr, [&] { jg.S_Line(e.x1, e.y1, e.x2, e.y2); });
  // The order of the tests matters: the bound comes before EntNo is read, and yn == 1 before no is
  // used as an index into EntLine, since no counts within the array of its own kind.
  const bool stays =
      p + 1 <= jg.EntN - 1 && jg.EntNo[static_cast<size_t>(p + 1)].yn == 1 && tracker > 0 &&
      jg.EntLine[static_cast<size_t>(jg.EntNo[static_cast<size_t>(p + 1)].no)].CrvNo == tracker;
  if (!stays) {
    if (tracker > 0) jg.S_PLineEnd();
    tracker = 0;
  }
}

// yn selects the array and no the element in it; an unknown kind writes nothing. Attributes go out
// before RefBits, so they stay in the output even if the record is dropped.
inline void RefOne(TJGdata& jg, int32_t yn, int32_t no, const Ov& o) {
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
      // Points and marks send their colour through S_PCol, and no line type is sent for them.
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
      // The bits of the dimension and of its line are merged into one value, as a single record
      // stands for both; colour, line type and width come from the line part.
      RefBits(jg, e.att.Attr | e.lin.att.Attr, [&] {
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
      RefBits(jg, e.att.Attr, [&] { jg.S_Solid4(e.x1, e.y1, e.x2, e.y2, e.x3, e.y3, e.x4, e.y4); });
      break;
    }
    case 12:
    case 13: {
      const auto& e = yn == 12 ? jg.EntSldC[k] : jg.EntSldE[k];
      RefHead(jg, e.att, o);
      RefSolidColour(jg, e.att, e.Color, o);
      // Of the two kinds sharing this case, just 13 sends a width.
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

inline void RefEntAll(TJGdata& jg, const Ov& o) {
  if (jg.Zusun) jg.SendMem(u"bz");
  for (int32_t i = 0; i < jg.EntN; ++i) {
    // The test also holds at i = 0, so Escape pressed before the start leaves no entity written.
    // After that it is looked at again at 100, 200 and so on.
    if (i % 100 == 0 && EscPressed()) {
      jg.StopJwwGaibu();
      break;
    }
    RefOne(jg, jg.EntNo[static_cast<size_t>(i)].yn, jg.EntNo[static_cast<size_t>(i)].no, o);
  }
  // This runs after an abort too, so the current layer group and layer are sent last in both
  // outcomes.
  jg.S_LGrp(jg.CurLGrp);
  jg.S_Lay(jg.CurLay);
}

// Works in two passes: the first writes what belongs to no run, in index order, and finds the
// highest curve number m; the second writes the runs by curve number from 1 to m. Lines of a run
// therefore follow the other entities even if they were added earlier.
inline void RefEntAllp(TJGdata& jg, const Ov& o) {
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
        // With curve number 0 the fresh tracker stays 0, so no marker is written whatever entry
        // follows i.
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
      // A fresh tracker per curve number makes the first line found open the run.
      int32_t tracker = 0;
      for (int32_t i = 0; i < jg.EntN; ++i) {
        if (!runLine(i, j)) continue;
        // Stands for "no next line": p + 1 is then beyond the last entry, so RefLineP closes the
        // run. With EntN = 10, p is 11 and 12 <= 9 fails.
        int32_t p = jg.EntN + 1;
        for (int32_t k = i + 1; k < jg.EntN; ++k) {
          if (runLine(k, j)) {
            // One less than the entry found, because RefLineP looks at p + 1. For lines of one run
            // at 2 and 5, the first gets p = 4 and sees entry 5, which keeps the run open.
            p = k - 1;
            break;
          }
        }
        RefLineP(jg, jg.EntNo[static_cast<size_t>(i)].no, o, p, tracker);
      }
    }
  }
  // Both passes merely set the flag, so the stop is made once, and before the layer group and
  // layer are sent.
  if (aborted) jg.StopJwwGaibu();
  jg.S_LGrp(jg.CurLGrp);
  jg.S_Lay(jg.CurLay);
}

}  // namespace replay_reference
