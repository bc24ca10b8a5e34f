// Reading the entity records of the exchange file: circles, arcs, texts,
// dimensions, points, marks, blocks, the seven kinds of solid and bare lines
// with their curve runs. Each record appends one held entity in file order,
// with the reading attributes in force.
#include <cmath>
#include <string_view>

#include "exchange/JwwGaibu.h"
#include "exchange/RecordRow.h"
#include "exchange/Rules.h"
#include "util/MyFunc.h"

namespace {

struct Pt {
  double x, y;
};

// Two points of a solid are the same when both coordinates differ by at
// most 1e-12 (absolute).
bool Same(const Pt& a, const Pt& b) {
  return std::fabs(a.x - b.x) <= 1e-12 && std::fabs(a.y - b.y) <= 1e-12;
}

}  // namespace

// Steps 1 to 4 of a text record on t, whose attributes are already set:
// keyword code, cc digit, text type with its sizes and colour, the two
// coordinate pairs, the font and the text (field 5: everything after the
// first double quote of the line).
void TJGdata::ReadText(TJwwEntText& t, int32_t no) {
  t.no = no;
  SetTextType(t);
  t.x1 = StrToFloatZero(Fld(1));
  t.y1 = StrToFloatZero(Fld(2));
  t.x2 = StrToFloatZero(Fld(3));
  t.y2 = StrToFloatZero(Fld(4));
  t.fo = w_Font;
  DecodeField(Fld(5), t.st);
}

// "sl" with 2, 3 or 4 points: coinciding points reduce the solid to fewer
// points; the first rule that holds decides the kind.
void TJGdata::ReadSolidSl(int nFields) {
  const Pt p1{StrToFloatZero(Fld(1)), StrToFloatZero(Fld(2))};
  const Pt p2{StrToFloatZero(Fld(3)), StrToFloatZero(Fld(4))};
  const Pt p3{StrToFloatZero(Fld(5)), StrToFloatZero(Fld(6))};
  const Pt p4{StrToFloatZero(Fld(7)), StrToFloatZero(Fld(8))};

  auto solid2 = [this](const Pt& a, const Pt& b) {
    TJwwEntSld2& e = AppendEntity<ekSolid2>();
    e.Color = w_SlCol;
    e.x1 = a.x;
    e.y1 = a.y;
    e.x2 = b.x;
    e.y2 = b.y;
  };
  auto solid3 = [this](const Pt& a, const Pt& b, const Pt& c) {
    TJwwEntSld3& e = AppendEntity<ekSolid3>();
    e.Color = w_SlCol;
    e.x1 = a.x;
    e.y1 = a.y;
    e.x2 = b.x;
    e.y2 = b.y;
    e.x3 = c.x;
    e.y3 = c.y;
  };

  if (nFields == 5) {
    solid2(p1, p2);
  } else if (nFields == 7) {
    // P1 = P3 is not tested: such a solid stays a solid3.
    if (Same(p1, p2)) {
      solid2(p1, p3);
    } else if (Same(p2, p3)) {
      solid2(p1, p2);
    } else {
      solid3(p1, p2, p3);
    }
  } else if (Same(p1, p2) && Same(p1, p3)) {
    solid2(p1, p4);
  } else if (Same(p2, p3) && Same(p2, p4)) {
    solid2(p1, p2);
  } else if (Same(p1, p2) && Same(p3, p4)) {
    solid2(p1, p3);
  } else if (Same(p4, p1) || Same(p4, p2) || Same(p4, p3)) {
    solid3(p1, p2, p3);
  } else if (Same(p3, p1) || Same(p3, p2)) {
    solid3(p1, p2, p4);
  } else if (Same(p2, p1)) {
    solid3(p1, p3, p4);
  } else {
    TJwwEntSld4& e = AppendEntity<ekSolid4>();
    e.Color = w_SlCol;
    e.x1 = p1.x;
    e.y1 = p1.y;
    e.x2 = p2.x;
    e.y2 = p2.y;
    e.x3 = p3.x;
    e.y3 = p3.y;
    e.x4 = p4.x;
    e.y4 = p4.y;
  }
}

// A line held only as the solid it becomes: the attributes the solid keeps
// (layer group, layer, colour, width) start a new run when they differ from
// the last line's. Out of memory, the line is not held (the reader then
// keeps nothing of the file).
void TJGdata::HoldSolidLine(double x1, double y1, double x2, double y2) {
  const SolidLineAttrs a{solidLines_.size(), w_LGrp, w_Lay, w_Col, w_Wid};
  const bool same = !solidLineAttrs_.empty() && solidLineAttrs_.back().LGrp == a.LGrp &&
                    solidLineAttrs_.back().Lay == a.Lay && solidLineAttrs_.back().Col == a.Col &&
                    solidLineAttrs_.back().Wid == a.Wid;
  if (!same) solidLineAttrs_.push_back(a);
  solidLines_.push_back(SolidLine{x1, y1, x2, y2});
}

// The entity rows of the dispatch, from kFirstEntityRow to the bare line.
void TJGdata::ReadEntityRecord(RecordRow row) {
  auto real = [this](int k) { return StrToFloatZero(Fld(k)); };

  if (row == RecordRow::BareLine) {
    // Bare line record x1 y1 x2 y2: a line, or inside a dimension its line.
    // Curve-run and dimension state stay as they are.
    if (w_DimFl) {
      SetEntAttr(EntSunLine.att);
      EntSunLine.CrvNo = 0;
      EntSunLine.x1 = real(0);
      EntSunLine.y1 = real(1);
      EntSunLine.x2 = real(2);
      EntSunLine.y2 = real(3);
    } else if (solidLinesOnly_) {
      HoldSolidLine(real(0), real(1), real(2), real(3));
    } else {
      TJwwEntLine& e = AppendEntity<ekLine>();
      e.CrvNo = w_CrvFl ? w_CrvNo : 0;
      e.x1 = real(0);
      e.y1 = real(1);
      e.x2 = real(2);
      e.y2 = real(3);
    }
    w_Attr = 0;
    w_IPNo = 0;
    return;
  }

  switch (row) {
    case RecordRow::Circle: {  // ci cx cy r
      TJwwEntCircle& e = AppendEntity<ekCircle>();
      e.cx = real(1);
      e.cy = real(2);
      e.cr = real(3);
      break;
    }
    case RecordRow::Arc: {  // ci cx cy r sa ea he ka
      TJwwEntArc& e = AppendEntity<ekArc>();
      e.cx = real(1);
      e.cy = real(2);
      e.cr = real(3);
      e.sa = real(4);
      e.ea = real(5);
      e.he = real(6);
      e.ka = real(7);
      break;
    }
    case RecordRow::Text: {  // text; "cs" while a dimension is assembled completes it
      const int32_t no = jww_rules::TextCode(Fld(0));
      if (w_DimFl && no == 2) {
        TJwwEntDim& d = AppendEntity<ekDim>();
        d.lin.att = EntSunLine.att;
        d.lin.CrvNo = 0;
        d.lin.x1 = EntSunLine.x1;
        d.lin.y1 = EntSunLine.y1;
        d.lin.x2 = EntSunLine.x2;
        d.lin.y2 = EntSunLine.y2;
        SetEntAttr(d.txt.att);
        ReadText(d.txt, 2);
      } else {
        TJwwEntText& e = AppendEntity<ekText>();
        ReadText(e, no);
      }
      break;
    }
    case RecordRow::Point: {  // pt x y
      TJwwEntPnt& e = AppendEntity<ekPoint>();
      e.px = real(1);
      e.py = real(2);
      e.att.Col = w_PtCol;
      break;
    }
    case RecordRow::Mark: {  // pt x y bai ang cod
      TJwwEntMark& e = AppendEntity<ekMark>();
      e.px = real(1);
      e.py = real(2);
      e.att.Col = w_PtCol;
      e.bai = real(3);
      e.ang = real(4);
      e.cod = StrToIntZero(Fld(5));
      break;
    }
    case RecordRow::Block: {  // BL x y name
      TJwwEntBlk& e = AppendEntity<ekBlock>();
      e.px = real(1);
      e.py = real(2);
      DecodeField(Fld(3), e.nam);
      break;
    }
    case RecordRow::SolidSl2:
    case RecordRow::SolidSl3:
    case RecordRow::SolidSl4:
      ReadSolidSl(fldN_);
      break;
    case RecordRow::SolidC:    // sc cx cy r he ka sa da fl
    case RecordRow::SolidE: {  // se, the same fields
      TJwwEntSldC& e = row == RecordRow::SolidC ? AppendEntity<ekSolidC>()
                                 : AppendEntity<ekSolidE>();
      e.Color = w_SlCol;
      e.cx = real(1);
      e.cy = real(2);
      e.cr = real(3);
      e.he = real(4);
      e.ka = real(5);
      e.sa = real(6);
      e.da = real(7);
      e.fl = StrToIntZero(Fld(8));
      break;
    }
    case RecordRow::SolidO:    // so cx cy r he ka sa da ri
    case RecordRow::SolidG: {  // sg, the same fields
      TJwwEntSldD& e = row == RecordRow::SolidO ? AppendEntity<ekSolidO>()
                                 : AppendEntity<ekSolidG>();
      e.Color = w_SlCol;
      e.cx = real(1);
      e.cy = real(2);
      e.cr = real(3);
      e.he = real(4);
      e.ka = real(5);
      e.sa = real(6);
      e.da = real(7);
      e.ri = real(8);
      break;
    }
    default:
      return;
  }
  w_Attr = 0;
  w_IPNo = 0;
  w_CrvFl = false;
  w_DimFl = false;
}
