// Writing the held entities back: the record order of every kind, the
// overrides, "bz", the closing layer records, the Escape abort, and the
// curve-run replay checked against a plain reference on generated data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "exchange/JwwGaibu.h"
#include "platform/Platform.h"
#include "tests/support/ReplayReference.h"
#include "util/MyFunc.h"

namespace {

using Lines = std::vector<std::string>;

// Reads only the first t_MemN records, as the count and not the size of t_Mem says what is held,
// and converts them to UTF-8 so that the tests can compare with plain string literals.
Lines Out(const TJGdata& jg) {
  Lines r;
  for (int32_t i = 0; i < jg.t_MemN; ++i) r.push_back(U16ToUtf8(jg.t_Mem[static_cast<size_t>(i)]));
  return r;
}

// Takes the first list by value and appends to that copy, so the caller's list stays as it is and
// both arguments may be the same list, as in Cat(once, once).
Lines Cat(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Appends one held entity of a kind by hand (index entry, then element).
template <class T>
T& Put(TJGdata& jg, int32_t kind, std::vector<T>& arr, int32_t& n) {
  // The index entry gets the count before it is raised, that is the zero-based position of the new
  // element: the first line is entry (ekLine, 0) and then n becomes 1.
  jg.SetEntNo(kind, n);
  ++n;
  // Grows in steps, so the vector is longer than the held count: n = 1 makes it 1000 elements, and
  // the next growth comes at n = 1001. Only n tells how many elements are held. A growth also
  // invalidates references handed out earlier, so an element has to be filled before the next one
  // of its kind is put.
  if (arr.size() < static_cast<size_t>(n)) arr.resize(static_cast<size_t>(n) + 999);
  return arr[static_cast<size_t>(n) - 1];
}

// The argument order follows the records: At(2, 3, 4, 5, 6, 1) on a line gives "lg2", "ly3",
// "lc4", "lt5", "lw6" and "z1".
TJwwEntAttr At(int32_t lgrp, int32_t lay, int32_t col, int32_t ltp, int32_t wid, int32_t attr) {
  TJwwEntAttr a;
  a.LGrp = lgrp;
  a.Lay = lay;
  a.Col = col;
  a.Ltp = ltp;
  a.Wid = wid;
  a.Attr = attr;
  return a;
}

// The attributes every entity of the per-kind table has.
const TJwwEntAttr kAtt = At(2, 3, 4, 5, 6, 1);

// A crv above 0 puts the line into the curve run of that number, which only S_EntAllp honours;
// with 0 or a negative number it is a single line. The coordinates are free because many tests
// tell lines apart by them.
void AddLine(TJGdata& jg, const TJwwEntAttr& a, double x1, double y1, double x2, double y2,
             int32_t crv = 0) {
  auto& e = Put(jg, ekLine, jg.EntLine, jg.EntLineN);
  e.att = a;
  e.CrvNo = crv;
  e.x1 = x1;
  e.y1 = y1;
  e.x2 = x2;
  e.y2 = y2;
}

// The geometry is fixed, so the record is "ci 1 2 3" wherever a circle is written; several tests
// use it as the one entity that must come through.
void AddCircle(TJGdata& jg, const TJwwEntAttr& a) {
  auto& e = Put(jg, ekCircle, jg.EntCirc, jg.EntCircN);
  e.att = a;
  e.cx = 1;
  e.cy = 2;
  e.cr = 3;
}

// With he = 0 the arc is degenerate and its "ci" record is dropped, while the default 1 gives "ci
// 1 2 3 0 90 1 0".
void AddArc(TJGdata& jg, const TJwwEntAttr& a, double he = 1) {
  auto& e = Put(jg, ekArc, jg.EntArc, jg.EntArcN);
  e.att = a;
  e.cx = 1;
  e.cy = 2;
  e.cr = 3;
  e.sa = 0;
  e.ea = 90;
  e.he = he;
  e.ka = 0;
}

// The colour comes from col and replaces the one in a. With cn = 0 the size and colour are written
// out, as in "cn0 2.5 3 0.5 4"; with another cn the record is just "cn3", and the size shows only
// when a colour override turns the text into type 0.
TJwwEntText Text(const TJwwEntAttr& a, int32_t cn, int32_t col) {
  TJwwEntText t;
  t.att = a;
  t.att.Col = col;
  t.no = 1;
  t.cc = 2;
  t.cn = cn;
  t.mw = 2.5;
  t.mh = 3;
  t.md = 0.5;
  t.x1 = 1;
  t.y1 = 2;
  t.x2 = 3;
  t.y2 = 4;
  t.fo = u"F";
  t.st = u"hi";
  return t;
}

// The text is copied into its slot, so a test may change the same t afterwards and add it again as
// another entity.
void AddText(TJGdata& jg, const TJwwEntText& t) { Put(jg, ekText, jg.EntText, jg.EntTextN) = t; }

// A point's colour goes out as "pn4" and not as "lc4", and no line type is written for it.
void AddPoint(TJGdata& jg, const TJwwEntAttr& a) {
  auto& e = Put(jg, ekPoint, jg.EntPnt, jg.EntPntN);
  e.att = a;
  e.px = 1;
  e.py = 2;
}

// Same position as the point of AddPoint, so the two records differ only in the three values
// behind it: "pt 1 2" against "pt 1 2 3 45 2".
void AddMark(TJGdata& jg, const TJwwEntAttr& a) {
  auto& e = Put(jg, ekMark, jg.EntMark, jg.EntMarkN);
  e.att = a;
  e.px = 1;
  e.py = 2;
  e.bai = 3;
  e.ang = 45;
  e.cod = 2;
}

// A dimension whose own colour, line type and width differ from its line's,
// so the record shows which ones are written.
void AddDim(TJGdata& jg, const TJwwEntAttr& a, int32_t cn = 3) {
  // The bits are split on purpose: 2 on the dimension and 1 on its line, so the expected "z1",
  // "z2" shows that both sets reach the record.
  auto& e = Put(jg, ekDim, jg.EntDim, jg.EntDimN);
  e.att = At(a.LGrp, a.Lay, 9, 9, 9, 2);
  e.lin.att = a;
  e.lin.x2 = 10;
  // The text part gets layer group 0, layer 0 and colour 7, unlike the line's, so a layer or
  // colour record wrongly taken from the text would stand out in the output.
  e.txt = Text(At(0, 0, 0, 0, 0, 0), cn, 7);
  e.txt.no = 2;
  e.txt.cc = 1;
  // These four become the numbers of the "cs" record, "cs 5 1 1 0" followed by the text.
  e.txt.x1 = 5;
  e.txt.y1 = 1;
  e.txt.x2 = 1;
  e.txt.y2 = 0;
  e.txt.st = u"10";
}

// Corners that are not set stay 0, giving "sl 0 0 10 0". Color has an effect only when the colour
// in use is 10; otherwise it is held but not written.
void AddSld2(TJGdata& jg, const TJwwEntAttr& a, int32_t color = 0) {
  auto& e = Put(jg, ekSolid2, jg.EntSld2, jg.EntSld2N);
  e.att = a;
  e.Color = color;
  e.x2 = 10;
}

// The corners are (0,0), (10,0) and (10,10). Unlike the solid of AddSld2, this one writes no width
// record.
void AddSld3(TJGdata& jg, const TJwwEntAttr& a, int32_t color = 0) {
  auto& e = Put(jg, ekSolid3, jg.EntSld3, jg.EntSld3N);
  e.att = a;
  e.Color = color;
  e.x2 = 10;
  e.x3 = 10;
  e.y3 = 10;
}

// A square of side 10 from four corners; x4 is left at 0, which closes it at (0,10).
void AddSld4(TJGdata& jg, const TJwwEntAttr& a, int32_t color = 0) {
  auto& e = Put(jg, ekSolid4, jg.EntSld4, jg.EntSld4N);
  e.att = a;
  e.Color = color;
  e.x2 = 10;
  e.x3 = 10;
  e.y3 = 10;
  e.y4 = 10;
}

// Sets the fields that the four arc-shaped solids have under the same names. The last number of
// the record differs by kind (fl or ri) and is left to the caller.
template <class T>
void FillArcSolid(T& e, const TJwwEntAttr& a, int32_t color) {
  e.att = a;
  e.Color = color;
  e.cr = 5;
  e.he = 1;
  e.da = 90;
}

// fl ends the record: "sc 0 0 5 1 0 0 90 5".
void AddSldC(TJGdata& jg, const TJwwEntAttr& a, int32_t color = 0) {
  auto& e = Put(jg, ekSolidC, jg.EntSldC, jg.EntSldCN);
  FillArcSolid(e, a, color);
  e.fl = 5;
}

// The only one of the four arc-shaped solids that writes a width, so "lw6" is expected here and
// not for the others.
void AddSldE(TJGdata& jg, const TJwwEntAttr& a, int32_t color = 0) {
  auto& e = Put(jg, ekSolidE, jg.EntSldE, jg.EntSldEN);
  FillArcSolid(e, a, color);
  e.fl = 100;
}

// Here ri ends the record, as it does for AddSldG; the two kinds then differ only in their "so"
// and "sg" prefixes.
void AddSldO(TJGdata& jg, const TJwwEntAttr& a, int32_t color = 0) {
  auto& e = Put(jg, ekSolidO, jg.EntSldO, jg.EntSldON);
  FillArcSolid(e, a, color);
  e.ri = 2;
}

void AddSldG(TJGdata& jg, const TJwwEntAttr& a, int32_t color = 0) {
  auto& e = Put(jg, ekSolidG, jg.EntSldG, jg.EntSldGN);
  FillArcSolid(e, a, color);
  e.ri = 2;
}

// A container ready to write: widths are written, current layer group and
// layer 0, written attributes reset.
TJGdata Fresh() {
  TJGdata jg;
  jg.WidF = true;
  jg.S_Init();
  return jg;
}

// -1 keeps the entity's own value in the first seven places. The eighth is the solid colour that
// goes with a colour override of 10, so without such an override its 0 has no effect.
const int32_t kKeepAll[8] = {-1, -1, -1, -1, -1, -1, -1, 0};

// The reference to an array of exactly eight values makes a list of the wrong length a compile
// error.
void All(TJGdata& jg, const int32_t (&a)[8]) {
  jg.S_EntAll(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
}

// ---------------------------------------------------------------------------
// Escape probes for the tests: true from the k-th call on.

int g_escCalls = 0;
int g_escAt = 0;  // 0: never
// The probe takes no arguments, so its count and trigger live in the two globals. With g_escAt = 4
// the first three calls return false and the fourth and later ones true.
bool CountingProbe() {
  ++g_escCalls;
  return g_escAt > 0 && g_escCalls >= g_escAt;
}

// Clears the count and sets the trigger before the probe is installed, and takes the probe out
// again at the end of the scope, even when an ASSERT leaves the test early. Otherwise a later test
// would run with a leftover abort. One guard at a time, since the state is global.
struct EscGuard {
  explicit EscGuard(int at) {
    g_escCalls = 0;
    g_escAt = at;
    SetEscProbe(&CountingProbe);
  }
  ~EscGuard() { SetEscProbe(nullptr); }
};

// ---------------------------------------------------------------------------
// Record order per kind.

struct KindCase {
  // Goes into the failure trace, so that a mismatch names the case.
  const char* name;
  std::function<void(TJGdata&)> add;
  Lines records;  // what the entity writes, closing records excluded
};

// A new container is used per case, so nothing is in force yet and the entity has to write each
// attribute record its kind has. The list therefore shows both the order and which records a kind
// leaves out: a text has no "lc", "lt" or "lw", and the three-corner solid has no "lw".
TEST(ReplayKinds, RecordOrderOfEveryKind) {
  const KindCase cases[] = {
      {"line",
       [](TJGdata& j) { AddLine(j, kAtt, 0, 0, 10, 0); },
       {"lg2", "ly3", "lc4", "lt5", "lw6", "z1", "0 0 10 0"}},
      {"circle",
       [](TJGdata& j) { AddCircle(j, kAtt); },
       {"lg2", "ly3", "lc4", "lt5", "lw6", "z1", "ci 1 2 3"}},
      {"arc",
       [](TJGdata& j) { AddArc(j, kAtt); },
       {"lg2", "ly3", "lc4", "lt5", "lw6", "z1", "ci 1 2 3 0 90 1 0"}},
      {"text of explicit size",
       [](TJGdata& j) { AddText(j, Text(kAtt, 0, 4)); },
       {"lg2", "ly3", "cn0 2.5 3 0.5 4", "cc2", "cn\"$F", "z1", "cv 1 2 3 4 \"hi"}},
      {"text of a text type",
       [](TJGdata& j) { AddText(j, Text(kAtt, 3, 4)); },
       {"lg2", "ly3", "cn3", "cc2", "cn\"$F", "z1", "cv 1 2 3 4 \"hi"}},
      {"point",
       [](TJGdata& j) { AddPoint(j, kAtt); },
       {"lg2", "ly3", "pn4", "lw6", "z1", "pt 1 2"}},
      {"mark",
       [](TJGdata& j) { AddMark(j, kAtt); },
       {"lg2", "ly3", "pn4", "lw6", "z1", "pt 1 2 3 45 2"}},
      // The dimension's bits (2) and its line's (1) together, before "msg".
      {"dimension",
       [](TJGdata& j) { AddDim(j, kAtt); },
       {"lg2", "ly3", "lc4", "lt5", "lw6", "cn3", "cc1", "cn\"$F", "z1", "z2", "msg", "0 0 10 0",
        "cs 5 1 1 0 \"10"}},
      {"solid2",
       [](TJGdata& j) { AddSld2(j, kAtt); },
       {"lg2", "ly3", "lc4", "lw6", "z1", "sl 0 0 10 0"}},
      {"solid3",
       [](TJGdata& j) { AddSld3(j, kAtt); },
       {"lg2", "ly3", "lc4", "z1", "sl 0 0 10 0 10 10"}},
      {"solid4",
       [](TJGdata& j) { AddSld4(j, kAtt); },
       {"lg2", "ly3", "lc4", "z1", "sl 0 0 10 0 10 10 0 10"}},
      {"solid C",
       [](TJGdata& j) { AddSldC(j, kAtt); },
       {"lg2", "ly3", "lc4", "z1", "sc 0 0 5 1 0 0 90 5"}},
      {"solid E",
       [](TJGdata& j) { AddSldE(j, kAtt); },
       {"lg2", "ly3", "lc4", "lw6", "z1", "se 0 0 5 1 0 0 90 100"}},
      {"solid O",
       [](TJGdata& j) { AddSldO(j, kAtt); },
       {"lg2", "ly3", "lc4", "z1", "so 0 0 5 1 0 0 90 2"}},
      {"solid G",
       [](TJGdata& j) { AddSldG(j, kAtt); },
       {"lg2", "ly3", "lc4", "z1", "sg 0 0 5 1 0 0 90 2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TJGdata jg = Fresh();
    c.add(jg);
    All(jg, kKeepAll);
    // kAtt left layer group 2 and layer 3 in force while the container's current ones are 0, so
    // both closing records are due in each case.
    EXPECT_EQ(Out(jg), Cat(c.records, {"lg0", "ly0"}));
  }
}

// Layer, colour, line type and width stay in force from one entity to the next and appear once.
// The attribute bits hold for the next entity only, so "z1" comes back before each of the three.
TEST(ReplayKinds, SharedAttributesAreWrittenOnce) {
  TJGdata jg = Fresh();
  AddLine(jg, kAtt, 0, 0, 10, 0);
  AddCircle(jg, kAtt);
  AddSld2(jg, kAtt);
  All(jg, kKeepAll);
  EXPECT_EQ(Out(jg), (Lines{"lg2", "ly3", "lc4", "lt5", "lw6", "z1", "0 0 10 0", "z1", "ci 1 2 3",
                            "z1", "sl 0 0 10 0", "lg0", "ly0"}));
}

TEST(ReplayKinds, DegenerateEntitiesWriteOnlyTheirAttributes) {
  // The writers drop the entity record; its attribute records stay, but not
  // its attribute bits: a reader would give those to the next entity.
  TJGdata jg = Fresh();
  // Start equals end, so no line record is written. Bits 7 would show up as additional "z" records
  // if they leaked.
  AddLine(jg, At(2, 3, 4, 5, 6, 7), 5, 5, 5, 5);
  AddArc(jg, kAtt, 0);
  TJwwEntText t = Text(kAtt, 3, 4);
  // An ASCII space and an ideographic space: a text made only of blanks counts as empty, but
  // "cn3", "cc2" and the font record are still written.
  t.st = u" \u3000";
  AddText(jg, t);
  auto& d = Put(jg, ekDim, jg.EntDim, jg.EntDimN);  // zero-length dimension line
  d.att = At(2, 3, 4, 5, 6, 16);
  d.lin.att = kAtt;
  d.txt = Text(kAtt, 3, 4);
  // Moving the third corner onto the first leaves a triangle without area, whose "sl" record is
  // dropped.
  AddSld3(jg, At(2, 3, 4, 5, 6, 2), 0);
  jg.EntSld3[0].x3 = 0;  // third corner on the first
  jg.EntSld3[0].y3 = 0;
  // This circle has no bits of its own, so a "z" record before "ci 1 2 3" could come only from one
  // of the dropped entities above.
  AddCircle(jg, At(2, 3, 4, 5, 6, 0));
  All(jg, kKeepAll);
  EXPECT_EQ(Out(jg), (Lines{"lg2", "ly3", "lc4", "lt5", "lw6", "cn3", "cc2", "cn\"$F", "ci 1 2 3",
                            "lg0", "ly0"}));

  // The same inside a curve run: the block stays, the bits go.
  TJGdata p = Fresh();
  // The zero-length first line carries bits 4 and the second none. The expected block holds only
  // "0 0 1 0" and no "z4".
  AddLine(p, At(0, 0, 1, 1, 0, 4), 1, 1, 1, 1, 1);
  AddLine(p, At(0, 0, 1, 1, 0, 0), 0, 0, 1, 0, 1);
  p.S_EntAllp(-1, -1, -1, -1, -1, -1, -1, 0);
  EXPECT_EQ(Out(p), (Lines{"lg0", "ly0", "lc1", "lt1", "lw0", "pl", "0 0 1 0", "#"}));
}

// A text whose width, height or D value is not a finite number was written
// with it ("cn0 NAN ..."), which the host cannot read back: such a text or
// dimension is not written at all, not even its attribute records, and is
// counted with the other entities that hold a value that is not finite.
TEST(ReplayKinds, TextsAndDimensionsWithANonFiniteSizeAreNotWrittenButCounted) {
  // The three entities put a different kind of bad value into a different field: NaN in the width,
  // infinity in the height, minus infinity in the D value.
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double kInf = std::numeric_limits<double>::infinity();
  TJGdata jg = Fresh();
  TJwwEntText t = Text(kAtt, 0, 4);
  t.mw = kNaN;
  AddText(jg, t);
  t = Text(kAtt, 3, 4);  // a text type: its size is not written, but it is held
  t.mh = kInf;
  AddText(jg, t);
  AddDim(jg, kAtt, 0);
  jg.EntDim[0].txt.md = -kInf;
  // The circle proves that the replay goes on after the skipped entities; as they write nothing,
  // it also has to bring out the layer records itself.
  AddCircle(jg, kAtt);
  for (const bool overrideColour : {false, true}) {
    SCOPED_TRACE(overrideColour ? "text colour overridden: type 0 for every text" : "own colour");
    // Both passes use the same container. S_Init makes the attributes due again, and after
    // StopJwwGaibu the records of the first pass are no longer there, so both passes can expect
    // the same list.
    jg.S_Init();
    jg.StopJwwGaibu();
    jg.S_EntAll(-1, -1, -1, -1, -1, overrideColour ? 3 : -1, -1, 0);
    EXPECT_EQ(Out(jg), (Lines{"lg2", "ly3", "lc4", "lt5", "lw6", "z1", "ci 1 2 3", "lg0", "ly0"}));
    // The counts belong to one replay: the second pass again gives 3 and 1, not 6 and 2.
    EXPECT_EQ(jg.Replayed.notFinite, 3);
    EXPECT_EQ(jg.Replayed.written, 1);
    EXPECT_EQ(jg.Replayed.NotWritten(), 3);
  }
}

// An index entry may name a removed element, a block, an unknown kind or a position that is not
// held. The replay has to skip them all without reading past the held elements.
TEST(ReplayKinds, RemovedBlocksAndUnknownKindsWriteNothing) {
  TJGdata jg = Fresh();
  AddLine(jg, kAtt, 0, 0, 10, 0);
  // Removal marks only the index entry; the line itself stays in EntLine with valid coordinates,
  // so just the mark keeps it from being written.
  jg.EntNo[0].yn = ekRemoved;
  auto& b = Put(jg, ekBlock, jg.EntBlk, jg.EntBlkN);
  b.att = kAtt;
  b.nam = u"B";
  jg.SetEntNo(16, 0);
  jg.SetEntNo(-1, 0);
  jg.SetEntNo(100, 0);
  // Entries that point past the held elements of their kind.
  jg.SetEntNo(ekCircle, 0);
  // One line is held, so position 5 lies beyond the count although the vector, grown in steps, has
  // such an element. The check must go by EntLineN.
  jg.SetEntNo(ekLine, 5);
  jg.SetEntNo(ekText, -1);
  All(jg, kKeepAll);
  EXPECT_EQ(Out(jg), (Lines{"lg0", "ly0"})) << "only the closing records";

  // The curve replay gets the same index but only the line array, so the block entry also points
  // at nothing held here.
  TJGdata p = Fresh();
  p.EntNo = jg.EntNo;
  p.EntN = jg.EntN;
  p.EntLine = jg.EntLine;
  p.EntLineN = jg.EntLineN;
  // Puts the removed line into run 1. No "pl" and "#" may appear, since a run with only removed
  // lines opens no block.
  p.EntLine[0].CrvNo = 1;
  p.S_EntAllp(-1, -1, -1, -1, -1, -1, -1, 0);
  EXPECT_EQ(Out(p), (Lines{"lg0", "ly0"}));
}

// ---------------------------------------------------------------------------
// Overrides.

// One entity of every written kind, each with the attributes kAtt.
void AddEveryKind(TJGdata& jg) {
  AddLine(jg, kAtt, 0, 0, 10, 0);
  AddCircle(jg, kAtt);
  AddArc(jg, kAtt);
  AddText(jg, Text(kAtt, 3, 4));
  AddPoint(jg, kAtt);
  AddMark(jg, kAtt);
  AddDim(jg, kAtt);
  AddSld2(jg, kAtt);
  AddSld3(jg, kAtt);
  AddSld4(jg, kAtt);
  AddSldC(jg, kAtt);
  AddSldE(jg, kAtt);
  AddSldO(jg, kAtt);
  AddSldG(jg, kAtt);
}

// Layer group and layer accept 0 to 15 as an override, and anything else keeps the entity's own.
// That is why 16, -5 and 1000 must give the same records as -1.
TEST(ReplayOverrides, LayerKeepValuesAreEverythingOutsideTheRange) {
  TJGdata keep = Fresh();
  AddEveryKind(keep);
  All(keep, kKeepAll);
  for (int32_t v : {16, -1, -5, 1000}) {
    SCOPED_TRACE(v);
    TJGdata jg = Fresh();
    AddEveryKind(jg);
    jg.S_EntAll(v, v, -1, -1, -1, -1, -1, 0);
    EXPECT_EQ(Out(jg), Out(keep));
  }
  TJGdata forced = Fresh();
  AddEveryKind(forced);
  // The two ends of the accepted range. The layer is written as one hexadecimal digit, so 15
  // becomes "lyF".
  forced.S_EntAll(0, 15, -1, -1, -1, -1, -1, 0);
  const Lines out = Out(forced);
  EXPECT_EQ(out[0], "lg0");
  EXPECT_EQ(out[1], "lyF");
  EXPECT_EQ(std::count(out.begin(), out.end(), "lg2"), 0);
  EXPECT_EQ(std::count(out.begin(), out.end(), "ly3"), 0);
  // Layer group 0 is already in force from the override, so only the layer has to be put back at
  // the end.
  EXPECT_EQ(out.back(), "ly0") << "closing records are not overridden";
}

TEST(ReplayOverrides, ColourTen) {
  // a3 = 10 with a8: solids the solid colour a8; the others colour 10, which
  // the solid colour record also puts in force.
  TJGdata jg = Fresh();
  AddLine(jg, kAtt, 0, 0, 10, 0);
  AddPoint(jg, kAtt);
  // The point's "pn10" does not touch the line colour: "lc10" from the line is still in force, and
  // the circle writes no colour.
  AddCircle(jg, kAtt);
  AddSld2(jg, kAtt, 77);
  // Its own solid colour 77 gives way to 255 as well, and "lc10 255" is already in force from the
  // solid before it. With bits 0 too, only the "sl" record is left.
  AddSld3(jg, At(2, 3, 10, 5, 6, 0), 77);
  jg.S_EntAll(-1, -1, 10, -1, -1, -1, -1, 255);
  EXPECT_EQ(Out(jg), (Lines{"lg2", "ly3", "lc10", "lt5", "lw6", "z1", "0 0 10 0",  //
                            "pn10", "z1", "pt 1 2",                                //
                            "z1", "ci 1 2 3",                                      //
                            "lc10 255", "z1", "sl 0 0 10 0",                       //
                            "sl 0 0 10 0 10 10",                                   //
                            "lg0", "ly0"}));
}

TEST(ReplayOverrides, LineTypeAndWidthOnlyWhereTheKindWritesThem) {
  TJGdata jg = Fresh();
  AddEveryKind(jg);
  jg.S_EntAll(-1, -1, -1, 8, 9, -1, -1, 0);
  const Lines out = Out(jg);
  // Lines, circles, arcs and dimensions write the line type: four records
  // at most, and "lt8" once since the value repeats.
  EXPECT_EQ(std::count(out.begin(), out.end(), "lt8"), 1);
  EXPECT_EQ(std::count(out.begin(), out.end(), "lt5"), 0);
  EXPECT_EQ(std::count(out.begin(), out.end(), "lw9"), 1);
  EXPECT_EQ(std::count(out.begin(), out.end(), "lw6"), 0);

  // Which kinds write a width at all: alternate widths so that each record
  // that writes one shows.
  TJGdata w = Fresh();
  AddEveryKind(w);
  int32_t k = 0;
  // Gives 12, 11, 12 and so on. Neighbouring entities that write a width thus never share one, and
  // none is suppressed as already in force. This works only while the calls below follow the order
  // in which AddEveryKind adds the entities.
  auto wid = [&k]() { return (k++ % 2) ? 11 : 12; };
  for (int32_t i = 0; i < w.EntLineN; ++i) w.EntLine[static_cast<size_t>(i)].att.Wid = wid();
  w.EntCirc[0].att.Wid = wid();
  w.EntArc[0].att.Wid = wid();
  // 99 marks the kinds that must not write a width; a single "lw99" would show that one does.
  w.EntText[0].att.Wid = 99;
  w.EntPnt[0].att.Wid = wid();
  w.EntMark[0].att.Wid = wid();
  // A dimension's width record is taken from its line, so the line's width is the one to change.
  w.EntDim[0].lin.att.Wid = wid();
  w.EntSld2[0].att.Wid = wid();
  w.EntSld3[0].att.Wid = 99;
  w.EntSld4[0].att.Wid = 99;
  w.EntSldC[0].att.Wid = 99;
  w.EntSldE[0].att.Wid = wid();
  w.EntSldO[0].att.Wid = 99;
  w.EntSldG[0].att.Wid = 99;
  All(w, kKeepAll);
  const Lines wo = Out(w);
  EXPECT_EQ(std::count(wo.begin(), wo.end(), "lw99"), 0);
  // Eight kinds write a width: line, circle, arc, point, mark, dimension, two-corner solid and
  // solid E.
  EXPECT_EQ(std::count(wo.begin(), wo.end(), "lw11") + std::count(wo.begin(), wo.end(), "lw12"), 8);
}

TEST(ReplayOverrides, TextColourAndCcDigit) {
  struct {
    // Overrides for the text colour and for the cc digit. A text type carries no colour of its own
    // in the record, so a colour override has to switch to type 0: type 3 with colour 3 becomes
    // "cn0 2.5 3 0.5 3".
    int32_t a6, a7;
    Lines text;  // the text settings records
  } cases[] = {
      {-1, -1, {"cn3", "cc2"}},
      {3, -1, {"cn0 2.5 3 0.5 3", "cc2"}},    // type 0 with its own size, colour 3
      {-2, -1, {"cn0 2.5 3 0.5 -2", "cc2"}},  // only -1 keeps
      {-1, 5, {"cn3", "cc5"}},
      {-1, 9, {"cn3", "cc0"}},  // the cc digit's own range correction
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a6 << " " << c.a7);
    TJGdata jg = Fresh();
    AddText(jg, Text(kAtt, 3, 4));
    AddDim(jg, kAtt);
    jg.S_EntAll(-1, -1, -1, -1, -1, c.a6, c.a7, 0);
    const Lines out = Out(jg);
    // Guards the iterators below. The slice skips "lg2" and "ly3" and takes the two settings
    // records of the text, which was added before the dimension.
    ASSERT_GE(out.size(), 5u);
    EXPECT_EQ(Lines(out.begin() + 2, out.begin() + 4), c.text);
  }
}

TEST(ReplayOverrides, ColourOverrideIsPassedOnUnmapped) {
  TJGdata jg = Fresh();
  AddCircle(jg, kAtt);
  AddMark(jg, kAtt);
  // The solid's own colour 10 with Color 255 is replaced as well, so "lc10 255" must not appear.
  // Its "lc12" is already in force from the circle, hence the count of 1.
  AddSld2(jg, At(2, 3, 10, 5, 6, 0), 255);
  jg.S_EntAll(-1, -1, 12, -1, -1, -1, -1, 0);
  const Lines out = Out(jg);
  EXPECT_EQ(std::count(out.begin(), out.end(), "lc12"), 1) << "mode 0: no mapping to 103";
  EXPECT_EQ(std::count(out.begin(), out.end(), "pn12"), 1);
  EXPECT_EQ(std::count(out.begin(), out.end(), "lc10 255"), 0);
}

// ---------------------------------------------------------------------------
// Solid colour and text settings with the keep values.

TEST(ReplaySolidColour, OwnColourTenWritesTheSolidColour) {
  TJGdata jg = Fresh();
  AddSld2(jg, At(0, 0, 10, 1, 0, 0), 255);
  // Puts colour 3 in force between two solids of the same solid colour, so "lc10 255" has to be
  // written a second time.
  AddCircle(jg, At(0, 0, 3, 1, 0, 0));
  AddSld4(jg, At(0, 0, 10, 1, 0, 0), 255);
  AddSldO(jg, At(0, 0, 10, 1, 0, 0), -5);          // corrected to 0 by the record
  AddSldG(jg, At(0, 0, 6, 1, 0, 0), 12345);        // not colour 10: Color unused
  AddLine(jg, At(0, 0, 10, 1, 0, 0), 0, 0, 1, 0);  // 10 is no solid colour for lines
  All(jg, kKeepAll);
  EXPECT_EQ(Out(jg), (Lines{"lg0", "ly0", "lc10 255", "lw0", "sl 0 0 10 0",  //
                            "lc3", "lt1", "ci 1 2 3",                        //
                            "lc10 255", "sl 0 0 10 0 10 10 0 10",            //
                            "lc10 0", "so 0 0 5 1 0 0 90 2",                 //
                            "lc6", "sg 0 0 5 1 0 0 90 2",                    //
                            "lc10", "0 0 1 0"}));
}

TEST(ReplayTextSettings, OwnTypeColourSizeCcAndFont) {
  TJGdata jg = Fresh();
  // Stands in for a text whose own font name is empty, as text c below shows with "cn\"$CUR".
  jg.CurFont = u"CUR";
  TJwwEntText a = Text(kAtt, 0, 4);
  TJwwEntText b = a;  // same type 0 size: no second "cn0 " record
  b.st = u"b";
  TJwwEntText c = a;  // another colour: written again
  c.att.Col = 5;
  c.fo = u"";  // the current font
  // The value of no picks the text record: 0 gives "ch" here, 1 gave "cv" above, and 9 gives "c2"
  // below.
  c.no = 0;
  c.st = u"c";
  TJwwEntText d = Text(kAtt, 7, 4);
  d.fo = u"<ＭＳ ゴシック>";
  d.no = 9;
  d.cc = 8;
  // Blanks around real text are kept in the record; only a text that is all blanks is dropped.
  d.st = u" x ";
  AddText(jg, a);
  AddText(jg, b);
  AddText(jg, c);
  AddText(jg, d);
  All(jg, kKeepAll);
  EXPECT_EQ(Out(jg), (Lines{"lg2",
                            "ly3",
                            "cn0 2.5 3 0.5 4",
                            "cc2",
                            "cn\"$F",
                            "z1",
                            "cv 1 2 3 4 \"hi",  //
                            "z1",
                            "cv 1 2 3 4 \"b",  //
                            "cn0 2.5 3 0.5 5",
                            "cn\"$CUR",
                            "z1",
                            "ch 1 2 3 4 \"c",  //
                            "cn7",
                            "cc8",
                            "cn\"$<ＭＳ ゴシック>",
                            "z1",
                            "c2 1 2 3 4 \" x ",  //
                            "lg0",
                            "ly0"}));
}

// ---------------------------------------------------------------------------
// "bz", closing records, repeated calls.

TEST(ReplayFrame, BzComesFirstAndClosingRecordsReturnToTheCurrentLayer) {
  TJGdata jg = Fresh();
  jg.Zusun = true;
  jg.CurLGrp = 5;
  jg.CurLay = 6;
  // Records sent before the replay stay in front, so "bz" is the first record of the replay and
  // not of the whole output.
  jg.SendMem(u"hd");
  AddCircle(jg, kAtt);
  All(jg, kKeepAll);
  EXPECT_EQ(Out(jg),
            (Lines{"hd", "bz", "lg2", "ly3", "lc4", "lt5", "lw6", "z1", "ci 1 2 3", "lg5", "ly6"}));

  // Closing records already in force are suppressed.
  TJGdata same = Fresh();
  // The current layer group and layer equal those of kAtt, so both are in force after the circle
  // and the output ends with the entity.
  same.CurLGrp = 2;
  same.CurLay = 3;
  AddCircle(same, kAtt);
  All(same, kKeepAll);
  EXPECT_EQ(Out(same).back(), "ci 1 2 3");

  // Same layer group, other layer: only the layer.
  TJGdata lay = Fresh();
  lay.CurLGrp = 2;
  lay.CurLay = 0;
  AddCircle(lay, kAtt);
  All(lay, kKeepAll);
  const Lines out = Out(lay);
  EXPECT_EQ(Lines(out.end() - 2, out.end()), (Lines{"ci 1 2 3", "ly0"}));
}

TEST(ReplayFrame, EmptyIndex) {
  struct {
    bool zusun;
    Lines out;
  } cases[] = {{false, {"lg0", "ly0"}}, {true, {"bz", "lg0", "ly0"}}};
  for (const auto& c : cases) {
    // Runs both entry points. With no entity at all the closing records are still written, because
    // S_Init left no layer group or layer in force.
    for (int p = 0; p < 2; ++p) {
      TJGdata jg = Fresh();
      jg.Zusun = c.zusun;
      if (p == 0) {
        All(jg, kKeepAll);
      } else {
        jg.S_EntAllp(-1, -1, -1, -1, -1, -1, -1, 0);
      }
      EXPECT_EQ(Out(jg), c.out);
    }
  }
}

TEST(ReplayFrame, ASecondCallWritesEverythingAgainAndTheHeldDataStays) {
  TJGdata jg = Fresh();
  AddEveryKind(jg);
  // A full copy from before the first replay, to show afterwards that writing leaves the index and
  // the elements unchanged.
  const TJGdata before = jg;
  All(jg, kKeepAll);
  const Lines once = Out(jg);
  // Makes the attributes due again. Without it the second call would leave out those still in
  // force. The records themselves stay, so the second set is appended to the first.
  jg.S_Init();
  All(jg, kKeepAll);
  const Lines twice = Out(jg);
  EXPECT_EQ(twice, Cat(once, once));
  EXPECT_EQ(jg.EntN, before.EntN);
  EXPECT_EQ(jg.EntLine[0].att, before.EntLine[0].att);
  EXPECT_EQ(jg.EntText[0].st, before.EntText[0].st);
}

// ---------------------------------------------------------------------------
// Escape.

TEST(ReplayEscape, HeldAtTheStartDropsEverything) {
  for (int p = 0; p < 2; ++p) {
    SCOPED_TRACE(p ? "S_EntAllp" : "S_EntAll");
    // The first probe already reports Escape, so "hd" and "bz" are dropped together with the
    // entities. CurLGrp 1 makes the expected closing layer group differ from the default.
    EscGuard esc(1);
    TJGdata jg = Fresh();
    jg.Zusun = true;
    jg.CurLGrp = 1;
    jg.SendMem(u"hd");
    AddEveryKind(jg);
    if (p == 0) {
      All(jg, kKeepAll);
    } else {
      jg.S_EntAllp(-1, -1, -1, -1, -1, -1, -1, 0);
    }
    // The closing records are still due after S_Init.
    EXPECT_EQ(Out(jg), (Lines{"lg1", "ly0"}));
    // After the abort the replay does not probe again.
    EXPECT_EQ(g_escCalls, 1);
  }
}

// One probe falls due before entries 1, 101, 201 and so on: 100 entries take one, 101 take two and
// 250 take three. An abort at probe 2 of 250 therefore comes after 100 written lines, and no third
// probe follows.
TEST(ReplayEscape, ProbedEveryHundredEntriesAndMidWayAbort) {
  struct {
    int entities, abortAt, probes;
  } cases[] = {{0, 0, 0},   {1, 0, 1},   {100, 0, 1}, {101, 0, 2},
               {250, 0, 3}, {250, 2, 2}, {250, 3, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.entities << " abort at " << c.abortAt);
    EscGuard esc(c.abortAt);
    TJGdata jg = Fresh();
    jg.CurLGrp = 2;
    jg.CurLay = 3;
    jg.SendMem(u"hd");
    // All entities share the layer group and layer of the closing records.
    for (int i = 0; i < c.entities; ++i) AddLine(jg, kAtt, 0, 0, 1, i);
    All(jg, kKeepAll);
    EXPECT_EQ(g_escCalls, c.probes);
    const Lines out = Out(jg);
    if (c.abortAt == 0) {
      EXPECT_EQ(out.front(), "hd");
      // With entities, the last line ends the output, because its layers match the closing ones;
      // for 101 entities it is "0 0 1 100". Without entities the closing "ly3" is last.
      EXPECT_EQ(out.back(), c.entities ? "0 0 1 " + std::to_string(c.entities - 1) : "ly3");
    } else {
      // Written up to the abort, then dropped; "lg2" and "ly3" count as
      // written, so the closing records are suppressed: nothing is left.
      EXPECT_TRUE(out.empty()) << ::testing::PrintToString(out);
    }
  }
}

// The second probe comes after 100 lines, and their records are dropped. Layer group 2 counts as
// written and matches, but layer 3 differs from the current 0, so "ly0" alone remains.
TEST(ReplayEscape, AbortLeavesOnlyWhatTheClosingRecordsStillNeed) {
  EscGuard esc(2);
  TJGdata jg = Fresh();
  jg.CurLGrp = 2;
  jg.CurLay = 0;
  for (int i = 0; i < 150; ++i) AddLine(jg, kAtt, 0, 0, 1, i);
  All(jg, kKeepAll);
  EXPECT_EQ(Out(jg), (Lines{"ly0"}));
}

TEST(ReplayEscape, CurveReplayProbesOncePerCurveNumber) {
  // Curve numbers 2 and 5: the second pass probes for 1, 2, 3, 4 and 5.
  auto make = [] {
    // The higher run comes first and the numbers have gaps, so the probe count shows that the
    // second pass goes by curve number and not by the runs present.
    TJGdata jg = Fresh();
    AddLine(jg, kAtt, 0, 0, 1, 0, 5);
    AddLine(jg, kAtt, 0, 0, 2, 0, 2);
    AddCircle(jg, kAtt);
    return jg;
  };
  {
    EscGuard esc(0);
    TJGdata jg = make();
    jg.S_EntAllp(-1, -1, -1, -1, -1, -1, -1, 0);
    // One probe for the three index entries of the first pass, then five for the curve numbers up
    // to the largest.
    EXPECT_EQ(g_escCalls, 1 + 5);
  }
  // Abort at the probe of curve number 3: run 2 was written, then dropped.
  {
    // Probe 1 belongs to the first pass and probes 2, 3 and 4 to curve numbers 1, 2 and 3.
    EscGuard esc(4);
    TJGdata jg = make();
    jg.SendMem(u"hd");
    jg.S_EntAllp(-1, -1, -1, -1, -1, -1, -1, 0);
    EXPECT_EQ(g_escCalls, 4);
    EXPECT_EQ(Out(jg), (Lines{"lg0", "ly0"}));
  }
}

// ---------------------------------------------------------------------------
// Curve runs.

TEST(ReplayCurves, SingleLinesUnderTheSimpleReplay) {
  // S_EntAll ignores the curve number: the lines come out in index order without "pl" and "#",
  // each with its own "z1".
  TJGdata jg = Fresh();
  AddLine(jg, kAtt, 0, 0, 1, 0, 5);
  AddLine(jg, kAtt, 1, 0, 2, 0, 5);
  All(jg, kKeepAll);
  EXPECT_EQ(Out(jg), (Lines{"lg2", "ly3", "lc4", "lt5", "lw6", "z1", "0 0 1 0", "z1", "1 0 2 0",
                            "lg0", "ly0"}));
}

// Same shape as KindCase, but out is the complete output, closing records included.
struct CurveCase {
  const char* name;
  std::function<void(TJGdata&)> add;
  Lines out;
};

TEST(ReplayCurves, RunsAreWrittenLastInBlocks) {
  // The lambdas below hold this by reference, so it has to outlive the case table.
  const TJwwEntAttr a = At(0, 0, 1, 1, 0, 0);
  const CurveCase cases[] = {
      {"circle between two lines of a run",
       [&](TJGdata& j) {
         // S_EntAllp writes single entities in a first pass and the runs in a second, so the
         // circle moves ahead of both lines and the run stays in one piece.
         AddLine(j, a, 0, 0, 1, 0, 1);
         AddCircle(j, a);
         AddLine(j, a, 1, 0, 2, 0, 1);
       },
       {"lg0", "ly0", "lc1", "lt1", "lw0", "ci 1 2 3", "pl", "0 0 1 0", "1 0 2 0", "#"}},
      {"run of one line",
       [&](TJGdata& j) { AddLine(j, a, 0, 0, 1, 0, 3); },
       {"lg0", "ly0", "lc1", "lt1", "lw0", "pl", "0 0 1 0", "#"}},
      {"run of zero-length lines",
       [&](TJGdata& j) {
         // The lines are dropped but their run is not: "pl" and "#" remain as an empty block.
         AddLine(j, a, 1, 1, 1, 1, 1);
         AddLine(j, a, 2, 2, 2, 2, 1);
       },
       {"lg0", "ly0", "lc1", "lt1", "lw0", "pl", "#"}},
      {"single lines stay in index order, runs by curve number",
       [&](TJGdata& j) {
         // Curve numbers 0 and -4 both mean a single line, written in index order. Run 1 then goes
         // before run 2 although run 2 started first, and within run 2 the index order holds.
         AddLine(j, a, 0, 0, 2, 0, 2);
         AddLine(j, a, 0, 0, 9, 0, 0);
         AddLine(j, a, 0, 0, 1, 0, 1);
         AddLine(j, a, 0, 0, 8, 0, -4);
         AddLine(j, a, 0, 0, 3, 0, 2);
       },
       {"lg0", "ly0", "lc1", "lt1", "lw0", "0 0 9 0", "0 0 8 0", "pl", "0 0 1 0", "#", "pl",
        "0 0 2 0", "0 0 3 0", "#"}},
      {"interleaved runs with attribute changes inside the block",
       [&](TJGdata& j) {
         // The attributes of a run's first line go before "pl", those of later lines inside the
         // block. Bits stand directly before their line, so "z1" follows "pl". A change of layer
         // group also brings the layer out again, although it stays 0.
         AddLine(j, a, 0, 0, 1, 0, 1);
         AddLine(j, At(0, 0, 2, 1, 0, 1), 0, 0, 5, 0, 2);
         AddLine(j, At(1, 0, 3, 1, 0, 0), 1, 0, 2, 0, 1);
         AddLine(j, a, 5, 0, 6, 0, 2);
       },
       {"lg0", "ly0", "lc1", "lt1", "lw0", "pl", "0 0 1 0", "lg1", "ly0",     "lc3", "1 0 2 0",
        "#",   "lg0", "ly0", "lc2", "pl",  "z1", "0 0 5 0", "lc1", "5 0 6 0", "#"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TJGdata jg = Fresh();
    c.add(jg);
    jg.S_EntAllp(-1, -1, -1, -1, -1, -1, -1, 0);
    EXPECT_EQ(Out(jg), c.out);
  }
}

// ---------------------------------------------------------------------------
// The curve replay against a plain reference on generated data
// (tests/support/ReplayReference.h).

using replay_reference::Ov;
using replay_reference::RefEntAll;
using replay_reference::RefEntAllp;

// Random held data: every kind, curve numbers with gaps, interleaved runs,
// zero-length lines, removed entries and blocks.
// With wide, the curve numbers differ in more than their lowest byte.
TJGdata Generate(std::mt19937& rng, int n, bool wide) {
  // Both bounds are included, so lo must not be greater than hi.
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  TJGdata jg;
  jg.WidF = pick(0, 3) != 0;
  jg.Zusun = pick(0, 1) != 0;
  jg.CurLGrp = pick(0, 2);
  jg.CurLay = pick(0, 2);
  jg.CurFont = pick(0, 1) ? u"" : u"CUR";
  // Small value ranges, so that records are often suppressed.
  auto att = [&] {
    // The order in which a call's arguments are evaluated is unspecified, so the same seed may
    // give other data with another compiler. The comparison does not suffer, since both replays
    // start from copies of one container.
    TJwwEntAttr a = At(pick(0, 2), pick(0, 2), pick(1, 3), pick(1, 2), pick(0, 1), 0);
    if (pick(0, 3) == 0) a.Col = 10;
    if (pick(0, 4) == 0) a.Attr = pick(0, 31);
    return a;
  };
  const int narrow[] = {0, 0, 0, -1, 1, 2, 2, 4, 7, 7, 7};  // 3, 5 and 6 unused
  // 1, 257 and 65793 share their lowest byte, as do 255 and 511, so grouping runs by that byte
  // alone would mix them up.
  const int spread[] = {0, 0, 0, -1, 1, 255, 256, 257, 257, 511, 65793};
  // Both tables need eleven entries, because the draw below picks from 0 to 10.
  const int* curves = wide ? spread : narrow;
  for (int i = 0; i < n; ++i) {
    const int kind = pick(0, 20);
    const double x = pick(0, 3);
    if (kind <= 6) {
      const int crv = curves[pick(0, 10)];
      if (pick(0, 6) == 0) {
        AddLine(jg, att(), x, 0, x, 0, crv);  // zero length
      } else {
        AddLine(jg, att(), x, 0, x + 1, pick(0, 1), crv);
      }
    } else if (kind == 7) {
      AddCircle(jg, att());
    } else if (kind == 8) {
      // Half of the arcs get he = 0 and are degenerate, so dropped entities occur among written
      // ones.
      AddArc(jg, att(), pick(0, 1));
    } else if (kind == 9) {
      TJwwEntText t = Text(att(), pick(0, 4), pick(1, 3));
      t.cc = pick(0, 2);
      t.fo = pick(0, 1) ? u"F" : u"";
      t.mw = pick(1, 2);
      AddText(jg, t);
    } else if (kind == 10) {
      AddPoint(jg, att());
    } else if (kind == 11) {
      AddMark(jg, att());
    } else if (kind == 12) {
      AddDim(jg, att(), pick(0, 2));
    } else if (kind == 13) {
      AddSld2(jg, att(), pick(0, 2) * 255);
    } else if (kind == 14) {
      AddSld3(jg, att(), pick(0, 2) * 255);
    } else if (kind == 15) {
      AddSld4(jg, att(), pick(0, 2));
    } else if (kind == 16) {
      // This draw adds two entities, as does the next, so the index can hold more than n entries.
      AddSldC(jg, att(), pick(0, 2));
      AddSldE(jg, att(), pick(0, 2));
    } else if (kind == 17) {
      AddSldO(jg, att(), pick(0, 2));
      AddSldG(jg, att(), pick(0, 2));
    } else if (kind == 18) {
      auto& b = Put(jg, ekBlock, jg.EntBlk, jg.EntBlkN);
      b.att = att();
    } else if (kind == 19 && jg.EntN > 0) {
      // Marks a random earlier entry, perhaps one already removed. The EntN > 0 condition keeps
      // the range valid; with an empty index the draw falls through to the branch for unknown
      // kinds.
      jg.EntNo[static_cast<size_t>(pick(0, jg.EntN - 1))].yn = ekRemoved;
    } else {
      jg.SetEntNo(pick(0, 1) ? 16 : -3, 0);
    }
  }
  jg.S_Init();
  return jg;
}

Ov RandomOverrides(std::mt19937& rng) {
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // Keeps the entity's own value in two of three draws, so that most rounds mix overridden and
  // kept attributes.
  auto keepOr = [&](int lo, int hi) { return pick(0, 2) ? -1 : pick(lo, hi); };
  // The layer draws reach up to 16, one past the last real override, so the keep value at the
  // upper end is covered too.
  Ov o{pick(0, 2) ? -1 : pick(0, 16),
       pick(0, 2) ? -1 : pick(0, 16),
       keepOr(1, 10),
       keepOr(1, 3),
       keepOr(0, 2),
       keepOr(1, 3),
       keepOr(0, 9),
       pick(0, 2) * 100};
  return o;
}

TEST(ReplayCurves, SameRecordsAsThePlainAlgorithmOnGeneratedData) {
  // A fixed seed repeats the same rounds on each run of a build, and the trace below names the
  // failing one.
  std::mt19937 rng(428);
  for (int round = 0; round < 400; ++round) {
    // Every tenth round may be large enough for several probes in the first pass; up to 60 draws
    // rarely need more than one.
    const int n = std::uniform_int_distribution<int>(0, round % 10 == 0 ? 320 : 60)(rng);
    const TJGdata base = Generate(rng, n, round % 25 == 7);
    const Ov o = round % 3 == 0 ? Ov{-1, -1, -1, -1, -1, -1, -1, 0} : RandomOverrides(rng);
    // Mostly no abort; sometimes the k-th probe trips, in either pass.
    const int escAt = round % 4 == 0 ? std::uniform_int_distribution<int>(1, 10)(rng) : 0;
    SCOPED_TRACE(testing::Message() << "round " << round << " n " << n << " esc " << escAt);

    // Two copies of one starting state, because a replay changes its container.
    TJGdata ref = base;
    TJGdata got = base;
    int refProbes = 0;
    {
      EscGuard esc(escAt);
      RefEntAllp(ref, o);
      refProbes = g_escCalls;
    }
    {
      EscGuard esc(escAt);
      got.S_EntAllp(o.a1, o.a2, o.a3, o.a4, o.a5, o.a6, o.a7, o.a8);
      // Equal counts mean that both gave up at the same point or not at all, which the records
      // alone might not show once they are dropped.
      EXPECT_EQ(g_escCalls, refProbes);
    }
    // ASSERT ends the test at the first differing round, so one fault does not fill the log with
    // later mismatches.
    ASSERT_EQ(Out(got), Out(ref));

    // New copies for the simple replay, as the first pair already holds the records of the curve
    // replay.
    TJGdata ref2 = base;
    TJGdata got2 = base;
    {
      EscGuard esc(escAt);
      RefEntAll(ref2, o);
      refProbes = g_escCalls;
    }
    {
      EscGuard esc(escAt);
      got2.S_EntAll(o.a1, o.a2, o.a3, o.a4, o.a5, o.a6, o.a7, o.a8);
      EXPECT_EQ(g_escCalls, refProbes);
    }
    ASSERT_EQ(Out(got2), Out(ref2));
  }
}

}  // namespace
