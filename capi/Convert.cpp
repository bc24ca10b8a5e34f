// The C interface's conversions: texts between UTF-8 and the library's
// UTF-16, the load and save results, the records between the C structs and
// the library's, and the replay's options; and the reason of a failed call.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "capi/Internal.h"
#include "util/MyFunc.h"

namespace m428_capi {
namespace {

// The layouts the header states: no implicit padding anywhere.
static_assert(sizeof(m428_attr) == 28);
static_assert(sizeof(m428_ent_no) == 8);
// 28 bytes of attributes, a 4-byte curve number and four 8-byte coordinates make 64. The 4-byte
// field after the attributes brings the coordinates to offset 32, a multiple of 8.
static_assert(sizeof(m428_line) == 64);
static_assert(sizeof(m428_circle) == 56);
static_assert(sizeof(m428_arc) == 88);
static_assert(sizeof(m428_text) == 96);
static_assert(sizeof(m428_point) == 48);
static_assert(sizeof(m428_mark) == 64);
// 28 bytes of attributes and 4 reserved, then a whole m428_line (64) and a whole m428_text (96):
// 192. A change to either nested struct changes this one too.
static_assert(sizeof(m428_dim) == 192);
static_assert(sizeof(m428_block) == 48);
static_assert(sizeof(m428_solid2) == 64);
static_assert(sizeof(m428_solid3) == 80);
static_assert(sizeof(m428_solid4) == 96);
static_assert(sizeof(m428_solid_arc) == 96);
static_assert(sizeof(m428_solid_ring) == 96);
static_assert(sizeof(m428_mojisyu) == 32);
static_assert(sizeof(m428_ipoint) == 24);
static_assert(sizeof(m428_header) == 3040);
static_assert(sizeof(m428_current) == 56);
static_assert(sizeof(m428_counts) == 68);
static_assert(sizeof(m428_load_result) == 544);
static_assert(sizeof(m428_save_result) == 544);
static_assert(sizeof(m428_replay_options) == 36);
static_assert(sizeof(m428_replay_counts) == 32);
// Standard layout lets C and C++ callers agree on where the header's fields lie, which the size
// check alone does not show.
static_assert(std::is_standard_layout_v<m428_header>);

// Copies a sentence into a fixed NUL-terminated field, cut at a character
// boundary when too long.
template <size_t N>
void CopyReason(std::string_view s, char (&dst)[N]) {
  // At most N - 1 bytes are taken, leaving room for the NUL. With N = 8 and a 10-byte sentence n
  // starts at 7; if a three-byte character fills bytes 5 to 7, the loop steps back to 5 and drops
  // it whole. A sentence that fits has n equal to its size and skips the loop.
  size_t n = std::min(s.size(), N - 1);
  while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  std::memcpy(dst, s.data(), n);
  dst[n] = '\0';
}

int32_t LoadStatusToC(LoadResult::Status s) {
  switch (s) {
    case LoadResult::Ok: return M428_LOAD_OK;
    case LoadResult::NotFound: return M428_LOAD_NOT_FOUND;
    case LoadResult::OpenFailed: return M428_LOAD_OPEN_FAILED;
    case LoadResult::ReadFailed: return M428_LOAD_READ_FAILED;
    case LoadResult::DecodeFailed: return M428_LOAD_DECODE_FAILED;
    case LoadResult::TooLarge: return M428_LOAD_TOO_LARGE;
    case LoadResult::NoMemory: return M428_LOAD_NO_MEMORY;
  }
  // Reached only by a value outside the cases above; it is reported as a failure, never as
  // M428_LOAD_OK.
  return M428_LOAD_READ_FAILED;
}

int32_t SaveStatusToC(SaveResult::Status s) {
  switch (s) {
    case SaveResult::Status::Saved: return M428_SAVE_OK;
    case SaveResult::Status::Refused: return M428_SAVE_REFUSED;
    case SaveResult::Status::Failed: return M428_SAVE_FAILED;
  }
  // As for loading, an unlisted value counts as a failure.
  return M428_SAVE_FAILED;
}

// Empties a result but for its size.
template <class T>
void Reset(T* out) {
  // The caller's size must be read before the memset clears it along with the rest. Clearing the
  // whole struct also zeroes reserved fields and the tail of the reason left by an earlier call.
  const uint32_t size = out->size;
  std::memset(out, 0, sizeof *out);
  out->size = size;
}

}  // namespace

// Returning s lets a caller record the reason and leave in one statement. The text left in error
// also keeps OnHandle from filling in its general sentence for the status. The prefix comes from
// call, which OnHandle sets before the body runs.
m428_status Drawing::Fail(m428_status s, const std::string& why) {
  error = std::string(call) + ": " + why;
  return s;
}

// --- texts -------------------------------------------------------------------

m428_status TextIn(const char* p, size_t len, std::u16string& out, TextRule rule,
                   std::string* why) {
  // NULL is settled before a string_view is built, since measuring a null pointer up to its NUL
  // would be undefined.
  if (!p) {
    if (len == 0 || len == M428_NUL_TERMINATED) {
      out.clear();
      return M428_OK;
    }
    if (why) *why = "is NULL with a length of " + std::to_string(len);
    return M428_E_ARGUMENT;
  }
  const std::string_view s =
      len == M428_NUL_TERMINATED ? std::string_view(p) : std::string_view(p, len);
  // A line of the answer ends at CR or LF and the host's reader at NUL: a
  // text that holds one would change the answer's lines, a file name with a
  // NUL would name another file.
  const std::string_view forbidden =
      rule == TextRule::Line ? std::string_view("\0\r\n", 3) : std::string_view("\0", 1);
  // For "ab", LF, "cd" under TextRule::Line, at is 2 and the reason says "holds a LF at byte 2".
  // Offsets count UTF-8 bytes from 0. The sets are built with explicit lengths because they
  // contain a NUL themselves.
  if (const size_t at = s.find_first_of(forbidden); at != std::string_view::npos) {
    if (why) {
      const char* name = s[at] == '\0' ? "NUL" : s[at] == '\r' ? "CR" : "LF";
      *why = std::string("holds a ") + name + " at byte " + std::to_string(at) +
             (rule == TextRule::Line ? ", which would end a line of the answer"
                                     : ", which would end the file name early");
    }
    return M428_E_BAD_TEXT;
  }
  // out is assigned before the round trip is checked, so its content means something only when
  // M428_OK comes back.
  out = Utf8ToU16(s);
  // Comparing the bytes after converting back finds malformed input without a separate validator:
  // whatever does not come back identical is refused.
  if (U16ToUtf8(out) != s) {
    if (why) *why = "is not valid UTF-8";
    return M428_E_BAD_TEXT;
  }
  return M428_OK;
}

// The inner reasons begin with a verb so that they read on from the name given in what, as in "the
// text is not valid UTF-8; nothing was changed".
m428_status TextIn(Drawing& d, const char* what, const char* p, size_t len, std::u16string& out,
                   TextRule rule) {
  std::string why;
  const m428_status s = TextIn(p, len, out, rule, &why);
  if (s != M428_OK) {
    return d.Fail(s, std::string("the ") + what + " " + why + "; nothing was changed");
  }
  return s;
}

m428_status TextOut(const std::u16string& s, char* buf, size_t cap, size_t* len) {
  return TextOut(U16ToUtf8(s), buf, cap, len);
}

m428_status TextOut(const std::string& u, char* buf, size_t cap, size_t* len) {
  // The length is stored before the capacity test, so a call with a null buf serves to ask for the
  // size. It excludes the NUL: a 5-byte text reports 5 and needs a cap of at least 6.
  if (len) *len = u.size();
  if (!buf || cap <= u.size()) return M428_E_SMALL;
  std::memcpy(buf, u.data(), u.size());
  buf[u.size()] = '\0';
  return M428_OK;
}

// --- results -------------------------------------------------------------------

void FillLoad(const LoadResult& r, m428_load_result* out) {
  // A caller that wants no details passes null. Otherwise Reset comes first, as it would wipe
  // anything stored before it.
  if (!out) return;
  Reset(out);
  out->status = LoadStatusToC(r.status);
  // The encoding's enum value goes out as it is, unlike the status, which is mapped by name;
  // renumbering that enum would change what C callers receive.
  out->encoding = static_cast<int32_t>(r.encoding);
  out->bytes = r.bytes;
  out->error_offset = r.errorOffset;
  CopyReason(r.reason, out->reason);
}

void FillSave(const SaveResult& r, uint32_t warnings, m428_save_result* out) {
  if (!out) return;
  Reset(out);
  out->status = SaveStatusToC(r.status());
  // The warnings come from the calling function, as the SaveResult is not their source here.
  out->warnings = warnings;
  out->first_replaced = static_cast<uint32_t>(r.firstReplaced);
  out->replaced = r.replaced;
  out->first_replaced_line = r.firstReplacedLine;
  CopyReason(r.reason, out->reason);
}

void LoadNotTried(const std::string& why, m428_load_result* out) {
  if (!out) return;
  Reset(out);
  // Besides the status and the reason, the other fields stay at the zeros Reset gave them, the
  // size excepted.
  out->status = M428_LOAD_NOT_TRIED;
  CopyReason(why, out->reason);
}

void SaveNotTried(const std::string& why, m428_save_result* out) {
  if (!out) return;
  Reset(out);
  out->status = M428_SAVE_NOT_TRIED;
  CopyReason(why, out->reason);
}

// --- records -------------------------------------------------------------------

m428_attr ToC(const TJwwEntAttr& a) {
  // The values are matched by position, so their order must follow the declaration of m428_attr; a
  // swap of two fields of the same type would still compile.
  return m428_attr{a.IPNo, a.LGrp, a.Lay, a.Col, a.Ltp, a.Wid, a.Attr};
}

TJwwEntAttr FromC(const m428_attr& a) {
  TJwwEntAttr r;
  r.IPNo = a.ipno;
  r.LGrp = a.lgrp;
  r.Lay = a.lay;
  r.Col = a.col;
  r.Ltp = a.ltp;
  r.Wid = a.wid;
  r.Attr = a.attr;
  return r;
}

void ToC(const TJwwEntLine& e, m428_line& o) {
  o = m428_line{ToC(e.att), e.CrvNo, e.x1, e.y1, e.x2, e.y2};
}
// The 0 fills the reserved word that stands where a line has its curve number.
void ToC(const TJwwEntCircle& e, m428_circle& o) {
  o = m428_circle{ToC(e.att), 0, e.cx, e.cy, e.cr};
}
void ToC(const TJwwEntArc& e, m428_arc& o) {
  o = m428_arc{ToC(e.att), 0, e.cx, e.cy, e.cr, e.sa, e.ea, e.he, e.ka};
}
// Only the numbers are copied. The text and the font are reached through StringOf instead.
void ToC(const TJwwEntText& e, m428_text& o) {
  o = m428_text{ToC(e.att), e.no, e.cc, e.cn, e.mw, e.mh, e.md, e.x1, e.y1, e.x2, e.y2};
}
void ToC(const TJwwEntPnt& e, m428_point& o) { o = m428_point{ToC(e.att), 0, e.px, e.py}; }
void ToC(const TJwwEntMark& e, m428_mark& o) {
  o = m428_mark{ToC(e.att), e.cod, e.px, e.py, e.bai, e.ang};
}
// The nested line and text go through their own overloads, so each part of a dimension carries its
// own attributes beside the outer ones.
void ToC(const TJwwEntDim& e, m428_dim& o) {
  o.att = ToC(e.att);
  o.reserved = 0;
  ToC(e.lin, o.lin);
  ToC(e.txt, o.txt);
}
void ToC(const TJwwEntBlk& e, m428_block& o) { o = m428_block{ToC(e.att), 0, e.px, e.py}; }
void ToC(const TJwwEntSld2& e, m428_solid2& o) {
  o = m428_solid2{ToC(e.att), e.Color, e.x1, e.y1, e.x2, e.y2};
}
void ToC(const TJwwEntSld3& e, m428_solid3& o) {
  o = m428_solid3{ToC(e.att), e.Color, e.x1, e.y1, e.x2, e.y2, e.x3, e.y3};
}
void ToC(const TJwwEntSld4& e, m428_solid4& o) {
  o = m428_solid4{ToC(e.att), e.Color, e.x1, e.y1, e.x2, e.y2, e.x3, e.y3, e.x4, e.y4};
}
// The last 0 is reserved: after fl it completes the final 8 bytes of the 96. The ring solid below
// has ri in that place and needs no filler.
void ToC(const TJwwEntSldC& e, m428_solid_arc& o) {
  o = m428_solid_arc{ToC(e.att), e.Color, e.cx, e.cy, e.cr, e.he, e.ka, e.sa, e.da, e.fl, 0};
}
void ToC(const TJwwEntSldD& e, m428_solid_ring& o) {
  o = m428_solid_ring{ToC(e.att), e.Color, e.cx, e.cy, e.cr, e.he, e.ka, e.sa, e.da, e.ri};
}

// The record can be replaced whole because a line holds no string that would be lost.
void FromC(const m428_line& c, TJwwEntLine& e) {
  e = TJwwEntLine{FromC(c.att), c.crv_no, c.x1, c.y1, c.x2, c.y2};
}
void FromC(const m428_circle& c, TJwwEntCircle& e) {
  e = TJwwEntCircle{FromC(c.att), c.cx, c.cy, c.r};
}
void FromC(const m428_arc& c, TJwwEntArc& e) {
  e = TJwwEntArc{FromC(c.att), c.cx, c.cy, c.r, c.sa, c.ea, c.he, c.ka};
}
// Assigned field by field on purpose: building a new TJwwEntText, as the line does, would empty
// its strings.
void FromC(const m428_text& c, TJwwEntText& e) {  // the font and text stay
  e.att = FromC(c.att);
  e.no = c.no;
  e.cc = c.cc;
  e.cn = c.cn;
  e.mw = c.mw;
  e.mh = c.mh;
  e.md = c.md;
  e.x1 = c.x1;
  e.y1 = c.y1;
  e.x2 = c.x2;
  e.y2 = c.y2;
}
void FromC(const m428_point& c, TJwwEntPnt& e) { e = TJwwEntPnt{FromC(c.att), c.x, c.y}; }
// The code comes right after the attributes in the C struct but last in the library's record, so
// the two orders differ here.
void FromC(const m428_mark& c, TJwwEntMark& e) {
  e = TJwwEntMark{FromC(c.att), c.x, c.y, c.bai, c.ang, c.cod};
}
// Through the text overload the dimension's own text and font survive as well.
void FromC(const m428_dim& c, TJwwEntDim& e) {
  e.att = FromC(c.att);
  FromC(c.lin, e.lin);
  FromC(c.txt, e.txt);
}
void FromC(const m428_block& c, TJwwEntBlk& e) {  // the name stays
  e.att = FromC(c.att);
  e.px = c.x;
  e.py = c.y;
}
void FromC(const m428_solid2& c, TJwwEntSld2& e) {
  e = TJwwEntSld2{FromC(c.att), c.color, c.x1, c.y1, c.x2, c.y2};
}
void FromC(const m428_solid3& c, TJwwEntSld3& e) {
  e = TJwwEntSld3{FromC(c.att), c.color, c.x1, c.y1, c.x2, c.y2, c.x3, c.y3};
}
void FromC(const m428_solid4& c, TJwwEntSld4& e) {
  e = TJwwEntSld4{FromC(c.att), c.color, c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4};
}
// The C struct's reserved field is not read, so whatever a caller leaves there has no effect.
void FromC(const m428_solid_arc& c, TJwwEntSldC& e) {
  e = TJwwEntSldC{FromC(c.att), c.color, c.cx, c.cy, c.r, c.he, c.ka, c.sa, c.da, c.fl};
}
void FromC(const m428_solid_ring& c, TJwwEntSldD& e) {
  e = TJwwEntSldD{FromC(c.att), c.color, c.cx, c.cy, c.r, c.he, c.ka, c.sa, c.da, c.ri};
}

// The pointer leads into the record itself, so writing through it changes the held text, and it
// lasts only as long as the record does.
std::u16string* StringOf(TJwwEntText& e, int32_t field) {
  return field == M428_STRING_TEXT ? &e.st : field == M428_STRING_FONT ? &e.fo : nullptr;
}
std::u16string* StringOf(TJwwEntDim& e, int32_t field) { return StringOf(e.txt, field); }
// A block answers to M428_STRING_TEXT with its name; asking for the font gives null.
std::u16string* StringOf(TJwwEntBlk& e, int32_t field) {
  return field == M428_STRING_TEXT ? &e.nam : nullptr;
}

// Asks the StringOf overloads themselves, with an empty record of the kind's type, so this answer
// cannot drift from what StringOf does. Types without an overload of their own fall to the
// template that returns null. The pointer is only compared, as probe ends with the lambda.
bool HasString(int32_t kind, int32_t field) {
  bool has = false;
  VisitKind(kind, [&](auto row) {
    typename decltype(row)::Record probe;
    has = StringOf(probe, field) != nullptr;
  });
  return has;
}

bool ToOverrides(const m428_replay_options* o, ReplayOverrides& out) {
  if (!o) {
    // Seven fields are set to keep; the last, the solid colour, has no keep value here and is 0.
    out = ReplayOverrides{M428_KEEP, M428_KEEP, M428_KEEP, M428_KEEP,
                          M428_KEEP, M428_KEEP, M428_KEEP, 0};
    return true;
  }
  // On a size mismatch out is left untouched, so the caller must not replay with it.
  if (!SizeOk(o)) return false;
  out = ReplayOverrides{o->lgrp, o->lay, o->col, o->ltp, o->wid, o->text_col, o->cc, o->solid_rgb};
  return true;
}

// The overload is chosen by the pointer's type alone and the pointer is never read, which is why
// RecordSizeOk can pass null. A wrong size for m428_circle gives "a circle record (m428_circle) is
// 56 bytes". A new record type used there needs its own overload.
RecordName NameOf(const m428_ent_no*) { return {"m428_ent_no", "an index"}; }
RecordName NameOf(const m428_ipoint*) { return {"m428_ipoint", "an indicated point"}; }
RecordName NameOf(const m428_line*) { return {"m428_line", "a line"}; }
RecordName NameOf(const m428_circle*) { return {"m428_circle", "a circle"}; }
RecordName NameOf(const m428_arc*) { return {"m428_arc", "an arc"}; }
RecordName NameOf(const m428_text*) { return {"m428_text", "a text"}; }
RecordName NameOf(const m428_point*) { return {"m428_point", "a point"}; }
RecordName NameOf(const m428_mark*) { return {"m428_mark", "a mark"}; }
RecordName NameOf(const m428_dim*) { return {"m428_dim", "a dimension"}; }
RecordName NameOf(const m428_block*) { return {"m428_block", "a block"}; }
RecordName NameOf(const m428_solid2*) { return {"m428_solid2", "a two-point solid"}; }
RecordName NameOf(const m428_solid3*) { return {"m428_solid3", "a three-point solid"}; }
RecordName NameOf(const m428_solid4*) { return {"m428_solid4", "a four-point solid"}; }
RecordName NameOf(const m428_solid_arc*) { return {"m428_solid_arc", "an arc solid"}; }
RecordName NameOf(const m428_solid_ring*) { return {"m428_solid_ring", "a ring solid"}; }

}  // namespace m428_capi
