// The output buffer, the attribute records with their repeat suppression, the
// host's colour and line-type codes, the display colours, and saving.
//
// Every line of the answer is collected in t_Mem first and turned into bytes
// in one place (AnswerBytes); the disk is touched only by SaveTempFile.
//
// A line that cannot be stored (out of memory) is not allowed to vanish
// silently: t_MemLost is set and SaveTempFile then refuses to save, so the
// host never receives an answer with records missing.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exchange/Answer.h"
#include "exchange/JwwGaibu.h"
#include "exchange/Rules.h"
#include "platform/Platform.h"
#include "util/MyFunc.h"

namespace {

// Upper-case hexadecimal of the value's 32-bit pattern, no leading zeros (at
// least one digit): 10 gives "A", 16 gives "10", -1 gives "FFFFFFFF".
void AppendHex(std::u16string& out, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  char16_t digits[8];
  int n = 0;
  do {
    const uint32_t d = u & 0xFu;
    digits[n++] = static_cast<char16_t>(d < 10 ? u'0' + d : u'A' + (d - 10));
    u >>= 4;
  } while (u != 0);
  while (n > 0) out += digits[--n];
}

// Turns the buffer into the answer's bytes, a piece at a time: "hq" alone
// when the buffer is empty (nothing changes for the host), otherwise every
// buffered line, encoded as EncodeLines encodes it.
class AnswerPieces {
 public:
  explicit AnswerPieces(const TJGdata& jg)
      : jg_(jg),
        encoder_(jg.MojiCode),
        n_(jg.t_MemN > 0 ? std::min(static_cast<size_t>(jg.t_MemN), jg.t_Mem.size()) : 0) {}

  // Appends the next lines to out, until out holds at least `want` bytes or
  // the lines run out; false when there was nothing left to append.
  bool Next(std::string& out, size_t want) {
    if (done_) return false;
    if (n_ == 0) encoder_.PutQuit(out);
    while (i_ < n_ && out.size() < want) encoder_.Put(jg_.t_Mem[i_++], out);
    done_ = i_ >= n_;
    return true;
  }

  const jww_answer::Encoder& encoder() const { return encoder_; }

 private:
  const TJGdata& jg_;
  jww_answer::Encoder encoder_;
  const size_t n_;
  size_t i_ = 0;
  bool done_ = false;
};

// Display colours of the host's colour codes 1..9 and 101..116 (red, green,
// blue); every other code has none (0).
struct Rgb {
  int32_t r, g, b;
};
constexpr std::array<Rgb, 9> kDispBasic{{
    {0, 192, 192},  // 1
    {0, 0, 0},      // 2
    {0, 192, 0},    // 3
    {192, 192, 0},  // 4
    {192, 0, 192},  // 5
    {0, 0, 255},    // 6
    {0, 128, 128},  // 7
    {255, 0, 128},  // 8
    {255, 128, 255},  // 9
}};
constexpr std::array<Rgb, 16> kDispExtended{{
    {0, 0, 0},        // 101
    {255, 0, 0},      // 102
    {0, 255, 0},      // 103
    {0, 0, 255},      // 104
    {255, 255, 0},    // 105
    {255, 0, 255},    // 106
    {0, 255, 255},    // 107
    {0, 0, 0},        // 108
    {192, 0, 128},    // 109
    {192, 128, 64},   // 110
    {255, 128, 0},    // 111
    {128, 192, 128},  // 112
    {0, 128, 255},    // 113
    {128, 64, 255},   // 114
    {192, 192, 192},  // 115
    {128, 128, 128},  // 116
}};

constexpr int32_t Packed(const Rgb& c) { return c.r + c.g * 256 + c.b * 65536; }

// v + d in 32-bit two's complement: a code near the top of the range wraps
// instead of overflowing.
int32_t WrapAdd(int32_t v, int32_t d) {
  return static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(d));
}

}  // namespace

// --- Output buffer and saving ------------------------------------------------

std::u16string& TJGdata::Line(std::u16string_view keyword) {
  line_.assign(keyword);
  return line_;
}

void TJGdata::StoreLine() {
  std::u16string& slot = GrowAppend(t_Mem, t_MemN);
  // A slot that a saved batch left with room enough takes the line in place:
  // the streamed save refills the same thousand slots for a whole answer.
  // Otherwise a string of exactly the line's length: the buffer may hold
  // millions of lines, and growing a slot by doubling would waste room.
  if (slot.capacity() >= line_.size()) {
    slot.assign(line_);
  } else {
    std::u16string line(line_);
    slot = std::move(line);
  }
}

void TJGdata::SendMem(std::u16string_view s) try {
  std::u16string line(s);
  GrowAppend(t_Mem, t_MemN) = std::move(line);
} catch (...) {
  t_MemLost = true;
}

void TJGdata::StopJwwGaibu() {
  t_MemN = 0;
  std::vector<std::u16string>().swap(t_Mem);
  t_MemLost = false;
}

std::string TJGdata::AnswerBytes(Replacements* replaced) const {
  try {
    std::string out;
    // About one byte a unit and two for each line end: mostly-ASCII answers
    // fit without growing.
    const size_t n =
        t_MemN > 0 ? std::min(static_cast<size_t>(t_MemN), t_Mem.size()) : 0;
    size_t room = 3 + 2 * n;
    for (size_t i = 0; i < n; ++i) room += t_Mem[i].size();
    out.reserve(room);
    AnswerPieces pieces(*this);
    while (pieces.Next(out, static_cast<size_t>(-1))) {
    }
    if (replaced) *replaced = pieces.encoder().replaced();
    return out;
  } catch (...) {
    return std::string();
  }
}

bool TJGdata::SaveTempFile(const std::u16string& fn) {
  try {
    if (t_MemLost) {
      LastSave = SaveResult{false,
                            "the answer is incomplete: a line could not be stored for lack "
                            "of memory; the exchange file was left as it was"};
      LastSave.cause = SaveResult::Cause::NoMemory;
      return false;
    }
    // The answer goes to the disk a piece at a time, so that its bytes are
    // never held whole beside the buffer.
    AnswerPieces pieces(*this);
    std::string piece;
    piece.reserve(jww_answer::kPiece + 1024);
    const bool refuse = RefuseReplacement;
    LastSave = SaveFileAtomicInPieces(fn, [&]() -> SavePiece {
      piece.clear();
      pieces.Next(piece, jww_answer::kPiece);
      if (refuse && pieces.encoder().replaced().count != 0) return SavePiece::Stop();
      return SavePiece(piece);
    });
    pieces.encoder().Report(LastSave);
    if (refuse && LastSave.replaced != 0) {
      LastSave.ok = false;
      LastSave.refused = true;
      LastSave.reason = jww_answer::ReplacedReason(pieces.encoder().replaced(), MojiCode);
    }
  } catch (...) {
    LastSave.ok = false;
    LastSave.reason = "out of memory";  // short enough to need no allocation
    LastSave.cause = SaveResult::Cause::NoMemory;
  }
  return LastSave.ok;
}

namespace jww_answer {

std::string ReplacedReason(const Replacements& r, bool utf8) {
  char code[16];
  const int k = std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(r.first));
  return "the character " + std::string(code, k > 0 ? static_cast<size_t>(k) : 0) +
         " on line " + std::to_string(r.line) + " of the answer cannot be written in " +
         (utf8 ? "UTF-8" : EncodingName(TextEncoding::Ansi)) +
         " and would become \"?\"; the answer was not saved and the file keeps its bytes";
}

}  // namespace jww_answer

// --- Written attributes --------------------------------------------------------

void TJGdata::S_Init() try {
  ResetWrittenAttrs();
  Replayed = TJwwReplayCounts{};
  w_Font = kDefaultFont;
} catch (...) {
  // Only the font copy can fail; its record is forced anyway.
  w_Font.clear();
}

void TJGdata::S_Comment(std::u16string_view s) try {
  std::u16string& line = Line(u"h#");
  line.append(s);
  StoreLine();
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_Area() try {
  std::u16string& line = Line(u"hn");
  for (double v : {AreaX1, AreaY1, AreaX2, AreaY2}) {
    AppendFltField(line, v);
  }
  StoreLine();
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_LGrp(int32_t lgrp) try {
  if (!w_FlgLGrp && lgrp == w_LGrp) return;
  std::u16string& line = Line(u"lg");
  AppendHex(line, lgrp);
  StoreLine();
  w_LGrp = lgrp;
  w_FlgLGrp = false;
  // The host reads a layer relative to its group: restate it after a group.
  w_FlgLay = true;
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_Lay(int32_t lay) try {
  if (!w_FlgLay && lay == w_Lay) return;
  std::u16string& line = Line(u"ly");
  AppendHex(line, lay);
  StoreLine();
  w_Lay = lay;
  w_FlgLay = false;
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_Col(int32_t col, int32_t mode) try {
  if (mode == 1) col = GetColNo(col);
  if (!w_FlgCol && col == w_Col) return;
  std::u16string& line = Line(u"lc");
  AppendInt(line, col);
  StoreLine();
  w_Col = col;
  w_FlgCol = false;
  // The solid colour is left as it stands: "lc" does not state it, so a
  // solid colour that was never written since S_Init stays forced.
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_Ltp(int32_t ltp, int32_t mode) try {
  if (mode == 1) ltp = GetLtpNo(ltp);
  if (!w_FlgLtp && ltp == w_Ltp) return;
  std::u16string& line = Line(u"lt");
  AppendInt(line, ltp);
  StoreLine();
  w_Ltp = ltp;
  w_FlgLtp = false;
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_Wid(int32_t wid) try {
  // A drawing whose file held no width record has no widths to restate.
  if (!WidF) return;
  if (wid == -1) wid = CurWid;
  if (wid < 0 || wid > 30000) wid = 0;
  if (!w_FlgWid && wid == w_Wid) return;
  std::u16string& line = Line(u"lw");
  AppendInt(line, wid);
  StoreLine();
  w_Wid = wid;
  w_FlgWid = false;
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_Mjs(int32_t mjs, double mw, double mh, double md, int32_t col,
                    int32_t mode) try {
  if (mode == 1) col = GetColNo(col);
  TextTypeFallback(mjs, mw, mh, md, col);
  const bool sizeDiffers =
      mjs == 0 && (mw != w_MjsW || mh != w_MjsH || md != w_MjsD || col != w_MjsC);
  if (!w_FlgMjs && mjs == w_Mjs && !sizeDiffers) return;
  if (mjs != 0) {
    std::u16string& line = Line(u"cn");
    AppendInt(line, mjs);
    StoreLine();
  } else {
    std::u16string& line = Line(u"cn0");
    for (double v : {mw, mh, md, static_cast<double>(col)}) {
      AppendFltField(line, v);
    }
    StoreLine();
    KeepTextSize(mw, mh, md, col);
  }
  w_Mjs = mjs;
  w_FlgMjs = false;
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_Mbs(int32_t mbs) try {
  if (mbs < 0 || mbs > 8) mbs = 0;
  if (!w_FlgMbs && mbs == w_Mbs) return;
  std::u16string& line = Line(u"cc");
  AppendInt(line, mbs);
  StoreLine();
  w_Mbs = mbs;
  w_FlgMbs = false;
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_Font(std::u16string_view fnt) try {
  // "<>" and the empty name stand for the host's current font.
  const std::u16string_view name =
      (fnt.empty() || fnt == u"<>") ? std::u16string_view(CurFont) : fnt;
  if (!w_FlgFont && name == w_Font) return;
  // The double quote after "cn" keeps a name with blanks in one field.
  std::u16string& line = Line(u"cn\"$");
  line.append(name);
  std::u16string cached(name);
  StoreLine();
  w_Font = std::move(cached);
  w_FlgFont = false;
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_PCol(int32_t col, int32_t mode) try {
  if (mode == 1) col = GetColNo(col);
  if (!w_FlgPCol && col == w_PtCol) return;
  std::u16string& line = Line(u"pn");
  AppendInt(line, col);
  StoreLine();
  w_PtCol = col;
  w_FlgPCol = false;
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_SCol(int32_t col) try {
  if (col < 0 || col > 0xFFFFFF) col = 0;
  // "lc10 v" sets both the colour (10) and the solid colour: it is needed
  // whenever either is not already in force.
  if (!w_FlgCol && w_Col == 10 && !w_FlgSCol && col == w_SlCol) return;
  std::u16string& line = Line(u"lc10 ");
  AppendInt(line, col);
  StoreLine();
  w_SlCol = col;
  w_FlgSCol = false;
  w_Col = 10;
  w_FlgCol = false;
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_SColRGB(int32_t r, int32_t g, int32_t b) {
  // The same record as S_SCol, so the same rule: it sets the colour to 10
  // as well, which the cache must know.
  S_SCol(jww_rules::SolidRGB(r, g, b));
}

void TJGdata::S_Attr(int32_t att) {
  S_Attr((att & 1) != 0, (att & 2) != 0, (att & 4) != 0, (att & 8) != 0, (att & 16) != 0);
}

void TJGdata::S_Attr(bool at1, bool at2, bool at3, bool at4, bool at5) {
  // No cache: every call restates its flags. "z4" gives way to "z5".
  if (at1) SendMem(u"z1");
  if (at2) SendMem(u"z2");
  if (at3) SendMem(u"z3");
  if (at4 && !at5) SendMem(u"z4");
  if (at5) SendMem(u"z5");
}

void TJGdata::S_Attr(int32_t at1, int32_t at2, int32_t at3, int32_t at4, int32_t at5) {
  S_Attr(at1 != 0, at2 != 0, at3 != 0, at4 != 0, at5 != 0);
}

// --- Codes and display colours -------------------------------------------------

int32_t TJGdata::GetColNo(int32_t col) const {
  if (col <= 0) return CurCol;
  if (col <= 9) return col;
  // Beyond 9 the tool's colours follow the host's extended colours from 101.
  return WrapAdd(col, 91);
}

int32_t TJGdata::GetLtpNo(int32_t ltp) const {
  if (ltp <= 0) return CurLtp;
  if (ltp <= 9) return ltp;
  if (ltp <= 18) return ltp + 1;
  return WrapAdd(ltp, 12);
}

int32_t TJGdata::GetColorDisp(int32_t col) {
  if (col >= 1 && col <= 9) return Packed(kDispBasic[static_cast<size_t>(col - 1)]);
  if (col >= 101 && col <= 116) return Packed(kDispExtended[static_cast<size_t>(col - 101)]);
  return 0;
}
