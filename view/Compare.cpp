// Which entities an answer kept, changed, added and dropped.
//
// Every entity is described by a signature: its geometry (a class and the
// numbers that place it), then its kind and the attributes the host holds
// for that kind. Two entities are the same when their whole signatures are;
// they match in geometry alone when their geometry parts are. Matching goes
// through hash tables, so it takes time in proportion to the entities: first
// every entity of the after-drawing takes a selection entity with the same
// whole signature (kept), then those left take one with the same geometry
// (changed).
#include <charconv>
#include <cmath>
#include <cstring>

#include "view/View.h"

namespace m428_view {

double Canonical(double x) {
  if (x == 0) return 0.0;
  if (!std::isfinite(x)) return x;
  // Fast path: x is already the double nearest to a decimal n * 10^-k of at
  // most 15 digits (n / 10^k is rounded correctly), so 15 significant digits
  // give that decimal back and read back as x.
  static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  for (double p : kPow10) {
    const double m = x * p;
    if (!(std::fabs(m) < 1e15)) break;
    if (std::nearbyint(m) / p == x) return x;
  }
  char buf[40];
  const auto end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
  double y = x;
  std::from_chars(buf, end.ptr, y);
  return y == 0 ? 0.0 : y;
}

namespace {

// Geometry classes: a line and a two-point solid share one (a line that
// became a line solid keeps its geometry); every other kind has its own.
constexpr uint64_t kSegment = 100;

class Signature {
 public:
  void Clear() {
    v_.clear();
    geomEnd_ = 0;
  }
  void Int(int64_t x) { v_.push_back(static_cast<uint64_t>(x)); }
  void Num(double x) {
    const double c = Canonical(x);
    uint64_t bits;
    std::memcpy(&bits, &c, sizeof bits);
    v_.push_back(bits);
  }
  void Text(std::u16string_view s) {
    Int(static_cast<int64_t>(s.size()));
    uint64_t w = 0;
    int k = 0;
    for (char16_t c : s) {
      w = (w << 16) | c;
      if (++k == 4) {
        v_.push_back(w);
        w = 0;
        k = 0;
      }
    }
    if (k) v_.push_back(w);
  }
  void EndGeometry() { geomEnd_ = v_.size(); }
  uint64_t Hash(bool whole) const {
    const size_t n = whole ? v_.size() : geomEnd_;
    uint64_t h = 0x243F6A8885A308D3ull ^ n;
    for (size_t i = 0; i < n; ++i) {
      h ^= v_[i];
      h *= 0x9E3779B97F4A7C15ull;
      h ^= h >> 29;
    }
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return h;
  }
  bool Same(const Signature& o, bool whole) const {
    const size_t n = whole ? v_.size() : geomEnd_;
    const size_t m = whole ? o.v_.size() : o.geomEnd_;
    return n == m && std::equal(v_.begin(), v_.begin() + static_cast<ptrdiff_t>(n), o.v_.begin());
  }

 private:
  std::vector<uint64_t> v_;
  size_t geomEnd_ = 0;
};

void Segment(Signature& s, double x1, double y1, double x2, double y2) {
  // A segment is the same whichever end comes first.
  const double a[2] = {Canonical(x1), Canonical(y1)}, b[2] = {Canonical(x2), Canonical(y2)};
  const bool swap = b[0] < a[0] || (b[0] == a[0] && b[1] < a[1]);
  s.Int(kSegment);
  s.Num(swap ? b[0] : a[0]);
  s.Num(swap ? b[1] : a[1]);
  s.Num(swap ? a[0] : b[0]);
  s.Num(swap ? a[1] : b[1]);
}

// The attributes every kind carries: layer group and layer.
void Layer(Signature& s, const TJwwEntAttr& a) {
  s.Int(a.LGrp);
  s.Int(a.Lay);
}

// A solid's colour: its own packed value when the colour is 10.
void SolidColour(Signature& s, const TJwwEntAttr& a, int32_t color) {
  s.Int(a.Col);
  s.Int(a.Col == 10 ? color : 0);
}

// A text's settings: text type (1..10, or 0 for explicit sizes), sizes,
// colour, cc digit, font, keyword.
void TextSettings(Signature& s, const TJwwEntText& t) {
  s.Int(t.cn >= 1 && t.cn <= 10 ? t.cn : 0);
  s.Num(t.mw);
  s.Num(t.mh);
  s.Num(t.md);
  s.Int(t.att.Col);
  s.Int(t.cc);
  s.Text(t.fo);
  s.Int(t.no);
}

// The signature of an entity. The attributes are those the host holds for
// the kind: a solid, a text, a point has no line type, and three- and
// four-point solids and the "sc", "so" and "sg" solids no width either (their
// records take none). Indicated-point numbers and curve runs are not part of
// what the host holds: neither is compared.
void Describe(const EntRef& r, Signature& s) {
  s.Clear();
  const TJGdata& jg = *r.src;
  const size_t no = static_cast<size_t>(r.no);
  auto lineLike = [&](const TJwwEntAttr& a) {
    s.EndGeometry();
    s.Int(r.kind);
    Layer(s, a);
    s.Int(a.Col);
    s.Int(a.Ltp);
    s.Int(a.Wid);
    s.Int(a.Attr);
  };
  auto solid = [&](const TJwwEntAttr& a, int32_t color, bool width) {
    s.EndGeometry();
    s.Int(r.kind);
    Layer(s, a);
    SolidColour(s, a, color);
    s.Int(width ? a.Wid : 0);
    s.Int(a.Attr);
  };
  switch (r.kind) {
    case ekLine: {
      const TJwwEntLine& e = jg.EntLine[no];
      Segment(s, e.x1, e.y1, e.x2, e.y2);
      lineLike(e.att);
      break;
    }
    case ekCircle: {
      const TJwwEntCircle& e = jg.EntCirc[no];
      s.Int(r.kind);
      for (double v : {e.cx, e.cy, e.cr}) s.Num(v);
      lineLike(e.att);
      break;
    }
    case ekArc: {
      const TJwwEntArc& e = jg.EntArc[no];
      s.Int(r.kind);
      for (double v : {e.cx, e.cy, e.cr, e.sa, e.ea, e.he, e.ka}) s.Num(v);
      lineLike(e.att);
      break;
    }
    case ekText: {
      const TJwwEntText& e = jg.EntText[no];
      s.Int(r.kind);
      for (double v : {e.x1, e.y1, e.x2, e.y2}) s.Num(v);
      s.Text(e.st);
      s.EndGeometry();
      s.Int(r.kind);
      Layer(s, e.att);
      TextSettings(s, e);
      s.Int(e.att.Attr);
      break;
    }
    case ekPoint: {
      const TJwwEntPnt& e = jg.EntPnt[no];
      s.Int(r.kind);
      s.Num(e.px);
      s.Num(e.py);
      s.EndGeometry();
      s.Int(r.kind);
      Layer(s, e.att);
      s.Int(e.att.Col);
      s.Int(e.att.Wid);
      s.Int(e.att.Attr);
      break;
    }
    case ekMark: {
      const TJwwEntMark& e = jg.EntMark[no];
      s.Int(r.kind);
      for (double v : {e.px, e.py, e.bai, e.ang}) s.Num(v);
      s.Int(e.cod);
      s.EndGeometry();
      s.Int(r.kind);
      Layer(s, e.att);
      s.Int(e.att.Col);
      s.Int(e.att.Wid);
      s.Int(e.att.Attr);
      break;
    }
    case ekDim: {
      // Layer from the dimension, colour, line type and width from its line,
      // the text's settings; its bits travel on its line.
      const TJwwEntDim& e = jg.EntDim[no];
      s.Int(r.kind);
      for (double v : {e.lin.x1, e.lin.y1, e.lin.x2, e.lin.y2, e.txt.x1, e.txt.y1, e.txt.x2,
                       e.txt.y2})
        s.Num(v);
      s.Text(e.txt.st);
      s.EndGeometry();
      s.Int(r.kind);
      Layer(s, e.att);
      s.Int(e.lin.att.Col);
      s.Int(e.lin.att.Ltp);
      s.Int(e.lin.att.Wid);
      TextSettings(s, e.txt);
      s.Int(e.att.Attr | e.lin.att.Attr);
      break;
    }
    case ekBlock: {
      const TJwwEntBlk& e = jg.EntBlk[no];
      s.Int(r.kind);
      s.Num(e.px);
      s.Num(e.py);
      s.Text(e.nam);
      s.EndGeometry();
      s.Int(r.kind);
      Layer(s, e.att);
      s.Int(e.att.Col);
      s.Int(e.att.Attr);
      break;
    }
    case ekSolid2: {
      const TJwwEntSld2& e = jg.EntSld2[no];
      Segment(s, e.x1, e.y1, e.x2, e.y2);
      solid(e.att, e.Color, true);
      break;
    }
    case ekSolid3: {
      const TJwwEntSld3& e = jg.EntSld3[no];
      s.Int(r.kind);
      for (double v : {e.x1, e.y1, e.x2, e.y2, e.x3, e.y3}) s.Num(v);
      solid(e.att, e.Color, false);
      break;
    }
    case ekSolid4: {
      const TJwwEntSld4& e = jg.EntSld4[no];
      s.Int(r.kind);
      for (double v : {e.x1, e.y1, e.x2, e.y2, e.x3, e.y3, e.x4, e.y4}) s.Num(v);
      solid(e.att, e.Color, false);
      break;
    }
    case ekSolidC:
    case ekSolidE: {
      const TJwwEntSldC& e = (r.kind == ekSolidC ? jg.EntSldC : jg.EntSldE)[no];
      s.Int(r.kind);
      for (double v : {e.cx, e.cy, e.cr, e.he, e.ka, e.sa, e.da}) s.Num(v);
      s.Int(e.fl);
      solid(e.att, e.Color, r.kind == ekSolidE);
      break;
    }
    case ekSolidO:
    case ekSolidG: {
      const TJwwEntSldD& e = (r.kind == ekSolidO ? jg.EntSldO : jg.EntSldG)[no];
      s.Int(r.kind);
      for (double v : {e.cx, e.cy, e.cr, e.he, e.ka, e.sa, e.da, e.ri}) s.Num(v);
      solid(e.att, e.Color, false);
      break;
    }
    default:
      s.Int(-1);
      s.EndGeometry();
      break;
  }
}

constexpr uint32_t kNone = UINT32_MAX;

// Entries of the selection by hash, each hash's entries in selection order;
// Take unlinks the first entry that passes a test.
class Chains {
 public:
  explicit Chains(size_t n) : next_(n, kNone) {
    size_t cap = 16;
    while (cap < 2 * n + 1) cap *= 2;
    slots_.assign(cap, Slot{});
    mask_ = cap - 1;
  }
  void Add(uint64_t h, uint32_t i) {
    Slot* s = Find(h, true);
    if (s->tail == kUnused || s->head == kNone) {
      s->head = i;
    } else {
      next_[s->tail] = i;
    }
    s->tail = i;
  }
  template <class Test>
  uint32_t Take(uint64_t h, Test&& test) {
    Slot* s = Find(h, false);
    if (!s) return kNone;
    uint32_t prev = kNone;
    for (uint32_t i = s->head; i != kNone; prev = i, i = next_[i]) {
      if (!test(i)) continue;
      if (prev == kNone) {
        s->head = next_[i];
      } else {
        next_[prev] = next_[i];
      }
      if (s->tail == i) s->tail = prev;
      return i;
    }
    return kNone;
  }

 private:
  // A slot stays taken once a hash had it, even when its chain empties, so
  // that the slots after it stay reachable.
  static constexpr uint32_t kUnused = UINT32_MAX - 1;
  struct Slot {
    uint64_t hash = 0;
    uint32_t head = kNone, tail = kUnused;
  };
  Slot* Find(uint64_t h, bool add) {
    for (size_t k = h & mask_;; k = (k + 1) & mask_) {
      Slot& s = slots_[k];
      if (s.tail == kUnused && s.head == kNone) {
        if (!add) return nullptr;
        s.hash = h;
        return &s;
      }
      if (s.hash == h) return &s;
    }
  }
  std::vector<Slot> slots_;
  std::vector<uint32_t> next_;
  size_t mask_ = 0;
};

}  // namespace

Diff Compare(const std::vector<EntRef>& before, const std::vector<EntRef>& after) {
  Diff d;
  d.before.assign(before.size(), Mark::Dropped);
  d.after.assign(after.size(), Mark::Added);
  Signature a, b;
  auto hashes = [&](const std::vector<EntRef>& ents, std::vector<uint64_t>& whole,
                    std::vector<uint64_t>& geom) {
    whole.resize(ents.size());
    geom.resize(ents.size());
    for (size_t i = 0; i < ents.size(); ++i) {
      Describe(ents[i], a);
      whole[i] = a.Hash(true);
      geom[i] = a.Hash(false);
    }
  };
  std::vector<uint64_t> bWhole, bGeom, aWhole, aGeom;
  hashes(before, bWhole, bGeom);
  hashes(after, aWhole, aGeom);

  // Tests a candidate of the selection against entity j of the after-drawing.
  auto same = [&](size_t j, bool whole) {
    Describe(after[j], a);
    return [&, whole](uint32_t i) {
      Describe(before[i], b);
      return a.Same(b, whole);
    };
  };
  std::vector<uint32_t> matchOf(after.size(), kNone);
  {
    Chains chains(before.size());
    for (size_t i = 0; i < before.size(); ++i) chains.Add(bWhole[i], static_cast<uint32_t>(i));
    for (size_t j = 0; j < after.size(); ++j) {
      const uint32_t i = chains.Take(aWhole[j], same(j, true));
      if (i == kNone) continue;
      matchOf[j] = i;
      d.before[i] = d.after[j] = Mark::Kept;
      ++d.kept;
    }
  }
  {
    Chains chains(before.size());
    for (size_t i = 0; i < before.size(); ++i) {
      if (d.before[i] == Mark::Dropped) chains.Add(bGeom[i], static_cast<uint32_t>(i));
    }
    for (size_t j = 0; j < after.size(); ++j) {
      if (matchOf[j] != kNone) continue;
      const uint32_t i = chains.Take(aGeom[j], same(j, false));
      if (i == kNone) continue;
      d.before[i] = d.after[j] = Mark::Changed;
      ++d.changed;
    }
  }
  d.added = static_cast<int32_t>(after.size()) - d.kept - d.changed;
  d.dropped = static_cast<int32_t>(before.size()) - d.kept - d.changed;
  return d;
}

}  // namespace m428_view
