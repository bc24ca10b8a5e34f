// Fuzz target of the C interface: the input's bytes are a sequence of calls
// of m428_exchange.h with arbitrary arguments (extreme counts and positions,
// lengths that do not match their texts, NULL where the header allows it,
// texts that are not UTF-8 or hold line ends, record sizes, results and
// options of wrong sizes, handles destroyed or made up, saves and opens in
// a scratch folder). After every call the handle must still answer
// consistently: every kind's count against its bulk reader, the index
// against the counts, the answer's lines against its bytes; a handle that
// is not live must give M428_E_HANDLE and change nothing. Anything else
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
// elements (none when the library must refuse the range). read(first,
// count, out, item_size).
template <class T, class F>
m428_status ReadInto(std::vector<T>& buf, int32_t held, int32_t first, int32_t count, F read) {
  const bool fits = first >= 0 && count >= 0 && first <= held && count <= held - first;
  buf.assign(fits ? static_cast<size_t>(count) : 0, T{});
  const m428_status s = read(first, count, buf.empty() ? nullptr : buf.data(), sizeof(T));
  if (!fits && s != M428_E_RANGE)
    Fail("a range outside what is held was not refused", first, count);
  if (fits && s != M428_OK) Fail("a held range was refused", first, count);
  return s;
}

// A record size that is not the library's, as a caller's own declaration
// of a record gets it wrong: a few bytes short or long, or anything.
size_t WrongSize(Input& in, size_t right) {
  size_t n = right;
  switch (in.U8() % 4) {
    case 0: n = right - 4; break;
    case 1: n = right + 4; break;
    case 2: n = 0; break;
    default: n = in.U32(); break;
  }
  return n == right ? right + 8 : n;
}

// A call given a wrong record size: refused, the caller's buffer untouched,
// and the reason names both sizes.
template <class T, class F>
void WrongSizeRefused(m428_exchange* ex, Input& in, F call) {
  const size_t size = WrongSize(in, sizeof(T));
  std::vector<T> buf(2);
  std::memset(buf.data(), 0x5A, buf.size() * sizeof(T));
  const std::vector<T> before = buf;
  if (call(buf.data(), size) != M428_E_ARGUMENT)
    Fail("a wrong record size was not refused", static_cast<long long>(size));
  if (std::memcmp(before.data(), buf.data(), buf.size() * sizeof(T)) != 0)
    Fail("a call with a wrong record size wrote into the buffer");
  char why[512];
  size_t len = 0;
  if (m428_last_error(ex, why, sizeof why, &len) != M428_OK ||
      !std::strstr(why, std::to_string(sizeof(T)).c_str()) ||
      !std::strstr(why, std::to_string(size).c_str()))
    Fail("the reason of a wrong record size names neither size", static_cast<long long>(size));
}

// Calls f(T{}, read) with the bulk reader of kind and its record type T;
// false for a kind without one.
template <class F>
bool WithReader(const m428_exchange* ex, int32_t kind, F&& f) {
#define M428_READER(K, T, call)                                                      \
  case K:                                                                            \
    f(T{}, [&](int32_t first, int32_t count, T* out, size_t size) { return call; }); \
    return true;
  switch (kind) {
    M428_READER(M428_KIND_LINE, m428_line, m428_read_lines(ex, first, count, out, size))
    M428_READER(M428_KIND_CIRCLE, m428_circle, m428_read_circles(ex, first, count, out, size))
    M428_READER(M428_KIND_ARC, m428_arc, m428_read_arcs(ex, first, count, out, size))
    M428_READER(M428_KIND_TEXT, m428_text, m428_read_texts(ex, first, count, out, size))
    M428_READER(M428_KIND_POINT, m428_point, m428_read_points(ex, first, count, out, size))
    M428_READER(M428_KIND_MARK, m428_mark, m428_read_marks(ex, first, count, out, size))
    M428_READER(M428_KIND_DIM, m428_dim, m428_read_dims(ex, first, count, out, size))
    M428_READER(M428_KIND_BLOCK, m428_block, m428_read_blocks(ex, first, count, out, size))
    M428_READER(M428_KIND_SOLID2, m428_solid2, m428_read_solid2s(ex, first, count, out, size))
    M428_READER(M428_KIND_SOLID3, m428_solid3, m428_read_solid3s(ex, first, count, out, size))
    M428_READER(M428_KIND_SOLID4, m428_solid4, m428_read_solid4s(ex, first, count, out, size))
    M428_READER(M428_KIND_SOLIDC, m428_solid_arc,
                m428_read_solid_arcs(ex, kind, first, count, out, size))
    M428_READER(M428_KIND_SOLIDE, m428_solid_arc,
                m428_read_solid_arcs(ex, kind, first, count, out, size))
    M428_READER(M428_KIND_SOLIDO, m428_solid_ring,
                m428_read_solid_rings(ex, kind, first, count, out, size))
    M428_READER(M428_KIND_SOLIDG, m428_solid_ring,
                m428_read_solid_rings(ex, kind, first, count, out, size))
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
  if (!known && m428_read_solid_arcs(ex, kind, 0, 0, nullptr, sizeof(m428_solid_arc)) !=
                    M428_E_ARGUMENT)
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
  ReadInto(index, n[0], 0, n[0], [&](int32_t f, int32_t c, m428_ent_no* o, size_t z) {
    return m428_read_index(ex, f, c, o, z);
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
  if (s > 0 || s < -10 || s == -8) Fail("a status the header does not name", s);
  if (s == M428_E_HANDLE) Fail("a live handle was taken for one that is not");
}

// A handle that is not live (destroyed, or never made): every call on it is
// refused with M428_E_HANDLE, and destroying it again does nothing.
void NotLive(m428_exchange* h, Input& in) {
  m428_line line{};
  m428_save_result sr = M428_SAVE_RESULT_INIT;
  m428_load_result lr = M428_LOAD_RESULT_INIT;
  char buf[16];
  switch (in.U8() % 8) {
    case 0: if (m428_s_init(h) != M428_E_HANDLE) Fail("m428_s_init on a dead handle"); break;
    case 1:
      if (m428_add_circle(h, nullptr, 0, 0, 5) != M428_E_HANDLE) Fail("an add on a dead handle");
      break;
    case 2:
      if (m428_read_lines(h, 0, 0, &line, sizeof line) != M428_E_HANDLE || m428_count(h, 0) != -1)
        Fail("a read on a dead handle");
      break;
    case 3:
      if (m428_save(h, "x", 1, &sr) != M428_E_HANDLE || sr.status != M428_SAVE_NOT_TRIED)
        Fail("a save on a dead handle");
      break;
    case 4:
      if (m428_open(h, "x", 1, &lr) != M428_E_HANDLE || lr.status != M428_LOAD_NOT_TRIED)
        Fail("an open on a dead handle");
      break;
    case 5:
      if (m428_last_error(h, buf, sizeof buf, nullptr) != M428_E_HANDLE)
        Fail("m428_last_error on a dead handle");
      break;
    case 6:
      if (m428_save_answer(h, "x", 1, nullptr, &sr) != M428_E_HANDLE) Fail("a one-call save");
      break;
    default: m428_destroy(h); break;
  }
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
  return write(first, count, buf.empty() ? nullptr : buf.data(), sizeof(T));
}

// The bytes a text argument stands for.
std::string_view Given(const TextArg& t) {
  if (!t.p) return {};
  return t.len == M428_NUL_TERMINATED ? std::string_view(t.p) : std::string_view(t.p, t.len);
}
bool BreaksLine(const TextArg& t) {
  return Given(t).find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos;
}

m428_status CallOne(m428_exchange*& ex, Input& in, std::vector<std::string>& made,
                    std::vector<m428_exchange*>& dead) {
  const uint8_t op = in.U8();
  const m428_attr at = Attr(in);
  const m428_attr* a = in.U8() % 2 ? &at : nullptr;
  switch (op % 32) {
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
    case 9: {  // a text with a line end or NUL is refused, and the answer stays
      TextArg t = Text(in);
      if (in.U8() % 4 == 0 && t.p == t.bytes.data()) {
        t.bytes.insert(t.bytes.size() / 2, 1, "\r\n"[in.U8() % 2]);
        t.p = t.bytes.data();
        t.len = t.bytes.size();
      }
      const int32_t lines = m428_answer_lines(ex);
      m428_status s;
      switch (in.U8() % 4) {
        case 0: s = m428_a_font(ex, t.p, t.len); break;
        case 1: s = m428_s_font(ex, t.p, t.len); break;
        case 2: s = m428_s_comment(ex, t.p, t.len); break;
        default: s = m428_send_mem(ex, t.p, t.len); break;
      }
      if (BreaksLine(t) && (s != M428_E_BAD_TEXT || m428_answer_lines(ex) != lines))
        Fail("a text with a NUL, CR or LF was taken", s);
      return s;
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
              [&](int32_t f, int32_t c, m428_line* o, size_t z) {
                return m428_read_lines(ex, f, c, o, z);
              },
              [&](int32_t f, int32_t c, m428_line* o, size_t z) {
                return m428_write_lines(ex, f, c, o, z);
              });
        case 1:
          return ReadChangeWrite<m428_text>(
              in, n[M428_KIND_TEXT],
              [&](int32_t f, int32_t c, m428_text* o, size_t z) {
                return m428_read_texts(ex, f, c, o, z);
              },
              [&](int32_t f, int32_t c, m428_text* o, size_t z) {
                return m428_write_texts(ex, f, c, o, z);
              });
        case 2:
          return ReadChangeWrite<m428_dim>(
              in, n[M428_KIND_DIM],
              [&](int32_t f, int32_t c, m428_dim* o, size_t z) {
                return m428_read_dims(ex, f, c, o, z);
              },
              [&](int32_t f, int32_t c, m428_dim* o, size_t z) {
                return m428_write_dims(ex, f, c, o, z);
              });
        case 3: {
          const int32_t kind = in.U8() % 2 ? M428_KIND_SOLIDC : M428_KIND_SOLIDE;
          return ReadChangeWrite<m428_solid_arc>(
              in, n[kind],
              [&](int32_t f, int32_t c, m428_solid_arc* o, size_t z) {
                return m428_read_solid_arcs(ex, kind, f, c, o, z);
              },
              [&](int32_t f, int32_t c, m428_solid_arc* o, size_t z) {
                return m428_write_solid_arcs(ex, kind, f, c, o, z);
              });
        }
        default:
          return ReadChangeWrite<m428_solid2>(
              in, n[M428_KIND_SOLID2],
              [&](int32_t f, int32_t c, m428_solid2* o, size_t z) {
                return m428_read_solid2s(ex, f, c, o, z);
              },
              [&](int32_t f, int32_t c, m428_solid2* o, size_t z) {
                return m428_write_solid2s(ex, f, c, o, z);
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
        return m428_append_solid2s(ex, s.empty() ? nullptr : s.data(), count, sizeof(m428_solid2));
      }
      return m428_append_lines(ex, lines.empty() ? nullptr : lines.data(), count,
                               sizeof(m428_line));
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
      ReadInto(ip, 99, first, count, [&](int32_t f, int32_t c, m428_ipoint* o, size_t z) {
        return m428_read_ipoints(ex, f, c, o, z);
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
    case 26: {  // a record size that is not the library's
      switch (in.U8() % 6) {
        case 0:
          WrongSizeRefused<m428_line>(ex, in, [&](m428_line* b, size_t z) {
            return m428_read_lines(ex, 0, 0, b, z);
          });
          break;
        case 1:
          WrongSizeRefused<m428_circle>(ex, in, [&](m428_circle* b, size_t z) {
            return m428_write_circles(ex, 0, 0, b, z);
          });
          break;
        case 2:
          WrongSizeRefused<m428_solid2>(ex, in, [&](m428_solid2* b, size_t z) {
            return m428_append_solid2s(ex, b, 2, z);
          });
          break;
        case 3:
          WrongSizeRefused<m428_ent_no>(ex, in, [&](m428_ent_no* b, size_t z) {
            return m428_read_index(ex, 0, 0, b, z);
          });
          break;
        case 4:
          WrongSizeRefused<m428_ipoint>(ex, in, [&](m428_ipoint* b, size_t z) {
            return m428_read_ipoints(ex, 0, 1, b, z);
          });
          break;
        default:
          WrongSizeRefused<m428_solid_ring>(ex, in, [&](m428_solid_ring* b, size_t z) {
            return m428_read_solid_rings(ex, M428_KIND_SOLIDG, 0, 0, b, z);
          });
          break;
      }
      return M428_E_ARGUMENT;
    }
    case 27: {  // one entity leaves; every other keeps its place
      const int32_t n = m428_count(ex, M428_KIND_REMOVED);
      const int32_t pos = in.U8() % 2 ? (n > 0 ? static_cast<int32_t>(in.U8()) % n : 0) : in.I32();
      const m428_status s = m428_remove_entity(ex, pos);
      if ((s == M428_OK) != (pos >= 0 && pos < n) || m428_count(ex, M428_KIND_REMOVED) != n)
        Fail("m428_remove_entity", pos, n);
      if (s == M428_OK) {
        m428_ent_no e{};
        m428_read_index(ex, pos, 1, &e, sizeof e);
        if (e.kind != M428_KIND_REMOVED) Fail("a removed entry kept its kind", pos);
      }
      return s;
    }
    case 28: {  // the one-call answer: only on an empty answer
      m428_save_result sr = M428_SAVE_RESULT_INIT;
      const std::string path = ScratchName(in, made);
      m428_replay_options o;
      const m428_replay_options* p = Options(in, o);
      const bool empty = m428_answer_lines(ex) == 0;
      const m428_status s = m428_save_answer(ex, path.c_str(), M428_NUL_TERMINATED, p, &sr);
      // (A name that is not UTF-8 is refused first, with its own status.)
      if (!empty && (s == M428_OK || sr.status != M428_SAVE_NOT_TRIED))
        Fail("m428_save_answer started on an answer that held lines", s);
      if (m428_answer_lines(ex) != 0 && empty) Fail("m428_save_answer left lines behind");
      return s;
    }
    case 29: {  // the reason of the last call, the warnings and their names
      char why[64];
      size_t len = 0;
      const m428_status s = m428_last_error(ex, in.U8() % 2 ? why : nullptr,
                                            in.U8() % 2 ? sizeof why : 0, &len);
      if (s != M428_OK && s != M428_E_SMALL) Fail("m428_last_error", s);
      uint32_t w = 0;
      if (m428_answer_warnings(ex, &w) != M428_OK || w >= 32) Fail("m428_answer_warnings", w);
      const uint32_t bits = in.U32();
      const bool one = bits != 0 && (bits & (bits - 1)) == 0 && bits < 32;
      if ((m428_warning_name(bits) != nullptr) != one ||
          (m428_warning_text(bits) != nullptr) != one)
        Fail("a warning's name", bits);
      return s == M428_E_SMALL ? M428_E_SMALL : M428_OK;
    }
    case 30: {  // the handle destroyed and a new one made: the old value is dead for good
      dead.push_back(ex);
      m428_destroy(ex);
      if (in.U8() % 2) m428_destroy(dead.back());  // a second destroy does nothing
      ex = m428_create();
      if (!ex) Fail("m428_create after a destroy");
      if (ex == dead.back()) Fail("a new handle has the value of a destroyed one");
      return M428_OK;
    }
    case 31: {  // calls on a handle that is not live
      m428_exchange* h = nullptr;
      switch (in.U8() % 3) {
        case 0: h = dead.empty() ? nullptr : dead[in.U8() % dead.size()]; break;
        case 1: h = reinterpret_cast<m428_exchange*>(static_cast<uintptr_t>(in.U32()));  // made up
                break;
        default: break;  // NULL
      }
      NotLive(h, in);
      return M428_OK;
    }
    case 25:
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
  std::vector<m428_exchange*> dead;
  for (int calls = 0; in.more() && calls < 200; ++calls) {
    CheckStatus(CallOne(ex, in, made, dead));
    CheckConsistent(ex);
  }
  m428_destroy(ex);
  // Every handle of this input is dead now, the last one too.
  for (m428_exchange* h : dead) {
    if (m428_count(h, 0) != -1) Fail("a destroyed handle still counts");
  }
  for (const std::string& path : made) std::remove(path.c_str());
  return 0;
}
