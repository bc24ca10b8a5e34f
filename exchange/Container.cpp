// TJGdata as a container: initial values, teardown, the entity index, what
// is held of each kind, and the attribute record of a new entity.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "exchange/JwwGaibu.h"

namespace {
template <class T>
void Release(std::vector<T>& v) {
  std::vector<T>().swap(v);
}
}  // namespace

// "<", full-width M and S, a half-width blank, the katakana for "gothic", ">".
const std::u16string kDefaultFont = u"<\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF>";

TJGdata::TJGdata() { DataInit(); }

TJGdata::~TJGdata() { DataFree(); }

// The initial written attributes, of a fresh object and of a new answer
// (S_Init): every record forced, the values the host starts from. The font
// is set by the callers, the reading-only fields by DataInit.
void TJGdata::ResetWrittenAttrs() {
  w_FlgLGrp = w_FlgLay = w_FlgCol = w_FlgLtp = w_FlgWid = true;
  w_FlgMjs = w_FlgMbs = w_FlgFont = w_FlgPCol = w_FlgSCol = true;
  w_LGrp = 0;
  w_Lay = 0;
  w_Col = 1;
  w_Ltp = 1;
  w_Wid = 0;
  w_Mjs = 1;
  w_MjsW = 2.0;
  w_MjsH = 2.0;
  w_MjsD = 0.0;
  w_MjsC = 1;
  w_Mbs = 0;
  w_PtCol = 1;
  w_SlCol = 0;
}

void TJGdata::DataInit() {
  ResetWrittenAttrs();
  w_IPNo = 0;
  w_Font = kDefaultFont;
  w_Attr = 0;
  w_CrvNo = 0;
  w_CrvFl = false;
  w_DimFl = false;

  MojiCode = false;
  Jikukaku = 0.0;
  ZumenFile.clear();
  LGrpScale.fill(1.0);
  ZumenXsize = 1189.0;
  ZumenYsize = 841.0;
  Mojisyu.fill(TJwwMojisyu{});
  // RGB is left as it is: zero from construction on.
  Zusun = false;
  AreaX1 = AreaY1 = AreaX2 = AreaY2 = 0.0;

  CurLGrp = 0;
  CurLay = 0;
  CurCol = 1;
  CurLtp = 1;
  CurWid = 0;
  CurMjs = 1;
  CurMjsW = 2.0;
  CurMjsH = 2.0;
  CurMjsD = 0.0;
  CurMjsC = 1;
  CurFont.clear();

  IPoints.assign(100, TJwwIndPoint{});
  IPointN = 0;
  WidF = false;
  LGrpStat.assign(16, 0);
  LGrpName.assign(16, std::u16string());
  LayStat.assign(256, 0);
  LayName.assign(256, std::u16string());

  EntN = 0;
  EntNo.clear();
  ForEachKind([this](auto row) {
    row.Count(*this) = 0;
    row.Array(*this).clear();
  });
  solidLines_.clear();
  solidLineAttrs_.clear();
  EntSunLine = TJwwEntLine{};
  EntSunLine.att.Col = 1;
  EntSunLine.att.Ltp = 1;
  EntSunLine.x2 = 1.0;

  t_MemN = 0;
  t_Mem.clear();
  t_MemLost = false;
  t_PLineN = 0;
  t_PLine.clear();
  aCol = 0;
  aSCol = 0;
  LastLoad = LoadResult{};
  LastSave = SaveResult{};
}

void TJGdata::DataFree() {
  // Only the arrays are emptied; counts stay, so the object is fit for
  // nothing but destruction afterwards.
  Release(LGrpStat);
  Release(LGrpName);
  Release(LayStat);
  Release(LayName);
  Release(IPoints);
  Release(EntNo);
  ForEachKind([this](auto row) { Release(row.Array(*this)); });
  Release(solidLines_);
  Release(solidLineAttrs_);
  Release(t_Mem);
  Release(t_PLine);
}

void TJGdata::SetEntNo(int32_t a_yn, int32_t a_no) {
  TJwwEntNo& e = GrowAppend(EntNo, EntN);
  e.yn = a_yn;
  e.no = a_no;
}

namespace {
// The number of elements in use: the count, never beyond the array.
template <class T>
int32_t InUse(int32_t count, const std::vector<T>& arr) {
  const size_t len = std::min<size_t>(arr.size(), INT32_MAX);
  return std::clamp<int32_t>(count, 0, static_cast<int32_t>(len));
}
}  // namespace

int32_t TJGdata::HeldCount(int32_t kind) const {
  if (kind == ekRemoved) return InUse(EntN, EntNo);
  int32_t n = -1;
  VisitKind(kind, [&](auto row) { n = InUse(row.Count(*this), row.Array(*this)); });
  return n;
}

bool TJGdata::HeldRange(int32_t kind, int32_t first, int32_t count) const {
  const int32_t held = HeldCount(kind);
  // Written so that nothing overflows: first + count is never formed.
  return held >= 0 && first >= 0 && count >= 0 && first <= held && count <= held - first;
}

bool TJGdata::RemoveKind(int32_t kind) {
  return VisitKind(kind, [&](auto row) {
    const int32_t idx = HeldCount(ekRemoved);
    for (int32_t p = 0; p < idx; ++p) {
      TJwwEntNo& e = EntNo[static_cast<size_t>(p)];
      if (e.yn == kind) e.yn = ekRemoved;
    }
    row.Count(*this) = 0;
    Release(row.Array(*this));
  });
}

void TJGdata::SetEntAttr(TJwwEntAttr& at) const {
  at.IPNo = w_IPNo;
  at.LGrp = w_LGrp;
  at.Lay = w_Lay;
  at.Col = w_Col;
  at.Ltp = w_Ltp;
  at.Wid = w_Wid;
  at.Attr = w_Attr;
}

// A new text takes the cc digit and text type in force; a type 1..10 gives
// its sizes and colour from the type table, any other the type-0 values.
void TJGdata::SetTextType(TJwwEntText& t) const {
  t.cc = w_Mbs;
  t.cn = w_Mjs;
  if (t.cn >= 1 && t.cn <= 10) {
    const TJwwMojisyu& m = Mojisyu[static_cast<size_t>(t.cn)];
    t.mw = m.mw;
    t.mh = m.mh;
    t.md = m.md;
    t.att.Col = m.mc;
  } else {
    t.mw = w_MjsW;
    t.mh = w_MjsH;
    t.md = w_MjsD;
    t.att.Col = w_MjsC;
  }
}

// A text type outside 0..10 stands for the host's current type, and when
// that is type 0 for its current sizes and colour too.
void TJGdata::TextTypeFallback(int32_t& mjs, double& mw, double& mh, double& md,
                               int32_t& col) const {
  if (mjs >= 0 && mjs <= 10) return;
  mjs = CurMjs;
  if (CurMjs == 0) {
    mw = CurMjsW;
    mh = CurMjsH;
    md = CurMjsD;
    col = CurMjsC;
  }
}

void TJGdata::KeepTextSize(double mw, double mh, double md, int32_t col) {
  w_MjsW = mw;
  w_MjsH = mh;
  w_MjsD = md;
  w_MjsC = col;
}

void TJGdata::CopyEntAttr(TJwwEntAttr& a1, const TJwwEntAttr& a2) { a1 = a2; }

TJGdata::WState TJGdata::GetWState() const {
  return WState{w_FlgLGrp, w_FlgLay, w_FlgCol, w_FlgLtp, w_FlgWid, w_FlgMjs, w_FlgMbs,
                w_FlgFont, w_FlgPCol, w_FlgSCol, w_IPNo,  w_LGrp,  w_Lay,    w_Col,
                w_Ltp,     w_Wid,     w_Mjs,     w_MjsW,  w_MjsH,  w_MjsD,   w_MjsC,
                w_Mbs,     w_Font,    w_Attr,    w_CrvNo, w_CrvFl, w_DimFl,  w_PtCol,
                w_SlCol};
}
