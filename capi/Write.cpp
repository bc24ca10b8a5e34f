// The C interface: changing what is held (bulk writers, appenders, removing
// a kind), the attribute setters, the adders, the answer's records and the
// replays.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "capi/Internal.h"

using namespace m428_capi;

namespace {

// Puts count C structs over the held entities of kind K from first.
template <int32_t K, class C>
m428_status WriteKind(m428_exchange* ex, int32_t first, int32_t count, const C* items) {
  M428_HANDLE(ex);
  if (!ex->jg->HeldRange(K, first, count)) return M428_E_RANGE;
  if (count > 0 && !items) return M428_E_ARGUMENT;
  ex->jg->ReplaceHeld<K>(first, count, [&](int32_t i, auto& e) { FromC(items[i], e); });
  return M428_OK;
}

// Appends count C structs as held entities of kind K.
template <int32_t K, class C>
m428_status AppendKind(m428_exchange* ex, const C* items, int32_t count) {
  M428_HANDLE(ex);
  if (count < 0 || (count > 0 && !items)) return M428_E_ARGUMENT;
  switch (ex->jg->AppendHeld<K>(count, [&](int32_t i, auto& e) { FromC(items[i], e); })) {
    case TJwwEdit::Ok: return M428_OK;
    case TJwwEdit::OutOfRange: return M428_E_RANGE;
    case TJwwEdit::NoMemory: return M428_E_NO_MEMORY;
  }
  return M428_E_INTERNAL;
}

}  // namespace

// --- held entities, changed in place --------------------------------------------

#define M428_WRITER(fn, K, ctype)                                                        \
  m428_status fn(m428_exchange* ex, int32_t first, int32_t count, const ctype* items) { \
    return WriteKind<K>(ex, first, count, items);                                        \
  }
M428_WRITER(m428_write_lines, ekLine, m428_line)
M428_WRITER(m428_write_circles, ekCircle, m428_circle)
M428_WRITER(m428_write_arcs, ekArc, m428_arc)
M428_WRITER(m428_write_texts, ekText, m428_text)
M428_WRITER(m428_write_points, ekPoint, m428_point)
M428_WRITER(m428_write_marks, ekMark, m428_mark)
M428_WRITER(m428_write_dims, ekDim, m428_dim)
M428_WRITER(m428_write_blocks, ekBlock, m428_block)
M428_WRITER(m428_write_solid2s, ekSolid2, m428_solid2)
M428_WRITER(m428_write_solid3s, ekSolid3, m428_solid3)
M428_WRITER(m428_write_solid4s, ekSolid4, m428_solid4)
#undef M428_WRITER

m428_status m428_write_solid_arcs(m428_exchange* ex, int32_t kind, int32_t first, int32_t count,
                                  const m428_solid_arc* items) {
  if (kind == M428_KIND_SOLIDC) return WriteKind<ekSolidC>(ex, first, count, items);
  if (kind == M428_KIND_SOLIDE) return WriteKind<ekSolidE>(ex, first, count, items);
  return M428_E_ARGUMENT;
}

m428_status m428_write_solid_rings(m428_exchange* ex, int32_t kind, int32_t first,
                                   int32_t count, const m428_solid_ring* items) {
  if (kind == M428_KIND_SOLIDO) return WriteKind<ekSolidO>(ex, first, count, items);
  if (kind == M428_KIND_SOLIDG) return WriteKind<ekSolidG>(ex, first, count, items);
  return M428_E_ARGUMENT;
}

m428_status m428_write_strings(m428_exchange* ex, int32_t kind, int32_t field, int32_t first,
                               int32_t count, const char* pool, size_t pool_len,
                               const size_t* offsets) {
  M428_HANDLE(ex);
  if (!HasString(kind, field)) return M428_E_ARGUMENT;
  if (!ex->jg->HeldRange(kind, first, count)) return M428_E_RANGE;
  if (count == 0) return M428_OK;
  if (!offsets || (!pool && pool_len != 0)) return M428_E_ARGUMENT;
  for (int32_t i = 0; i < count; ++i) {
    if (offsets[i] > offsets[i + 1]) return M428_E_ARGUMENT;
  }
  if (offsets[count] > pool_len) return M428_E_ARGUMENT;
  return Guard([&]() -> m428_status {
    // Every string is converted before any is stored: all or nothing.
    std::vector<std::u16string> texts(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      const size_t from = offsets[i], n = offsets[i + 1] - offsets[i];
      if (const m428_status s = TextIn(n ? pool + from : nullptr, n, texts[static_cast<size_t>(i)]);
          s != M428_OK) {
        return s;
      }
    }
    VisitKind(kind, [&](auto row) {
      auto& arr = row.Array(*ex->jg);
      for (int32_t i = 0; i < count; ++i) {
        std::u16string* to = StringOf(arr[static_cast<size_t>(first + i)], field);
        if (to) to->swap(texts[static_cast<size_t>(i)]);  // HasString said it has one
      }
    });
    return M428_OK;
  });
}

m428_status m428_append_lines(m428_exchange* ex, const m428_line* items, int32_t count) {
  return AppendKind<ekLine>(ex, items, count);
}

m428_status m428_append_solid2s(m428_exchange* ex, const m428_solid2* items, int32_t count) {
  return AppendKind<ekSolid2>(ex, items, count);
}

m428_status m428_remove_kind(m428_exchange* ex, int32_t kind) {
  M428_HANDLE(ex);
  return ex->jg->RemoveKind(kind) ? M428_OK : M428_E_ARGUMENT;
}

// --- setters ------------------------------------------------------------------------

#define M428_DO(ex, call) \
  M428_HANDLE(ex);          \
  return Guard([&] {        \
    ex->jg->call;           \
    return M428_OK;         \
  })

// A call that takes a text: refused, and nothing done, unless it is UTF-8.
// With the answer's records, a record that could not be stored is reported.
#define M428_CALL_TEXT(ex, text, len, call, result)             \
  M428_HANDLE(ex);                                              \
  return Guard([&]() -> m428_status {                           \
    std::u16string t;                                           \
    if (const m428_status s = TextIn(text, len, t); s != M428_OK) \
      return s;                                                 \
    ex->jg->call;                                               \
    return result;                                              \
  })

m428_status m428_a_lgrp(m428_exchange* ex, int32_t v) { M428_DO(ex, A_LGrp(v)); }
m428_status m428_a_lay(m428_exchange* ex, int32_t v) { M428_DO(ex, A_Lay(v)); }
m428_status m428_a_col(m428_exchange* ex, int32_t c, int32_t m) { M428_DO(ex, A_Col(c, m)); }
m428_status m428_a_ltp(m428_exchange* ex, int32_t l, int32_t m) { M428_DO(ex, A_Ltp(l, m)); }
m428_status m428_a_wid(m428_exchange* ex, int32_t v) { M428_DO(ex, A_Wid(v)); }
m428_status m428_a_mjs(m428_exchange* ex, int32_t mjs, double mw, double mh, double md,
                       int32_t col, int32_t mode) {
  M428_DO(ex, A_Mjs(mjs, mw, mh, md, col, mode));
}
m428_status m428_a_mbs(m428_exchange* ex, int32_t v) { M428_DO(ex, A_Mbs(v)); }
m428_status m428_a_font(m428_exchange* ex, const char* font, size_t len) {
  M428_CALL_TEXT(ex, font, len, A_Font(t), M428_OK);
}
m428_status m428_a_pcol(m428_exchange* ex, int32_t c, int32_t m) { M428_DO(ex, A_PCol(c, m)); }
m428_status m428_a_scol(m428_exchange* ex, int32_t c) { M428_DO(ex, A_SCol(c)); }
m428_status m428_a_scol_rgb(m428_exchange* ex, int32_t r, int32_t g, int32_t b) {
  M428_DO(ex, A_SColRGB(r, g, b));
}
m428_status m428_a_attr(m428_exchange* ex, int32_t v) { M428_DO(ex, A_Attr(v)); }

// --- adders ----------------------------------------------------------------------------
// With attributes given, the library's explicit form; otherwise the plain one.

#define M428_ADD(ex, at, name, ...)             \
  M428_HANDLE(ex);                              \
  return Guard([&] {                            \
    if (at) {                                   \
      ex->jg->name(FromC(*(at)), __VA_ARGS__);  \
    } else {                                    \
      ex->jg->name(__VA_ARGS__);                \
    }                                           \
    return M428_OK;                             \
  })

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
  std::u16string t;
  if (const m428_status s = Guard([&] { return TextIn(text, len, t); }); s != M428_OK) return s;
  M428_ADD(ex, at, A_Text, no, x1, y1, x2, y2, t);
}
m428_status m428_add_dim(m428_exchange* ex, const m428_attr* at, double lx1, double ly1,
                         double lx2, double ly2, double tx1, double ty1, double tx2, double ty2,
                         const char* text, size_t len) {
  M428_HANDLE(ex);
  std::u16string t;
  if (const m428_status s = Guard([&] { return TextIn(text, len, t); }); s != M428_OK) return s;
  M428_ADD(ex, at, A_Dim, lx1, ly1, lx2, ly2, tx1, ty1, tx2, ty2, t);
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
m428_status m428_add_solide(m428_exchange* ex, const m428_attr* at, double x, double y,
                            double r, double he, double ka, double sa, double da, int32_t cod) {
  M428_ADD(ex, at, A_SolidD, x, y, r, he, ka, sa, da, cod);
}
m428_status m428_add_solido(m428_exchange* ex, const m428_attr* at, double x, double y,
                            double r, double he, double ka, double sa, double da, double ri) {
  M428_ADD(ex, at, A_SolidO, x, y, r, he, ka, sa, da, ri);
}
m428_status m428_add_solidg(m428_exchange* ex, const m428_attr* at, double x, double y,
                            double r, double he, double ka, double sa, double da, double ri) {
  M428_ADD(ex, at, A_SolidG, x, y, r, he, ka, sa, da, ri);
}
#undef M428_ADD

// --- records of the answer ----------------------------------------------------------------

m428_status m428_s_init(m428_exchange* ex) { M428_DO(ex, S_Init()); }
m428_status m428_stop(m428_exchange* ex) { M428_DO(ex, StopJwwGaibu()); }
#undef M428_DO

// A writer of the output buffer: a record that could not be stored is
// reported (the buffer's own flag says so).
#define M428_WRITE(ex, call)        \
  M428_HANDLE(ex);                  \
  return Guard([&] {                \
    ex->jg->call;                   \
    return Stored(*ex->jg);         \
  })

m428_status m428_send_mem(m428_exchange* ex, const char* line, size_t len) {
  M428_CALL_TEXT(ex, line, len, SendMem(t), Stored(*ex->jg));
}
m428_status m428_s_comment(m428_exchange* ex, const char* text, size_t len) {
  M428_CALL_TEXT(ex, text, len, S_Comment(t), Stored(*ex->jg));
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
  M428_CALL_TEXT(ex, font, len, S_Font(t), Stored(*ex->jg));
}
m428_status m428_s_pcol(m428_exchange* ex, int32_t c, int32_t m) { M428_WRITE(ex, S_PCol(c, m)); }
m428_status m428_s_scol(m428_exchange* ex, int32_t c) { M428_WRITE(ex, S_SCol(c)); }
m428_status m428_s_scol_rgb(m428_exchange* ex, int32_t r, int32_t g, int32_t b) {
  M428_WRITE(ex, S_SColRGB(r, g, b));
}
m428_status m428_s_attr(m428_exchange* ex, int32_t v) { M428_WRITE(ex, S_Attr(v)); }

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
  M428_CALL_TEXT(ex, text, len, S_Text(no, x1, y1, x2, y2, t), Stored(*ex->jg));
}
m428_status m428_s_dim(m428_exchange* ex, double lx1, double ly1, double lx2, double ly2,
                       double tx1, double ty1, double tx2, double ty2, const char* text,
                       size_t len) {
  M428_CALL_TEXT(ex, text, len, S_Dim(lx1, ly1, lx2, ly2, tx1, ty1, tx2, ty2, t),
                 Stored(*ex->jg));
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
m428_status m428_s_solide(m428_exchange* ex, double x, double y, double r, double he,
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
#undef M428_WRITE
#undef M428_CALL_TEXT

// --- the replays -------------------------------------------------------------------------

m428_status m428_replay_options_init(m428_replay_options* opts, uint32_t size) {
  if (!opts || size != sizeof *opts) return M428_E_ARGUMENT;
  *opts = m428_replay_options M428_REPLAY_OPTIONS_INIT;
  return M428_OK;
}

m428_status m428_s_ent_all(m428_exchange* ex, const m428_replay_options* opts) {
  M428_HANDLE(ex);
  ReplayArgs a;
  if (!ToReplayArgs(opts, a)) return M428_E_ARGUMENT;
  return Guard([&] {
    ex->jg->S_EntAll(a.a1, a.a2, a.a3, a.a4, a.a5, a.a6, a.a7, a.a8);
    return Stored(*ex->jg);
  });
}

m428_status m428_s_ent_allp(m428_exchange* ex, const m428_replay_options* opts) {
  M428_HANDLE(ex);
  ReplayArgs a;
  if (!ToReplayArgs(opts, a)) return M428_E_ARGUMENT;
  return Guard([&] {
    ex->jg->S_EntAllp(a.a1, a.a2, a.a3, a.a4, a.a5, a.a6, a.a7, a.a8);
    return Stored(*ex->jg);
  });
}

m428_status m428_get_replay_counts(const m428_exchange* ex, m428_replay_counts* out) {
  M428_HANDLE(ex);
  if (!SizeOk(out)) return M428_E_ARGUMENT;
  const TJwwReplayCounts& r = ex->jg->Replayed;
  *out = m428_replay_counts{sizeof *out, r.written,  r.degenerate, r.notFinite,
                            r.badCode,   r.blankText, r.blocks,    r.notHeld};
  return M428_OK;
}

int32_t m428_answer_lines(const m428_exchange* ex) {
  if (!ex) return -1;
  const TJGdata& jg = *ex->jg;
  return jg.t_MemN <= 0 ? 0 : static_cast<int32_t>(std::min<size_t>(
                                  static_cast<size_t>(jg.t_MemN), jg.t_Mem.size()));
}

m428_status m428_answer_bytes(const m428_exchange* ex, char* buf, size_t cap, size_t* needed) {
  M428_HANDLE(ex);
  return Guard([&]() -> m428_status {
    if (ex->jg->t_MemLost) return M428_E_NO_MEMORY;
    const std::string bytes = ex->jg->AnswerBytes();
    // An answer is never empty ("hq" at least): no bytes means no memory.
    if (bytes.empty()) return M428_E_NO_MEMORY;
    if (needed) *needed = bytes.size();
    if (bytes.size() > cap || (!buf && !bytes.empty())) return M428_E_SMALL;
    if (!bytes.empty()) std::memcpy(buf, bytes.data(), bytes.size());
    return M428_OK;
  });
}
