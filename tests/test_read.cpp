// Reading single lines: the field grammar and every header, attribute, run
// and indicated-point record.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "exchange/JwwGaibu.h"
#include "tests/support/Cases.h"
#include "util/MyFunc.h"

namespace {


// Every line goes to the same reader, so what one line sets is still in force for the next. Order
// in the list therefore matters: {"pl", "lg1"} opens a curve run and then closes it, while the
// reverse leaves it open.
void Feed(TJGdata& jg, const std::vector<std::u16string>& lines) {
  for (const std::u16string& l : lines) jg.ParseTempLine(l);
}

// UTF-16 strings cannot be streamed into a test message, so traces and most text checks go through
// UTF-8 to stay readable when a check fails.
std::string Utf8(std::u16string_view s) { return U16ToUtf8(s); }

// Everything the reader can change, as text, to show that a line changed
// nothing at all.
std::string Dump(const TJGdata& jg) {
  // Numbers end with a comma and texts with a bar, so neighbouring values cannot run together: 1
  // and 23 give another string than 12 and 3. std::to_string prints six decimals, so a smaller
  // change to a value does not show.
  std::string s;
  auto num = [&s](double v) { s += std::to_string(v) + ","; };
  auto txt = [&s](std::u16string_view t) { s += U16ToUtf8(t) + "|"; };
  const TJGdata::WState w = jg.GetWState();
  // One character per flag needs no separator, since the number of flags is fixed and each keeps
  // its position.
  for (bool b : {w.FlgLGrp, w.FlgLay, w.FlgCol, w.FlgLtp, w.FlgWid, w.FlgMjs, w.CrvFl, w.DimFl,
                 jg.MojiCode, jg.Zusun, jg.WidF})
    s += b ? '1' : '0';
  // Integers are widened to double so that one loop can print them with the sizes. A 32-bit
  // integer fits a double exactly, so nothing is lost.
  for (double v : {double(w.IPNo), double(w.LGrp), double(w.Lay), double(w.Col),
                   double(w.Ltp), double(w.Wid), double(w.Mjs), w.MjsW, w.MjsH, w.MjsD,
                   double(w.MjsC), double(w.Mbs), double(w.Attr), double(w.CrvNo),
                   double(w.PtCol), double(w.SlCol)})
    num(v);
  txt(w.Font);
  // EntN stands for the entities: they are not written out themselves, but a line that appends one
  // changes this count and so the dump. IPointN does the same for repeated indicated points, which
  // leave the point itself unchanged.
  for (double v : {jg.Jikukaku, jg.ZumenXsize, jg.ZumenYsize, jg.AreaX1, jg.AreaY1, jg.AreaX2,
                   jg.AreaY2, double(jg.CurLGrp), double(jg.CurLay), double(jg.CurCol),
                   double(jg.CurLtp), double(jg.CurWid), double(jg.CurMjs), jg.CurMjsW,
                   jg.CurMjsH, jg.CurMjsD, double(jg.CurMjsC), double(jg.IPointN),
                   double(jg.EntN)})
    num(v);
  txt(jg.ZumenFile);
  txt(jg.CurFont);
  for (double v : jg.LGrpScale) num(v);
  // The text-type table is used from row 1 to row 10, so row 0 is left out.
  for (size_t k = 1; k <= 10; ++k) {
    num(jg.Mojisyu[k].mw);
    num(jg.Mojisyu[k].mh);
    num(jg.Mojisyu[k].md);
    num(jg.Mojisyu[k].mc);
  }
  for (int32_t v : jg.RGB) num(v);
  for (int32_t v : jg.LGrpStat) num(v);
  for (int32_t v : jg.LayStat) num(v);
  for (const auto& n : jg.LGrpName) txt(n);
  for (const auto& n : jg.LayName) txt(n);
  // The flag is dumped with the coordinates, so a point set to 0, 0 still differs from a point
  // never set.
  for (const TJwwIndPoint& p : jg.IPoints) {
    num(p.flg);
    num(p.x);
    num(p.y);
    num(p.sta);
  }
  return s;
}

// --- Splitting -------------------------------------------------------------
//
// A layer-group name record shows the fields exactly: the name is field 0
// without "lgn", then each further field after one blank.

struct SplitCase {
  // One line and the layer-group name it must leave. The name shows both where fields were cut and
  // which characters survived inside them.
  std::u16string line;
  std::u16string name;
};

// Fields are joined again with one blank, so a run of blanks between fields shrinks while blanks
// inside a field survive. The row lgnA B=C  D\tE has just two fields, "lgnA" and "B=C  D\tE",
// because the equal sign stops the splitting; hence its two blanks and its tab come back
// unchanged.
TEST(ReadSplit, FieldsAsSeenThroughTheNameRecord) {
  const SplitCase cases[] = {
      {u"lgnAB CD", u"AB CD"},
      {u"lgn AB", u" AB"},
      {u"   lgnA    B", u"A B"},                         // leading blanks, runs of blanks
      {u"lgnA\tB", u"A B"},                              // a tab separates too
      {u"lgnA \t \t B", u"A B"},                         // mixed runs count once
      {u"lgnA B ", u"A B "},                             // trailing blank: one more, empty field
      {u"lgn\t", u" "},                                  // keyword and one empty field
      {u"lgnA \"B  C=D \"E", u"A B  C=D \"E"},           // after the first quote: one field, kept
      {u"lgnA\"B C", u"AB C"},                           // the quote joins the rest to its field
      {u"lg\"nX Y", u"X Y"},                             // even field 0: it becomes "lgnX Y"
      {u"lgn A\"", u" A"},                               // a quote at the end adds nothing
      {u"lgnA=B  C \"D", u"A=B  C \"D"},                 // equal sign: the rest joins its field
      {u"lgnA B=C  D\tE", u"A B=C  D\tE"},               // ... blanks and tabs included
      {u"lgn \"A=B", u" A=B"},                           // an equal sign in quoted text is text
      {u"lgn \u5E73\u9762\u3000\u56F3", u" \u5E73\u9762\u3000\u56F3"},  // full-width blank is text
      // Lines longer than the eight units looked at in one step: the units
      // that split fields in a later step, on a step's first unit and in
      // the short rest after the last whole step.
      {u"lgnABCDEFGH IJ\"K L", u"ABCDEFGH IJK L"},
      {u"lgnABCDE\tF=G H\tI", u"ABCDE F=G H\tI"},
      {u"lgnABCDEFGHIJKLM N\"O P", u"ABCDEFGHIJKLM NO P"},
      {u"lgnABCDEFGHIJKLM  \t N=O P", u"ABCDEFGHIJKLM N=O P"},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(Utf8(c.line));
    // A new reader for every row starts in layer group 0, which is why the name is looked up
    // there, and no name from an earlier row can make a check pass.
    TJGdata jg;
    jg.ParseTempLine(c.line);
    EXPECT_EQ(Utf8(jg.LGrpName[0]), Utf8(c.name));
  }
}

// The last line is a lone quote. It is dropped in splitting and leaves an empty field 0, which
// must match no record. Comparing whole dumps also catches a side effect on values that no other
// check looks at.
TEST(ReadSplit, EmptyAndBlankLinesChangeNothing) {
  for (std::u16string line : {u"", u" ", u"    ", u"\t", u" \t  ", u"\""}) {
    SCOPED_TRACE(Utf8(line));
    TJGdata jg;
    const std::string before = Dump(jg);
    jg.ParseTempLine(line);
    EXPECT_EQ(Dump(jg), before);
  }
}

// Both the group and its status are checked: the first shows that leading blanks do not become a
// field 0, the second that the status is still found as field 1.
TEST(ReadSplit, BlanksAndTabsAroundFieldsDoNotMatter) {
  for (std::u16string line : {u"lg3 1", u"   lg3    1", u"lg3\t1", u"\tlg3 \t 1"}) {
    SCOPED_TRACE(Utf8(line));
    TJGdata jg;
    jg.ParseTempLine(line);
    EXPECT_EQ(jg.GetWState().LGrp, 3);
    EXPECT_EQ(jg.LGrpStat[3], 1);
  }
}

// Only 400 fields are kept; the rest of the line is ignored, never copied.
TEST(ReadSplit, AtMost400FieldsAreKept) {
  // 400 is the largest count kept whole, 401 the first that loses a field, and the larger ones run
  // far past the limit.
  for (int fields : {400, 401, 1000, 100000}) {
    SCOPED_TRACE(fields);
    std::u16string line = u"lgn";
    std::u16string want;
    // The keyword is field 0, so the loop starts at 1 and makes fields - 1 further ones.
    for (int k = 1; k < fields; ++k) {
      const std::u16string f = u"f" + IntToText(k);
      line += u" " + f;
      // With 400 fields kept and field 0 taken by the keyword, f399 is the last one in the name,
      // for 400 and for 100000 fields alike.
      if (k < 400) want += u" " + f;
    }
    TJGdata jg;
    jg.ParseTempLine(line);
    EXPECT_EQ(jg.LGrpName[0], want);
  }
}

// Two limits act here. Splitting keeps 400 fields, so at most 399 of the 1000 values arrive, and
// of these only 356 have a place, since the table has 357 entries and value k goes to entry k.
// Values 357 to 399 are the ones the record itself has to drop.
TEST(ReadSplit, ThousandRgbValuesFillTheTableAndNoMore) {
  std::u16string line = u"hrgb";
  for (int k = 1; k <= 1000; ++k) line += u" " + IntToText(k * 3);
  TJGdata jg;
  jg.ParseTempLine(line);
  EXPECT_EQ(jg.RGB.size(), 357u);
  // Entry 0 belongs to no value of the record and keeps its 0.
  EXPECT_EQ(jg.RGB[0], 0);
  EXPECT_EQ(jg.RGB[1], 3);
  EXPECT_EQ(jg.RGB[356], 356 * 3);
}

// --- Header records ------------------------------------------------------------

using m428_test::RunReadCases;

// Each case gives a name, the lines to read and a check. A case for an ignored record expects the
// start value, such as the width 1189 right after a case that set 841, so no case may see what
// another one read. Where 0 is expected for a bad number, as in "hk 1,5", a valid line comes first
// to tell "reads 0" from "is ignored".
TEST(ReadHeader, EachRecordSetsItsValues) {
  // Both lists begin with a blank so that they can be put straight after a keyword.
  const std::u16string sixteen = u" 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16";
  const std::u16string ten = u" 1 2 3 4 5 6 7 8 9 10";
  RunReadCases({
      {"file= keeps blanks", {u"file=C:\\data\\plan a.txt"},
       [](const TJGdata& jg) { EXPECT_EQ(Utf8(jg.ZumenFile), "C:\\data\\plan a.txt"); }},
      {"file= keeps quotes and equal signs", {u"  file=C:\\a \"b\" c=d.dat "},
       [](const TJGdata& jg) { EXPECT_EQ(Utf8(jg.ZumenFile), "C:\\a \"b\" c=d.dat "); }},
      {"file= empty", {u"file=x", u"file="},
       [](const TJGdata& jg) { EXPECT_TRUE(jg.ZumenFile.empty()); }},
      {"hk", {u"hk 12.5"}, [](const TJGdata& jg) { EXPECT_EQ(jg.Jikukaku, 12.5); }},
      {"hk exponent", {u"hk 1.5e3"}, [](const TJGdata& jg) { EXPECT_EQ(jg.Jikukaku, 1500.0); }},
      {"hk comma reads 0", {u"hk 7", u"hk 1,5"},
       [](const TJGdata& jg) { EXPECT_EQ(jg.Jikukaku, 0.0); }},
      {"hk far beyond Double reads 0", {u"hk 1e999"},
       [](const TJGdata& jg) { EXPECT_EQ(jg.Jikukaku, 0.0); }},
      {"hk without value is ignored", {u"hk"},
       [](const TJGdata& jg) { EXPECT_EQ(jg.Jikukaku, 0.0); }},
      {"hs", {u"hs" + sixteen + u" 99"},
       [](const TJGdata& jg) {
         // Groups count from 0 and the values from 1, so group 0 gets 1 and group 15 gets 16. The
         // seventeenth value, 99, has no group and is dropped.
         for (size_t g = 0; g < 16; ++g) EXPECT_EQ(jg.LGrpScale[g], double(g + 1));
       }},
      {"hs with 15 values is ignored", {u"hs 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2"},
       [](const TJGdata& jg) { EXPECT_EQ(jg.LGrpScale[0], 1.0); }},
      {"hzs", {u"hzs 841 594"},
       [](const TJGdata& jg) {
         EXPECT_EQ(jg.ZumenXsize, 841.0);
         EXPECT_EQ(jg.ZumenYsize, 594.0);
       }},
      {"hzs with one value is ignored", {u"hzs 841"},
       [](const TJGdata& jg) { EXPECT_EQ(jg.ZumenXsize, 1189.0); }},
      {"hcw hch hcd hcc",
       {u"hcw" + ten, u"hch 11 12 13 14 15 16 17 18 19 20", u"hcd 0.5 0 0 0 0 0 0 0 0 -1",
        u"hcc 7 6 5 4 3 2 1 0 -1 12abc"},
       [](const TJGdata& jg) {
         // Value k of each record goes to row k of the table. The hch values start at 11, which
         // gives k + 10 and would show up widths and heights that were swapped.
         for (size_t k = 1; k <= 10; ++k) {
           EXPECT_EQ(jg.Mojisyu[k].mw, double(k));
           EXPECT_EQ(jg.Mojisyu[k].mh, double(k + 10));
         }
         EXPECT_EQ(jg.Mojisyu[1].md, 0.5);
         EXPECT_EQ(jg.Mojisyu[10].md, -1.0);
         EXPECT_EQ(jg.Mojisyu[1].mc, 7);
         EXPECT_EQ(jg.Mojisyu[9].mc, -1);
         EXPECT_EQ(jg.Mojisyu[10].mc, 0);  // «12abc» does not convert
       }},
      {"hcc far beyond Integer reads 0", {u"hcc 99999999999 1 1 1 1 1 1 1 1 1"},
       [](const TJGdata& jg) { EXPECT_EQ(jg.Mojisyu[1].mc, 0); }},
      {"hcw with 9 values is ignored", {u"hcw 1 2 3 4 5 6 7 8 9"},
       [](const TJGdata& jg) { EXPECT_EQ(jg.Mojisyu[1].mw, 3.0); }},
      {"bz", {u"bz"}, [](const TJGdata& jg) { EXPECT_TRUE(jg.Zusun); }},
      {"bz with fields", {u"bz 0 0"}, [](const TJGdata& jg) { EXPECT_TRUE(jg.Zusun); }},
      {"hn", {u"hn -1 2.5 300 4e2"},
       [](const TJGdata& jg) {
         // The order is x1, y1, x2, y2. The values take four different forms, negative, fraction,
         // whole and exponent, and 4e2 must come out as 400.
         EXPECT_EQ(jg.AreaX1, -1.0);
         EXPECT_EQ(jg.AreaY1, 2.5);
         EXPECT_EQ(jg.AreaX2, 300.0);
         EXPECT_EQ(jg.AreaY2, 400.0);
       }},
      {"hrgb with seven values is ignored", {u"hrgb 1 2 3 4 5 6 7"},
       [](const TJGdata& jg) { EXPECT_EQ(jg.RGB[1], 0); }},
      {"hrgb with eight values", {u"hrgb 1 2 3 4 5 6 7 8"},
       [](const TJGdata& jg) {
         // Eight values are accepted and seven are not. A short list fills just the entries it has
         // values for, so entry 9 keeps its 0.
         for (size_t k = 1; k <= 8; ++k) EXPECT_EQ(jg.RGB[k], int32_t(k));
         EXPECT_EQ(jg.RGB[9], 0);
       }},
      {"a record read twice keeps the later values", {u"hzs 1 2", u"hzs 3 4"},
       [](const TJGdata& jg) {
         EXPECT_EQ(jg.ZumenXsize, 3.0);
         EXPECT_EQ(jg.ZumenYsize, 4.0);
       }},
  });
}

// --- Attribute records ---------------------------------------------------------

TEST(ReadAttributes, LayerGroupAndLayer) {
  // Layer groups and layers are single hexadecimal digits written straight after the keyword, with
  // the status as a separate field. Layer tables are flat, 16 layers to a group, so an entry is
  // found at group * 16 + layer, and a layer record depends on the group read before it.
  RunReadCases({
      {"lgA 2 then ly3 1", {u"lgA 2", u"ly3 1"},
       [](const TJGdata& jg) {
         EXPECT_EQ(jg.GetWState().LGrp, 10);
         EXPECT_EQ(jg.LGrpStat[10], 2);
         EXPECT_EQ(jg.GetWState().Lay, 3);
         // Group 10 and layer 3 give 10 * 16 + 3 = 163.
         EXPECT_EQ(jg.LayStat[163], 1);
         EXPECT_EQ(jg.CurLGrp, 10);
         EXPECT_EQ(jg.CurLay, 3);
       }},
      {"lower-case hex digit", {u"lgf", u"lye"},
       [](const TJGdata& jg) {
         EXPECT_EQ(jg.GetWState().LGrp, 15);
         EXPECT_EQ(jg.GetWState().Lay, 14);
       }},
      {"characters after the digit are ignored", {u"lg3x9", u"ly21"},
       [](const TJGdata& jg) {
         // "ly21" is layer 2: one digit is read and the 1 after it is dropped, giving neither 21
         // nor hexadecimal 33.
         EXPECT_EQ(jg.GetWState().LGrp, 3);
         EXPECT_EQ(jg.GetWState().Lay, 2);
       }},
      {"only the first record sets the current one", {u"lg2", u"ly4", u"lg5", u"ly6"},
       [](const TJGdata& jg) {
         // The Cur values are taken once, from the first record of their kind, while the working
         // state follows each record. The two flags are false from then on, and that keeps "lg5"
         // and "ly6" away from CurLGrp and CurLay.
         EXPECT_EQ(jg.CurLGrp, 2);
         EXPECT_EQ(jg.CurLay, 4);
         EXPECT_EQ(jg.GetWState().LGrp, 5);
         EXPECT_EQ(jg.GetWState().Lay, 6);
         EXPECT_FALSE(jg.GetWState().FlgLGrp);
         EXPECT_FALSE(jg.GetWState().FlgLay);
       }},
      {"no status leaves the table", {u"lg4"},
       [](const TJGdata& jg) { EXPECT_EQ(jg.LGrpStat[4], 0); }},
      {"names go to the layer group and layer in force",
       {u"lg2", u"lgnAB CD", u"ly3", u"lyn\u58C1 \u5916"},
       [](const TJGdata& jg) {
         // The group name goes to entry 2, and the layer name to 2 * 16 + 3 = 35. The blank in
         // each name comes back because the name is put together from all fields after the
         // keyword.
         EXPECT_EQ(Utf8(jg.LGrpName[2]), "AB CD");
         EXPECT_EQ(jg.LayName[35], u"\u58C1 \u5916");
         EXPECT_EQ(jg.GetWState().LGrp, 2);  // a name record is no layer-group record
       }},
  });
}

// Entities added in code may leave any layer group or layer in force; the
// name and status records then touch no table.
TEST(ReadAttributes, LayerOutsideTheTablesIsNeverUsedAsIndex) {
  // A_LGrp and A_Lay set the working state without passing through a record, so they can leave
  // values that no digit could give. The dump is taken after them, so the comparison covers the
  // two name records alone.
  TJGdata jg;
  jg.A_LGrp(20);
  jg.A_Lay(-3);
  const std::string before = Dump(jg);
  Feed(jg, {u"lgnX", u"lynY"});
  EXPECT_EQ(Dump(jg), before);
  jg.ParseTempLine(u"ly3 5");  // the layer is in range now, the group is not
  EXPECT_EQ(jg.GetWState().Lay, 3);
  // Layer 3 in group 20 would be entry 20 * 16 + 3 = 323, past 255, the last entry of 16 groups
  // with 16 layers. The status 5 must therefore land nowhere, although the layer itself is taken
  // over.
  for (int32_t v : jg.LayStat) EXPECT_EQ(v, 0);
}

// A digit that is not hexadecimal, or no digit at all, gives layer group or
// layer 0.
TEST(ReadAttributes, LayerDigitThatDoesNotConvertGivesZero) {
  // The last entry is the exception: splitting removes a quote and joins what follows to the
  // field, so lg"1 is read as "lg1" and gives 1. The full-width blank separates no fields and is
  // simply a character that is no digit.
  for (std::u16string bad : {u"G", u"Z", u"", u"-", u"$", u" ", u"\u3000", u"\"1"}) {
    SCOPED_TRACE(Utf8(bad));
    TJGdata jg;
    // Group and layer are first set to 7, so a 0 afterwards has to come from the bad digit and not
    // from the start state.
    Feed(jg, {u"lg7", u"ly7", u"lg" + bad, u"ly" + bad + u" 9"});
    EXPECT_EQ(jg.GetWState().LGrp, bad == u"\"1" ? 1 : 0);
    EXPECT_EQ(jg.GetWState().Lay, bad == u"\"1" ? 1 : 0);
  }
}

// These records take a whole number after the keyword, unlike the one digit of a layer. The first
// of each kind also fixes the Cur value, and later ones move the working state only.
TEST(ReadAttributes, ColourLineTypeWidth) {
  RunReadCases({
      {"lc2 then lc5", {u"lc2", u"lc5"},
       [](const TJGdata& jg) {
         EXPECT_EQ(jg.CurCol, 2);
         EXPECT_EQ(jg.GetWState().Col, 5);
       }},
      {"lc10 with a value sets the solid colour", {u"lc10 255"},
       [](const TJGdata& jg) {
         // The value after "lc10" goes to SlCol, not to the line colour. It stays there until
         // another "lc10" brings a value, so "lc10" alone and "lc3 99" both leave it as it was.
         EXPECT_EQ(jg.GetWState().Col, 10);
         EXPECT_EQ(jg.GetWState().SlCol, 255);
       }},
      {"lc10 alone keeps the solid colour", {u"lc10 255", u"lc10"},
       [](const TJGdata& jg) { EXPECT_EQ(jg.GetWState().SlCol, 255); }},
      {"another colour with a value keeps the solid colour", {u"lc10 7", u"lc3 99"},
       [](const TJGdata& jg) {
         EXPECT_EQ(jg.GetWState().Col, 3);
         EXPECT_EQ(jg.GetWState().SlCol, 7);
       }},
      {"colour numbers are stored as written", {u"lc103", u"lt31"},
       [](const TJGdata& jg) {
         EXPECT_EQ(jg.GetWState().Col, 103);
         EXPECT_EQ(jg.GetWState().Ltp, 31);
       }},
      {"lt", {u"lt2", u"lt5"},
       [](const TJGdata& jg) {
         EXPECT_EQ(jg.CurLtp, 2);
         EXPECT_EQ(jg.GetWState().Ltp, 5);
       }},
      {"lw sets the width and WidF", {u"lw3", u"lw0"},
       [](const TJGdata& jg) {
         // Width 0 is a value like any other: it replaces 3 in the working state, while CurWid
         // keeps the 3 of the first record and WidF stays set.
         EXPECT_EQ(jg.CurWid, 3);
         EXPECT_EQ(jg.GetWState().Wid, 0);
         EXPECT_TRUE(jg.WidF);
       }},
      {"a colour that does not convert reads 0", {u"lcx"},
       [](const TJGdata& jg) { EXPECT_EQ(jg.GetWState().Col, 0); }},
      {"pn", {u"lc3", u"pn4"},
       [](const TJGdata& jg) {
         // The point colour has a field of its own, so "pn4" leaves the line colour at 3, and
         // later lines still get 3.
         EXPECT_EQ(jg.GetWState().PtCol, 4);
         EXPECT_EQ(jg.GetWState().Col, 3);
       }},
  });
}

// "cn" followed by a number selects a text type and "cn$" a font. Type 0 carries its own width,
// height, spacing and colour, and it needs all four; with fewer, the sizes in force stay.
TEST(ReadAttributes, TextTypeFontAndCcDigit) {
  // The blank inside this name makes the difference between the quoted and the unquoted record
  // visible.
  const std::u16string msGothic = u"<\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF>";
  RunReadCases({
      {"cn0 with four values", {u"cn0 3.5 4 0.5 2"},
       [](const TJGdata& jg) {
         const TJGdata::WState w = jg.GetWState();
         EXPECT_EQ(w.Mjs, 0);
         EXPECT_EQ(w.MjsW, 3.5);
         EXPECT_EQ(w.MjsH, 4.0);
         EXPECT_EQ(w.MjsD, 0.5);
         EXPECT_EQ(w.MjsC, 2);
         EXPECT_EQ(jg.CurMjs, 0);
         EXPECT_EQ(jg.CurMjsW, 3.5);
         EXPECT_EQ(jg.CurMjsC, 2);
       }},
      {"cn0 with one value sets only the type", {u"cn0 3.5"},
       [](const TJGdata& jg) {
         // The type changes to 0 even though the one value given is not used. 2.0 is the start
         // width, both in the working state and in CurMjsW.
         EXPECT_EQ(jg.GetWState().Mjs, 0);
         EXPECT_EQ(jg.GetWState().MjsW, 2.0);
         EXPECT_EQ(jg.CurMjsW, 2.0);
       }},
      {"only the first cn sets the current sizes", {u"cn3", u"cn0 5 6 7 8"},
       [](const TJGdata& jg) {
         // "cn3" comes first and fixes the current type together with the sizes in force at that
         // moment, the start value 2.0. The later "cn0" reaches the working state only.
         EXPECT_EQ(jg.CurMjs, 3);
         EXPECT_EQ(jg.CurMjsW, 2.0);
         EXPECT_EQ(jg.GetWState().Mjs, 0);
         EXPECT_EQ(jg.GetWState().MjsW, 5.0);
       }},
      {"a type other than 0 keeps the explicit sizes", {u"cn0 5 6 7 8", u"cn4 1 1 1 1"},
       [](const TJGdata& jg) {
         // The four values after "cn4" are ignored, so 5 and 8 from "cn0" remain.
         EXPECT_EQ(jg.GetWState().Mjs, 4);
         EXPECT_EQ(jg.GetWState().MjsW, 5.0);
         EXPECT_EQ(jg.GetWState().MjsC, 8);
       }},
      {"first font sets the current font", {u"cn$ABC", u"cn$XYZ"},
       [](const TJGdata& jg) {
         EXPECT_EQ(Utf8(jg.CurFont), "ABC");
         EXPECT_EQ(Utf8(jg.GetWState().Font), "XYZ");
       }},
      {"quoted font name keeps its blank", {u"cn\"$" + msGothic},
       [msGothic](const TJGdata& jg) {
         // The quote stands before the dollar sign and is dropped, so the field reads "cn$" plus
         // the full name. Everything after the quote is one field, and the blank in the name
         // survives.
         EXPECT_EQ(jg.GetWState().Font, msGothic);
         EXPECT_EQ(jg.CurFont, msGothic);
       }},
      {"unquoted font name ends at the blank", {u"cn$" + msGothic},
       [](const TJGdata& jg) { EXPECT_EQ(jg.GetWState().Font, u"<\uFF2D\uFF33"); }},
      {"empty font name leaves the current font to a later record", {u"cn$", u"cn$A", u"cn$B"},
       [](const TJGdata& jg) {
         // An empty name does not use up the first-record rule: "A" still becomes the current
         // font, and only "B" comes too late for it.
         EXPECT_EQ(Utf8(jg.CurFont), "A");
         EXPECT_EQ(Utf8(jg.GetWState().Font), "B");
       }},
      {"cc5", {u"cc5"}, [](const TJGdata& jg) { EXPECT_EQ(jg.GetWState().Mbs, 5); }},
      {"cc9 gives 0", {u"cc5", u"cc9"},
       [](const TJGdata& jg) { EXPECT_EQ(jg.GetWState().Mbs, 0); }},
      {"cc reads one digit only", {u"cc81"},
       [](const TJGdata& jg) { EXPECT_EQ(jg.GetWState().Mbs, 8); }},
      {"cc without a digit gives 0", {u"cc5", u"cc"},
       [](const TJGdata& jg) { EXPECT_EQ(jg.GetWState().Mbs, 0); }},
  });
}

// Record zN sets bit N - 1 and leaves the others alone. So z1, z3 and z5 add up to 1 + 4 + 16 =
// 21, z2 and z4 to 2 + 8 = 10, and a second z1 changes nothing. The digit must be 1 to 5 and end
// the field, so "z10" is not taken as z1.
TEST(ReadAttributes, AttributeBits) {
  RunReadCases({
      {"z1 twice", {u"z1", u"z1"}, [](const TJGdata& jg) { EXPECT_EQ(jg.GetWState().Attr, 1); }},
      {"z1 z3 z5", {u"z1", u"z3", u"z5"},
       [](const TJGdata& jg) { EXPECT_EQ(jg.GetWState().Attr, 21); }},
      {"z2 z4 with trailing fields", {u"z2 x", u"z4 1 2 3 4"},
       [](const TJGdata& jg) { EXPECT_EQ(jg.GetWState().Attr, 10); }},
      {"z6 and z10 are no records", {u"z6", u"z10", u"z0"},
       [](const TJGdata& jg) { EXPECT_EQ(jg.GetWState().Attr, 0); }},
  });
}

// --- Run records and what keeps a curve run or dimension open ----------------------

TEST(ReadRuns, RunRecords) {
  // A curve run and a dimension exclude each other: "pl" opens the first and closes the second,
  // "msg" does the reverse, and "#" closes both. The run number is raised when a run opens and is
  // kept when it closes.
  RunReadCases({
      {"pl counts up", {u"pl", u"pl"},
       [](const TJGdata& jg) {
         EXPECT_EQ(jg.GetWState().CrvNo, 2);
         EXPECT_TRUE(jg.GetWState().CrvFl);
       }},
      {"msg closes the run", {u"pl", u"msg"},
       [](const TJGdata& jg) {
         // The number stays at 1 after closing, so the next "pl" would give 2 and no two runs
         // share a number.
         EXPECT_FALSE(jg.GetWState().CrvFl);
         EXPECT_TRUE(jg.GetWState().DimFl);
         EXPECT_EQ(jg.GetWState().CrvNo, 1);
       }},
      {"pl closes the dimension", {u"msg", u"pl"},
       [](const TJGdata& jg) {
         EXPECT_TRUE(jg.GetWState().CrvFl);
         EXPECT_FALSE(jg.GetWState().DimFl);
       }},
      {"# with more fields closes both", {u"pl", u"# end of run"},
       [](const TJGdata& jg) { EXPECT_FALSE(jg.GetWState().CrvFl); }},
      {"#x is no record", {u"pl", u"#x"},
       [](const TJGdata& jg) { EXPECT_TRUE(jg.GetWState().CrvFl); }},
  });
}

// One record and whether what was open before it is still open afterwards. The first test below
// means the curve run by this, the second the dimension.
struct OpenCase {
  std::u16string line;
  bool staysOpen;
};

// A record that changes layer, colour, line type, width, text or point settings ends the run, and
// so does any entity other than a bare line. Header, name, attribute-bit and indicated-point
// records do not. "lgnA" against "lg1" shows that a name record must not be taken for a
// layer-group record.
TEST(ReadRuns, WhatClosesACurveRun) {
  const OpenCase cases[] = {
      {u"lgnA", true},    {u"lynA", true},      {u"z1", true},        {u"hp1 0 0", true},
      {u"hhp1", true},    {u"file=x", true},    {u"hk 1", true},      {u"bz", true},
      {u"0 0 1 1", true}, {u"nothing", true},   {u"lg1", false},      {u"ly1", false},
      {u"lc1", false},    {u"lt1", false},      {u"lw1", false},      {u"cn$A", false},
      {u"cn1", false},    {u"cc1", false},      {u"pn1", false},      {u"msg", false},
      {u"#", false},      {u"ci 0 0 1", false}, {u"pt 0 0", false},   {u"sl 0 0 1 1", false},
      {u"ch 0 0 1 0 \"a", false},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(Utf8(c.line));
    TJGdata jg;
    Feed(jg, {u"pl", c.line});
    EXPECT_EQ(jg.GetWState().CrvFl, c.staysOpen);
  }
}

// The attribute records that end a curve run leave a dimension open, since line and text of a
// dimension may differ in layer or colour. The bare line keeps it open as well, because it becomes
// the dimension line and the text still has to follow.
TEST(ReadRuns, WhatClosesADimension) {
  const OpenCase cases[] = {
      {u"file=x", true},   {u"hk 1", true},      {u"hzs 1 1", true},    {u"bz", true},
      {u"lgnA", true},     {u"lg1", true},       {u"ly1", true},        {u"lc1", true},
      {u"lt1", true},      {u"lw1", true},       {u"cn$A", true},       {u"cn1", true},
      {u"cc1", true},      {u"z1", true},        {u"pn1", true},        {u"hp1 0 0", true},
      {u"hhp1", true},     {u"0 0 1 1", true},   {u"pl", false},        {u"#", false},
      {u"ci 0 0 1", false}, {u"pt 0 0", false},  {u"BL 0 0 b", false},  {u"sl 0 0 1 1", false},
      {u"ch 0 0 1 0 \"a", false},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(Utf8(c.line));
    TJGdata jg;
    // "msg" opens the dimension, so a false afterwards comes from the second line alone.
    Feed(jg, {u"msg", c.line});
    EXPECT_EQ(jg.GetWState().DimFl, c.staysOpen);
  }
}

// --- Indicated points ----------------------------------------------------------------

struct PointCase {
  // The line to read, the number of the point it sets, and the values that point must hold.
  std::u16string line;
  size_t k;
  double x, y;
  // The suffix decides this code: none gives 0, "-" gives 1, "ln" 2, "ci" 3 and "ch" 4.
  int32_t sta;
};

// The point number is also the index into the table, so "hp5ln" fills entry 5. Suffixes are taken
// off the end before the number is read. A fourth field is ignored, and a coordinate that does not
// convert reads 0 without making the record invalid, as in "hp1 x 2".
TEST(ReadIndicatedPoints, NumberSuffixAndPoint) {
  const PointCase cases[] = {
      {u"hp5ln 10 20", 5, 10, 20, 2}, {u"hp3 1.5 -2", 3, 1.5, -2, 0},
      {u"hp7- 1 2", 7, 1, 2, 1},      {u"hp8ci 3 4", 8, 3, 4, 3},
      {u"hp9ch 5 6", 9, 5, 6, 4},     {u"hp99 7 8 9", 99, 7, 8, 0},
      {u"hp1 x 2", 1, 0, 2, 0},       {u"hp12ln- 1 1", 12, 1, 1, 2},  // the later suffix wins
  };
  for (const PointCase& c : cases) {
    SCOPED_TRACE(Utf8(c.line));
    TJGdata jg;
    jg.ParseTempLine(c.line);
    const TJwwIndPoint& p = jg.IPoints[c.k];
    EXPECT_TRUE(p.flg);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
    EXPECT_EQ(p.sta, c.sta);
    EXPECT_EQ(jg.IPointN, 1);
  }
}

// The counter follows records, not different points: entry 5 is written twice with the same
// values, yet the count is 2.
TEST(ReadIndicatedPoints, RepeatedPointCountsAgain) {
  TJGdata jg;
  Feed(jg, {u"hp5ln 10 20", u"hp5ln 10 20"});
  EXPECT_EQ(jg.IPointN, 2);
}

// Numbers have to lie between 1 and 99, since they are used as an index. Point 0, a number too
// large for an integer, a missing number and a missing coordinate are each dropped whole, without
// touching the counter or any entry.
TEST(ReadIndicatedPoints, NumbersOutsideOneToNinetyNineChangeNothing) {
  for (std::u16string line : {u"hp0 1 2", u"hp100 1 2", u"hp-1 1 2", u"hpx 1 2", u"hp 1 2",
                              u"hp99999999999 1 2", u"hp5 1",
                              u"hp12-ln 1 1"}) {  // "ln" leaves «12-», which is no number
    SCOPED_TRACE(Utf8(line));
    TJGdata jg;
    const std::string before = Dump(jg);
    jg.ParseTempLine(line);
    EXPECT_EQ(Dump(jg), before);
  }
}

// Here the number is kept for the next entity and 0 stands for none. The minus is no suffix in
// this record, so "hhp5-" does not convert and gives 0, while fields after the first are ignored.
TEST(ReadIndicatedPoints, NextEntityPointNumber) {
  const std::pair<std::u16string, int32_t> cases[] = {
      {u"hhp7ci", 7}, {u"hhp12", 12}, {u"hhp3ln", 3}, {u"hhp45ch", 45},
      {u"hhp", 0},    {u"hhpX", 0},   {u"hhp5-", 0},  {u"hhp6ln 1 2", 6},
  };
  for (const auto& [line, want] : cases) {
    SCOPED_TRACE(Utf8(line));
    TJGdata jg;
    // "msg" directly before the record opens a dimension, so the flag checked below would show if
    // the record closed it.
    Feed(jg, {u"pl", u"msg", line});
    EXPECT_EQ(jg.GetWState().IPNo, want);
    EXPECT_TRUE(jg.GetWState().DimFl);  // indicated-point records close nothing
  }
}

}  // namespace
