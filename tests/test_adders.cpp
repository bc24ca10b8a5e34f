// Adding entities in code: the attribute setters and the adders of every kind,
// in both forms.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "exchange/JwwGaibu.h"
#include "util/MyFunc.h"

namespace {

std::string U8(const std::u16string& s) { return U16ToUtf8(s); }

// Lines of the output buffer, as UTF-8 for readable failures.
std::vector<std::string> Out(const TJGdata& jg) {
  std::vector<std::string> r;
  // The count t_MemN bounds the loop, not the size of t_Mem, which may be larger than the number
  // of valid lines.
  for (int32_t i = 0; i < jg.t_MemN; ++i) r.push_back(U8(jg.t_Mem[static_cast<size_t>(i)]));
  return r;
}

// A recognisable attribute record.
TJwwEntAttr Attr(int32_t col) {
  // The values differ from one another and from a new object's state, so a swapped or forgotten
  // field shows up in a comparison. IPNo 9 in particular stands out, because entities added
  // through the setters get 0.
  TJwwEntAttr a;
  a.IPNo = 9;
  a.LGrp = 3;
  a.Lay = 4;
  a.Col = col;
  a.Ltp = 6;
  a.Wid = 7;
  a.Attr = 2;
  return a;
}

// Entity count of every kind plus the index, to see what a call added.
std::vector<int32_t> Counts(const TJGdata& jg) {
  // EntN must stay first: the rejection table sums the growth of the arrays from position 1 on and
  // would otherwise count the index entry as well.
  return {jg.EntN,     jg.EntLineN, jg.EntCircN, jg.EntArcN,  jg.EntTextN,
          jg.EntPntN,  jg.EntMarkN, jg.EntDimN,  jg.EntSld2N, jg.EntSld3N,
          jg.EntSld4N, jg.EntSldCN, jg.EntSldEN, jg.EntSldON, jg.EntSldGN};
}

// ---------------------------------------------------------------------------
// Attribute setters.

TEST(Setters, WidthMbsAndFontCorrections) {
  TJGdata jg;
  // The current values are set before the setters run because -1 as a width and an empty font name
  // fall back to them.
  jg.CurWid = 7;
  jg.CurFont = u"CUR";
  // -1 takes the current width 7, 0 to 30000 is kept, and other values become 0 instead of being
  // clamped: 30001 gives 0, not 30000.
  struct {
    int32_t in, out;
  } wid[] = {{-1, 7}, {0, 0}, {30000, 30000}, {30001, 0}, {-2, 0}, {15, 15}};
  for (const auto& c : wid) {
    SCOPED_TRACE(c.in);
    jg.A_Wid(c.in);
    EXPECT_EQ(jg.GetWState().Wid, c.out);
  }
  jg.CurWid = 40000;  // a current width out of range becomes 0 as well
  jg.A_Wid(-1);
  EXPECT_EQ(jg.GetWState().Wid, 0);

  // Values from 0 to 8 are kept and others become 0. Unlike the width, -1 has no fallback to a
  // current value here.
  struct {
    int32_t in, out;
  } mbs[] = {{9, 0}, {-1, 0}, {8, 8}, {0, 0}, {4, 4}};
  for (const auto& c : mbs) {
    SCOPED_TRACE(c.in);
    jg.A_Mbs(c.in);
    EXPECT_EQ(jg.GetWState().Mbs, c.out);
  }

  // An empty name and "<>" both mean the current font. The match is exact: "< >" with a blank
  // inside is stored as an ordinary name.
  struct {
    std::u16string in, out;
  } font[] = {{u"", u"CUR"},
              {u"<>", u"CUR"},
              {u"ABC", u"ABC"},
              {u"<\uFF2D\uFF33 \u660E\u671D>", u"<\uFF2D\uFF33 \u660E\u671D>"},
              {u"< >", u"< >"}};
  for (const auto& c : font) {
    SCOPED_TRACE(U8(c.in));
    jg.A_Font(c.in);
    EXPECT_EQ(jg.GetWState().Font, c.out);
  }
}

TEST(Setters, ColoursAndLineTypesWithModeAndDisplayColour) {
  TJGdata jg;
  jg.CurCol = 4;
  jg.CurLtp = 3;
  // The display colour packs red in the low byte, then green times 256, then blue times 65536, so
  // 65280 = 255 * 256 is pure green. A colour number without a display colour yields 0.
  struct {
    int32_t col, mode, wCol, disp;
  } cols[] = {
      {12, 1, 103, 65280},         // the tool's 12 is the host's 103, green
      {12, 0, 12, 0},              // the host's 12 has no display colour
      {0, 1, 4, 192 + 192 * 256},  // 0 is the current colour (4: yellow)
      {1, 0, 1, 192 * 256 + 192 * 65536},
      {102, 0, 102, 255},  // red in the low byte
      {9, 2, 9, 255 + 128 * 256 + 255 * 65536},
  };
  for (const auto& c : cols) {
    SCOPED_TRACE(testing::Message() << c.col << " mode " << c.mode);
    jg.A_Col(c.col, c.mode);
    EXPECT_EQ(jg.GetWState().Col, c.wCol);
    EXPECT_EQ(jg.aCol, c.disp);
    // None of the expected display colours is -1, so the check after A_PCol passes only if A_PCol
    // sets aCol itself and does not just leave the result of A_Col standing.
    jg.aCol = -1;
    jg.A_PCol(c.col, c.mode);
    EXPECT_EQ(jg.GetWState().PtCol, c.wCol);
    EXPECT_EQ(jg.aCol, c.disp);
  }
  EXPECT_EQ(jg.GetWState().Col, 9) << "A_PCol leaves the colour alone";

  // With mode 1 a line type is translated, 15 to 16 and 19 to 31, and 0 takes the current type 3.
  // With mode 0 it is stored unchanged: 15 stays 15 and even -4 is kept.
  struct {
    int32_t ltp, mode, out;
  } ltps[] = {{9, 1, 9}, {15, 1, 16}, {19, 1, 31}, {0, 1, 3}, {15, 0, 15}, {-4, 0, -4}};
  for (const auto& c : ltps) {
    SCOPED_TRACE(testing::Message() << c.ltp << " mode " << c.mode);
    jg.A_Ltp(c.ltp, c.mode);
    EXPECT_EQ(jg.GetWState().Ltp, c.out);
  }
  EXPECT_EQ(jg.aSCol, 0) << "colour setters leave the solid display colour alone";
}

TEST(Setters, SolidColoursAreCorrectedAndPacked) {
  TJGdata jg;
  // A packed colour must lie within 0 to 0xFFFFFF. One step beyond, 0x1000000, gives 0 and is not
  // cut down to its low 24 bits or to the highest value.
  struct {
    int32_t in, out;
  } scol[] = {{255, 255}, {-5, 0}, {0xFFFFFF, 0xFFFFFF}, {0x1000000, 0}, {0, 0}};
  for (const auto& c : scol) {
    SCOPED_TRACE(c.in);
    jg.A_SCol(c.in);
    EXPECT_EQ(jg.GetWState().SlCol, c.out);
    EXPECT_EQ(jg.aSCol, c.out);
  }
  // Components are corrected one by one before packing: in (-1, 255, 0) only red becomes 0 and
  // green survives as 65280, while 300 as red becomes 0 and not 255. For (255, 128, 0) the result
  // is 255 + 128 * 256 = 33023.
  struct {
    int32_t r, g, b, out;
  } rgb[] = {{300, 0, 0, 0},      {255, 128, 0, 33023}, {1, 2, 3, 1 + 2 * 256 + 3 * 65536},
             {-1, 255, 0, 65280}, {0, 0, 256, 0},       {0, 0, 255, 16711680}};
  for (const auto& c : rgb) {
    SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
    jg.A_SColRGB(c.r, c.g, c.b);
    EXPECT_EQ(jg.GetWState().SlCol, c.out);
    EXPECT_EQ(jg.aSCol, c.out);
  }
  // Colour 1 is the value of a new object. Code that wants a solid drawn in its own colour has to
  // call A_Col(10, 0) as well.
  EXPECT_EQ(jg.GetWState().Col, 1) << "the solid colour does not set colour 10";
  EXPECT_EQ(jg.aCol, 0);
}

TEST(Setters, AttributeBitsAndUnlimitedLayers) {
  TJGdata jg;
  // Only the five low bits count, and 8 gives way when 16 is set too: 24 = 8 + 16 becomes 16, and
  // 31 becomes 23. Alone, or with 1 as in 9, the 8 is kept. -1 has the five low bits set and
  // therefore ends as 23, while 32 has none of them and gives 0.
  struct {
    int32_t in, out;
  } bits[] = {{24, 16}, {9, 9}, {31, 23}, {8, 8}, {32, 0}, {33, 1}, {-1, 23}, {0, 0}};
  for (const auto& c : bits) {
    SCOPED_TRACE(c.in);
    jg.A_Attr(c.in);
    EXPECT_EQ(jg.GetWState().Attr, c.out);
  }
  // Layer group and layer pass through the setters without a range check, so values outside 0 to
  // 15 have to come back as given.
  jg.A_LGrp(20);
  jg.A_Lay(-3);
  EXPECT_EQ(jg.GetWState().LGrp, 20);
  EXPECT_EQ(jg.GetWState().Lay, -3);
}

TEST(Setters, TextTypeStoresSizeForEveryTypeAndFallsBackToCurrent) {
  TJGdata jg;
  // Type 3 has sizes of its own in Mojisyu, yet the passed width, height, spacing and colour are
  // stored all the same. The text colour also drives aCol, here 128 * 256 + 128 * 65536 for colour
  // 7.
  jg.A_Mjs(3, 9.5, 8.5, 0.25, 7, 0);
  auto w = jg.GetWState();
  EXPECT_EQ(w.Mjs, 3);
  EXPECT_EQ(w.MjsW, 9.5);
  EXPECT_EQ(w.MjsH, 8.5);
  EXPECT_EQ(w.MjsD, 0.25);
  EXPECT_EQ(w.MjsC, 7);
  EXPECT_EQ(jg.aCol, 128 * 256 + 128 * 65536);

  jg.A_Mjs(0, 2.5, 3, 0.5, 12, 1);  // the tool's 12 is the host's 103
  w = jg.GetWState();
  EXPECT_EQ(w.Mjs, 0);
  EXPECT_EQ(w.MjsC, 103);
  EXPECT_EQ(jg.aCol, 65280);

  // Out of range: the current type; with current type 0 its size and colour.
  jg.CurMjs = 0;
  jg.CurMjsW = 4.5;
  jg.CurMjsH = 5.5;
  jg.CurMjsD = 1.5;
  jg.CurMjsC = 5;
  // 11 is no valid type, so CurMjs replaces it. As that is 0, a type without a size of its own,
  // size and colour come from the CurMjs fields and the passed ones are ignored.
  jg.A_Mjs(11, 1, 1, 1, 1, 0);
  w = jg.GetWState();
  EXPECT_EQ(w.Mjs, 0);
  EXPECT_EQ(w.MjsW, 4.5);
  EXPECT_EQ(w.MjsH, 5.5);
  EXPECT_EQ(w.MjsD, 1.5);
  EXPECT_EQ(w.MjsC, 5);
  EXPECT_EQ(jg.aCol, 192 + 192 * 65536);

  // With a current type other than 0 the fallback changes the type number alone: -1 becomes 4,
  // while width 6 and colour 2 from the call are kept.
  jg.CurMjs = 4;
  jg.A_Mjs(-1, 6, 7, 8, 2, 0);
  w = jg.GetWState();
  EXPECT_EQ(w.Mjs, 4);
  EXPECT_EQ(w.MjsW, 6) << "passed values stay when the current type is not 0";
  EXPECT_EQ(w.MjsC, 2);
}

// A setter called after records were written must not make the next record
// of its kind look already written: the host still has the written value.
TEST(Setters, SetterAfterWrittenRecordsDoesNotSuppressTheNextRecord) {
  TJGdata jg;
  // These four records tell the host group 0, layer 0, colour 2 and line type 1. They form the
  // written state with which the replay at the end has to compare.
  jg.S_Init();
  jg.S_LGrp(0);
  jg.S_Lay(0);
  jg.S_Col(2, 0);
  jg.S_Ltp(1, 0);
  jg.StopJwwGaibu();

  // The setters now hold 5 and 3, the same values the new line gets. Comparing the line with the
  // setters' state instead of the written one would find no difference and lose both records.
  jg.A_Col(5, 0);
  jg.A_Ltp(3, 0);
  jg.A_Line(0, 0, 10, 0);
  // The -1 arguments keep the attributes stored with the entity. The final 0 is a solid colour
  // value, which matters only with a colour override of 10.
  jg.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
  // Layer group and layer are as written and stay suppressed; the colour and
  // line type set after the last records are written.
  EXPECT_EQ(Out(jg), (std::vector<std::string>{"lc5", "lt3", "0 0 10 0"}));
}

// ---------------------------------------------------------------------------
// Adders: what is added and what is rejected.

struct AddCase {
  // Shown through SCOPED_TRACE, so a failing row of the table can be told by its name.
  const char* name;
  // Runs on a fresh object that already holds one line; it should make exactly one adder call, as
  // the checks expect at most one new entry.
  std::function<void(TJGdata&)> call;
  int32_t kind;  // 0: nothing is added
};

TEST(Adders, ToleranceAndRejectionTable) {
  // The tolerance the adders work with. A difference below it counts as none, one of exactly 1e-10
  // as real: that is why the rows use half, one and two times this value.
  const double e = 1e-10;
  // The kind is that of the array which must grow, so A_SolidD goes with ekSolidE. Zero flatness
  // is accepted for an arc but not for the round solids. A_SolidC takes 0, 5, 100 and -1 as its
  // last argument, A_SolidD just 0 and 100, and the ring-like A_SolidO and A_SolidG need ri below
  // r by at least the tolerance.
  const AddCase cases[] = {
      {"line zero", [](TJGdata& j) { j.A_Line(0, 0, 0, 0); }, 0},
      {"line half eps", [=](TJGdata& j) { j.A_Line(0, 0, 0.5 * e, 0); }, 0},
      {"line half eps y", [=](TJGdata& j) { j.A_Line(5, 5, 5, 5 + 0.5 * e); }, 0},
      {"line exactly eps", [=](TJGdata& j) { j.A_Line(0, 0, e, 0); }, ekLine},
      {"line two eps", [=](TJGdata& j) { j.A_Line(0, 0, 2 * e, 0); }, ekLine},
      {"line one coord differs", [=](TJGdata& j) { j.A_Line(0, 0, 0.5 * e, 5); }, ekLine},
      {"circle half eps", [=](TJGdata& j) { j.A_Circle(0, 0, 0.5 * e); }, 0},
      {"circle eps", [=](TJGdata& j) { j.A_Circle(0, 0, e); }, ekCircle},
      {"circle two eps", [=](TJGdata& j) { j.A_Circle(0, 0, 2 * e); }, ekCircle},
      {"circle negative", [](TJGdata& j) { j.A_Circle(0, 0, -5); }, 0},
      {"arc zero r", [](TJGdata& j) { j.A_Arc(0, 0, 0, 0, 90, 1, 0); }, 0},
      {"arc zero he", [](TJGdata& j) { j.A_Arc(0, 0, 5, 0, 90, 0, 0); }, ekArc},
      {"point origin", [](TJGdata& j) { j.A_Ten(0, 0); }, ekPoint},
      {"mark any", [](TJGdata& j) { j.A_Mark(0, 0, 0, 0, 99); }, ekMark},
      {"text", [](TJGdata& j) { j.A_Text(0, 0, 0, 1, 0, u"A"); }, ekText},
      {"text blanks", [](TJGdata& j) { j.A_Text(0, 0, 0, 1, 0, u" \u3000\t "); }, 0},
      {"text empty", [](TJGdata& j) { j.A_Text(0, 0, 0, 1, 0, u""); }, 0},
      {"text no direction", [](TJGdata& j) { j.A_Text(0, 0, 0, 0, 0, u"A"); }, 0},
      {"text tiny direction", [=](TJGdata& j) { j.A_Text(0, 0, 0, 0.5 * e, -0.5 * e, u"A"); }, 0},
      {"text eps direction", [=](TJGdata& j) { j.A_Text(0, 0, 0, 0, e, u"A"); }, ekText},
      {"dim", [](TJGdata& j) { j.A_Dim(0, 0, 3, 4, 0, 0, 1, 0, u"x"); }, ekDim},
      {"dim zero line", [](TJGdata& j) { j.A_Dim(1, 1, 1, 1, 0, 0, 1, 0, u"x"); }, 0},
      {"dim no direction", [](TJGdata& j) { j.A_Dim(0, 0, 3, 4, 0, 0, 0, 0, u"x"); }, 0},
      {"solid2", [](TJGdata& j) { j.A_Solid2(0, 0, 1, 0); }, ekSolid2},
      {"solid2 zero", [=](TJGdata& j) { j.A_Solid2(0, 0, 0.5 * e, 0); }, 0},
      {"solid3", [](TJGdata& j) { j.A_Solid3(0, 0, 1, 0, 1, 1); }, ekSolid3},
      {"solid3 p1=p2", [](TJGdata& j) { j.A_Solid3(0, 0, 0, 0, 1, 1); }, 0},
      {"solid3 p2=p3", [](TJGdata& j) { j.A_Solid3(0, 0, 1, 1, 1, 1); }, 0},
      {"solid3 p3=p1", [](TJGdata& j) { j.A_Solid3(0, 0, 1, 1, 0, 0); }, 0},
      {"solidC 0", [](TJGdata& j) { j.A_SolidC(0, 0, 5, 1, 0, 0, 90, 0); }, ekSolidC},
      {"solidC 5", [](TJGdata& j) { j.A_SolidC(0, 0, 5, 1, 0, 0, 90, 5); }, ekSolidC},
      {"solidC 100", [](TJGdata& j) { j.A_SolidC(0, 0, 5, 1, 0, 0, 90, 100); }, ekSolidC},
      {"solidC -1", [](TJGdata& j) { j.A_SolidC(0, 0, 5, 1, 0, 0, 90, -1); }, ekSolidC},
      {"solidC 3", [](TJGdata& j) { j.A_SolidC(0, 0, 5, 1, 0, 0, 90, 3); }, 0},
      {"solidC zero he", [](TJGdata& j) { j.A_SolidC(0, 0, 5, 0, 0, 0, 90, 0); }, 0},
      {"solidC zero r", [](TJGdata& j) { j.A_SolidC(0, 0, 0, 1, 0, 0, 90, 0); }, 0},
      {"solidD 0", [](TJGdata& j) { j.A_SolidD(0, 0, 5, 1, 0, 0, 90, 0); }, ekSolidE},
      {"solidD 100", [](TJGdata& j) { j.A_SolidD(0, 0, 5, -1, 0, 0, 90, 100); }, ekSolidE},
      {"solidD 5", [](TJGdata& j) { j.A_SolidD(0, 0, 5, 1, 0, 0, 90, 5); }, 0},
      {"solidD -1", [](TJGdata& j) { j.A_SolidD(0, 0, 5, 1, 0, 0, 90, -1); }, 0},
      {"solidD zero he", [=](TJGdata& j) { j.A_SolidD(0, 0, 5, 0.5 * e, 0, 0, 90, 0); }, 0},
      {"solidO", [](TJGdata& j) { j.A_SolidO(0, 0, 5, 1, 0, 0, 90, 2); }, ekSolidO},
      {"solidO ri=r", [](TJGdata& j) { j.A_SolidO(0, 0, 5, 1, 0, 0, 90, 5); }, 0},
      {"solidO ri>r", [](TJGdata& j) { j.A_SolidO(0, 0, 5, 1, 0, 0, 90, 6); }, 0},
      {"solidO ri=r-eps/2", [=](TJGdata& j) { j.A_SolidO(0, 0, 1, 1, 0, 0, 90, 1 - 0.5 * e); }, 0},
      {"solidO ri=r-2eps", [=](TJGdata& j) { j.A_SolidO(0, 0, 1, 1, 0, 0, 90, 1 - 2 * e); },
       ekSolidO},
      {"solidO ri zero", [](TJGdata& j) { j.A_SolidO(0, 0, 5, 1, 0, 0, 90, 0); }, 0},
      {"solidO he zero", [](TJGdata& j) { j.A_SolidO(0, 0, 5, 0, 0, 0, 90, 2); }, 0},
      {"solidG", [](TJGdata& j) { j.A_SolidG(0, 0, 5, 1, 0, 0, 90, 2); }, ekSolidG},
      {"solidG ri=r", [](TJGdata& j) { j.A_SolidG(0, 0, 5, 1, 0, 0, 90, 5); }, 0},
      {"solidG r zero", [](TJGdata& j) { j.A_SolidG(0, 0, 0, 1, 0, 0, 90, -1); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object per row keeps one case from shifting the counts and indices of the next.
    TJGdata jg;
    jg.A_Line(0, 0, 1, 1);  // something held before, so the new entry is entry 1
    const auto before = Counts(jg);
    c.call(jg);
    const auto after = Counts(jg);
    if (c.kind == 0) {
      // Comparing the whole list also catches a rejected call that grew an array without making an
      // index entry.
      EXPECT_EQ(after, before);
      continue;
    }
    // Stops this test before entry 1 is examined: the index is allocated in blocks, so reading
    // EntNo[1] would succeed even if nothing had been added.
    ASSERT_EQ(jg.EntN, 2);
    EXPECT_EQ(jg.EntNo[1].yn, c.kind);
    // The entry points at the new element: element 0 of its kind, except
    // for lines where one was held before.
    EXPECT_EQ(jg.EntNo[1].no, c.kind == ekLine ? 1 : 0);
    int32_t grown = 0;
    // Starts at 1 to leave EntN out. For a dimension the sum must be 1 too, because its line and
    // its text live inside the EntDim element and add nothing to EntLineN or EntTextN.
    for (size_t k = 1; k < after.size(); ++k) grown += after[k] - before[k];
    EXPECT_EQ(grown, 1) << "exactly one array grows";
  }
}

TEST(Adders, EntitiesTakeTheSetAttributes) {
  TJGdata jg;
  // Each setter gets a different number, apart from layer and attribute bits, which are both 5, so
  // a value stored in the wrong field is noticed.
  jg.A_LGrp(2);
  jg.A_Lay(5);
  jg.A_Col(3, 0);
  jg.A_Ltp(4, 0);
  jg.A_Wid(6);
  jg.A_Attr(5);
  jg.A_PCol(8, 0);
  jg.A_SCol(0x123456);

  jg.A_Line(0, 0, 1, 0);
  jg.A_Circle(1, 2, 3);
  jg.A_Ten(4, 5);
  jg.A_Mark(6, 7, 2, 45, 3);
  jg.A_Solid2(0, 0, 1, 1);
  jg.A_Solid3(0, 0, 1, 0, 1, 1);
  jg.A_Solid4(0, 0, 1, 0, 1, 1, 0, 1);
  jg.A_SolidC(0, 0, 1, 1, 0, 0, 90, 5);
  jg.A_SolidD(0, 0, 1, 1, 0, 0, 90, 100);
  jg.A_SolidO(0, 0, 2, 1, 0, 0, 90, 1);
  jg.A_SolidG(0, 0, 2, 1, 0, 0, 90, 1);

  TJwwEntAttr want;
  // No setter exists in this test for IPNo, and entities added without an attribute record are
  // expected to carry 0 there.
  want.IPNo = 0;
  want.LGrp = 2;
  want.Lay = 5;
  want.Col = 3;
  want.Ltp = 4;
  want.Wid = 6;
  want.Attr = 5;
  EXPECT_EQ(jg.EntLine[0].att, want);
  EXPECT_EQ(jg.EntLine[0].CrvNo, 0);
  EXPECT_EQ(jg.EntCirc[0].att, want);
  for (const TJwwEntAttr* a :
       {&jg.EntSld2[0].att, &jg.EntSld3[0].att, &jg.EntSld4[0].att, &jg.EntSldC[0].att,
        &jg.EntSldE[0].att, &jg.EntSldO[0].att, &jg.EntSldG[0].att}) {
    EXPECT_EQ(*a, want);
  }
  // The solid colour is stored with the element even though the colour is 3 and not 10; whether it
  // is used is decided when the entity is written.
  for (int32_t c :
       {jg.EntSld2[0].Color, jg.EntSld3[0].Color, jg.EntSld4[0].Color, jg.EntSldC[0].Color,
        jg.EntSldE[0].Color, jg.EntSldO[0].Color, jg.EntSldG[0].Color}) {
    EXPECT_EQ(c, 0x123456);
  }
  // Points and marks take the point colour.
  TJwwEntAttr pt = want;
  // A_PCol set 8, so points and marks differ from the other entities in the colour field alone;
  // layer, line type, width and bits are shared.
  pt.Col = 8;
  EXPECT_EQ(jg.EntPnt[0].att, pt);
  EXPECT_EQ(jg.EntMark[0].att, pt);
  // The bits stay in force: the adders do not clear them.
  EXPECT_EQ(jg.GetWState().Attr, 5);

  // Fields in argument order.
  EXPECT_EQ(jg.EntCirc[0].cx, 1);
  EXPECT_EQ(jg.EntCirc[0].cy, 2);
  EXPECT_EQ(jg.EntCirc[0].cr, 3);
  EXPECT_EQ(jg.EntMark[0].bai, 2);
  EXPECT_EQ(jg.EntMark[0].ang, 45);
  EXPECT_EQ(jg.EntMark[0].cod, 3);
  EXPECT_EQ(jg.EntSldC[0].fl, 5);
  EXPECT_EQ(jg.EntSldO[0].ri, 1);
  EXPECT_EQ(jg.EntSldO[0].cr, 2);

  // A later setter changes later entities only.
  jg.A_Col(9, 0);
  // Attributes are copied into the element when it is added. The first line therefore keeps colour
  // 3 after the setter has moved on to 9.
  jg.A_Line(0, 0, 2, 0);
  EXPECT_EQ(jg.EntLine[0].att.Col, 3);
  EXPECT_EQ(jg.EntLine[1].att.Col, 9);
}

TEST(Adders, ArcAndSolidArgumentOrder) {
  TJGdata jg;
  // An arc takes sa and ea before he and ka, while the round solids take he and ka first. The
  // distinct values 10, 20, 0.5 and 30 expose a call or an assignment that mixes up the two
  // orders.
  jg.A_Arc(1, 2, 3, 10, 20, 0.5, 30);
  const TJwwEntArc& a = jg.EntArc[0];
  EXPECT_EQ(a.cx, 1);
  EXPECT_EQ(a.cy, 2);
  EXPECT_EQ(a.cr, 3);
  EXPECT_EQ(a.sa, 10);
  EXPECT_EQ(a.ea, 20);
  EXPECT_EQ(a.he, 0.5);
  EXPECT_EQ(a.ka, 30);

  // Same numbers as for the arc but in the solid's order: 0.5 and 30 go to he and ka, then 10 and
  // 20 to sa and da. The element is looked for in EntSldE, the array behind A_SolidD.
  jg.A_SolidD(1, 2, 3, 0.5, 30, 10, 20, 100);
  const TJwwEntSldC& c = jg.EntSldE[0];
  EXPECT_EQ(c.he, 0.5);
  EXPECT_EQ(c.ka, 30);
  EXPECT_EQ(c.sa, 10);
  EXPECT_EQ(c.da, 20);
  EXPECT_EQ(c.fl, 100);

  // The last argument is a fraction here, so storing ri as an integer would turn 2.5 into 2 and
  // fail.
  jg.A_SolidG(1, 2, 3, 0.5, 30, 10, 20, 2.5);
  const TJwwEntSldD& g = jg.EntSldG[0];
  EXPECT_EQ(g.he, 0.5);
  EXPECT_EQ(g.ka, 30);
  EXPECT_EQ(g.sa, 10);
  EXPECT_EQ(g.da, 20);
  EXPECT_EQ(g.ri, 2.5);
}

TEST(Adders, ArcFlatnessAndMarkCorrections) {
  TJGdata jg;
  // A flatness smaller in size than 1e-10 is replaced by 1.0, on both sides of zero. Exactly 1e-10
  // is kept, and so is a negative value such as -0.5, so the test must be on the absolute value.
  struct {
    double he, stored;
  } arcs[] = {{0, 1.0}, {0.5e-10, 1.0}, {-0.5e-10, 1.0}, {1e-10, 1e-10}, {-0.5, -0.5}};
  for (const auto& c : arcs) {
    jg.A_Arc(0, 0, 5, 0, 90, c.he, 0);
    // The last element is found through the count EntArcN; the size of the vector includes unused
    // elements of the current block.
    EXPECT_EQ(jg.EntArc[static_cast<size_t>(jg.EntArcN - 1)].he, c.stored) << c.he;
  }
  // A scale below the tolerance becomes 1.0, and a code outside -7 to 11 becomes -3. The rows with
  // -7 and 11 hold the two ends of the range, those with -8 and 12 the first values beyond. A
  // negative scale such as -3 is kept.
  struct {
    double bai;
    int32_t cod;
    double bai2;
    int32_t cod2;
  } marks[] = {{0, 12, 1.0, -3},
               {2, -7, 2, -7},
               {-0.5e-10, -8, 1.0, -3},
               {1e-10, 11, 1e-10, 11},
               {-3, 0, -3, 0}};
  for (const auto& c : marks) {
    jg.A_Mark(1, 2, c.bai, 0, c.cod);
    const TJwwEntMark& m = jg.EntMark[static_cast<size_t>(jg.EntMarkN - 1)];
    EXPECT_EQ(m.bai, c.bai2) << c.bai;
    EXPECT_EQ(m.cod, c.cod2) << c.cod;
  }
}

TEST(Adders, TextsTakeTypeSizesOrExplicitSize) {
  TJGdata jg;
  // Type 3 is given unusual sizes and colour 6 straight in the table, so the values found in the
  // text can come from nowhere else.
  jg.Mojisyu[3] = TJwwMojisyu{4.5, 5.5, 0.75, 6};
  jg.A_Col(9, 0);  // a text's colour never comes from the colour
  jg.A_Mbs(4);
  jg.A_Font(u"FNT");
  // The size and colour passed as 1 must not appear in the text: for a type other than 0 the
  // Mojisyu entry is used when the text is added, not what A_Mjs stored.
  jg.A_Mjs(3, 1, 1, 1, 1, 0);
  jg.A_Text(10, 1, 2, 3, 4, u" A ");
  const TJwwEntText& t = jg.EntText[0];
  EXPECT_EQ(t.no, 0) << "a keyword number outside 0..9 becomes 0";
  EXPECT_EQ(t.cn, 3);
  EXPECT_EQ(t.mw, 4.5);
  EXPECT_EQ(t.mh, 5.5);
  EXPECT_EQ(t.md, 0.75);
  EXPECT_EQ(t.att.Col, 6);
  EXPECT_EQ(t.cc, 4);
  EXPECT_EQ(t.fo, u"FNT");
  EXPECT_EQ(t.st, u" A ");
  EXPECT_EQ(t.x1, 1);
  EXPECT_EQ(t.y1, 2);
  EXPECT_EQ(t.x2, 3);
  EXPECT_EQ(t.y2, 4);

  // Type 0 has no table entry in use, so this time width 2.5, height 3, spacing 0.5 and colour 4
  // must reach the text as passed.
  jg.A_Mjs(0, 2.5, 3, 0.5, 4, 0);
  jg.A_Text(9, 0, 0, 1, 0, u"\tB");
  const TJwwEntText& u = jg.EntText[1];
  EXPECT_EQ(u.no, 9);
  EXPECT_EQ(u.cn, 0);
  EXPECT_EQ(u.mw, 2.5);
  EXPECT_EQ(u.mh, 3);
  EXPECT_EQ(u.md, 0.5);
  EXPECT_EQ(u.att.Col, 4);
  EXPECT_EQ(u.st, u"\tB") << "control characters of a non-empty text are kept";

  // The lower side of the keyword range: -1 becomes 0 just as 10 did, while 9 above was kept.
  jg.A_Text(-1, 0, 0, 1, 0, u"C");
  EXPECT_EQ(jg.EntText[2].no, 0);
}

TEST(Adders, DimensionTextDefaultsToTheLength) {
  // Without a text of its own a dimension shows the length of its line: (3, 4) gives 5, and (1, 1)
  // gives the root of 2 with ten decimals. Trailing zeros are dropped, as 5 and 0.1 show. A text
  // with something besides blanks is kept whole, so " 7 " does not lose its spaces.
  struct {
    double x2, y2;
    std::u16string m, text;
  } cases[] = {
      {3, 4, u"", u"5"},        {1, 1, u"", u"1.4142135624"},
      {3, 4, u" \u3000", u"5"},  // blanks only count as empty
      {3, 4, u" 7 ", u" 7 "},   {0.1, 0, u"", u"0.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.text));
    TJGdata jg;
    jg.A_Dim(0, 0, c.x2, c.y2, 5, 6, 1, 0, c.m);
    ASSERT_EQ(jg.EntDimN, 1);
    EXPECT_EQ(jg.EntDim[0].txt.st, c.text);
  }
}

TEST(Adders, DimensionParts) {
  TJGdata jg;
  // Set apart from the line colour 3, so that colour 6 in the text part proves the lookup of type
  // 2.
  jg.Mojisyu[2] = TJwwMojisyu{4.5, 5.5, 0.75, 6};
  jg.A_LGrp(1);
  jg.A_Lay(2);
  jg.A_Col(3, 0);
  jg.A_Ltp(4, 0);
  jg.A_Attr(1);
  jg.A_Mbs(2);
  jg.A_Font(u"F");
  // The zeros have no effect on the result, because type 2 brings its size and colour from
  // Mojisyu.
  jg.A_Mjs(2, 0, 0, 0, 0, 0);
  jg.A_Dim(0, 0, 10, 0, 5, 1, 1, 0, u"10");
  ASSERT_EQ(jg.EntDimN, 1);
  ASSERT_EQ(jg.EntNo[0].yn, ekDim);
  const TJwwEntDim& d = jg.EntDim[0];
  // In field order: 1, 2, 3 and 4 are the group, layer, colour and line type set above, the final
  // 1 the attribute bits. The width was not set and stays 0.
  TJwwEntAttr want{0, 1, 2, 3, 4, 0, 1};
  EXPECT_EQ(d.att, want);
  EXPECT_EQ(d.lin.att, want);
  EXPECT_EQ(d.lin.CrvNo, 0);
  EXPECT_EQ(d.lin.x2, 10);
  TJwwEntAttr txt = want;
  txt.Col = 6;
  EXPECT_EQ(d.txt.att, txt);
  // A_Dim has no argument for the keyword number; its text is stored with 2.
  EXPECT_EQ(d.txt.no, 2);
  EXPECT_EQ(d.txt.cc, 2);
  EXPECT_EQ(d.txt.cn, 2);
  EXPECT_EQ(d.txt.mw, 4.5);
  EXPECT_EQ(d.txt.fo, u"F");
  EXPECT_EQ(d.txt.x1, 5);
  EXPECT_EQ(d.txt.y1, 1);
  EXPECT_EQ(d.txt.st, u"10");
  EXPECT_EQ(jg.EntLineN, 0) << "the dimension line is no line entity";
}

TEST(Adders, FourPointSolidFallback) {
  // Corners: a = (0,0), b = (10,0), c = (10,10), d = (0,10).
  struct Row {
    const char* name;
    // The corners in the order x1, y1 to x4, y4, as A_Solid4 takes them.
    double p[8];
    int32_t kind;    // 0: nothing
    double want[8];  // the corners held
  } rows[] = {
      {"none coincide", {0, 0, 10, 0, 10, 10, 0, 10}, ekSolid4, {0, 0, 10, 0, 10, 10, 0, 10}},
      {"P1=P2", {0, 0, 0, 0, 10, 10, 0, 10}, ekSolid3, {0, 0, 10, 10, 0, 10}},
      {"P1=P3", {0, 0, 10, 0, 0, 0, 0, 10}, 0, {}},
      {"P1=P4", {0, 0, 10, 0, 10, 10, 0, 0}, ekSolid3, {0, 0, 10, 0, 10, 10}},
      {"P2=P3", {0, 0, 10, 0, 10, 0, 0, 10}, ekSolid3, {0, 0, 10, 0, 0, 10}},
      {"P2=P4", {0, 0, 10, 0, 10, 10, 10, 0}, 0, {}},
      {"P3=P4", {0, 0, 10, 0, 10, 10, 10, 10}, ekSolid3, {0, 0, 10, 0, 10, 10}},
      // The reduced solid is tested again: (P1, P3, P1) is dropped.
      {"P1=P2=P4", {0, 0, 0, 0, 10, 10, 0, 0}, 0, {}},
      {"P1=P2 within eps", {0, 0, 0.5e-10, 0, 10, 10, 0, 10}, ekSolid3, {0, 0, 10, 10, 0, 10}},
  };
  // Two equal neighbours, P4 and P1 included, shrink the solid to three corners with the duplicate
  // left out: for P1=P2 the corners (0,0), (10,10), (0,10) remain. Equal opposite corners, P1=P3
  // or P2=P4, reject the call.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // Form 0 uses the setters' state and form 1 an explicit attribute record. Both must reduce or
    // reject in the same way, so each row runs through both.
    for (int form = 0; form < 2; ++form) {
      TJGdata jg;
      const TJwwEntAttr at = Attr(5);
      const double* p = r.p;
      if (form == 0) {
        jg.A_Solid4(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
      } else {
        jg.A_Solid4(at, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
      }
      if (r.kind == 0) {
        EXPECT_EQ(jg.EntN, 0);
        // Looks at both arrays, because a rejected call could have failed as a four-corner solid
        // or after its reduction to three.
        EXPECT_EQ(jg.EntSld3N + jg.EntSld4N, 0);
        continue;
      }
      ASSERT_EQ(jg.EntN, 1);
      EXPECT_EQ(jg.EntNo[0].yn, r.kind);
      if (r.kind == ekSolid4) {
        ASSERT_EQ(jg.EntSld4N, 1);
        EXPECT_EQ(jg.EntSld3N, 0);
        const auto& s = jg.EntSld4[0];
        const double got[8] = {s.x1, s.y1, s.x2, s.y2, s.x3, s.y3, s.x4, s.y4};
        for (int k = 0; k < 8; ++k) EXPECT_EQ(got[k], r.want[k]) << k;
        if (form == 1) {
          EXPECT_EQ(s.att, at);
        }
      } else {
        ASSERT_EQ(jg.EntSld3N, 1);
        EXPECT_EQ(jg.EntSld4N, 0);
        const auto& s = jg.EntSld3[0];
        const double got[6] = {s.x1, s.y1, s.x2, s.y2, s.x3, s.y3};
        // A three-corner solid fills six values; the last two of want are unused in these rows.
        for (int k = 0; k < 6; ++k) EXPECT_EQ(got[k], r.want[k]) << k;
        if (form == 1) {
          EXPECT_EQ(s.att, at) << "the fallback solid takes at";
        }
      }
    }
  }
}

TEST(Adders, GrowthInBlocksOfAThousand) {
  TJGdata jg;
  jg.A_Line(0, 0, 1, 0);
  EXPECT_EQ(jg.EntLine.size(), 1000u);
  EXPECT_EQ(jg.EntNo.size(), 1000u);
  // Adds 999 more lines, which fills the first block exactly without making it grow. The next
  // line, number 1001, is the one that must add a block.
  for (int i = 1; i < 1000; ++i) jg.A_Line(0, 0, 1, i);
  EXPECT_EQ(jg.EntLine.size(), 1000u);
  jg.A_Line(0, 0, 2, 0);
  EXPECT_EQ(jg.EntLineN, 1001);
  EXPECT_EQ(jg.EntLine.size(), 2000u);
  EXPECT_EQ(jg.EntNo.size(), 2000u);
  // Index entries count from 0, so the 1001st line is element 1000 and is held by entry 1000 of
  // the index, which grew in the same step.
  EXPECT_EQ(jg.EntNo[1000].no, 1000);
  EXPECT_EQ(jg.EntLine[1001].x2, 0.0) << "new elements start zeroed";
}

// ---------------------------------------------------------------------------
// The forms with an explicit attribute record.

TEST(AddersWithAttr, EveryKindTakesTheGivenAttributes) {
  TJGdata jg;
  // The setters' state is chosen to clash with the record: point colour 2, colour 1 and type
  // colour 8 against the record's 5. If a form with at used the state, the wrong number would tell
  // which one leaked.
  jg.Mojisyu[1] = TJwwMojisyu{3, 3, 0, 8};
  jg.A_PCol(2, 0);
  jg.A_Col(1, 0);
  jg.A_Mjs(1, 0, 0, 0, 0, 0);
  const TJwwEntAttr at = Attr(5);
  jg.A_Line(at, 0, 0, 1, 0);
  jg.A_Ten(at, 0, 0);
  jg.A_Mark(at, 0, 0, 1, 0, 1);
  jg.A_Circle(at, 0, 0, 1);
  jg.A_Arc(at, 0, 0, 1, 0, 90, 1, 0);
  jg.A_Text(at, 0, 0, 0, 1, 0, u"T");
  jg.A_Solid2(at, 0, 0, 1, 0);
  jg.A_Solid3(at, 0, 0, 1, 0, 1, 1);
  jg.A_Solid4(at, 0, 0, 1, 0, 1, 1, 0, 1);
  jg.A_SolidC(at, 0, 0, 1, 1, 0, 0, 90, 0);
  jg.A_SolidD(at, 0, 0, 1, 1, 0, 0, 90, 0);
  jg.A_SolidO(at, 0, 0, 2, 1, 0, 0, 90, 1);
  jg.A_SolidG(at, 0, 0, 2, 1, 0, 0, 90, 1);
  jg.A_Dim(at, 0, 0, 1, 0, 0, 0, 1, 0, u"");
  // One entity per adder called above, so reading element 0 of the arrays below is meaningful.
  ASSERT_EQ(jg.EntN, 14);
  // Points, marks and texts keep at.Col too, instead of the point colour or
  // the text type's colour.
  for (const TJwwEntAttr* a :
       {&jg.EntLine[0].att, &jg.EntPnt[0].att, &jg.EntMark[0].att, &jg.EntCirc[0].att,
        &jg.EntArc[0].att, &jg.EntText[0].att, &jg.EntSld2[0].att, &jg.EntSld3[0].att,
        &jg.EntSld4[0].att, &jg.EntSldC[0].att, &jg.EntSldE[0].att, &jg.EntSldO[0].att,
        &jg.EntSldG[0].att, &jg.EntDim[0].att, &jg.EntDim[0].lin.att}) {
    EXPECT_EQ(*a, at);
  }
  // Except the dimension text of a text type: that type's colour.
  TJwwEntAttr txt = at;
  // The text type 1 in force has colour 8 in Mojisyu, and it wins over the record's 5. The other
  // fields of the text part still come from at.
  txt.Col = 8;
  EXPECT_EQ(jg.EntDim[0].txt.att, txt);
  // The empty text is replaced by the length of the line from (0,0) to (1,0), in this form as
  // well.
  EXPECT_EQ(jg.EntDim[0].txt.st, u"1");
  // The setters' state is untouched by the forms with at.
  EXPECT_EQ(jg.GetWState().Col, 1);
  // The record carries IPNo 9, so a 0 here shows that it was not copied into the state used for
  // later entities.
  EXPECT_EQ(jg.GetWState().IPNo, 0);
}

TEST(AddersWithAttr, DimensionTextOfExplicitSizeKeepsTheGivenColour) {
  TJGdata jg;
  // Type 0 with colour 4. Since there is no table colour to apply, the dimension text keeps the 5
  // of the record and the 4 set here goes unused.
  jg.A_Mjs(0, 2, 2, 0, 4, 0);
  jg.A_Dim(Attr(5), 0, 0, 1, 0, 0, 0, 1, 0, u"x");
  EXPECT_EQ(jg.EntDim[0].txt.att.Col, 5);
}

TEST(AddersWithAttr, RejectedCallsChangeNothing) {
  const TJwwEntAttr at = Attr(5);
  // The calls are made one at a time below. They cover coinciding points, a zero radius, a blank
  // text, a missing direction, last arguments that are not allowed, an inner radius equal to the
  // outer one, and zero flatness.
  const std::function<void(TJGdata&)> rejected[] = {
      [&](TJGdata& j) { j.A_Line(at, 1, 1, 1, 1); },
      [&](TJGdata& j) { j.A_Circle(at, 0, 0, 0); },
      [&](TJGdata& j) { j.A_Arc(at, 0, 0, 0, 0, 90, 1, 0); },
      [&](TJGdata& j) { j.A_Text(at, 0, 0, 0, 1, 0, u"  "); },
      [&](TJGdata& j) { j.A_Text(at, 0, 0, 0, 0, 0, u"A"); },
      [&](TJGdata& j) { j.A_Dim(at, 0, 0, 0, 0, 0, 0, 1, 0, u"x"); },
      [&](TJGdata& j) { j.A_Dim(at, 0, 0, 1, 0, 0, 0, 0, 0, u"x"); },
      [&](TJGdata& j) { j.A_Solid2(at, 0, 0, 0, 0); },
      [&](TJGdata& j) { j.A_Solid3(at, 0, 0, 1, 1, 0, 0); },
      [&](TJGdata& j) { j.A_Solid4(at, 0, 0, 1, 0, 0, 0, 0, 1); },
      [&](TJGdata& j) { j.A_Solid4(at, 0, 0, 1, 0, 1, 1, 1, 0); },
      [&](TJGdata& j) { j.A_SolidC(at, 0, 0, 1, 1, 0, 0, 90, 3); },
      [&](TJGdata& j) { j.A_SolidD(at, 0, 0, 1, 1, 0, 0, 90, 5); },
      [&](TJGdata& j) { j.A_SolidO(at, 0, 0, 1, 1, 0, 0, 90, 1); },
      [&](TJGdata& j) { j.A_SolidG(at, 0, 0, 1, 0, 0, 0, 90, 0.5); },
  };
  // One entity of every kind is held first; a rejected call must leave each
  // of them, the last added one of its kind included, exactly as it was.
  TJGdata base;
  // Built with the forms without a record, so these entities hold default attributes. If a
  // rejected call still wrote its record onto the last element of its kind, the difference from
  // Attr(5) would be seen.
  base.A_Line(0, 0, 1, 0);
  base.A_Circle(0, 0, 1);
  base.A_Arc(0, 0, 1, 0, 90, 1, 0);
  base.A_Text(0, 0, 0, 1, 0, u"T");
  base.A_Dim(0, 0, 1, 0, 0, 0, 1, 0, u"D");
  base.A_Solid2(0, 0, 1, 0);
  base.A_Solid3(0, 0, 1, 0, 1, 1);
  base.A_Solid4(0, 0, 1, 0, 1, 1, 0, 1);
  base.A_SolidC(0, 0, 1, 1, 0, 0, 90, 0);
  base.A_SolidD(0, 0, 1, 1, 0, 0, 90, 0);
  base.A_SolidO(0, 0, 2, 1, 0, 0, 90, 1);
  base.A_SolidG(0, 0, 2, 1, 0, 0, 90, 1);
  // Twelve and not fourteen: points and marks are left out, as the list above holds no rejected
  // call for them.
  ASSERT_EQ(base.EntN, 12);
  for (size_t k = 0; k < std::size(rejected); ++k) {
    SCOPED_TRACE(k);
    // A copy per call, so that damage done by one call is not carried into the next comparison.
    TJGdata jg = base;
    rejected[k](jg);
    EXPECT_EQ(Counts(jg), Counts(base));
    // There is one element per kind, so element 0 is also the last one added, the one a stray
    // write after a rejected add would hit.
    EXPECT_EQ(jg.EntLine[0].att, base.EntLine[0].att);
    EXPECT_EQ(jg.EntCirc[0].att, base.EntCirc[0].att);
    EXPECT_EQ(jg.EntArc[0].att, base.EntArc[0].att);
    EXPECT_EQ(jg.EntText[0].att, base.EntText[0].att);
    EXPECT_EQ(jg.EntDim[0].att, base.EntDim[0].att);
    EXPECT_EQ(jg.EntDim[0].lin.att, base.EntDim[0].lin.att);
    EXPECT_EQ(jg.EntDim[0].txt.att, base.EntDim[0].txt.att);
    EXPECT_EQ(jg.EntSld2[0].att, base.EntSld2[0].att);
    EXPECT_EQ(jg.EntSld3[0].att, base.EntSld3[0].att);
    EXPECT_EQ(jg.EntSld4[0].att, base.EntSld4[0].att);
    EXPECT_EQ(jg.EntSldC[0].att, base.EntSldC[0].att);
    EXPECT_EQ(jg.EntSldE[0].att, base.EntSldE[0].att);
    EXPECT_EQ(jg.EntSldO[0].att, base.EntSldO[0].att);
    EXPECT_EQ(jg.EntSldG[0].att, base.EntSldG[0].att);
  }
}

// The attribute record or the text handed in may be an element of the very
// array that grows; the new element must still get their values.
TEST(AddersWithAttr, ArgumentsTakenFromTheGrowingArray) {
  TJGdata jg;
  jg.A_Line(Attr(5), 0, 0, 1, 0);
  for (int i = 1; i < 1000; ++i) jg.A_Line(0, 0, 1, i);
  // Makes sure the block is full, as otherwise the next call would not reallocate and the test
  // would prove nothing.
  ASSERT_EQ(jg.EntLine.size(), 1000u);
  jg.A_Line(jg.EntLine[0].att, 0, 0, 2, 0);  // the array grows to 2000
  ASSERT_EQ(jg.EntLineN, 1001);
  // An adder that grew the array first and read its reference parameter afterwards would be
  // reading released memory; the attributes have to be copied before the growth.
  EXPECT_EQ(jg.EntLine[1000].att, Attr(5));

  // Forty characters are more than common library strings keep inside the object, so the text has
  // storage of its own, which is at stake when the elements are moved.
  const std::u16string text(40, u'x');
  jg.A_Text(Attr(6), 0, 0, 0, 1, 0, text);
  // With the text above these make 1000, so the following call meets a full block.
  for (int i = 1; i < 1000; ++i) jg.A_Text(0, 0, 0, 1, 0, u"y");
  // Both the record and the text refer to element 0 of the growing array, so both must survive the
  // move to the new block.
  jg.A_Text(jg.EntText[0].att, 0, 0, 0, 1, 0, jg.EntText[0].st);
  ASSERT_EQ(jg.EntTextN, 1001);
  EXPECT_EQ(jg.EntText[1000].st, text);
  EXPECT_EQ(jg.EntText[1000].att, Attr(6));
}

// ---------------------------------------------------------------------------
// Added entities written back.

TEST(AddersWrittenBack, SolidColourSetThroughTheSetters) {
  TJGdata jg;
  jg.S_Init();
  // Colour 10 must be chosen explicitly, because A_SColRGB sets the colour value and leaves the
  // colour number as it is.
  jg.A_Col(10, 0);
  jg.A_SColRGB(255, 0, 0);
  jg.A_Solid2(0, 0, 1, 0);
  EXPECT_EQ(jg.EntSld2[0].att.Col, 10);
  // Red alone is the low byte, so (255, 0, 0) is packed as 255, the number expected again behind
  // lc10 in the output.
  EXPECT_EQ(jg.EntSld2[0].Color, 255);
  jg.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
  // After S_Init nothing counts as written, so group and layer come out even though both are 0.
  // The colour record carries number and value together and has to precede the solid it applies
  // to.
  EXPECT_EQ(Out(jg), (std::vector<std::string>{"lg0", "ly0", "lc10 255", "sl 0 0 1 0"}));
}

}  // namespace
