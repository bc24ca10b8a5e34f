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
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "util/MyFunc.h"

#include "view/View.h"

namespace m428_view {

double Canonical(double x) {
  if (x == 0) return 0.0;
  if (!std::isfinite(x)) return x;
  // Fast path: with e the decimal exponent of x and k = 14 - e, x is already
  // the double nearest to the decimal n * 10^-k of at most 15 digits when
  // n = x * 10^k rounded gives x back (n / 10^k is rounded correctly, and
  // 10^k is exact up to 10^22); 15 significant digits then give that decimal
  // back and read back as x.
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const double a = std::fabs(x);
  if (a < 1e15 && a >= 1e-8) {
    // The binary exponent from the bits (x is normal here), the decimal one
    // from it: at most one too small.
    uint64_t bits;
    std::memcpy(&bits, &a, sizeof bits);
    const int e2 = static_cast<int>(bits >> 52) - 1023;
    int e = (e2 * 78913) >> 18;  // floor(e2 * log10(2)) for |e2| < 1000
    if (e + 1 >= 0 && e + 1 <= 22 && a >= kPow10[e + 1]) ++e;
    const int k = 14 - e;
    if (k >= 0 && k <= 22) {
      const double p = kPow10[k];
      // Rounded to an integer in the current (nearest) mode: below 2^51
      // adding and taking away 1.5 * 2^52 leaves no fraction.
      const double m = x * p;
      const double n = (m + 0x1.8p52) - 0x1.8p52;
      if (std::fabs(n) < 1e15 && n / p == x) return x;
    }
  }
  // Otherwise exactly what an answer makes of x.
  const double y = StrToFloatZero(FltToStr(x));
  return y == 0 ? 0.0 : y;
}

namespace {

// Geometry classes: a line and a two-point solid share one (a line that
// became a line solid keeps its geometry); every other kind has its own.
constexpr uint64_t kSegment = 100;

// A fingerprint of 128 bits: two hashes of different mixing over the same
// values. Entities are taken as the same when their fingerprints are; two
// different ones sharing one are as likely as a random 128-bit collision.
struct Print {
  uint64_t a, b;
  friend bool operator==(const Print&, const Print&) = default;
};

inline uint64_t Mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The values that describe an entity, hashed as they come: the geometry's
// print is taken where the geometry ends, the whole print at the end.
class Signature {
 public:
  // rounded: numbers at 15 digits; otherwise as they are (-0 as 0).
  void Clear(bool rounded) {
    h_ = Print{0x243F6A8885A308D3ull, 0x13198A2E03707344ull};
    geom_ = h_;
    rounded_ = rounded;
    unchanged_ = true;
  }
  void Int(int64_t x) {
    const uint64_t v = static_cast<uint64_t>(x);
    // One multiplication a value in each half, mixed fully when read.
    h_.a = std::rotl((h_.a ^ v) * 0x9E3779B97F4A7C15ull, 29);
    h_.b = std::rotl((h_.b + v) * 0xBF58476D1CE4E5B9ull, 31);
  }
  void Num(double x) { Compared(Value(x)); }
  // A number as Value() gave it.
  void Compared(double c) {
    uint64_t bits;
    std::memcpy(&bits, &c, sizeof bits);
    Int(static_cast<int64_t>(bits));
  }
  void Text(std::u16string_view s) {
    Int(static_cast<int64_t>(s.size()));
    uint64_t w = 0;
    int k = 0;
    for (char16_t c : s) {
      w = (w << 16) | c;
      if (++k == 4) {
        Int(static_cast<int64_t>(w));
        w = 0;
        k = 0;
      }
    }
    if (k) Int(static_cast<int64_t>(w));
  }
  void EndGeometry() { geom_ = h_; }
  // x as it is compared; notes whether rounding changed it.
  double Value(double x) {
    const double v = x == 0 ? 0.0 : x;
    if (!rounded_) return v;
    const double c = Canonical(x);
    if (std::memcmp(&c, &v, sizeof c) != 0) unchanged_ = false;
    return c;
  }
  Print Whole() const { return Final(h_); }
  Print Geometry() const { return Final(geom_); }
  // No number changed at 15 digits: the prints are those of the numbers as
  // they are.
  bool Unchanged() const { return unchanged_; }

 private:
  static Print Final(const Print& h) { return Print{Mix(h.a), Mix(h.b ^ 0x94D049BB133111EBull)}; }
  Print h_, geom_;
  bool rounded_ = false;
  bool unchanged_ = true;
};

void Segment(Signature& s, double x1, double y1, double x2, double y2) {
  // A segment is the same whichever end comes first.
  const double a[2] = {s.Value(x1), s.Value(y1)}, b[2] = {s.Value(x2), s.Value(y2)};
  const bool swap = b[0] < a[0] || (b[0] == a[0] && b[1] < a[1]);
  s.Int(kSegment);
  s.Compared(swap ? b[0] : a[0]);
  s.Compared(swap ? b[1] : a[1]);
  s.Compared(swap ? a[0] : b[0]);
  s.Compared(swap ? a[1] : b[1]);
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

// The signature of an entity. The geometry is where the entity lies and what
// shape it has: a text's, a mark's and a block's is where it stands (its
// content, its code and scale, its name count with its attributes, so that
// a text given new words in its place is changed); a dimension's, its line
// and where its text stands. The attributes are those the host holds for
// the kind: a solid, a text, a point has no line type, and three- and
// four-point solids and the "sc", "so" and "sg" solids no width either (their
// records take none). Indicated-point numbers and curve runs are not part of
// what the host holds: neither is compared.
void Describe(const EntRef& r, Signature& s, bool rounded) {
  s.Clear(rounded);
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
      s.EndGeometry();
      s.Int(r.kind);
      s.Text(e.st);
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
      s.Num(e.px);
      s.Num(e.py);
      s.EndGeometry();
      s.Int(r.kind);
      s.Num(e.bai);
      s.Num(e.ang);
      s.Int(e.cod);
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
      s.EndGeometry();
      s.Int(r.kind);
      s.Text(e.txt.st);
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
      s.EndGeometry();
      s.Int(r.kind);
      s.Text(e.nam);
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
// How far ahead the slots of the prints to come are fetched.
constexpr size_t kAhead = 16;

// Entries of the selection by hash, each hash's entries in selection order;
// Take unlinks the first entry that passes a test.
class Chains {
 public:
  // Up to n entries, numbered below n.
  explicit Chains(size_t n) : next_(n, kNone) {
    size_t cap = 16;
    while (cap < 2 * n + 1) cap *= 2;
    slots_.assign(cap, Slot{});
    mask_ = cap - 1;
  }
  // Empty again, for the next matching.
  void Clear() {
    std::fill(slots_.begin(), slots_.end(), Slot{});
    std::fill(next_.begin(), next_.end(), kNone);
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
  void Prefetch(uint64_t h) const { __builtin_prefetch(&slots_[h & mask_]); }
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
  // Every entity's prints, in one walk: the whole one of its numbers as they
  // are, and its geometry's at 15 digits. Numbers as an answer carries them
  // are the same at 15 digits; for an entity whose numbers are not, its
  // whole print at 15 digits is kept beside.
  struct Prints {
    std::unique_ptr<Print[]> whole, geom;  // every one written before it is read
    std::vector<std::pair<uint32_t, Print>> rounded;
  };
  Signature sig;
  auto printsOf = [&](const std::vector<EntRef>& ents, Prints& p) {
    p.whole = std::make_unique_for_overwrite<Print[]>(ents.size());
    p.geom = std::make_unique_for_overwrite<Print[]>(ents.size());
    for (size_t i = 0; i < ents.size(); ++i) {
      Describe(ents[i], sig, true);
      p.geom[i] = sig.Geometry();
      p.whole[i] = sig.Whole();
      if (sig.Unchanged()) continue;
      p.rounded.emplace_back(static_cast<uint32_t>(i), sig.Whole());
      Describe(ents[i], sig, false);
      p.whole[i] = sig.Whole();
    }
  };
  Prints b, a;
  printsOf(before, b);
  printsOf(after, a);

  // Each entity of the after-drawing not matched yet takes the first one of
  // the selection not taken yet with the same print.
  Chains chains(before.size());
  bool used = false;
  auto match = [&](const Print* bp, const Print* ap, Mark m) {
    if (used) chains.Clear();
    used = true;
    for (size_t i = 0; i < before.size(); ++i) {
      if (i + kAhead < before.size()) chains.Prefetch(bp[i + kAhead].a);
      if (d.before[i] == Mark::Dropped) chains.Add(bp[i].a, static_cast<uint32_t>(i));
    }
    int32_t n = 0;
    for (size_t j = 0; j < after.size(); ++j) {
      if (j + kAhead < after.size()) chains.Prefetch(ap[j + kAhead].a);
      if (d.after[j] != Mark::Added) continue;
      const uint32_t i = chains.Take(ap[j].a, [&](uint32_t k) { return bp[k].b == ap[j].b; });
      if (i == kNone) continue;
      d.before[i] = d.after[j] = m;
      ++n;
    }
    return n;
  };
  // Most kept entities have the very same numbers: matched first, as they
  // are. Then at 15 digits, which can match only where a number changed
  // there: two entities whose numbers all stay the same have the same
  // prints both ways, and were matched already if they could be.
  d.kept = match(b.whole.get(), a.whole.get(), Mark::Kept);
  if (!b.rounded.empty() || !a.rounded.empty()) {
    for (const auto& [i, p] : b.rounded) b.whole[i] = p;
    for (const auto& [j, p] : a.rounded) a.whole[j] = p;
    d.kept += match(b.whole.get(), a.whole.get(), Mark::Kept);
  }
  // Then by their geometry alone.
  d.changed = match(b.geom.get(), a.geom.get(), Mark::Changed);
  d.added = static_cast<int32_t>(after.size()) - d.kept - d.changed;
  d.dropped = static_cast<int32_t>(before.size()) - d.kept - d.changed;
  return d;
}

}  // namespace m428_view
