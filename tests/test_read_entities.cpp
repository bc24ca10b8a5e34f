// Reading entity records: what each record appends, with which attributes,
// the index entries, the text types, dimensions, curve runs and the point
// reduction of "sl" solids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/JwwGaibu.h"
#include "util/MyFunc.h"

namespace {

std::string Utf8(std::u16string_view s) { return U16ToUtf8(s); }

// One reader takes all lines in order, so attributes set early in a list apply to the entities
// after them.
void Feed(TJGdata& jg, const std::vector<std::u16string>& lines) {
  for (const std::u16string& l : lines) jg.ParseTempLine(l);
}

// The index entries in use.
std::vector<std::pair<int32_t, int32_t>> Index(const TJGdata& jg) {
  // Each pair is the kind code and the position in the array of that kind. The loop ends at EntN,
  // the number of entities read, and not at the size of the index array.
  std::vector<std::pair<int32_t, int32_t>> v;
  for (int32_t i = 0; i < jg.EntN; ++i) v.emplace_back(jg.EntNo[i].yn, jg.EntNo[i].no);
  return v;
}

using Idx = std::vector<std::pair<int32_t, int32_t>>;

// --- Plain records --------------------------------------------------------------

TEST(ReadEntities, CircleArcPointMarkBlock) {
  // The number of values picks the entity: "ci" with three is a circle and with seven an arc, "pt"
  // with two is a point and with five a mark. The attribute records come first, so all entities
  // here share them.
  TJGdata jg;
  Feed(jg, {u"lg2", u"ly5", u"lc3", u"lt2", u"lw1", u"pn6", u"ci 10 20 5",
            u"ci 0 0 5 0 90 1 0", u"ci 1 2 3 45 315 0.5 30 extra", u"pt 5 5",
            u"pt 1 2 0.5 45 -3", u"BL 1 2 name", u"BL 3 4 \u6249 \u7247\u958B\u304D"});

  // ASSERT leaves the test when the count is wrong, so the entry below is never looked up in an
  // array that lacks it.
  ASSERT_EQ(jg.EntCircN, 1);
  const TJwwEntCircle& c = jg.EntCirc[0];
  EXPECT_EQ(c.cx, 10.0);
  EXPECT_EQ(c.cy, 20.0);
  EXPECT_EQ(c.cr, 5.0);
  // The order is IPNo, LGrp, Lay, Col, Ltp, Wid, Attr; lg2, ly5, lc3, lt2 and lw1 give the five
  // values in the middle.
  const TJwwEntAttr att{0, 2, 5, 3, 2, 1, 0};
  EXPECT_EQ(c.att, att);

  ASSERT_EQ(jg.EntArcN, 2);
  EXPECT_EQ(jg.EntArc[0].sa, 0.0);
  EXPECT_EQ(jg.EntArc[0].ea, 90.0);
  EXPECT_EQ(jg.EntArc[0].he, 1.0);
  EXPECT_EQ(jg.EntArc[0].ka, 0.0);
  const TJwwEntArc& a = jg.EntArc[1];
  EXPECT_EQ(a.cx, 1.0);
  EXPECT_EQ(a.cy, 2.0);
  EXPECT_EQ(a.cr, 3.0);
  EXPECT_EQ(a.sa, 45.0);
  EXPECT_EQ(a.ea, 315.0);
  EXPECT_EQ(a.he, 0.5);
  EXPECT_EQ(a.ka, 30.0);

  // Points and marks take the point colour, whatever "lc" said.
  ASSERT_EQ(jg.EntPntN, 1);
  EXPECT_EQ(jg.EntPnt[0].px, 5.0);
  EXPECT_EQ(jg.EntPnt[0].py, 5.0);
  EXPECT_EQ(jg.EntPnt[0].att.Col, 6);
  EXPECT_EQ(jg.EntPnt[0].att.Ltp, 2);
  ASSERT_EQ(jg.EntMarkN, 1);
  const TJwwEntMark& m = jg.EntMark[0];
  EXPECT_EQ(m.px, 1.0);
  EXPECT_EQ(m.py, 2.0);
  EXPECT_EQ(m.bai, 0.5);
  EXPECT_EQ(m.ang, 45.0);
  EXPECT_EQ(m.cod, -3);
  EXPECT_EQ(m.att.Col, 6);

  ASSERT_EQ(jg.EntBlkN, 2);
  EXPECT_EQ(jg.EntBlk[0].px, 1.0);
  EXPECT_EQ(jg.EntBlk[0].py, 2.0);
  EXPECT_EQ(Utf8(jg.EntBlk[0].nam), "name");
  EXPECT_EQ(jg.EntBlk[1].nam, u"\u6249");  // the name is one field
  // A block takes the line colour 3 from "lc", unlike points and marks, which take the 6 from
  // "pn".
  EXPECT_EQ(jg.EntBlk[1].att.Col, 3);

  // Positions start at 0 for every kind on its own: the second arc is {3, 1} and the second block
  // {8, 1}, though other entities lie between.
  EXPECT_EQ(Index(jg), (Idx{{2, 0}, {3, 0}, {3, 1}, {5, 0}, {6, 0}, {8, 0}, {8, 1}}));
}

// The four records share their first seven values. The eighth is a whole number fl for "sc" and
// "se", but a real number ri for "so" and "sg", hence the 8.5 and 2.5. The counting-up values show
// if two fields are swapped.
TEST(ReadEntities, CurvedSolids) {
  TJGdata jg;
  Feed(jg, {u"lc10 33023", u"sc 1 2 3 4 5 6 7 8", u"se 1 2 3 4 5 6 7 -2",
            u"so 1 2 3 4 5 6 7 8.5", u"sg 9 8 7 6 5 4 3 2.5 extra"});
  ASSERT_EQ(jg.EntSldCN, 1);
  const TJwwEntSldC& c = jg.EntSldC[0];
  // The colour value comes from "lc10 33023" and is stored beside the attribute colour, which
  // stays 10.
  EXPECT_EQ(c.Color, 33023);
  EXPECT_EQ(c.att.Col, 10);
  EXPECT_EQ(c.cx, 1.0);
  EXPECT_EQ(c.cy, 2.0);
  EXPECT_EQ(c.cr, 3.0);
  EXPECT_EQ(c.he, 4.0);
  EXPECT_EQ(c.ka, 5.0);
  EXPECT_EQ(c.sa, 6.0);
  EXPECT_EQ(c.da, 7.0);
  EXPECT_EQ(c.fl, 8);
  ASSERT_EQ(jg.EntSldEN, 1);
  EXPECT_EQ(jg.EntSldE[0].fl, -2);
  EXPECT_EQ(jg.EntSldE[0].Color, 33023);
  ASSERT_EQ(jg.EntSldON, 1);
  EXPECT_EQ(jg.EntSldO[0].ri, 8.5);
  EXPECT_EQ(jg.EntSldO[0].da, 7.0);
  ASSERT_EQ(jg.EntSldGN, 1);
  const TJwwEntSldD& g = jg.EntSldG[0];
  EXPECT_EQ(g.cx, 9.0);
  EXPECT_EQ(g.da, 3.0);
  EXPECT_EQ(g.ri, 2.5);
  EXPECT_EQ(Index(jg), (Idx{{12, 0}, {13, 0}, {14, 0}, {15, 0}}));
}

// Records whose number of values no row accepts append nothing; with four
// fields in all they become bare line records.
TEST(ReadEntities, WrongFieldCounts) {
  // None of these lines has exactly four fields, keyword included, as such a line would be read as
  // a bare line. That is why the unknown "xx" has five and "CI" six, which also shows that
  // keywords are case-sensitive.
  const std::u16string nothing[] = {
      u"ci", u"ci 0", u"ci 0 0 5 0", u"ci 0 0 5 0 90", u"ci 0 0 5 ",  // trailing blank: 5 fields
      u"pt", u"pt 1 2 3 4", u"sl", u"sl 1 2 3 4 5", u"sl 1 2 3 4 5 6 7",
      u"ch 0 0 1 0", u"BL", u"BL 1", u"BL 1 2", u"sc 1 2 3 4 5 6 7", u"sg 1 2 3 4 5 6 7",
      u"CI 0 0 5 0 0", u"xx 0 0 5 9",
  };
  for (const std::u16string& line : nothing) {
    SCOPED_TRACE(Utf8(line));
    TJGdata jg;
    jg.ParseTempLine(line);
    EXPECT_EQ(jg.EntN, 0);
  }

  // A line with four fields and the coordinates it must give when all four are read as numbers,
  // the keyword too.
  struct BareCase {
    std::u16string line;
    double x1, y1, x2, y2;
  };
  // "pt 1 2 3" fits neither a point nor a mark, so its fields become x1 to y2, and "pt", which
  // does not convert, gives x1 = 0. The last two rows show that a comma is no decimal sign, so
  // "1,5" gives 0, while "1e2", ".5" and "5." are valid numbers.
  const BareCase bare[] = {
      {u"pt 1 2 3", 0, 1, 2, 3},  {u"ch 0 0 1", 0, 0, 0, 1},   {u"sl 1 2 3", 0, 1, 2, 3},
      {u"hs 1 2 3", 0, 1, 2, 3},  {u"hn 1 2 3", 0, 1, 2, 3},   {u"a b c d", 0, 0, 0, 0},
      {u"1,5 2 3 4", 0, 2, 3, 4}, {u"1e2 -5 .5 5.", 100, -5, 0.5, 5},
  };
  for (const BareCase& c : bare) {
    SCOPED_TRACE(Utf8(c.line));
    TJGdata jg;
    jg.ParseTempLine(c.line);
    ASSERT_EQ(jg.EntLineN, 1);
    EXPECT_EQ(jg.EntLine[0].x1, c.x1);
    EXPECT_EQ(jg.EntLine[0].y1, c.y1);
    EXPECT_EQ(jg.EntLine[0].x2, c.x2);
    EXPECT_EQ(jg.EntLine[0].y2, c.y2);
  }
}

// Eight values already make a four-point solid, and the 100000 after them must neither change it
// nor turn the line into no record. y4 is checked because it is the last value used.
TEST(ReadEntities, LargeFieldCountsStillReadTheFirstValues) {
  std::u16string sl = u"sl 0 0 10 0 10 10 0 10";
  for (int k = 0; k < 100000; ++k) sl += u" 1";
  TJGdata jg;
  jg.ParseTempLine(sl);
  ASSERT_EQ(jg.EntSld4N, 1);
  EXPECT_EQ(jg.EntSld4[0].y4, 10.0);
}

// --- Attributes each entity takes ------------------------------------------------------

TEST(ReadEntities, AttributeBitsAndPointNumberApplyToOneEntity) {
  // "z" and "hhp" records wait for the next entity, which takes both values and resets them to 0.
  // The second line therefore has neither.
  TJGdata jg;
  Feed(jg, {u"z1", u"hhp4", u"0 0 1 1", u"0 0 2 2"});
  ASSERT_EQ(jg.EntLineN, 2);
  EXPECT_EQ(jg.EntLine[0].att.Attr, 1);
  EXPECT_EQ(jg.EntLine[0].att.IPNo, 4);
  EXPECT_EQ(jg.EntLine[1].att.Attr, 0);
  EXPECT_EQ(jg.EntLine[1].att.IPNo, 0);

  // Every entity record clears them, whatever its kind.
  for (std::u16string rec : {u"ci 0 0 1", u"pt 0 0", u"sl 0 0 1 1", u"ch 0 0 1 0 \"a",
                             u"BL 0 0 b", u"sc 0 0 1 1 0 0 1 0"}) {
    SCOPED_TRACE(Utf8(rec));
    TJGdata j2;
    // Attr is 2 + 16 = 18 and IPNo is 9 before the record, so the zeros below can only come from
    // the entity clearing them.
    Feed(j2, {u"z2", u"z5", u"hhp9", rec});
    EXPECT_EQ(j2.GetWState().Attr, 0);
    EXPECT_EQ(j2.GetWState().IPNo, 0);
  }
  // Records in between do not.
  TJGdata j3;
  // Attribute, name and header records between "z3" and the circle must leave the waiting values
  // alone; z3 sets bit 2, which is 4.
  Feed(j3, {u"z3", u"hhp2", u"lc4", u"lgnX", u"hk 3", u"ci 0 0 1"});
  EXPECT_EQ(j3.EntCirc[0].att.Attr, 4);
  EXPECT_EQ(j3.EntCirc[0].att.IPNo, 2);
}

// --- Texts ------------------------------------------------------------------------

TEST(ReadEntities, TextKeywordsGiveTheirCodes) {
  // The position in this list is the code expected in no: "ch" gives 0, "cs" 2 and "c2" 9. No
  // "msg" comes before, so "cs" makes a plain text here and not a dimension.
  const char16_t* kws[] = {u"ch", u"cv", u"cs", u"cr", u"co", u"cp", u"ct", u"ck", u"cz", u"c2"};
  TJGdata jg;
  for (const char16_t* kw : kws) jg.ParseTempLine(std::u16string(kw) + u" 1 2 3 4 \"t");
  ASSERT_EQ(jg.EntTextN, 10);
  for (int32_t i = 0; i < 10; ++i) {
    EXPECT_EQ(jg.EntText[i].no, i);
    EXPECT_EQ(jg.EntNo[i].yn, 4);
    EXPECT_EQ(jg.EntNo[i].no, i);
  }
}

TEST(ReadEntities, TextFieldsAndTheTextItself) {
  TJGdata jg;
  // The first text has blanks, quotes and an equal sign behind its opening quote; only that first
  // quote is removed, and blanks at both ends stay. The font is written without a quote, so
  // "cn$Font A" ends at the blank and gives "Font".
  Feed(jg, {u"cc3", u"cn$Font A", u"lc7",
            u"ch 1.5 -2 0.5 0.8660254 \"  \u5C45\u9593 \"LDK\" = 12\u7573 ",
            u"cv 1 2 3 4 \"", u"cr 1 2 3 4 word second"});
  ASSERT_EQ(jg.EntTextN, 3);
  const TJwwEntText& t = jg.EntText[0];
  EXPECT_EQ(t.no, 0);
  EXPECT_EQ(t.cc, 3);
  EXPECT_EQ(t.x1, 1.5);
  EXPECT_EQ(t.y1, -2.0);
  EXPECT_EQ(t.x2, 0.5);
  EXPECT_EQ(t.y2, 0.8660254);
  EXPECT_EQ(Utf8(t.fo), "Font");
  EXPECT_EQ(t.st, u"  \u5C45\u9593 \"LDK\" = 12\u7573 ");
  EXPECT_EQ(t.att.Col, 2);  // from text type 1, never from "lc"
  EXPECT_EQ(t.att.Ltp, 1);
  // A lone quote still supplies the fifth value, an empty one, so the text is stored. Without the
  // quote, "ch 0 0 1 0" appends nothing.
  EXPECT_TRUE(jg.EntText[1].st.empty());
  // Without an opening quote the text is just one field, so "second" is dropped.
  EXPECT_EQ(Utf8(jg.EntText[2].st), "word");
}

// Types 1 to 10 look up sizes and colour in the table filled by the hc records. Types 0 and 11 use
// the explicit sizes in force instead: the start values 2, 2, 0 and colour 1 before any "cn0" with
// values, and 2.5, 2.5, 0 and colour 4 after it.
TEST(ReadEntities, TextTypesGiveSizesAndColour) {
  TJGdata jg;
  Feed(jg, {u"hcw 1 2 3.5 4 5 6 7 8 9 10", u"hch 1 2 4.5 4 5 6 7 8 9 10",
            u"hcd 0 0 0.25 0 0 0 0 0 0 0", u"hcc 1 1 5 1 1 1 1 1 1 9",
            u"ch 0 0 1 0 \"default",  // text type 1 before any "cn"
            u"cn3", u"ch 0 0 1 0 \"three", u"cn11", u"ch 0 0 1 0 \"eleven before",
            u"cn0 2.5 2.5 0 4", u"ch 0 0 1 0 \"explicit", u"cn11", u"ch 0 0 1 0 \"eleven",
            u"cn10", u"ch 0 0 1 0 \"ten"});
  ASSERT_EQ(jg.EntTextN, 6);
  struct Want {
    // The type number the text keeps, and the width, height, spacing and colour it must take from
    // the table or the explicit sizes.
    int32_t cn;
    double mw, mh, md;
    int32_t col;
  };
  // For "three", row 3 of the header lists gives 3.5, 4.5, 0.25 and colour 5. The two rows for
  // type 11 differ only because "cn0" was read between them.
  const Want want[] = {
      {1, 1, 1, 0, 1}, {3, 3.5, 4.5, 0.25, 5}, {11, 2, 2, 0, 1},
      {0, 2.5, 2.5, 0, 4}, {11, 2.5, 2.5, 0, 4}, {10, 10, 10, 0, 9},
  };
  for (int32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(Utf8(jg.EntText[i].st));
    EXPECT_EQ(jg.EntText[i].cn, want[i].cn);
    EXPECT_EQ(jg.EntText[i].mw, want[i].mw);
    EXPECT_EQ(jg.EntText[i].mh, want[i].mh);
    EXPECT_EQ(jg.EntText[i].md, want[i].md);
    EXPECT_EQ(jg.EntText[i].att.Col, want[i].col);
  }
}

// --- Dimensions ----------------------------------------------------------------------

TEST(ReadEntities, DimensionFromMsgLineAndCs) {
  // "msg" opens the dimension, the bare line is held in EntSunLine instead of being appended, and
  // "cs" joins it with its text into one entry. "lc5" and "z2" lie between line and text, so the
  // two parts must end up with different attributes.
  TJGdata jg;
  Feed(jg, {u"lg1", u"ly2", u"lc3", u"lt4", u"hhp6", u"msg", u"0 0 100 0", u"lc5", u"z2",
            u"cs 50 1 1 0 \"100"});
  EXPECT_EQ(jg.EntLineN, 0);
  ASSERT_EQ(jg.EntDimN, 1);
  // The whole dimension has one index entry of kind 7; its line and its text get none.
  EXPECT_EQ(Index(jg), (Idx{{7, 0}}));
  const TJwwEntDim& d = jg.EntDim[0];
  // The line keeps the attributes in force when it was read.
  const TJwwEntAttr linAtt{6, 1, 2, 3, 4, 0, 0};
  EXPECT_EQ(d.lin.att, linAtt);
  EXPECT_EQ(d.lin.CrvNo, 0);
  EXPECT_EQ(d.lin.x1, 0.0);
  EXPECT_EQ(d.lin.x2, 100.0);
  EXPECT_EQ(d.lin.y2, 0.0);
  // The dimension and its text take the attributes in force at "cs".
  const TJwwEntAttr att{0, 1, 2, 5, 4, 0, 2};
  EXPECT_EQ(d.att, att);
  EXPECT_EQ(d.txt.att.Ltp, 4);
  EXPECT_EQ(d.txt.att.Attr, 2);
  EXPECT_EQ(d.txt.att.Col, 2);  // text type 1
  EXPECT_EQ(d.txt.no, 2);
  EXPECT_EQ(d.txt.x1, 50.0);
  EXPECT_EQ(d.txt.y1, 1.0);
  EXPECT_EQ(Utf8(d.txt.st), "100");
  EXPECT_FALSE(jg.GetWState().DimFl);
  // The dimension line stays where it was.
  EXPECT_EQ(jg.EntSunLine.x2, 100.0);
}

TEST(ReadEntities, DimensionWithoutItsOwnLine) {
  // The first takes the initial line; the next repeats the previous one.
  TJGdata jg;
  // The held line outlives its dimension, so a "msg" followed directly by "cs" reuses it. In the
  // first dimension "lc4" has no effect, since the initial line carries its own colour 1; the
  // third repeats 5 5 6 6 together with the colour 4 that line was read with.
  Feed(jg, {u"lc4", u"msg", u"cs 0 0 1 0 \"a", u"msg", u"5 5 6 6", u"cs 0 0 1 0 \"b", u"msg",
            u"cs 0 0 1 0 \"c"});
  ASSERT_EQ(jg.EntDimN, 3);
  const TJwwEntAttr initial{0, 0, 0, 1, 1, 0, 0};
  EXPECT_EQ(jg.EntDim[0].lin.att, initial);
  EXPECT_EQ(jg.EntDim[0].lin.x1, 0.0);
  EXPECT_EQ(jg.EntDim[0].lin.x2, 1.0);
  EXPECT_EQ(jg.EntDim[2].lin.x1, 5.0);
  EXPECT_EQ(jg.EntDim[2].lin.y2, 6.0);
  EXPECT_EQ(jg.EntDim[2].lin.att.Col, 4);
}

TEST(ReadEntities, DimensionLineReplacedAndDroppedCases) {
  TJGdata jg;
  // A second bare line before "cs" replaces the first.
  Feed(jg, {u"msg", u"0 0 1 0", u"0 0 2 0", u"cs 0 0 1 0 \"x"});
  ASSERT_EQ(jg.EntDimN, 1);
  EXPECT_EQ(jg.EntDim[0].lin.x2, 2.0);
  EXPECT_EQ(jg.EntLineN, 0);

  // Another text keyword ends the dimension as a plain text; its line is dropped.
  TJGdata j2;
  // "ch" closes the dimension, so the "cs" after it finds none open and is stored as a plain text
  // with code 2.
  Feed(j2, {u"msg", u"0 0 7 0", u"ch 0 0 1 0 \"x", u"cs 0 0 1 0 \"y"});
  EXPECT_EQ(j2.EntDimN, 0);
  EXPECT_EQ(j2.EntLineN, 0);
  ASSERT_EQ(j2.EntTextN, 2);
  EXPECT_EQ(j2.EntText[1].no, 2);

  // "#" ends it too: the next "cs" is a text.
  TJGdata j3;
  Feed(j3, {u"msg", u"0 0 7 0", u"#", u"cs 0 0 1 0 \"y", u"1 1 2 2"});
  EXPECT_EQ(j3.EntDimN, 0);
  EXPECT_EQ(j3.EntTextN, 1);
  EXPECT_EQ(j3.EntLineN, 1);
}

// --- Lines and curve runs ------------------------------------------------------------

TEST(ReadEntities, CurveRunsNumberTheirLines) {
  // The records between the lines are chosen so that some keep the run open (z1, hhp2, lgnA) and
  // others close it (lc3, ci, #). Closing gives the following lines run number 0.
  TJGdata jg;
  Feed(jg, {u"0 0 1 0", u"pl", u"0 0 1 0", u"1 0 1 1", u"z1", u"1 1 0 1", u"lc3", u"0 1 0 0",
            u"pl", u"5 5 6 6", u"hhp2", u"lgnA", u"6 6 7 7", u"ci 0 0 1", u"7 7 8 8", u"pl",
            u"#", u"9 9 8 8"});
  ASSERT_EQ(jg.EntLineN, 9);
  const int32_t crv[] = {0, 1, 1, 1, 0, 2, 2, 0, 0};
  for (int32_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(jg.EntLine[i].CrvNo, crv[i]);
  }
  EXPECT_EQ(jg.EntLine[3].att.Attr, 1);
  EXPECT_EQ(jg.EntLine[4].att.Col, 3);
  EXPECT_EQ(jg.EntLine[6].att.IPNo, 2);
  EXPECT_EQ(jg.EntLine[1].x2, 1.0);
  EXPECT_EQ(jg.EntLine[2].y2, 1.0);
  // The third "pl" is closed by "#" before any line, yet its number is used up.
  EXPECT_EQ(jg.GetWState().CrvNo, 3);
}

// --- Solids from "sl" -------------------------------------------------------------------

struct SolidCase {
  // An "sl" line, the kind code of the solid it becomes (9, 10 or 11 for two, three or four
  // points) and the points left after the reduction.
  std::u16string line;
  int32_t kind;
  std::vector<double> pts;  // x1 y1 x2 y2 ...
};

// Rules 1 to 3, which leave two points, have to come before the others: for 1 1 1 1 9 9 9 9, rule
// 4 would drop P4 only and leave three points with P1 = P2. Points count as equal within 1e-12 in
// each coordinate, so a difference of 1e-13 merges them and 1e-11 does not.
TEST(ReadEntities, SolidPointReduction) {
  const SolidCase cases[] = {
      {u"sl 0 0 100 0", 9, {0, 0, 100, 0}},
      {u"sl 0 0 0 0 0 0", 9, {0, 0, 0, 0}},             // P1 = P2
      {u"sl 0 0 10 0 10 0", 9, {0, 0, 10, 0}},           // P2 = P3
      {u"sl 0 0 0 0 10 0", 9, {0, 0, 10, 0}},            // P1 = P2: P1, P3
      {u"sl 0 0 10 0 0 0", 10, {0, 0, 10, 0, 0, 0}},     // P1 = P3 is not tested
      {u"sl 0 0 10 0 10 10", 10, {0, 0, 10, 0, 10, 10}},
      {u"sl 1 1 1 1 1 1 9 9", 9, {1, 1, 9, 9}},          // rule 1
      {u"sl 1 1 9 9 9 9 9 9", 9, {1, 1, 9, 9}},          // rule 2
      {u"sl 1 1 1 1 9 9 9 9", 9, {1, 1, 9, 9}},          // rule 3
      {u"sl 0 0 10 0 10 10 10 10", 10, {0, 0, 10, 0, 10, 10}},  // rule 4: P4 = P3
      {u"sl 0 0 10 0 10 10 0 0", 10, {0, 0, 10, 0, 10, 10}},    // rule 4: P4 = P1
      {u"sl 0 0 10 0 10 10 10 0", 10, {0, 0, 10, 0, 10, 10}},   // rule 4: P4 = P2
      {u"sl 0 0 10 0 0 0 10 10", 10, {0, 0, 10, 0, 10, 10}},    // rule 5: P3 = P1
      {u"sl 0 0 10 0 10 0 10 10", 10, {0, 0, 10, 0, 10, 10}},   // rule 5: P3 = P2
      {u"sl 0 0 0 0 10 0 10 10", 10, {0, 0, 10, 0, 10, 10}},    // rule 6
      {u"sl 0 0 10 0 10 10 0 10", 11, {0, 0, 10, 0, 10, 10, 0, 10}},
      {u"sl 0 0 10 0 10 10 0 10 99 99", 11, {0, 0, 10, 0, 10, 10, 0, 10}},
      // Same point within 1e-12, values kept as read.
      {u"sl 5 5 5.0000000000001 5 7 7", 9, {5, 5, 7, 7}},
      {u"sl 5 5 5.00000000001 5 7 7", 10, {5, 5, 5.00000000001, 5, 7, 7}},
      {u"sl 5 5 5 5.0000000000001 7 7 8 9", 10, {5, 5, 7, 7, 8, 9}},
      {u"sl 5 5 5 5.00000000001 7 7 8 9", 11, {5, 5, 5, 5.00000000001, 7, 7, 8, 9}},
      {u"sl 0 0 x 0 10 10", 9, {0, 0, 10, 10}},  // «x» reads 0: P1 = P2
  };
  for (const SolidCase& c : cases) {
    SCOPED_TRACE(Utf8(c.line));
    TJGdata jg;
    // Solid colour, attribute colour and line type are set first to show that the reduced solid
    // still carries them, whichever array it ends in.
    Feed(jg, {u"lc10 255", u"lt3", c.line});
    ASSERT_EQ(jg.EntN, 1);
    EXPECT_EQ(jg.EntNo[0].yn, c.kind);
    EXPECT_EQ(jg.EntNo[0].no, 0);
    std::vector<double> got;
    TJwwEntAttr att;
    // -1 is none of the colours expected here, so a branch that failed to copy the colour would be
    // noticed.
    int32_t color = -1;
    // Solids with two, three and four points lie in separate arrays with different fields, so the
    // points are collected into one list before they are compared.
    if (c.kind == 9) {
      ASSERT_EQ(jg.EntSld2N, 1);
      const auto& s = jg.EntSld2[0];
      got = {s.x1, s.y1, s.x2, s.y2};
      att = s.att;
      color = s.Color;
    } else if (c.kind == 10) {
      ASSERT_EQ(jg.EntSld3N, 1);
      const auto& s = jg.EntSld3[0];
      got = {s.x1, s.y1, s.x2, s.y2, s.x3, s.y3};
      att = s.att;
      color = s.Color;
    } else {
      ASSERT_EQ(jg.EntSld4N, 1);
      const auto& s = jg.EntSld4[0];
      got = {s.x1, s.y1, s.x2, s.y2, s.x3, s.y3, s.x4, s.y4};
      att = s.att;
      color = s.Color;
    }
    // The sizes must match before the loop, which uses the same index for both lists.
    ASSERT_EQ(got.size(), c.pts.size());
    // This comparison allows four rounding steps, about 4e-15 near 5, so it still tells
    // 5.00000000001 from 5.
    for (size_t k = 0; k < got.size(); ++k) EXPECT_DOUBLE_EQ(got[k], c.pts[k]) << k;
    EXPECT_EQ(color, 255);
    EXPECT_EQ(att.Col, 10);
    EXPECT_EQ(att.Ltp, 3);
  }
}

// "lc5" brings no colour value, so the first solid has 0. The second keeps 65280 from "lc10"
// although "lc2" has since changed its attribute colour; the two are stored independently.
TEST(ReadEntities, SolidColourBeforeAnyValueIsZero) {
  TJGdata jg;
  Feed(jg, {u"lc5", u"sl 0 0 1 0", u"lc10 65280", u"lc2", u"sl 0 0 2 0"});
  ASSERT_EQ(jg.EntSld2N, 2);
  EXPECT_EQ(jg.EntSld2[0].Color, 0);
  EXPECT_EQ(jg.EntSld2[0].att.Col, 5);
  EXPECT_EQ(jg.EntSld2[1].Color, 65280);
  EXPECT_EQ(jg.EntSld2[1].att.Col, 2);
}

// --- The index across kinds ----------------------------------------------------------

TEST(ReadEntities, IndexKeepsFileOrderAcrossKinds) {
  // The index is the one place that keeps the order across kinds, as each kind has its own array.
  // The line after "msg" must not show up as {1, 2}: it belongs to the dimension, which takes its
  // place in the order at "cs" as {7, 0}.
  TJGdata jg;
  Feed(jg, {u"0 0 1 1", u"ci 0 0 1", u"1 1 2 2", u"sl 0 0 1 0 1 1", u"sl 0 0 1 0",
            u"msg", u"0 0 5 0", u"cs 0 0 1 0 \"5", u"ch 0 0 1 0 \"t", u"ci 0 0 1",
            u"sl 0 0 1 0 1 1 0 1"});
  EXPECT_EQ(Index(jg), (Idx{{1, 0}, {2, 0}, {1, 1}, {10, 0}, {9, 0}, {7, 0}, {4, 0}, {2, 1},
                            {11, 0}}));
}

}  // namespace
