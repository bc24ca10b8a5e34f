// The C interface: version, status and warning texts, handles, opening a
// file and reading what is held (header, current attributes, indicated
// points, texts, the index and every kind in bulk, the strings in a pool).
#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "capi/Internal.h"
#include "util/MyFunc.h"

using namespace m428_capi;

namespace {

// Stringizing takes two steps because # does not expand its operand. M428_STR expands the version
// macro first and hands the number on; with M428_STR2 alone the text would be the macro's own
// name, M428_EXCHANGE_VERSION_MAJOR, in place of its value.
#define M428_STR2(x) #x
#define M428_STR(x) M428_STR2(x)
// Adjacent literals are joined at compile time, so parts 1, 2 and 3 give "1.2.3". The result has
// static storage, which is why m428_version_string can hand out the pointer without the caller
// freeing it. The parts must be bare numerals: parentheses or a suffix in the macro would show up
// in the text.
constexpr const char* kVersionString = M428_STR(M428_EXCHANGE_VERSION_MAJOR) "." M428_STR(
    M428_EXCHANGE_VERSION_MINOR) "." M428_STR(M428_EXCHANGE_VERSION_PATCH);

// The warnings of the library's protocol are the header's.
static_assert(uint32_t{M428_WARN_NOTHING_BACK} == kWarnNothingBack);
// m428_answer_warnings passes the session's bits to the caller untranslated, so the two sets of
// constants must agree in value. A warning added to one set needs its own assert here, or a
// mismatch would go unnoticed by the build.
static_assert(uint32_t{M428_WARN_TWICE} == kWarnTwice);
static_assert(uint32_t{M428_WARN_HD_NOT_FIRST} == kWarnHdNotFirst);
static_assert(uint32_t{M428_WARN_ADDED_NOT_WRITTEN} == kWarnAddedNotWritten);
static_assert(uint32_t{M428_WARN_AFTER_STREAMED_SAVE} == kWarnAfterStreamedSave);

// A range of count elements from first, out of held: the reason when it is
// not one.
m428_status RangeOk(Drawing& d, int32_t held, int32_t first, int32_t count) {
  // The last test subtracts instead of adding first and count, so a huge count cannot overflow
  // int32_t; the tests before it make sure that held - first is not negative. With 10 held, first
  // 8 and count 2 pass (2 <= 2) and count 3 fails. First 10 with count 0 is an empty range and
  // passes.
  if (first >= 0 && count >= 0 && first <= held && count <= held - first) return M428_OK;
  return d.Fail(M428_E_RANGE, "first " + std::to_string(first) + " and count " +
                                  std::to_string(count) + " lie outside the " +
                                  std::to_string(held) + " held; nothing was read");
}

// Copies count held entities of kind K from first into out.
template <int32_t K, class C>
m428_status ReadKind(const m428_exchange* ex, const char* fn, int32_t first, int32_t count, C* out,
                     size_t itemSize) {
  // The checks run in a fixed order (record size, range, out pointer) and all come before the
  // first write to out, so a refused call leaves the caller's array as it was.
  return OnHandle(ex, fn, [&](Drawing& d) -> m428_status {
    // The caller's idea of the record size must match C, since out[i] steps by sizeof(C). A caller
    // built with another layout would otherwise have its array filled at the wrong places. The
    // drawing and the closing words are handed over, so no d.Fail follows here.
    if (!RecordSizeOk<C>(d, itemSize, "nothing was read")) return M428_E_ARGUMENT;
    const TJGdata& jg = d.jg();
    if (const m428_status s = RangeOk(d, jg.HeldCount(K), first, count); s != M428_OK) return s;
    // NULL is accepted for an empty read, so a caller that holds no entities of the kind need not
    // invent a buffer.
    if (count > 0 && !out) return d.Fail(M428_E_ARGUMENT, "out is NULL; nothing was read");
    // When first equals the held count this is the past-the-end pointer, which may be formed but
    // not read; RangeOk has then forced count to 0 and the loop does not run.
    const auto* src = TJwwKind<K>::Array(jg).data() + first;
    // The overload of ToC is chosen by the pair of types, the held entity and C. Pairing a kind
    // with the wrong C struct therefore depends on whether such an overload exists, so keep K and
    // C matched where ReadKind is called.
    for (int32_t i = 0; i < count; ++i) ToC(src[i], out[i]);
    return M428_OK;
  });
}

}  // namespace

// Every function below was declared extern "C" by the header, which gives
// it C linkage here too.

uint32_t M428_CALL m428_version(void) {
  // Major sits above bit 16, minor in bits 8 to 15 and patch in bits 0 to 7, so packed versions
  // compare in release order. Parts 1, 2 and 3 give 65536 + 512 + 3 = 66051. Minor and patch must
  // stay below 256, or they would run into the field above. The braces turn a negative constant
  // into a compile error.
  return (uint32_t{M428_EXCHANGE_VERSION_MAJOR} << 16) |
         (uint32_t{M428_EXCHANGE_VERSION_MINOR} << 8) | uint32_t{M428_EXCHANGE_VERSION_PATCH};
}

// The pointer stays valid for as long as the library is loaded and must not be freed.
const char* M428_CALL m428_version_string(void) { return kVersionString; }

// Maps a status to a fixed English text without needing a handle, so it also serves after a failed
// m428_create. The literals must not be freed. A new M428_E_* code needs a case here, or it is
// reported as unknown.
const char* M428_CALL m428_status_text(m428_status status) {
  switch (status) {
    case M428_OK: return "ok";
    case M428_E_ARGUMENT: return "invalid argument";
    case M428_E_RANGE: return "range outside what is held";
    case M428_E_BAD_TEXT: return "text that is not valid UTF-8, or holds a NUL, CR or LF";
    case M428_E_NO_MEMORY: return "out of memory";
    case M428_E_LOAD: return "the file could not be read";
    case M428_E_SAVE: return "the answer was not saved";
    case M428_E_SMALL: return "buffer too small";
    case M428_E_INTERNAL: return "internal failure";
    case M428_E_HANDLE: return "not a live handle (NULL, destroyed, or not made by m428_create)";
    default: return "unknown status";
  }
}

m428_status M428_CALL m428_last_error(const m428_exchange* ex, char* buf, size_t cap, size_t* len) {
  // Not through OnHandle: reading the reason must not clear it.
  const Lease d = Borrow(ex);
  // A dead handle has no drawing to hold a reason, so the status alone tells the caller; buf and
  // len are left as they were.
  if (!d) return M428_E_HANDLE;
  // The lease stays in scope until the function returns, so d->error is still borrowed while
  // TextOut copies it.
  return Guard([&] { return TextOut(d->error, buf, cap, len); });
}

// Returns NULL when the table has no entry for the value, so a caller must test the pointer before
// printing it. m428_warning_text looks up the same table and behaves alike.
const char* M428_CALL m428_warning_name(uint32_t warning) {
  const AnswerWarningInfo* w = FindAnswerWarning(warning);
  return w ? w->name : nullptr;
}

const char* M428_CALL m428_warning_text(uint32_t warning) {
  const AnswerWarningInfo* w = FindAnswerWarning(warning);
  return w ? w->sentence : nullptr;
}

// --- handles -------------------------------------------------------------------

m428_exchange* M428_CALL m428_create(void) {
  // No exception may pass into a C caller. As there is no handle yet to keep a reason on, NULL is
  // the whole report; the functions built on OnHandle then answer M428_E_HANDLE when given it.
  try {
    return NewHandle();
  } catch (...) {
    return nullptr;
  }
}

void M428_CALL m428_destroy(m428_exchange* ex) {
  try {
    DestroyHandle(ex);
  } catch (...) {
    // A destructor that fails leaves nothing to report.
  }
}

m428_status M428_CALL m428_clear(m428_exchange* ex) {
  return OnHandle(ex, __func__, [&](Drawing& d) -> m428_status {
    d.session.Clear();
    return M428_OK;
  });
}

// --- opening -------------------------------------------------------------------

m428_status M428_CALL m428_open(m428_exchange* ex, const char* path, size_t path_len,
                                m428_load_result* result) {
  // A result of the wrong size cannot be written to, not even to say so, hence the bare status
  // before the handle is looked at. A NULL result is allowed and means that the caller wants the
  // status alone.
  if (result && !SizeOk(result)) return M428_E_ARGUMENT;
  // The status is kept rather than returned at once, because some outcomes arise outside the
  // lambda and the result must still be filled for them further down.
  const m428_status s = OnHandle(ex, __func__, [&](Drawing& d) -> m428_status {
    // The failure is told twice: in result for this call, and on the handle for m428_last_error.
    if (!path) {
      LoadNotTried("No file name was given; nothing was read.", result);
      return d.Fail(M428_E_ARGUMENT, "path is NULL; nothing was read");
    }
    std::u16string p;
    std::string why;
    // This form of TextIn returns its reason in why instead of recording it on the drawing,
    // because two sentences are built from it, one for the result and one for the handle.
    // TextRule::Path selects the rule for file names.
    if (const m428_status t = TextIn(path, path_len, p, TextRule::Path, &why); t != M428_OK) {
      LoadNotTried("The file name " + why + "; nothing was read.", result);
      return d.Fail(t, "the file name " + why + "; nothing was read");
    }
    // All or nothing: the file is read into a fresh container that takes
    // the handle's place only when it was read.
    const bool ok = d.session.Open(p);
    // Fetched after Open on purpose. A successful Open replaces the container, so a reference
    // taken through d.jg() earlier could refer to the old one.
    const LoadResult& r = d.jg().LastLoad;
    // Filled before the outcome is looked at, so that success and failure both reach the caller's
    // struct.
    FillLoad(r, result);
    if (ok) return M428_OK;
    // Only running out of memory has its own status; each other failed load becomes M428_E_LOAD,
    // with the particular reason in the text and in result.
    const m428_status failed = r.status == LoadResult::NoMemory ? M428_E_NO_MEMORY : M428_E_LOAD;
    return d.Fail(failed, r.reason);
  });
  // With a dead handle the lambda did not run, so nothing has filled result yet.
  if (s == M428_E_HANDLE) {
    LoadNotTried(
        "The handle is not live (m428_create returned NULL, or it was destroyed); "
        "nothing was read.",
        result);
  } else if (s == M428_E_NO_MEMORY && result && result->status == M428_LOAD_OK) {
    // Memory ran out while result still reads as a success, which would contradict the returned
    // status. It is overwritten here; a result that already carries a failure is kept, since its
    // reason is closer to the cause.
    LoadResult r;
    r.status = LoadResult::NoMemory;
    r.reason = "Not enough memory to read the file; the handle keeps what it held.";
    FillLoad(r, result);
  }
  return s;
}

m428_status M428_CALL m428_parse_line(m428_exchange* ex, const char* line, size_t len) {
  return OnHandle(ex, __func__, [&](Drawing& d) -> m428_status {
    std::u16string l;
    // TextIn is given the drawing and the word "line" and records its own reason, so the status is
    // passed on as it is.
    if (const m428_status s = TextIn(d, "line", line, len, l); s != M428_OK) return s;
    // M428_OK tells that the line was valid text and was handed to the parser. It does not tell
    // whether the parser made anything of it.
    d.jg().ParseTempLine(l);
    return M428_OK;
  });
}

// --- header, current attributes, indicated points, texts ------------------------

m428_status M428_CALL m428_get_header(const m428_exchange* ex, m428_header* out) {
  return OnHandle(ex, __func__, [&](Drawing& d) -> m428_status {
    // The caller must set out->size before the call; it is how the library knows that both sides
    // mean the same struct. Nothing in out is written when the check fails.
    if (!SizeOk(out)) {
      return d.Fail(M428_E_ARGUMENT, "out is NULL or out->size is not sizeof(m428_header)");
    }
    const TJGdata& jg = d.jg();
    // Clears the whole struct so that array tails the loops below may not reach read as zero. This
    // also wipes the size the caller had set, so it is put back straight after.
    std::memset(out, 0, sizeof *out);
    out->size = sizeof *out;
    // Flags leave as exactly 0 or 1, whatever form the container keeps them in.
    out->moji_code = jg.MojiCode ? 1 : 0;
    out->zusun = jg.Zusun ? 1 : 0;
    out->wid_f = jg.WidF ? 1 : 0;
    out->ipoint_n = jg.IPointN;
    out->jikukaku = jg.Jikukaku;
    for (size_t i = 0; i < 16; ++i) out->lgrp_scale[i] = jg.LGrpScale[i];
    out->zumen_xsize = jg.ZumenXsize;
    out->zumen_ysize = jg.ZumenYsize;
    // The container numbers these from 1 and the C array from 0: out->mojisyu[0] comes from
    // Mojisyu[1] and out->mojisyu[9] from Mojisyu[10].
    for (size_t i = 0; i < 10; ++i) {
      const TJwwMojisyu& m = jg.Mojisyu[i + 1];
      out->mojisyu[i] = m428_mojisyu{m.mw, m.mh, m.md, m.mc, 0};
    }
    out->area_x1 = jg.AreaX1;
    out->area_y1 = jg.AreaY1;
    out->area_x2 = jg.AreaX2;
    out->area_y2 = jg.AreaY2;
    // The same shift by one as above, so rgb[0] is RGB[1] and rgb[355] is RGB[356]. A caller that
    // thinks in the container's numbers must subtract one.
    for (size_t i = 0; i < 356; ++i) out->rgb[i] = jg.RGB[i + 1];
    // These two tables can be shorter than the C arrays, so the loops stop at whichever ends
    // first. With 200 entries in LayStat, the last 56 places of lay_stat keep the zeros of the
    // memset.
    for (size_t i = 0; i < 16 && i < jg.LGrpStat.size(); ++i) out->lgrp_stat[i] = jg.LGrpStat[i];
    for (size_t i = 0; i < 256 && i < jg.LayStat.size(); ++i) out->lay_stat[i] = jg.LayStat[i];
    return M428_OK;
  });
}

m428_status M428_CALL m428_get_current(const m428_exchange* ex, m428_current* out) {
  return OnHandle(ex, __func__, [&](Drawing& d) -> m428_status {
    if (!SizeOk(out)) {
      return d.Fail(M428_E_ARGUMENT, "out is NULL or out->size is not sizeof(m428_current)");
    }
    // The struct below is filled by position, size first. The order must follow the members of
    // m428_current; two swapped int32_t values would still compile.
    const TJGdata& jg = d.jg();
    *out = m428_current{sizeof *out, jg.CurLGrp, jg.CurLay,  jg.CurCol,  jg.CurLtp, jg.CurWid,
                        jg.CurMjs,   jg.CurMjsC, jg.CurMjsW, jg.CurMjsH, jg.CurMjsD};
    return M428_OK;
  });
}

m428_status M428_CALL m428_read_ipoints(const m428_exchange* ex, int32_t first, int32_t count,
                                        m428_ipoint* out, size_t item_size) {
  return OnHandle(ex, __func__, [&](Drawing& d) -> m428_status {
    // The same order of checks as in ReadKind, written out because these points live in a plain
    // table with an unused slot 0 and are not an entity kind.
    if (!RecordSizeOk<m428_ipoint>(d, item_size, "nothing was read")) return M428_E_ARGUMENT;
    // Index i is point number i + 1; the table holds numbers 1..99.
    const std::vector<TJwwIndPoint>& ip = d.jg().IPoints;
    // Slot 0 does not count, so a table of 100 gives 99 points and one of 5 gives 4. The test for
    // more than one element comes first because size() - 1 on an empty table would wrap around.
    // The cap of 100 keeps a longer table from showing more than number 99.
    const int32_t held =
        ip.size() > 1 ? static_cast<int32_t>(std::min<size_t>(ip.size(), 100) - 1) : 0;
    if (const m428_status s = RangeOk(d, held, first, count); s != M428_OK) return s;
    if (count > 0 && !out) return d.Fail(M428_E_ARGUMENT, "out is NULL; nothing was read");
    for (int32_t i = 0; i < count; ++i) {
      // Skips slot 0: first 0 with i 0 reads ip[1], and first 98 reads ip[99], the last one.
      const TJwwIndPoint& p = ip[static_cast<size_t>(first + i) + 1];
      out[i] = m428_ipoint{p.flg ? 1 : 0, p.sta, p.x, p.y};
    }
    return M428_OK;
  });
}

m428_status M428_CALL m428_get_text(const m428_exchange* ex, int32_t which, int32_t index,
                                    char* buf, size_t cap, size_t* len) {
  return OnHandle(ex, __func__, [&](Drawing& d) -> m428_status {
    const TJGdata& jg = d.jg();
    // Shared by the two name tables. The single texts ignore index, so a caller may pass anything
    // for them.
    auto entry = [&](const std::vector<std::u16string>& table) -> m428_status {
      // The sign is tested before the cast, since a negative index turned into size_t becomes a
      // huge number. On refusal buf and len are not touched.
      if (index < 0 || static_cast<size_t>(index) >= table.size()) {
        return d.Fail(M428_E_RANGE, "index " + std::to_string(index) + " is outside the " +
                                        std::to_string(table.size()) + " names");
      }
      return TextOut(table[static_cast<size_t>(index)], buf, cap, len);
    };
    switch (which) {
      case M428_TEXT_ZUMEN_FILE: return TextOut(jg.ZumenFile, buf, cap, len);
      case M428_TEXT_CUR_FONT: return TextOut(jg.CurFont, buf, cap, len);
      case M428_TEXT_LGRP_NAME: return entry(jg.LGrpName);
      case M428_TEXT_LAY_NAME: return entry(jg.LayName);
      default:
        return d.Fail(M428_E_ARGUMENT,
                      "which " + std::to_string(which) + " is not one of M428_TEXT_*");
    }
  });
}

// --- held entities ----------------------------------------------------------------

int32_t M428_CALL m428_count(const m428_exchange* ex, int32_t kind) {
  // Borrowed directly, not through OnHandle, so that asking for a count leaves the reason kept for
  // m428_last_error in place. A dead handle gives -1, which cannot be mistaken for an empty kind.
  const Lease d = Borrow(ex);
  return d ? d->jg().HeldCount(kind) : -1;
}

m428_status M428_CALL m428_get_counts(const m428_exchange* ex, m428_counts* out) {
  return OnHandle(ex, __func__, [&](Drawing& d) -> m428_status {
    if (!SizeOk(out)) {
      return d.Fail(M428_E_ARGUMENT, "out is NULL or out->size is not sizeof(m428_counts)");
    }
    // The place in n is the kind code itself, so n[M428_KIND_LINE] is the number of lines. Only n
    // is written; size stays as the caller set it.
    for (int32_t k = 0; k < 16; ++k) out->n[k] = d.jg().HeldCount(k);
    return M428_OK;
  });
}

// Gives the stride the bulk readers and writers expect as item_size, which lets a caller in
// another language compare its own layout before passing arrays. An unknown kind gives 0, a size
// no record has.
int32_t M428_CALL m428_record_size(int32_t kind) {
  switch (kind) {
    case M428_KIND_REMOVED: return sizeof(m428_ent_no);
    case M428_KIND_LINE: return sizeof(m428_line);
    case M428_KIND_CIRCLE: return sizeof(m428_circle);
    case M428_KIND_ARC: return sizeof(m428_arc);
    case M428_KIND_TEXT: return sizeof(m428_text);
    case M428_KIND_POINT: return sizeof(m428_point);
    case M428_KIND_MARK: return sizeof(m428_mark);
    case M428_KIND_DIM: return sizeof(m428_dim);
    case M428_KIND_BLOCK: return sizeof(m428_block);
    case M428_KIND_SOLID2: return sizeof(m428_solid2);
    case M428_KIND_SOLID3: return sizeof(m428_solid3);
    case M428_KIND_SOLID4: return sizeof(m428_solid4);
    // Two kinds share one struct here and again just below, so a size does not identify a kind.
    // That is why the functions for these records take the kind as a parameter.
    case M428_KIND_SOLIDC:
    case M428_KIND_SOLIDE: return sizeof(m428_solid_arc);
    case M428_KIND_SOLIDO:
    case M428_KIND_SOLIDG: return sizeof(m428_solid_ring);
    default: return 0;
  }
}

m428_status M428_CALL m428_read_index(const m428_exchange* ex, int32_t first, int32_t count,
                                      m428_ent_no* out, size_t item_size) {
  return OnHandle(ex, __func__, [&](Drawing& d) -> m428_status {
    if (!RecordSizeOk<m428_ent_no>(d, item_size, "nothing was read")) return M428_E_ARGUMENT;
    const TJGdata& jg = d.jg();
    // For ekRemoved, HeldCount gives the length of the entity index, not a number of drawn things.
    // m428_remove_entity takes its index from this same table.
    if (const m428_status s = RangeOk(d, jg.HeldCount(ekRemoved), first, count); s != M428_OK)
      return s;
    if (count > 0 && !out) return d.Fail(M428_E_ARGUMENT, "out is NULL; nothing was read");
    for (int32_t i = 0; i < count; ++i) {
      const TJwwEntNo& e = jg.EntNo[static_cast<size_t>(first + i)];
      out[i] = m428_ent_no{e.yn, e.no};
    }
    return M428_OK;
  });
}

// Makes one exported function for each kind that has a struct of its own. The kind is a template
// argument and so must be a constant; #fn passes the function's name on for OnHandle.
#define M428_READER(fn, K, ctype)                                                             \
  m428_status M428_CALL fn(const m428_exchange* ex, int32_t first, int32_t count, ctype* out, \
                           size_t item_size) {                                                \
    return ReadKind<K>(ex, #fn, first, count, out, item_size);                                \
  }
// Kinds that share a struct are absent from this list: the macro has no kind parameter, and they
// are served by the two functions further down.
M428_READER(m428_read_lines, ekLine, m428_line)
M428_READER(m428_read_circles, ekCircle, m428_circle)
M428_READER(m428_read_arcs, ekArc, m428_arc)
M428_READER(m428_read_texts, ekText, m428_text)
M428_READER(m428_read_points, ekPoint, m428_point)
M428_READER(m428_read_marks, ekMark, m428_mark)
M428_READER(m428_read_dims, ekDim, m428_dim)
M428_READER(m428_read_blocks, ekBlock, m428_block)
M428_READER(m428_read_solid2s, ekSolid2, m428_solid2)
M428_READER(m428_read_solid3s, ekSolid3, m428_solid3)
M428_READER(m428_read_solid4s, ekSolid4, m428_solid4)
#undef M428_READER

namespace {

// The reason of a kind that a reader of two kinds does not take.
m428_status OtherKind(const m428_exchange* ex, const char* fn, int32_t kind, const char* takes) {
  // Goes through OnHandle though nothing is read, so that a dead handle is reported as such before
  // the kind is blamed, and the reason has a drawing to be kept on.
  return OnHandle(ex, fn, [&](Drawing& d) -> m428_status {
    return d.Fail(M428_E_ARGUMENT,
                  "kind " + std::to_string(kind) + " is not " + takes + "; nothing was done");
  });
}

}  // namespace

m428_status M428_CALL m428_read_solid_arcs(const m428_exchange* ex, int32_t kind, int32_t first,
                                           int32_t count, m428_solid_arc* out, size_t item_size) {
  // Turns the kind given at run time into the template argument ReadKind needs. Both branches fill
  // the same struct, so the caller must remember which kind was asked for.
  if (kind == M428_KIND_SOLIDC)
    return ReadKind<ekSolidC>(ex, __func__, first, count, out, item_size);
  if (kind == M428_KIND_SOLIDE)
    return ReadKind<ekSolidE>(ex, __func__, first, count, out, item_size);
  return OtherKind(ex, __func__, kind, "M428_KIND_SOLIDC or M428_KIND_SOLIDE");
}

m428_status M428_CALL m428_read_solid_rings(const m428_exchange* ex, int32_t kind, int32_t first,
                                            int32_t count, m428_solid_ring* out, size_t item_size) {
  // Works as m428_read_solid_arcs does, for the pair of kinds that use m428_solid_ring.
  if (kind == M428_KIND_SOLIDO)
    return ReadKind<ekSolidO>(ex, __func__, first, count, out, item_size);
  if (kind == M428_KIND_SOLIDG)
    return ReadKind<ekSolidG>(ex, __func__, first, count, out, item_size);
  return OtherKind(ex, __func__, kind, "M428_KIND_SOLIDO or M428_KIND_SOLIDG");
}

namespace {

// The strings of count entities of kind from first, one after the other in
// pool, in units of Unit (UTF-8 bytes or UTF-16 units), as the header
// describes m428_read_strings and m428_read_strings16.
template <class Unit>
m428_status ReadStrings(const m428_exchange* ex, const char* fn, int32_t kind, int32_t field,
                        int32_t first, int32_t count, Unit* pool, size_t pool_cap, size_t* offsets,
                        size_t* needed) {
  return OnHandle(ex, fn, [&](Drawing& d) -> m428_status {
    // Asked before the range, so that a kind without such a string is refused even when count is
    // 0.
    if (!HasString(kind, field)) {
      return d.Fail(M428_E_ARGUMENT,
                    "kind " + std::to_string(kind) + " has no string " + std::to_string(field));
    }
    if (const m428_status s = RangeOk(d, d.jg().HeldCount(kind), first, count); s != M428_OK)
      return s;
    // With count 0 offsets may be NULL; it is tested again before the copy at the end.
    if (count > 0 && !offsets) return d.Fail(M428_E_ARGUMENT, "offsets is NULL");
    // The strings are gathered into a scratch string first, so that a pool
    // found too small is left untouched.
    std::basic_string<std::conditional_t<sizeof(Unit) == 1, char, char16_t>> all;
    // One more than count, so that string i spans offs[i] to offs[i + 1] with no special case for
    // the last. "ab", "" and "cde" give 0, 2, 2, 5. RangeOk has ruled out a negative count before
    // this cast.
    std::vector<size_t> offs(static_cast<size_t>(count) + 1);
    // VisitKind passes in a row whose type depends on the kind, so this one generic lambda is
    // compiled for the array types of the different kinds.
    VisitKind(kind, [&](auto row) {
      auto& arr = row.Array(d.jg());
      for (int32_t i = 0; i < count; ++i) {
        // Set before the string is looked up, so a skipped entity still has an offset and comes
        // out as an empty string.
        offs[static_cast<size_t>(i)] = all.size();
        const std::u16string* from = StringOf(arr[static_cast<size_t>(first + i)], field);
        if (!from) continue;  // HasString said it has one
        if constexpr (sizeof(Unit) == 1) {
          all += U16ToUtf8(*from);
        } else {
          all += *from;  // the library's own form
        }
      }
    });
    offs[static_cast<size_t>(count)] = all.size();
    // Reported before the size test, so a first call with a NULL pool and pool_cap 0 learns how
    // much to allocate. The number counts units of Unit, not bytes, and no terminators are
    // included.
    if (needed) *needed = all.size();
    // Nothing has been written to pool or offsets yet. When all the strings are empty a NULL pool
    // is fine and the call succeeds.
    if (all.size() > pool_cap || (!pool && !all.empty())) return M428_E_SMALL;
    // Copied as bytes because the scratch holds char16_t while the caller's pool is uint16_t. The
    // test for empty keeps a NULL pool away from memcpy.
    if (!all.empty()) std::memcpy(pool, all.data(), all.size() * sizeof(Unit));
    // Written last, so offsets change only on success. With count 0 and offsets given, a single 0
    // is stored.
    if (offsets) std::copy(offs.begin(), offs.end(), offsets);
    return M428_OK;
  });
}

}  // namespace

m428_status M428_CALL m428_read_strings(const m428_exchange* ex, int32_t kind, int32_t field,
                                        int32_t first, int32_t count, char* pool, size_t pool_cap,
                                        size_t* offsets, size_t* needed) {
  // The type of pool picks the template: char gives UTF-8 bytes. The strings are not terminated in
  // the pool, so their ends must be taken from offsets.
  return ReadStrings(ex, __func__, kind, field, first, count, pool, pool_cap, offsets, needed);
}

m428_status M428_CALL m428_read_strings16(const m428_exchange* ex, int32_t kind, int32_t field,
                                          int32_t first, int32_t count, uint16_t* pool,
                                          size_t pool_cap, size_t* offsets, size_t* needed) {
  // With uint16_t the strings go out in the library's own UTF-16 form, unconverted. Offsets and
  // needed then count 16-bit units: a pool of 5 units takes 10 bytes.
  return ReadStrings(ex, __func__, kind, field, first, count, pool, pool_cap, offsets, needed);
}
