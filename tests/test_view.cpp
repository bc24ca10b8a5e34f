// The viewer's pictures, read back as SVG: one element per entity of each
// kind, in its layer; the sheet area and the scale; the colours, widths and
// line types; texts at their size, angle and font; the answer's "hd" and
// "hq"; the difference panel's marks on a known answer; hostile texts and
// values; and, rasterised through librsvg, ink where the entities lie.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/SvgTree.h"
#include "util/MyFunc.h"
#include "view/Trace.h"
#include "view/View.h"

namespace {

using namespace m428_view;
using svg_tree::Element;

const std::string kSamples = M428_SAMPLES_DIR;

// The files, the scene and its picture, read back. Held in place: the scene
// points into the files.
struct Drawn {
  Files files;
  Scene scene;
  std::string svg;
  std::unique_ptr<Element> doc;

  void Draw() {
    scene = MakeScene(files.input);
    svg = DrawSvg(scene);
    std::string why;
    doc = svg_tree::Parse(svg, why);
    ASSERT_TRUE(doc) << why;
  }
  const Element* Panel(const std::string& id) const {
    const Element* found = nullptr;
    doc->Walk([&](const Element& e) {
      if (e.HasClass("panel") && e.Attr("id") == id) found = &e;
    });
    return found;
  }
  // The elements of a panel with class c, in document order.
  std::vector<const Element*> All(const std::string& panel, const std::string& c) const {
    std::vector<const Element*> out;
    const Element* p = Panel(panel);
    if (p) p->Walk([&](const Element& e) {
        if (e.HasClass(c)) out.push_back(&e);
      });
    return out;
  }
};

std::unique_ptr<Drawn> FromFiles(const std::string& sel, const std::string* ans = nullptr) {
  auto d = std::make_unique<Drawn>();
  std::string why;
  const std::u16string a = ans ? Utf8ToU16(*ans) : std::u16string();
  EXPECT_TRUE(LoadFiles(Utf8ToU16(sel), ans ? &a : nullptr, d->files, why)) << why;
  d->Draw();
  return d;
}

std::unique_ptr<Drawn> FromBytes(const std::string& sel, std::optional<std::string> ans = {}) {
  auto d = std::make_unique<Drawn>();
  std::string why;
  std::string_view a = ans ? std::string_view(*ans) : std::string_view();
  EXPECT_TRUE(LoadBytes(sel, "sel.txt", ans ? &a : nullptr, "ans.txt", d->files, why)) << why;
  d->Draw();
  return d;
}

// The line-to-solid answer of an exchange file, as line2solid writes it.
std::string ConvertedAnswer(const std::string& path) {
  TJGdata jg;
  EXPECT_TRUE(jg.OpenTempFile(Utf8ToU16(path)));
  jg.S_Init();
  EXPECT_TRUE(BuildAnswer(jg));
  return jg.AnswerBytes();
}

std::string Raw(const std::string& path) {
  std::string raw;
  FILE* f = std::fopen(path.c_str(), "rb");
  EXPECT_TRUE(f) << path;
  if (!f) return raw;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) raw.append(buf, n);
  std::fclose(f);
  return raw;
}

// The sample and line2solid's answer to it.
std::unique_ptr<Drawn> SampleAndItsAnswer() {
  const std::string sel = kSamples + "/JWC_TEMP.TXT";
  const std::string ans = ConvertedAnswer(sel);
  const std::string_view a = ans;
  auto d = std::make_unique<Drawn>();
  std::string why;
  EXPECT_TRUE(LoadBytes(Raw(sel), "JWC_TEMP.TXT", &a, "answer.txt", d->files, why)) << why;
  d->Draw();
  return d;
}

double Num(const Element& e, const std::string& attr) { return std::atof(e.Attr(attr).c_str()); }

const char* const kKindClass[16] = {"",       "line",   "circle",   "arc",      "text",
                                    "point",  "mark",   "dim",      "block",    "solid2",
                                    "solid3", "solid4", "solid-sc", "solid-se", "solid-so",
                                    "solid-sg"};

// --- structure ----------------------------------------------------------------------

TEST(ViewStructure, OneElementPerEntityOfEveryKind) {
  for (const char* file : {"JWC_TEMP.TXT", "utf8/JWC_TEMP.TXT", "no_lines/JWC_TEMP.TXT"}) {
    SCOPED_TRACE(file);
    auto d = FromFiles(kSamples + "/" + file);
    const TJGdata& jg = d->files.selection;
    for (int32_t k = ekLine; k <= ekSolidG; ++k) {
      SCOPED_TRACE(kKindClass[k]);
      EXPECT_EQ(d->All("selection", kKindClass[k]).size(), static_cast<size_t>(jg.HeldCount(k)));
    }
    // Without an answer: the selection alone.
    EXPECT_EQ(d->Panel("after"), nullptr);
    EXPECT_EQ(d->Panel("difference"), nullptr);
  }
  // The bundled sample holds every kind.
  auto d = FromFiles(kSamples + "/JWC_TEMP.TXT");
  for (int32_t k = ekLine; k <= ekSolidG; ++k) EXPECT_GT(d->All("selection", kKindClass[k]).size(), 0u) << k;
}

// Every bundled exchange file and fuzz seed, alone and with its
// line-to-solid answer: a well-formed picture with one element per entity,
// and a comparison whose counts add up.
TEST(ViewStructure, EveryBundledFileDraws) {
  std::vector<std::string> files;
  for (const char* dir : {M428_SAMPLES_DIR, M428_SAMPLES_DIR "/utf8", M428_SAMPLES_DIR "/no_lines",
                          M428_SOURCE_DIR "/tests/e2e/fixtures", M428_SOURCE_DIR "/fuzz/corpus"}) {
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      if (e.is_regular_file()) files.push_back(e.path().string());
    }
  }
  ASSERT_GT(files.size(), 10u);
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    TJGdata probe;
    if (!probe.OpenTempFile(Utf8ToU16(f))) continue;  // the reader's own refusals
    const std::string ans = ConvertedAnswer(f);
    const std::string_view a = ans;
    auto d = std::make_unique<Drawn>();
    std::string why;
    ASSERT_TRUE(LoadBytes(Raw(f), "sel", &a, "ans", d->files, why)) << why;
    d->Draw();
    // One element per entity drawn (a value too large to draw is left out).
    const Scene& sc = d->scene;
    for (const auto& [panel, ents, drawn] :
         {std::tuple{"selection", &sc.before, &sc.beforeDrawn}, std::tuple{"after", &sc.after, &sc.afterDrawn}}) {
      std::map<int32_t, size_t> want;
      for (size_t i = 0; i < ents->size(); ++i) want[(*ents)[i].kind] += (*drawn)[i];
      for (int32_t k = ekLine; k <= ekSolidG; ++k) {
        EXPECT_EQ(d->All(panel, kKindClass[k]).size(), want[k]) << panel << " " << kKindClass[k];
      }
    }
    const Diff& diff = d->scene.diff;
    EXPECT_EQ(diff.kept + diff.changed + diff.dropped, d->files.selection.EntN);
    EXPECT_EQ(diff.kept + diff.changed + diff.added, d->files.answer->EntN);
    EXPECT_EQ(diff.added, 0);  // the conversion makes nothing new
  }
}

TEST(ViewStructure, EntitiesStandInTheirLayers) {
  auto d = FromFiles(kSamples + "/JWC_TEMP.TXT");
  std::vector<std::string> seen;
  std::map<std::string, std::string> names;
  std::map<std::string, int> lines;
  for (const Element* layer : d->All("selection", "layer")) {
    const std::string key = layer->Attr("data-lgrp") + "/" + layer->Attr("data-lay");
    seen.push_back(key);
    names[key] = layer->Attr("data-name");
    layer->Walk([&](const Element& e) { lines[key] += e.HasClass("line"); });
  }
  // Each layer once, in the order of layer groups and layers.
  EXPECT_EQ(seen, (std::vector<std::string>{"0/0", "0/1", "0/2", "0/3", "0/4", "1/0"}));
  EXPECT_EQ(names["0/0"], "通り芯");
  EXPECT_EQ(names["0/1"], "壁 外周");
  EXPECT_EQ(names["1/0"], "敷地");
  EXPECT_EQ(lines["0/0"], 2);  // the two axis lines
  EXPECT_EQ(lines["0/1"], 5);  // the curve run and the line after it
}

// The sheet area drawn: coordinates divided by the layer group's scale, but
// not after "bz"; everything drawn lies inside its panel's frame.
TEST(ViewStructure, SheetAreaAndFrame) {
  struct Row {
    const char* file;
    Box box;
  } const rows[] = {
      // Layer group 0 at 1:100: the plan from (0, -500) to (12000, 8500), the
      // dimension line at y -1000; layer group 1 (1:100) small beside it.
      {"JWC_TEMP.TXT", {0, -10, 120, 85, false}},
      // "bz": the sheet units as written.
      {"utf8/JWC_TEMP.TXT", {0, 0, 8000, 6000, false}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    auto d = FromFiles(kSamples + "/" + row.file);
    const Box& b = d->scene.layout.box;
    EXPECT_NEAR(b.x0, row.box.x0, 1e-9);
    EXPECT_NEAR(b.y0, row.box.y0, 1e-9);
    EXPECT_NEAR(b.x1, row.box.x1, 1e-9);
    EXPECT_NEAR(b.y1, row.box.y1, 1e-9);

    const Element* frame = d->All("selection", "frame").at(0);
    const double fx = Num(*frame, "x"), fy = Num(*frame, "y");
    const double fw = Num(*frame, "width"), fh = Num(*frame, "height");
    int checked = 0;
    d->Panel("selection")->Walk([&](const Element& e) {
      if (e.HasClass("caption") || e.HasClass("frame")) return;
      for (const char* a : {"x", "x1", "x2", "cx"}) {
        if (e.attrs.count(a)) {
          EXPECT_GE(Num(e, a), fx) << e.name << " " << a;
          EXPECT_LE(Num(e, a), fx + fw) << e.name << " " << a;
          ++checked;
        }
      }
      for (const char* a : {"y", "y1", "y2", "cy"}) {
        if (e.attrs.count(a)) {
          EXPECT_GE(Num(e, a), fy) << e.name << " " << a;
          EXPECT_LE(Num(e, a), fy + fh) << e.name << " " << a;
        }
      }
    });
    EXPECT_GT(checked, 3);
  }
}

// --- colours, widths, line types --------------------------------------------------

TEST(ViewStyle, TheSampleInItsOwnColourTable) {
  // hrgb: 1 black, 2 red, 3 green, 4 cyan, 5 blue (red in the low byte).
  auto d = FromFiles(kSamples + "/JWC_TEMP.TXT");
  ASSERT_TRUE(d->scene.palette.fromFile);
  struct Row {
    const char* cls;
    size_t nth;
    const char* attr;
    const char* value;
  } const rows[] = {
      {"line", 0, "stroke", "#000000"},            // axis line: lc1
      {"line", 0, "stroke-dasharray", "14 3 3 3"},  // lt5, a chain line
      {"line", 2, "stroke", "#ff0000"},            // wall: lc2
      {"line", 2, "stroke-width", "2.5"},           // lw3
      {"line", 2, "stroke-dasharray", ""},          // lt1: solid
      {"circle", 0, "stroke", "#00ff00"},          // lc3
      {"point", 0, "fill", "#00ffff"},             // pn4
      {"solid2", 0, "stroke", "#ff8000"},          // lc10 33023: its own colour
      {"solid3", 0, "fill", "#ff8000"},
      {"text", 0, "fill", "#ff0000"},  // text type 3: hcc gives colour 2
      {"text", 1, "fill", "#0000ff"},  // cn0 ... 5
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.cls) + " " + std::to_string(r.nth) + " " + r.attr);
    const auto all = d->All("selection", r.cls);
    ASSERT_GT(all.size(), r.nth);
    EXPECT_EQ(all[r.nth]->Attr(r.attr), r.value);
  }
  // The block's mark takes the colour in force (lc2).
  const auto blocks = d->All("selection", "block");
  ASSERT_EQ(blocks.size(), 1u);
  ASSERT_FALSE(blocks[0]->children.empty());
  EXPECT_EQ(blocks[0]->children[0]->Attr("stroke"), "#ff0000");
}

TEST(ViewStyle, FixedTableAndTheFilesTable) {
  struct Row {
    const char* file;
    std::vector<std::string> strokes;  // of the lines, in order
  } const rows[] = {
      // No colour table: the fixed one (2 black, 102 red, 9 pink, 116 grey).
      {"lc2\n0 0 10 0\nlc102\n0 1 10 1\nlc9\n0 2 10 2\nlc116\n0 3 10 3\n",
       {"#000000", "#ff0000", "#ff80ff", "#808080"}},
      // A table of eight values: code 3 from it, code 102 beyond it from the
      // fixed table, and its white (code 8) printed black on the paper.
      {"hrgb 0 255 65280 16776960 16711680 16711935 65535 16777215\n"
       "lc3\n0 0 10 0\nlc102\n0 1 10 1\nlc8\n0 2 10 2\n",
       {"#00ff00", "#ff0000", "#000000"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    auto d = FromBytes(r.file);
    std::vector<std::string> got;
    for (const Element* e : d->All("selection", "line")) got.push_back(e->Attr("stroke"));
    EXPECT_EQ(got, r.strokes);
  }
}

TEST(ViewStyle, TextsAtTheirSizeAngleAndFont) {
  auto d = FromFiles(kSamples + "/utf8/JWC_TEMP.TXT");
  const auto texts = d->All("selection", "text");
  ASSERT_EQ(texts.size(), 1u);
  const Element& t = *texts[0];
  EXPECT_EQ(t.text, "𠮷野 様邸 ①");
  // Direction (0.866, 0.5): 30 degrees anticlockwise on the sheet.
  EXPECT_NE(t.Attr("transform").find("rotate(-30 "), std::string::npos) << t.Attr("transform");
  // cn0 3.5: 3.5 mm high; five full-width and two half-width characters of
  // 3.5 mm.
  const double scale = d->scene.layout.scale;
  EXPECT_NEAR(Num(t, "font-size"), 3.5 * scale, 0.01);
  EXPECT_NEAR(Num(t, "textLength"), (5 * 3.5 + 2 * 1.75) * scale, 0.01);
  // Its own font first, then the Windows Japanese fonts.
  const std::string cls = t.Attr("class");
  const std::string font = cls.substr(cls.find('f'));
  const Element* style = nullptr;
  d->doc->Walk([&](const Element& e) {
    if (e.name == "style") style = &e;
  });
  ASSERT_TRUE(style);
  EXPECT_NE(style->text.find("." + font + "{font-family:'MS-Mincho','MS Gothic','ＭＳ ゴシック'"),
            std::string::npos)
      << style->text;
  EXPECT_TRUE(d->doc->Attr("font-family").starts_with("'MS Gothic','ＭＳ ゴシック'"));
}

// --- the answer -------------------------------------------------------------------------

TEST(ViewAnswer, FindVerb) {
  struct Row {
    const char16_t* text;
    Verb verb;
    size_t line;
    bool first;
  } const rows[] = {
      {u"hd\r\n0 0 1 0\r\n", Verb::Drop, 1, true},
      {u"\r\n  hd  \r\n", Verb::Drop, 2, true},  // an empty line is no record
      {u"hd 1\n", Verb::Drop, 1, true},
      {u"hq\r\n", Verb::Keep, 1, true},
      {u"lg0\nhd\n", Verb::Drop, 2, false},
      {u"hd\nhq\n", Verb::Drop, 1, true},  // the first one counts
      {u"hdx\nhq1\n", Verb::None, 0, true},
      {u"ch 0 0 1 0 \"hd\n", Verb::None, 0, true},  // a text's content
      {u"\"hd\n", Verb::Drop, 1, true},               // the reader drops the quote
      {u"", Verb::None, 0, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(U16ToUtf8(r.text));
    const AnswerVerb v = FindVerb(r.text);
    EXPECT_EQ(v.verb, r.verb);
    EXPECT_EQ(v.line, r.line);
    EXPECT_EQ(v.first, r.first);
  }
  // In the bytes of each encoding.
  struct Bytes {
    const char* name;
    std::string bytes;
    Verb verb;
  } const bytes[] = {
      {"CP932", "lg0\r\nhd\r\n", Verb::Drop},
      {"UTF-8 with its mark", "\xEF\xBB\xBFhq\r\n", Verb::Keep},
      {"UTF-16LE", std::string("\xFF\xFEh\0d\0\r\0\n\0", 10), Verb::Drop},
      {"UTF-16BE", std::string("\xFE\xFF\0h\0q", 6), Verb::Keep},
      // The second byte of a CP932 character may be an ASCII letter.
      {"CP932 character ending in h", "\x82hd\r\n", Verb::None},
      {"after a NUL", std::string("0 0 1 0\r\n\0hd\r\n", 14), Verb::None},
  };
  for (const Bytes& b : bytes) {
    SCOPED_TRACE(b.name);
    EXPECT_EQ(FindVerbInBytes(b.bytes).verb, b.verb);
  }
}

// From an answer's file: the first record of the whole file decides, also
// when it stands far into a large file, or after a line that starts like
// it where a first look at the file would cut it.
TEST(ViewAnswer, TheVerbOfALargeAnswerFile) {
  m428_test::TempDir dir("m428-view-verb");
  const std::string sel = (dir / "sel.txt").string();
  m428_test::WriteBytes(sel, "0 0 1 0\r\n");
  std::string filler, utf16("\xFF\xFE", 2);
  size_t lines = 0;
  for (; filler.size() < 200000; ++lines) filler += "0 0 1 0\r\n";
  for (char c : filler + "hq\r\n") utf16 += std::string{c, '\0'};
  // "hdx 1", with the end of its first 65,536 bytes right after its "hd".
  std::string cut(65536 - 2, ' ');
  cut[cut.size() - 2] = '\r';
  cut[cut.size() - 1] = '\n';
  struct Row {
    const char* name;
    std::string bytes;
    Verb verb;
    size_t line;
  } const rows[] = {
      {"first", "hd\r\n" + filler, Verb::Drop, 1},
      {"far into the file", filler + "hq\r\n" + filler, Verb::Keep, lines + 1},
      {"after a line cut after its hd", cut + "hdx 1\r\nhq\r\n", Verb::Keep, 3},
      {"none", filler, Verb::None, 0},
      {"UTF-16", utf16, Verb::Keep, lines + 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string ans = (dir / "ans.txt").string();
    m428_test::WriteBytes(ans, r.bytes);
    Files f;
    std::string why;
    const std::u16string a = Utf8ToU16(ans);
    ASSERT_TRUE(LoadFiles(Utf8ToU16(sel), &a, f, why)) << why;
    EXPECT_EQ(f.input.verb.verb, r.verb);
    EXPECT_EQ(f.input.verb.line, r.line);
    EXPECT_EQ(f.input.verb.verb, FindVerbInBytes(r.bytes).verb) << "as in the whole bytes";
    EXPECT_FALSE(f.input.untouched);
  }
}

TEST(ViewAnswer, WhatTheHostHoldsAfterIt) {
  const std::string sel = "0 0 10 0\nci 5 5 1\n";
  struct Row {
    const char* name;
    std::string answer;
    size_t after;
    int32_t kept, added, dropped;
  } const rows[] = {
      {"hd keeps the line only", "hd\n0 0 10 0\n", 1, 1, 0, 1},
      {"hq changes nothing", "hq\n", 2, 2, 0, 0},
      {"hq with entities still changes nothing", "hq\n0 0 20 0\n", 2, 2, 0, 0},
      {"no verb adds", "0 0 20 0\n", 3, 2, 1, 0},
      {"an empty answer adds nothing", "", 2, 2, 0, 0},
      {"the host's own file changes nothing", sel, 2, 2, 0, 0},
      {"hd after another record", "lg0\nhd\n0 0 10 0\n", 1, 1, 0, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto d = FromBytes(sel, r.answer);
    EXPECT_EQ(d->scene.after.size(), r.after);
    EXPECT_EQ(d->scene.diff.kept, r.kept);
    EXPECT_EQ(d->scene.diff.changed, 0);
    EXPECT_EQ(d->scene.diff.added, r.added);
    EXPECT_EQ(d->scene.diff.dropped, r.dropped);
    EXPECT_EQ(d->All("after", "line").size() + d->All("after", "circle").size(), r.after);
  }
}

// A known answer: each way an entity can fare.
TEST(ViewDiff, KnownAnswerCountedAndMarked) {
  const std::string sel =
      "lg0\nly0\nlc2\nlt1\n"
      "0 0 100 0\n"                      // kept (answered the other way round)
      "0 10 100 10\n"                    // changed: becomes a line solid
      "ci 50 50 10\n"                    // dropped
      "ch 0 20 1 0 \"room\n"             // changed: moved to layer 1
      "sl 0 30 100 30 100 40\n"          // kept
      "0 60 100 60\n0 60 100 60\n"       // two alike: one kept, one dropped
      "0 70 0.12345678901234567 70\n";   // kept: answered with 15 digits
  const std::string ans =
      "hd\nlg0\nly0\nlc2\nlt1\n"
      "100 0 0 0\n"
      "sl 0 10 100 10\n"
      "sl 0 30 100 30 100 40\n"
      "0 60 100 60\n"
      "0 70 0.123456789012346 70\n"
      "ly1\nch 0 20 1 0 \"room\n"
      "pt 5 5\n";  // added
  auto d = FromBytes(sel, ans);
  const Diff& diff = d->scene.diff;
  EXPECT_EQ(diff.kept, 4);
  EXPECT_EQ(diff.changed, 2);
  EXPECT_EQ(diff.added, 1);
  EXPECT_EQ(diff.dropped, 2);
  EXPECT_EQ(diff.before, (std::vector<Mark>{Mark::Kept, Mark::Changed, Mark::Dropped, Mark::Changed,
                                            Mark::Kept, Mark::Kept, Mark::Dropped, Mark::Kept}));

  // The difference panel: one group per mark, each entity drawn once.
  std::map<std::string, std::vector<std::string>> marked;
  for (const char* m : {"kept", "changed", "added", "dropped"}) {
    const auto groups = d->All("difference", m);
    ASSERT_EQ(groups.size(), 1u) << m;
    for (const auto& e : groups[0]->children) {
      const std::string cls = e->Attr("class");
      marked[m].push_back(cls.substr(0, cls.find(' ')));
    }
  }
  using V = std::vector<std::string>;
  EXPECT_EQ(marked["kept"], (V{"line", "solid3", "line", "line"}));
  EXPECT_EQ(marked["changed"], (V{"solid2", "text"}));
  EXPECT_EQ(marked["added"], (V{"point"}));
  EXPECT_EQ(marked["dropped"], (V{"circle", "line"}));
  // Drawn in the mark's colour.
  EXPECT_EQ(d->All("difference", "changed")[0]->children[0]->Attr("stroke"), "#e08a00");
  EXPECT_EQ(d->All("difference", "dropped")[0]->children[0]->Attr("stroke"), "#d62728");
  const std::vector<std::string> legend = LegendLines(d->scene);
  EXPECT_NE(std::find(legend.begin(), legend.end(),
                      "Difference: 4 kept, 2 changed, 1 added, 2 dropped"),
            legend.end());
}

// line2solid's answer to the sample: the lines became line solids, the
// block and the arc solid of a code the host does not take are gone.
TEST(ViewDiff, TheLineToSolidAnswerOfTheSample) {
  auto d = SampleAndItsAnswer();
  const Diff& diff = d->scene.diff;
  const int32_t lines = d->files.selection.EntLineN;
  EXPECT_EQ(diff.changed, lines);
  EXPECT_EQ(diff.dropped, 2);
  EXPECT_EQ(diff.added, 0);
  EXPECT_EQ(diff.kept, d->files.selection.EntN - lines - 2);
  EXPECT_EQ(d->All("after", "line").size(), 0u);
  EXPECT_EQ(d->All("after", "solid2").size(), static_cast<size_t>(lines + 1));
  const auto dropped = d->All("difference", "dropped");
  ASSERT_EQ(dropped.size(), 1u);
  ASSERT_EQ(dropped[0]->children.size(), 2u);
  EXPECT_EQ(dropped[0]->children[0]->Attr("class"), "solid-sc");
  EXPECT_EQ(dropped[0]->children[1]->Attr("class"), "block");
  // The legend says why they did not come back.
  const std::vector<std::string> legend = LegendLines(d->scene);
  EXPECT_NE(std::find(legend.begin(), legend.end(),
                      "Not written back by a replay: 1 block (the format has no record to write it "
                      "back), 1 arc solid whose code the host does not take"),
            legend.end());
}

// What the legend says a replay does not write back is counted without
// writing: the very counts of a replay, for each reason it drops an
// entity, and the output buffer untouched.
TEST(ViewReplayCounts, TheReplaysCountsWithoutItsRecords) {
  using R = TJwwReplayCounts;
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* name;
    std::string lines;
    std::function<void(TJGdata&)> damage;
    int32_t R::*reason;  // what the row's last entity counts as
  };
  const std::string kSquare = "sl 0 0 1 0 1 1 0 1";
  auto Corners = [](std::array<double, 8> c) {
    return [c](TJGdata& jg) {
      TJwwEntSld4& e = jg.EntSld4[0];
      std::tie(e.x1, e.y1, e.x2, e.y2, e.x3, e.y3, e.x4, e.y4) =
          std::tie(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
    };
  };
  const std::vector<Row> rows = {
      {"a line", "0 0 1 1", nullptr, &R::written},
      {"a line of no length", "5 5 5 5", nullptr, &R::degenerate},
      {"a circle of no radius", "ci 1 1 0", nullptr, &R::degenerate},
      {"an arc of no flatness", "ci 0 0 5 0 90 0 0", nullptr, &R::degenerate},
      {"a text without direction", "ch 0 0 0 0 \"A", nullptr, &R::degenerate},
      {"a text of blanks", "ch 0 0 1 0 \"   ", nullptr, &R::blankText},
      {"a text of no finite size", "ch 0 0 1 0 \"A",
       [=](TJGdata& jg) { jg.EntText[0].mh = kNaN; }, &R::notFinite},
      {"a dimension of no length", "msg\n3 3 3 3\ncs 0 0 1 0 \"7", nullptr, &R::degenerate},
      {"a point not finite", "pt 1 1", [=](TJGdata& jg) { jg.EntPnt[0].px = kNaN; },
       &R::notFinite},
      // The reader folds four-point solids itself; a program may hold any.
      {"a four-point solid folded flat", kSquare, Corners({0, 0, 1, 1, 0, 0, 2, 2}),
       &R::degenerate},
      {"a four-point solid folded to a line", kSquare, Corners({0, 0, 0, 0, 5, 5, 5, 5}),
       &R::degenerate},
      {"a four-point solid folded to a triangle", kSquare, Corners({0, 0, 0, 0, 5, 0, 5, 5}),
       &R::written},
      {"an arc solid of a code the host does not take", "sc 0 0 5 1 0 0 1 7", nullptr,
       &R::badCode},
      {"a ring whose inner radius is outside it", "so 0 0 5 1 0 0 1 6", nullptr,
       &R::degenerate},
      {"a block", "BL 0 0 B", nullptr, &R::blocks},
      {"an index entry of nothing held", "sl 0 0 1 0",
       [](TJGdata& jg) { jg.SetEntNo(ekSolid2, 5); }, &R::notHeld},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row after a sound line, so that something is written either way.
    TJGdata jg;
    ASSERT_TRUE(jg.OpenTempBytes("lg1\nly2\nlc3\nz1\n0 0 9 9\n" + row.lines + "\n"));
    if (row.damage) row.damage(jg);
    TJGdata replayed = jg;
    replayed.S_Init();
    replayed.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
    const R want = replayed.Replayed;
    EXPECT_EQ(want.*row.reason, row.reason == &R::written ? 2 : 1) << "the row's reason";

    jg.SendMem(u"hd");
    EXPECT_EQ(ReplayCounts(jg), want);
    EXPECT_EQ(jg.Replayed, want);
    ASSERT_EQ(jg.t_MemN, 1) << "nothing written";
    EXPECT_EQ(jg.t_Mem[0], u"hd");
    // The written attributes as S_Init leaves them: a replay then writes
    // every record again, as after S_Init.
    jg.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
    EXPECT_EQ(jg.t_MemN, replayed.t_MemN + 1);
  }
}

// Numbers are compared as an answer carries them: at 15 significant digits.
// The quick path of Canonical must agree with the slow one (format, read
// back) on every kind of value.
TEST(ViewDiff, CanonicalIsFifteenDigitsReadBack) {
  uint64_t state = 428;
  auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 11;
  };
  auto slow = [](double x) {
    const std::u16string text = FltToStr(x);
    const double y = StrToFloatZero(text);
    return y == 0 ? 0.0 : y;
  };
  std::vector<double> values = {0.1, 0.3, 1.0 / 3, 12000, -0.5, 1e-7, 123456789012345.0,
                                999999999999999.0, 9.99999999999999e-9, 0.12345678901234567,
                                5e-324, 1e300, -2.5e-300, 99.99999999999999};
  for (int i = 0; i < 20000; ++i) {
    const double m = static_cast<double>(next()) / static_cast<double>(1ull << 53);
    const int e = static_cast<int>(next() % 40) - 20;
    const double v = m * std::pow(10.0, e);
    values.push_back(v);
    values.push_back(StrToFloatZero(FltToStr(v)));  // one with 15 digits at most
    values.push_back(std::round(v * 1000) / 1000);
  }
  for (double v : values) {
    ASSERT_EQ(Canonical(v), slow(v)) << std::hexfloat << v;
    ASSERT_EQ(Canonical(-v), slow(-v)) << std::hexfloat << -v;
  }
}

// --- hostile files -------------------------------------------------------------------------

TEST(ViewHostile, TextsThatAreNotMarkup) {
  // Markup characters, a control character, a font name that would end
  // the style sheet, a block named like a closing tag; and a lone surrogate,
  // which no file gives (the decoder refuses one) but a program can put in.
  const std::string bytes = "cn\"$A'}<b>&\\\r\nch 0 0 1 0 \"<&>\x01x\r\nBL 1 1 \"</g>\r\n";
  auto d = std::make_unique<Drawn>();
  std::string why;
  ASSERT_TRUE(LoadBytes(bytes, "hostile.txt", nullptr, "", d->files, why)) << why;
  d->files.selection.EntText[0].st += u'\xD800';
  d->Draw();
  const auto texts = d->All("selection", "text");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->text, "<&>\xEF\xBF\xBDx\xEF\xBF\xBD");
  const auto blocks = d->All("selection", "block");
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0]->children.at(1)->text, "</g>");
#ifndef _WIN32
  Raster r;
  EXPECT_TRUE(Rasterise(d->svg, r, why)) << why;
#endif
}

TEST(ViewHostile, ValuesTooLargeToDraw) {
  // A line a world away, and a layer group scale that makes one so.
  auto d = FromBytes("hs 1 1e-300 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n0 0 1e300 0\n0 0 10 0\n"
                     "lg1\n0 0 1e-280 5\nlg2\nci 5 5 2\n");
  EXPECT_EQ(d->scene.notDrawn, 2);
  EXPECT_EQ(d->All("selection", "line").size(), 1u);
  EXPECT_EQ(d->All("selection", "circle").size(), 1u);
  EXPECT_NEAR(d->scene.layout.box.x1, 10, 1e-9);
  const std::vector<std::string> legend = LegendLines(d->scene);
  EXPECT_EQ(legend.back(), "2 entities not drawn (values too large to draw)");
}

// --- rasterised -------------------------------------------------------------------------------

#ifndef _WIN32
// Ink: a pixel clearly darker than the white paper within r pixels.
bool Ink(const Raster& r, double x, double y, int radius = 2) {
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      const int px = static_cast<int>(std::lround(x)) + dx, py = static_cast<int>(std::lround(y)) + dy;
      if (px < 0 || py < 0 || px >= r.width || py >= r.height) continue;
      const uint32_t c = r.px[static_cast<size_t>(py) * static_cast<size_t>(r.width) + static_cast<size_t>(px)];
      const int sum = static_cast<int>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF));
      if (sum < 3 * 0xE0) return true;
    }
  }
  return false;
}

TEST(ViewRaster, InkWhereTheEntitiesLie) {
  ASSERT_TRUE(CanRasterise());
  auto d = SampleAndItsAnswer();
  std::string why;
  Raster r;
  ASSERT_TRUE(Rasterise(d->svg, r, why)) << why;
  EXPECT_EQ(r.width, static_cast<int>(std::ceil(d->scene.layout.width)));

  const Layout& L = d->scene.layout;
  const TJGdata& jg = d->files.selection;
  // Sheet points on the entities: the middle of each line, the rightmost
  // point of the circle, inside each text's first character, the middle of
  // the four-point solid; in all three panels (the same scale).
  std::vector<std::pair<double, double>> on;
  for (int32_t i = 0; i < jg.EntLineN; ++i) {
    const TJwwEntLine& e = jg.EntLine[static_cast<size_t>(i)];
    const double f = SheetFactor(jg, e.att.LGrp);
    on.emplace_back((e.x1 + e.x2) / 2 * f, (e.y1 + e.y2) / 2 * f);
  }
  const TJwwEntCircle& c = jg.EntCirc[0];
  on.emplace_back((c.cx + c.cr) / 100, c.cy / 100);
  for (int32_t i = 0; i < jg.EntTextN; ++i) {
    const TJwwEntText& t = jg.EntText[static_cast<size_t>(i)];
    on.emplace_back(t.x1 / 100 + t.mw / 2, t.y1 / 100 + t.mh / 2);
  }
  const TJwwEntSld4& s4 = jg.EntSld4[0];
  on.emplace_back((s4.x1 + s4.x3) / 2 / 100, (s4.y1 + s4.y3) / 2 / 100);
  for (int panel = 0; panel < 3; ++panel) {
    for (const auto& [x, y] : on) {
      EXPECT_TRUE(Ink(r, L.Px(panel, x), L.Py(y), 3))
          << "panel " << panel << " at sheet (" << x << ", " << y << ")";
    }
    // Inside the large room, away from every entity: paper.
    EXPECT_FALSE(Ink(r, L.Px(panel, 100), L.Py(30), 4)) << "panel " << panel;
  }
}
#endif

}  // namespace
