// View: a picture of an exchange file, and of what an answer does to it.
//
// The selection is drawn as the host handed it over: every kind the library
// reads, in the drawing's colours, widths and line types, layer by layer, on
// the sheet (coordinates divided by their layer group's scale unless the file
// says "bz"). With an answer, the drawing as the host holds it after applying
// the answer is drawn beside it at the same scale, and a third panel marks
// what the answer kept, changed, added and dropped. A legend in Japanese and
// English gives the counts per kind, what a replay of the selection does not
// write back and why, and the files' encodings.
//
//   m428_view::Files f;
//   if (!m428_view::LoadFiles(sel, &ans, f, why)) ...   // the library's reader
//   m428_view::Scene scene = m428_view::MakeScene(f.input);
//   std::string svg = m428_view::DrawSvg(scene);        // or SvgWriter piece by piece
//
// The picture is SVG, its texts kept as text; PNG (Png.cpp, Linux)
// rasterises the SVG. Nothing here touches the disk except LoadFiles, which
// reads, and SavePicture, which writes the picture whole or not at all:
//
//   if (!m428_view::SavePicture(f.input, "out.svg", PictureFormat::Svg, why)) ...
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "exchange/JwwGaibu.h"
#include "platform/Platform.h"

namespace m428_view {

// ---------------------------------------------------------------------------
// One entity of a drawing: its container and its index entry.
struct EntRef {
  const TJGdata* src = nullptr;
  int32_t kind = ekRemoved;  // TJwwEntKind, 1..15
  int32_t no = 0;            // position in the kind's array
};

// Appends every entity jg's index names and holds, in index order (removed
// entries and entries that point at nothing are left out).
void AppendHeld(const TJGdata& jg, std::vector<EntRef>& out);

// ---------------------------------------------------------------------------
// What an answer asks of the host: its first "hd" or "hq" record.
enum class Verb : uint8_t {
  None,  // neither: the answer's entities are added to the drawing
  Drop,  // "hd": what was handed over is dropped, the answer's entities added
  Keep,  // "hq": the drawing does not change
};
struct AnswerVerb {
  Verb verb = Verb::None;
  size_t line = 0;  // the record's line, from 1 (0 for Verb::None)
  bool first = true;  // it is the answer's first record (not after other records)
};
// The first line of text whose first field (as the reader splits a line) is
// "hd" or "hq". The reader itself passes over both records.
AnswerVerb FindVerb(std::u16string_view text);
// The same for an answer's bytes in any of the exchange file's encodings.
AnswerVerb FindVerbInBytes(std::string_view bytes);

// ---------------------------------------------------------------------------
// The files drawn.
struct FileInfo {
  std::string name;  // the file's name without its folder (UTF-8), for the legend
  TextEncoding encoding = TextEncoding::Ansi;
};

struct Input {
  const TJGdata* selection = nullptr;
  FileInfo selectionFile;
  // What a replay of the selection does not write back, by reason.
  TJwwReplayCounts notWritten;
  // The answer, when there is one.
  const TJGdata* answer = nullptr;
  FileInfo answerFile;
  AnswerVerb verb;
  // The answer holds the same bytes as the selection: the host finds its own
  // file and the drawing does not change (what a tool that saves nothing
  // leaves).
  bool untouched = false;
};

// Both files, read with the library's reader, and the Input that points at
// them. The answer's container starts with the selection's text types,
// colour table and layer group scales: the host reads an answer's "cn3"
// with its own text types, and an answer carries none of these settings.
struct Files {
  TJGdata selection;
  std::unique_ptr<TJGdata> answer;
  Input input;
};

// Reads selection and, when answer is given, the answer. On failure, false
// and why holds one line naming the file and the reason ("cannot read F:
// ...").
bool LoadFiles(const std::u16string& selection, const std::u16string* answer, Files& out,
               std::string& why);

// As LoadFiles, for files' bytes already in memory, named for the legend
// and the messages.
bool LoadBytes(std::string_view selection, const std::string& selectionName,
               const std::string_view* answer, const std::string& answerName, Files& out,
               std::string& why);

// The counts of what a replay of jg writes and does not write, without
// writing it (jg's written attributes are left as S_Init leaves them).
TJwwReplayCounts ReplayCounts(TJGdata& jg);

// A program's own answer to a selection it has read and still holds as it
// read it (line2solid): the selection is not read again. The answer's bytes
// are read as LoadBytes reads an answer, into answer; input points at
// selection and at it. notWritten is what a replay of the selection does not
// write back: for a container read from a file, what the program's own
// replay of its answer did not write (the line-to-solid answer drops a line's
// solid for the reasons it would drop the line). For an answer that is not
// the selection's own bytes: input.untouched stays false.
struct Answered {
  std::unique_ptr<TJGdata> answer;
  Input input;
};
bool LoadAnswer(const TJGdata& selection, const FileInfo& selectionFile,
                const TJwwReplayCounts& notWritten, std::string_view answer,
                const std::string& answerName, Answered& out, std::string& why);

// A file's name without its folder (UTF-8), as the legend names it.
std::string FileName(const std::u16string& path);
// A whole file's bytes; false when it cannot be read.
bool ReadWholeFile(const std::u16string& path, std::string& bytes);

// ---------------------------------------------------------------------------
// How each entity of the drawing after the answer relates to the selection.
// An entity of the after-drawing that matches one of the selection in kind,
// geometry and attributes is kept; one that matches in geometry alone (a line
// that became a line solid, a text moved to another layer) is changed; the
// rest are added. Entities of the selection matched by none are dropped.
// Each entity of the selection matches at most one of the after-drawing.
// Numbers are compared at the 15 significant digits an answer carries.
enum class Mark : uint8_t { Kept, Changed, Added, Dropped };
struct Diff {
  std::vector<Mark> before;  // per entity of the selection: Kept, Changed or Dropped
  std::vector<Mark> after;   // per entity of the after-drawing: Kept, Changed or Added
  int32_t kept = 0, changed = 0, added = 0, dropped = 0;
};
Diff Compare(const std::vector<EntRef>& before, const std::vector<EntRef>& after);

// x rounded to 15 significant digits (what FltToStr writes and the reader
// reads back), -0 as 0.
double Canonical(double x);

// ---------------------------------------------------------------------------
// Drawing.

// A box on the sheet, in millimetres, y upwards.
struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty = true;
  void Add(double x, double y);
};

// Where the sheet lands in the picture: one panel per drawing, side by side,
// at the same scale.
struct Layout {
  static constexpr double kMaxDrawW = 520, kMaxDrawH = 400;  // px
  static constexpr double kMargin = 16, kCaptionH = 44, kLineH = 18;
  double scale = 10;            // px per millimetre of the sheet
  Box box;                      // the sheet area drawn
  double drawW = 0, drawH = 0;  // px of the drawing in a panel
  double panelW = 0, panelH = 0;
  int panels = 1;
  double width = 0, height = 0;  // the whole picture
  double Px(int panel, double x) const {
    return panel * panelW + kMargin + (panelW - 2 * kMargin - drawW) / 2 + (x - box.x0) * scale;
  }
  double Py(double y) const { return kCaptionH + kMargin + (box.y1 - y) * scale; }
};

// The sheet factor of an entity of jg on layer group lgrp: 1 / the group's
// scale, 1 when jg read "bz" (or the scale is not a positive number).
inline double SheetFactor(const TJGdata& jg, int32_t lgrp) {
  if (jg.Zusun || lgrp < 0 || lgrp > 15) return 1.0;
  const double s = jg.LGrpScale[static_cast<size_t>(lgrp)];
  return s > 0 && std::isfinite(s) ? 1.0 / s : 1.0;
}

// The display colour (packed RGB, red in the low byte) of each host colour
// code: the selection's colour table ("hrgb") where it carries the code, the
// fixed table otherwise. Colours too light for the white paper print black.
class Palette {
 public:
  explicit Palette(const TJGdata* table = nullptr);
  int32_t Colour(int32_t code) const {
    // A table that stops early leaves the codes after it to the fixed table:
    // a value of 0 past its last non-zero value cannot be told from a code
    // the file never carried.
    int32_t c = table_ && code >= 1 && code <= last_ ? table_->RGB[static_cast<size_t>(code)]
                                                     : TJGdata::GetColorDisp(code);
    c &= 0xFFFFFF;
    const int32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    if (r >= 0xF0 && g >= 0xF0 && b >= 0xF0) c = 0;  // white on white paper prints black
    return c;
  }
  bool fromFile = false;  // the file carried a colour table

 private:
  const TJGdata* table_ = nullptr;
  int32_t last_ = 0;  // highest code the table holds a value for
};

// Everything the picture needs, in the order it is drawn.
struct Scene {
  Input in;
  std::vector<EntRef> before;  // the selection
  std::vector<EntRef> after;   // the drawing after the answer (empty without one)
  Diff diff;
  std::vector<bool> beforeDrawn, afterDrawn;  // false: a value too large to draw
  int32_t notDrawn = 0;
  Layout layout;
  Palette palette;
  // Per panel, indices into before (panel 0), after (panel 1), and into
  // before (dropped) then after + before.size() (panel 2), in drawing order.
  std::vector<uint32_t> order[3];
  // The distinct font names of the texts, in first-seen order.
  std::vector<std::u16string> fonts;
  std::unordered_map<std::u16string, uint32_t> fontIndex;
};
Scene MakeScene(const Input& in);

// The SVG of a scene, piece by piece: each Next() returns the next piece
// (valid until the following call), an empty one at the end.
class SvgWriter {
 public:
  explicit SvgWriter(const Scene& scene);
  std::string_view Next();

 private:
  const Scene& s_;
  std::string buf_;  // the piece: its first len_ bytes
  size_t len_ = 0;
  int stage_ = 0;
  size_t pos_ = 0;
  int group_ = -1;
};
std::string DrawSvg(const Scene& scene);

// The legend's lines, Japanese then English for each point.
std::vector<std::string> LegendLines(const Scene& scene);

// Kind names for the legend: Japanese, and English in the singular and plural.
struct KindName {
  const char* ja;
  const char* one;
  const char* many;
};
const KindName& NameOfKind(int32_t kind);

// ---------------------------------------------------------------------------
// The picture to a file: what m428-view does once it has read its files, and
// line2solid once its answer is written.

enum class PictureFormat : uint8_t { Svg, Png };
// The format a picture's file name asks for: a name ending in ".svg" or
// ".png", in any case. False for any other name.
bool PictureFormatOf(std::string_view name, PictureFormat& format);

// Draws in (MakeScene) and writes the picture to path (UTF-8; "-" is
// standard output, which takes SVG). SVG goes piece by piece, as it is made,
// to a temporary file beside path; PNG is rasterised whole first; then the
// temporary file is renamed over path. A failure leaves no half-written
// picture, and an older file at path keeps its bytes. False on failure, and
// why holds one line naming the picture and the reason, ending with what
// became of the file ("The file keeps its previous bytes." or "No picture
// was written."). Lack of memory throws std::bad_alloc, nothing written.
bool SavePicture(const Input& in, const std::string& path, PictureFormat format,
                 std::string& why);

// True when a and b name the same file: one file on the disk when both are
// there (links followed), otherwise the same path once made absolute and
// resolved as far as it leads (on Windows, capitals and small letters alike).
// A picture is never written over a file it draws.
bool SameFile(const std::u16string& a, const std::u16string& b);

// ---------------------------------------------------------------------------
// Rasterising (Linux, through librsvg and cairo).

// True when this program can rasterise: built with librsvg, and the
// library is there to load. Otherwise false, and why says why.
bool CanRasterise(std::string* why = nullptr);
// Pixels of a rasterised picture: 0xAARRGGBB per pixel, row by row.
struct Raster {
  int width = 0, height = 0;
  std::vector<uint32_t> px;
};
bool Rasterise(std::string_view svg, Raster& out, std::string& why);
// The PNG file's bytes of svg.
bool SvgToPng(std::string_view svg, std::string& png, std::string& why);

}  // namespace m428_view
