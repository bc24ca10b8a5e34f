// Fuzz target of the C interface: the input's bytes are a sequence of calls
// of m428_exchange.h with arbitrary arguments (extreme counts and positions,
// lengths that do not match their texts, NULL where the header allows it,
// texts that are not UTF-8, results and options of wrong sizes, saves and
// opens in a scratch folder). After every call the handle must still answer
// consistently: every kind's count against its bulk reader, the index
// against the counts, the answer's lines against its bytes. Anything else
// aborts, besides what the sanitizers find.
//
// It uses the public header alone, as a tool author's program does: the
// same file is the libFuzzer target (fuzz/run capi) and, with a small main,
// the replay of its seeds in the tests (tests/capi).
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "m428_exchange.h"

namespace {

[[noreturn]] void Fail(const char* what, long long a = 0, long long b = 0) {
  std::fprintf(stderr, "fuzz_capi: %s (%lld, %lld)\n", what, a, b);
  std::abort();
}

// The input, read as arguments: each reader takes what it needs and gives
// zeros once the input is used up.
class Input {
 public:
  Input(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool more() const { return i_ < n_; }
  uint8_t U8() { return i_ < n_ ? p_[i_++] : 0; }
  uint32_t U32() {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = v << 8 | U8();
    return v;
  }
  // Small values most of the time, the extremes and raw values sometimes.
  int32_t I32() {
    const uint8_t c = U8();
    if (c < 160) return static_cast<int32_t>(c % 40) - 4;
    if (c < 200) {
      static const int32_t kEdges[] = {INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN + 1,
                                       999,       1000,      1001,          65535,
                                       -1,        0xFFFFFF,  0x1000000,     30001};
      return kEdges[c % (sizeof kEdges / sizeof kEdges[0])];
    }
    return static_cast<int32_t>(U32());
  }
  double F64() {
    const uint8_t c = U8();
    if (c < 120) return static_cast<double>(static_cast<int>(c) - 20) * 1.5;
    if (c < 200) {
      static const double kEdges[] = {0.0,  -0.0,  1e-10, -1e-10, 5e-27, 1e308, -1e308,
                                      1e-300, std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::quiet_NaN(), 3.14159};
      return kEdges[c % (sizeof kEdges / sizeof kEdges[0])];
    }
    uint64_t bits = static_cast<uint64_t>(U32()) << 32 | U32();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  // Raw bytes for a text: ASCII records, UTF-8, bytes that are not UTF-8.
  std::string Bytes(size_t most) {
    const size_t n = std::min<size_t>(U8() % (most + 1), n_ - i_);
    std::string s(reinterpret_cast<const char*>(p_ + i_), n);
    i_ += n;
    return s;
  }
  void Fill(void* dst, size_t n) {
    auto* d = static_cast<uint8_t*>(dst);
    for (size_t k = 0; k < n; ++k) d[k] = U8();
  }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t i_ = 0;
};

// A text handed in: with its length, shorter or NUL-terminated, or NULL.
struct TextArg {
  std::string bytes;
  const char* p;
  size_t len;
};
TextArg Text(Input& in) {
  TextArg t{in.Bytes(48), nullptr, 0};
  switch (in.U8() % 5) {
    case 0: t.p = t.bytes.c_str(); t.len = M428_NUL_TERMINATED; break;
    case 1: t.p = t.bytes.c_str(); t.len = t.bytes.size() / 2; break;  // shorter than it is
    case 2: t.p = nullptr; t.len = in.U8() % 2 ? 0 : M428_NUL_TERMINATED; break;
    default: t.p = t.bytes.data(); t.len = t.bytes.size(); break;
  }
  return t;
}

// The scratch folder of this process, emptied after every input.
const std::string& Scratch() {
  static const std::string dir = [] {
    std::string tmpl = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                       "/m428-fuzz-capi.XXXXXX";
    if (!mkdtemp(tmpl.data())) Fail("cannot make a scratch folder", errno);
    std::atexit([] { rmdir(Scratch().c_str()); });
    return tmpl;
  }();
  return dir;
}

// A file name in the scratch folder: one of a few, or a name of raw bytes
// (never a separator, NUL, "." or ".."; possibly not UTF-8).
std::string ScratchName(Input& in, std::vector<std::string>& made) {
  std::string name;
  if (in.U8() % 3 == 0) {
    name = in.Bytes(6);
    for (char& c : name) {
      if (c == '/' || c == '\0') c = '_';
    }
    if (name.empty() || name == "." || name == "..") name = "x";
  } else {
    name = "f" + std::to_string(in.U8() % 4) + ".txt";
  }
  const std::string path = Scratch() + "/" + name;
  made.push_back(path);
  return path;
}

// --- consistency ------------------------------------------------------------

// Reads count elements of kind from first into a buffer of exactly count
// elements (none when the library must refuse the range).
template <class T, class F>
m428_status ReadInto(std::vector<T>& buf, int32_t held, int32_t first, int32_t count, F read) {
  const bool fits = first >= 0 && count >= 0 && first <= held && count <= held - first;
  buf.assign(fits ? static_cast<size_t>(count) : 0, T{});
  const m428_status s = read(first, count, buf.empty() ? nullptr : buf.data());
  if (!fits && s != M428_E_RANGE) Fail("a range outside what is held was not refused", first, count);
  if (fits && s != M428_OK) Fail("a held range was refused", first, count);
  return s;
}

// Calls f(T{}, read) with the bulk reader of kind and its record type T;
// false for a kind without one.
template <class F>
bool WithReader(const m428_exchange* ex, int32_t kind, F&& f) {
#define M428_READER(K, T, call)                                          \
  case K:                                                                \
    f(T{}, [&](int32_t first, int32_t count, T* out) { return call; }); \
    return true;
  switch (kind) {
    M428_READER(M428_KIND_LINE, m428_line, m428_read_lines(ex, first, count, out))
    M428_READER(M428_KIND_CIRCLE, m428_circle, m428_read_circles(ex, first, count, out))
    M428_READER(M428_KIND_ARC, m428_arc, m428_read_arcs(ex, first, count, out))
    M428_READER(M428_KIND_TEXT, m428_text, m428_read_texts(ex, first, count, out))
    M428_READER(M428_KIND_POINT, m428_point, m428_read_points(ex, first, count, out))
    M428_READER(M428_KIND_MARK, m428_mark, m428_read_marks(ex, first, count, out))
    M428_READER(M428_KIND_DIM, m428_dim, m428_read_dims(ex, first, count, out))
    M428_READER(M428_KIND_BLOCK, m428_block, m428_read_blocks(ex, first, count, out))
    M428_READER(M428_KIND_SOLID2, m428_solid2, m428_read_solid2s(ex, first, count, out))
    M428_READER(M428_KIND_SOLID3, m428_solid3, m428_read_solid3s(ex, first, count, out))
    M428_READER(M428_KIND_SOLID4, m428_solid4, m428_read_solid4s(ex, first, count, out))
    M428_READER(M428_KIND_SOLIDC, m428_solid_arc, m428_read_solid_arcs(ex, kind, first, count, out))
    M428_READER(M428_KIND_SOLIDE, m428_solid_arc, m428_read_solid_arcs(ex, kind, first, count, out))
    M428_READER(M428_KIND_SOLIDO, m428_solid_ring, m428_read_solid_rings(ex, kind, first, count, out))
    M428_READER(M428_KIND_SOLIDG, m428_solid_ring, m428_read_solid_rings(ex, kind, first, count, out))
    default: return false;
  }
#undef M428_READER
}

// A read of kind over any range: refused exactly when it lies outside.
void ReadAny(const m428_exchange* ex, int32_t kind, int32_t first, int32_t count) {
  const int32_t held = m428_count(ex, kind);
  const bool known = WithReader(ex, kind, [&](auto tag, auto read) {
    std::vector<decltype(tag)> buf;
    ReadInto(buf, held, first, count, read);
  });
  if (!known && (held != -1 && kind != M428_KIND_REMOVED)) Fail("a kind without a reader", kind);
  if (!known && m428_read_solid_arcs(ex, kind, 0, 0, nullptr) != M428_E_ARGUMENT)
    Fail("an arc-solid read of another kind was not refused", kind);
}

void CheckConsistent(const m428_exchange* ex) {
  m428_counts counts = M428_COUNTS_INIT;
  if (m428_get_counts(ex, &counts) != M428_OK) Fail("m428_get_counts failed");
  for (int32_t k = 0; k < 16; ++k) {
    if (counts.n[k] != m428_count(ex, k) || counts.n[k] < 0) Fail("counts disagree", k);
  }
  const int32_t* n = counts.n;
  for (int32_t k = 1; k < 16; ++k) {
    ReadAny(ex, k, 0, n[k]);
    ReadAny(ex, k, 0, n[k] + 1);
    ReadAny(ex, k, n[k], 0);
  }

  std::vector<m428_ent_no> index;
  ReadInto(index, n[0], 0, n[0], [&](int32_t f, int32_t c, m428_ent_no* o) {
    return m428_read_index(ex, f, c, o);
  });
  for (const m428_ent_no& e : index) {
    if (e.kind < 0 || e.kind > 15) Fail("an index entry of no kind", e.kind);
    if (e.kind != M428_KIND_REMOVED && (e.no < 0 || e.no >= n[e.kind]))
      Fail("an index entry past its kind's count", e.kind, e.no);
  }

  // The answer's lines against its bytes: each line ends in CR LF, and no
  // CR or LF stands anywhere else (an empty answer is "hq").
  size_t need = 0;
  const m428_status s = m428_answer_bytes(ex, nullptr, 0, &need);
  if (s == M428_E_NO_MEMORY) return;  // a record was lost: every save refuses
  if (s != M428_E_SMALL || need == 0) Fail("m428_answer_bytes did not give a size", s);
  std::string bytes(need, '\0');
  if (m428_answer_bytes(ex, bytes.data(), need, nullptr) != M428_OK) Fail("answer bytes");
  size_t crlf = 0, lone = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      ++crlf;
      ++i;
    } else if (bytes[i] == '\r' || bytes[i] == '\n') {
      ++lone;
    }
  }
  const int32_t lines = m428_answer_lines(ex);
  if (lone != 0 || crlf != static_cast<size_t>(lines > 0 ? lines : 1) ||
      bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0)
    Fail("the answer's bytes do not hold its lines", lines, static_cast<long long>(crlf));
}

void CheckStatus(m428_status s) {
  if (s > 0 || s < -9 || s == -8) Fail("a status the header does not name", s);
}

// --- the calls ----------------------------------------------------------------

m428_attr Attr(Input& in) {
  m428_attr a;
  in.Fill(&a, sizeof a);
  return a;
}

// Replay options: NULL, keep everything, any values of the right size, or
// any bytes at all (a size the library must refuse, mostly). o holds them.
const m428_replay_options* Options(Input& in, m428_replay_options& o) {
  o = m428_replay_options M428_REPLAY_OPTIONS_INIT;
  switch (in.U8() % 4) {
    case 0: return nullptr;
    case 1: return &o;
    case 2:
      in.Fill(&o, sizeof o);
      if (in.U8() % 2) o.size = sizeof o;
      return &o;
    default:
      o.lgrp = in.I32();
      o.lay = in.I32();
      o.col = in.I32();
      o.ltp = in.I32();
      o.wid = in.I32();
      o.text_col = in.I32();
      o.cc = in.I32();
      o.solid_rgb = in.I32();
      return &o;
  }
}

// Reads a range of a kind, changes its bytes as the input says and writes
// it back: any bit pattern is a value a caller may write.
template <class T, class R, class W>
m428_status ReadChangeWrite(Input& in, int32_t held, R read, W write) {
  const int32_t first = in.I32(), count = in.I32();
  std::vector<T> buf;
  ReadInto(buf, held, first, count, read);
  for (T& e : buf) {
    if (in.U8() % 2) in.Fill(&e, sizeof e);
  }
  return write(first, count, buf.empty() ? nullptr : buf.data());
}

m428_status CallOne(m428_exchange* ex, Input& in, std::vector<std::string>& made) {
  const uint8_t op = in.U8();
  const m428_attr at = Attr(in);
  const m428_attr* a = in.U8() % 2 ? &at : nullptr;
  switch (op % 26) {
    case 0: {
      const TextArg t = Text(in);
      return m428_parse_line(ex, t.p, t.len);
    }
    case 1: return m428_add_line(ex, a, in.F64(), in.F64(), in.F64(), in.F64());
    case 2: return m428_add_circle(ex, a, in.F64(), in.F64(), in.F64());
    case 3: {
      const int32_t no = in.I32();
      const double x1 = in.F64(), y1 = in.F64(), x2 = in.F64(), y2 = in.F64();
      const TextArg t = Text(in);
      return m428_add_text(ex, a, no, x1, y1, x2, y2, t.p, t.len);
    }
    case 4: {
      double v[8];
      for (double& d : v) d = in.F64();
      return m428_add_solid4(ex, a, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    }
    case 5: {
      double v[7];
      for (double& d : v) d = in.F64();
      switch (in.U8() % 4) {
        case 0: return m428_add_solidc(ex, a, v[0], v[1], v[2], v[3], v[4], v[5], v[6], in.I32());
        case 1: return m428_add_solide(ex, a, v[0], v[1], v[2], v[3], v[4], v[5], v[6], in.I32());
        case 2: return m428_add_solido(ex, a, v[0], v[1], v[2], v[3], v[4], v[5], v[6], in.F64());
        default: return m428_add_solidg(ex, a, v[0], v[1], v[2], v[3], v[4], v[5], v[6], in.F64());
      }
    }
    case 6: {
      double v[8];
      for (double& d : v) d = in.F64();
      const TextArg t = Text(in);
      return m428_add_dim(ex, a, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], t.p, t.len);
    }
    case 7: {
      const double x = in.F64(), y = in.F64();
      switch (in.U8() % 4) {
        case 0: return m428_add_point(ex, a, x, y);
        case 1: return m428_add_mark(ex, a, x, y, in.F64(), in.F64(), in.I32());
        case 2: return m428_add_arc(ex, a, x, y, in.F64(), in.F64(), in.F64(), in.F64(), in.F64());
        default: return m428_add_solid3(ex, a, x, y, in.F64(), in.F64(), in.F64(), in.F64());
      }
    }
    case 8: {
      const int32_t v = in.I32(), m = in.I32();
      switch (in.U8() % 10) {
        case 0: return m428_a_lgrp(ex, v);
        case 1: return m428_a_lay(ex, v);
        case 2: return m428_a_col(ex, v, m);
        case 3: return m428_a_ltp(ex, v, m);
        case 4: return m428_a_wid(ex, v);
        case 5: return m428_a_mjs(ex, v, in.F64(), in.F64(), in.F64(), m, in.I32());
        case 6: return m428_a_mbs(ex, v);
        case 7: return m428_a_pcol(ex, v, m);
        case 8: return m428_a_scol_rgb(ex, v, m, in.I32());
        default: return m428_a_attr(ex, v);
      }
    }
    case 9: {
      const TextArg t = Text(in);
      switch (in.U8() % 4) {
        case 0: return m428_a_font(ex, t.p, t.len);
        case 1: return m428_s_font(ex, t.p, t.len);
        case 2: return m428_s_comment(ex, t.p, t.len);
        default: return m428_send_mem(ex, t.p, t.len);
      }
    }
    case 10: {
      double v[8];
      for (double& d : v) d = in.F64();
      const int32_t i = in.I32();
      switch (in.U8() % 12) {
        case 0: return m428_s_line(ex, v[0], v[1], v[2], v[3]);
        case 1: return m428_s_circle(ex, v[0], v[1], v[2]);
        case 2: return m428_s_arc(ex, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
        case 3: return m428_s_solid4(ex, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
        case 4: return m428_s_solidc(ex, v[0], v[1], v[2], v[3], v[4], v[5], v[6], i);
        case 5: return m428_s_solide(ex, v[0], v[1], v[2], v[3], v[4], v[5], v[6], i);
        case 6: return m428_s_solido(ex, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
        case 7: return m428_s_mark(ex, v[0], v[1], v[2], v[3], i);
        case 8: return m428_s_pline_set(ex, v[0], v[1], v[2], v[3]);
        case 9: return m428_s_pline(ex);
        case 10: return m428_s_col(ex, i, in.I32());
        default: return m428_s_mjs(ex, i, v[0], v[1], v[2], in.I32(), in.I32());
      }
    }
    case 11: {
      double v[8];
      for (double& d : v) d = in.F64();
      const TextArg t = Text(in);
      return in.U8() % 2 ? m428_s_text(ex, in.I32(), v[0], v[1], v[2], v[3], t.p, t.len)
                         : m428_s_dim(ex, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], t.p,
                                      t.len);
    }
    case 12: {  // a bulk read of any kind, any range
      const int32_t kind = in.U8() % 2 ? static_cast<int32_t>(in.U8() % 17) : in.I32();
      const int32_t first = in.I32(), count = in.I32();
      ReadAny(ex, kind, first, count);
      return M428_OK;
    }
    case 13: {
      const int32_t* n = nullptr;
      m428_counts counts = M428_COUNTS_INIT;
      m428_get_counts(ex, &counts);
      n = counts.n;
      switch (in.U8() % 5) {
        case 0:
          return ReadChangeWrite<m428_line>(
              in, n[M428_KIND_LINE],
              [&](int32_t f, int32_t c, m428_line* o) { return m428_read_lines(ex, f, c, o); },
              [&](int32_t f, int32_t c, m428_line* o) { return m428_write_lines(ex, f, c, o); });
        case 1:
          return ReadChangeWrite<m428_text>(
              in, n[M428_KIND_TEXT],
              [&](int32_t f, int32_t c, m428_text* o) { return m428_read_texts(ex, f, c, o); },
              [&](int32_t f, int32_t c, m428_text* o) { return m428_write_texts(ex, f, c, o); });
        case 2:
          return ReadChangeWrite<m428_dim>(
              in, n[M428_KIND_DIM],
              [&](int32_t f, int32_t c, m428_dim* o) { return m428_read_dims(ex, f, c, o); },
              [&](int32_t f, int32_t c, m428_dim* o) { return m428_write_dims(ex, f, c, o); });
        case 3: {
          const int32_t kind = in.U8() % 2 ? M428_KIND_SOLIDC : M428_KIND_SOLIDE;
          return ReadChangeWrite<m428_solid_arc>(
              in, n[kind],
              [&](int32_t f, int32_t c, m428_solid_arc* o) {
                return m428_read_solid_arcs(ex, kind, f, c, o);
              },
              [&](int32_t f, int32_t c, m428_solid_arc* o) {
                return m428_write_solid_arcs(ex, kind, f, c, o);
              });
        }
        default:
          return ReadChangeWrite<m428_solid2>(
              in, n[M428_KIND_SOLID2],
              [&](int32_t f, int32_t c, m428_solid2* o) { return m428_read_solid2s(ex, f, c, o); },
              [&](int32_t f, int32_t c, m428_solid2* o) {
                return m428_write_solid2s(ex, f, c, o);
              });
      }
    }
    case 14: {  // strings: read with any pool, write with any pool and offsets
      const int32_t kind = in.U8() % 2 ? M428_KIND_TEXT : (in.U8() % 2 ? M428_KIND_DIM : in.I32());
      const int32_t field = in.U8() % 3 == 0 ? in.I32() : in.U8() % 2;
      const int32_t first = in.I32(), count = in.I32();
      const int32_t held = m428_count(ex, kind);
      const bool fits = held >= 0 && first >= 0 && count >= 0 && first <= held &&
                        count <= held - first;
      std::vector<size_t> offs(fits ? static_cast<size_t>(count) + 1 : 1);
      switch (in.U8() % 3) {
        case 0: {
          std::string pool(in.U8(), '\0');
          size_t need = 0;
          return m428_read_strings(ex, kind, field, first, count, pool.data(), pool.size(),
                                   offs.data(), &need);
        }
        case 1: {
          std::vector<uint16_t> pool(in.U8());
          size_t need = 0;
          return m428_read_strings16(ex, kind, field, first, count,
                                     pool.empty() ? nullptr : pool.data(), pool.size(),
                                     offs.data(), in.U8() % 2 ? &need : nullptr);
        }
        default: break;
      }
      const std::string pool = in.Bytes(64);
      for (size_t& o : offs) o = in.U8() % 2 ? in.U8() : static_cast<size_t>(in.U32());
      return m428_write_strings(ex, kind, field, first, count, pool.data(), pool.size(),
                                offs.data());
    }
    case 15: {  // appending, with counts that the library must refuse too
      std::vector<m428_line> lines(in.U8() % 4);
      for (m428_line& l : lines) in.Fill(&l, sizeof l);
      const int32_t extremes[] = {static_cast<int32_t>(lines.size()), INT32_MAX, -1, INT32_MIN};
      const int32_t count = extremes[in.U8() % 4];
      if (in.U8() % 2) {
        std::vector<m428_solid2> s(lines.size());
        for (m428_solid2& e : s) in.Fill(&e, sizeof e);
        return m428_append_solid2s(ex, s.empty() ? nullptr : s.data(), count);
      }
      return m428_append_lines(ex, lines.empty() ? nullptr : lines.data(), count);
    }
    case 16: return m428_remove_kind(ex, in.I32());
    case 17: {
      m428_replay_options o;
      const m428_replay_options* p = Options(in, o);
      return in.U8() % 2 ? m428_s_ent_all(ex, p) : m428_s_ent_allp(ex, p);
    }
    case 18:
      switch (in.U8() % 4) {
        case 0: return m428_s_init(ex);
        case 1: return m428_stop(ex);
        case 2: return m428_s_area(ex);
        default: return m428_lines_to_solids(ex);
      }
    case 19: {
      const size_t cap = in.U8() % 3 == 0 ? 0 : in.U8();
      std::string buf(cap, '\0');
      size_t len = 0;
      return m428_get_text(ex, in.I32(), in.I32(), cap ? buf.data() : nullptr, cap,
                           in.U8() % 2 ? &len : nullptr);
    }
    case 20: {
      const int32_t first = in.I32(), count = in.I32();
      std::vector<m428_ipoint> ip;
      ReadInto(ip, 99, first, count, [&](int32_t f, int32_t c, m428_ipoint* o) {
        return m428_read_ipoints(ex, f, c, o);
      });
      return M428_OK;
    }
    case 21: {
      m428_header h = M428_HEADER_INIT;
      m428_current c = M428_CURRENT_INIT;
      m428_replay_counts r = M428_REPLAY_COUNTS_INIT;
      if (in.U8() % 4 == 0) h.size = c.size = r.size = in.U32();
      const m428_status s1 = m428_get_header(ex, &h), s2 = m428_get_current(ex, &c),
                        s3 = m428_get_replay_counts(ex, &r);
      if ((s1 == M428_OK) != (h.size == sizeof h) || (s2 == M428_OK) != (c.size == sizeof c) ||
          (s3 == M428_OK) != (r.size == sizeof r))
        Fail("a struct's size was not checked");
      return s1;
    }
    case 22: {  // saving into the scratch folder, any name, any result
      m428_save_result sr = M428_SAVE_RESULT_INIT;
      if (in.U8() % 8 == 0) sr.size = in.U32();
      const std::string path = ScratchName(in, made);
      const char* p = in.U8() % 16 == 0 ? nullptr : path.c_str();
      m428_save_result* r = in.U8() % 4 == 0 ? nullptr : &sr;
      m428_status s;
      switch (in.U8() % 3) {
        case 0: s = m428_save(ex, p, M428_NUL_TERMINATED, r); break;
        case 1: {
          m428_replay_options o;
          s = m428_s_ent_all_save(ex, p, M428_NUL_TERMINATED, Options(in, o), r);
          break;
        }
        default: s = m428_save_lines_to_solids(ex, p, M428_NUL_TERMINATED, r); break;
      }
      if (r && sr.size == sizeof sr && (s == M428_OK) != (sr.status == M428_SAVE_OK))
        Fail("a save's result disagrees with its status", s, sr.status);
      return s;
    }
    case 23: {  // opening: a file saved before, or the input's own bytes
      m428_load_result lr = M428_LOAD_RESULT_INIT;
      std::string path = ScratchName(in, made);
      if (in.U8() % 2) {
        const std::string bytes = in.Bytes(255);
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
          std::fwrite(bytes.data(), 1, bytes.size(), f);
          std::fclose(f);
        }
      }
      const m428_status s = m428_open(ex, in.U8() % 16 == 0 ? nullptr : path.c_str(),
                                      M428_NUL_TERMINATED, &lr);
      if ((s == M428_OK) != (lr.status == M428_LOAD_OK))
        Fail("a load's result disagrees with its status", s, lr.status);
      return s;
    }
    case 24: return in.U8() % 2 ? m428_clear(ex) : m428_set_refuse_replacement(ex, in.I32());
    default: {
      const size_t cap = in.U8() % 2 ? in.U8() : 100000;
      std::string buf(cap, '\0');
      size_t need = 0;
      return m428_answer_bytes(ex, cap ? buf.data() : nullptr, cap, &need);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  m428_exchange* ex = m428_create();
  if (!ex) return 0;
  std::vector<std::string> made;
  for (int calls = 0; in.more() && calls < 200; ++calls) {
    CheckStatus(CallOne(ex, in, made));
    CheckConsistent(ex);
  }
  m428_destroy(ex);
  for (const std::string& path : made) std::remove(path.c_str());
  return 0;
}
