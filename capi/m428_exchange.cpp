// The C interface over TJGdata: every entry point catches whatever the
// library could throw (only std::bad_alloc in practice) and turns it into a
// status, copies records between the C structs and the library's own, and
// converts texts between UTF-8 and the library's UTF-16.
#define M428_EXCHANGE_BUILD 1
#include "capi/m428_exchange.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>

#include "exchange/JwwGaibu.h"
#include "platform/Platform.h"
#include "tool/Unit1.h"
#include "util/MyFunc.h"

// The container sits behind a pointer so that a file read into a fresh one
// replaces the held data at once (TJGdata copies, it does not move).
struct m428_exchange {
  // This pointer is not null while a handle lives: m428_create fills it, and m428_clear and
  // m428_open move in only a container that is fully built. The functions below rely on that and
  // dereference it after checking the handle alone.
  std::unique_ptr<TJGdata> jg = std::make_unique<TJGdata>();
};

namespace {

// Two steps are needed because # does not expand its argument. M428_STR lets a version macro
// expand first, so a major version of 1 becomes "1" and not the macro's name.
#define M428_STR2(x) #x
#define M428_STR(x) M428_STR2(x)
// Adjacent literals are joined at compile time, so 1, 2 and 3 give "1.2.3". The result has static
// storage and stays valid for the whole run.
constexpr const char* kVersionString = M428_STR(M428_EXCHANGE_VERSION_MAJOR) "." M428_STR(
    M428_EXCHANGE_VERSION_MINOR) "." M428_STR(M428_EXCHANGE_VERSION_PATCH);

// The layouts promised in the header: no implicit padding anywhere.
static_assert(sizeof(m428_attr) == 28);
// The 28 bytes of attributes and one 4-byte field reach 32, so the doubles start on an 8-byte
// boundary without padding: 28 + 4 + 4 * 8 = 64. The other records with attributes are built on
// the same sum.
static_assert(sizeof(m428_line) == 64);
static_assert(sizeof(m428_circle) == 56);
static_assert(sizeof(m428_arc) == 88);
// Three 4-byte integers follow the attributes here, which brings the doubles to offset 40: 28 + 3
// * 4 + 7 * 8 = 96.
static_assert(sizeof(m428_text) == 96);
static_assert(sizeof(m428_point) == 48);
static_assert(sizeof(m428_mark) == 64);
// A dimension nests a whole line and a whole text after its own attributes and a 4-byte filler: 28
// + 4 + 64 + 96 = 192. A change to m428_line or m428_text therefore changes this size too.
static_assert(sizeof(m428_dim) == 192);
static_assert(sizeof(m428_block) == 48);
static_assert(sizeof(m428_solid2) == 64);
static_assert(sizeof(m428_solid3) == 80);
static_assert(sizeof(m428_solid4) == 96);
// The flag after the seven doubles needs a 4-byte filler behind it, or the compiler would add
// hidden tail padding: 28 + 4 + 7 * 8 + 4 + 4 = 96.
static_assert(sizeof(m428_solid_arc) == 96);
static_assert(sizeof(m428_solid_ring) == 96);
static_assert(sizeof(m428_mojisyu) == 32);
static_assert(sizeof(m428_ipoint) == 24);
static_assert(sizeof(m428_load_result) == 536);
static_assert(sizeof(m428_save_result) == 536);
static_assert(std::is_standard_layout_v<m428_header>);

// Runs body, turning an exception into a status.
template <class F>
m428_status Guard(F&& body) noexcept {
  // A C caller cannot handle a C++ exception, so none may leave this function. What body changed
  // before it threw is not undone here, which is why the callers that need all or nothing prepare
  // their result aside first.
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return M428_E_NO_MEMORY;
  } catch (...) {
    return M428_E_INTERNAL;
  }
}

// A text handed in: ptr with len bytes, or up to its NUL. Strict UTF-8:
// text that does not survive the round trip unchanged is refused, so that
// nothing is silently replaced on its way to the host.
m428_status TextIn(const char* p, size_t len, std::u16string& out) {
  // A null pointer stands for the empty text, but only with a length of 0 or the NUL-terminated
  // marker. Null with a length of 5, say, is a caller's mistake and is refused.
  if (!p) {
    if (len == 0 || len == M428_NUL_TERMINATED) {
      out.clear();
      return M428_OK;
    }
    return M428_E_ARGUMENT;
  }
  // Without a length the view scans for the NUL, so the caller must supply one. With a length the
  // text needs no terminator, and a NUL inside it counts as an ordinary character.
  const std::string_view s = len == M428_NUL_TERMINATED ? std::string_view(p)
                                                         : std::string_view(p, len);
  out = Utf8ToU16(s);
  // A malformed byte that the first conversion replaced comes back as different bytes, so the
  // comparison fails. By then out already holds the altered text, so a caller must check the
  // status before using it.
  if (U16ToUtf8(out) != s) return M428_E_BAD_TEXT;
  return M428_OK;
}

// Copies a sentence into a fixed NUL-terminated field, cut at a character
// boundary when too long.
template <size_t N>
void CopyReason(const std::string& s, char (&dst)[N]) {
  // At most N - 1 bytes are taken, to leave room for the NUL. If the cut falls on a UTF-8
  // continuation byte (10xxxxxx), it moves back to the start of that character. With N = 8 and six
  // ASCII letters followed by a three-byte character, n goes from 7 to 6 and the partial character
  // is dropped. When the whole text fits, n equals s.size() and the loop does not run, so s is not
  // read past its end.
  size_t n = std::min(s.size(), N - 1);
  while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  std::memcpy(dst, s.data(), n);
  dst[n] = '\0';
}

// The result struct is optional for the caller, so a null pointer means that only the status is
// wanted.
void FillLoad(const LoadResult& r, m428_load_result* out) {
  if (!out) return;
  // Clearing the whole struct first also clears the tail of reason, so a struct used again carries
  // nothing over from a longer, earlier sentence.
  std::memset(out, 0, sizeof *out);
  out->status = static_cast<int32_t>(r.status);
  out->encoding = static_cast<int32_t>(r.encoding);
  out->bytes = r.bytes;
  out->error_offset = r.errorOffset;
  CopyReason(r.reason, out->reason);
}

// The counterpart of FillLoad for saving, with the same treatment of a null pointer and of old
// contents. Besides the outcome it reports the replaced characters: how many there were, and the
// first one with its line.
void FillSave(const SaveResult& r, m428_save_result* out) {
  if (!out) return;
  std::memset(out, 0, sizeof *out);
  out->ok = r.ok ? 1 : 0;
  out->first_replaced = static_cast<uint32_t>(r.firstReplaced);
  out->replaced = r.replaced;
  out->first_replaced_line = r.firstReplacedLine;
  CopyReason(r.reason, out->reason);
}

// --- records: library <-> C ---------------------------------------------------
m428_attr ToC(const TJwwEntAttr& a) {
  // The fields are filled by position, so this order must match the declaration of m428_attr. Two
  // swapped fields of the same type would still compile and give wrong records without a warning.
  // The same holds for the braced records below.
  return m428_attr{a.IPNo, a.LGrp, a.Lay, a.Col, a.Ltp, a.Wid, a.Attr};
}
// The inverse of ToC for attributes, used by the adders and the append functions. It assigns by
// name, so the order of the fields does not matter here.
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
// The 0 fills the 4-byte slot that keeps the doubles aligned, so a caller does not receive
// undefined bytes in it.
void ToC(const TJwwEntCircle& e, m428_circle& o) {
  o = m428_circle{ToC(e.att), 0, e.cx, e.cy, e.cr};
}
void ToC(const TJwwEntArc& e, m428_arc& o) {
  o = m428_arc{ToC(e.att), 0, e.cx, e.cy, e.cr, e.sa, e.ea, e.he, e.ka};
}
// Only the numbers fit into the fixed-size record. The text itself and its font name have variable
// length and are fetched with m428_read_strings.
void ToC(const TJwwEntText& e, m428_text& o) {
  o = m428_text{ToC(e.att), e.no, e.cc, e.cn, e.mw, e.mh, e.md, e.x1, e.y1, e.x2, e.y2};
}
void ToC(const TJwwEntPnt& e, m428_point& o) { o = m428_point{ToC(e.att), 0, e.px, e.py}; }
void ToC(const TJwwEntMark& e, m428_mark& o) {
  o = m428_mark{ToC(e.att), e.cod, e.px, e.py, e.bai, e.ang};
}
// The nested line and text go through their own overloads, so they keep their own attributes
// beside those of the dimension. As with a plain text, the strings are left out.
void ToC(const TJwwEntDim& e, m428_dim& o) {
  o.att = ToC(e.att);
  o.reserved = 0;
  ToC(e.lin, o.lin);
  ToC(e.txt, o.txt);
}
// The block's name is not part of the record; m428_read_strings delivers it for M428_KIND_BLOCK.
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
// The only overload that writes an m428_solid_arc, so both kinds offered by m428_read_solid_arcs
// pass through it. The record does not say which of the two it was; the caller knows that from the
// kind it asked for.
void ToC(const TJwwEntSldC& e, m428_solid_arc& o) {
  o = m428_solid_arc{ToC(e.att), e.Color, e.cx, e.cy, e.cr, e.he, e.ka, e.sa, e.da, e.fl, 0};
}
// Shared in the same way by the two kinds of m428_read_solid_rings. It ends in the double ri where
// the arc record has an integer and a filler, so the two structs have equal size but cannot stand
// in for each other.
void ToC(const TJwwEntSldD& e, m428_solid_ring& o) {
  o = m428_solid_ring{ToC(e.att), e.Color, e.cx, e.cy, e.cr, e.he, e.ka, e.sa, e.da, e.ri};
}

// The number of elements in use: the count, never beyond the array.
template <class T>
int32_t InUse(int32_t count, const std::vector<T>& arr) {
  // The length is capped first, because the cast to int32_t below would not keep a larger one.
  const size_t len = std::min<size_t>(arr.size(), INT32_MAX);
  // The count and the vector are separate fields, and the vector is usually longer because it
  // grows in blocks. A count of 1200 in an array of 2000 gives 1200, a count of 5 over an empty
  // array gives 0, and a negative count gives 0.
  return std::clamp<int32_t>(count, 0, static_cast<int32_t>(len));
}

bool RangeOk(int32_t first, int32_t count, int32_t held) {
  // The last test is written as a subtraction because first + count could overflow int32_t, for
  // example with first = 10 and count = INT32_MAX. The test before it keeps held - first from
  // going negative. An empty read right at the end is allowed: held = 5, first = 5, count = 0. A
  // held of -1 fails for any input.
  return first >= 0 && count >= 0 && first <= held && count <= held - first;
}

template <class T, class C>
m428_status ReadRange(const m428_exchange* ex, int32_t count_held, const std::vector<T>& arr,
                      int32_t first, int32_t count, C* out) {
  // A null out is accepted when nothing is to be written, so an empty range needs no buffer.
  if (!ex || (count > 0 && !out)) return M428_E_ARGUMENT;
  // The whole range is checked before the first record is written, so a refused call leaves out
  // untouched; there are no partial reads.
  if (!RangeOk(first, count, InUse(count_held, arr))) return M428_E_RANGE;
  const T* src = arr.data() + first;
  // The type of out[i] selects the matching ToC overload. A missing overload for a new pair of
  // types shows up as a compile error here.
  for (int32_t i = 0; i < count; ++i) ToC(src[i], out[i]);
  return M428_OK;
}

// The answers are string literals: the caller must not free them, and they stay valid. A number
// that is no known status still gets a text, so the result is never null.
const char* StatusText(m428_status s) {
  switch (s) {
    case M428_OK: return "ok";
    case M428_E_ARGUMENT: return "invalid argument";
    case M428_E_RANGE: return "range outside what is held";
    case M428_E_BAD_TEXT: return "text is not valid UTF-8";
    case M428_E_NO_MEMORY: return "out of memory";
    case M428_E_LOAD: return "the file could not be read";
    case M428_E_SAVE: return "the answer could not be saved";
    case M428_E_SMALL: return "buffer too small";
    case M428_E_ABANDONED: return "the replay was abandoned";
    case M428_E_INTERNAL: return "internal failure";
    default: return "unknown status";
  }
}

// Copies a UTF-8 text into buf with a NUL.
m428_status TextOut(const std::u16string& s, char* buf, size_t cap, size_t* len) {
  const std::string u = U16ToUtf8(s);
  // The length leaves out the NUL and is stored before the size test. A caller can therefore pass
  // a null buf, receive M428_E_SMALL together with the length, and call again with a buffer of len
  // + 1 bytes.
  if (len) *len = u.size();
  // The test is <= because the NUL needs a byte of its own: a text of 5 bytes fits into a buffer
  // of 6 but not of 5. Nothing is written to a buffer that is too small.
  if (!buf || cap <= u.size()) return M428_E_SMALL;
  std::memcpy(buf, u.data(), u.size());
  buf[u.size()] = '\0';
  return M428_OK;
}

}  // namespace

// The macro returns from the function it stands in, so it must be used directly in a function that
// returns m428_status and before the first use of ex. The do/while (0) makes it a single
// statement.
#define M428_HANDLE(ex)                   \
  do {                                    \
    if (!(ex)) return M428_E_ARGUMENT;    \
  } while (0)

// Every function below was declared extern "C" by the header, which gives
// it C linkage here too.

uint32_t m428_version(void) {
  // The major version sits above bit 16, the minor one in bits 8 to 15 and the patch in bits 0 to
  // 7, so versions compare as plain numbers. Version 1.2.3 gives 0x010203, which is 66051. Minor
  // and patch must stay below 256, or they would run into the field above.
  return (uint32_t{M428_EXCHANGE_VERSION_MAJOR} << 16) |
         (uint32_t{M428_EXCHANGE_VERSION_MINOR} << 8) | uint32_t{M428_EXCHANGE_VERSION_PATCH};
}

const char* m428_version_string(void) { return kVersionString; }

const char* m428_status_text(m428_status status) { return StatusText(status); }

m428_exchange* m428_create(void) {
  // Guard does not fit here because the result is a pointer and not a status. Any failure, running
  // out of memory included, shows as a null handle, which the caller must test for.
  try {
    return new m428_exchange();
  } catch (...) {
    return nullptr;
  }
}

// A null handle does nothing, as delete allows. Otherwise the container goes with the handle
// through its unique_ptr, so the handle must not be used afterwards.
void m428_destroy(m428_exchange* ex) { delete ex; }

m428_status m428_clear(m428_exchange* ex) {
  M428_HANDLE(ex);
  return Guard([&] {
    // The new container is built before the old one is given up. If the allocation throws, the
    // handle still holds everything it had.
    auto fresh = std::make_unique<TJGdata>();
    fresh->RefuseReplacement = ex->jg->RefuseReplacement;  // a setting of the handle
    // This drops more than the entities: the current settings, the answer buffer and the last load
    // and save results live in the same container and go with it.
    ex->jg = std::move(fresh);
    return M428_OK;
  });
}

// --- reading -------------------------------------------------------------------
m428_status m428_open(m428_exchange* ex, const char* path, size_t path_len,
                      m428_load_result* result) {
  // The result is cleared before the handle is checked, so that even a call refused for its
  // arguments does not leave old values in the caller's struct.
  if (result) std::memset(result, 0, sizeof *result);
  M428_HANDLE(ex);
  if (!path) return M428_E_ARGUMENT;
  return Guard([&]() -> m428_status {
    std::u16string p;
    // This failure happens before the library is involved, so its result is put together by hand;
    // otherwise the caller would get a status but no reason.
    if (const m428_status s = TextIn(path, path_len, p); s != M428_OK) {
      LoadResult bad;
      bad.status = LoadResult::OpenFailed;
      bad.reason = "The file name is not valid UTF-8.";
      FillLoad(bad, result);
      return s;
    }
    // The file is read into a fresh container that takes the handle's
    // place only when it was read: all or nothing, and a second file
    // replaces the first instead of adding to it.
    auto fresh = std::make_unique<TJGdata>();
    fresh->RefuseReplacement = ex->jg->RefuseReplacement;  // a setting of the handle
    const bool ok = fresh->OpenTempFile(p);
    FillLoad(fresh->LastLoad, result);
    if (!ok) {
      // Only the report of the failed load is kept. The drawing held before the call and its
      // answer buffer stay as they were, and the half-read container is dropped.
      ex->jg->LastLoad = fresh->LastLoad;
      return M428_E_LOAD;
    }
    // The old container is destroyed here, and lines already written to its answer buffer go with
    // it.
    ex->jg = std::move(fresh);
    return M428_OK;
  });
}

m428_status m428_parse_line(m428_exchange* ex, const char* line, size_t len) {
  M428_HANDLE(ex);
  return Guard([&]() -> m428_status {
    std::u16string l;
    if (const m428_status s = TextIn(line, len, l); s != M428_OK) return s;
    // In contrast to m428_open, the line is applied to the container already held, so what earlier
    // lines left there is still in effect.
    ex->jg->ParseTempLine(l);
    return M428_OK;
  });
}

m428_status m428_get_header(const m428_exchange* ex, m428_header* out) {
  M428_HANDLE(ex);
  if (!out) return M428_E_ARGUMENT;
  const TJGdata& jg = *ex->jg;
  // Clearing first gives a defined 0 to entries that the bounded loops below do not reach.
  std::memset(out, 0, sizeof *out);
  out->moji_code = jg.MojiCode ? 1 : 0;
  out->zusun = jg.Zusun ? 1 : 0;
  out->jikukaku = jg.Jikukaku;
  for (size_t i = 0; i < 16; ++i) out->lgrp_scale[i] = jg.LGrpScale[i];
  out->zumen_xsize = jg.ZumenXsize;
  out->zumen_ysize = jg.ZumenYsize;
  for (size_t i = 0; i < 10; ++i) {
    // The library's table is used from index 1 and the C array from 0, so mojisyu[0] comes from
    // Mojisyu[1] and mojisyu[9] from Mojisyu[10].
    const TJwwMojisyu& m = jg.Mojisyu[i + 1];
    out->mojisyu[i] = m428_mojisyu{m.mw, m.mh, m.md, m.mc, 0};
  }
  // The same shift by one: rgb[0] is RGB[1], and rgb[355] is RGB[356].
  for (size_t i = 0; i < 356; ++i) out->rgb[i] = jg.RGB[i + 1];
  out->area_x1 = jg.AreaX1;
  out->area_y1 = jg.AreaY1;
  out->area_x2 = jg.AreaX2;
  out->area_y2 = jg.AreaY2;
  // These two tables are vectors whose length is not taken for granted. If one is shorter than the
  // C array, the rest of the array keeps the 0 from the memset.
  for (size_t i = 0; i < 16 && i < jg.LGrpStat.size(); ++i) out->lgrp_stat[i] = jg.LGrpStat[i];
  for (size_t i = 0; i < 256 && i < jg.LayStat.size(); ++i) out->lay_stat[i] = jg.LayStat[i];
  out->ipoint_n = jg.IPointN;
  out->wid_f = jg.WidF ? 1 : 0;
  return M428_OK;
}

m428_status m428_read_ipoints(const m428_exchange* ex, int32_t first, int32_t count,
                             m428_ipoint* out) {
  M428_HANDLE(ex);
  if (count > 0 && !out) return M428_E_ARGUMENT;
  const std::vector<TJwwIndPoint>& ip = ex->jg->IPoints;
  // Points are numbered from 1 here, and element 0 is not handed out. An array of 10 elements
  // gives last = 9, one of 100 or more gives 99, and an empty one gives -1, so no point can then
  // be read.
  const int32_t last = static_cast<int32_t>(std::min<size_t>(ip.size(), 100)) - 1;
  if (first < 1 || count < 0 || (count > 0 && first + count - 1 > last)) return M428_E_RANGE;
  for (int32_t i = 0; i < count; ++i) {
    // No shift is needed, because first already is an index into the library's array. Only out
    // counts from 0.
    const TJwwIndPoint& p = ip[static_cast<size_t>(first + i)];
    out[i] = m428_ipoint{p.flg ? 1 : 0, p.sta, p.x, p.y};
  }
  return M428_OK;
}

m428_status m428_get_current(const m428_exchange* ex, m428_current* out) {
  M428_HANDLE(ex);
  if (!out) return M428_E_ARGUMENT;
  // The fields are set by position in the order of m428_current; the closing 0 is its filler.
  const TJGdata& jg = *ex->jg;
  *out = m428_current{jg.CurLGrp, jg.CurLay,  jg.CurCol,  jg.CurLtp,  jg.CurWid, jg.CurMjs,
                      jg.CurMjsW, jg.CurMjsH, jg.CurMjsD, jg.CurMjsC, 0};
  return M428_OK;
}

m428_status m428_get_text(const m428_exchange* ex, int32_t which, int32_t index, char* buf,
                          size_t cap, size_t* len) {
  M428_HANDLE(ex);
  // Guard is needed although this only reads, because the conversion to UTF-8 allocates memory.
  return Guard([&]() -> m428_status {
    const TJGdata& jg = *ex->jg;
    switch (which) {
      case M428_TEXT_ZUMEN_FILE: return TextOut(jg.ZumenFile, buf, cap, len);
      case M428_TEXT_CUR_FONT: return TextOut(jg.CurFont, buf, cap, len);
      case M428_TEXT_LGRP_NAME:
        // The index counts from 0 and matters only for the two name tables; the single texts above
        // ignore it. The negative test must come first, since -1 cast to size_t would become a
        // huge number.
        if (index < 0 || static_cast<size_t>(index) >= jg.LGrpName.size()) return M428_E_RANGE;
        return TextOut(jg.LGrpName[static_cast<size_t>(index)], buf, cap, len);
      case M428_TEXT_LAY_NAME:
        if (index < 0 || static_cast<size_t>(index) >= jg.LayName.size()) return M428_E_RANGE;
        return TextOut(jg.LayName[static_cast<size_t>(index)], buf, cap, len);
      default: return M428_E_ARGUMENT;
    }
  });
}

// --- held entities ---------------------------------------------------------------
int32_t m428_count(const m428_exchange* ex, int32_t kind) {
  // -1 marks a null handle or an unknown kind, so that it differs from 0, which means that the
  // kind is known but nothing is held.
  if (!ex) return -1;
  const TJGdata& jg = *ex->jg;
  switch (kind) {
    // This gives the length of the whole index over all kinds, entries of live entities included.
    // It is not the number of removed entities.
    case M428_KIND_REMOVED: return InUse(jg.EntN, jg.EntNo);
    case M428_KIND_LINE: return InUse(jg.EntLineN, jg.EntLine);
    case M428_KIND_CIRCLE: return InUse(jg.EntCircN, jg.EntCirc);
    case M428_KIND_ARC: return InUse(jg.EntArcN, jg.EntArc);
    case M428_KIND_TEXT: return InUse(jg.EntTextN, jg.EntText);
    case M428_KIND_POINT: return InUse(jg.EntPntN, jg.EntPnt);
    case M428_KIND_MARK: return InUse(jg.EntMarkN, jg.EntMark);
    case M428_KIND_DIM: return InUse(jg.EntDimN, jg.EntDim);
    case M428_KIND_BLOCK: return InUse(jg.EntBlkN, jg.EntBlk);
    case M428_KIND_SOLID2: return InUse(jg.EntSld2N, jg.EntSld2);
    case M428_KIND_SOLID3: return InUse(jg.EntSld3N, jg.EntSld3);
    case M428_KIND_SOLID4: return InUse(jg.EntSld4N, jg.EntSld4);
    case M428_KIND_SOLIDC: return InUse(jg.EntSldCN, jg.EntSldC);
    case M428_KIND_SOLIDE: return InUse(jg.EntSldEN, jg.EntSldE);
    case M428_KIND_SOLIDO: return InUse(jg.EntSldON, jg.EntSldO);
    case M428_KIND_SOLIDG: return InUse(jg.EntSldGN, jg.EntSldG);
    default: return -1;
  }
}

m428_status m428_get_counts(const m428_exchange* ex, m428_counts* out) {
  M428_HANDLE(ex);
  if (!out) return M428_E_ARGUMENT;
  // The loop relies on the kinds being numbered 0 to 15 without gaps, with n indexed by kind. A
  // number that m428_count does not know would show up as -1.
  for (int32_t k = 0; k < 16; ++k) out->n[k] = m428_count(ex, k);
  return M428_OK;
}

m428_status m428_read_index(const m428_exchange* ex, int32_t first, int32_t count,
                            m428_ent_no* out) {
  M428_HANDLE(ex);
  if (count > 0 && !out) return M428_E_ARGUMENT;
  const TJGdata& jg = *ex->jg;
  if (!RangeOk(first, count, InUse(jg.EntN, jg.EntNo))) return M428_E_RANGE;
  for (int32_t i = 0; i < count; ++i) {
    // An entry pairs a kind (yn) with a position counted from 0 in that kind's own array (no).
    // Entries taken out by m428_remove_kind still appear here with yn set to the removed mark, so
    // a caller must test yn before it follows no.
    const TJwwEntNo& e = jg.EntNo[static_cast<size_t>(first + i)];
    out[i] = m428_ent_no{e.yn, e.no};
  }
  return M428_OK;
}

// Each use makes one reader function. The handle check must stand before the call, because the
// arguments of ReadRange already dereference ex->jg. Guard is not needed, as the records are
// copied field by field without allocating.
#define M428_READER(fn, ctype, countField, arrField)                                     \
  m428_status fn(const m428_exchange* ex, int32_t first, int32_t count, ctype* out) {    \
    M428_HANDLE(ex);                                                                      \
    return ReadRange(ex, ex->jg->countField, ex->jg->arrField, first, count, out);          \
  }
M428_READER(m428_read_lines, m428_line, EntLineN, EntLine)
M428_READER(m428_read_circles, m428_circle, EntCircN, EntCirc)
M428_READER(m428_read_arcs, m428_arc, EntArcN, EntArc)
M428_READER(m428_read_texts, m428_text, EntTextN, EntText)
M428_READER(m428_read_points, m428_point, EntPntN, EntPnt)
M428_READER(m428_read_marks, m428_mark, EntMarkN, EntMark)
M428_READER(m428_read_dims, m428_dim, EntDimN, EntDim)
M428_READER(m428_read_blocks, m428_block, EntBlkN, EntBlk)
M428_READER(m428_read_solid2s, m428_solid2, EntSld2N, EntSld2)
M428_READER(m428_read_solid3s, m428_solid3, EntSld3N, EntSld3)
M428_READER(m428_read_solid4s, m428_solid4, EntSld4N, EntSld4)
#undef M428_READER

m428_status m428_read_solid_arcs(const m428_exchange* ex, int32_t kind, int32_t first,
                                 int32_t count, m428_solid_arc* out) {
  M428_HANDLE(ex);
  // Two arrays share one record type, so the kind selects the array. Any other kind is refused
  // instead of being read as one of these two.
  if (kind == M428_KIND_SOLIDC)
    return ReadRange(ex, ex->jg->EntSldCN, ex->jg->EntSldC, first, count, out);
  if (kind == M428_KIND_SOLIDE)
    return ReadRange(ex, ex->jg->EntSldEN, ex->jg->EntSldE, first, count, out);
  return M428_E_ARGUMENT;
}

m428_status m428_read_solid_rings(const m428_exchange* ex, int32_t kind, int32_t first,
                                  int32_t count, m428_solid_ring* out) {
  M428_HANDLE(ex);
  // Selected in the same way as the arcs above, from the two arrays whose records become
  // m428_solid_ring.
  if (kind == M428_KIND_SOLIDO)
    return ReadRange(ex, ex->jg->EntSldON, ex->jg->EntSldO, first, count, out);
  if (kind == M428_KIND_SOLIDG)
    return ReadRange(ex, ex->jg->EntSldGN, ex->jg->EntSldG, first, count, out);
  return M428_E_ARGUMENT;
}

m428_status m428_read_strings(const m428_exchange* ex, int32_t kind, int32_t field,
                              int32_t first, int32_t count, char* pool, size_t pool_cap,
                              size_t* offsets, size_t* needed) {
  M428_HANDLE(ex);
  if (field != M428_STRING_TEXT && field != M428_STRING_FONT) return M428_E_ARGUMENT;
  // A block has only its name, which is served as M428_STRING_TEXT; there is no font to ask for.
  if (kind == M428_KIND_BLOCK && field != M428_STRING_TEXT) return M428_E_ARGUMENT;
  if (kind != M428_KIND_TEXT && kind != M428_KIND_DIM && kind != M428_KIND_BLOCK)
    return M428_E_ARGUMENT;
  if (count > 0 && !offsets) return M428_E_ARGUMENT;
  // The kind has been checked above, so m428_count cannot answer -1 for it here. The range covers
  // elements of this kind, not positions in the index.
  if (!RangeOk(first, count, m428_count(ex, kind))) return M428_E_RANGE;
  return Guard([&]() -> m428_status {
    const TJGdata& jg = *ex->jg;
    // The strings are returned by reference to avoid a copy for each one. For a dimension they
    // come from its nested text.
    auto source = [&](int32_t i) -> const std::u16string& {
      const size_t k = static_cast<size_t>(first + i);
      if (kind == M428_KIND_BLOCK) return jg.EntBlk[k].nam;
      const TJwwEntText& t = kind == M428_KIND_TEXT ? jg.EntText[k] : jg.EntDim[k].txt;
      return field == M428_STRING_TEXT ? t.st : t.fo;
    };
    // One pass: the strings are encoded into a scratch string first, so
    // that a pool found too small is left untouched.
    std::string all;
    // There is one offset more than there are strings, so string i occupies the bytes from offs[i]
    // up to offs[i + 1]. Strings of 2, 0 and 3 bytes give the offsets 0, 2, 2, 5. The caller's
    // array must therefore have room for count + 1 values.
    std::vector<size_t> offs(static_cast<size_t>(count) + 1);
    for (int32_t i = 0; i < count; ++i) {
      offs[static_cast<size_t>(i)] = all.size();
      all += U16ToUtf8(source(i));
    }
    offs[static_cast<size_t>(count)] = all.size();
    // The size is reported before the capacity test, so a first call with no pool tells the caller
    // how much to allocate.
    if (needed) *needed = all.size();
    // The pool holds the strings back to back without NULs, so a capacity equal to the total is
    // enough. If the strings are all empty, a null pool is accepted too. On M428_E_SMALL the
    // offsets are not written either.
    if (all.size() > pool_cap || (!pool && !all.empty())) return M428_E_SMALL;
    if (!all.empty()) std::memcpy(pool, all.data(), all.size());
    // With count = 0 and a given array, a single 0 is written: the end offset of an empty pool.
    if (offsets) std::copy(offs.begin(), offs.end(), offsets);
    return M428_OK;
  });
}

// --- setters -----------------------------------------------------------------------
#define M428_CALL(ex, call)     \
  M428_HANDLE(ex);              \
  return Guard([&] {            \
    ex->jg->call;                \
    return M428_OK;             \
  })

// In this group M428_OK says only that the call ended without an exception; M428_CALL ignores any
// value the library's function might return.
m428_status m428_a_lgrp(m428_exchange* ex, int32_t v) { M428_CALL(ex, A_LGrp(v)); }
m428_status m428_a_lay(m428_exchange* ex, int32_t v) { M428_CALL(ex, A_Lay(v)); }
m428_status m428_a_col(m428_exchange* ex, int32_t c, int32_t m) { M428_CALL(ex, A_Col(c, m)); }
m428_status m428_a_ltp(m428_exchange* ex, int32_t l, int32_t m) { M428_CALL(ex, A_Ltp(l, m)); }
m428_status m428_a_wid(m428_exchange* ex, int32_t v) { M428_CALL(ex, A_Wid(v)); }
m428_status m428_a_mjs(m428_exchange* ex, int32_t mjs, double mw, double mh, double md,
                       int32_t col, int32_t mode) {
  M428_CALL(ex, A_Mjs(mjs, mw, mh, md, col, mode));
}
m428_status m428_a_mbs(m428_exchange* ex, int32_t v) { M428_CALL(ex, A_Mbs(v)); }
m428_status m428_a_font(m428_exchange* ex, const char* font, size_t len) {
  M428_HANDLE(ex);
  return Guard([&]() -> m428_status {
    std::u16string f;
    // The conversion comes before the setter, so a font name that is refused leaves the current
    // font as it was.
    if (const m428_status s = TextIn(font, len, f); s != M428_OK) return s;
    ex->jg->A_Font(f);
    return M428_OK;
  });
}
m428_status m428_a_pcol(m428_exchange* ex, int32_t c, int32_t m) { M428_CALL(ex, A_PCol(c, m)); }
m428_status m428_a_scol(m428_exchange* ex, int32_t c) { M428_CALL(ex, A_SCol(c)); }
m428_status m428_a_scol_rgb(m428_exchange* ex, int32_t r, int32_t g, int32_t b) {
  M428_CALL(ex, A_SColRGB(r, g, b));
}
m428_status m428_a_attr(m428_exchange* ex, int32_t v) { M428_CALL(ex, A_Attr(v)); }

// --- adders --------------------------------------------------------------------------
// An adder with attributes given calls the library's explicit form, otherwise
// the plain one.
#define M428_ADD(ex, at, name, ...)                      \
  M428_HANDLE(ex);                                       \
  return Guard([&] {                                     \
    if (at) {                                            \
      ex->jg->name(FromC(*(at)), __VA_ARGS__);            \
    } else {                                             \
      ex->jg->name(__VA_ARGS__);                          \
    }                                                    \
    return M428_OK;                                      \
  })

// The attributes are copied by FromC during the call, so the caller's struct need not outlive it.
// A null at selects the library's overload without attributes.
m428_status m428_add_line(m428_exchange* ex, const m428_attr* at, double x1, double y1,
                          double x2, double y2) {
  M428_ADD(ex, at, A_Line, x1, y1, x2, y2);
}
m428_status m428_add_point(m428_exchange* ex, const m428_attr* at, double x, double y) {
  M428_ADD(ex, at, A_Ten, x, y);
}
m428_status m428_add_mark(m428_exchange* ex, const m428_attr* at, double x, double y,
                          double bai, double ang, int32_t cod) {
  M428_ADD(ex, at, A_Mark, x, y, bai, ang, cod);
}
m428_status m428_add_circle(m428_exchange* ex, const m428_attr* at, double x, double y,
                            double r) {
  M428_ADD(ex, at, A_Circle, x, y, r);
}
m428_status m428_add_arc(m428_exchange* ex, const m428_attr* at, double x, double y, double r,
                         double sa, double ea, double he, double ka) {
  M428_ADD(ex, at, A_Arc, x, y, r, sa, ea, he, ka);
}
m428_status m428_add_text(m428_exchange* ex, const m428_attr* at, int32_t no, double x1,
                          double y1, double x2, double y2, const char* text, size_t len) {
  M428_HANDLE(ex);
  return Guard([&]() -> m428_status {
    std::u16string t;
    // The text functions are written out because the conversion must come first and may end the
    // call. A refused text adds nothing to the container.
    if (const m428_status s = TextIn(text, len, t); s != M428_OK) return s;
    if (at) {
      ex->jg->A_Text(FromC(*at), no, x1, y1, x2, y2, t);
    } else {
      ex->jg->A_Text(no, x1, y1, x2, y2, t);
    }
    return M428_OK;
  });
}
// The first four coordinates are the two points of the dimension's line, the next four the two
// points of its text. They are all doubles, so a mix-up of the two groups would not be noticed by
// the compiler.
m428_status m428_add_dim(m428_exchange* ex, const m428_attr* at, double lx1, double ly1,
                         double lx2, double ly2, double tx1, double ty1, double tx2, double ty2,
                         const char* text, size_t len) {
  M428_HANDLE(ex);
  return Guard([&]() -> m428_status {
    std::u16string t;
    if (const m428_status s = TextIn(text, len, t); s != M428_OK) return s;
    if (at) {
      ex->jg->A_Dim(FromC(*at), lx1, ly1, lx2, ly2, tx1, ty1, tx2, ty2, t);
    } else {
      ex->jg->A_Dim(lx1, ly1, lx2, ly2, tx1, ty1, tx2, ty2, t);
    }
    return M428_OK;
  });
}
m428_status m428_add_solid2(m428_exchange* ex, const m428_attr* at, double x1, double y1,
                            double x2, double y2) {
  M428_ADD(ex, at, A_Solid2, x1, y1, x2, y2);
}
m428_status m428_add_solid3(m428_exchange* ex, const m428_attr* at, double x1, double y1,
                            double x2, double y2, double x3, double y3) {
  M428_ADD(ex, at, A_Solid3, x1, y1, x2, y2, x3, y3);
}
m428_status m428_add_solid4(m428_exchange* ex, const m428_attr* at, double x1, double y1,
                            double x2, double y2, double x3, double y3, double x4, double y4) {
  M428_ADD(ex, at, A_Solid4, x1, y1, x2, y2, x3, y3, x4, y4);
}
m428_status m428_add_solidc(m428_exchange* ex, const m428_attr* at, double x, double y,
                            double r, double he, double ka, double sa, double da, int32_t cod) {
  M428_ADD(ex, at, A_SolidC, x, y, r, he, ka, sa, da, cod);
}
m428_status m428_add_solidd(m428_exchange* ex, const m428_attr* at, double x, double y,
                            double r, double he, double ka, double sa, double da, int32_t cod) {
  M428_ADD(ex, at, A_SolidD, x, y, r, he, ka, sa, da, cod);
}
// The last argument is the double ri, where m428_add_solidc and m428_add_solidd take an integer
// code.
m428_status m428_add_solido(m428_exchange* ex, const m428_attr* at, double x, double y,
                            double r, double he, double ka, double sa, double da, double ri) {
  M428_ADD(ex, at, A_SolidO, x, y, r, he, ka, sa, da, ri);
}
m428_status m428_add_solidg(m428_exchange* ex, const m428_attr* at, double x, double y,
                            double r, double he, double ka, double sa, double da, double ri) {
  M428_ADD(ex, at, A_SolidG, x, y, r, he, ka, sa, da, ri);
}
#undef M428_ADD

// Appending as given: room is made for all of them first, so that running
// out of memory leaves the container as it was.
namespace {
template <class T, class C, class Fill>
m428_status AppendAll(TJGdata& jg, int32_t kind, std::vector<T>& arr, int32_t& n,
                      const C* items, int32_t count, Fill fill) {
  // This check and the range check come before any change, so a refused call leaves the container
  // alone. Null items are fine with a count of 0.
  if (count < 0 || (count > 0 && !items)) return M428_E_ARGUMENT;
  // New elements start right behind those in use, not at the end of the vector, so the spare slots
  // of the last block are filled before the array has to grow.
  const int32_t held = InUse(n, arr);
  const int32_t idx = InUse(jg.EntN, jg.EntNo);
  // The margin of 1000 keeps the sums below within int32_t: held + count, idx + count and the c +
  // 999 in blockEnd. Subtracting on the right-hand side keeps this test itself from overflowing.
  if (count > INT32_MAX - std::max(held, idx) - 1000) return M428_E_RANGE;
  // The arrays' lengths follow the block rule: the end of the block that
  // holds the last element.
  auto blockEnd = [](int32_t c) { return static_cast<size_t>((c + 999) / 1000) * 1000; };
  // With 998 elements held and 5 added, 1003 elements are needed and the array becomes 2000 long;
  // a sum of exactly 1000 stays at 1000. Taking the maximum with the present size means that an
  // array is never shortened here.
  const size_t arrLen = std::max(arr.size(), blockEnd(held + count));
  const size_t idxLen = std::max(jg.EntNo.size(), blockEnd(idx + count));
  arr.resize(arrLen);
  // If this second resize throws, the first array may already be longer, but its count has not
  // changed, so the additional slots are not seen as elements.
  jg.EntNo.resize(idxLen);
  for (int32_t i = 0; i < count; ++i) {
    T& e = arr[static_cast<size_t>(held + i)];
    // A spare slot may still hold an older record, and fill sets only the fields that the C struct
    // has. The reset gives the remaining ones their defaults.
    e = T{};
    fill(items[i], e);
    // The index gets the position within the kind's own array: with 3 elements held, the first new
    // one is entered as number 3.
    jg.EntNo[static_cast<size_t>(idx + i)] = TJwwEntNo{kind, held + i};
  }
  // The counts are raised last. Until then the new elements lie beyond the counted range, so an
  // exception in the loop leaves the visible contents unchanged.
  n = held + count;
  jg.EntN = idx + count;
  return M428_OK;
}
}  // namespace

m428_status m428_append_lines(m428_exchange* ex, const m428_line* items, int32_t count) {
  M428_HANDLE(ex);
  return Guard([&] {
    // The kind number, the array and its count must belong together: ekLine goes into the index
    // and is what later leads back to EntLine.
    return AppendAll(*ex->jg, ekLine, ex->jg->EntLine, ex->jg->EntLineN, items, count,
                     [](const m428_line& s, TJwwEntLine& e) {
                       e.att = FromC(s.att);
                       e.CrvNo = s.crv_no;
                       e.x1 = s.x1;
                       e.y1 = s.y1;
                       e.x2 = s.x2;
                       e.y2 = s.y2;
                     });
  });
}

m428_status m428_append_solid2s(m428_exchange* ex, const m428_solid2* items, int32_t count) {
  M428_HANDLE(ex);
  return Guard([&] {
    // The same path as for lines, with the colour as an additional field and no curve number.
    return AppendAll(*ex->jg, ekSolid2, ex->jg->EntSld2, ex->jg->EntSld2N, items, count,
                     [](const m428_solid2& s, TJwwEntSld2& e) {
                       e.att = FromC(s.att);
                       e.Color = s.color;
                       e.x1 = s.x1;
                       e.y1 = s.y1;
                       e.x2 = s.x2;
                       e.y2 = s.y2;
                     });
  });
}

m428_status m428_remove_kind(m428_exchange* ex, int32_t kind) {
  M428_HANDLE(ex);
  // M428_KIND_REMOVED is refused along with unknown numbers, because it stands for the index
  // itself and not for an array of entities.
  if (kind < M428_KIND_LINE || kind > M428_KIND_SOLIDG) return M428_E_ARGUMENT;
  TJGdata& jg = *ex->jg;
  const int32_t idx = InUse(jg.EntN, jg.EntNo);
  for (int32_t p = 0; p < idx; ++p) {
    TJwwEntNo& e = jg.EntNo[static_cast<size_t>(p)];
    // Entries are marked and not erased, so the positions of the others in the index do not move.
    // The mark is needed because the kind's array restarts at 0: an old entry left alive would
    // point to a missing element, or later to a new one. The comparison relies on the C kinds
    // having the same numbers as those stored in yn.
    if (e.yn == kind) e.yn = ekRemoved;
  }
  auto empty = [](auto& arr, int32_t& n) {
    n = 0;
    // Swapping with an empty temporary gives the memory back at the end of the statement; clear()
    // would keep the capacity. decltype(arr) is a reference type here, so the reference has to be
    // removed before a temporary can be made from it.
    std::remove_reference_t<decltype(arr)>().swap(arr);
  };
  switch (kind) {
    case M428_KIND_LINE: empty(jg.EntLine, jg.EntLineN); break;
    case M428_KIND_CIRCLE: empty(jg.EntCirc, jg.EntCircN); break;
    case M428_KIND_ARC: empty(jg.EntArc, jg.EntArcN); break;
    case M428_KIND_TEXT: empty(jg.EntText, jg.EntTextN); break;
    case M428_KIND_POINT: empty(jg.EntPnt, jg.EntPntN); break;
    case M428_KIND_MARK: empty(jg.EntMark, jg.EntMarkN); break;
    case M428_KIND_DIM: empty(jg.EntDim, jg.EntDimN); break;
    case M428_KIND_BLOCK: empty(jg.EntBlk, jg.EntBlkN); break;
    case M428_KIND_SOLID2: empty(jg.EntSld2, jg.EntSld2N); break;
    case M428_KIND_SOLID3: empty(jg.EntSld3, jg.EntSld3N); break;
    case M428_KIND_SOLID4: empty(jg.EntSld4, jg.EntSld4N); break;
    case M428_KIND_SOLIDC: empty(jg.EntSldC, jg.EntSldCN); break;
    case M428_KIND_SOLIDE: empty(jg.EntSldE, jg.EntSldEN); break;
    case M428_KIND_SOLIDO: empty(jg.EntSldO, jg.EntSldON); break;
    case M428_KIND_SOLIDG: empty(jg.EntSldG, jg.EntSldGN); break;
    default: break;
  }
  return M428_OK;
}

// --- records of the answer ---------------------------------------------------------------
m428_status m428_s_init(m428_exchange* ex) { M428_CALL(ex, S_Init()); }
// Like m428_s_init this goes through M428_CALL and does not look at t_MemLost, so M428_OK makes no
// statement about lost lines.
m428_status m428_stop(m428_exchange* ex) { M428_CALL(ex, StopJwwGaibu()); }

namespace {
// A writer of the output buffer that stores nothing when a line could not be
// stored: the buffer's own flag says so.
m428_status Stored(const TJGdata& jg) { return jg.t_MemLost ? M428_E_NO_MEMORY : M428_OK; }
}  // namespace

// The library's writers are not asked for a result; the flag is read after the call instead.
// Nothing in this macro clears the flag.
#define M428_WRITE(ex, call)    \
  M428_HANDLE(ex);              \
  return Guard([&] {            \
    ex->jg->call;                \
    return Stored(*ex->jg);      \
  })

// The converted text is a local variable named t, so the call handed to the macro must use exactly
// that name, as in S_Font(t). The text is checked before the writer runs, so a refused one stores
// no line.
#define M428_WRITE_TEXT(ex, text, len, call)                      \
  M428_HANDLE(ex);                                                \
  return Guard([&]() -> m428_status {                             \
    std::u16string t;                                             \
    if (const m428_status s = TextIn(text, len, t); s != M428_OK) \
      return s;                                                   \
    ex->jg->call;                                                  \
    return Stored(*ex->jg);                                        \
  })

// The caller's line goes to SendMem as it is, without being composed from separate values as in
// the functions below.
m428_status m428_send_mem(m428_exchange* ex, const char* line, size_t len) {
  M428_WRITE_TEXT(ex, line, len, SendMem(t));
}
m428_status m428_s_comment(m428_exchange* ex, const char* text, size_t len) {
  M428_WRITE_TEXT(ex, text, len, S_Comment(t));
}
m428_status m428_s_area(m428_exchange* ex) { M428_WRITE(ex, S_Area()); }
m428_status m428_s_lgrp(m428_exchange* ex, int32_t v) { M428_WRITE(ex, S_LGrp(v)); }
m428_status m428_s_lay(m428_exchange* ex, int32_t v) { M428_WRITE(ex, S_Lay(v)); }
m428_status m428_s_col(m428_exchange* ex, int32_t c, int32_t m) { M428_WRITE(ex, S_Col(c, m)); }
m428_status m428_s_ltp(m428_exchange* ex, int32_t l, int32_t m) { M428_WRITE(ex, S_Ltp(l, m)); }
m428_status m428_s_wid(m428_exchange* ex, int32_t v) { M428_WRITE(ex, S_Wid(v)); }
m428_status m428_s_mjs(m428_exchange* ex, int32_t mjs, double mw, double mh, double md,
                       int32_t col, int32_t mode) {
  M428_WRITE(ex, S_Mjs(mjs, mw, mh, md, col, mode));
}
m428_status m428_s_mbs(m428_exchange* ex, int32_t v) { M428_WRITE(ex, S_Mbs(v)); }
m428_status m428_s_font(m428_exchange* ex, const char* font, size_t len) {
  M428_WRITE_TEXT(ex, font, len, S_Font(t));
}
m428_status m428_s_pcol(m428_exchange* ex, int32_t c, int32_t m) { M428_WRITE(ex, S_PCol(c, m)); }
m428_status m428_s_scol(m428_exchange* ex, int32_t c) { M428_WRITE(ex, S_SCol(c)); }
m428_status m428_s_scol_rgb(m428_exchange* ex, int32_t r, int32_t g, int32_t b) {
  M428_WRITE(ex, S_SColRGB(r, g, b));
}
m428_status m428_s_attr(m428_exchange* ex, int32_t v) { M428_WRITE(ex, S_Attr(v)); }

// In contrast to m428_add_line, this writes to the answer buffer and not to the held entities, and
// it takes no attributes.
m428_status m428_s_line(m428_exchange* ex, double x1, double y1, double x2, double y2) {
  M428_WRITE(ex, S_Line(x1, y1, x2, y2));
}
m428_status m428_s_pline_start(m428_exchange* ex) { M428_WRITE(ex, S_PLineStart()); }
m428_status m428_s_pline_end(m428_exchange* ex) { M428_WRITE(ex, S_PLineEnd()); }
m428_status m428_s_pline(m428_exchange* ex) { M428_WRITE(ex, S_PLine()); }
m428_status m428_s_pline_reset(m428_exchange* ex) { M428_WRITE(ex, S_PLineReset()); }
m428_status m428_s_pline_set(m428_exchange* ex, double x1, double y1, double x2, double y2) {
  M428_WRITE(ex, S_PLineSet(x1, y1, x2, y2));
}
m428_status m428_s_point(m428_exchange* ex, double x, double y) { M428_WRITE(ex, S_Ten(x, y)); }
m428_status m428_s_mark(m428_exchange* ex, double x, double y, double bai, double ang,
                        int32_t cod) {
  M428_WRITE(ex, S_Mark(x, y, bai, ang, cod));
}
m428_status m428_s_circle(m428_exchange* ex, double x, double y, double r) {
  M428_WRITE(ex, S_Circle(x, y, r));
}
m428_status m428_s_arc(m428_exchange* ex, double x, double y, double r, double sa, double ea,
                       double he, double ka) {
  M428_WRITE(ex, S_Arc(x, y, r, sa, ea, he, ka));
}
m428_status m428_s_text(m428_exchange* ex, int32_t no, double x1, double y1, double x2,
                        double y2, const char* text, size_t len) {
  M428_WRITE_TEXT(ex, text, len, S_Text(no, x1, y1, x2, y2, t));
}
// The coordinates have the same order as in m428_add_dim: first the line's two points, then the
// text's.
m428_status m428_s_dim(m428_exchange* ex, double lx1, double ly1, double lx2, double ly2,
                       double tx1, double ty1, double tx2, double ty2, const char* text,
                       size_t len) {
  M428_WRITE_TEXT(ex, text, len, S_Dim(lx1, ly1, lx2, ly2, tx1, ty1, tx2, ty2, t));
}
m428_status m428_s_solid2(m428_exchange* ex, double x1, double y1, double x2, double y2) {
  M428_WRITE(ex, S_Solid2(x1, y1, x2, y2));
}
m428_status m428_s_solid3(m428_exchange* ex, double x1, double y1, double x2, double y2,
                          double x3, double y3) {
  M428_WRITE(ex, S_Solid3(x1, y1, x2, y2, x3, y3));
}
m428_status m428_s_solid4(m428_exchange* ex, double x1, double y1, double x2, double y2,
                          double x3, double y3, double x4, double y4) {
  M428_WRITE(ex, S_Solid4(x1, y1, x2, y2, x3, y3, x4, y4));
}
m428_status m428_s_solidc(m428_exchange* ex, double x, double y, double r, double he,
                          double ka, double sa, double da, int32_t cod) {
  M428_WRITE(ex, S_SolidC(x, y, r, he, ka, sa, da, cod));
}
m428_status m428_s_solidd(m428_exchange* ex, double x, double y, double r, double he,
                          double ka, double sa, double da, int32_t cod) {
  M428_WRITE(ex, S_SolidD(x, y, r, he, ka, sa, da, cod));
}
m428_status m428_s_solido(m428_exchange* ex, double x, double y, double r, double he,
                          double ka, double sa, double da, double ri) {
  M428_WRITE(ex, S_SolidO(x, y, r, he, ka, sa, da, ri));
}
m428_status m428_s_solidg(m428_exchange* ex, double x, double y, double r, double he,
                          double ka, double sa, double da, double ri) {
  M428_WRITE(ex, S_SolidG(x, y, r, he, ka, sa, da, ri));
}

namespace {
// A replay that empties the buffer (Escape) leaves fewer lines than it found.
template <class F>
m428_status Replay(m428_exchange* ex, F&& run) {
  return Guard([&]() -> m428_status {
    // The number of lines must be taken before run, since it is the only thing the result can be
    // compared with afterwards.
    const int32_t before = ex->jg->t_MemN;
    run();
    // With 12 lines before the replay, 0 after it means that it was abandoned, while 40 after it
    // leads on to the check for lost lines. The abandoned case is tested first and takes
    // precedence over M428_E_NO_MEMORY.
    if (ex->jg->t_MemN < before) return M428_E_ABANDONED;
    return Stored(*ex->jg);
  });
}
}  // namespace

m428_status m428_s_ent_all(m428_exchange* ex, int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                           int32_t a5, int32_t a6, int32_t a7, int32_t a8) {
  M428_HANDLE(ex);
  // The handle is checked before Replay because Replay reads ex->jg at once. The eight numbers are
  // passed on unchanged and in the same order.
  return Replay(ex, [&] { ex->jg->S_EntAll(a1, a2, a3, a4, a5, a6, a7, a8); });
}

m428_status m428_s_ent_allp(m428_exchange* ex, int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                            int32_t a5, int32_t a6, int32_t a7, int32_t a8) {
  M428_HANDLE(ex);
  return Replay(ex, [&] { ex->jg->S_EntAllp(a1, a2, a3, a4, a5, a6, a7, a8); });
}

int32_t m428_answer_lines(const m428_exchange* ex) {
  // As in m428_count, -1 means a null handle, while 0 is an empty answer.
  if (!ex) return -1;
  return InUse(ex->jg->t_MemN, ex->jg->t_Mem);
}

m428_status m428_answer_bytes(const m428_exchange* ex, char* buf, size_t cap, size_t* needed) {
  M428_HANDLE(ex);
  return Guard([&]() -> m428_status {
    // A buffer that has lost a line is refused as a whole, so a caller does not receive an answer
    // with a gap. needed is not set in this case.
    if (ex->jg->t_MemLost) return M428_E_NO_MEMORY;
    const std::string bytes = ex->jg->AnswerBytes();
    if (needed) *needed = bytes.size();
    // The bytes are binary data without a closing NUL, so a capacity equal to their number is
    // enough, unlike in TextOut. needed has been stored by then, which allows a first call just to
    // ask for the size.
    if (bytes.size() > cap || (!buf && !bytes.empty())) return M428_E_SMALL;
    if (!bytes.empty()) std::memcpy(buf, bytes.data(), bytes.size());
    return M428_OK;
  });
}

// --- saving ------------------------------------------------------------------------------------
namespace {
template <class F>
m428_status SaveWith(m428_exchange* ex, const char* path, size_t path_len,
                     m428_save_result* result, F&& save) {
  // As in m428_open, this comes before the checks, so an early return does not leave old values in
  // result.
  if (result) std::memset(result, 0, sizeof *result);
  M428_HANDLE(ex);
  if (!path) return M428_E_ARGUMENT;
  // The status is kept and not returned at once, because one of the failures still needs its
  // result filled in after Guard.
  const m428_status s = Guard([&]() -> m428_status {
    std::u16string p;
    if (const m428_status t = TextIn(path, path_len, p); t != M428_OK) {
      FillSave(SaveResult{false, "The file name is not valid UTF-8; nothing was written."},
               result);
      return t;
    }
    const bool ok = save(p);
    // The details come from the container's LastSave, so any save function passed in has to leave
    // its outcome there, whether it succeeded or not.
    FillSave(ex->jg->LastSave, result);
    return ok ? M428_OK : M428_E_SAVE;
  });
  // If the body threw, it did not get as far as its FillSave and result is still all zero. For
  // lack of memory a reason is supplied here; with M428_E_INTERNAL the result stays zeroed.
  if (s == M428_E_NO_MEMORY && result) {
    FillSave(SaveResult{false, "out of memory while saving; the file keeps its previous bytes"},
             result);
  }
  return s;
}
}  // namespace

m428_status m428_save(m428_exchange* ex, const char* path, size_t path_len,
                      m428_save_result* result) {
  // The lambda may dereference ex without a check, because SaveWith tests the handle before it
  // calls save.
  return SaveWith(ex, path, path_len, result,
                  [&](const std::u16string& p) { return ex->jg->SaveTempFile(p); });
}

m428_status m428_set_refuse_replacement(m428_exchange* ex, int32_t refuse) {
  M428_HANDLE(ex);
  // Any nonzero value switches this on. The setting survives m428_clear and m428_open, since both
  // copy it into the new container.
  ex->jg->RefuseReplacement = refuse != 0;
  return M428_OK;
}

m428_status m428_s_ent_all_save(m428_exchange* ex, const char* path, size_t path_len,
                                int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5,
                                int32_t a6, int32_t a7, int32_t a8, m428_save_result* result) {
  // Replay and saving happen in one library call that goes through SaveWith and not Replay. A
  // failure is therefore reported as M428_E_SAVE with the reason from LastSave, and not as
  // M428_E_ABANDONED.
  return SaveWith(ex, path, path_len, result, [&](const std::u16string& p) {
    return ex->jg->S_EntAllSave(p, a1, a2, a3, a4, a5, a6, a7, a8);
  });
}

// --- the line-to-solid conversion ---------------------------------------------------------------
m428_status m428_lines_to_solids(m428_exchange* ex) {
  M428_HANDLE(ex);
  return Guard([&] {
    // The function receives the handle's own container and not a copy, and nothing here restores
    // it if an exception stops the work halfway.
    ConvertLinesToSolids(*ex->jg);
    return M428_OK;
  });
}

m428_status m428_save_lines_to_solids(m428_exchange* ex, const char* path, size_t path_len,
                                      m428_save_result* result) {
  // A free function takes the place of a member here, but the agreement is the same: it returns
  // whether it succeeded, and SaveWith reads the details from the LastSave of the same container.
  return SaveWith(ex, path, path_len, result,
                  [&](const std::u16string& p) { return SaveConvertedAnswer(*ex->jg, p); });
}

