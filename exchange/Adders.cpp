// Adding entities in code: the attribute setters, which set what the next
// added entities take, and one adder per entity kind, which tests the
// geometry and appends the entity to its array and to the entity index.
//
// The setters store into the same w_ fields that serve as the written
// attributes once records are written. A setter therefore also raises the
// force flag of its record kind: the value it stores was never written, so
// the next record of that kind must be written even when its value equals
// the stored one (otherwise an entity added after some records were written
// could be written back in the attributes of the entity before it).
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "exchange/JwwGaibu.h"
#include "exchange/Rules.h"
#include "util/MyFunc.h"

using namespace jww_rules;

// ---------------------------------------------------------------------------
// Attribute setters.

void TJGdata::A_LGrp(int32_t lgrp) {
  w_LGrp = lgrp;
  w_FlgLGrp = true;
}

void TJGdata::A_Lay(int32_t lay) {
  w_Lay = lay;
  w_FlgLay = true;
}

void TJGdata::A_Col(int32_t col, int32_t mode) {
  if (mode == 1) col = GetColNo(col);
  w_Col = col;
  w_FlgCol = true;
  aCol = GetColorDisp(col);
}

void TJGdata::A_Ltp(int32_t ltp, int32_t mode) {
  if (mode == 1) ltp = GetLtpNo(ltp);
  w_Ltp = ltp;
  w_FlgLtp = true;
}

void TJGdata::A_Wid(int32_t wid) {
  if (wid == -1) wid = CurWid;
  if (wid < 0 || wid > 30000) wid = 0;
  w_Wid = wid;
  w_FlgWid = true;
}

void TJGdata::A_Mjs(int32_t mjs, double mw, double mh, double md, int32_t col, int32_t mode) {
  if (mode == 1) col = GetColNo(col);
  TextTypeFallback(mjs, mw, mh, md, col);
  // The size and colour are kept for every type; only type 0 uses them.
  KeepTextSize(mw, mh, md, col);
  w_Mjs = mjs;
  w_FlgMjs = true;
  aCol = GetColorDisp(col);
}

void TJGdata::A_Mbs(int32_t mbs) {
  if (mbs < 0 || mbs > 8) mbs = 0;
  w_Mbs = mbs;
  w_FlgMbs = true;
}

void TJGdata::A_Font(std::u16string_view fnt) {
  // An empty name and "<>" both stand for the host's current font.
  if (fnt.empty() || fnt == u"<>") {
    w_Font = CurFont;
  } else {
    w_Font = std::u16string(fnt);
  }
  w_FlgFont = true;
}

void TJGdata::A_PCol(int32_t col, int32_t mode) {
  if (mode == 1) col = GetColNo(col);
  w_PtCol = col;
  w_FlgPCol = true;
  aCol = GetColorDisp(col);
}

void TJGdata::A_SCol(int32_t col) {
  if (col < 0 || col > 0xFFFFFF) col = 0;
  w_SlCol = col;
  w_FlgSCol = true;
  aSCol = col;
}

void TJGdata::A_SColRGB(int32_t r, int32_t g, int32_t b) {
  w_SlCol = SolidRGB(r, g, b);
  w_FlgSCol = true;
  aSCol = w_SlCol;
}

void TJGdata::A_Attr(int32_t att) {
  int32_t v = 0;
  if (att & 1) v |= 1;
  if (att & 2) v |= 2;
  if (att & 4) v |= 4;
  if ((att & 8) && !(att & 16)) v |= 8;
  if (att & 16) v |= 16;
  w_Attr = v;
}

// ---------------------------------------------------------------------------
// Adders, plain form: the entity takes the attributes set above.

void TJGdata::A_Line(double ax1, double ay1, double ax2, double ay2) {
  if (Coincide(ax1, ay1, ax2, ay2)) return;
  TJwwEntLine& e = AppendEntity<ekLine>();
  e.CrvNo = 0;  // a single line, not part of a curve run
  e.x1 = ax1;
  e.y1 = ay1;
  e.x2 = ax2;
  e.y2 = ay2;
}

void TJGdata::A_Ten(double ax, double ay) {
  TJwwEntPnt& e = AppendEntity<ekPoint>();
  e.px = ax;
  e.py = ay;
  e.att.Col = w_PtCol;
}

void TJGdata::A_Mark(double ax, double ay, double abai, double aang, int32_t acod) {
  if (acod < -7 || acod > 11) acod = -3;
  if (NearZero(abai)) abai = 1.0;
  TJwwEntMark& e = AppendEntity<ekMark>();
  e.px = ax;
  e.py = ay;
  e.bai = abai;
  e.ang = aang;
  e.cod = acod;
  e.att.Col = w_PtCol;
}

void TJGdata::A_Circle(double ax, double ay, double ar) {
  if (NotPositive(ar)) return;
  TJwwEntCircle& e = AppendEntity<ekCircle>();
  e.cx = ax;
  e.cy = ay;
  e.cr = ar;
}

void TJGdata::A_Arc(double ax, double ay, double ar, double asa, double aea, double ah,
                    double aka) {
  if (NotPositive(ar)) return;
  if (NearZero(ah)) ah = 1.0;
  TJwwEntArc& e = AppendEntity<ekArc>();
  e.cx = ax;
  e.cy = ay;
  e.cr = ar;
  e.sa = asa;
  e.ea = aea;
  e.he = ah;
  e.ka = aka;
}

void TJGdata::A_Text(int32_t ano, double ax1, double ay1, double ax2, double ay2,
                     std::u16string_view am) {
  if (ano < 0 || ano > 9) ano = 0;
  if (NearZero(ax2) && NearZero(ay2)) return;
  if (StripSpaces(am).empty()) return;
  // Copied before the array grows: am may view a held text.
  std::u16string text(am);
  TJwwEntText& e = AppendEntity<ekText>();
  e.no = ano;
  SetTextType(e);
  e.x1 = ax1;
  e.y1 = ay1;
  e.x2 = ax2;
  e.y2 = ay2;
  e.fo = w_Font;
  e.st = std::move(text);  // as passed: blanks and control characters kept
}

void TJGdata::A_Dim(double lx1, double ly1, double lx2, double ly2, double tx1, double ty1,
                    double tx2, double ty2, std::u16string_view m) {
  if (Coincide(lx1, ly1, lx2, ly2)) return;
  if (NearZero(tx2) && NearZero(ty2)) return;

  std::u16string text(m);
  if (StripSpaces(m).empty()) {
    // No text: the length of the dimension line, to the nearest multiple of
    // the tolerance.
    text = FltToStr(RoundedLength(lx1, ly1, lx2, ly2));
  }

  TJwwEntDim& e = AppendEntity<ekDim>();
  SetEntAttr(e.lin.att);
  e.lin.CrvNo = 0;
  e.lin.x1 = lx1;
  e.lin.y1 = ly1;
  e.lin.x2 = lx2;
  e.lin.y2 = ly2;

  TJwwEntText& t = e.txt;
  SetEntAttr(t.att);
  t.no = 2;
  SetTextType(t);
  t.x1 = tx1;
  t.y1 = ty1;
  t.x2 = tx2;
  t.y2 = ty2;
  t.fo = w_Font;
  t.st = std::move(text);
}

void TJGdata::A_Solid2(double ax1, double ay1, double ax2, double ay2) {
  if (Coincide(ax1, ay1, ax2, ay2)) return;
  TJwwEntSld2& e = AppendEntity<ekSolid2>();
  e.Color = w_SlCol;
  e.x1 = ax1;
  e.y1 = ay1;
  e.x2 = ax2;
  e.y2 = ay2;
}

void TJGdata::A_Solid3(double ax1, double ay1, double ax2, double ay2, double ax3,
                       double ay3) {
  if (Coincide(ax1, ay1, ax2, ay2) || Coincide(ax2, ay2, ax3, ay3) ||
      Coincide(ax3, ay3, ax1, ay1)) {
    return;
  }
  TJwwEntSld3& e = AppendEntity<ekSolid3>();
  e.Color = w_SlCol;
  e.x1 = ax1;
  e.y1 = ay1;
  e.x2 = ax2;
  e.y2 = ay2;
  e.x3 = ax3;
  e.y3 = ay3;
}

void TJGdata::A_Solid4(double ax1, double ay1, double ax2, double ay2, double ax3,
                       double ay3, double ax4, double ay4) {
  // Coinciding corners leave three corners, or nothing.
  switch (FoldedCorner(ax1, ay1, ax2, ay2, ax3, ay3, ax4, ay4)) {
    case -1: return;
    case 2: return A_Solid3(ax1, ay1, ax3, ay3, ax4, ay4);
    case 3: return A_Solid3(ax1, ay1, ax2, ay2, ax4, ay4);
    case 4: return A_Solid3(ax1, ay1, ax2, ay2, ax3, ay3);
    default: break;
  }
  TJwwEntSld4& e = AppendEntity<ekSolid4>();
  e.Color = w_SlCol;
  e.x1 = ax1;
  e.y1 = ay1;
  e.x2 = ax2;
  e.y2 = ay2;
  e.x3 = ax3;
  e.y3 = ay3;
  e.x4 = ax4;
  e.y4 = ay4;
}

namespace {

template <class T>
void FillArcSolid(T& e, int32_t color, double ax, double ay, double ar, double ah, double aka,
                  double asa, double ada) {
  e.Color = color;
  e.cx = ax;
  e.cy = ay;
  e.cr = ar;
  e.he = ah;
  e.ka = aka;
  e.sa = asa;
  e.da = ada;
}

}  // namespace

void TJGdata::A_SolidC(double ax, double ay, double ar, double ah, double aka, double asa,
                       double ada, int32_t acod) {
  if (NotPositive(ar) || NearZero(ah) || !SolidCCodeOk(acod)) return;
  TJwwEntSldC& e = AppendEntity<ekSolidC>();
  FillArcSolid(e, w_SlCol, ax, ay, ar, ah, aka, asa, ada);
  e.fl = acod;
}

void TJGdata::A_SolidD(double ax, double ay, double ar, double ah, double aka, double asa,
                       double ada, int32_t acod) {
  if (NotPositive(ar) || NearZero(ah) || !SolidECodeOk(acod)) return;
  TJwwEntSldC& e = AppendEntity<ekSolidE>();
  FillArcSolid(e, w_SlCol, ax, ay, ar, ah, aka, asa, ada);
  e.fl = acod;
}

void TJGdata::A_SolidO(double ax, double ay, double ar, double ah, double aka, double asa,
                       double ada, double ari) {
  if (RingDegenerate(ar, ah, ari)) return;
  TJwwEntSldD& e = AppendEntity<ekSolidO>();
  FillArcSolid(e, w_SlCol, ax, ay, ar, ah, aka, asa, ada);
  e.ri = ari;
}

void TJGdata::A_SolidG(double ax, double ay, double ar, double ah, double aka, double asa,
                       double ada, double ari) {
  if (RingDegenerate(ar, ah, ari)) return;
  TJwwEntSldD& e = AppendEntity<ekSolidG>();
  FillArcSolid(e, w_SlCol, ax, ay, ar, ah, aka, asa, ada);
  e.ri = ari;
}

// ---------------------------------------------------------------------------
// Adders with explicit attributes: the plain form decides whether anything is
// added; an added element then takes a copy of at as its attributes. The copy
// is made first, since at may be an element of the very array that grows.

namespace {

// Runs the plain adder; an entity of kind K that it added takes a.
template <int32_t K, class F>
void AddWith(TJGdata& jg, const TJwwEntAttr& a, F&& plain) {
  const int32_t before = TJwwKind<K>::Count(jg);
  plain();
  const int32_t after = TJwwKind<K>::Count(jg);
  if (after > before) TJwwKind<K>::Array(jg)[static_cast<size_t>(after - 1)].att = a;
}

}  // namespace

void TJGdata::A_Line(const TJwwEntAttr& at, double ax1, double ay1, double ax2, double ay2) {
  AddWith<ekLine>(*this, TJwwEntAttr(at), [&] { A_Line(ax1, ay1, ax2, ay2); });
}

void TJGdata::A_Ten(const TJwwEntAttr& at, double ax, double ay) {
  AddWith<ekPoint>(*this, TJwwEntAttr(at), [&] { A_Ten(ax, ay); });
}

void TJGdata::A_Mark(const TJwwEntAttr& at, double ax, double ay, double abai, double aang,
                     int32_t acod) {
  AddWith<ekMark>(*this, TJwwEntAttr(at), [&] { A_Mark(ax, ay, abai, aang, acod); });
}

void TJGdata::A_Circle(const TJwwEntAttr& at, double ax, double ay, double ar) {
  AddWith<ekCircle>(*this, TJwwEntAttr(at), [&] { A_Circle(ax, ay, ar); });
}

void TJGdata::A_Arc(const TJwwEntAttr& at, double ax, double ay, double ar, double asa,
                    double aea, double ah, double aka) {
  AddWith<ekArc>(*this, TJwwEntAttr(at), [&] { A_Arc(ax, ay, ar, asa, aea, ah, aka); });
}

void TJGdata::A_Text(const TJwwEntAttr& at, int32_t ano, double ax1, double ay1, double ax2,
                     double ay2, std::u16string_view am) {
  AddWith<ekText>(*this, TJwwEntAttr(at), [&] { A_Text(ano, ax1, ay1, ax2, ay2, am); });
}

void TJGdata::A_Dim(const TJwwEntAttr& at, double lx1, double ly1, double lx2, double ly2,
                    double tx1, double ty1, double tx2, double ty2, std::u16string_view m) {
  const TJwwEntAttr a = at;
  const int32_t n = EntDimN;
  A_Dim(lx1, ly1, lx2, ly2, tx1, ty1, tx2, ty2, m);
  if (EntDimN <= n) return;
  TJwwEntDim& e = EntDim[static_cast<size_t>(EntDimN - 1)];
  e.att = a;
  e.lin.att = a;
  e.txt.att = a;
  // A text of a text type keeps the type's colour.
  if (e.txt.cn >= 1 && e.txt.cn <= 10) {
    e.txt.att.Col = Mojisyu[static_cast<size_t>(e.txt.cn)].mc;
  }
}

void TJGdata::A_Solid2(const TJwwEntAttr& at, double ax1, double ay1, double ax2,
                       double ay2) {
  AddWith<ekSolid2>(*this, TJwwEntAttr(at), [&] { A_Solid2(ax1, ay1, ax2, ay2); });
}

void TJGdata::A_Solid3(const TJwwEntAttr& at, double ax1, double ay1, double ax2, double ay2,
                       double ax3, double ay3) {
  AddWith<ekSolid3>(*this, TJwwEntAttr(at), [&] { A_Solid3(ax1, ay1, ax2, ay2, ax3, ay3); });
}

void TJGdata::A_Solid4(const TJwwEntAttr& at, double ax1, double ay1, double ax2, double ay2,
                       double ax3, double ay3, double ax4, double ay4) {
  // Whichever solid the plain form added, four corners or three, takes at.
  const TJwwEntAttr a = at;
  AddWith<ekSolid3>(*this, a, [&] {
    AddWith<ekSolid4>(*this, a, [&] { A_Solid4(ax1, ay1, ax2, ay2, ax3, ay3, ax4, ay4); });
  });
}

void TJGdata::A_SolidC(const TJwwEntAttr& at, double ax, double ay, double ar, double ah,
                       double aka, double asa, double ada, int32_t acod) {
  AddWith<ekSolidC>(*this, TJwwEntAttr(at), [&] { A_SolidC(ax, ay, ar, ah, aka, asa, ada, acod); });
}

void TJGdata::A_SolidD(const TJwwEntAttr& at, double ax, double ay, double ar, double ah,
                       double aka, double asa, double ada, int32_t acod) {
  AddWith<ekSolidE>(*this, TJwwEntAttr(at), [&] { A_SolidD(ax, ay, ar, ah, aka, asa, ada, acod); });
}

void TJGdata::A_SolidO(const TJwwEntAttr& at, double ax, double ay, double ar, double ah,
                       double aka, double asa, double ada, double ari) {
  AddWith<ekSolidO>(*this, TJwwEntAttr(at), [&] { A_SolidO(ax, ay, ar, ah, aka, asa, ada, ari); });
}

void TJGdata::A_SolidG(const TJwwEntAttr& at, double ax, double ay, double ar, double ah,
                       double aka, double asa, double ada, double ari) {
  AddWith<ekSolidG>(*this, TJwwEntAttr(at), [&] { A_SolidG(ax, ay, ar, ah, aka, asa, ada, ari); });
}
