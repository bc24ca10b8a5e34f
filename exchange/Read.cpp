// Reading the exchange file: loading, the line grammar, the record dispatch
// and the header, attribute, run and indicated-point records. The entity
// records are read in ReadEntities.cpp.
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "exchange/JwwGaibu.h"
#include "exchange/RecordRow.h"
#include "util/MyFunc.h"

namespace {

// A line and its fields as the file's bytes.
using sv = std::string_view;
using R = RecordRow;

// How a dispatch row tests field 0.
enum class Test : uint8_t {
  Is,          // field 0 equals the keyword
  StartsWith,  // field 0 begins with the keyword
};

constexpr int kAnyN = 1 << 30;

// One row of the dispatch: the first row whose keyword test and field count
// both hold decides what a line is. A row with several keywords appears once
// per keyword, with the same row number.
struct DispatchRow {
  RecordRow row;
  Test test;
  sv kw;
  int minN;
  int maxN;
};

// The rows are named in exchange/RecordRow.h, shared with ReadEntities.cpp.
constexpr DispatchRow kRows[] = {
    {R::File, Test::StartsWith, "file=", 1, kAnyN},
    {R::Jikukaku, Test::Is, "hk", 2, kAnyN},
    {R::LGrpScales, Test::Is, "hs", 17, kAnyN},
    {R::DrawingSize, Test::Is, "hzs", 3, kAnyN},
    {R::TextWidths, Test::Is, "hcw", 11, kAnyN},
    {R::TextHeights, Test::Is, "hch", 11, kAnyN},
    {R::TextSpacings, Test::Is, "hcd", 11, kAnyN},
    {R::TextColours, Test::Is, "hcc", 11, kAnyN},
    {R::Zusun, Test::Is, "bz", 1, kAnyN},
    {R::Area, Test::Is, "hn", 5, kAnyN},
    {R::RgbTable, Test::Is, "hrgb", 9, kAnyN},
    {R::LGrpName, Test::StartsWith, "lgn", 1, kAnyN},
    {R::LayName, Test::StartsWith, "lyn", 1, kAnyN},
    {R::LGrp, Test::StartsWith, "lg", 1, kAnyN},
    {R::Lay, Test::StartsWith, "ly", 1, kAnyN},
    {R::Colour, Test::StartsWith, "lc", 1, kAnyN},
    {R::LineType, Test::StartsWith, "lt", 1, kAnyN},
    {R::Width, Test::StartsWith, "lw", 1, kAnyN},
    {R::Font, Test::StartsWith, "cn$", 1, kAnyN},
    {R::TextType, Test::StartsWith, "cn", 1, kAnyN},
    {R::TextCc, Test::StartsWith, "cc", 1, kAnyN},
    {R::AttrBit, Test::Is, "z1", 1, kAnyN},
    {R::AttrBit, Test::Is, "z2", 1, kAnyN},
    {R::AttrBit, Test::Is, "z3", 1, kAnyN},
    {R::AttrBit, Test::Is, "z4", 1, kAnyN},
    {R::AttrBit, Test::Is, "z5", 1, kAnyN},
    {R::PointColour, Test::StartsWith, "pn", 1, kAnyN},
    {R::RunBegin, Test::Is, "pl", 1, kAnyN},
    {R::DimBegin, Test::Is, "msg", 1, kAnyN},
    {R::RunEnd, Test::Is, "#", 1, kAnyN},
    {R::IndPoint, Test::StartsWith, "hp", 3, kAnyN},
    {R::NextIndPoint, Test::StartsWith, "hhp", 1, kAnyN},
    {R::Circle, Test::Is, "ci", 4, 4},
    {R::Arc, Test::Is, "ci", 8, kAnyN},
    {R::Text, Test::Is, "ch", 6, kAnyN},
    {R::Text, Test::Is, "cv", 6, kAnyN},
    {R::Text, Test::Is, "cs", 6, kAnyN},
    {R::Text, Test::Is, "cr", 6, kAnyN},
    {R::Text, Test::Is, "co", 6, kAnyN},
    {R::Text, Test::Is, "cp", 6, kAnyN},
    {R::Text, Test::Is, "ct", 6, kAnyN},
    {R::Text, Test::Is, "ck", 6, kAnyN},
    {R::Text, Test::Is, "cz", 6, kAnyN},
    {R::Text, Test::Is, "c2", 6, kAnyN},
    {R::Point, Test::Is, "pt", 3, 3},
    {R::Mark, Test::Is, "pt", 6, kAnyN},
    {R::Block, Test::Is, "BL", 4, kAnyN},
    {R::SolidSl2, Test::Is, "sl", 5, 5},
    {R::SolidSl3, Test::Is, "sl", 7, 7},
    {R::SolidSl4, Test::Is, "sl", 9, kAnyN},
    {R::SolidC, Test::Is, "sc", 9, kAnyN},
    {R::SolidE, Test::Is, "se", 9, kAnyN},
    {R::SolidO, Test::Is, "so", 9, kAnyN},
    {R::SolidG, Test::Is, "sg", 9, kAnyN},
};

constexpr size_t kRowN = sizeof kRows / sizeof kRows[0];

// The dispatch rows by the first unit of their keyword, in table order: a
// row can only hit a field 0 that begins with its keyword's first unit, so
// looking at these rows alone finds the same first row as the whole table.
struct RowsByFirstUnit {
  uint8_t count[128] = {};
  uint8_t rows[128][16] = {};
};

constexpr RowsByFirstUnit MakeRowsByFirstUnit() {
  RowsByFirstUnit t;
  for (size_t k = 0; k < kRowN; ++k) {
    const size_t c = kRows[k].kw[0];
    t.rows[c][t.count[c]++] = static_cast<uint8_t>(k);
  }
  return t;
}

constexpr RowsByFirstUnit kRowsByFirstUnit = MakeRowsByFirstUnit();

// Whether kw begins with the keyword k (kw is at least as long): the
// keywords are a few bytes, compared in place.
bool SamePrefix(sv kw, sv k) {
  for (size_t i = 0; i < k.size(); ++i)
    if (kw[i] != k[i]) return false;
  return true;
}

// The row that reads a line whose field 0 is kw and which has n fields.
RecordRow FindRow(sv kw, int n) {
  // Every keyword begins with a letter or "#"; a line whose first field
  // begins otherwise (a number) can only be a bare line record.
  const unsigned char c0 = kw.empty() ? 0 : static_cast<unsigned char>(kw[0]);
  if (c0 < 128) {
    const size_t c = c0;
    for (uint8_t i = 0; i < kRowsByFirstUnit.count[c]; ++i) {
      const DispatchRow& r = kRows[kRowsByFirstUnit.rows[c][i]];
      const bool hit = r.test == Test::Is ? kw.size() == r.kw.size() && SamePrefix(kw, r.kw)
                                          : kw.size() >= r.kw.size() && SamePrefix(kw, r.kw);
      if (hit && n >= r.minN && n <= r.maxN) return r.row;
    }
  }
  return n == 4 ? R::BareLine : R::Ignored;
}

// A layer group or layer digit: the third character of field 0 read as one
// hexadecimal digit; anything else, or a value outside 0..15, gives 0.
int32_t LayerDigit(sv f0) {
  char buf[2] = {'$', '\0'};
  size_t len = 1;
  if (f0.size() > 2) buf[len++] = f0[2];
  const int32_t d = StrToIntZero(sv(buf, len));
  return d < 0 || d > 15 ? 0 : d;
}

// Field 0 from its third character on (empty when shorter).
sv After(sv f0, size_t n) { return f0.size() > n ? f0.substr(n) : sv(); }

// Layer groups and layers index the layer tables; the adders may leave any
// value in the reading attributes, so every index is checked.
bool InLayerRange(int32_t v) { return v >= 0 && v <= 15; }

// Position of sub in s, or -1.
int32_t Find(std::u16string_view s, std::u16string_view sub) {
  const size_t r = s.find(sub);
  return r == std::u16string_view::npos ? -1 : static_cast<int32_t>(r);
}

}  // namespace

namespace {

// The fewest bytes a record of each kind takes in a file, its line end (LF)
// included: «0 0 1 1», «ci 0 0 1», «ch 0 0 1 0 "», «msg» and «cs ...», ...
// A file of n bytes holds at most n / kShortest[kind] entities of the kind.
constexpr size_t kShortest[] = {
    7,   // the index: «pt 0 0», the shortest entity record
    8,   // line
    9,   // circle
    17,  // arc
    13,  // text
    7,   // point
    13,  // mark
    17,  // dimension: «msg» and «cs 0 0 1 0 "»
    9,   // block
    11,  // solid of 2 points
    15,  // solid of 3 points
    19,  // solid of 4 points
    19,  // solid C
    19,  // solid E
    19,  // solid O
    19,  // solid G
};

}  // namespace

// Room for as many entities of every kind, and index entries, as the file
// can hold spares the arrays from moving while they grow, and from holding
// an old copy beside a new one twice their size. Only the capacity changes:
// the lengths still follow the block rule, and on a platform where memory
// that is reserved but never touched costs nothing, the room the file does
// not fill costs nothing either. The room takes ordinary pages: asking for
// large ones takes far fewer page faults, but on the virtual machines
// measured each large page cost more than its 512 small ones (zeroed two
// megabytes at a time, often memory the host had to hand back first), and
// reading became slower.
void TJGdata::ReserveForBytes(size_t bytes) {
  if (!UntouchedMemoryIsFree()) {
    // Reserved room is paid for there: the index and the lines, which most
    // of a selection are, get room for a line of 24 bytes on average, and
    // grow as they need beyond it.
    const size_t room = (bytes / 24 / 1000 + 1) * 1000;
    try {
      if (EntNo.capacity() < room) EntNo.reserve(room);
      if (solidLinesOnly_) {
        if (solidLines_.capacity() < room) solidLines_.reserve(room);
      } else if (EntLine.capacity() < room) {
        EntLine.reserve(room);
      }
    } catch (...) {
    }
    return;
  }
  const auto room = [bytes](size_t kind) { return (bytes / kShortest[kind] / 1000 + 1) * 1000; };
  try {
    if (EntNo.capacity() < room(ekRemoved)) EntNo.reserve(room(ekRemoved));
    if (solidLinesOnly_ && solidLines_.capacity() < room(ekLine)) solidLines_.reserve(room(ekLine));
    ForEachKind([&](auto row) {
      if (solidLinesOnly_ && row.kind == ekLine) return;
      auto& arr = row.Array(*this);
      if (arr.capacity() < room(static_cast<size_t>(row.kind)))
        arr.reserve(room(static_cast<size_t>(row.kind)));
    });
  } catch (...) {
    // Without the room the arrays grow block by block as usual.
  }
}

bool TJGdata::OpenTempFile(const std::u16string& fn) {
  return OpenWith([&](const RunTaker& run) {
    return LoadBytesInPieces(fn, [this](size_t bytes) { ReserveForBytes(bytes); }, run, true);
  });
}

bool TJGdata::OpenTempBytes(std::string_view bytes) {
  return OpenWith([&](const RunTaker& run) {
    ReserveForBytes(bytes.size());
    return LoadMemoryInPieces(bytes, run, true);
  });
}

bool TJGdata::OpenWith(const std::function<LoadResult(const RunTaker&)>& load) {
  // All or nothing: what the container held before comes back whole when
  // the file cannot be read to its end (a fault far into it, the file
  // changing while it is read, memory running out).
  std::unique_ptr<TJGdata> before;
  try {
    before = std::make_unique<TJGdata>(*this);
  } catch (...) {
    LastLoad = LoadResult{};
    LastLoad.status = LoadResult::NoMemory;
    LastLoad.reason = "Not enough memory to read the file.";
    return false;
  }
  MojiCode = false;
  readLost_ = false;
  // The file is read once, in runs of whole lines of its bytes, so that
  // neither its bytes nor its text are ever held beside the entities read
  // from it, and what is read is what was checked. Only the fields that
  // hold text are decoded; the runs are in the ANSI code page for a file
  // without a mark, otherwise in UTF-8. The loader leaves the bytes of a
  // line from its first double quote on to this reader (where the texts
  // stand), which decodes them strictly or checks them (ParseLine): each
  // text is walked once.
  bool handed = false;
  LoadResult fault;
  try {
    LastLoad = load([&](std::string_view run, TextEncoding enc, size_t offset) {
      handed = true;
      textEnc_ = enc;
      strict_ = true;
      bool ok = true;
      const char* const runEnd = run.data() + run.size();
      // The next byte beyond ASCII: the lines before it have no tail to
      // look at. One pass over the run finds them all.
      const char* high = run.data() + AsciiPrefix(run.data(), run.size());
      ForEachLine(run, [&](std::string_view line) {
        if (!ok) return;
        const char* const end = line.data() + line.size();
        if (high >= end) {
          ReadRecord(line);
          return;
        }
        // The line end after the line, when there is one, goes with its
        // tail's check, as the loader's checks take it.
        const size_t ended = end < runEnd ? 1 : 0;
        ok = ParseLine(line, ended, offset + static_cast<size_t>(line.data() - run.data()), fault);
        high = end + AsciiPrefix(end, static_cast<size_t>(runEnd - end));
      });
      return ok;
    });
  } catch (const std::bad_alloc&) {
    // The loader ran out of memory for a piece: told as every shortage of
    // memory while reading is.
    LastLoad = LoadResult{};
    LastLoad.status = LoadResult::NoMemory;
    LastLoad.reason = "Not enough memory to read the file.";
  }
  textEnc_ = TextEncoding::Utf8;
  strict_ = false;
  if (fault.status == LoadResult::DecodeFailed) {
    // A text that does not decode: the loader's result up to it, its fault.
    fault.encoding = LastLoad.encoding;
    fault.bytes = LastLoad.bytes;
    LastLoad = fault;
  }
  if (LastLoad && readLost_) {
    // A part of the selection could not be held. Answering with the rest
    // would make the host drop what is missing, so nothing read is kept.
    LastLoad.status = LoadResult::NoMemory;
    LastLoad.reason = "Not enough memory to hold the entities of the file.";
  }
  if (!LastLoad) {
    if (handed) {
      const LoadResult why = LastLoad;
      *this = std::move(*before);
      LastLoad = why;
    }
    MojiCode = false;
    return false;
  }
  MojiCode = LastLoad.encoding == TextEncoding::Utf8;
  return true;
}

// Cuts a line into fields. Outside quoted text a blank or tab ends a
// non-empty field; the first double quote is dropped and the rest of the
// line joins the current field; an equal sign stays in its field and the
// rest of the line joins it too. At most kMaxFields fields are kept: what
// follows the last one is ignored, and no field text is ever copied, except
// the one field that a double quote cuts in two. The four bytes that split
// never belong to a longer character in the encodings read (the trail bytes
// of a double-byte code page lie above them), so the bytes split as the
// line's characters would.
void TJGdata::SplitFields(std::string_view line) {
  const size_t n = line.size();
  size_t i = 0;      // current field
  size_t start = 0;  // where the current field's text began
  // The byte at p ends the current field (a blank or tab) or joins the rest
  // of the line to it (a double quote or equal sign); true once the line is
  // split.
  const auto at = [&](size_t p) {
    const char c = line[p];
    if (c == ' ' || c == '\t') {
      if (p > start) {
        fld_[i] = line.substr(start, p - start);
        if (i + 1 == static_cast<size_t>(kMaxFields)) {
          fldN_ = kMaxFields;
          return true;
        }
        ++i;
      }
      start = p + 1;
      return false;
    }
    JoinRest(line, p, start, i);
    return true;
  };
  // Those bytes are found sixteen at a time, then taken in order.
  size_t p = 0;
#if defined(__SSE2__)
  for (; p + 16 <= n; p += 16) {
    for (unsigned mask = Match16(line.data() + p, ' ', '\t', '"', '='); mask != 0;
         mask &= mask - 1) {
      if (at(p + static_cast<size_t>(__builtin_ctz(mask)))) return;
    }
  }
#endif
  for (; p < n; ++p) {
    const char c = line[p];
    if ((c == ' ' || c == '\t' || c == '"' || c == '=') && at(p)) return;
  }
  fld_[i] = start < n ? line.substr(start) : std::string_view();
  fldN_ = static_cast<int>(i) + 1;
}

// The last field of a line, field i begun at start, when the byte at p is a
// double quote (dropped, the rest of the line joining the field) or an equal
// sign (kept, with the rest).
void TJGdata::JoinRest(std::string_view line, size_t p, size_t start, size_t i) {
  if (line[p] == '"') {
    const std::string_view head = line.substr(start, p - start);
    const std::string_view rest = line.substr(p + 1);
    if (head.empty()) {
      fld_[i] = rest;
    } else {
      fldJoin_.assign(head);
      fldJoin_.append(rest);
      fld_[i] = fldJoin_;
    }
  } else {
    fld_[i] = line.substr(start);
  }
  fldN_ = static_cast<int>(i) + 1;
}

void TJGdata::ParseTempLine(std::u16string_view line) {
  // The line's every unit, lone surrogates too, as the generalized UTF-8
  // that the field decoder gives back exactly.
  std::string bytes;
  try {
    AppendUtf8Loose(line, bytes);
  } catch (...) {
    readLost_ = true;
    return;
  }
  const TextEncoding enc = textEnc_;
  const bool strict = strict_;
  textEnc_ = TextEncoding::Utf8;
  strict_ = false;
  LoadResult none;
  ParseLine(bytes, 0, 0, none);
  textEnc_ = enc;
  strict_ = strict;
}

void TJGdata::DecodeField(std::string_view bytes, std::u16string& out) {
  const size_t ascii = AsciiPrefix(bytes.data(), bytes.size());
  if (ascii == bytes.size()) {
    out.resize(ascii);
    WidenAscii(bytes.data(), ascii, out.data());
    tailDecoded_ |= CoversTail(bytes);
    return;
  }
  // Decoded in the scratch text, which takes one unit a byte, then copied
  // at its exact length: a held text takes no more room than its units. A
  // line's tail, which the loader left unchecked, is decoded strictly: a
  // field that does not decode is left empty, and the tail's check tells
  // why (ParseLine).
  bool ok = true;
  if (textEnc_ == TextEncoding::Ansi) {
    ok = DecodeAnsiText(bytes, decoded_);
  } else if (strict_) {
    decoded_.resize(bytes.size());
    size_t written = 0, bad = 0;
    std::string why;
    ok = DecodeUtf8(bytes.data(), bytes.size(), decoded_.data(), written, bad, why);
    decoded_.resize(written);
  } else {
    DecodeUtf8Loose(bytes, decoded_);
  }
  if (!ok) {
    decoded_.clear();
  } else {
    tailDecoded_ |= CoversTail(bytes);
  }
  if (out.capacity() < decoded_.size() || out.capacity() > 2 * decoded_.size() + 8) {
    std::u16string exact(decoded_);
    out.swap(exact);
  } else {
    out.assign(decoded_);
  }
}

// Whether a field holds the whole of the line's tail (from its first
// double quote on): the field joined at that quote, or one that runs from
// before the tail's start to the line's end.
bool TJGdata::CoversTail(std::string_view field) const {
  if (tail_.empty()) return false;
  if (!fldJoin_.empty() && field.data() == fldJoin_.data() && field.size() == fldJoin_.size())
    return true;
  return field.data() <= tail_.data() && field.data() + field.size() == tail_.data() + tail_.size();
}

std::u16string TJGdata::FieldText(std::string_view bytes) {
  std::u16string out;
  DecodeField(bytes, out);
  return out;
}

bool TJGdata::ParseLine(std::string_view line, size_t ended, size_t offset, LoadResult& fault) {
  // The line's tail, from its first double quote on, when the loader left
  // its bytes beyond ASCII unchecked: they must decode whether the record
  // reads them or not.
  tail_ = std::string_view();
  tailDecoded_ = false;
  if (strict_) {
    if (const void* q = std::memchr(line.data(), '"', line.size())) {
      const size_t at = static_cast<size_t>(static_cast<const char*>(q) - line.data()) + 1;
      if (AsciiPrefix(line.data() + at, line.size() - at) < line.size() - at) tail_ = line.substr(at);
    }
  }
  ReadRecord(line);
  const std::string_view tail = tail_;
  tail_ = std::string_view();  // the lines read without a look at their tail have none
  if (tail.empty() || tailDecoded_) return true;
  const std::string_view checked(tail.data(), tail.size() + ended);
  return CheckText(textEnc_, checked, offset + static_cast<size_t>(tail.data() - line.data()), fault);
}

void TJGdata::ReadRecord(std::string_view line) {
  try {
    SplitFields(line);
  } catch (...) {  // out of memory joining a quoted field
    readLost_ = true;
    return;
  }
  if (fldN_ == 1 && fld_[0].empty()) return;  // empty line or blanks only
  const RecordRow row = FindRow(fld_[0], fldN_);
  if (row == R::Ignored) return;
  if (row < kFirstEntityRow) {
    try {
      ReadSettingRecord(row);
    } catch (...) {  // out of memory building a name or font: the old value stays
      readLost_ = true;
    }
    return;
  }
  // The index count and every kind's count (this runs per entity: all of
  // them copied costs less than finding the few the record may append to).
  const int32_t savedN = EntN;
  std::array<int32_t, ekSolidG> saved;
  ForEachKind([&](auto kind) { saved[static_cast<size_t>(kind.kind - ekLine)] = kind.Count(*this); });
  try {
    ReadEntityRecord(row);
  } catch (...) {
    // Out of memory while the arrays grew: drop the half-appended entity so
    // that every index entry still points at an element.
    EntN = savedN;
    ForEachKind([&](auto kind) { kind.Count(*this) = saved[static_cast<size_t>(kind.kind - ekLine)]; });
    readLost_ = true;
  }
}

// The rows before the first entity row: header values, attributes, curve
// runs and dimensions, indicated points.
void TJGdata::ReadSettingRecord(RecordRow row) {
  if (row < kFirstAttributeRow) {
    ReadHeaderRecord(row);
  } else if (row < kFirstRunRow) {
    ReadAttributeRecord(row);
  } else if (row < kFirstIndPointRow) {
    ReadRunRecord(row);
  } else {
    ReadIndPointRecord(row);
  }
}

// Header records: drawing-wide values.
void TJGdata::ReadHeaderRecord(RecordRow row) {
  const std::string_view f0 = Fld(0);
  const int n = fldN_;
  auto real = [this](int k) { return StrToFloatZero(Fld(k)); };
  auto integer = [this](int k) { return StrToIntZero(Fld(k)); };

  switch (row) {
    case R::File:  // file=path
      DecodeField(After(f0, 5), ZumenFile);
      break;
    case R::Jikukaku:  // hk a
      Jikukaku = real(1);
      break;
    case R::LGrpScales:  // hs s0 .. s15
      for (int g = 0; g < 16; ++g) LGrpScale[static_cast<size_t>(g)] = real(g + 1);
      break;
    case R::DrawingSize:  // hzs x y
      ZumenXsize = real(1);
      ZumenYsize = real(2);
      break;
    case R::TextWidths:  // hcw w1 .. w10
      for (int k = 1; k <= 10; ++k) Mojisyu[static_cast<size_t>(k)].mw = real(k);
      break;
    case R::TextHeights:
      for (int k = 1; k <= 10; ++k) Mojisyu[static_cast<size_t>(k)].mh = real(k);
      break;
    case R::TextSpacings:
      for (int k = 1; k <= 10; ++k) Mojisyu[static_cast<size_t>(k)].md = real(k);
      break;
    case R::TextColours:
      for (int k = 1; k <= 10; ++k) Mojisyu[static_cast<size_t>(k)].mc = integer(k);
      break;
    case R::Zusun:  // bz
      Zusun = true;
      break;
    case R::Area:  // hn x1 y1 x2 y2
      AreaX1 = real(1);
      AreaY1 = real(2);
      AreaX2 = real(3);
      AreaY2 = real(4);
      break;
    case R::RgbTable: {  // hrgb v1 v2 ...: values beyond the table's 356 are ignored
      const int last = n - 1 < 356 ? n - 1 : 356;
      for (int k = 1; k <= last; ++k) RGB[static_cast<size_t>(k)] = integer(k);
      break;
    }
    default:
      break;
  }
}

// Attribute records: the layer, colour, line, text and point values that
// the following entities take, and the layer names and states.
void TJGdata::ReadAttributeRecord(RecordRow row) {
  const std::string_view f0 = Fld(0);
  const int n = fldN_;
  auto real = [this](int k) { return StrToFloatZero(Fld(k)); };
  auto integer = [this](int k) { return StrToIntZero(Fld(k)); };

  switch (row) {
    case R::LGrpName:    // lgn name ...
    case R::LayName: {  // lyn name ...
      // The name's bytes, joined by blanks (a blank is a blank in every
      // encoding read), then decoded once.
      std::string bytes(After(f0, 3));
      for (int k = 1; k < n; ++k) {
        bytes += ' ';
        bytes.append(Fld(k));
      }
      std::u16string name = FieldText(bytes);
      if (!InLayerRange(w_LGrp)) break;
      if (row == R::LGrpName) {
        LGrpName[static_cast<size_t>(w_LGrp)] = std::move(name);
      } else if (InLayerRange(w_Lay)) {
        LayName[static_cast<size_t>(w_LGrp * 16 + w_Lay)] = std::move(name);
      }
      break;
    }
    case R::LGrp: {  // lg<hex digit> [status]
      const int32_t d = LayerDigit(f0);
      if (w_FlgLGrp) {
        CurLGrp = d;
        w_FlgLGrp = false;
      }
      w_LGrp = d;
      if (n >= 2) LGrpStat[static_cast<size_t>(w_LGrp)] = integer(1);
      w_CrvFl = false;
      break;
    }
    case R::Lay: {  // ly<hex digit> [status]
      const int32_t d = LayerDigit(f0);
      if (w_FlgLay) {
        CurLay = d;
        w_FlgLay = false;
      }
      w_Lay = d;
      if (n >= 2 && InLayerRange(w_LGrp)) {
        LayStat[static_cast<size_t>(w_LGrp * 16 + w_Lay)] = integer(1);
      }
      w_CrvFl = false;
      break;
    }
    case R::Colour: {  // lc<n> [packed RGB of the solid colour when n is 10]
      const int32_t c = StrToIntZero(After(f0, 2));
      if (w_FlgCol) {
        CurCol = c;
        w_FlgCol = false;
      }
      w_Col = c;
      if (c == 10 && n >= 2) w_SlCol = integer(1);
      w_CrvFl = false;
      break;
    }
    case R::LineType: {  // lt<n>
      const int32_t t = StrToIntZero(After(f0, 2));
      if (w_FlgLtp) {
        CurLtp = t;
        w_FlgLtp = false;
      }
      w_Ltp = t;
      w_CrvFl = false;
      break;
    }
    case R::Width: {  // lw<n>
      const int32_t w = StrToIntZero(After(f0, 2));
      if (w_FlgWid) {
        CurWid = w;
        w_FlgWid = false;
      }
      w_Wid = w;
      w_CrvFl = false;
      WidF = true;
      break;
    }
    case R::Font: {  // cn$font (a name with blanks comes as cn"$name)
      DecodeField(After(f0, 3), w_Font);
      if (CurFont.empty()) CurFont = w_Font;
      w_CrvFl = false;
      break;
    }
    case R::TextType: {  // cn<t> [w h d c]
      const int32_t t = StrToIntZero(After(f0, 2));
      const bool sizes = t == 0 && n >= 5;
      if (w_FlgMjs) {
        CurMjs = t;
        if (sizes) {
          CurMjsW = real(1);
          CurMjsH = real(2);
          CurMjsD = real(3);
          CurMjsC = integer(4);
        }
        w_FlgMjs = false;
      }
      w_Mjs = t;
      if (sizes) {
        w_MjsW = real(1);
        w_MjsH = real(2);
        w_MjsD = real(3);
        w_MjsC = integer(4);
      }
      w_CrvFl = false;
      break;
    }
    case R::TextCc: {  // cc<digit>
      const int32_t d = StrToIntZero(f0.size() > 2 ? f0.substr(2, 1) : std::string_view());
      w_Mbs = d < 0 || d > 8 ? 0 : d;
      w_CrvFl = false;
      break;
    }
    case R::AttrBit:  // z1 .. z5: attribute bits 1, 2, 4, 8, 16
      w_Attr |= 1 << (f0[1] - '1');
      break;
    case R::PointColour:  // pn<n>
      w_PtCol = StrToIntZero(After(f0, 2));
      w_CrvFl = false;
      break;
    default:
      break;
  }
}

// Curve-run and dimension records.
void TJGdata::ReadRunRecord(RecordRow row) {
  switch (row) {
    case R::RunBegin:  // pl: a curve run begins
      ++w_CrvNo;
      w_CrvFl = true;
      w_DimFl = false;
      break;
    case R::DimBegin:  // msg: a dimension begins
      w_DimFl = true;
      w_CrvFl = false;
      break;
    case R::RunEnd:  // #: ends a curve run and a dimension
      w_CrvFl = false;
      w_DimFl = false;
      break;
    default:
      break;
  }
}

// Indicated-point records.
void TJGdata::ReadIndPointRecord(RecordRow row) {
  // The suffixes are found among field 0's characters, not its bytes: its
  // text, which the header records keep short.
  const std::u16string text = FieldText(Fld(0));
  const std::u16string_view f0 = text;
  auto real = [this](int k) { return StrToFloatZero(Fld(k)); };

  switch (row) {
    case R::IndPoint: {  // hp<n>[suffix] x y
      std::u16string_view num = f0.size() > 2 ? f0.substr(2) : std::u16string_view();
      int32_t sta = 0;
      static constexpr std::u16string_view kSuffix[] = {u"-", u"ln", u"ci", u"ch"};
      for (int32_t s = 0; s < 4; ++s) {
        const int32_t r = Find(f0, kSuffix[s]);
        if (r >= 2) {  // field 0 begins with "hp", so a suffix lies at 2 or later
          num = f0.substr(2, static_cast<size_t>(r - 2));
          sta = s + 1;
        }
      }
      const int32_t k = StrToIntZero(num);
      if (k < 1 || k > 99) break;
      TJwwIndPoint& ip = IPoints[static_cast<size_t>(k)];
      ip.flg = true;
      ip.x = real(1);
      ip.y = real(2);
      ip.sta = sta;
      ++IPointN;
      break;
    }
    case R::NextIndPoint: {  // hhp<n>[suffix]: the next entity's indicated point
      size_t count = f0.size();
      static constexpr std::u16string_view kSuffix[] = {u"ln", u"ci", u"ch"};
      for (const std::u16string_view s : kSuffix) {
        const int32_t r = Find(f0, s);
        if (r >= 3) count = static_cast<size_t>(r - 3);
      }
      w_IPNo = StrToIntZero(f0.substr(3, count));
      break;
    }
    default:
      break;
  }
}
