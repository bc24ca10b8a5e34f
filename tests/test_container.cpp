// TJGdata as a container: the values of a fresh object, the growth rule of
// the index and the entity arrays, the attribute helpers and teardown.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "exchange/JwwGaibu.h"

namespace {

// Lines go to ParseTempLine one by one in the order given, so a record such as lc3 acts on the
// entities after it. No file is opened and no bytes are decoded.
void Feed(TJGdata& jg, std::initializer_list<std::u16string_view> lines) {
  for (std::u16string_view l : lines) jg.ParseTempLine(l);
}

TEST(Container, FreshObjectHoldsTheInitialValues) {
  TJGdata jg;
  EXPECT_EQ(jg.EntN, 0);
  EXPECT_TRUE(jg.EntNo.empty());
  const int32_t counts[] = {jg.EntLineN, jg.EntCircN, jg.EntArcN,  jg.EntTextN, jg.EntPntN,
                            jg.EntMarkN, jg.EntDimN,  jg.EntBlkN,  jg.EntSld2N, jg.EntSld3N,
                            jg.EntSld4N, jg.EntSldCN, jg.EntSldEN, jg.EntSldON, jg.EntSldGN,
                            jg.t_MemN,   jg.t_PLineN, jg.IPointN};
  for (int32_t c : counts) EXPECT_EQ(c, 0);

  // The length comes first because the loop below would pass without a single check on an empty
  // array.
  ASSERT_EQ(jg.IPoints.size(), 100u);
  for (const TJwwIndPoint& p : jg.IPoints) {
    EXPECT_FALSE(p.flg);
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.y, 0.0);
    EXPECT_EQ(p.sta, 0);
  }
  ASSERT_EQ(jg.LayName.size(), 256u);
  for (const std::u16string& n : jg.LayName) EXPECT_TRUE(n.empty());
  ASSERT_EQ(jg.LayStat.size(), 256u);
  ASSERT_EQ(jg.LGrpName.size(), 16u);
  ASSERT_EQ(jg.LGrpStat.size(), 16u);

  // Entries are checked from 1 to 10; element 0 is left out.
  for (size_t k = 1; k <= 10; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(jg.Mojisyu[k].mw, 3.0);
    EXPECT_EQ(jg.Mojisyu[k].mh, 3.0);
    EXPECT_EQ(jg.Mojisyu[k].md, 0.0);
    EXPECT_EQ(jg.Mojisyu[k].mc, 2);
  }
  for (double s : jg.LGrpScale) EXPECT_EQ(s, 1.0);
  for (int32_t v : jg.RGB) EXPECT_EQ(v, 0);
  EXPECT_EQ(jg.ZumenXsize, 1189.0);
  EXPECT_EQ(jg.ZumenYsize, 841.0);
  EXPECT_FALSE(jg.MojiCode);
  EXPECT_FALSE(jg.Zusun);
  EXPECT_FALSE(jg.WidF);

  EXPECT_EQ(jg.CurLGrp, 0);
  EXPECT_EQ(jg.CurLay, 0);
  EXPECT_EQ(jg.CurCol, 1);
  EXPECT_EQ(jg.CurLtp, 1);
  EXPECT_EQ(jg.CurWid, 0);
  // The current text values do not mirror entry 1 of Mojisyu: width and height are 2.0 here
  // against 3.0 there, and the colour is 1 against 2.
  EXPECT_EQ(jg.CurMjs, 1);
  EXPECT_EQ(jg.CurMjsW, 2.0);
  EXPECT_EQ(jg.CurMjsH, 2.0);
  EXPECT_EQ(jg.CurMjsD, 0.0);
  EXPECT_EQ(jg.CurMjsC, 1);
  EXPECT_TRUE(jg.CurFont.empty());

  // Field order is IPNo, LGrp, Lay, Col, Ltp, Wid, Attr, so only colour and line type are 1.
  const TJwwEntAttr sunAtt{0, 0, 0, 1, 1, 0, 0};
  EXPECT_EQ(jg.EntSunLine.att, sunAtt);
  EXPECT_EQ(jg.EntSunLine.CrvNo, 0);
  EXPECT_EQ(jg.EntSunLine.x1, 0.0);
  EXPECT_EQ(jg.EntSunLine.y1, 0.0);
  EXPECT_EQ(jg.EntSunLine.x2, 1.0);
  EXPECT_EQ(jg.EntSunLine.y2, 0.0);

  const TJGdata::WState w = jg.GetWState();
  EXPECT_TRUE(w.FlgLGrp && w.FlgLay && w.FlgCol && w.FlgLtp && w.FlgWid && w.FlgMjs &&
              w.FlgMbs && w.FlgFont && w.FlgPCol && w.FlgSCol);
  EXPECT_EQ(w.Col, 1);
  EXPECT_EQ(w.Ltp, 1);
  EXPECT_EQ(w.Mjs, 1);
  EXPECT_EQ(w.MjsW, 2.0);
  EXPECT_EQ(w.MjsC, 1);
  EXPECT_EQ(w.PtCol, 1);
  EXPECT_EQ(w.SlCol, 0);
  EXPECT_FALSE(w.CrvFl);
  EXPECT_FALSE(w.DimFl);
  // "<", full-width M and S, one half-width blank, the katakana, ">".
  EXPECT_EQ(w.Font, u"<\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF>");
  // One unit per character: 1 + 2 + 1 + 4 + 1 = 9.
  EXPECT_EQ(w.Font.size(), 9u);
}

TEST(Container, IndexGrowsInBlocksOfThousand) {
  TJGdata jg;
  jg.SetEntNo(1, 0);
  EXPECT_EQ(jg.EntN, 1);
  // The array's length is its room, not the number of entries: one entry is held in 1000 elements,
  // so loops over the index must stop at EntN.
  EXPECT_EQ(jg.EntNo.size(), 1000u);
  // New elements start zeroed.
  EXPECT_EQ(jg.EntNo[999].yn, 0);
  EXPECT_EQ(jg.EntNo[999].no, 0);

  // Entry 0 exists already, so 999 more calls fill the block exactly without growing it.
  for (int32_t i = 1; i < 1000; ++i) jg.SetEntNo(2, i);
  EXPECT_EQ(jg.EntN, 1000);
  EXPECT_EQ(jg.EntNo.size(), 1000u);

  // Entry 1001 no longer fits and adds a second block. Elements 999 and 1000 lie on either side of
  // the seam and show that growing keeps the old values.
  jg.SetEntNo(3, 1000);
  EXPECT_EQ(jg.EntN, 1001);
  EXPECT_EQ(jg.EntNo.size(), 2000u);
  EXPECT_EQ(jg.EntNo[999].yn, 2);
  EXPECT_EQ(jg.EntNo[999].no, 999);
  EXPECT_EQ(jg.EntNo[1000].yn, 3);
  EXPECT_EQ(jg.EntNo[1000].no, 1000);
}

TEST(Container, EntityArraysGrowByTheSameRuleWhileReading) {
  TJGdata jg;
  for (int i = 0; i < 1000; ++i) jg.ParseTempLine(u"0 0 1 1");
  EXPECT_EQ(jg.EntLineN, 1000);
  EXPECT_EQ(jg.EntLine.size(), 1000u);
  jg.ParseTempLine(u"0 0 1 1");
  EXPECT_EQ(jg.EntLineN, 1001);
  EXPECT_EQ(jg.EntLine.size(), 2000u);
  EXPECT_EQ(jg.EntNo.size(), 2000u);
  // Arrays of the other kinds stay untouched.
  EXPECT_TRUE(jg.EntCirc.empty());
}

TEST(Container, SetEntNoStoresBothValuesUnchanged) {
  TJGdata jg;
  jg.SetEntNo(1, 0);
  // No entity is held here, yet 9 and 4 are accepted: SetEntNo does not check them against the
  // entity arrays.
  jg.SetEntNo(9, 4);
  EXPECT_EQ(jg.EntN, 2);
  EXPECT_EQ(jg.EntNo[1].yn, 9);
  EXPECT_EQ(jg.EntNo[1].no, 4);
}

TEST(Container, SetEntAttrTakesTheReadingAttributes) {
  TJGdata jg;
  Feed(jg, {u"lg2", u"ly5", u"lc3", u"lt2", u"lw1", u"z1", u"hhp7"});
  // No record above gives -1, so a field that SetEntAttr skipped would show. In the result hhp7
  // gives IPNo 7 and z1 gives Attr 1.
  TJwwEntAttr at{-1, -1, -1, -1, -1, -1, -1};
  jg.SetEntAttr(at);
  const TJwwEntAttr want{7, 2, 5, 3, 2, 1, 1};
  EXPECT_EQ(at, want);
}

TEST(Container, CopyEntAttrCopiesAllSevenFieldsIncludingIPNo) {
  TJwwEntAttr a1{};
  // Every source value is nonzero while a1 starts at zero, so a field not copied is noticed.
  const TJwwEntAttr a2{7, 2, 5, 3, 2, 1, 16};
  const TJwwEntAttr before = a2;
  TJGdata::CopyEntAttr(a1, a2);
  EXPECT_EQ(a1, a2);
  EXPECT_EQ(a1.IPNo, 7);
  EXPECT_EQ(a2, before);
}

TEST(Container, DataInitResetsEverythingButRGB) {
  TJGdata jg;
  Feed(jg, {u"hrgb 1 2 3 4 5 6 7 8", u"lg3 1", u"lgnX", u"ci 0 0 1", u"0 0 1 1", u"hzs 10 20"});
  // Two entities must be held first, or the zero counts after DataInit would prove nothing.
  ASSERT_EQ(jg.EntN, 2);
  jg.DataInit();
  EXPECT_EQ(jg.EntN, 0);
  EXPECT_EQ(jg.EntCircN, 0);
  EXPECT_TRUE(jg.EntCirc.empty());
  EXPECT_TRUE(jg.EntLine.empty());
  EXPECT_TRUE(jg.LGrpName[3].empty());
  EXPECT_EQ(jg.ZumenXsize, 1189.0);
  EXPECT_EQ(jg.GetWState().LGrp, 0);
  EXPECT_EQ(jg.RGB[1], 1);
  EXPECT_EQ(jg.RGB[8], 8);
}

TEST(Container, DestroyRightAfterCreateIsSound) {
  auto jg = std::make_unique<TJGdata>();
  jg.reset();
  // Teardown of an object that holds data, through its virtual destructor.
  auto held = std::make_unique<TJGdata>();
  held->ParseTempLine(u"ch 0 0 1 0 \"text");
  held->ParseTempLine(u"0 0 1 1");
  held.reset();
  SUCCEED();
}

TEST(Container, DataFreeEmptiesTheArraysAndKeepsTheCounts) {
  TJGdata jg;
  Feed(jg, {u"0 0 1 1", u"ci 0 0 1"});
  // Unlike DataInit, this leaves the counts standing, so afterwards EntN and EntLineN must not be
  // used as bounds for the emptied arrays.
  jg.DataFree();
  EXPECT_TRUE(jg.EntLine.empty());
  EXPECT_TRUE(jg.EntNo.empty());
  EXPECT_TRUE(jg.IPoints.empty());
  EXPECT_TRUE(jg.LayName.empty());
  EXPECT_EQ(jg.EntLineN, 1);
  EXPECT_EQ(jg.EntN, 2);
}

}  // namespace
