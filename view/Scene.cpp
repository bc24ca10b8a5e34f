// The scene: which entities each panel draws and in which order, the sheet
// area they cover, the scale and the colours.
#include <algorithm>
#include <cmath>

#include "view/Trace.h"
#include "view/View.h"

namespace m428_view {

void Box::Add(double x, double y) {
  if (empty) {
    x0 = x1 = x;
    y0 = y1 = y;
    empty = false;
    return;
  }
  x0 = std::min(x0, x);
  x1 = std::max(x1, x);
  y0 = std::min(y0, y);
  y1 = std::max(y1, y);
}

// --- colours ---------------------------------------------------------------------

Palette::Palette(const TJGdata* table) {
  if (!table) return;
  for (size_t k = table->RGB.size(); k-- > 1;) {
    if (table->RGB[k] != 0) {
      last_ = static_cast<int32_t>(k);
      break;
    }
  }
  if (last_ > 0) {
    table_ = table;
    fromFile = true;
  }
}

// --- the box -------------------------------------------------------------------------

namespace {

// Sheet values beyond this are not drawn: the picture would lose everything
// else to one entity a world away.
constexpr double kLimit = 1e12;

// Collects the extent of one entity; ok turns false on a value that cannot
// be drawn.
struct BoxPen {
  Box box;
  bool ok = true;
  void Pt(double x, double y) {
    if (!(std::fabs(x) <= kLimit && std::fabs(y) <= kLimit)) {
      ok = false;
      return;
    }
    box.Add(x, y);
  }
  void Round(double cx, double cy, double rx, double ry) {
    const double r = std::max(rx, ry);
    Pt(cx - r, cy - r);
    Pt(cx + r, cy + r);
  }
  void Stroke(int32_t, int32_t, int32_t) {}
  void Fill(SolidFill) {}
  void Seg(double x1, double y1, double x2, double y2) {
    Pt(x1, y1);
    Pt(x2, y2);
  }
  void Band(double x1, double y1, double x2, double y2, int32_t) { Seg(x1, y1, x2, y2); }
  void Ellipse(double cx, double cy, double rx, double ry, double) { Round(cx, cy, rx, ry); }
  void Arc(double cx, double cy, double rx, double ry, double, double, double) {
    Round(cx, cy, rx, ry);
  }
  void Sector(double cx, double cy, double rx, double ry, double, double, double, double) {
    Round(cx, cy, rx, ry);
  }
  void Poly(const double* xy, int n) {
    for (int i = 0; i < n; ++i) Pt(xy[2 * i], xy[2 * i + 1]);
  }
  void Dot(double x, double y) { Pt(x, y); }
  void Cross(double x, double y, double half, double) {
    Pt(x - half, y - half);
    Pt(x + half, y + half);
  }
  void Text(double x, double y, double rot, double height, double length, const TJwwEntText&) {
    const double c = std::cos(rot), s = std::sin(rot);
    Pt(x, y);
    Pt(x + length * c, y + length * s);
    Pt(x - height * s, y + height * c);
    Pt(x + length * c - height * s, y + length * s + height * c);
  }
  void Block(double x, double y, const std::u16string&) { Pt(x, y); }
};

// Indices 0..n-1 ordered by key (0..buckets-1), file order within a key.
std::vector<uint32_t> ByKey(const std::vector<uint32_t>& keys, uint32_t buckets,
                            const std::vector<bool>& drawn) {
  std::vector<uint32_t> start(buckets + 1, 0);
  for (size_t i = 0; i < keys.size(); ++i)
    if (drawn[i]) ++start[keys[i] + 1];
  for (uint32_t k = 0; k < buckets; ++k) start[k + 1] += start[k];
  std::vector<uint32_t> order(start[buckets]);
  for (size_t i = 0; i < keys.size(); ++i)
    if (drawn[i]) order[start[keys[i]]++] = static_cast<uint32_t>(i);
  return order;
}

void Measure(const std::vector<EntRef>& ents, std::vector<bool>& drawn, Box& box,
             int32_t& notDrawn) {
  drawn.assign(ents.size(), false);
  for (size_t i = 0; i < ents.size(); ++i) {
    BoxPen pen;
    Trace(ents[i], pen);
    if (!pen.ok) {
      ++notDrawn;
      continue;
    }
    drawn[i] = true;
    if (pen.box.empty) continue;
    box.Add(pen.box.x0, pen.box.y0);
    box.Add(pen.box.x1, pen.box.y1);
  }
}

void CollectFonts(const std::vector<EntRef>& ents, Scene& s) {
  auto add = [&](const std::u16string& f) {
    if (f.empty() || s.fontIndex.count(f)) return;
    s.fontIndex.emplace(f, static_cast<uint32_t>(s.fonts.size()));
    s.fonts.push_back(f);
  };
  for (const EntRef& r : ents) {
    if (r.kind == ekText) add(r.src->EntText[static_cast<size_t>(r.no)].fo);
    if (r.kind == ekDim) add(r.src->EntDim[static_cast<size_t>(r.no)].txt.fo);
  }
}

}  // namespace

Scene MakeScene(const Input& in) {
  Scene s;
  s.in = in;
  s.palette = Palette(in.selection);
  if (in.selection) AppendHeld(*in.selection, s.before);
  if (in.answer) {
    // The drawing the host holds once it has applied the answer.
    const bool keep = in.untouched || in.verb.verb == Verb::Keep;
    if (keep || in.verb.verb != Verb::Drop) s.after = s.before;
    if (!keep) AppendHeld(*in.answer, s.after);
    s.diff = Compare(s.before, s.after);
  }

  Box box;
  Measure(s.before, s.beforeDrawn, box, s.notDrawn);
  int32_t afterNotDrawn = 0;
  Measure(s.after, s.afterDrawn, box, afterNotDrawn);
  for (size_t j = 0; j < s.after.size(); ++j) {
    if (!s.afterDrawn[j] && s.after[j].src != in.selection) ++s.notDrawn;
  }
  CollectFonts(s.before, s);
  CollectFonts(s.after, s);

  // The scale: the box fits the largest drawing area of a panel.
  Layout& L = s.layout;
  L.panels = in.answer ? 3 : 1;
  if (box.empty) box.Add(0, 0);
  L.box = box;
  const double bw = box.x1 - box.x0, bh = box.y1 - box.y0;
  if (bw <= 0 && bh <= 0) {
    L.scale = 10;
  } else {
    L.scale = std::min(bw > 0 ? Layout::kMaxDrawW / bw : 1e300,
                       bh > 0 ? Layout::kMaxDrawH / bh : 1e300);
  }
  L.drawW = bw * L.scale;
  L.drawH = bh * L.scale;
  L.panelW = std::max(L.drawW, 300.0) + 2 * Layout::kMargin;
  L.panelH = L.drawH + 2 * Layout::kMargin + Layout::kCaptionH;
  L.width = L.panels * L.panelW;

  // Panels 0 and 1 layer by layer; panel 2 by mark: kept below, then
  // dropped, changed and added on top.
  std::vector<uint32_t> keys(s.before.size());
  for (size_t i = 0; i < s.before.size(); ++i) keys[i] = LayerOf(s.before[i]);
  s.order[0] = ByKey(keys, 257, s.beforeDrawn);
  if (in.answer) {
    keys.resize(s.after.size());
    for (size_t i = 0; i < s.after.size(); ++i) keys[i] = LayerOf(s.after[i]);
    s.order[1] = ByKey(keys, 257, s.afterDrawn);
    const size_t nb = s.before.size();
    std::vector<uint32_t> marks(nb + s.after.size());
    std::vector<bool> drawn(marks.size(), false);
    for (size_t i = 0; i < nb; ++i) {
      drawn[i] = s.beforeDrawn[i] && s.diff.before[i] == Mark::Dropped;
      marks[i] = 1;
    }
    for (size_t j = 0; j < s.after.size(); ++j) {
      const Mark m = s.diff.after[j];
      drawn[nb + j] = s.afterDrawn[j];
      marks[nb + j] = m == Mark::Kept ? 0 : m == Mark::Changed ? 2 : 3;
    }
    s.order[2] = ByKey(marks, 4, drawn);
  }
  // The legend below the panels, as wide as its longest line.
  const std::vector<std::string> legend = LegendLines(s);
  for (const std::string& line : legend) L.width = std::max(L.width, LegendWidth(line));
  const size_t rows = legend.size() + (in.answer ? 1 : 0);
  L.height = L.panelH + static_cast<double>(rows) * Layout::kLineH + Layout::kMargin;
  return s;
}

}  // namespace m428_view
