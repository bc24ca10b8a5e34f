// The C interface: changing what is held (bulk writers, appenders, removing
// a kind or one entity), the attribute setters, the adders, the answer's
// records and the replays.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "capi/Internal.h"

using namespace m428_capi;

namespace {

// Subtracting held - first cannot overflow once first is known to lie in 0..held, whereas first +
// count could. With 5 held, first 3 takes a count of at most 2. The test matches the one used for
// reading; only the closing words differ.
m428_status RangeOk(Drawing& d, int32_t held, int32_t first, int32_t count) {
  if (first >= 0 && count >= 0 && first <= held && count <= held - first) return M428_OK;
  return d.Fail(M428_E_RANGE, "first " + std::to_string(first) + " and count " +
                                  std::to_string(count) + " lie outside the " +
                                  std::to_string(held) + " held; nothing was changed");
}

// False as soon as one of the three is a NaN or an infinity.
bool Finite(double a, double b, double c) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

// A text size (mw, mh, md) that is not a finite number would be written as
// "NAN" or "INF", which the host cannot read: the items whose sizes all are
// finite pass (other records have no text size).
template <class C>
m428_status TextSizesOk(Drawing&, const C*, int32_t) {
  // The fallback for records without a text size. Overload resolution prefers the two plain
  // functions below for m428_text and m428_dim, so a new struct that carries text sizes needs an
  // overload of its own, or it ends up here.
  return M428_OK;
}
// The index i serves the message alone; it counts from the start of the caller's array, not from
// first.
m428_status TextSizeAt(Drawing& d, const m428_text& t, int32_t i) {
  if (Finite(t.mw, t.mh, t.md)) return M428_OK;
  return d.Fail(M428_E_ARGUMENT, "item " + std::to_string(i) +
                                     " has a text size (mw, mh, md) that is not a finite "
                                     "number; nothing was written");
}
// Stops at the first bad item. WriteKind calls it before any held entity is changed, so one bad
// item refuses the whole batch.
m428_status TextSizesOk(Drawing& d, const m428_text* items, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (const m428_status s = TextSizeAt(d, items[i], i); s != M428_OK) return s;
  }
  return M428_OK;
}
// A dimension carries its text as the nested record txt, which is held to the same rule.
m428_status TextSizesOk(Drawing& d, const m428_dim* items, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (const m428_status s = TextSizeAt(d, items[i].txt, i); s != M428_OK) return s;
  }
  return M428_OK;
}

// Puts count C structs over the held entities of kind K from first.
template <int32_t K, class C>
m428_status WriteKind(m428_exchange* ex, const char* fn, int32_t first, int32_t count,
                      const C* items, size_t itemSize) {
  // All the checks come before ReplaceHeld, so a refused call changes nothing. Keep a new check
  // above that line too.
  return OnHandle(ex, fn, [&](Drawing& d) -> m428_status {
    // A wrong item size would make items[i] step through the caller's array with the wrong stride
    // and store shifted fields.
    if (!RecordSizeOk<C>(d, itemSize, "nothing was written")) return M428_E_ARGUMENT;
    if (const m428_status s = RangeOk(d, d.jg().HeldCount(K), first, count); s != M428_OK) return s;
    // NULL is accepted when count is 0, as in the readers.
    if (count > 0 && !items) return d.Fail(M428_E_ARGUMENT, "items is NULL");
    if (const m428_status s = TextSizesOk(d, items, count); s != M428_OK) return s;
    // The callback gets i counted from 0 within the batch and the held entity to overwrite. With
    // first 10, item 0 lands on held entity 10.
    d.jg().ReplaceHeld<K>(first, count, [&](int32_t i, auto& e) { FromC(items[i], e); });
    return M428_OK;
  });
}

// Appends count C structs as held entities of kind K.
template <int32_t K, class C>
m428_status AppendKind(m428_exchange* ex, const char* fn, const C* items, int32_t count,
                       size_t itemSize) {
  // Appending needs no range: the only limits are the sign of count and how many entities a kind
  // can hold.
  return OnHandle(ex, fn, [&](Drawing& d) -> m428_status {
    if (!RecordSizeOk<C>(d, itemSize, "nothing was appended")) return M428_E_ARGUMENT;
    // The message shows both values, since either can be the cause: "count -1 with items given" or
    // "count 3 with items NULL".
    if (count < 0 || (count > 0 && !items)) {
      return d.Fail(M428_E_ARGUMENT,
                    "count " + std::to_string(count) + " with items " + (items ? "given" : "NULL"));
    }
    // The switch has no default, which lets a compiler warn when TJwwEdit gains a value that is
    // not handled here.
    switch (d.jg().AppendHeld<K>(count, [&](int32_t i, auto& e) { FromC(items[i], e); })) {
      // The entities went straight into the container, past the session, so the session is told
      // afterwards how many there are. It is told on success only; otherwise it would count
      // entities that were not stored.
      case TJwwEdit::Ok: d.session.Added(count); return M428_OK;
      case TJwwEdit::OutOfRange:
        return d.Fail(M428_E_RANGE, std::to_string(count) + " more entities than a kind holds");
      case TJwwEdit::NoMemory: return M428_E_NO_MEMORY;
    }
    // Reached only if AppendHeld returns a value outside the three handled cases.
    return M428_E_INTERNAL;
  });
}

// Runs through OnHandle so that a dead handle takes precedence over a wrong kind and the reason
// can be kept on the drawing.
m428_status OtherKind(m428_exchange* ex, const char* fn, int32_t kind, const char* takes) {
  return OnHandle(ex, fn, [&](Drawing& d) -> m428_status {
    return d.Fail(M428_E_ARGUMENT,
                  "kind " + std::to_string(kind) + " is not " + takes + "; nothing was done");
  });
}

}  // namespace

// --- held entities, changed in place --------------------------------------------

#define M428_WRITER(fn, K, ctype)                                                               \
  m428_status M428_CALL fn(m428_exchange* ex, int32_t first, int32_t count, const ctype* items, \
                           size_t item_size) {                                                  \
    return WriteKind<K>(ex, #fn, first, count, items, item_size);                               \
  }
// One writer for each kind with its own struct, mirroring the readers: an array filled by
// m428_read_lines can be edited and given back here with the same first and count.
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

m428_status M428_CALL m428_write_solid_arcs(m428_exchange* ex, int32_t kind, int32_t first,
                                            int32_t count, const m428_solid_arc* items,
                                            size_t item_size) {
  // The kind must be the one the records were read as. Both kinds use the same struct, so a mix-up
  // cannot be told from the data.
  if (kind == M428_KIND_SOLIDC)
    return WriteKind<ekSolidC>(ex, __func__, first, count, items, item_size);
  if (kind == M428_KIND_SOLIDE)
    return WriteKind<ekSolidE>(ex, __func__, first, count, items, item_size);
  return OtherKind(ex, __func__, kind, "M428_KIND_SOLIDC or M428_KIND_SOLIDE");
}

m428_status M428_CALL m428_write_solid_rings(m428_exchange* ex, int32_t kind, int32_t first,
                                             int32_t count, const m428_solid_ring* items,
                                             size_t item_size) {
  // As for the arcs, the run-time kind selects a compile-time one. Any other kind is refused with
  // nothing changed.
  if (kind == M428_KIND_SOLIDO)
    return WriteKind<ekSolidO>(ex, __func__, first, count, items, item_size);
  if (kind == M428_KIND_SOLIDG)
    return WriteKind<ekSolidG>(ex, __func__, first, count, items, item_size);
  return OtherKind(ex, __func__, kind, "M428_KIND_SOLIDO or M428_KIND_SOLIDG");
}

m428_status M428_CALL m428_write_strings(m428_exchange* ex, int32_t kind, int32_t field,
                                         int32_t first, int32_t count, const char* pool,
                                         size_t pool_len, const size_t* offsets) {
  return OnHandle(ex, __func__, [&](Drawing& d) -> m428_status {
    // Makes sure that kind and field name a real string before anything is looked up by them.
    if (!HasString(kind, field)) {
      return d.Fail(M428_E_ARGUMENT,
                    "kind " + std::to_string(kind) + " has no string " + std::to_string(field));
    }
    if (const m428_status s = RangeOk(d, d.jg().HeldCount(kind), first, count); s != M428_OK)
      return s;
    // Leaves before offsets is touched, so an empty write may pass NULL for both arrays.
    if (count == 0) return M428_OK;
    // A NULL pool is accepted when pool_len is 0, which is how a caller blanks a run of strings:
    // the offsets are then all 0.
    if (!offsets || (!pool && pool_len != 0)) {
      return d.Fail(M428_E_ARGUMENT, "offsets or pool is NULL; nothing was changed");
    }
    // Reads count + 1 offsets, so the caller's array must be that long. They may repeat but not
    // fall: 0, 2, 2, 5 over "abcde" means "ab", "" and "cde". A fall would make the unsigned
    // length below wrap to a huge value.
    for (int32_t i = 0; i < count; ++i) {
      if (offsets[i] > offsets[i + 1])
        return d.Fail(M428_E_ARGUMENT, "the offsets fall at string " + std::to_string(i));
    }
    // As the offsets do not fall, checking the last one bounds them all. The first need not be 0,
    // and bytes before it or after the last are ignored.
    if (offsets[count] > pool_len) {
      return d.Fail(M428_E_ARGUMENT, "the last offset lies past pool_len");
    }
    // Every string is converted before any is stored: all or nothing.
    std::vector<std::u16string> texts(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      const size_t from = offsets[i], n = offsets[i + 1] - offsets[i];
      // Names the string in the reason, so the caller learns which one of the batch was not valid
      // text.
      const std::string what = "string " + std::to_string(i);
      // An empty string passes a null pointer with length 0, so no arithmetic is done on a pool
      // that may itself be NULL.
      if (const m428_status s =
              TextIn(d, what.c_str(), n ? pool + from : nullptr, n, texts[static_cast<size_t>(i)]);
          s != M428_OK) {
        return s;
      }
    }
    // From here on nothing should fail: the texts are ready and the range is known to be held.
    VisitKind(kind, [&](auto row) {
      auto& arr = row.Array(d.jg());
      for (int32_t i = 0; i < count; ++i) {
        std::u16string* to = StringOf(arr[static_cast<size_t>(first + i)], field);
        // Swapping needs no allocation, unlike assignment, so memory cannot run out with half of
        // the strings replaced. The old strings end up in texts and are freed with it.
        if (to) to->swap(texts[static_cast<size_t>(i)]);  // HasString said it has one
      }
    });
    return M428_OK;
  });
}

m428_status M428_CALL m428_append_lines(m428_exchange* ex, const m428_line* items, int32_t count,
                                        size_t item_size) {
  // Takes no first: the new lines go after those already held. For attributes given by the
  // session, use m428_add_line instead.
  return AppendKind<ekLine>(ex, __func__, items, count, item_size);
}

m428_status M428_CALL m428_append_solid2s(m428_exchange* ex, const m428_solid2* items,
                                          int32_t count, size_t item_size) {
  // Same path as m428_append_lines, with the kind and the record type changed.
  return AppendKind<ekSolid2>(ex, __func__, items, count, item_size);
}

m428_status M428_CALL m428_remove_kind(m428_exchange* ex, int32_t kind) {
  return OnHandle(ex, __func__, [&](Drawing& d) -> m428_status {
    // Takes a kind code and drops that whole kind from the container. False from RemoveKind is
    // reported as a kind outside 1..15.
    return d.jg().RemoveKind(kind)
               ? M428_OK
               : d.Fail(M428_E_ARGUMENT, "kind " + std::to_string(kind) + " is not 1..15");
  });
}

m428_status M428_CALL m428_remove_entity(m428_exchange* ex, int32_t index) {
  return OnHandle(ex, __func__, [&](Drawing& d) -> m428_status {
    // The index counts places in the entity index as m428_read_index returns them, not places
    // within one kind. It goes through the session, where m428_remove_kind works on the container
    // directly.
    if (d.session.RemoveEntity(index)) return M428_OK;
    return d.Fail(M428_E_RANGE, "index " + std::to_string(index) +
                                    " is outside the entity "
                                    "index of " +
                                    std::to_string(d.jg().HeldCount(ekRemoved)) +
                                    " entries; nothing was removed");
  });
}

// --- setters ------------------------------------------------------------------------
// The session keeps what the setters set for the entities added later.

#define M428_SETTER(ex, call)                                    \
  return OnHandle(ex, __func__, [&](Drawing& d) -> m428_status { \
    d.session.call;                                              \
    return M428_OK;                                              \
  })

// Here and in the setters below, M428_OK tells that the session was given the value. The value
// itself is passed on as it came.
m428_status M428_CALL m428_a_lgrp(m428_exchange* ex, int32_t v) { M428_SETTER(ex, SetLGrp(v)); }
m428_status M428_CALL m428_a_lay(m428_exchange* ex, int32_t v) { M428_SETTER(ex, SetLay(v)); }
// Colour and m travel together in one call, so a caller cannot change one and leave the other to
// an older call.
m428_status M428_CALL m428_a_col(m428_exchange* ex, int32_t c, int32_t m) {
  M428_SETTER(ex, SetCol(c, m));
}
m428_status M428_CALL m428_a_ltp(m428_exchange* ex, int32_t l, int32_t m) {
  M428_SETTER(ex, SetLtp(l, m));
}
m428_status M428_CALL m428_a_wid(m428_exchange* ex, int32_t v) { M428_SETTER(ex, SetWid(v)); }
m428_status M428_CALL m428_a_mjs(m428_exchange* ex, int32_t mjs, double mw, double mh, double md,
                                 int32_t col, int32_t mode) {
  // Written out instead of using the setter macro because the sizes have to be checked first.
  return OnHandle(ex, __func__, [&](Drawing& d) -> m428_status {
    // Refused before the session sees it. A size kept there would go on to later texts, so the
    // error would surface far from its cause.
    if (!Finite(mw, mh, md)) {
      return d.Fail(M428_E_ARGUMENT,
                    "a text size (mw, mh, md) that is not a finite number; "
                    "nothing was set");
    }
    d.session.SetMjs(mjs, mw, mh, md, col, mode);
    return M428_OK;
  });
}
m428_status M428_CALL m428_a_mbs(m428_exchange* ex, int32_t v) { M428_SETTER(ex, SetMbs(v)); }
m428_status M428_CALL m428_a_font(m428_exchange* ex, const char* font, size_t len) {
  return OnHandle(ex, __func__, [&](Drawing& d) -> m428_status {
    std::u16string t;
    // The name is converted into a local first; if it is not valid text, the font set before stays
    // in force.
    if (const m428_status s = TextIn(d, "font", font, len, t); s != M428_OK) return s;
    d.session.SetFont(t);
    return M428_OK;
  });
}
m428_status M428_CALL m428_a_pcol(m428_exchange* ex, int32_t c, int32_t m) {
  M428_SETTER(ex, SetPCol(c, m));
}
m428_status M428_CALL m428_a_scol(m428_exchange* ex, int32_t c) { M428_SETTER(ex, SetSCol(c)); }
m428_status M428_CALL m428_a_scol_rgb(m428_exchange* ex, int32_t r, int32_t g, int32_t b) {
  // Sets the solid colour from three components, where m428_a_scol takes a single code.
  M428_SETTER(ex, SetSColRGB(r, g, b));
}
m428_status M428_CALL m428_a_attr(m428_exchange* ex, int32_t v) { M428_SETTER(ex, SetAttr(v)); }
#undef M428_SETTER

// --- adders ----------------------------------------------------------------------------
// Through the session, which gives the entity its attributes; with
// attributes given, the library's explicit form, otherwise the plain one.

namespace {

template <class F>
m428_status AddWith(m428_exchange* ex, const char* fn, const m428_attr* at, AddSync sync, F&& add) {
  return OnHandle(ex, fn, [&](Drawing& d) -> m428_status {
    // at decides which form of the adder is used: given, its values apply to this one entity;
    // NULL, the entity takes what the setters have left in the session.
    if (at) {
      // The converted copy lives only to the end of this block, so neither the session nor the
      // adder may keep the pointer beyond the call.
      const TJwwEntAttr a = FromC(*at);
      d.session.Add(&a, sync, [&](TJGdata& jg) { add(jg, &a); });
    } else {
      // The null pointer is passed on to add as well, where M428_ADD uses it to choose the
      // overload without attributes.
      d.session.Add(nullptr, sync, [&](TJGdata& jg) { add(jg, nullptr); });
    }
    return M428_OK;
  });
}

}  // namespace

#define M428_ADD(ex, at, sync, name, ...)                                         \
  return AddWith(ex, __func__, at, sync, [&](TJGdata& jg, const TJwwEntAttr* a) { \
    if (a) {                                                                      \
      jg.name(*a, __VA_ARGS__);                                                   \
    } else {                                                                      \
      jg.name(__VA_ARGS__);                                                       \
    }                                                                             \
  })

// These name the settings that matter to a kind of entity. Lines, circles and arcs use kPlain,
// points and marks kPoint, the solids kSolid, and texts and dimensions kText. A new adder must
// pick the right one, as nothing derives it from the entity.
constexpr AddSync kPlain = AddSync::None;
constexpr AddSync kPoint = AddSync::PointColour;
constexpr AddSync kSolid = AddSync::SolidColour;
constexpr AddSync kText = AddSync::TextSettings;

m428_status M428_CALL m428_add_line(m428_exchange* ex, const m428_attr* at, double x1, double y1,
                                    double x2, double y2) {
  // The path all the M428_ADD functions take: the macro builds a lambda, AddWith turns at into a
  // pointer to library attributes or null, and the session runs the lambda on the container, which
  // calls A_Line with or without attributes first.
  M428_ADD(ex, at, kPlain, A_Line, x1, y1, x2, y2);
}
m428_status M428_CALL m428_add_point(m428_exchange* ex, const m428_attr* at, double x, double y) {
  // A_Ten is the library's name for adding a point, as S_Ten is for writing one.
  M428_ADD(ex, at, kPoint, A_Ten, x, y);
}
m428_status M428_CALL m428_add_mark(m428_exchange* ex, const m428_attr* at, double x, double y,
                                    double bai, double ang, int32_t cod) {
  // A mark shares the point's setting, kPoint, not that of the lines.
  M428_ADD(ex, at, kPoint, A_Mark, x, y, bai, ang, cod);
}
m428_status M428_CALL m428_add_circle(m428_exchange* ex, const m428_attr* at, double x, double y,
                                      double r) {
  M428_ADD(ex, at, kPlain, A_Circle, x, y, r);
}
m428_status M428_CALL m428_add_arc(m428_exchange* ex, const m428_attr* at, double x, double y,
                                   double r, double sa, double ea, double he, double ka) {
  // The arguments keep the order of the parameters. All seven are double, so a swapped pair would
  // compile without a word.
  M428_ADD(ex, at, kPlain, A_Arc, x, y, r, sa, ea, he, ka);
}

namespace {

// A text's adder: the text converted first (refused as a whole when it is
// not one), then added.
template <class F>
m428_status AddText(m428_exchange* ex, const char* fn, const m428_attr* at, const char* text,
                    size_t len, F&& add) {
  // Like AddWith, with a text to convert. The setting is fixed to kText because both callers add
  // entities that carry a text.
  return OnHandle(ex, fn, [&](Drawing& d) -> m428_status {
    std::u16string t;
    // Done before the session is involved, so a refused text leaves no entity behind and the
    // session unchanged.
    if (const m428_status s = TextIn(d, "text", text, len, t); s != M428_OK) return s;
    if (at) {
      const TJwwEntAttr a = FromC(*at);
      // The converted string is passed by reference and belongs to this call, so the adder has to
      // copy whatever it wants to keep.
      d.session.Add(&a, kText, [&](TJGdata& jg) { add(jg, &a, t); });
    } else {
      d.session.Add(nullptr, kText, [&](TJGdata& jg) { add(jg, nullptr, t); });
    }
    return M428_OK;
  });
}

}  // namespace

m428_status M428_CALL m428_add_text(m428_exchange* ex, const m428_attr* at, int32_t no, double x1,
                                    double y1, double x2, double y2, const char* text, size_t len) {
  return AddText(ex, __func__, at, text, len,
                 [&](TJGdata& jg, const TJwwEntAttr* a, const std::u16string& t) {
                   // The branch is written out because the text arrives as a lambda parameter,
                   // which M428_ADD has no place for.
                   if (a) {
                     jg.A_Text(*a, no, x1, y1, x2, y2, t);
                   } else {
                     jg.A_Text(no, x1, y1, x2, y2, t);
                   }
                 });
}
m428_status M428_CALL m428_add_dim(m428_exchange* ex, const m428_attr* at, double lx1, double ly1,
                                   double lx2, double ly2, double tx1, double ty1, double tx2,
                                   double ty2, const char* text, size_t len) {
  return AddText(ex, __func__, at, text, len,
                 [&](TJGdata& jg, const TJwwEntAttr* a, const std::u16string& t) {
                   // Eight coordinates follow in two groups of four, the l ones first and then the
                   // t ones; the two calls must be kept in the same order.
                   if (a) {
                     jg.A_Dim(*a, lx1, ly1, lx2, ly2, tx1, ty1, tx2, ty2, t);
                   } else {
                     jg.A_Dim(lx1, ly1, lx2, ly2, tx1, ty1, tx2, ty2, t);
                   }
                 });
}
m428_status M428_CALL m428_add_solid2(m428_exchange* ex, const m428_attr* at, double x1, double y1,
                                      double x2, double y2) {
  // The first of the solids. They all use kSolid, so a solid added without attributes goes by the
  // solid colour setting.
  M428_ADD(ex, at, kSolid, A_Solid2, x1, y1, x2, y2);
}
m428_status M428_CALL m428_add_solid3(m428_exchange* ex, const m428_attr* at, double x1, double y1,
                                      double x2, double y2, double x3, double y3) {
  M428_ADD(ex, at, kSolid, A_Solid3, x1, y1, x2, y2, x3, y3);
}
m428_status M428_CALL m428_add_solid4(m428_exchange* ex, const m428_attr* at, double x1, double y1,
                                      double x2, double y2, double x3, double y3, double x4,
                                      double y4) {
  M428_ADD(ex, at, kSolid, A_Solid4, x1, y1, x2, y2, x3, y3, x4, y4);
}
m428_status M428_CALL m428_add_solidc(m428_exchange* ex, const m428_attr* at, double x, double y,
                                      double r, double he, double ka, double sa, double da,
                                      int32_t cod) {
  M428_ADD(ex, at, kSolid, A_SolidC, x, y, r, he, ka, sa, da, cod);
}
m428_status M428_CALL m428_add_solide(m428_exchange* ex, const m428_attr* at, double x, double y,
                                      double r, double he, double ka, double sa, double da,
                                      int32_t cod) {
  // The library's adder here is A_SolidD, although the C function ends in e. The writer
  // m428_s_solide is paired with S_SolidD in the same way.
  M428_ADD(ex, at, kSolid, A_SolidD, x, y, r, he, ka, sa, da, cod);
}
m428_status M428_CALL m428_add_solido(m428_exchange* ex, const m428_attr* at, double x, double y,
                                      double r, double he, double ka, double sa, double da,
                                      double ri) {
  // The last argument is a double, ri, where the two functions above take the integer cod. C
  // converts between them silently, so check it when copying a call.
  M428_ADD(ex, at, kSolid, A_SolidO, x, y, r, he, ka, sa, da, ri);
}
m428_status M428_CALL m428_add_solidg(m428_exchange* ex, const m428_attr* at, double x, double y,
                                      double r, double he, double ka, double sa, double da,
                                      double ri) {
  M428_ADD(ex, at, kSolid, A_SolidG, x, y, r, he, ka, sa, da, ri);
}
#undef M428_ADD

// --- records of the answer ----------------------------------------------------------------

m428_status M428_CALL m428_s_init(m428_exchange* ex) {
  return OnHandle(ex, __func__, [&](Drawing& d) -> m428_status {
    // Works on the container directly and has no Stored check, unlike the record writers below.
    d.jg().S_Init();
    return M428_OK;
  });
}
m428_status M428_CALL m428_stop(m428_exchange* ex) {
  return OnHandle(ex, __func__, [&](Drawing& d) -> m428_status {
    // Goes through the session, not the container. When m428_save_answer is refused because of
    // what the answer holds, its reason names this call as the way out.
    d.session.Stop();
    return M428_OK;
  });
}

// A writer of the output buffer: a record that could not be stored is
// reported (the buffer's own flag says so).
#define M428_WRITE(ex, call)                                     \
  return OnHandle(ex, __func__, [&](Drawing& d) -> m428_status { \
    d.jg().call;                                                 \
    return Stored(d.jg());                                       \
  })

// A writer that takes a text: refused, and nothing written, unless the text
// is UTF-8 and holds no NUL, CR or LF.
#define M428_WRITE_TEXT(ex, what, text, len, call)                                   \
  return OnHandle(ex, __func__, [&](Drawing& d) -> m428_status {                     \
    std::u16string t;                                                                \
    if (const m428_status s = TextIn(d, what, text, len, t); s != M428_OK) return s; \
    call;                                                                            \
    return Stored(d.jg());                                                           \
  })

m428_status M428_CALL m428_send_mem(m428_exchange* ex, const char* line, size_t len) {
  // Sent through the session, where the other record writers call the container, because the
  // caller supplies a raw line here. Stored is still asked afterwards.
  M428_WRITE_TEXT(ex, "line", line, len, d.session.SendMem(t));
}
m428_status M428_CALL m428_s_comment(m428_exchange* ex, const char* text, size_t len) {
  // A line break inside the text would split the record in two, which is why the conversion comes
  // first and refuses CR and LF.
  M428_WRITE_TEXT(ex, "comment", text, len, d.jg().S_Comment(t));
}
// From here on, a failure in Stored concerns the output buffer and not the argument. The call has
// been made by then, so the status tells whether the buffer kept the record.
m428_status M428_CALL m428_s_area(m428_exchange* ex) { M428_WRITE(ex, S_Area()); }
// The m428_s_ functions write a record into the answer at once. Their m428_a_ namesakes only
// change what the session gives to entities added later, so the two are not interchangeable.
m428_status M428_CALL m428_s_lgrp(m428_exchange* ex, int32_t v) { M428_WRITE(ex, S_LGrp(v)); }
m428_status M428_CALL m428_s_lay(m428_exchange* ex, int32_t v) { M428_WRITE(ex, S_Lay(v)); }
m428_status M428_CALL m428_s_col(m428_exchange* ex, int32_t c, int32_t m) {
  M428_WRITE(ex, S_Col(c, m));
}
m428_status M428_CALL m428_s_ltp(m428_exchange* ex, int32_t l, int32_t m) {
  M428_WRITE(ex, S_Ltp(l, m));
}
m428_status M428_CALL m428_s_wid(m428_exchange* ex, int32_t v) { M428_WRITE(ex, S_Wid(v)); }
m428_status M428_CALL m428_s_mjs(m428_exchange* ex, int32_t mjs, double mw, double mh, double md,
                                 int32_t col, int32_t mode) {
  // Has the same check as m428_a_mjs but cannot share its body: this one writes a record and must
  // then ask Stored.
  return OnHandle(ex, __func__, [&](Drawing& d) -> m428_status {
    if (!Finite(mw, mh, md)) {
      return d.Fail(M428_E_ARGUMENT,
                    "a text size (mw, mh, md) that is not a finite number; "
                    "nothing was written");
    }
    d.jg().S_Mjs(mjs, mw, mh, md, col, mode);
    return Stored(d.jg());
  });
}
m428_status M428_CALL m428_s_mbs(m428_exchange* ex, int32_t v) { M428_WRITE(ex, S_Mbs(v)); }
m428_status M428_CALL m428_s_font(m428_exchange* ex, const char* font, size_t len) {
  // The name is converted first, so a refused one writes nothing to the answer.
  M428_WRITE_TEXT(ex, "font", font, len, d.jg().S_Font(t));
}
m428_status M428_CALL m428_s_pcol(m428_exchange* ex, int32_t c, int32_t m) {
  M428_WRITE(ex, S_PCol(c, m));
}
m428_status M428_CALL m428_s_scol(m428_exchange* ex, int32_t c) { M428_WRITE(ex, S_SCol(c)); }
m428_status M428_CALL m428_s_scol_rgb(m428_exchange* ex, int32_t r, int32_t g, int32_t b) {
  M428_WRITE(ex, S_SColRGB(r, g, b));
}
m428_status M428_CALL m428_s_attr(m428_exchange* ex, int32_t v) { M428_WRITE(ex, S_Attr(v)); }

m428_status M428_CALL m428_s_line(m428_exchange* ex, double x1, double y1, double x2, double y2) {
  // Takes no attributes, unlike m428_add_line: attributes are written as records of their own,
  // with m428_s_lay, m428_s_col and the like.
  M428_WRITE(ex, S_Line(x1, y1, x2, y2));
}
// This function and the four pline functions after it each pass on a single library call. No state
// about the sequence is kept at this level, so the order is a matter between the caller and the
// container.
m428_status M428_CALL m428_s_pline_start(m428_exchange* ex) { M428_WRITE(ex, S_PLineStart()); }
m428_status M428_CALL m428_s_pline_end(m428_exchange* ex) { M428_WRITE(ex, S_PLineEnd()); }
m428_status M428_CALL m428_s_pline(m428_exchange* ex) { M428_WRITE(ex, S_PLine()); }
m428_status M428_CALL m428_s_pline_reset(m428_exchange* ex) { M428_WRITE(ex, S_PLineReset()); }
m428_status M428_CALL m428_s_pline_set(m428_exchange* ex, double x1, double y1, double x2,
                                       double y2) {
  M428_WRITE(ex, S_PLineSet(x1, y1, x2, y2));
}
m428_status M428_CALL m428_s_point(m428_exchange* ex, double x, double y) {
  M428_WRITE(ex, S_Ten(x, y));
}
m428_status M428_CALL m428_s_mark(m428_exchange* ex, double x, double y, double bai, double ang,
                                  int32_t cod) {
  M428_WRITE(ex, S_Mark(x, y, bai, ang, cod));
}
m428_status M428_CALL m428_s_circle(m428_exchange* ex, double x, double y, double r) {
  M428_WRITE(ex, S_Circle(x, y, r));
}
m428_status M428_CALL m428_s_arc(m428_exchange* ex, double x, double y, double r, double sa,
                                 double ea, double he, double ka) {
  M428_WRITE(ex, S_Arc(x, y, r, sa, ea, he, ka));
}
m428_status M428_CALL m428_s_text(m428_exchange* ex, int32_t no, double x1, double y1, double x2,
                                  double y2, const char* text, size_t len) {
  // By the time S_Text runs, t is known to be free of NUL, CR and LF, so the text cannot end its
  // own record early.
  M428_WRITE_TEXT(ex, "text", text, len, d.jg().S_Text(no, x1, y1, x2, y2, t));
}
m428_status M428_CALL m428_s_dim(m428_exchange* ex, double lx1, double ly1, double lx2, double ly2,
                                 double tx1, double ty1, double tx2, double ty2, const char* text,
                                 size_t len) {
  // The coordinates keep the order of m428_add_dim: the l group, the t group, then the text.
  M428_WRITE_TEXT(ex, "text", text, len, d.jg().S_Dim(lx1, ly1, lx2, ly2, tx1, ty1, tx2, ty2, t));
}
m428_status M428_CALL m428_s_solid2(m428_exchange* ex, double x1, double y1, double x2, double y2) {
  M428_WRITE(ex, S_Solid2(x1, y1, x2, y2));
}
m428_status M428_CALL m428_s_solid3(m428_exchange* ex, double x1, double y1, double x2, double y2,
                                    double x3, double y3) {
  M428_WRITE(ex, S_Solid3(x1, y1, x2, y2, x3, y3));
}
m428_status M428_CALL m428_s_solid4(m428_exchange* ex, double x1, double y1, double x2, double y2,
                                    double x3, double y3, double x4, double y4) {
  M428_WRITE(ex, S_Solid4(x1, y1, x2, y2, x3, y3, x4, y4));
}
m428_status M428_CALL m428_s_solidc(m428_exchange* ex, double x, double y, double r, double he,
                                    double ka, double sa, double da, int32_t cod) {
  M428_WRITE(ex, S_SolidC(x, y, r, he, ka, sa, da, cod));
}
m428_status M428_CALL m428_s_solide(m428_exchange* ex, double x, double y, double r, double he,
                                    double ka, double sa, double da, int32_t cod) {
  // Calls S_SolidD, matching A_SolidD in the adder.
  M428_WRITE(ex, S_SolidD(x, y, r, he, ka, sa, da, cod));
}
m428_status M428_CALL m428_s_solido(m428_exchange* ex, double x, double y, double r, double he,
                                    double ka, double sa, double da, double ri) {
  // Ends with the double ri, as the adder for the same kind does, and not with an integer code.
  M428_WRITE(ex, S_SolidO(x, y, r, he, ka, sa, da, ri));
}
m428_status M428_CALL m428_s_solidg(m428_exchange* ex, double x, double y, double r, double he,
                                    double ka, double sa, double da, double ri) {
  M428_WRITE(ex, S_SolidG(x, y, r, he, ka, sa, da, ri));
}
#undef M428_WRITE
#undef M428_WRITE_TEXT

// --- the replays -------------------------------------------------------------------------

m428_status M428_CALL m428_replay_options_init(m428_replay_options* opts, uint32_t size) {
  // The size is a parameter because opts is not initialised yet and its own size field cannot be
  // read. A caller built with another layout is turned away before the assignment could write past
  // its struct.
  if (!opts || size != sizeof *opts) return M428_E_ARGUMENT;
  *opts = m428_replay_options M428_REPLAY_OPTIONS_INIT;
  return M428_OK;
}

namespace {

m428_status ReplayWith(m428_exchange* ex, const char* fn, const m428_replay_options* opts,
                       bool curvesLast) {
  // Both replays share this frame and differ in curvesLast alone.
  return OnHandle(ex, fn, [&](Drawing& d) -> m428_status {
    ReplayOverrides o;
    // The options are checked before the replay starts, so a refusal leaves the answer with the
    // records it had.
    if (!ToOverrides(opts, o)) {
      return d.Fail(M428_E_ARGUMENT,
                    "opts->size is not sizeof(m428_replay_options); nothing "
                    "was written");
    }
    d.session.Replay(o, curvesLast);
    // Asked once, after the whole replay: a record that could not be stored shows up here in the
    // status, not at the entity it belonged to.
    return Stored(d.jg());
  });
}

}  // namespace

m428_status M428_CALL m428_s_ent_all(m428_exchange* ex, const m428_replay_options* opts) {
  // Passes false for curvesLast; the ...allp form below passes true and is otherwise identical.
  return ReplayWith(ex, __func__, opts, false);
}

m428_status M428_CALL m428_s_ent_allp(m428_exchange* ex, const m428_replay_options* opts) {
  return ReplayWith(ex, __func__, opts, true);
}

m428_status M428_CALL m428_get_replay_counts(const m428_exchange* ex, m428_replay_counts* out) {
  return OnHandle(ex, __func__, [&](Drawing& d) -> m428_status {
    if (!SizeOk(out)) {
      return d.Fail(M428_E_ARGUMENT, "out is NULL or out->size is not sizeof(m428_replay_counts)");
    }
    // Reads the counters the container keeps. The struct below is filled by position, so its order
    // must follow m428_replay_counts; the members after size would swap without a compile error.
    const TJwwReplayCounts& r = d.jg().Replayed;
    *out = m428_replay_counts{sizeof *out, r.written,   r.degenerate, r.notFinite,
                              r.badCode,   r.blankText, r.blocks,     r.notHeld};
    return M428_OK;
  });
}

int32_t M428_CALL m428_answer_lines(const m428_exchange* ex) {
  const Lease d = Borrow(ex);
  // -1 marks a dead handle, since 0 is a real answer for an empty buffer. No reason is recorded.
  if (!d) return -1;
  const TJGdata& jg = d->jg();
  // The sign is tested before the cast, as a negative t_MemN would become a huge size_t. The
  // smaller of counter and buffer wins: a t_MemN of 12 over 10 stored lines gives 10.
  return jg.t_MemN <= 0 ? 0
                        : static_cast<int32_t>(
                              std::min<size_t>(static_cast<size_t>(jg.t_MemN), jg.t_Mem.size()));
}

m428_status M428_CALL m428_answer_bytes(const m428_exchange* ex, char* buf, size_t cap,
                                        size_t* needed) {
  return OnHandle(ex, __func__, [&](Drawing& d) -> m428_status {
    // Once a record has been lost the answer is incomplete, so no bytes are handed out at all.
    if (d.jg().t_MemLost) return M428_E_NO_MEMORY;
    // Built anew on each call. A caller that first asks for the size and then for the bytes must
    // not change the answer in between, or the size may no longer fit.
    const std::string bytes = d.jg().AnswerBytes();
    // An answer is never empty ("hq" at least): no bytes means no memory.
    if (bytes.empty()) return M428_E_NO_MEMORY;
    // Set before the size test, so a call with buf NULL and cap 0 can be used to ask for the
    // length.
    if (needed) *needed = bytes.size();
    if (bytes.size() > cap || !buf) return M428_E_SMALL;
    // Copies exactly needed bytes with no terminator; the caller must go by the length.
    std::memcpy(buf, bytes.data(), bytes.size());
    return M428_OK;
  });
}

m428_status M428_CALL m428_answer_warnings(const m428_exchange* ex, uint32_t* warnings) {
  return OnHandle(ex, __func__, [&](Drawing& d) -> m428_status {
    // The warnings here are those of the answer as it stands, from Warnings(). The ones a save
    // puts in its result come from LastWarnings() instead.
    if (!warnings) return d.Fail(M428_E_ARGUMENT, "warnings is NULL");
    *warnings = d.session.Warnings();
    return M428_OK;
  });
}
