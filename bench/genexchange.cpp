// genexchange: writes a large exchange file with the mix of a real drawing,
// for measuring the reader.
//
//   genexchange --seed N --count N [--mix MIX] [--utf8] -o FILE
//
// The same seed, count and mix always give the same bytes. The file opens
// with the header records a host sends (drawing name, scales, sheet, text
// types, area, colour table, layer tables with names, indicated points and
// the current attributes), then holds --count entities (1,000 to
// 10,000,000), with attribute records every few dozen entities. Texts are
// Japanese; the file is in CP932 with CR LF, or UTF-8 with its mark when
// --utf8 is given. The mixes:
//   mix         (the default) a drawing: mostly lines, some in curve runs,
//               with circles, arcs, texts, dimensions, points, marks, solids
//               of every kind and blocks; only codes the host takes
//   lines       95 % lines, the rest as in mix
//   texts       85 % texts, about 30 % of the file's bytes beyond ASCII
//   shorttexts  texts of a few characters, and 5 % lines (2,000,000 make
//               about 44 MB)
//   dims        short dimensions, and 5 % lines (1,500,000 make about 42 MB)
//   hostile     mix with arc solids of codes the host does not take, which
//               the writers drop
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"
#include "util/MyFunc.h"

namespace {

// splitmix64: small, fast and the same on every platform.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t Next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 <= result < n
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
  int32_t Range(int32_t lo, int32_t hi) {  // lo..hi inclusive
    return lo + static_cast<int32_t>(Below(static_cast<uint32_t>(hi - lo + 1)));
  }
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  double Real(double lo, double hi) { return lo + (hi - lo) * Unit(); }
  bool Chance(uint32_t percent) { return Below(100) < percent; }

 private:
  uint64_t s_;
};

// Words for texts and names, encoded once into the file's encoding.
const char16_t* const kWords[] = {
    u"居間",     u"食堂",     u"台所",       u"寝室",     u"和室",       u"洋室",
    u"浴室",     u"洗面所",   u"便所",       u"玄関",     u"廊下",       u"納戸",
    u"階段",     u"物入",     u"押入",       u"床の間",   u"縁側",       u"車庫",
    u"倉庫",     u"事務所",   u"会議室",     u"応接室",   u"機械室",     u"屋上",
    u"バルコニー", u"ホール",   u"エントランス", u"テラス",   u"ウォークイン", u"クローゼット",
    u"通り芯",   u"外壁",     u"間仕切",     u"開口",     u"窓",         u"扉",
    u"構造用合板", u"石膏ボード", u"フローリング", u"タイル貼", u"コンクリート", u"鉄骨",
    u"ｶﾀｶﾅ",     u"①",        u"㎡",         u"畳",       u"ＬＤＫ",     u"ＷＩＣ",
};
constexpr size_t kWordN = sizeof kWords / sizeof kWords[0];

const char16_t* const kLayerGroupNames[] = {u"平面図", u"立面図", u"断面図", u"配置図",
                                            u"詳細図", u"設備図", u"構造図", u"外構図"};
const char16_t* const kLayerNames[] = {u"通り芯", u"壁",   u"建具", u"寸法",
                                       u"文字",   u"家具", u"設備", u"補助線"};
const char16_t* const kFonts[] = {u"ＭＳ ゴシック", u"ＭＳ 明朝", u"ＭＳ Ｐゴシック"};

enum class Mix { Drawing, Lines, Texts, ShortTexts, Dims, Hostile };

class Generator {
 public:
  Generator(uint64_t seed, bool utf8, Mix mix) : rng_(seed), utf8_(utf8), mix_(mix) {
    for (const char16_t* w : kWords) words_.push_back(Encode(w));
  }

  // Writes the whole file through out; false when writing failed.
  bool Run(int64_t count, std::ofstream& out) {
    out_ = &out;
    if (utf8_) buf_ += "\xEF\xBB\xBF";
    Header();
    int64_t made = 0;
    int64_t nextAttr = rng_.Range(10, 60);
    while (made < count) {
      if (made >= nextAttr) {
        Attributes();
        nextAttr = made + rng_.Range(10, 60);
      }
      made += Entity(count - made);
      if (buf_.size() >= (1u << 20) && !Flush()) return false;
    }
    return Flush();
  }

 private:
  std::string Encode(std::u16string_view s) const {
    if (utf8_) return U16ToUtf8(s);
    std::string b = EncodeLines({std::u16string(s)}, 1, SaveEncoding::Ansi);
    b.resize(b.size() - 2);  // CR LF
    return b;
  }

  bool Flush() {
    out_->write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
    buf_.clear();
    return static_cast<bool>(*out_);
  }

  void End() { buf_ += "\r\n"; }
  void Key(std::string_view k) { buf_ += k; }
  void Int(int64_t v) {
    char b[24];
    buf_.append(b, std::to_chars(b, b + sizeof b, v).ptr);
  }
  void Num(double v) {
    char b[40];
    buf_.append(b, std::to_chars(b, b + sizeof b, v, std::chars_format::general, 15).ptr);
  }
  void SpNum(double v) {
    buf_ += ' ';
    Num(v);
  }
  void Hex(int32_t v) { buf_ += "0123456789ABCDEF"[v & 15]; }

  // A coordinate of an A1 sheet at 1:100, as a host writes it: mostly whole
  // millimetres or tenths, some to full precision.
  double Coord(double lo, double hi) {
    const double v = rng_.Real(lo, hi);
    switch (rng_.Below(4)) {
      case 0:
      case 1:
        return static_cast<double>(static_cast<int64_t>(v));
      case 2:
        return static_cast<double>(static_cast<int64_t>(v * 10)) / 10;
      default:
        return v;
    }
  }
  double X() { return Coord(-2000, 86000); }
  double Y() { return Coord(-2000, 61000); }

  void Header() {
    Key("file=C:\\");
    buf_ += Encode(u"設計\\図面\\平面図 ");
    Int(static_cast<int64_t>(rng_.Below(1000)));
    End();
    Key("hk 0");
    End();
    Key("hs");
    for (int g = 0; g < 16; ++g) SpNum(g < 8 ? (g % 2 ? 50 : 100) : 1);
    End();
    Key("hzs 841 594");
    End();
    const double sizes[] = {2, 2.5, 3, 3.5, 4, 5, 6, 7, 8, 10};
    for (const char* k : {"hcw", "hch"}) {
      Key(k);
      for (double s : sizes) SpNum(s);
      End();
    }
    Key("hcd 0 0 0.5 0.5 0.5 1 1 1 1 1");
    End();
    Key("hcc 1 1 2 2 3 3 4 4 5 5");
    End();
    Key("hn 0 0 84100 59400");
    End();
    Key("hrgb");
    for (int k = 0; k < 256; ++k) {
      buf_ += ' ';
      Int(static_cast<int64_t>(rng_.Next() & 0xFFFFFF));
    }
    End();
    // The current attributes come first, then the layer tables.
    Key("lg0 2");
    End();
    Key("ly0 2");
    End();
    Key("lc2");
    End();
    Key("lt1");
    End();
    Key("lw0");
    End();
    Key("cn3");
    End();
    Key("cn\"$");
    buf_ += Encode(kFonts[0]);
    End();
    Key("cc0");
    End();
    Key("pn1");
    End();
    for (int g = 0; g < 8; ++g) {
      Key("lg");
      Hex(g);
      Key(g == 0 ? " 2" : " 1");
      End();
      Key("lgn");
      buf_ += Encode(kLayerGroupNames[g]);
      End();
      for (int l = 0; l < 8; ++l) {
        Key("ly");
        Hex(l);
        buf_ += ' ';
        Int(rng_.Range(0, 2));
        End();
        Key("lyn");
        buf_ += Encode(kLayerNames[l]);
        End();
      }
    }
    for (int k = 1; k <= 4; ++k) {
      Key("hp");
      Int(k);
      Key(k % 2 ? "" : "ln");
      SpNum(X());
      SpNum(Y());
      End();
    }
  }

  // A few attribute records, as between groups of entities.
  void Attributes() {
    if (rng_.Chance(40)) {
      Key("lg");
      Hex(rng_.Range(0, 15));
      End();
    }
    Key("ly");
    Hex(rng_.Range(0, 15));
    End();
    Key("lc");
    Int(rng_.Range(1, 9));
    End();
    if (rng_.Chance(50)) {
      Key("lt");
      Int(rng_.Range(1, 9));
      End();
    }
    if (rng_.Chance(30)) {
      Key("lw");
      Int(rng_.Range(0, 3));
      End();
    }
    if (rng_.Chance(30)) {
      if (rng_.Chance(80)) {
        Key("cn");
        Int(rng_.Range(1, 10));
      } else {
        Key("cn0");
        const double s = rng_.Range(2, 10) / 2.0;
        SpNum(s);
        SpNum(s);
        SpNum(rng_.Chance(50) ? 0 : 0.5);
        buf_ += ' ';
        Int(rng_.Range(1, 9));
      }
      End();
    }
    if (rng_.Chance(10)) {
      Key("cc");
      Int(rng_.Range(0, 8));
      End();
    }
    if (rng_.Chance(5)) {
      Key("cn\"$");
      buf_ += Encode(kFonts[rng_.Below(3)]);
      End();
    }
    if (rng_.Chance(10)) {
      Key("pn");
      Int(rng_.Range(1, 9));
      End();
    }
  }

  void BareLine() {
    // Most lines of a drawing are horizontal or vertical.
    const double x = X(), y = Y(), len = Coord(100, 15000);
    Num(x);
    SpNum(y);
    switch (rng_.Below(4)) {
      case 0:
      case 1:
        SpNum(x + len);
        SpNum(y);
        break;
      case 2:
        SpNum(x);
        SpNum(y + len);
        break;
      default:
        SpNum(X());
        SpNum(Y());
        break;
    }
    End();
  }

  void TextBody() {
    const int n = rng_.Range(1, 3);
    for (int k = 0; k < n; ++k) {
      if (k) buf_ += rng_.Chance(50) ? " " : "";
      buf_ += words_[rng_.Below(static_cast<uint32_t>(kWordN))];
    }
    if (rng_.Chance(20)) {
      buf_ += ' ';
      Num(rng_.Range(1, 40) / 2.0);
      buf_ += rng_.Chance(50) ? "\"=" : "m";
    }
  }

  // A text of a text-heavy drawing: a few words, most of its bytes beyond
  // ASCII.
  void LongTextBody() {
    const int n = rng_.Range(3, 6);
    for (int k = 0; k < n; ++k) {
      if (k) buf_ += ' ';
      buf_ += words_[rng_.Below(static_cast<uint32_t>(kWordN))];
    }
  }

  // A short text: one or two characters, or a number of a few digits, at a
  // point of a small sheet.
  void ShortText() {
    Key("ch ");
    Int(rng_.Range(0, 9999));
    buf_ += ' ';
    Int(rng_.Range(0, 9999));
    Key(" 1 0 \"");
    if (rng_.Chance(50)) {
      static const char16_t* const kShort[] = {u"壁", u"窓", u"扉", u"柱", u"A", u"B", u"1F", u"2F"};
      buf_ += Encode(kShort[rng_.Below(8)]);
    } else {
      Int(rng_.Range(1, 999));
    }
    End();
  }

  // A short dimension: "msg", its line, its text (the length, or nothing:
  // the writer then gives the length).
  void ShortDim() {
    const int x = rng_.Range(0, 9), y = rng_.Range(0, 9), len = rng_.Range(1, 9);
    Key("msg");
    End();
    Int(x);
    buf_ += ' ';
    Int(y);
    buf_ += ' ';
    Int(x + len);
    buf_ += ' ';
    Int(y);
    End();
    Key("cs ");
    Int(x + len / 2);
    buf_ += ' ';
    Int(y + 1);
    Key(" 1 0 \"");
    if (rng_.Chance(50)) Int(len);
    End();
  }

  // Writes one entity (or a curve run of several lines); returns how many
  // entities were written, at most room.
  int64_t Entity(int64_t room) {
    if (rng_.Chance(1)) {
      Key(rng_.Chance(50) ? "z1" : "z3");
      End();
    }
    if (rng_.Chance(1)) {
      Key("hhp");
      Int(rng_.Range(1, 4));
      End();
    }
    uint32_t r = rng_.Below(1000);
    switch (mix_) {
      case Mix::Drawing:
      case Mix::Hostile:
        break;
      case Mix::Lines:  // 95 % single lines, the rest of the drawing's other kinds
        r = rng_.Chance(95) ? 0 : 680 + rng_.Below(320);
        break;
      case Mix::Texts:  // about 85 % texts, the rest as in the drawing
        r = rng_.Chance(84) ? 780 : rng_.Below(1000);
        break;
      case Mix::ShortTexts:  // and 5 % lines, for the converter to convert
        if (rng_.Chance(95)) {
          ShortText();
          return 1;
        }
        r = 0;
        break;
      case Mix::Dims:  // and 5 % lines
        if (rng_.Chance(95)) {
          ShortDim();
          return 1;
        }
        r = 0;
        break;
    }
    if (r < 620) {  // line
      BareLine();
      return 1;
    }
    if (r < 680) {  // curve run
      const int64_t k = std::min<int64_t>(rng_.Range(3, 12), room);
      Key("pl");
      End();
      double x = X(), y = Y();
      for (int64_t i = 0; i < k; ++i) {
        const double nx = x + Coord(-800, 800), ny = y + Coord(-800, 800);
        Num(x);
        SpNum(y);
        SpNum(nx);
        SpNum(ny);
        End();
        x = nx;
        y = ny;
      }
      Key("#");
      End();
      return k;
    }
    if (r < 730) {  // circle
      Key("ci");
      SpNum(X());
      SpNum(Y());
      SpNum(Coord(10, 2000));
      End();
      return 1;
    }
    if (r < 780) {  // arc
      Key("ci");
      SpNum(X());
      SpNum(Y());
      SpNum(Coord(10, 2000));
      SpNum(rng_.Range(0, 359));
      SpNum(rng_.Range(0, 359));
      SpNum(rng_.Chance(80) ? 1 : 0.5);
      SpNum(rng_.Chance(80) ? 0 : rng_.Range(0, 179));
      End();
      return 1;
    }
    if (r < 850) {  // text
      static const char* const kKeys[] = {"ch", "ch", "ch", "ch", "cv", "cs", "cr",
                                          "co", "cp", "ct", "ck", "cz", "c2"};
      Key(kKeys[rng_.Below(13)]);
      SpNum(X());
      SpNum(Y());
      if (rng_.Chance(80)) {
        Key(" 1 0");
      } else {
        Key(" 0 1");
      }
      Key(" \"");
      if (mix_ == Mix::Texts) {
        LongTextBody();
      } else {
        TextBody();
      }
      End();
      return 1;
    }
    if (r < 880) {  // dimension
      const double x = X(), y = Y(), len = Coord(100, 12000);
      Key("msg");
      End();
      Num(x);
      SpNum(y);
      SpNum(x + len);
      SpNum(y);
      End();
      Key("cs");
      SpNum(x + len / 2);
      SpNum(y + 100);
      Key(" 1 0 \"");
      Num(len);
      End();
      return 1;
    }
    if (r < 900) {  // point
      Key("pt");
      SpNum(X());
      SpNum(Y());
      End();
      return 1;
    }
    if (r < 910) {  // mark
      Key("pt");
      SpNum(X());
      SpNum(Y());
      SpNum(1);
      SpNum(rng_.Range(0, 359));
      buf_ += ' ';
      Int(rng_.Range(1, 9));
      End();
      return 1;
    }
    if (r < 915) {  // block
      Key("BL");
      SpNum(X());
      SpNum(Y());
      buf_ += ' ';
      buf_ += words_[rng_.Below(static_cast<uint32_t>(kWordN))];
      End();
      return 1;
    }
    // Solids, some in their own colour.
    if (rng_.Chance(30)) {
      Key("lc10 ");
      Int(static_cast<int64_t>(rng_.Next() & 0xFFFFFF));
      End();
    }
    const double x = X(), y = Y(), w = Coord(50, 3000), h = Coord(50, 3000);
    const uint32_t s = rng_.Below(100);
    if (s < 40) {  // two points (line-shaped)
      Key("sl");
      SpNum(x);
      SpNum(y);
      SpNum(x + w);
      SpNum(y + h);
    } else if (s < 60) {  // three points, some with two alike
      Key("sl");
      SpNum(x);
      SpNum(y);
      SpNum(x + w);
      SpNum(y);
      if (rng_.Chance(20)) {
        SpNum(x + w);
        SpNum(y);
      } else {
        SpNum(x + w);
        SpNum(y + h);
      }
    } else if (s < 85) {  // four points, some with two alike
      Key("sl");
      SpNum(x);
      SpNum(y);
      SpNum(x + w);
      SpNum(y);
      SpNum(x + w);
      SpNum(y + h);
      if (rng_.Chance(20)) {
        SpNum(x + w);
        SpNum(y + h);
      } else {
        SpNum(x);
        SpNum(y + h);
      }
    } else {  // arc and ring solids
      static const char* const kCurved[] = {"sc", "se", "so", "sg"};
      const uint32_t c = rng_.Below(4);
      Key(kCurved[c]);
      SpNum(x);
      SpNum(y);
      SpNum(w);
      SpNum(rng_.Chance(80) ? 1 : 0.5);
      SpNum(0);
      SpNum(0);
      SpNum(rng_.Chance(50) ? 3.14159265358979 : 6.28318530717959);
      if (c < 2) {
        buf_ += ' ';
        if (mix_ == Mix::Hostile) {
          Int(rng_.Range(0, 1));  // 1 is no code the host takes: dropped
        } else {
          static const int kCodeC[] = {0, 0, 0, 5, 100, -1};  // "sc"
          static const int kCodeE[] = {0, 0, 100};             // "se"
          Int(c == 0 ? kCodeC[rng_.Below(6)] : kCodeE[rng_.Below(3)]);
        }
      } else {
        SpNum(w / 2);
      }
    }
    End();
    return 1;
  }

  Rng rng_;
  bool utf8_;
  Mix mix_;
  std::vector<std::string> words_;
  std::string buf_;
  std::ofstream* out_ = nullptr;
};

int Usage(const char* msg) {
  if (msg) std::cerr << "genexchange: " << msg << "\n";
  std::cerr << "usage: genexchange --seed N --count N [--mix MIX] [--utf8] -o FILE\n"
               "  --count: number of entities, 1000 to 10000000\n"
               "  --mix: mix (the default), lines, texts, shorttexts, dims or hostile\n";
  return 2;
}

bool ParseU64(const char* s, uint64_t& v) {
  const char* end = s + std::strlen(s);
  const auto r = std::from_chars(s, end, v);
  return r.ec == std::errc() && r.ptr == end && end != s;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t seed = 0, count = 0;
  bool haveSeed = false, haveCount = false, utf8 = false;
  Mix mix = Mix::Drawing;
  const char* outPath = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--seed" && hasValue) {
      if (!ParseU64(argv[++i], seed)) return Usage("--seed needs a whole number");
      haveSeed = true;
    } else if (a == "--count" && hasValue) {
      if (!ParseU64(argv[++i], count)) return Usage("--count needs a whole number");
      haveCount = true;
    } else if (a == "--mix" && hasValue) {
      const std::string_view m = argv[++i];
      static const struct {
        std::string_view name;
        Mix mix;
      } kMixes[] = {{"mix", Mix::Drawing},       {"lines", Mix::Lines},
                    {"texts", Mix::Texts},       {"shorttexts", Mix::ShortTexts},
                    {"dims", Mix::Dims},         {"hostile", Mix::Hostile}};
      bool known = false;
      for (const auto& k : kMixes) {
        if (k.name == m) {
          mix = k.mix;
          known = true;
        }
      }
      if (!known) return Usage(("unknown mix: " + std::string(m)).c_str());
    } else if (a == "--utf8") {
      utf8 = true;
    } else if (a == "-o" && hasValue) {
      outPath = argv[++i];
    } else if (a == "--help" || a == "-h") {
      Usage(nullptr);
      return 0;
    } else {
      return Usage(("unknown or incomplete argument: " + std::string(a)).c_str());
    }
  }
  if (!haveSeed || !haveCount || !outPath) return Usage("--seed, --count and -o are needed");
  if (count < 1000 || count > 10000000) return Usage("--count must lie in 1000..10000000");

  std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
  if (!out) {
    std::cerr << "genexchange: cannot create " << outPath << "\n";
    return 1;
  }
  Generator gen(seed, utf8, mix);
  if (!gen.Run(static_cast<int64_t>(count), out)) {
    std::cerr << "genexchange: writing " << outPath << " failed\n";
    return 1;
  }
  out.close();
  if (!out) {
    std::cerr << "genexchange: writing " << outPath << " failed\n";
    return 1;
  }
  return 0;
}
