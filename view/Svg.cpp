// The SVG of a scene. Every entity is one element (or one group, for the two
// kinds of several parts: dimensions and blocks) whose class names its kind;
// panels hold one group per layer, the difference panel one per mark.
// Numbers are written with two decimals at most, without the locale.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>

#include "view/Trace.h"
#include "view/View.h"

namespace m428_view {

namespace {

// --- the text of the file ------------------------------------------------------

// Appends to a string kept at least as long as what is written (its own
// length is the writer's, len), so that appending is a compare and a copy.
// Room(n) gives the place for n bytes more, Commit(end) keeps what was
// written there: the hot fields are written through it, without a check a
// byte.
class Out {
 public:
  Out(std::string& s, size_t& len) : s_(s), len_(len) {}
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;
  size_t size() const { return len_; }
  // The place returned holds only until the next call that can grow the string, since growing may
  // move the buffer. The length doesn't change here, so bytes written there count only after
  // Commit.
  [[gnu::always_inline]] char* Room(size_t n) {
    if (len_ + n > s_.size()) Grow(n);
    return s_.data() + len_;
  }
  // end must come from the pointer the last Room gave, with nothing appended in between. It may
  // lie short of the room asked for, so callers can reserve their worst case and commit what they
  // used.
  [[gnu::always_inline]] void Commit(const char* end) {
    len_ = static_cast<size_t>(end - s_.data());
  }
  [[gnu::always_inline]] Out& operator+=(char c) {
    if (len_ + 1 > s_.size()) Grow(1);
    s_[len_++] = c;
    return *this;
  }
  [[gnu::always_inline]] Out& operator+=(std::string_view v) {
    append(v.data(), v.data() + v.size());
    return *this;
  }
  [[gnu::always_inline]] void append(const char* b, const char* e) {
    const size_t n = static_cast<size_t>(e - b);
    if (len_ + n > s_.size()) Grow(n);
    std::memcpy(s_.data() + len_, b, n);
    len_ += n;
  }

 private:
  // Doubling keeps the number of copies low, and the 4096 gives an empty string a useful first
  // size. The max covers a single append larger than that. Kept out of line so that the inlined
  // callers carry only the compare.
  [[gnu::noinline]] void Grow(size_t n) { s_.resize(std::max(2 * s_.size() + 4096, len_ + n)); }
  std::string& s_;
  size_t& len_;
};

// The most bytes PutNum writes: a sign, ten digits, a point and two.
constexpr size_t kNumChars = 14;

// The decimal digits of n (below 10^10), at p; the end.
[[gnu::always_inline]] inline char* PutDigits(char* p, uint64_t n) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  int len = 1;
  // The digits are counted first because they are filled in from the right. Zero still counts as
  // one digit.
  for (uint64_t t = n; t >= 10; t /= 10) ++len;
  char* e = p + len;
  char* b = e;
  // Two digits a turn from the low end: 12345 writes 45, then 23, and leaves 1 for the single
  // digit below. 1234 writes 34 and leaves the pair 12.
  while (n >= 100) {
    const uint64_t r = n % 100;
    n /= 100;
    b -= 2;
    std::memcpy(b, kPairs + 2 * r, 2);
  }
  if (n >= 10) {
    std::memcpy(b - 2, kPairs + 2 * n, 2);
  } else {
    b[-1] = static_cast<char>('0' + n);
  }
  return e;
}

// v with two decimals at most, as few as it needs; the end.
inline char* PutNum(char* p, double v) {
  // NaN and the infinities have no SVG number and no defined conversion to an integer, so they are
  // written as 0.
  if (!std::isfinite(v)) v = 0;
  // The clamp is what holds the integer part to the ten digits kNumChars allows for, and v * 100
  // to 1e11, well inside the exact range.
  v = std::clamp(v, -1e9, 1e9);
  // v * 100 to the nearest integer, halves away from zero: its fraction is
  // exact below 2^52.
  const double m = v * 100;
  // The cast cuts toward zero, so the fraction f keeps the sign of v. For 2.346, m is 234.6, n is
  // 234 and f about 0.6, so n becomes 235 and 2.35 is written.
  long long n = static_cast<long long>(m);
  const double f = m - static_cast<double>(n);
  if (f >= 0.5) {
    ++n;
  } else if (f <= -0.5) {
    --n;
  }
  // The sign is taken after rounding: -0.004 has already become n = 0 here and is written as 0,
  // not -0.
  if (n < 0) {
    *p++ = '-';
    n = -n;
  }
  const uint64_t u = static_cast<uint64_t>(n);
  p = PutDigits(p, u / 100);
  const int frac = static_cast<int>(u % 100);
  // Trailing zeros are dropped but a leading one is kept: a rest of 50 gives .5, a rest of 5 gives
  // .05, and a rest of 0 leaves out the point as well.
  if (frac) {
    *p++ = '.';
    *p++ = static_cast<char>('0' + frac / 10);
    if (frac % 10) *p++ = static_cast<char>('0' + frac % 10);
  }
  return p;
}

void Num(Out& out, double v) { out.Commit(PutNum(out.Room(kNumChars), v)); }

// name="v" after a blank.
template <size_t N>
[[gnu::always_inline]] inline void Attr(Out& out, const char (&name)[N], double v) {
  // N counts the terminating zero of the name, so the name takes N - 1 bytes. The blank, the
  // equals sign and the two quotes take four more, which makes N + 3 besides the number.
  char* p = out.Room(N + 3 + kNumChars);
  *p++ = ' ';
  std::memcpy(p, name, N - 1);
  p += N - 1;
  *p++ = '=';
  *p++ = '"';
  p = PutNum(p, v);
  *p++ = '"';
  out.Commit(p);
}

// #rrggbb of a packed colour, red in the low byte; the end.
[[gnu::always_inline]] inline char* PutHex(char* p, int32_t rgb) {
  static const char d[] = "0123456789abcdef";
  const uint32_t c = static_cast<uint32_t>(rgb);
  *p++ = '#';
  // Only the three low bytes are used, and the lowest is written first, so a packed 0x2827d6 gives
  // #d62728. The result is always seven bytes, the room that Hex and ColourAttr reserve.
  for (const uint32_t b : {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF}) {
    *p++ = d[b >> 4];
    *p++ = d[b & 15];
  }
  return p;
}

void Hex(Out& out, int32_t rgb) { out.Commit(PutHex(out.Room(7), rgb)); }

// name="#rrggbb" after a blank.
template <size_t N>
[[gnu::always_inline]] inline void ColourAttr(Out& out, const char (&name)[N], int32_t rgb) {
  char* p = out.Room(N + 3 + 7);
  *p++ = ' ';
  std::memcpy(p, name, N - 1);
  p += N - 1;
  *p++ = '=';
  *p++ = '"';
  p = PutHex(p, rgb);
  *p++ = '"';
  out.Commit(p);
}

// Text for an element or an attribute value: UTF-8, the markup characters
// escaped, and what XML cannot hold (control characters, lone surrogates,
// U+FFFE, U+FFFF) as U+FFFD. A tab is a blank.
void Xml(Out& out, std::u16string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    // A high surrogate counts only with a low one right behind it; at the end of the string it
    // falls to the next branch and is replaced. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // U+1F600, and the extra step of i skips the second half.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) {
      c = 0xFFFD;
    } else if (c == u'\t') {
      c = u' ';
    } else if (c < 0x20) {
      c = 0xFFFD;
    }
    // The continue statements go on with the outer loop, so an escaped character never reaches the
    // UTF-8 encoding below.
    switch (c) {
      case u'&': out += "&amp;"; continue;
      case u'<': out += "&lt;"; continue;
      case u'>': out += "&gt;"; continue;
      case u'"': out += "&quot;"; continue;
      default: break;
    }
    // One to four bytes by size of the code point, six bits in each byte after the first. U+56F3,
    // for example, becomes E5 9B B3.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
}

// For strings that are UTF-8 already. Working byte by byte is enough, because the bytes of a
// multi-byte character are all 0x80 or above and can't be mistaken for the four markup characters.
// Everything else passes through as it is.
void XmlUtf8(Out& out, std::string_view s) {
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

// The Japanese fonts of Windows first, then those of Linux.
constexpr const char* kFonts =
    "'MS Gothic','ＭＳ ゴシック','Yu Gothic','游ゴシック',Meiryo,'メイリオ','MS UI Gothic',"
    "IPAGothic,'IPAexGothic','Noto Sans CJK JP',sans-serif";

// A text's own font name, without the angle brackets the host may put
// around it.
std::u16string_view FontName(std::u16string_view f) {
  // The length test keeps a lone bracket from being taken as both ends. The result is a view into
  // the caller's string and must not outlive it.
  if (f.size() >= 2 && f.front() == u'<' && f.back() == u'>') f = f.substr(1, f.size() - 2);
  return f;
}

// --- styles ------------------------------------------------------------------------

// Line types as dash patterns in px: our own approximations of the host's
// line types 1 (solid) to 9; the random and double-length line types (11 to
// 19, 31 to 39) take the pattern of the line type they vary.
// An empty pattern is a solid line.
std::string_view Dash(int32_t ltp) {
  static constexpr std::string_view kDash[10] = {{},         {},           "6 3",
                                                 "2 2",      "10 3 2 3",   "14 3 3 3",
                                                 "14 3 3 3 3 3", "4 3",    "10 3 2 3 2 3",
                                                 "18 4"};
  // The variants are folded onto 1 to 9 before the table is read: 13 becomes 3 and 35 becomes 5.
  if (ltp >= 11 && ltp <= 19) ltp -= 10;
  if (ltp >= 31 && ltp <= 39) ltp -= 30;
  if (ltp >= 1 && ltp <= 9) return kDash[ltp];
  // Line type 0 is solid like 1. A number outside the known ranges, such as 10 or 25, gets a dash
  // pattern of its own that the table doesn't use, so it stays visible as something else.
  return ltp == 0 ? std::string_view() : "8 3";
}

// Widths in px: the thinnest line for width 0, wider by half a pixel a step,
// at most 8.
double WidthPx(int32_t wid) { return wid <= 0 ? 1.0 : std::min(1.0 + 0.5 * wid, 8.0); }

// Near-white counts as white: the test asks for 0xF0 or more in each of the three channels.
// 0xF5F5F5 turns black, while 0xFFFF00, with one channel at zero, stays.
int32_t Printable(int32_t rgb) {
  rgb &= 0xFFFFFF;
  if ((rgb & 0xF0F0F0) == 0xF0F0F0) rgb = 0;  // white on white paper prints black
  return rgb;
}

// Indexed by the group number of the difference panel, which equals the sort key MakeScene gives
// each entity there. The colours are packed with red in the low byte, so they read backwards
// against the hex form.
constexpr int32_t kMarkColour[4] = {
    0x9a9a9a,  // kept: grey
    0x2827d6,  // dropped: red (#d62728)
    0x008ae0,  // changed: orange (#e08a00)
    0xd65f1f,  // added: blue (#1f5fd6)
};
// Same index as kMarkColour; the two tables must stay in step.
constexpr const char* kMarkClass[4] = {"kept", "dropped", "changed", "added"};

// Returns a reference into a static table because SvgPen keeps its address until the next element
// is opened. A kind outside 1 to 15 gets the empty name.
const std::string_view& KindClass(int32_t kind) {
  static constexpr std::string_view k[16] = {"",       "line",     "circle",   "arc",
                                             "text",   "point",    "mark",     "dim",
                                             "block",  "solid2",   "solid3",   "solid4",
                                             "solid-sc", "solid-se", "solid-so", "solid-sg"};
  return k[kind >= 1 && kind <= 15 ? kind : 0];
}
bool Composite(int32_t kind) { return kind == ekDim || kind == ekBlock; }

// --- the pen -------------------------------------------------------------------------

class SvgPen {
 public:
  // A markColour of zero or more replaces each entity's own colour; -1 leaves the palette in
  // charge.
  SvgPen(Out& out, const Scene& s, int panel, int32_t markColour)
      : out_(out), L_(s.layout), pal_(s.palette), s_(s), panel_(panel), mark_(markColour) {}

  // A composite kind gets no class here, since Next puts it on the group it writes around the
  // parts. For the others the class waits in cls_ until the first element takes it.
  void Begin(int32_t kind) { cls_ = Composite(kind) ? nullptr : &KindClass(kind); }

  // Writes nothing: the values wait for the shape calls that follow. A mark replaces the colour
  // only, so width and line type still show in the difference panel.
  void Stroke(int32_t code, int32_t wid, int32_t ltp) {
    colour_ = mark_ >= 0 ? mark_ : pal_.Colour(code);
    width_ = WidthPx(wid);
    dash_ = Dash(ltp);
  }
  // Sets the same colour_ that Stroke sets, so whichever of the two was called last decides. Width
  // and dash stay as they were.
  void Fill(SolidFill f) {
    colour_ = mark_ >= 0 ? mark_ : f.own ? Printable(f.rgb) : pal_.Colour(f.code);
  }

  void Seg(double x1, double y1, double x2, double y2) {
    Open("line");
    Attr(out_, "x1", X(x1));
    Attr(out_, "y1", Y(y1));
    Attr(out_, "x2", X(x2));
    Attr(out_, "y2", Y(y2));
    StrokeAttrs();
    out_ += "/>";
  }
  // Always solid and 1.5 px wider than a plain line of the same width, so that width 0 gives 2.5
  // px. The dash set by Stroke is left out on purpose of the attributes here.
  void Band(double x1, double y1, double x2, double y2, int32_t wid) {
    Open("line");
    Attr(out_, "x1", X(x1));
    Attr(out_, "y1", Y(y1));
    Attr(out_, "x2", X(x2));
    Attr(out_, "y2", Y(y2));
    ColourAttr(out_, "stroke", colour_);
    Attr(out_, "stroke-width", WidthPx(wid) + 1.5);
    out_ += "/>";
  }
  void Ellipse(double cx, double cy, double rx, double ry, double rot) {
    Shape(cx, cy, rx, ry, rot);
    StrokeAttrs();
    out_ += "/>";
  }
  // Moves to the point at t0 and draws to the one at t0 + sweep. The path has no fill of its own;
  // it inherits fill none from the group Next opens for the panel.
  void Arc(double cx, double cy, double rx, double ry, double rot, double t0, double sweep) {
    Open("path");
    out_ += " d=\"";
    double x, y;
    EllipsePoint(cx, cy, rx, ry, rot, t0, x, y);
    Move(x, y);
    ArcTo(cx, cy, rx, ry, rot, t0 + sweep, sweep);
    out_ += '"';
    StrokeAttrs();
    out_ += "/>";
  }
  void Sector(double cx, double cy, double rx, double ry, double rot, double t0, double sweep,
              double inner) {
    // A full turn needs its own path, because an SVG arc whose two ends coincide draws nothing.
    const bool full = std::fabs(sweep) >= 2 * std::numbers::pi;
    if (full && inner == 0) {
      Shape(cx, cy, rx, ry, rot);
      FillAttrs();
      out_ += "/>";
      return;
    }
    Open("path");
    out_ += " d=\"";
    double x, y;
    if (full) {
      // The ring: two whole ellipses, the inner one a hole.
      for (double k : {1.0, inner}) {
        // Each ellipse is made of two half turns, 0 to pi and pi to 2 pi, so that no arc ends
        // where it starts. inner is a ratio of the radii: with 0.5 and a radius of 10 the hole has
        // radius 5. The even-odd rule below then leaves it open.
        EllipsePoint(cx, cy, rx * k, ry * k, rot, 0, x, y);
        Move(x, y);
        ArcTo(cx, cy, rx * k, ry * k, rot, std::numbers::pi, std::numbers::pi);
        ArcTo(cx, cy, rx * k, ry * k, rot, 2 * std::numbers::pi, std::numbers::pi);
        out_ += 'Z';
      }
      out_ += "\" fill-rule=\"evenodd\"";
    } else {
      EllipsePoint(cx, cy, rx, ry, rot, t0, x, y);
      // Without an inner radius this is a pie: centre, start of the arc, the arc, and Z back to
      // the centre.
      if (inner == 0) {
        Move(cx, cy);
        Line(x, y);
        ArcTo(cx, cy, rx, ry, rot, t0 + sweep, sweep);
      } else {
        // A piece of a ring: along the outer arc, straight in to the inner ellipse at the same end
        // angle, then back to t0 with the sweep negated. Z closes the remaining straight side.
        Move(x, y);
        ArcTo(cx, cy, rx, ry, rot, t0 + sweep, sweep);
        EllipsePoint(cx, cy, rx * inner, ry * inner, rot, t0 + sweep, x, y);
        Line(x, y);
        ArcTo(cx, cy, rx * inner, ry * inner, rot, t0, -sweep);
      }
      out_ += "Z\"";
    }
    FillAttrs();
    out_ += "/>";
  }
  void Poly(const double* xy, int n) {
    Open("polygon");
    out_ += " points=\"";
    for (int i = 0; i < n; ++i) {
      if (i) out_ += ' ';
      Num(out_, X(xy[2 * i]));
      out_ += ',';
      Num(out_, Y(xy[2 * i + 1]));
    }
    out_ += '"';
    FillAttrs();
    out_ += "/>";
  }
  void Dot(double x, double y) {
    Open("circle");
    Attr(out_, "cx", X(x));
    Attr(out_, "cy", Y(y));
    out_ += " r=\"1.5\"";
    FillAttrs();
    out_ += "/>";
  }
  void Cross(double x, double y, double half, double rot) {
    // The arms scale with the drawing but never fall below 3 px, so a cross stays visible at a
    // small scale.
    const double h = std::max(half * L_.scale, 3.0);
    const double dx = h * std::cos(rot), dy = -h * std::sin(rot);
    const double px = X(x), py = Y(y);
    Open("path");
    out_ += " d=\"M";
    Pair(px - dx, py - dy);
    out_ += 'L';
    Pair(px + dx, py + dy);
    out_ += 'M';
    // The second arm is the first turned by a right angle: (dx, dy) becomes (dy, -dx). With rot 0
    // the first is horizontal and this one vertical.
    Pair(px + dy, py - dx);
    out_ += 'L';
    Pair(px - dy, py + dx);
    out_ += '"';
    StrokeAttrs();
    out_ += "/>";
  }
  void Text(double x, double y, double rot, double height, double length,
            const TJwwEntText& t) {
    // Written without Open because the class attribute may hold two names, the kind and the font,
    // as in "text f3". Either may be missing, and with neither the attribute is left out.
    out_ += "<text";
    // The number found here names the .f rule that Next writes into the style sheet. An empty font
    // name is never in the index, so such a text uses the font list of the root element.
    const auto font = s_.fontIndex.find(t.fo);
    if (cls_ || font != s_.fontIndex.end()) {
      out_ += " class=\"";
      if (cls_) out_ += *cls_;
      if (font != s_.fontIndex.end()) {
        if (cls_) out_ += ' ';
        out_ += 'f';
        char buf[12];
        out_.append(buf, std::to_chars(buf, buf + sizeof buf, font->second).ptr);
      }
      out_ += '"';
    }
    // Cleared as Open does it, so that only the first element of an entity carries the class.
    cls_ = nullptr;
    const double px = X(x), py = Y(y);
    Attr(out_, "x", px);
    Attr(out_, "y", py);
    Attr(out_, "font-size", std::max(height, 0.0) * L_.scale);
    // Makes the viewer stretch or squeeze the glyphs to the length on the sheet, whichever font it
    // finds. An empty text or a length of zero or less has nothing to fit and goes without.
    if (length > 0 && !t.st.empty()) {
      Attr(out_, "textLength", length * L_.scale);
      out_ += " lengthAdjust=\"spacingAndGlyphs\"";
    }
    if (rot != 0) Rotate(rot, px, py);
    FillAttrs();
    out_ += '>';
    Xml(out_, t.st);
    out_ += "</text>";
  }
  // A block is shown as a small dashed square centred on its point with the name beside it. The
  // sizes are in px and don't follow the scale.
  void Block(double x, double y, const std::u16string& name) {
    const double px = X(x), py = Y(y);
    Open("rect");
    Attr(out_, "x", px - 4);
    Attr(out_, "y", py - 4);
    out_ += " width=\"8\" height=\"8\"";
    // Overrides the dash that Stroke set. It stays in the pen, which does no harm to other
    // entities because Next makes a new pen for each.
    dash_ = "2 2";
    StrokeAttrs();
    out_ += "/><text";
    Attr(out_, "x", px + 6);
    Attr(out_, "y", py + 4);
    out_ += " font-size=\"10\"";
    FillAttrs();
    out_ += '>';
    Xml(out_, name);
    out_ += "</text>";
  }

 private:
  // Only x depends on the panel, since the panels stand side by side; y is the same in all of
  // them.
  double X(double x) const { return L_.Px(panel_, x); }
  double Y(double y) const { return L_.Py(y); }
  template <size_t N>
  void Open(const char (&tag)[N]) {
    // One byte for the bracket, N - 1 for the tag and 8 for the start of the class attribute make
    // N + 8.
    char* p = out_.Room(N + 8);
    *p++ = '<';
    std::memcpy(p, tag, N - 1);
    p += N - 1;
    if (cls_) {
      std::memcpy(p, " class=\"", 8);
      p += 8;
      // Must come before the appends below: they start at the committed length, and may move the
      // buffer and leave p dangling.
      out_.Commit(p);
      out_ += *cls_;
      out_ += '"';
      cls_ = nullptr;
      return;
    }
    out_.Commit(p);
  }
  void Pair(double x, double y) {
    Num(out_, x);
    out_ += ' ';
    Num(out_, y);
  }
  void Move(double x, double y) {
    out_ += 'M';
    Pair(X(x), Y(y));
  }
  void Line(double x, double y) {
    out_ += 'L';
    Pair(X(x), Y(y));
  }
  // An arc of the ellipse to the point at angle t, sweeping sweep.
  void ArcTo(double cx, double cy, double rx, double ry, double rot, double t, double sweep) {
    double x, y;
    EllipsePoint(cx, cy, rx, ry, rot, t, x, y);
    out_ += 'A';
    Pair(rx * L_.scale, ry * L_.scale);
    out_ += ' ';
    // SVG takes degrees and, with y pointing down, turns clockwise for positive angles, hence the
    // sign.
    Num(out_, -rot / kDeg);
    // The sheet's y points up: an anticlockwise sweep is the negative one here.
    out_ += std::fabs(sweep) > std::numbers::pi ? " 1 " : " 0 ";
    // The two flags are large arc, then direction. A sweep of +3 pi / 2 writes 1 0. At exactly
    // half a turn the large flag is 0, which is enough, as both halves are the same size and the
    // direction picks one.
    out_ += sweep > 0 ? "0 " : "1 ";
    Pair(X(x), Y(y));
  }
  // The turn is about the given point in px, so the anchor of the text or the centre of the
  // ellipse stays where it is.
  void Rotate(double rot, double px, double py) {
    out_ += " transform=\"rotate(";
    Num(out_, -rot / kDeg);
    out_ += ' ';
    Pair(px, py);
    out_ += ")\"";
  }
  // Leaves the element open: the caller adds its stroke or fill and closes it. With equal radii
  // the rotation can't be seen and is dropped.
  void Shape(double cx, double cy, double rx, double ry, double rot) {
    const double px = X(cx), py = Y(cy);
    if (rx == ry) {
      Open("circle");
      Attr(out_, "cx", px);
      Attr(out_, "cy", py);
      Attr(out_, "r", rx * L_.scale);
      return;
    }
    Open("ellipse");
    Attr(out_, "cx", px);
    Attr(out_, "cy", py);
    Attr(out_, "rx", rx * L_.scale);
    Attr(out_, "ry", ry * L_.scale);
    if (rot != 0) Rotate(rot, px, py);
  }
  void StrokeAttrs() {
    ColourAttr(out_, "stroke", colour_);
    // A width of 1 is the SVG default and an empty dash means solid, so the commonest lines need
    // neither attribute.
    if (width_ != 1) Attr(out_, "stroke-width", width_);
    if (!dash_.empty()) {
      out_ += " stroke-dasharray=\"";
      out_ += dash_;
      out_ += '"';
    }
  }
  void FillAttrs() { ColourAttr(out_, "fill", colour_); }

  Out& out_;
  const Layout& L_;
  const Palette& pal_;
  const Scene& s_;
  int panel_;
  int32_t mark_;
  const std::string_view* cls_ = nullptr;  // the kind's class, for the next element
  int32_t colour_ = 0;
  double width_ = 1;
  std::string_view dash_;
};

// Tested only between entities and between stages, so a piece may run somewhat past this size.
constexpr size_t kPiece = size_t(1) << 20;
// How many entities ahead the writer fetches what it will draw.
constexpr size_t kAhead = 16;

}  // namespace

// --- the writer ----------------------------------------------------------------------

SvgWriter::SvgWriter(const Scene& scene) : s_(scene) {}

// Each call resumes at stage_: 0 is the header, then three stages a panel (open, entities, close),
// then the legend and the closing tag. Three panels make the legend stage 10, one panel makes it
// 4. The view returned points into buf_, which the next call overwrites. An empty view means the
// end.
std::string_view SvgWriter::Next() {
  len_ = 0;
  // buf_ keeps its length from piece to piece while len_ starts at zero, so later pieces rarely
  // have to grow it.
  Out out(buf_, len_);
  const Layout& L = s_.layout;
  const int panels = L.panels;
  const int legendStage = 1 + 3 * panels;
  static const char* const kCaption[3][3] = {
      {"selection", "選択（CAD から渡された図形）", "Selection as handed over"},
      {"after", "回答を適用した後", "After the answer"},
      {"difference", "差分", "Difference"}};

  while (out.size() < kPiece && stage_ <= legendStage + 1) {
    if (stage_ == 0) {
      out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"";
      Attr(out, "width", std::ceil(L.width));
      Attr(out, "height", std::ceil(L.height));
      out += " viewBox=\"0 0 ";
      Num(out, std::ceil(L.width));
      out += ' ';
      Num(out, std::ceil(L.height));
      out += "\" font-family=\"";
      XmlUtf8(out, kFonts);
      out += "\" xml:space=\"preserve\">\n<style>.solid2{stroke-linecap:butt}";
      // The position in fonts is the number CollectFonts stored in fontIndex, so the rule .f3
      // matches the texts that write f3.
      for (size_t i = 0; i < s_.fonts.size(); ++i) {
        out += ".f";
        out += std::to_string(i);
        out += "{font-family:'";
        // The name as a CSS string, then as XML.
        std::u16string css;
        for (char16_t c : FontName(s_.fonts[i])) {
          // Without the backslash an apostrophe in a font name would end the quoted CSS string.
          if (c == u'\\' || c == u'\'') css += u'\\';
          css += c;
        }
        Xml(out, css);
        out += "',";
        XmlUtf8(out, kFonts);
        out += '}';
      }
      out += "</style>\n<rect class=\"paper\" width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
      ++stage_;
      continue;
    }
    if (stage_ < legendStage) {
      // Stage 5, for example, gives p = 1 and step = 1: the entities of the second panel.
      const int p = (stage_ - 1) / 3, step = (stage_ - 1) % 3;
      if (step == 0) {
        const double left = p * L.panelW;
        out += "<g class=\"panel\" id=\"";
        out += kCaption[p][0];
        out += "\">\n<text class=\"caption\"";
        Attr(out, "x", left + Layout::kMargin);
        out += " y=\"20\" font-size=\"15\" fill=\"#222222\">";
        out += kCaption[p][1];
        out += "</text>\n<text class=\"caption\"";
        Attr(out, "x", left + Layout::kMargin);
        out += " y=\"37\" font-size=\"12\" fill=\"#555555\">";
        out += kCaption[p][2];
        out += "</text>\n<rect class=\"frame\"";
        Attr(out, "x", left + 4);
        Attr(out, "y", Layout::kCaptionH);
        Attr(out, "width", L.panelW - 8);
        Attr(out, "height", L.panelH - Layout::kCaptionH);
        out += " fill=\"none\" stroke=\"#cccccc\"/>\n<g fill=\"none\" stroke-linecap=\"round\">\n";
        // Both are members because a panel may be spread over several calls. A group_ of -1 means
        // that no layer or mark group is open.
        pos_ = 0;
        group_ = -1;
        ++stage_;
        continue;
      }
      if (step == 1) {
        const std::vector<uint32_t>& order = s_.order[p];
        const size_t nb = s_.before.size();
        auto ref = [&](uint32_t k) -> const EntRef& {
          // In the difference panel k counts through before and then after, as MakeScene numbered
          // them: with nb = 5, k = 7 is after[2].
          return p == 0 ? s_.before[k] : p == 1 ? s_.after[k] : k < nb ? s_.before[k] : s_.after[k - nb];
        };
        // When the piece is full the loop stops with the current group still open; the next call
        // goes on from pos_ and group_.
        while (pos_ < order.size() && out.size() < kPiece) {
          // Layer by layer, the entities lie all over their arrays: their
          // references and then the entities are fetched ahead.
          if (pos_ + 2 * kAhead < order.size()) __builtin_prefetch(&ref(order[pos_ + 2 * kAhead]));
          // Finding the entity means reading its reference, which the line above fetched sixteen
          // entities earlier. That is why the references run twice as far ahead.
          if (pos_ + kAhead < order.size()) __builtin_prefetch(&AttrOf(ref(order[pos_ + kAhead])));
          const uint32_t k = order[pos_++];
          const EntRef& r = ref(k);
          int group;
          int32_t mark = -1;
          if (p < 2) {
            group = static_cast<int>(LayerOf(r));
          } else {
            // A before entity in this panel can only be a dropped one, since MakeScene let no
            // other into the order.
            group = k < nb ? 1 : s_.diff.after[k - nb] == Mark::Kept ? 0
                               : s_.diff.after[k - nb] == Mark::Changed ? 2 : 3;
            mark = kMarkColour[group];
          }
          // The order is sorted by this same group number, so one comparison with the previous
          // entity is enough to give each group a single element.
          if (group != group_) {
            if (group_ >= 0) out += "</g>\n";
            group_ = group;
            if (p < 2) {
              out += "<g class=\"layer\"";
              // Keys 0 to 255 hold group and layer, sixteen layers a group: 37 is group 2, layer
              // 5. Key 256 gets a group without these attributes.
              if (group < 256) {
                const int g = group / 16, l = group % 16;
                out += " data-lgrp=\"";
                out += std::to_string(g);
                out += "\" data-lay=\"";
                out += std::to_string(l);
                out += '"';
                const TJGdata& names = *s_.in.selection;
                if (!names.LayName[static_cast<size_t>(group)].empty()) {
                  out += " data-name=\"";
                  Xml(out, names.LayName[static_cast<size_t>(group)]);
                  out += '"';
                }
              }
              out += ">\n";
            } else {
              out += "<g class=\"";
              out += kMarkClass[group];
              // The kept entities are faded so that the marked ones, drawn after them, stand out.
              out += group == 0 ? "\" opacity=\"0.45\">\n" : "\">\n";
            }
          }
          SvgPen pen(out, s_, p, mark);
          pen.Begin(r.kind);
          if (Composite(r.kind)) {
            out += "<g class=\"";
            out += KindClass(r.kind);
            out += "\">";
          }
          Trace(r, pen);
          if (Composite(r.kind)) out += "</g>";
          out += '\n';
        }
        // With an empty order no group was opened, and group_ is still -1, so no closing tag is
        // written.
        if (pos_ >= order.size()) {
          if (group_ >= 0) out += "</g>\n";
          group_ = -1;
          ++stage_;
        }
        continue;
      }
      // Closes the group holding the stroke defaults and then the panel itself.
      out += "</g>\n</g>\n";
      ++stage_;
      continue;
    }
    if (stage_ == legendStage) {
      out += "<g class=\"legend\" font-size=\"13\" fill=\"#222222\">\n";
      // Baseline of the first line. After the loop y stands one row below the last line, where the
      // colour key goes; MakeScene counts that extra row in the height.
      double y = L.panelH + Layout::kLineH;
      for (const std::string& line : LegendLines(s_)) {
        out += "<text";
        Attr(out, "x", Layout::kMargin);
        Attr(out, "y", y);
        out += '>';
        XmlUtf8(out, line);
        out += "</text>\n";
        y += Layout::kLineH;
      }
      if (s_.in.answer) {
        // The key of the difference panel's colours.
        static const char* const kKey[4] = {"そのまま kept", "削除 dropped", "変更 changed",
                                            "追加 added"};
        double x = Layout::kMargin;
        // These are mark numbers, not positions: they pick colour and label, while x alone sets
        // the place. Dropped comes last.
        for (int m : {0, 2, 3, 1}) {
          out += "<rect class=\"key\"";
          Attr(out, "x", x);
          Attr(out, "y", y - 11);
          out += " width=\"12\" height=\"12\" fill=\"";
          Hex(out, kMarkColour[m]);
          out += "\"/><text";
          Attr(out, "x", x + 17);
          Attr(out, "y", y);
          out += '>';
          out += kKey[m];
          out += "</text>\n";
          x += 150;
        }
      }
      out += "</g>\n";
      ++stage_;
      continue;
    }
    out += "</svg>\n";
    // Takes stage_ past the loop's limit, so the next call returns an empty piece.
    ++stage_;
  }
  return std::string_view(buf_.data(), out.size());
}

// Each piece is copied before Next is called again, because that call reuses the buffer behind it.
std::string DrawSvg(const Scene& scene) {
  SvgWriter w(scene);
  std::string out;
  for (std::string_view piece = w.Next(); !piece.empty(); piece = w.Next()) out += piece;
  return out;
}

}  // namespace m428_view
