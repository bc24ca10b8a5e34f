// JwwGaibu: the drawing data exchanged with the host through JWC_TEMP.TXT.
//
// TJGdata reads every record the host writes into typed arrays (in file
// order, with one entity index over all of them), collects the records of an
// answer in an output buffer and saves it over the exchange file. Programs
// built on it read a file, change or add entities, replay them and save.
//
//   TJGdata jg;                          // Create + DataInit
//   jg.OpenTempFile(dir + u"JWC_TEMP.TXT");
//   jg.S_Init();                         // before the first record is written
//   jg.SendMem(u"hd");                   // the host drops what it handed over
//   jg.A_Circle(0, 0, 5);                // add entities in code
//   jg.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);
//   jg.SaveTempFile(dir + u"JWC_TEMP.TXT");
//
// Texts are UTF-16. Arrays indexed from 1 by the host (Mojisyu, RGB) keep an
// unused element 0. Dynamic arrays are std::vector whose size() is the
// array's length: entity arrays, the index and the output buffer grow in
// blocks of 1000 (when a count reaches 1, 1001, 2001, ... the length becomes
// count + 999); counts, not lengths, say how many elements are in use.
//
// Nothing here throws, logs or includes an OS or toolkit header.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Platform.h"

// ---------------------------------------------------------------------------
// Entity kinds: the code in TJwwEntNo::yn.
enum TJwwEntKind : int32_t {
  ekRemoved = 0,  // skipped by everything that walks the index
  ekLine = 1,     // EntLine
  ekCircle = 2,   // EntCirc
  ekArc = 3,      // EntArc
  ekText = 4,     // EntText
  ekPoint = 5,    // EntPnt
  ekMark = 6,     // EntMark
  ekDim = 7,      // EntDim
  ekBlock = 8,    // EntBlk (never written back)
  ekSolid2 = 9,   // EntSld2
  ekSolid3 = 10,  // EntSld3
  ekSolid4 = 11,  // EntSld4
  ekSolidC = 12,  // EntSldC ("sc")
  ekSolidE = 13,  // EntSldE ("se")
  ekSolidO = 14,  // EntSldO ("so")
  ekSolidG = 15,  // EntSldG ("sg")
};

// The attributes of one entity (embedded as att in every entity record).
struct TJwwEntAttr {
  int32_t IPNo = 0;  // indicated point the entity refers to ("hhp"), 0 none
  int32_t LGrp = 0;  // layer group 0..15 ("lg")
  int32_t Lay = 0;   // layer 0..15 within the group ("ly")
  int32_t Col = 0;   // colour ("lc"); texts: text colour; solids: 10 = own Color
  int32_t Ltp = 0;   // line type ("lt")
  int32_t Wid = 0;   // line width ("lw")
  int32_t Attr = 0;  // attribute bits 1, 2, 4, 8, 16 ("z1".."z5")
  friend bool operator==(const TJwwEntAttr&, const TJwwEntAttr&) = default;
};

// One entry of the entity index.
struct TJwwEntNo {
  int32_t yn = 0;  // entity kind (TJwwEntKind)
  int32_t no = 0;  // position in the kind's array, from 0
};

// One indicated point ("hp").
struct TJwwIndPoint {
  bool flg = false;  // the host gave this point
  double x = 0.0, y = 0.0;
  int32_t sta = 0;   // suffix: 0 none, 1 "-", 2 "ln", 3 "ci", 4 "ch"
};

// A line: bare line record «x1 y1 x2 y2».
struct TJwwEntLine {
  TJwwEntAttr att;
  int32_t CrvNo = 0;  // curve run ("pl") it came in; 0 for a single line
  double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
};

// A circle: «ci cx cy r».
struct TJwwEntCircle {
  TJwwEntAttr att;
  double cx = 0.0, cy = 0.0, cr = 0.0;
};

// An arc: «ci cx cy r sa ea he ka» (angles, flatness ratio, axis angle).
struct TJwwEntArc {
  TJwwEntAttr att;
  double cx = 0.0, cy = 0.0, cr = 0.0;
  double sa = 0.0, ea = 0.0, he = 0.0, ka = 0.0;
};

// A text: «ch x1 y1 x2 y2 "text» (keyword by no).
struct TJwwEntText {
  TJwwEntAttr att;   // att.Col is the colour of the text
  int32_t no = 0;    // keyword: ch 0, cv 1, cs 2, cr 3, co 4, cp 5, ct 6, ck 7, cz 8, c2 9
  int32_t cc = 0;    // the "cc" digit 0..8
  int32_t cn = 0;    // text type: 1..10 selects Mojisyu; other values: explicit size
  double mw = 0.0, mh = 0.0, md = 0.0;  // character width, height, D value
  double x1 = 0.0, y1 = 0.0;            // first coordinate pair
  double x2 = 0.0, y2 = 0.0;            // direction; never both zero when written
  std::u16string fo;                    // font name
  std::u16string st;                    // the text
};

// A point: «pt x y».
struct TJwwEntPnt {
  TJwwEntAttr att;  // att.Col is the point colour ("pn")
  double px = 0.0, py = 0.0;
};

// A mark: «pt x y bai ang cod».
struct TJwwEntMark {
  TJwwEntAttr att;
  double px = 0.0, py = 0.0;
  double bai = 0.0;   // scale factor
  double ang = 0.0;   // angle
  int32_t cod = 0;    // mark code
};

// A dimension: "msg", its line, then its "cs" text.
struct TJwwEntDim {
  TJwwEntAttr att;
  TJwwEntLine lin;  // the dimension line (own attributes, CrvNo 0)
  TJwwEntText txt;  // the dimension text (no 2)
};

// A block reference: «BL x y name» (read, never written back).
struct TJwwEntBlk {
  TJwwEntAttr att;
  double px = 0.0, py = 0.0;
  std::u16string nam;
};

// Solids: «sl» with 2, 3 or 4 points. Color is the packed RGB value
// (red + green * 256 + blue * 65536) in effect when att.Col is 10.
struct TJwwEntSld2 {
  TJwwEntAttr att;
  int32_t Color = 0;
  double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
};

struct TJwwEntSld3 {
  TJwwEntAttr att;
  int32_t Color = 0;
  double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0, x3 = 0.0, y3 = 0.0;
};

struct TJwwEntSld4 {
  TJwwEntAttr att;
  int32_t Color = 0;
  double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
  double x3 = 0.0, y3 = 0.0, x4 = 0.0, y4 = 0.0;
};

// Arc solids «sc» (kind 12) and «se» (kind 13): centre, radius, flatness
// ratio, axis angle, two angles, and a code.
struct TJwwEntSldC {
  TJwwEntAttr att;
  int32_t Color = 0;
  double cx = 0.0, cy = 0.0, cr = 0.0, he = 0.0, ka = 0.0, sa = 0.0, da = 0.0;
  int32_t fl = 0;
};

// Ring solids «so» (kind 14) and «sg» (kind 15): as TJwwEntSldC with an inner
// radius ri in place of the code.
struct TJwwEntSldD {
  TJwwEntAttr att;
  int32_t Color = 0;
  double cx = 0.0, cy = 0.0, cr = 0.0, he = 0.0, ka = 0.0, sa = 0.0, da = 0.0;
  double ri = 0.0;
};

// One segment of the polyline buffer.
struct TJwwPLine {
  double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
};

// One text type ("hcw", "hch", "hcd", "hcc").
struct TJwwMojisyu {
  double mw = 3.0;  // character width
  double mh = 3.0;  // character height
  double md = 0.0;  // D value
  int32_t mc = 2;   // colour of texts of this type
};

// What the replays (S_EntAll, S_EntAllp, S_EntAllSave) wrote, and the held
// entities they did not write, by reason. S_Init sets every count to 0; each
// replay adds to them. An answer that lost a line for lack of memory is
// refused by the saver and counted nowhere.
struct TJwwReplayCounts {
  int32_t written = 0;     // entities written
  int32_t degenerate = 0;  // too small to draw: points that coincide within 1e-10,
                           // a radius of at most 1e-10, a zero flatness ratio or
                           // text direction, a ring whose inner radius is not
                           // inside its outer one
  int32_t notFinite = 0;   // a coordinate, size or angle (a text's width, height
                           // or D value included) that is not a finite number
  int32_t badCode = 0;     // arc solids whose code the host does not take
                           // ("sc": 0, 5, 100, -1; "se": 0, 100)
  int32_t blankText = 0;   // texts of nothing but blanks and control characters
  int32_t blocks = 0;      // blocks: the format has no record to write them back
  int32_t notHeld = 0;     // index entries that point at no held entity (only
                           // after a program changed the arrays or the index)
  int32_t NotWritten() const {
    return degenerate + notFinite + badCode + blankText + blocks + notHeld;
  }
  friend bool operator==(const TJwwReplayCounts&, const TJwwReplayCounts&) = default;
};

// How a change of what is held ended (AppendHeld, ReplaceHeld).
enum class TJwwEdit : uint8_t {
  Ok,
  OutOfRange,  // first/count outside what is held, or more than an array can hold
  NoMemory,    // no room for the new elements; nothing was changed
};

// The row of the kinds' table for kind K (after TJGdata): its record type,
// its array and its count.
template <int32_t K>
struct TJwwKind;

// ---------------------------------------------------------------------------
// A row of the reader's dispatch table, named in exchange/RecordRow.h.
enum class RecordRow : uint8_t;
// Where a streamed save's records go (exchange/Answer.h).
namespace jww_answer {
struct Sink;
}

class TJGdata {
 private:
  // Attribute state. While the file is read: the reading attributes the next
  // entity takes. Entities added in code take them too. After S_Init: the
  // last value written for each attribute record (repeat suppression).
  // Their initial values are set in one place, ResetWrittenAttrs
  // (exchange/Container.cpp), which the constructor runs through DataInit.
  bool w_FlgLGrp, w_FlgLay, w_FlgCol, w_FlgLtp, w_FlgWid, w_FlgMjs, w_FlgMbs, w_FlgFont,
      w_FlgPCol, w_FlgSCol;
  int32_t w_IPNo = 0;
  int32_t w_LGrp;
  int32_t w_Lay;
  int32_t w_Col;
  int32_t w_Ltp;
  int32_t w_Wid;
  int32_t w_Mjs;
  double w_MjsW;
  double w_MjsH;
  double w_MjsD;
  int32_t w_MjsC;
  int32_t w_Mbs;
  std::u16string w_Font;
  int32_t w_Attr = 0;
  int32_t w_CrvNo = 0;
  bool w_CrvFl = false;
  bool w_DimFl = false;
  int32_t w_PtCol;
  int32_t w_SlCol;

 public:
  // Header values the host reports.
  bool MojiCode = false;   // the file was UTF-8 (with its mark): answer in UTF-8
  double Jikukaku = 0.0;   // axis angle ("hk")
  std::u16string ZumenFile;  // drawing file name ("file=")
  std::array<double, 16> LGrpScale{};      // per layer group ("hs"), 1.0 each
  double ZumenXsize = 1189.0;              // sheet ("hzs"): A0 in mm
  double ZumenYsize = 841.0;
  std::array<TJwwMojisyu, 11> Mojisyu{};   // text types 1..10 (element 0 unused)
  std::array<int32_t, 357> RGB{};          // "hrgb" values 1..356 (element 0 unused)
  bool Zusun = false;                      // "bz" was read; the replay repeats it
  double AreaX1 = 0.0, AreaY1 = 0.0, AreaX2 = 0.0, AreaY2 = 0.0;  // "hn"

  // Current attributes: the host's settings, from the first record of each kind.
  int32_t CurLGrp = 0;
  int32_t CurLay = 0;
  int32_t CurCol = 1;
  int32_t CurLtp = 1;
  int32_t CurWid = 0;
  int32_t CurMjs = 1;
  double CurMjsW = 2.0;
  double CurMjsH = 2.0;
  double CurMjsD = 0.0;
  int32_t CurMjsC = 1;
  std::u16string CurFont;

  // Tables.
  std::vector<TJwwIndPoint> IPoints;       // length 100; points 1..99
  int32_t IPointN = 0;                     // "hp" records stored
  bool WidF = false;                       // the file held a width record
  std::vector<int32_t> LGrpStat;           // length 16
  std::vector<std::u16string> LGrpName;    // length 16
  std::vector<int32_t> LayStat;            // length 256, layer L of group G at G*16+L
  std::vector<std::u16string> LayName;     // length 256

  // Entity index and held entities, each count just before its array.
  int32_t EntN = 0;
  std::vector<TJwwEntNo> EntNo;
  int32_t EntLineN = 0;
  std::vector<TJwwEntLine> EntLine;
  TJwwEntLine EntSunLine;  // the line of the dimension being read; not an entity
  int32_t EntCircN = 0;
  std::vector<TJwwEntCircle> EntCirc;
  int32_t EntArcN = 0;
  std::vector<TJwwEntArc> EntArc;
  int32_t EntTextN = 0;
  std::vector<TJwwEntText> EntText;
  int32_t EntPntN = 0;
  std::vector<TJwwEntPnt> EntPnt;
  int32_t EntMarkN = 0;
  std::vector<TJwwEntMark> EntMark;
  int32_t EntDimN = 0;
  std::vector<TJwwEntDim> EntDim;
  int32_t EntBlkN = 0;
  std::vector<TJwwEntBlk> EntBlk;
  int32_t EntSld2N = 0;
  std::vector<TJwwEntSld2> EntSld2;
  int32_t EntSld3N = 0;
  std::vector<TJwwEntSld3> EntSld3;
  int32_t EntSld4N = 0;
  std::vector<TJwwEntSld4> EntSld4;
  int32_t EntSldCN = 0;
  std::vector<TJwwEntSldC> EntSldC;
  int32_t EntSldEN = 0;
  std::vector<TJwwEntSldC> EntSldE;
  int32_t EntSldON = 0;
  std::vector<TJwwEntSldD> EntSldO;
  int32_t EntSldGN = 0;
  std::vector<TJwwEntSldD> EntSldG;

  // Output buffer: the lines of the answer, without line ends.
  int32_t t_MemN = 0;
  std::vector<std::u16string> t_Mem;
  // A line could not be stored (out of memory): the buffer no longer holds
  // the whole answer, so SaveTempFile refuses to save and the exchange file
  // keeps the host's bytes. StopJwwGaibu clears it.
  bool t_MemLost = false;
  // Polyline buffer: its length is always exactly t_PLineN.
  int32_t t_PLineN = 0;
  std::vector<TJwwPLine> t_PLine;

  // Display colours (packed RGB) of the last colour / solid colour set through
  // the adders.
  int32_t aCol = 0;
  int32_t aSCol = 0;

  // What the last OpenTempFile / SaveTempFile found (for clear messages).
  // LastSave.replaced counts the characters of the answer that its encoding
  // could not hold and wrote as "?".
  LoadResult LastLoad;
  SaveResult LastSave;
  // When true, SaveTempFile and S_EntAllSave refuse an answer in which a
  // character would be written as "?": nothing is saved, the file keeps its
  // bytes, and LastSave names the first such character and its line. False by
  // default: the answer is saved with the replacement, and LastSave counts it.
  bool RefuseReplacement = false;

  // What the replays wrote and what they did not write, by reason.
  TJwwReplayCounts Replayed;
  // The last replay (S_EntAll, S_EntAllp, S_EntAllSave) was stopped with
  // Escape: nothing it collected was kept.
  bool ReplayStopped = false;

  // --- Container (setup, teardown, index) ---------------------------------
  TJGdata();            // Create: DataInit
  virtual ~TJGdata();   // Destroy: DataFree
  TJGdata(const TJGdata&) = default;
  TJGdata& operator=(const TJGdata&) = default;
  TJGdata(TJGdata&&) = default;
  TJGdata& operator=(TJGdata&&) = default;

  void DataInit();
  void DataFree();
  void SetEntNo(int32_t a_yn, int32_t a_no);
  void SetEntAttr(TJwwEntAttr& at) const;
  static void CopyEntAttr(TJwwEntAttr& a1, const TJwwEntAttr& a2);

  // --- What is held, by kind (the kinds' table below) ----------------------
  // Entities of a kind in use: the count, never beyond the array (a count or
  // array changed by hand is not read past). ekRemoved: the index's length.
  // -1 for a kind outside 0..15.
  int32_t HeldCount(int32_t kind) const;
  // True when first .. first + count - 1 lie within HeldCount(kind) (count 0:
  // first may be the count itself). Every bulk access checks this.
  bool HeldRange(int32_t kind, int32_t first, int32_t count) const;
  // Every entity of a kind leaves the container: its index entries become
  // ekRemoved (the index keeps its length and order) and its array is
  // emptied. False for a kind outside 1..15.
  bool RemoveKind(int32_t kind);
  // Appends count entities of kind K as given, after every held one, each
  // with its index entry: fill(i, record) fills element i of them (attributes
  // included; nothing is tested). All or nothing.
  template <int32_t K, class Fill>
  TJwwEdit AppendHeld(int32_t count, Fill&& fill);
  // Puts new values over the held entities first .. first + count - 1 of
  // kind K: fill(i, record) changes element first + i in place. Each keeps
  // its place in the index. OutOfRange (nothing changed) unless HeldRange.
  template <int32_t K, class Fill>
  TJwwEdit ReplaceHeld(int32_t first, int32_t count, Fill&& fill);

  // --- Reading --------------------------------------------------------------
  // Loads the exchange file and reads every line, reading the file once. True
  // when the file was read; LastLoad says what was found. All or nothing: a
  // file that cannot be read or decoded, holds a NUL or changes while it is
  // read leaves the container as it was.
  bool OpenTempFile(const std::u16string& fn);
  // As OpenTempFile, for an exchange file's bytes already in memory (read
  // from a pipe, for instance): the same encodings, the same strict
  // decoding, the same all-or-nothing outcome and LastLoad.
  bool OpenTempBytes(std::string_view bytes);
  // For a program that reads a file only to save its converted answer with
  // SaveLinesAsSolids or SaveLinesAsSolidsToBytes: the lines of the files
  // read from now on are held only as the solids they become, their end
  // points and the attributes a solid keeps, in under half the room, and are in
  // none of EntLine, EntLineN, EntNo and EntN (SolidLineCount counts them).
  // Those saves write them after the lines of EntLine, as the conversion
  // would; every other replay (S_EntAll, the counts of CountReplay) writes
  // them as those solids too, after the index's entities, so that no answer
  // leaves them out. Nothing else sees them.
  void HoldLinesAsSolidsOnly() { solidLinesOnly_ = true; }
  int32_t SolidLineCount() const { return static_cast<int32_t>(solidLines_.size()); }
  // Reads one line of an exchange file (public for tests and tools that
  // feed lines themselves).
  void ParseTempLine(std::u16string_view line);

  // --- Output buffer and saving --------------------------------------------
  void SendMem(std::u16string_view s);
  void StopJwwGaibu();
  // Writes the buffer ("hq" when empty) atomically over fn, UTF-8 with its
  // mark when MojiCode, else the ANSI code page. On failure fn keeps its
  // previous bytes; LastSave says why.
  bool SaveTempFile(const std::u16string& fn);
  // The bytes SaveTempFile writes (with the replacement, whatever
  // RefuseReplacement says); when replaced is given, the characters written
  // as "?" are counted there.
  std::string AnswerBytes(Replacements* replaced = nullptr) const;
  // As SaveTempFile, with the bytes put into out instead of a file (an
  // answer for standard output): the same refusals (an incomplete answer, a
  // character its encoding cannot hold when RefuseReplacement is set) and
  // the same LastSave. On failure out is empty.
  bool SaveTempBytes(std::string& out);
  // The name of the answer's encoding: "UTF-8" when MojiCode, otherwise the
  // ANSI code page's ("CP932").
  const char* AnswerEncodingName() const;

  // --- Attribute records ---------------------------------------------------
  static int32_t GetColorDisp(int32_t col);
  void S_Init();
  void S_Comment(std::u16string_view s);
  void S_Area();
  void S_LGrp(int32_t lgrp);
  void S_Lay(int32_t lay);
  void S_Col(int32_t col, int32_t mode);
  void S_Ltp(int32_t ltp, int32_t mode);
  void S_Wid(int32_t wid);
  void S_Mjs(int32_t mjs, double mw, double mh, double md, int32_t col, int32_t mode);
  void S_Mbs(int32_t mbs);
  void S_Font(std::u16string_view fnt);
  void S_PCol(int32_t col, int32_t mode);
  void S_SCol(int32_t col);
  void S_SColRGB(int32_t r, int32_t g, int32_t b);
  void S_Attr(int32_t att);
  void S_Attr(bool at1, bool at2, bool at3, bool at4, bool at5);
  void S_Attr(int32_t at1, int32_t at2, int32_t at3, int32_t at4, int32_t at5);

  // --- Entity records -------------------------------------------------------
  void S_Line(double x1, double y1, double x2, double y2);
  void S_PLineStart();
  void S_PLineEnd();
  void S_PLine();
  void S_PLineReset();
  void S_PLineSet(double px1, double py1, double px2, double py2);
  void S_Ten(double x, double y);
  void S_Mark(double x, double y, double bai, double ang, int32_t cod);
  void S_Circle(double x, double y, double r);
  void S_Arc(double x, double y, double r, double sa, double ea, double h, double ka);
  void S_Text(int32_t no, double x1, double y1, double x2, double y2, std::u16string_view m);
  void S_Dim(double lx1, double ly1, double lx2, double ly2, double tx1, double ty1,
             double tx2, double ty2, std::u16string_view m);
  void S_Solid2(double x1, double y1, double x2, double y2);
  void S_Solid3(double x1, double y1, double x2, double y2, double x3, double y3);
  void S_Solid4(double x1, double y1, double x2, double y2, double x3, double y3,
                double x4, double y4);
  void S_SolidC(double x, double y, double r, double h, double ka, double sa, double da,
                int32_t cod);
  void S_SolidD(double x, double y, double r, double h, double ka, double sa, double da,
                int32_t cod);
  void S_SolidO(double x, double y, double r, double h, double ka, double sa, double da,
                double ri);
  void S_SolidG(double x, double y, double r, double h, double ka, double sa, double da,
                double ri);

  // --- Replay ---------------------------------------------------------------
  // a1, a2: layer group / layer override (keep: outside 0..15); a3..a7:
  // colour, line type, width, text colour, cc digit (keep: -1); a8: solid
  // colour used when a3 is 10.
  void S_EntAll(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6,
                int32_t a7, int32_t a8);
  // S_EntAll followed by SaveTempFile(fn): the same bytes saved, the same
  // Escape probes, the same outcome (LastSave), but the records go to the
  // file as bytes while the entities are written (the buffer's lines
  // first), so that a very large answer is never held whole. Afterwards the output buffer is empty,
  // whatever the outcome (a later SaveTempFile writes "hq"), unless a line
  // was lost for lack of memory (t_MemLost stays, and saving refuses).
  bool S_EntAllSave(const std::u16string& fn, int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                    int32_t a5, int32_t a6, int32_t a7, int32_t a8);
  // The answer of the line-to-solid conversion (ConvertLinesToSolids) and
  // S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0), saved as S_EntAllSave saves
  // it, without the conversion: every held line is written as the
  // two-point solid the conversion makes of it, after every other entity,
  // and the held data stays as it is. For a container whose index names
  // held entities only (as a file read gives it): the same bytes, the same
  // Escape probes, the same counts (Replayed) and outcome (LastSave). For a
  // program that saves the answer and ends, where nothing can look at the
  // held solids (line2solid, the window's OK).
  bool SaveLinesAsSolids(const std::u16string& fn);
  // The same answer's bytes into out instead of a file (standard output):
  // the same refusals and LastSave; on failure out is empty.
  bool SaveLinesAsSolidsToBytes(std::string& out);
  // As S_EntAll, but lines of curve runs are written last, each run in its
  // own "pl" ... "#" block.
  void S_EntAllp(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6,
                 int32_t a7, int32_t a8);
  // The counts (Replayed) that S_Init and S_EntAll(-1, -1, -1, -1, -1, -1,
  // -1, 0) would give, without writing: each entity's writer only decides
  // whether it would write its record, the output buffer is left as it is,
  // and no Escape probe is asked. Replayed holds the counts afterwards and
  // the written attributes are as S_Init leaves them. For a program that
  // shows what a replay would not write back.
  TJwwReplayCounts CountReplay();

  // --- Adding entities --------------------------------------------------------
  void A_LGrp(int32_t lgrp);
  void A_Lay(int32_t lay);
  void A_Col(int32_t col, int32_t mode);
  void A_Ltp(int32_t ltp, int32_t mode);
  void A_Wid(int32_t wid);
  void A_Mjs(int32_t mjs, double mw, double mh, double md, int32_t col, int32_t mode);
  void A_Mbs(int32_t mbs);
  void A_Font(std::u16string_view fnt);
  void A_PCol(int32_t col, int32_t mode);
  void A_SCol(int32_t col);
  void A_SColRGB(int32_t r, int32_t g, int32_t b);
  void A_Attr(int32_t att);

  void A_Line(double ax1, double ay1, double ax2, double ay2);
  void A_Ten(double ax, double ay);
  void A_Mark(double ax, double ay, double abai, double aang, int32_t acod);
  void A_Circle(double ax, double ay, double ar);
  void A_Arc(double ax, double ay, double ar, double asa, double aea, double ah, double aka);
  void A_Text(int32_t ano, double ax1, double ay1, double ax2, double ay2,
              std::u16string_view am);
  void A_Dim(double lx1, double ly1, double lx2, double ly2, double tx1, double ty1,
             double tx2, double ty2, std::u16string_view m);
  void A_Solid2(double ax1, double ay1, double ax2, double ay2);
  void A_Solid3(double ax1, double ay1, double ax2, double ay2, double ax3, double ay3);
  void A_Solid4(double ax1, double ay1, double ax2, double ay2, double ax3, double ay3,
                double ax4, double ay4);
  void A_SolidC(double ax, double ay, double ar, double ah, double aka, double asa,
                double ada, int32_t acod);
  void A_SolidD(double ax, double ay, double ar, double ah, double aka, double asa,
                double ada, int32_t acod);
  void A_SolidO(double ax, double ay, double ar, double ah, double aka, double asa,
                double ada, double ari);
  void A_SolidG(double ax, double ay, double ar, double ah, double aka, double asa,
                double ada, double ari);

  // The same adders with explicit attributes for the new entity.
  void A_Line(const TJwwEntAttr& at, double ax1, double ay1, double ax2, double ay2);
  void A_Ten(const TJwwEntAttr& at, double ax, double ay);
  void A_Mark(const TJwwEntAttr& at, double ax, double ay, double abai, double aang,
              int32_t acod);
  void A_Circle(const TJwwEntAttr& at, double ax, double ay, double ar);
  void A_Arc(const TJwwEntAttr& at, double ax, double ay, double ar, double asa, double aea,
             double ah, double aka);
  void A_Text(const TJwwEntAttr& at, int32_t ano, double ax1, double ay1, double ax2,
              double ay2, std::u16string_view am);
  void A_Dim(const TJwwEntAttr& at, double lx1, double ly1, double lx2, double ly2,
             double tx1, double ty1, double tx2, double ty2, std::u16string_view m);
  void A_Solid2(const TJwwEntAttr& at, double ax1, double ay1, double ax2, double ay2);
  void A_Solid3(const TJwwEntAttr& at, double ax1, double ay1, double ax2, double ay2,
                double ax3, double ay3);
  void A_Solid4(const TJwwEntAttr& at, double ax1, double ay1, double ax2, double ay2,
                double ax3, double ay3, double ax4, double ay4);
  void A_SolidC(const TJwwEntAttr& at, double ax, double ay, double ar, double ah,
                double aka, double asa, double ada, int32_t acod);
  void A_SolidD(const TJwwEntAttr& at, double ax, double ay, double ar, double ah,
                double aka, double asa, double ada, int32_t acod);
  void A_SolidO(const TJwwEntAttr& at, double ax, double ay, double ar, double ah,
                double aka, double asa, double ada, double ari);
  void A_SolidG(const TJwwEntAttr& at, double ax, double ay, double ar, double ah,
                double aka, double asa, double ada, double ari);

  // Read-only views of the attribute state, for tests and tools.
  struct WState {
    bool FlgLGrp, FlgLay, FlgCol, FlgLtp, FlgWid, FlgMjs, FlgMbs, FlgFont, FlgPCol, FlgSCol;
    int32_t IPNo, LGrp, Lay, Col, Ltp, Wid, Mjs;
    double MjsW, MjsH, MjsD;
    int32_t MjsC, Mbs;
    std::u16string Font;
    int32_t Attr, CrvNo;
    bool CrvFl, DimFl;
    int32_t PtCol, SlCol;
  };
  WState GetWState() const;

 private:
  // Appends an element to a kind's array by the growth rule and returns it.
  template <class T>
  static T& GrowAppend(std::vector<T>& arr, int32_t& count);
  // Appends an entity of kind K: index entry, element, attributes.
  template <int32_t K>
  typename TJwwKind<K>::Record& AppendEntity();

  // Reading (exchange/Read*.cpp). A line is read as the file's bytes; only
  // the fields that hold text are decoded, in textEnc_ (the ANSI code page
  // or UTF-8).
  bool OpenWith(const std::function<LoadResult(const RunTaker&)>& load);
  // Reads one line of a file (offset: its first byte's in the file; ended:
  // 1 when a line end follows it); false, with fault saying where, when its
  // tail does not decode.
  bool ParseLine(std::string_view line, size_t ended, size_t offset, LoadResult& fault);
  void ReadRecord(std::string_view line);
  bool CoversTail(std::string_view field) const;
  void SplitFields(std::string_view line);
  void JoinRest(std::string_view line, size_t p, size_t start, size_t i);
  // A field's text: its bytes decoded.
  void DecodeField(std::string_view bytes, std::u16string& out);
  std::u16string FieldText(std::string_view bytes);
  std::u16string decoded_;  // DecodeField's scratch, reused
  // Reading a file: its tails decode strictly (strict_). The tail of the
  // line being read, from its first double quote on, when it holds bytes
  // beyond ASCII that the loader left unchecked; whether a field that holds
  // it decoded.
  bool strict_ = false;
  std::string_view tail_;
  bool tailDecoded_ = false;
  void ReserveForBytes(size_t bytes);
  // The written attributes' initial values (DataInit and S_Init).
  void ResetWrittenAttrs();
  // A new text's cc digit, text type, sizes and colour from the values in
  // force (the reader, the adders and dimensions share it).
  void SetTextType(TJwwEntText& t) const;
  // A text type outside 0..10 replaced by the host's current one (S_Mjs and
  // A_Mjs share it).
  void TextTypeFallback(int32_t& mjs, double& mw, double& mh, double& md, int32_t& col) const;
  // The type-0 sizes and colour in force for the texts that follow.
  void KeepTextSize(double mw, double mh, double md, int32_t col);
  // The record readers by row (exchange/RecordRow.h): the setting rows by
  // their kind (header, attribute, curve run, indicated point), the entity
  // rows in ReadEntities.cpp.
  void ReadSettingRecord(RecordRow row);
  void ReadHeaderRecord(RecordRow row);
  void ReadAttributeRecord(RecordRow row);
  void ReadRunRecord(RecordRow row);
  void ReadIndPointRecord(RecordRow row);
  void ReadEntityRecord(RecordRow row);
  void ReadText(TJwwEntText& t, int32_t no);
  void ReadSolidSl(int nFields);

  // Why the entity writer called last dropped its entity (EntityRecords.cpp),
  // for the replay's counts: Dropped() records it and says whether it drops.
  enum class Drop : uint8_t { None, NotFinite, Degenerate, BadCode, BlankText };
  Drop lastDrop_ = Drop::None;
  bool Dropped(bool notFinite, bool degenerate, Drop other = Drop::None);
  // CountReplay is walking: every writer stops at Dropped(), which then
  // always says to drop, and lastDrop_ alone tells whether it would write.
  bool counting_ = false;

  // Replay (exchange/Replay.cpp). Overrides holds the eight overrides of a
  // replay (a1 .. a8), built once from its arguments.
  struct Overrides;
  // The entity of index entry (kind, no) when it is held; counts notHeld
  // otherwise.
  template <class T>
  const T* HeldEntity(const std::vector<T>& arr, int32_t count, int32_t no);
  // Writes an entity's attribute-bit records and then its record through
  // rec; counts it as written, or takes the bits back and counts why not.
  template <class F>
  void BitsThenRecord(int32_t attr, F&& rec);
  void S_EntLine(int32_t no, const Overrides& o);
  void S_EntLineP(int32_t no, const Overrides& o, int32_t p, int32_t& tracker);
  void S_EntCirc(int32_t no, const Overrides& o);
  void S_EntArc(int32_t no, const Overrides& o);
  void S_EntText(int32_t no, const Overrides& o);
  void S_EntPnt(int32_t no, const Overrides& o);
  void S_EntMark(int32_t no, const Overrides& o);
  void S_EntDim(int32_t no, const Overrides& o);
  void S_EntSld2(int32_t no, const Overrides& o);
  void S_EntSld2(const TJwwEntSld2& e, const Overrides& o);
  void S_EntSld3(int32_t no, const Overrides& o);
  void S_EntSld4(int32_t no, const Overrides& o);
  void S_EntSldC(int32_t no, const Overrides& o);
  void S_EntSldE(int32_t no, const Overrides& o);
  void S_EntSldO(int32_t no, const Overrides& o);
  void S_EntSldG(int32_t no, const Overrides& o);
  void S_EntHead(const TJwwEntAttr& att, const Overrides& o);
  void S_EntSolidColour(const TJwwEntAttr& att, int32_t color, const Overrides& o);
  void S_EntTextSettings(const TJwwEntText& t, const Overrides& o);
  // Writes one held entity of any kind but lines (shared by both replays).
  void S_EntOne(int32_t yn, int32_t no, const Overrides& o);
  // The one walk of S_EntAll and S_EntAllSave over the index: each step
  // writes its next part into the output buffer (Replay.cpp).
  struct ReplayWalk;
  bool ReplayStep(ReplayWalk& w);
  ReplayWalk Walk(const Overrides& o, int32_t n, bool linesAsSolids) const;
  // The walk of S_EntAllSave and SaveLinesAsSolids, its records going
  // straight into the answer's bytes, handed to save() a piece at a time;
  // fn, when not empty, is where an answer abandoned or refused midway is
  // saved instead (its closing records, or the refusal).
  bool ReplaySave(const Overrides& o, bool linesAsSolids,
                  const std::function<SaveResult(const std::function<SavePiece()>&)>& save,
                  const std::u16string& fn);
  // Refuses the save of an answer that lost a line for lack of memory.
  void RefuseIncomplete();

  int32_t GetColNo(int32_t col) const;
  int32_t GetLtpNo(int32_t ltp) const;

  // The ten attribute records with their repeat suppression, one table row
  // each (Output.cpp), in the order of the force flags.
  enum class Attr : uint8_t { LGrp, Lay, Col, Ltp, Wid, Mjs, Mbs, Font, PCol, SCol };
  struct AttrRecord;
  static constexpr AttrRecord RecordOf(Attr a);
  // The record's flag is down and v is the value last written: nothing to write.
  template <Attr A>
  bool Unchanged(int32_t v) const;
  // The record was written with v: its flag goes down and v is kept.
  template <Attr A>
  void Settle(int32_t v);
  // Writes the record with its one integer v unless Unchanged; true when
  // written.
  template <Attr A>
  bool PutAttr(int32_t v);

  // The record line a writer is building: Line() starts it with a keyword,
  // the Add methods add its fields, StoreLine() ends it. It goes to the
  // output buffer, built in line_ (reused from line to line) and stored as a
  // copy of exactly its length (an answer may hold millions of lines); or,
  // while a streamed save writes the answer (sink_), straight into the
  // answer's bytes.
  std::u16string line_;
  jww_answer::Sink* sink_ = nullptr;
  void Line(std::string_view keyword);
  void AddRaw(std::string_view ascii);     // more of the keyword
  void AddNum(double v);                   // a blank and the number (FltToStr)
  void AddFirstNum(double v);              // the number, first on the line
  void AddInt(int32_t v);                  // a blank and the integer
  void AddHex(int32_t v);                  // the integer's hexadecimal digits
  void AddText(std::u16string_view text);  // text as it is
  void StoreLine();
  void BareLine(double x1, double y1, double x2, double y2);
  void ArcSolid(std::string_view keyword, double x, double y, double r, double h, double ka,
                double sa, double da);
  // Appends one whole line to where the records go.
  void PutLine(std::u16string_view s);
  // Where the answer stands: lines written so far, to take back what
  // follows (BitsThenRecord).
  struct OutMark {
    int32_t memN;
    size_t bytes, lines;
  };
  OutMark Here() const;
  void Back(const OutMark& m);
  size_t LinesOut() const;
  // Makes room in the output buffer for the lines a replay of n index
  // entries is about to write (capacity only; lengths follow the block rule).
  void ReserveOutput(int32_t n);


  // Field store of the line being read: up to 400 fields, each a view into
  // the line's bytes; the one field that a double quote cuts in two is
  // joined in fldJoin_ (its storage reused from line to line). Valid only
  // while the line is read.
  static constexpr int kMaxFields = 400;
  std::array<std::string_view, kMaxFields> fld_{};
  std::string fldJoin_;
  int fldN_ = 0;
  TextEncoding textEnc_ = TextEncoding::Utf8;
  // Field k of the line being read; empty when the line has fewer.
  std::string_view Fld(int k) const {
    return k >= 0 && k < fldN_ ? fld_[static_cast<size_t>(k)] : std::string_view();
  }
  // A line could not be read whole for lack of memory (an entity of it is
  // not held); OpenTempFile then keeps nothing of the file.
  bool readLost_ = false;

  // The lines held only as solids (HoldLinesAsSolidsOnly): end points in
  // file order, and the attributes a solid keeps from its line by runs,
  // each from the first line that has them (consecutive lines mostly share
  // them).
  struct SolidLine {
    double x1, y1, x2, y2;
  };
  struct SolidLineAttrs {
    size_t from;
    int32_t LGrp, Lay, Col, Wid;
  };
  bool solidLinesOnly_ = false;
  std::vector<SolidLine> solidLines_;
  std::vector<SolidLineAttrs> solidLineAttrs_;
  void HoldSolidLine(double x1, double y1, double x2, double y2);
  TJwwEntSld2 SolidOfHeldLine(size_t k, size_t& run) const;
};

// The font name of a fresh object: "<ＭＳ ゴシック>".
extern const std::u16string kDefaultFont;

template <class T>
T& TJGdata::GrowAppend(std::vector<T>& arr, int32_t& count) {
  ++count;
  const size_t n = static_cast<size_t>(count);
  if (count % 1000 == 1) {
    arr.resize(n + 999);
  } else if (n > arr.size()) {
    // An array given an exact length elsewhere (the line conversion) grows
    // to the end of the current block instead of being written past.
    arr.resize(n + 999 - static_cast<size_t>((count - 1) % 1000));
  }
  return arr[n - 1];
}

// ---------------------------------------------------------------------------
// The kinds' table: which record type, array and count belong to which kind.
// Everything that goes over the kinds (setting up and freeing the container,
// the reader and the adders, removing and appending a kind, the C interface)
// asks this table rather than naming the arrays again.

template <int32_t K, class T, std::vector<T> TJGdata::*Arr, int32_t TJGdata::*Cnt>
struct TJwwKindRow {
  using Record = T;
  static constexpr int32_t kind = K;
  static std::vector<T>& Array(TJGdata& jg) { return jg.*Arr; }
  static const std::vector<T>& Array(const TJGdata& jg) { return jg.*Arr; }
  static int32_t& Count(TJGdata& jg) { return jg.*Cnt; }
  static int32_t Count(const TJGdata& jg) { return jg.*Cnt; }
};

// clang-format off
template <> struct TJwwKind<ekLine>   : TJwwKindRow<ekLine,   TJwwEntLine,   &TJGdata::EntLine, &TJGdata::EntLineN> {};
template <> struct TJwwKind<ekCircle> : TJwwKindRow<ekCircle, TJwwEntCircle, &TJGdata::EntCirc, &TJGdata::EntCircN> {};
template <> struct TJwwKind<ekArc>    : TJwwKindRow<ekArc,    TJwwEntArc,    &TJGdata::EntArc,  &TJGdata::EntArcN> {};
template <> struct TJwwKind<ekText>   : TJwwKindRow<ekText,   TJwwEntText,   &TJGdata::EntText, &TJGdata::EntTextN> {};
template <> struct TJwwKind<ekPoint>  : TJwwKindRow<ekPoint,  TJwwEntPnt,    &TJGdata::EntPnt,  &TJGdata::EntPntN> {};
template <> struct TJwwKind<ekMark>   : TJwwKindRow<ekMark,   TJwwEntMark,   &TJGdata::EntMark, &TJGdata::EntMarkN> {};
template <> struct TJwwKind<ekDim>    : TJwwKindRow<ekDim,    TJwwEntDim,    &TJGdata::EntDim,  &TJGdata::EntDimN> {};
template <> struct TJwwKind<ekBlock>  : TJwwKindRow<ekBlock,  TJwwEntBlk,    &TJGdata::EntBlk,  &TJGdata::EntBlkN> {};
template <> struct TJwwKind<ekSolid2> : TJwwKindRow<ekSolid2, TJwwEntSld2,   &TJGdata::EntSld2, &TJGdata::EntSld2N> {};
template <> struct TJwwKind<ekSolid3> : TJwwKindRow<ekSolid3, TJwwEntSld3,   &TJGdata::EntSld3, &TJGdata::EntSld3N> {};
template <> struct TJwwKind<ekSolid4> : TJwwKindRow<ekSolid4, TJwwEntSld4,   &TJGdata::EntSld4, &TJGdata::EntSld4N> {};
template <> struct TJwwKind<ekSolidC> : TJwwKindRow<ekSolidC, TJwwEntSldC,   &TJGdata::EntSldC, &TJGdata::EntSldCN> {};
template <> struct TJwwKind<ekSolidE> : TJwwKindRow<ekSolidE, TJwwEntSldC,   &TJGdata::EntSldE, &TJGdata::EntSldEN> {};
template <> struct TJwwKind<ekSolidO> : TJwwKindRow<ekSolidO, TJwwEntSldD,   &TJGdata::EntSldO, &TJGdata::EntSldON> {};
template <> struct TJwwKind<ekSolidG> : TJwwKindRow<ekSolidG, TJwwEntSldD,   &TJGdata::EntSldG, &TJGdata::EntSldGN> {};
// clang-format on

// Calls f(TJwwKind<K>{}) for every kind K from ekLine to ekSolidG, in order.
template <class F>
void ForEachKind(F&& f) {
  [&]<int32_t... I>(std::integer_sequence<int32_t, I...>) {
    (f(TJwwKind<I + ekLine>{}), ...);
  }(std::make_integer_sequence<int32_t, ekSolidG>{});
}

// Calls f(TJwwKind<K>{}) for the one kind K equal to kind; false (and f not
// called) for ekRemoved and any value outside the kinds.
template <class F>
bool VisitKind(int32_t kind, F&& f) {
  bool found = false;
  ForEachKind([&](auto row) {
    if (row.kind == kind) {
      found = true;
      f(row);
    }
  });
  return found;
}

template <int32_t K>
typename TJwwKind<K>::Record& TJGdata::AppendEntity() {
  int32_t& count = TJwwKind<K>::Count(*this);
  SetEntNo(K, count);
  auto& e = GrowAppend(TJwwKind<K>::Array(*this), count);
  SetEntAttr(e.att);
  return e;
}

template <int32_t K, class Fill>
TJwwEdit TJGdata::AppendHeld(int32_t count, Fill&& fill) {
  using Row = TJwwKind<K>;
  using T = typename Row::Record;
  if (count < 0) return TJwwEdit::OutOfRange;
  std::vector<T>& arr = Row::Array(*this);
  const int32_t held = HeldCount(K);
  const int32_t idx = HeldCount(ekRemoved);
  if (count > INT32_MAX - 1000 - (held > idx ? held : idx)) return TJwwEdit::OutOfRange;
  // The lengths follow the block rule: the end of the block that holds the
  // last element. Room is made for all of them first, so that running out
  // of memory leaves the container as it was.
  auto blockEnd = [](int32_t c) { return static_cast<size_t>((c + 999) / 1000) * 1000; };
  try {
    const size_t arrLen = blockEnd(held + count) > arr.size() ? blockEnd(held + count) : arr.size();
    const size_t idxLen =
        blockEnd(idx + count) > EntNo.size() ? blockEnd(idx + count) : EntNo.size();
    arr.reserve(arrLen);
    EntNo.reserve(idxLen);
    arr.resize(arrLen);
    EntNo.resize(idxLen);
  } catch (...) {
    return TJwwEdit::NoMemory;
  }
  for (int32_t i = 0; i < count; ++i) {
    T& e = arr[static_cast<size_t>(held + i)];
    e = T{};
    fill(i, e);
    EntNo[static_cast<size_t>(idx + i)] = TJwwEntNo{K, held + i};
  }
  Row::Count(*this) = held + count;
  EntN = idx + count;
  return TJwwEdit::Ok;
}

template <int32_t K, class Fill>
TJwwEdit TJGdata::ReplaceHeld(int32_t first, int32_t count, Fill&& fill) {
  if (!HeldRange(K, first, count)) return TJwwEdit::OutOfRange;
  auto* e = TJwwKind<K>::Array(*this).data() + first;
  for (int32_t i = 0; i < count; ++i) fill(i, e[i]);
  return TJwwEdit::Ok;
}

// ---------------------------------------------------------------------------
// The line-to-solid conversion (exchange/LineToSolid.cpp), the work of the
// tool m428 and of line2solid.

// Turns every held line into a two-point solid (same end points, layer
// group, layer, colour, width; line type 1, attribute bits 0, Color 0),
// appended after every other entity; the lines' index entries become kind 0
// and EntLine is emptied.
void ConvertLinesToSolids(TJGdata& jg);

// The whole answer after a confirmation, held in the output buffer: "hd",
// the conversion, the replay of every held entity. Returns false when the
// replay was abandoned with Escape (the buffer then holds at most the
// closing layer records). For an answer that goes somewhere other than the
// exchange file (standard output, tests); tools save with
// SaveConvertedAnswer.
bool BuildAnswer(TJGdata& jg);

// The steps of SaveConvertedAnswer, for a status line.
enum class ConvertStep : uint8_t {
  Started,     // before "hd" is appended
  Converting,  // before the lines become solids
  Writing,     // before the replay that makes the file
};

// BuildAnswer followed by jg.SaveTempFile(fn): the same bytes saved and the
// same outcome (jg.LastSave), but the answer's lines go to the file while
// they are made, so that a very large answer is never held whole in memory.
// The output buffer is empty afterwards (S_EntAllSave). step, when given, is
// called before each step.
bool SaveConvertedAnswer(TJGdata& jg, const std::u16string& fn,
                         const std::function<void(ConvertStep)>& step = nullptr);

// SaveConvertedAnswer's answer, saved the same way with the same outcome,
// for a program that ends once it is saved: the held lines are written as
// their solids without being converted first (TJGdata::SaveLinesAsSolids),
// so that the container keeps its lines and no solid is ever held.
bool SaveConvertedAnswerFromLines(TJGdata& jg, const std::u16string& fn,
                                  const std::function<void(ConvertStep)>& step = nullptr);

// For a program that ends once its answer is saved (line2solid, the
// window): keeps jg until the process ends instead of freeing it now, since
// freeing every array and text of a large drawing takes time that nothing
// needs; the container kept before, if any, is freed. What is kept stays
// reachable, so that a leak check finds nothing lost.
void KeepUntilExit(std::unique_ptr<TJGdata> jg);
