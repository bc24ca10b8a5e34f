// Attribute records of the answer: their exact lines, their corrections,
// the repeat suppression by the written attributes, S_Init, the output
// buffer's growth and the display colour table.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "exchange/JwwGaibu.h"
#include "tests/support/Cases.h"
#include "util/MyFunc.h"

namespace {

using m428_test::Case;
using m428_test::Lines;
using m428_test::Lns;
using m428_test::RunCases;

// The UTF-8 form of kDefaultFont, for comparison with the lines that Lines returns. A hex escape
// takes in every hex digit that follows it, so a digit or a letter from A to F must not be put
// directly behind one of these bytes.
const std::string kDefaultFontUtf8 = "<\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF>";

}  // namespace

// Covers the spelling of each attribute record and the correction of its arguments before writing.
// Layer numbers come out as upper-case hex. The last argument of S_Col, S_Ltp, S_Mjs and S_PCol
// chooses the numbering: 1 converts, 0 writes the number as given. The colour samples fit a shift
// of 91 from 10 upwards (12 to 103, 25 to 116) with 9 unchanged. Line types 10 to 18 move up by
// one, while 19 jumps to 31.
TEST(AttributeRecords, FormOfEachRecord) {
  // Each row holds a name, the calls to make and the lines expected in order; an empty list means
  // that nothing may be written. Bodies that need a current value set the Cur fields first,
  // because the writers read them when called.
  RunCases({
      {"layer group in hex", [](TJGdata& j) { j.S_LGrp(10); }, {"lgA"}},
      {"layer group 0", [](TJGdata& j) { j.S_LGrp(0); }, {"lg0"}},
      {"layer group 15", [](TJGdata& j) { j.S_LGrp(15); }, {"lgF"}},
      {"layer group 16 takes two digits", [](TJGdata& j) { j.S_LGrp(16); }, {"lg10"}},
      {"negative layer group is its 32-bit pattern", [](TJGdata& j) { j.S_LGrp(-1); },
       {"lgFFFFFFFF"}},
      {"layer in hex", [](TJGdata& j) { j.S_Lay(11); }, {"lyB"}},
      {"colour, host code", [](TJGdata& j) { j.S_Col(3, 0); }, {"lc3"}},
      {"colour 12, host code", [](TJGdata& j) { j.S_Col(12, 0); }, {"lc12"}},
      {"colour 12, tool numbering", [](TJGdata& j) { j.S_Col(12, 1); }, {"lc103"}},
      {"colour 25, tool numbering", [](TJGdata& j) { j.S_Col(25, 1); }, {"lc116"}},
      {"colour 9, tool numbering", [](TJGdata& j) { j.S_Col(9, 1); }, {"lc9"}},
      {"colour 0, tool numbering, is the current colour unconverted",
       [](TJGdata& j) {
         // A colour of 0 is replaced by CurCol, which counts as a host code already. Converting it
         // again would turn 12 into 103.
         j.CurCol = 12;
         j.S_Col(0, 1);
       },
       {"lc12"}},
      {"negative colour, tool numbering",
       [](TJGdata& j) {
         // Negative numbers take the same way as 0, so -4 gives CurCol.
         j.CurCol = 5;
         j.S_Col(-4, 1);
       },
       {"lc5"}},
      {"line type 9, tool numbering", [](TJGdata& j) { j.S_Ltp(9, 1); }, {"lt9"}},
      {"line type 10, tool numbering", [](TJGdata& j) { j.S_Ltp(10, 1); }, {"lt11"}},
      {"line type 15, tool numbering", [](TJGdata& j) { j.S_Ltp(15, 1); }, {"lt16"}},
      {"line type 18, tool numbering", [](TJGdata& j) { j.S_Ltp(18, 1); }, {"lt19"}},
      {"line type 19, tool numbering", [](TJGdata& j) { j.S_Ltp(19, 1); }, {"lt31"}},
      {"line type 15, host code", [](TJGdata& j) { j.S_Ltp(15, 0); }, {"lt15"}},
      {"line type 0, tool numbering, is the current line type",
       [](TJGdata& j) {
         // Line types follow the colour rule: 0 means CurLtp, and the conversion flag has no
         // effect on that value.
         j.CurLtp = 6;
         j.S_Ltp(0, 1);
       },
       {"lt6"}},
      {"text type with its own size", [](TJGdata& j) { j.S_Mjs(0, 2.5, 3, 0.5, 2, 0); },
       {"cn0 2.5 3 0.5 2"}},
      {"text type with own size, colour in tool numbering",
       [](TJGdata& j) { j.S_Mjs(0, 1, 1, 0, 12, 1); }, {"cn0 1 1 0 103"}},
      {"text type 3 carries no size", [](TJGdata& j) { j.S_Mjs(3, 7, 8, 9, 4, 0); }, {"cn3"}},
      {"text type 10", [](TJGdata& j) { j.S_Mjs(10, 7, 8, 9, 4, 0); }, {"cn10"}},
      {"text type out of range takes the current one",
       [](TJGdata& j) {
         // The type is replaced first, -1 by CurMjs 4, and the size is looked at afterwards. Type
         // 4 has no size of its own, so 7, 8, 9 and the colour are dropped.
         j.CurMjs = 4;
         j.S_Mjs(-1, 7, 8, 9, 4, 0);
       },
       {"cn4"}},
      {"text type 11 with current type 0 takes the current size",
       [](TJGdata& j) {
         // Type 11 is past the last valid type 10, so CurMjs 0 takes over. Type 0 needs a size,
         // and this then comes from the four CurMjs fields instead of the arguments 7, 8, 9 and 4.
         j.CurMjs = 0;
         j.CurMjsW = 3.5;
         j.CurMjsH = 4;
         j.CurMjsD = 0.25;
         j.CurMjsC = 12;  // taken as it is, not converted
         j.S_Mjs(11, 7, 8, 9, 4, 1);
       },
       {"cn0 3.5 4 0.25 12"}},
      {"cc digit", [](TJGdata& j) { j.S_Mbs(8); }, {"cc8"}},
      {"cc digit 9 becomes 0", [](TJGdata& j) { j.S_Mbs(9); }, {"cc0"}},
      {"negative cc digit becomes 0", [](TJGdata& j) { j.S_Mbs(-1); }, {"cc0"}},
      {"font with blanks stays behind the quoted keyword",
       [](TJGdata& j) { j.S_Font(u"MS Gothic UI"); }, {"cn\"$MS Gothic UI"}},
      {"font \"<>\" is the current font",
       [](TJGdata& j) {
         // The name "<>" is a placeholder, so it must be replaced by CurFont before the record is
         // built.
         j.CurFont = u"Arial Narrow";
         j.S_Font(u"<>");
       },
       {"cn\"$Arial Narrow"}},
      {"empty font is the current font",
       [](TJGdata& j) {
         j.CurFont = u"Arial";
         j.S_Font(u"");
       },
       {"cn\"$Arial"}},
      {"empty font without a current font is the keyword alone",
       [](TJGdata& j) { j.S_Font(u"<>"); }, {"cn\"$"}},
      {"point colour", [](TJGdata& j) { j.S_PCol(4, 0); }, {"pn4"}},
      {"point colour, tool numbering", [](TJGdata& j) { j.S_PCol(12, 1); }, {"pn103"}},
      {"solid colour", [](TJGdata& j) { j.S_SCol(0xFFFFFF); }, {"lc10 16777215"}},
      {"negative solid colour becomes 0", [](TJGdata& j) { j.S_SCol(-5); }, {"lc10 0"}},
      {"solid colour above 24 bits becomes 0", [](TJGdata& j) { j.S_SCol(0x1000000); },
       {"lc10 0"}},
      {"solid colour from components, red low", [](TJGdata& j) { j.S_SColRGB(255, 128, 0); },
       {"lc10 33023"}},
      {"blue is the high byte", [](TJGdata& j) { j.S_SColRGB(0, 0, 255); },
       {"lc10 16711680"}},
      {"component above 255 becomes 0", [](TJGdata& j) { j.S_SColRGB(300, 0, 0); },
       {"lc10 0"}},
      {"negative component becomes 0", [](TJGdata& j) { j.S_SColRGB(1, -1, 2); },
       {"lc10 131073"}},
      {"area",
       [](TJGdata& j) {
         // S_Area takes its corners from these four fields, so they must be set before the call.
         // The last one also shows the number form: 0.00001 is written with an exponent.
         j.AreaX1 = 1;
         j.AreaY1 = 2.5;
         j.AreaX2 = -3;
         j.AreaY2 = 0.00001;
         j.S_Area();
       },
       {"hn 1 2.5 -3 1E-5"}},
      {"comment stands right after its keyword", [](TJGdata& j) { j.S_Comment(u" a b "); },
       {"h# a b "}},
  });
}

// Widths depend on WidF: while it is false, S_Wid writes nothing. When it is true, -1 is replaced
// by CurWid first and the range 0 to 30000 is checked after that, with 0 standing in for a value
// outside it.
TEST(AttributeRecords, WidthOnlyWhenTheDrawingHasWidths) {
  RunCases({
      {"no width record in the input: nothing for any argument",
       [](TJGdata& j) {
         j.WidF = false;
         // One width in range, the placeholder -1, one above the limit and 0: none of these ways
         // through S_Wid may get past the WidF test.
         for (int32_t w : {5, -1, 30001, 0}) j.S_Wid(w);
       },
       {}},
      {"width", [](TJGdata& j) { j.WidF = true; j.S_Wid(30000); }, {"lw30000"}},
      {"width above 30000 becomes 0", [](TJGdata& j) { j.WidF = true; j.S_Wid(30001); },
       {"lw0"}},
      {"width -1 is the current width",
       [](TJGdata& j) {
         j.WidF = true;
         j.CurWid = 7;
         j.S_Wid(-1);
       },
       {"lw7"}},
      {"width -1 with a current width out of range",
       [](TJGdata& j) {
         // The range check has to come after the replacement. Checking only the argument would let
         // -1 through and write lw40000.
         j.WidF = true;
         j.CurWid = 40000;
         j.S_Wid(-1);
       },
       {"lw0"}},
      {"width -2 becomes 0",
       [](TJGdata& j) {
         // Only -1 stands for the current width. Any looser test, such as "below 0", would write
         // lw7 here.
         j.WidF = true;
         j.CurWid = 7;
         j.S_Wid(-2);
       },
       {"lw0"}},
  });
  // Ignored widths leave the kind forced: the first real one is written.
  TJGdata jg;
  // Written out by hand because the state between two calls matters, not just the lines at the
  // end.
  jg.S_Init();
  jg.S_Wid(0);
  EXPECT_TRUE(jg.GetWState().FlgWid);
  // S_Init caches width 0. Had the ignored call cleared the flag, the next S_Wid(0) would equal
  // the cached value and be suppressed, and the first width of the drawing would be lost.
  jg.WidF = true;
  jg.S_Wid(0);
  EXPECT_EQ(Lines(jg), Lns{"lw0"});
}

// S_Attr turns flags into separate z records in ascending order. The single number is a bit mask:
// 24 is 16 + 8, and 16 wins over 8, so only z5 appears; 32 | 64 | 2 leaves just z2. The
// five-argument forms are chosen by argument type, bool or integer, and must keep the same rule
// between z4 and z5.
TEST(AttributeRecords, AttributeFlags) {
  RunCases({
      {"bits 1, 2, 4 in order", [](TJGdata& j) { j.S_Attr(7); }, {"z1", "z2", "z3"}},
      {"bit 8 alone", [](TJGdata& j) { j.S_Attr(8); }, {"z4"}},
      {"bit 16 suppresses bit 8", [](TJGdata& j) { j.S_Attr(24); }, {"z5"}},
      {"all bits", [](TJGdata& j) { j.S_Attr(31); }, {"z1", "z2", "z3", "z5"}},
      {"no bits", [](TJGdata& j) { j.S_Attr(0); }, {}},
      {"other bits ignored", [](TJGdata& j) { j.S_Attr(32 | 64 | 2); }, {"z2"}},
      {"Boolean form", [](TJGdata& j) { j.S_Attr(true, false, false, true, true); },
       {"z1", "z5"}},
      {"Boolean form, z4 without z5",
       [](TJGdata& j) { j.S_Attr(false, true, true, true, false); }, {"z2", "z3", "z4"}},
      {"Integer form: non-zero is set",
       [](TJGdata& j) { j.S_Attr(0, 2, 0, -1, 0); }, {"z2", "z4"}},
      {"Integer form, z5 suppresses z4",
       [](TJGdata& j) { j.S_Attr(5, 0, 0, 1, 9); }, {"z1", "z5"}},
      {"no cache: every call writes",
       [](TJGdata& j) {
         // Unlike the other attributes here, the z records are not compared with an earlier call,
         // so the same line is expected twice.
         j.S_Attr(1);
         j.S_Attr(1);
       },
       {"z1", "z1"}},
  });
}

// A record is skipped when its kind is no longer forced and the corrected value equals the cached
// one. The cases therefore come in pairs: one call that must write and a similar one that must
// not. Comparing before the correction or the conversion would break several of them.
TEST(AttributeRecords, RepeatSuppression) {
  RunCases({
      {"forced after S_Init although the value is cached, then suppressed",
       [](TJGdata& j) {
         // Colour 1 is also the value S_Init puts in the cache, so the first call gets through by
         // the force flag alone. It clears the flag, and the second call is then stopped by the
         // comparison.
         j.S_Col(1, 0);
         j.S_Col(1, 0);
       },
       {"lc1"}},
      {"the layer is restated after every layer group",
       [](TJGdata& j) {
         // A written layer group forces the layer again, so ly3 is repeated after lg4 although the
         // layer is the same. The second S_LGrp(4) is suppressed, and a suppressed group must not
         // force the layer.
         j.S_LGrp(2);
         j.S_Lay(3);
         j.S_LGrp(4);
         j.S_Lay(3);
         j.S_LGrp(4);  // nothing: the group is in force
         j.S_Lay(3);   // nothing: the layer stays settled
       },
       {"lg2", "ly3", "lg4", "ly3"}},
      {"layer alone",
       [](TJGdata& j) {
         j.S_Lay(3);
         j.S_Lay(3);
         j.S_Lay(4);
       },
       {"ly3", "ly4"}},
      {"colour compared after conversion",
       [](TJGdata& j) {
         // Tool colour 12 is cached as 103, so host code 103 is a repeat. A cache of raw arguments
         // would write lc103 twice.
         j.S_Col(12, 1);
         j.S_Col(103, 0);
       },
       {"lc103"}},
      {"line type compared after conversion",
       [](TJGdata& j) {
         // The first call caches 16. Host code 16 then equals it, whereas host code 15 differs,
         // although 15 was the number passed first.
         j.S_Ltp(15, 1);
         j.S_Ltp(16, 0);
         j.S_Ltp(15, 0);
       },
       {"lt16", "lt15"}},
      {"width settles",
       [](TJGdata& j) {
         j.WidF = true;
         j.S_Wid(5);
         j.S_Wid(5);
         // 30001 is corrected to 0 before it is cached, so this call writes lw0 and the S_Wid(0)
         // after it is a repeat.
         j.S_Wid(30001);
         j.S_Wid(0);
       },
       {"lw5", "lw0"}},
      {"text type 1..10 ignores the sizes",
       [](TJGdata& j) {
         j.S_Mjs(3, 1, 1, 1, 1, 0);
         j.S_Mjs(3, 9, 9, 9, 9, 0);
       },
       {"cn3"}},
      {"own size: same four values suppressed, another colour written",
       [](TJGdata& j) {
         j.S_Mjs(0, 2.5, 3, 0.5, 2, 0);
         j.S_Mjs(0, 2.5, 3, 0.5, 2, 0);
         j.S_Mjs(0, 2.5, 3, 0.5, 3, 0);
       },
       {"cn0 2.5 3 0.5 2", "cn0 2.5 3 0.5 3"}},
      {"own size: each of width, height and D value counts",
       [](TJGdata& j) {
         // Each call changes a single value from the one before, so leaving any of the three out
         // of the comparison would lose one line.
         j.S_Mjs(0, 1, 1, 0, 2, 0);
         j.S_Mjs(0, 2, 1, 0, 2, 0);
         j.S_Mjs(0, 2, 2, 0, 2, 0);
         j.S_Mjs(0, 2, 2, 0.5, 2, 0);
       },
       {"cn0 1 1 0 2", "cn0 2 1 0 2", "cn0 2 2 0 2", "cn0 2 2 0.5 2"}},
      {"own size compared exactly",
       [](TJGdata& j) {
         // In binary, 0.1 + 0.2 is slightly above 0.3. Both print as 0.3, yet the values differ,
         // so two equal lines are expected. Comparing with a tolerance or comparing the text would
         // drop the second.
         j.S_Mjs(0, 0.1 + 0.2, 1, 0, 2, 0);
         j.S_Mjs(0, 0.3, 1, 0, 2, 0);
       },
       {"cn0 0.3 1 0 2", "cn0 0.3 1 0 2"}},
      {"a text type in between keeps the cached size",
       [](TJGdata& j) {
         j.S_Mjs(0, 2.5, 3, 0.5, 2, 0);
         j.S_Mjs(4, 9, 9, 9, 9, 0);
         j.S_Mjs(0, 2.5, 3, 0.5, 2, 0);  // the type changed back: written
         j.S_Mjs(0, 2.5, 3, 0.5, 2, 0);
       },
       {"cn0 2.5 3 0.5 2", "cn4", "cn0 2.5 3 0.5 2"}},
      {"cc digit corrected before comparing",
       [](TJGdata& j) {
         j.S_Mbs(9);
         j.S_Mbs(0);
       },
       {"cc0"}},
      {"default font still written right after S_Init, then suppressed",
       [](TJGdata& j) {
         // S_Init caches this very font, so the first call depends on the force flag.
         j.S_Font(kDefaultFont);
         j.S_Font(kDefaultFont);
       },
       {"cn\"$" + kDefaultFontUtf8}},
      {"\"<>\" compared as the current font",
       [](TJGdata& j) {
         // Both placeholders are replaced by CurFont before the comparison, which makes all three
         // calls name the same font.
         j.CurFont = u"Arial";
         j.S_Font(u"Arial");
         j.S_Font(u"<>");
         j.S_Font(u"");
       },
       {"cn\"$Arial"}},
      {"font names compared case-sensitively",
       [](TJGdata& j) {
         j.S_Font(u"Arial");
         j.S_Font(u"arial");
       },
       {"cn\"$Arial", "cn\"$arial"}},
      {"point colour",
       [](TJGdata& j) {
         j.S_PCol(1, 0);
         j.S_PCol(1, 1);
         j.S_PCol(2, 0);
       },
       {"pn1", "pn2"}},
      {"solid colour twice",
       [](TJGdata& j) {
         j.S_SCol(255);
         j.S_SCol(255);
       },
       {"lc10 255"}},
      {"a plain colour between two equal solid colours",
       [](TJGdata& j) {
         // The solid value is still 255 at the third call, but the colour in force is 3. Comparing
         // the solid value alone would suppress the line and leave the next solid in colour 3.
         j.S_SCol(255);
         j.S_Col(3, 0);
         j.S_SCol(255);
       },
       {"lc10 255", "lc3", "lc10 255"}},
      {"a solid colour settles the colour on 10",
       [](TJGdata& j) {
         // Writing "lc10 255" also sets the cached colour to 10, so a plain S_Col(10, 0) is a
         // repeat.
         j.S_SCol(255);
         j.S_Col(10, 0);
       },
       {"lc10 255"}},
      {"components: twice, and after the same packed value",
       [](TJGdata& j) {
         // Red is the low byte, so 255, 0, 0 packs to 255. S_SCol and S_SColRGB share one cache,
         // and the last call is suppressed too.
         j.S_SColRGB(255, 0, 0);
         j.S_SColRGB(255, 0, 0);
         j.S_SCol(255);
       },
       {"lc10 255"}},
      // The record "lc10 v" sets the host's colour to 10. A cache that did not
      // know would suppress the next "lc3" and leave the following entities
      // in the solid colour.
      {"components: the colour written before is restated afterwards",
       [](TJGdata& j) {
         j.S_Col(3, 0);
         j.S_SColRGB(255, 0, 0);
         j.S_Col(3, 0);
       },
       {"lc3", "lc10 255", "lc3"}},
      // ... and a solid colour from components after a plain colour is
      // written again, or the solid would come out in the plain colour.
      {"components: restated after a plain colour",
       [](TJGdata& j) {
         j.S_SColRGB(255, 0, 0);
         j.S_Col(3, 0);
         j.S_SColRGB(255, 0, 0);
       },
       {"lc10 255", "lc3", "lc10 255"}},
      // "lc10" alone does not state the solid colour; one never written since
      // S_Init must still be written.
      {"colour 10 before any solid colour leaves the solid colour forced",
       [](TJGdata& j) {
         // S_Init caches solid colour 0, and after this call the colour is 10 as well. Both values
         // would match S_SCol(0), so only the solid colour's own force flag gets "lc10 0" written;
         // the third call is then suppressed.
         j.S_Col(10, 0);
         j.S_SCol(0);
         j.S_SCol(0);
       },
       {"lc10", "lc10 0"}},
      {"S_Init forces every kind again",
       [](TJGdata& j) {
         j.S_LGrp(1);
         j.S_Col(3, 0);
         j.S_Init();
         j.S_LGrp(1);
         j.S_Col(3, 0);
       },
       {"lg1", "lc3", "lg1", "lc3"}},
  });
}

TEST(AttributeRecords, StopKeepsTheWrittenAttributes) {
  // Discarding the buffer does not reset the cache: what counts as written
  // stays suppressed in the new buffer.
  TJGdata jg;
  jg.S_Init();
  jg.S_Col(3, 0);
  jg.StopJwwGaibu();
  jg.S_Col(3, 0);
  // A count of 0 shows that the repeated colour 3 was not written into the emptied buffer. The
  // change to colour 4 then shows that the buffer still takes lines.
  EXPECT_EQ(jg.t_MemN, 0);
  jg.S_Col(4, 0);
  EXPECT_EQ(Lines(jg), Lns{"lc4"});
}

TEST(AttributeRecords, InitResetsEveryWrittenAttribute) {
  TJGdata jg;
  jg.S_Init();
  // Without WidF the call of S_Wid below would be ignored and FlgWid would stay set, failing the
  // assertion.
  jg.WidF = true;
  // Settle every kind on a value other than the reset one.
  jg.S_LGrp(3);
  // The layer has to follow the layer group, because a written group sets FlgLay again.
  jg.S_Lay(2);
  jg.S_Ltp(5, 0);
  jg.S_Wid(4);
  jg.S_Mjs(0, 7, 8, 9, 6, 0);
  jg.S_Mbs(3);
  jg.S_Font(u"X");
  jg.S_PCol(7, 0);
  jg.S_SCol(255);
  // Comes after the solid colour, which leaves the cached colour at 10. FlgSCol must stay clear
  // here, so a plain colour does not force the solid one through that flag.
  jg.S_Col(5, 0);
  TJGdata::WState w = jg.GetWState();
  // With all ten flags down, any flag found up later must come from the second S_Init. ASSERT
  // stops the test here, as the checks below would prove nothing otherwise.
  ASSERT_FALSE(w.FlgLGrp || w.FlgLay || w.FlgCol || w.FlgLtp || w.FlgWid || w.FlgMjs ||
               w.FlgMbs || w.FlgFont || w.FlgPCol || w.FlgSCol);

  const int32_t before = jg.t_MemN;
  jg.S_Init();
  // The state is a copy, so it has to be fetched again after S_Init.
  w = jg.GetWState();
  EXPECT_TRUE(w.FlgLGrp && w.FlgLay && w.FlgCol && w.FlgLtp && w.FlgWid && w.FlgMjs &&
              w.FlgMbs && w.FlgFont && w.FlgPCol && w.FlgSCol);
  EXPECT_EQ(w.LGrp, 0);
  EXPECT_EQ(w.Lay, 0);
  EXPECT_EQ(w.Col, 1);
  EXPECT_EQ(w.Ltp, 1);
  EXPECT_EQ(w.Wid, 0);
  EXPECT_EQ(w.Mjs, 1);
  EXPECT_EQ(w.MjsW, 2.0);
  EXPECT_EQ(w.MjsH, 2.0);
  EXPECT_EQ(w.MjsD, 0.0);
  EXPECT_EQ(w.MjsC, 1);
  EXPECT_EQ(w.Mbs, 0);
  EXPECT_EQ(w.Font, kDefaultFont);
  // Counts characters and not bytes: the UTF-8 form at the top of this file is longer.
  EXPECT_EQ(w.Font.size(), 9u);
  EXPECT_EQ(w.PtCol, 1);
  EXPECT_EQ(w.SlCol, 0);
  // S_Init writes nothing itself.
  EXPECT_EQ(jg.t_MemN, before);
}

TEST(AttributeRecords, WrittenValuesAreCached) {
  TJGdata jg;
  jg.S_Init();
  // Tool colour 12 must be cached in its converted form, 103.
  jg.S_Mjs(0, 2.5, 3, 0.5, 12, 1);
  jg.S_Mjs(4, 9, 9, 9, 9, 0);
  // Sets both the solid value and the colour. The S_Col after it replaces the colour by 7 but
  // leaves the solid value in the cache.
  jg.S_SCol(0x123456);
  jg.S_Col(7, 0);
  const TJGdata::WState w = jg.GetWState();
  EXPECT_EQ(w.Mjs, 4);
  // "cn4" carries no size: the size of the last "cn0 " record stays.
  EXPECT_EQ(w.MjsW, 2.5);
  EXPECT_EQ(w.MjsH, 3.0);
  EXPECT_EQ(w.MjsD, 0.5);
  EXPECT_EQ(w.MjsC, 103);
  EXPECT_EQ(w.SlCol, 0x123456);
  EXPECT_EQ(w.Col, 7);
}

// t_MemN counts the lines in use, while the size of t_Mem is the room set aside. Code that reads
// the buffer must stop at t_MemN, since the slots after it are empty strings that look like empty
// lines.
TEST(OutputBuffer, GrowsInBlocksOfAThousand) {
  TJGdata jg;
  EXPECT_EQ(jg.t_MemN, 0);
  EXPECT_TRUE(jg.t_Mem.empty());
  jg.SendMem(u"");
  EXPECT_EQ(jg.t_MemN, 1);
  EXPECT_EQ(jg.t_Mem.size(), 1000u);
  EXPECT_EQ(jg.t_Mem[0], u"");  // an empty text is an empty line
  // Adds 999 lines to the first one, which fills the block exactly. Growth may come only with the
  // line that no longer fits.
  for (int i = 1; i < 1000; ++i) jg.SendMem(u"hd");
  EXPECT_EQ(jg.t_Mem.size(), 1000u);
  // The writers append by the same rule.
  jg.S_Line(0, 0, 1, 1);
  EXPECT_EQ(jg.t_MemN, 1001);
  EXPECT_EQ(jg.t_Mem.size(), 2000u);
  EXPECT_EQ(jg.t_Mem[1000], u"0 0 1 1");
  EXPECT_EQ(jg.t_Mem[1001], u"");

  // Stopping gives up the room as well as the count, so the next line starts again with one block
  // of 1000.
  jg.StopJwwGaibu();
  EXPECT_EQ(jg.t_MemN, 0);
  EXPECT_EQ(jg.t_Mem.size(), 0u);
  jg.SendMem(u"a \"b");
  EXPECT_EQ(jg.t_Mem.size(), 1000u);
  EXPECT_EQ(Lines(jg), Lns{"a \"b"});  // stored unchanged
}

// Checks each listed code against its red, green and blue parts, packed as red + green * 256 +
// blue * 65536. Code 4 is 192 + 192 * 256 = 49344.
TEST(DisplayColours, TableRedInTheLowByte) {
  struct Row {
    int32_t code, r, g, b;
  };
  const Row rows[] = {
      {1, 0, 192, 192},     {2, 0, 0, 0},         {3, 0, 192, 0},       {4, 192, 192, 0},
      {5, 192, 0, 192},     {6, 0, 0, 255},       {7, 0, 128, 128},     {8, 255, 0, 128},
      {9, 255, 128, 255},   {101, 0, 0, 0},       {102, 255, 0, 0},     {103, 0, 255, 0},
      {104, 0, 0, 255},     {105, 255, 255, 0},   {106, 255, 0, 255},   {107, 0, 255, 255},
      {108, 0, 0, 0},       {109, 192, 0, 128},   {110, 192, 128, 64},  {111, 255, 128, 0},
      {112, 128, 192, 128}, {113, 0, 128, 255},   {114, 128, 64, 255},  {115, 192, 192, 192},
      {116, 128, 128, 128},
  };
  for (const Row& r : rows) {
    // Adds the code to a failure message, as the loop would otherwise not tell which row failed.
    SCOPED_TRACE(r.code);
    EXPECT_EQ(TJGdata::GetColorDisp(r.code), r.r + r.g * 256 + r.b * 65536);
  }
  // Plain numbers, independent of the packing formula in the loop: pure red is 255 and pure blue
  // is 255 * 65536.
  EXPECT_EQ(TJGdata::GetColorDisp(102), 255);
  EXPECT_EQ(TJGdata::GetColorDisp(104), 16711680);
  // Codes without an entry give 0, including those next to the listed ranges (0, 10, 100, 117).
  // -102 catches a lookup that ignores the sign. Codes 2, 101 and 108 also give 0, so the result
  // does not tell black from an unknown code.
  for (int32_t code : {0, 10, 50, 100, 117, 200, -1, -102, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(TJGdata::GetColorDisp(code), 0);
  }
}
