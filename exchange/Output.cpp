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
// least one digit), at out; returns the end: 10 gives "A", 16 gives "10",
// -1 gives "FFFFFFFF".
char* PutHex(int32_t v, char* out) {
  uint32_t u = static_cast<uint32_t>(v);
  char digits[8];
  int n = 0;
  do {
    const uint32_t d = u & 0xFu;
    digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'A' + (d - 10));
    u >>= 4;
  } while (u != 0);
  while (n > 0) *out++ = digits[--n];
  return out;
}

// Appends ASCII bytes to a UTF-16 line.
void Widen(std::u16string& line, const char* p, size_t n) {
  const size_t at = line.size();
  line.resize(at + n);
  WidenAscii(p, n, line.data() + at);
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

// The reason a save gives for an answer that lost a line for lack of memory.
constexpr const char* kIncomplete =
    "the answer is incomplete: a line could not be stored for lack of memory; the exchange "
    "file was left as it was";

constexpr int32_t Packed(const Rgb& c) { return c.r + c.g * 256 + c.b * 65536; }

// v + d in 32-bit two's complement: a code near the top of the range wraps
// instead of overflowing.
int32_t WrapAdd(int32_t v, int32_t d) {
  return static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(d));
}

}  // namespace

// --- Output buffer and saving ------------------------------------------------

void TJGdata::Line(std::string_view keyword) {
  if (sink_) {
    sink_->piece.Append(keyword);
  } else {
    line_.clear();
    Widen(line_, keyword.data(), keyword.size());
  }
}

void TJGdata::AddRaw(std::string_view ascii) {
  if (sink_) {
    sink_->piece.Append(ascii);
  } else {
    Widen(line_, ascii.data(), ascii.size());
  }
}

void TJGdata::AddNum(double v) {
  if (sink_) {
    char* p = sink_->piece.Room(kMaxFltChars + 1);
    *p = ' ';
    sink_->piece.Commit(PutFlt(v, p + 1));
    return;
  }
  char buf[kMaxFltChars + 1];
  buf[0] = ' ';
  AddRaw(std::string_view(buf, static_cast<size_t>(PutFlt(v, buf + 1) - buf)));
}

void TJGdata::AddFirstNum(double v) {
  if (sink_) {
    char* p = sink_->piece.Room(kMaxFltChars);
    sink_->piece.Commit(PutFlt(v, p));
    return;
  }
  char buf[kMaxFltChars];
  AddRaw(std::string_view(buf, static_cast<size_t>(PutFlt(v, buf) - buf)));
}

void TJGdata::AddInt(int32_t v) {
  char buf[16];
  buf[0] = ' ';
  AddRaw(std::string_view(buf, static_cast<size_t>(PutInt(v, buf + 1) - buf)));
}

void TJGdata::AddHex(int32_t v) {
  char buf[8];
  AddRaw(std::string_view(buf, static_cast<size_t>(PutHex(v, buf) - buf)));
}

void TJGdata::AddText(std::u16string_view text) {
  if (sink_) {
    sink_->Text(text);
  } else {
    line_.append(text);
  }
}

void TJGdata::StoreLine() {
  if (sink_) {
    sink_->EndLine();
    return;
  }
  std::u16string& slot = GrowAppend(t_Mem, t_MemN);
  // A slot that a saved batch left with room enough takes the line in place.
  // Otherwise a string of exactly the line's length: the buffer may hold
  // millions of lines, and growing a slot by doubling would waste room.
  if (slot.capacity() >= line_.size()) {
    slot.assign(line_);
  } else {
    std::u16string line(line_);
    slot = std::move(line);
  }
}

void TJGdata::PutLine(std::u16string_view s) {
  if (sink_) {
    sink_->Text(s);
    sink_->EndLine();
    return;
  }
  std::u16string line(s);
  GrowAppend(t_Mem, t_MemN) = std::move(line);
}

TJGdata::OutMark TJGdata::Here() const {
  return sink_ ? OutMark{t_MemN, sink_->piece.Size(), sink_->lines}
               : OutMark{t_MemN, 0, static_cast<size_t>(t_MemN)};
}

void TJGdata::Back(const OutMark& m) {
  if (sink_) {
    sink_->Back(jww_answer::Sink::Mark{m.bytes, m.lines});
    return;
  }
  for (int32_t i = m.memN; i < t_MemN; ++i) t_Mem[static_cast<size_t>(i)].clear();
  t_MemN = m.memN;
}

size_t TJGdata::LinesOut() const {
  return sink_ ? sink_->lines : static_cast<size_t>(t_MemN);
}

void TJGdata::SendMem(std::u16string_view s) try {
  PutLine(s);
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
      RefuseIncomplete();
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
    if (refuse && LastSave.replaced != 0)
      jww_answer::Refuse(LastSave, pieces.encoder().replaced(), AnswerEncodingName());
  } catch (...) {
    LastSave.ok = false;
    LastSave.reason = "out of memory";  // short enough to need no allocation
    LastSave.cause = SaveResult::Cause::NoMemory;
  }
  return LastSave.ok;
}

bool TJGdata::SaveTempBytes(std::string& out) {
  out.clear();
  LastSave = SaveResult{};
  if (t_MemLost) {
    RefuseIncomplete();
    return false;
  }
  Replacements replaced;
  out = AnswerBytes(&replaced);
  if (out.empty()) {  // an answer holds "hq" at least: memory ran out
    LastSave.reason = "out of memory";
    LastSave.cause = SaveResult::Cause::NoMemory;
    return false;
  }
  LastSave.replaced = replaced.count;
  LastSave.firstReplaced = replaced.first;
  LastSave.firstReplacedLine = replaced.line;
  if (RefuseReplacement && replaced.count != 0) {
    out.clear();
    jww_answer::Refuse(LastSave, replaced, AnswerEncodingName());
    return false;
  }
  LastSave.ok = true;
  return true;
}

void TJGdata::RefuseIncomplete() {
  LastSave = SaveResult{false, kIncomplete};
  LastSave.cause = SaveResult::Cause::NoMemory;
}

const char* TJGdata::AnswerEncodingName() const {
  return MojiCode ? EncodingName(TextEncoding::Utf8) : EncodingName(TextEncoding::Ansi);
}

namespace jww_answer {

void Refuse(SaveResult& r, const Replacements& rep, const char* encoding) {
  r.ok = false;
  r.refused = true;
  r.replaced = rep.count;
  r.firstReplaced = rep.first;
  r.firstReplacedLine = rep.line;
  r.reason = "the character " + CodePointName(rep.first) + " of a text (line " +
             std::to_string(rep.line) + " of the answer) has no code in " + encoding +
             " and would become \"?\": the answer was not saved";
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
  Line("h#");
  AddText(s);
  StoreLine();
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_Area() try {
  Line("hn");
  for (double v : {AreaX1, AreaY1, AreaX2, AreaY2}) AddNum(v);
  StoreLine();
} catch (...) {
  t_MemLost = true;
}

// The attribute records: one row each (RecordOf), its keyword, its force
// flag and the last value written (none for the font, whose value is a
// text). Every
// record follows the same rule: written while its flag is raised or its
// value differs from the last one written; writing it lowers the flag and
// keeps the value.
struct TJGdata::AttrRecord {
  std::string_view keyword;
  bool TJGdata::*forced;
  int32_t TJGdata::*last;
  enum class Digits : uint8_t { Decimal, Hex } digits;
};

constexpr TJGdata::AttrRecord TJGdata::RecordOf(Attr a) {
  using D = AttrRecord::Digits;
  switch (a) {
    case Attr::LGrp: return {"lg", &TJGdata::w_FlgLGrp, &TJGdata::w_LGrp, D::Hex};
    case Attr::Lay: return {"ly", &TJGdata::w_FlgLay, &TJGdata::w_Lay, D::Hex};
    case Attr::Col: return {"lc", &TJGdata::w_FlgCol, &TJGdata::w_Col, D::Decimal};
    case Attr::Ltp: return {"lt", &TJGdata::w_FlgLtp, &TJGdata::w_Ltp, D::Decimal};
    case Attr::Wid: return {"lw", &TJGdata::w_FlgWid, &TJGdata::w_Wid, D::Decimal};
    case Attr::Mjs: return {"cn", &TJGdata::w_FlgMjs, &TJGdata::w_Mjs, D::Decimal};
    case Attr::Mbs: return {"cc", &TJGdata::w_FlgMbs, &TJGdata::w_Mbs, D::Decimal};
    case Attr::Font: return {"cn\"$", &TJGdata::w_FlgFont, nullptr, D::Decimal};
    case Attr::PCol: return {"pn", &TJGdata::w_FlgPCol, &TJGdata::w_PtCol, D::Decimal};
    case Attr::SCol: return {"lc10 ", &TJGdata::w_FlgSCol, &TJGdata::w_SlCol, D::Decimal};
  }
  return {"", &TJGdata::w_FlgLGrp, nullptr, D::Decimal};
}

template <TJGdata::Attr A>
bool TJGdata::Unchanged(int32_t v) const {
  constexpr AttrRecord r = RecordOf(A);
  return !(this->*r.forced) && v == this->*r.last;
}

template <TJGdata::Attr A>
void TJGdata::Settle(int32_t v) {
  constexpr AttrRecord r = RecordOf(A);
  if constexpr (r.last != nullptr) this->*r.last = v;
  this->*r.forced = false;
}

template <TJGdata::Attr A>
bool TJGdata::PutAttr(int32_t v) {
  if (Unchanged<A>(v)) return false;
  constexpr AttrRecord r = RecordOf(A);
  Line(r.keyword);
  if constexpr (r.digits == AttrRecord::Digits::Hex) {
    AddHex(v);
  } else {
    char buf[12];
    AddRaw(std::string_view(buf, static_cast<size_t>(PutInt(v, buf) - buf)));
  }
  StoreLine();
  Settle<A>(v);
  return true;
}

void TJGdata::S_LGrp(int32_t lgrp) try {
  // The host reads a layer relative to its group: restate it after a group.
  if (PutAttr<Attr::LGrp>(lgrp)) w_FlgLay = true;
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_Lay(int32_t lay) try {
  PutAttr<Attr::Lay>(lay);
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_Col(int32_t col, int32_t mode) try {
  // The solid colour is left as it stands: "lc" does not state it, so a
  // solid colour that was never written since S_Init stays forced.
  PutAttr<Attr::Col>(mode == 1 ? GetColNo(col) : col);
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_Ltp(int32_t ltp, int32_t mode) try {
  PutAttr<Attr::Ltp>(mode == 1 ? GetLtpNo(ltp) : ltp);
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_Wid(int32_t wid) try {
  // A drawing whose file held no width record has no widths to restate.
  if (!WidF) return;
  if (wid == -1) wid = CurWid;
  if (wid < 0 || wid > 30000) wid = 0;
  PutAttr<Attr::Wid>(wid);
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_Mjs(int32_t mjs, double mw, double mh, double md, int32_t col,
                    int32_t mode) try {
  if (mode == 1) col = GetColNo(col);
  TextTypeFallback(mjs, mw, mh, md, col);
  // Type 0 carries its size and colour: another one is another record.
  const bool sizeDiffers =
      mjs == 0 && (mw != w_MjsW || mh != w_MjsH || md != w_MjsD || col != w_MjsC);
  if (Unchanged<Attr::Mjs>(mjs) && !sizeDiffers) return;
  if (mjs != 0) {
    Line(RecordOf(Attr::Mjs).keyword);
    char buf[12];
    AddRaw(std::string_view(buf, static_cast<size_t>(PutInt(mjs, buf) - buf)));
    StoreLine();
  } else {
    Line("cn0");
    for (double v : {mw, mh, md, static_cast<double>(col)}) AddNum(v);
    StoreLine();
    KeepTextSize(mw, mh, md, col);
  }
  Settle<Attr::Mjs>(mjs);
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_Mbs(int32_t mbs) try {
  PutAttr<Attr::Mbs>(mbs < 0 || mbs > 8 ? 0 : mbs);
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_Font(std::u16string_view fnt) try {
  // "<>" and the empty name stand for the host's current font.
  const std::u16string_view name =
      (fnt.empty() || fnt == u"<>") ? std::u16string_view(CurFont) : fnt;
  if (!w_FlgFont && name == w_Font) return;
  // The double quote after "cn" keeps a name with blanks in one field.
  std::u16string cached(name);
  Line(RecordOf(Attr::Font).keyword);
  AddText(name);
  StoreLine();
  w_Font = std::move(cached);
  Settle<Attr::Font>(0);
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_PCol(int32_t col, int32_t mode) try {
  PutAttr<Attr::PCol>(mode == 1 ? GetColNo(col) : col);
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_SCol(int32_t col) try {
  if (col < 0 || col > 0xFFFFFF) col = 0;
  // "lc10 v" sets both the colour (10) and the solid colour: it is needed
  // whenever either is not already in force.
  if (!Unchanged<Attr::Col>(10)) w_FlgSCol = true;
  if (PutAttr<Attr::SCol>(col)) Settle<Attr::Col>(10);
} catch (...) {
  t_MemLost = true;
}

void TJGdata::S_SColRGB(int32_t r, int32_t g, int32_t b) {
  // The same record as S_SCol, so the same rule: it sets the colour to 10
  // as well, which the cache must know.
  S_SCol(jww_rules::SolidRGB(r, g, b));
}

void TJGdata::S_Attr(int32_t att) {
  if ((att & 31) == 0) return;  // most entities carry no bits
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
