// The legend: what was drawn, in Japanese and in English, one line each.
#include <string>

#include "view/Trace.h"
#include "view/View.h"

namespace m428_view {

// Turns a Scene into the legend's text and estimates how wide a line of it will be. LegendLines
// appends each statement as a Japanese line followed by its English twin, in a fixed order: the
// selection, what a replay leaves out, then, when there is an answer, its counts, its verb and the
// difference, and last the entities not drawn. KindCounts extends both strings of a pair together
// and takes its nouns from NameOfKind.
const KindName& NameOfKind(int32_t kind) {
  // A row is chosen by kind number alone, so the rows must keep the order of the kind constants.
  // The table is static because callers receive a reference into it.
  static const KindName kNames[16] = {
      {"削除済み", "removed entry", "removed entries"},
      {"線", "line", "lines"},
      {"円", "circle", "circles"},
      {"弧", "arc", "arcs"},
      {"文字", "text", "texts"},
      {"点", "point", "points"},
      {"マーク", "mark", "marks"},
      {"寸法", "dimension", "dimensions"},
      {"ブロック", "block", "blocks"},
      {"2 点のソリッド", "two-point solid", "two-point solids"},
      {"3 点のソリッド", "three-point solid", "three-point solids"},
      {"4 点のソリッド", "four-point solid", "four-point solids"},
      {"\"sc\" のソリッド", "\"sc\" solid", "\"sc\" solids"},
      {"\"se\" のソリッド", "\"se\" solid", "\"se\" solids"},
      {"\"so\" のソリッド", "\"so\" solid", "\"so\" solids"},
      {"\"sg\" のソリッド", "\"sg\" solid", "\"sg\" solids"},
  };
  // A kind outside 0 to 15 falls back to row 0, so -1 or 16 never indexes beyond the table.
  return kNames[kind >= 0 && kind <= 15 ? kind : 0];
}

// An estimate from the bytes alone, with no font measured. "線 7" gives 13 + 7.15 + 7.15 = 27.3,
// plus a margin on both sides; an empty string gives the two margins.
double LegendWidth(std::string_view utf8) {
  constexpr double kEm = 13;
  double w = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      w += kEm * 0.55;
    } else if (c >= 0xC0) {
      // Continuation bytes (0x80 to 0xBF) match neither branch, so a three-byte character such as
      // 線 is counted once.
      w += kEm;  // the lead byte of a character beyond ASCII: full width
    }
  }
  return w + 2 * Layout::kMargin;
}

namespace {

std::string Count(int32_t n) { return std::to_string(n); }

// "線 7・円 1" and "7 lines, 1 circle" for the entities of a container.
void KindCounts(const TJGdata& jg, std::string& ja, std::string& en) {
  // The strings arrive with a heading already in them, so their being non-empty cannot tell
  // whether a separator is due.
  bool any = false;
  for (int32_t k = ekLine; k <= ekSolidG; ++k) {
    const int32_t n = jg.HeldCount(k);
    if (n <= 0) continue;
    const KindName& name = NameOfKind(k);
    ja += any ? "・" : "";
    ja += name.ja;
    ja += ' ';
    ja += Count(n);
    en += any ? ", " : "";
    en += Count(n) + " " + (n == 1 ? name.one : name.many);
    any = true;
  }
  if (!any) {
    ja += "図形なし";
    en += "no entity";
  }
}

const char* Encoding(TextEncoding e) { return EncodingName(e); }

}  // namespace

std::vector<std::string> LegendLines(const Scene& s) {
  std::vector<std::string> lines;
  const Input& in = s.in;
  // Without a selection the legend is empty; the code below dereferences the pointer.
  if (!in.selection) return lines;
  {
    std::string ja = "選択：" + in.selectionFile.name + "（" + Encoding(in.selectionFile.encoding) +
                     "）　";
    std::string en = "Selection: " + in.selectionFile.name + " (" +
                     Encoding(in.selectionFile.encoding) + "): ";
    KindCounts(*in.selection, ja, en);
    lines.push_back(ja);
    lines.push_back(en);
  }
  {
    // What a replay of the selection leaves out, by reason.
    struct Reason {
      int32_t n;
      const char* ja;
      const char* jaWhy;  // after the count
      const char* one;
      const char* many;
    };
    const TJwwReplayCounts& r = in.notWritten;
    // The order here is the order in the legend; reasons with no count are skipped.
    const Reason reasons[] = {
        {r.blocks, "ブロック", "（書き戻すレコードがありません）", "block (the format has no record to write it back)",
         "blocks (the format has no record to write them back)"},
        {r.degenerate, "描けないほど小さい図形", "", "entity too small to draw",
         "entities too small to draw"},
        {r.badCode, "CAD が受け付けないコードの円弧系ソリッド", "",
         "arc solid whose code the host does not take",
         "arc solids whose code the host does not take"},
        {r.blankText, "空白だけの文字", "", "text of nothing but blanks", "texts of nothing but blanks"},
        {r.notFinite, "有限の数でない値を持つ図形", "", "entity with a value that is not a finite number",
         "entities with a value that is not a finite number"},
        {r.notHeld, "図形を指さない索引の項目", "", "index entry pointing at no entity",
         "index entries pointing at no entity"},
    };
    std::string ja, en;
    for (const Reason& why : reasons) {
      if (why.n <= 0) continue;
      // An empty string marks the first reason found, which brings the heading; later ones bring a
      // separator. Three blank texts alone give "Not written back by a replay: 3 texts of nothing
      // but blanks".
      ja += ja.empty() ? "書き戻しで書かれないもの：" : "、";
      ja += std::string(why.ja) + " " + Count(why.n) + why.jaWhy;
      en += en.empty() ? "Not written back by a replay: " : ", ";
      en += Count(why.n) + " " + (why.n == 1 ? why.one : why.many);
    }
    if (ja.empty()) {
      ja = "書き戻しですべての図形が書かれます";
      en = "A replay writes every entity back";
    }
    lines.push_back(ja);
    lines.push_back(en);
  }
  if (in.answer) {
    std::string ja = "回答：" + in.answerFile.name + "（" + Encoding(in.answerFile.encoding) + "）　";
    std::string en =
        "Answer: " + in.answerFile.name + " (" + Encoding(in.answerFile.encoding) + "): ";
    KindCounts(*in.answer, ja, en);
    lines.push_back(ja);
    lines.push_back(en);

    // FindVerbIn counts lines from 1. The number is shown only for "hd" and "hq".
    const std::string at = std::to_string(in.verb.line);
    // Tested before the verb, so an answer identical to the selection is reported as unchanged
    // whatever record it contains.
    if (in.untouched) {
      ja = "CAD が書いたままのファイルです：図面は変わりません";
      en = "The file as the host wrote it: the drawing does not change";
    } else if (in.verb.verb == Verb::Drop) {
      ja = "「hd」（" + at + " 行目）：渡した図形を消し、回答の図形を加えます";
      en = "\"hd\" (line " + at + "): drops what was handed over and adds the answer's entities";
      // False when an earlier line had a non-empty first field; blank lines do not count.
      if (!in.verb.first) {
        ja += "（「hd」の前に別のレコードがあります）";
        en += " (other records stand before it)";
      }
    } else if (in.verb.verb == Verb::Keep) {
      ja = "「hq」（" + at + " 行目）：図面は変わりません";
      en = "\"hq\" (line " + at + "): the drawing does not change";
      // Asked for ekRemoved, HeldCount gives the length of the entity index, as AppendHeld uses
      // it, so this is one total over the kinds.
      const int32_t n = in.answer->HeldCount(ekRemoved);
      if (n > 0) {
        ja += "（回答の図形 " + Count(n) + " は加えられません）";
        en += " (the answer's " + Count(n) + (n == 1 ? " entity is" : " entities are") +
              " not added)";
      }
    } else {
      ja = "「hd」も「hq」もありません：回答の図形を加えます（渡した図形は残ります）";
      en = "Neither \"hd\" nor \"hq\": the answer's entities are added; what was handed over stays";
    }
    lines.push_back(ja);
    lines.push_back(en);

    const Diff& d = s.diff;
    lines.push_back("差分：そのまま " + Count(d.kept) + "・変更 " + Count(d.changed) + "・追加 " +
                    Count(d.added) + "・削除 " + Count(d.dropped));
    lines.push_back("Difference: " + Count(d.kept) + " kept, " + Count(d.changed) + " changed, " +
                    Count(d.added) + " added, " + Count(d.dropped) + " dropped");
  }
  // Stands outside the answer's block, so a selection drawn alone reports these too.
  if (s.notDrawn > 0) {
    lines.push_back("描けない図形 " + Count(s.notDrawn) + "（座標が大きすぎます）");
    lines.push_back(Count(s.notDrawn) + (s.notDrawn == 1 ? " entity" : " entities") +
                    " not drawn (values too large to draw)");
  }
  return lines;
}

}  // namespace m428_view
