// Private to the C interface: the drawing behind a handle and the table of
// handles (Handles.cpp), the frame of every call, and the conversions
// between the C structs and texts and the library's own (Convert.cpp). The
// entry points are split by what they do: Read.cpp (version, handles,
// opening and reading), Write.cpp (changing what is held, adding, the
// answer's records and the replays) and Save.cpp (saving and the
// line-to-solid conversion). Every rule lives in the library (the answer's
// protocol in exchange/AnswerSession); these files only convert, check
// arguments and catch.
#pragma once

#define M428_EXCHANGE_BUILD 1
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "capi/m428_exchange.h"
#include "exchange/AnswerSession.h"
#include "exchange/JwwGaibu.h"
#include "platform/Platform.h"

namespace m428_capi {

// The drawing behind one handle: the library's session over its container,
// and why the last call on it failed.
struct Drawing {
  AnswerSession session;
  std::string error;      // m428_last_error
  const char* call = "";  // the function being called, for the reason
  TJGdata& jg() { return session.Data(); }
  // Records why the call fails ("m428_x: " + why) and returns s.
  m428_status Fail(m428_status s, const std::string& why);
};

// --- handles (Handles.cpp) ---------------------------------------------------

// A handle's drawing, locked for one call: calls on one handle from several
// threads take their turns. Empty for a handle that is not live.
class Lease {
 public:
  Lease() = default;
  Lease(std::unique_lock<std::mutex> lock, Drawing* d) : lock_(std::move(lock)), d_(d) {}
  explicit operator bool() const { return d_ != nullptr; }
  Drawing& operator*() const { return *d_; }
  Drawing* operator->() const { return d_; }

 private:
  std::unique_lock<std::mutex> lock_;
  Drawing* d_ = nullptr;
};

// A new handle with a fresh drawing; null when out of memory (or when every
// handle value of the process was used up).
m428_exchange* NewHandle();
// Frees a live handle's drawing, after a call that holds it has ended; the
// handle's value never names a drawing again. Anything else: nothing.
void DestroyHandle(const m428_exchange* h);
Lease Borrow(const m428_exchange* h);

// --- the frame of a call ----------------------------------------------------------

// The floating-point settings the library computes under, whatever the
// caller's. Both are settings of the calling thread:
//   - The precision of its extended-precision arithmetic (long double: the
//     x87 unit's 64-bit significand with g++ and mingw on x86) follows the
//     x87 precision control. Our own programs start with it at 64 bits, but
//     the process that loads this library may have lowered it: Mono sets 53
//     bits, and Windows starts every 64-bit process so (.NET, Python; a
//     mingw program's start-up raises it again). The numbers read and the
//     dimension lengths written would then depend on the host.
//   - Floating-point exceptions: the library expects them masked, as C
//     programs have them (a NaN or an infinity given by a caller is tested
//     and left out of the answer, and comparing it raises the invalid
//     operation flag). Delphi and Free Pascal programs unmask invalid
//     operation, division by zero and overflow (x87 and SSE alike), and
//     would die inside the library on such a value.
// For its lifetime this puts the x87 precision control at 64 bits and masks
// every exception of the x87 unit and of SSE; then it clears the flags the
// library raised (an x87 flag left set under an unmasked exception would
// fire at the caller's next x87 instruction) and puts back the caller's
// settings, SSE's flags included, as they were.
class FloatEnvironment {
 public:
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  FloatEnvironment() noexcept {
    __asm__ volatile("fnstcw %0" : "=m"(x87_) : : "memory");
    const uint16_t x87 = static_cast<uint16_t>(x87_ | 0x0300u | 0x003Fu);  // 64 bits, all masked
    __asm__ volatile("fldcw %0" : : "m"(x87) : "memory");
#if defined(__SSE__)
    __asm__ volatile("stmxcsr %0" : "=m"(sse_) : : "memory");
    const uint32_t sse = sse_ | 0x1F80u;  // every exception masked
    __asm__ volatile("ldmxcsr %0" : : "m"(sse) : "memory");
#endif
  }
  ~FloatEnvironment() {
    __asm__ volatile("fnclex" : : : "memory");
    __asm__ volatile("fldcw %0" : : "m"(x87_) : "memory");
#if defined(__SSE__)
    __asm__ volatile("ldmxcsr %0" : : "m"(sse_) : "memory");
#endif
  }

 private:
  uint16_t x87_ = 0;
  uint32_t sse_ = 0;
#else
  FloatEnvironment() noexcept = default;
#endif
 public:
  FloatEnvironment(const FloatEnvironment&) = delete;
  FloatEnvironment& operator=(const FloatEnvironment&) = delete;
};

// Runs body under the library's own floating-point settings
// (FloatEnvironment), turning a C++ exception into a status: nothing is
// thrown across the interface.
template <class F>
m428_status Guard(F&& body) noexcept {
  const FloatEnvironment floats;
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return M428_E_NO_MEMORY;
  } catch (...) {
    return M428_E_INTERNAL;
  }
}

// Every call on a handle: the handle looked up and locked (M428_E_HANDLE
// when it is not live), body(Drawing&) run under Guard, and the reason of a
// failure kept for m428_last_error (fn: the function's name).
template <class F>
m428_status OnHandle(const m428_exchange* h, const char* fn, F&& body) noexcept {
  const Lease d = Borrow(h);
  if (!d) return M428_E_HANDLE;
  d->error.clear();
  d->call = fn;
  const m428_status s = Guard([&]() -> m428_status { return body(*d); });
  if (s != M428_OK && d->error.empty()) {
    try {
      d->error = std::string(fn) + ": " + m428_status_text(s) + ".";
    } catch (...) {
      // The status says it.
    }
  }
  return s;
}

// A struct that starts with its size carries the size of this header's
// version of it (the only one this library knows).
template <class T>
bool SizeOk(const T* p) {
  return p != nullptr && p->size == sizeof(T);
}

// --- texts -----------------------------------------------------------------

// What a text handed in may hold besides valid UTF-8: a text of the answer
// or of the held data no NUL, CR or LF (each would end a line of the
// answer); a file name no NUL (it would end the name early).
enum class TextRule : uint8_t { Line, Path };

// A text handed in: p with len bytes, or up to its NUL. Strict UTF-8: text
// that does not survive the round trip unchanged is refused
// (M428_E_BAD_TEXT), as is a character the rule forbids, so that nothing is
// silently replaced on its way to the host; *why (may be null) then says
// what and where. NULL is the empty text when len is 0 or
// M428_NUL_TERMINATED.
m428_status TextIn(const char* p, size_t len, std::u16string& out, TextRule rule,
                   std::string* why = nullptr);
// The same, the reason recorded in d ("the text" named by what).
m428_status TextIn(Drawing& d, const char* what, const char* p, size_t len, std::u16string& out,
                   TextRule rule = TextRule::Line);
// A text handed out with a NUL: copied when it fits, else nothing and
// M428_E_SMALL; *len (may be null) gets its length in both cases.
m428_status TextOut(const std::u16string& s, char* buf, size_t cap, size_t* len);
m428_status TextOut(const std::string& utf8, char* buf, size_t cap, size_t* len);

// --- results -----------------------------------------------------------------

// What the library found, into the caller's result (which may be null; its
// size was checked). The size field is kept.
void FillLoad(const LoadResult& r, m428_load_result* out);
void FillSave(const SaveResult& r, uint32_t warnings, m428_save_result* out);
// A call refused before the file was tried: status NOT_TRIED and why.
void LoadNotTried(const std::string& why, m428_load_result* out);
void SaveNotTried(const std::string& why, m428_save_result* out);

// --- records ----------------------------------------------------------------
// ToC copies a held record into its C struct; FromC puts a C struct's
// values over a held record (its strings stay: they travel apart).

m428_attr ToC(const TJwwEntAttr& a);
TJwwEntAttr FromC(const m428_attr& a);

void ToC(const TJwwEntLine& e, m428_line& o);
void ToC(const TJwwEntCircle& e, m428_circle& o);
void ToC(const TJwwEntArc& e, m428_arc& o);
void ToC(const TJwwEntText& e, m428_text& o);
void ToC(const TJwwEntPnt& e, m428_point& o);
void ToC(const TJwwEntMark& e, m428_mark& o);
void ToC(const TJwwEntDim& e, m428_dim& o);
void ToC(const TJwwEntBlk& e, m428_block& o);
void ToC(const TJwwEntSld2& e, m428_solid2& o);
void ToC(const TJwwEntSld3& e, m428_solid3& o);
void ToC(const TJwwEntSld4& e, m428_solid4& o);
void ToC(const TJwwEntSldC& e, m428_solid_arc& o);
void ToC(const TJwwEntSldD& e, m428_solid_ring& o);

void FromC(const m428_line& c, TJwwEntLine& e);
void FromC(const m428_circle& c, TJwwEntCircle& e);
void FromC(const m428_arc& c, TJwwEntArc& e);
void FromC(const m428_text& c, TJwwEntText& e);
void FromC(const m428_point& c, TJwwEntPnt& e);
void FromC(const m428_mark& c, TJwwEntMark& e);
void FromC(const m428_dim& c, TJwwEntDim& e);
void FromC(const m428_block& c, TJwwEntBlk& e);
void FromC(const m428_solid2& c, TJwwEntSld2& e);
void FromC(const m428_solid3& c, TJwwEntSld3& e);
void FromC(const m428_solid4& c, TJwwEntSld4& e);
void FromC(const m428_solid_arc& c, TJwwEntSldC& e);
void FromC(const m428_solid_ring& c, TJwwEntSldD& e);

// The C name of a record and what one holds, for the reasons of the bulk
// calls ("m428_circle", "a circle").
struct RecordName {
  const char* c;
  const char* what;
};
RecordName NameOf(const m428_ent_no*);
RecordName NameOf(const m428_ipoint*);
RecordName NameOf(const m428_line*);
RecordName NameOf(const m428_circle*);
RecordName NameOf(const m428_arc*);
RecordName NameOf(const m428_text*);
RecordName NameOf(const m428_point*);
RecordName NameOf(const m428_mark*);
RecordName NameOf(const m428_dim*);
RecordName NameOf(const m428_block*);
RecordName NameOf(const m428_solid2*);
RecordName NameOf(const m428_solid3*);
RecordName NameOf(const m428_solid4*);
RecordName NameOf(const m428_solid_arc*);
RecordName NameOf(const m428_solid_ring*);

// Whether the caller's record size is the library's: otherwise the reason
// (naming the record, both sizes and that nothing was done) is recorded.
template <class C>
bool RecordSizeOk(Drawing& d, size_t itemSize, const char* done) {
  if (itemSize == sizeof(C)) return true;
  const RecordName n = NameOf(static_cast<const C*>(nullptr));
  d.Fail(M428_E_ARGUMENT,
         "item_size is " + std::to_string(itemSize) + ", but " + n.what + " record (" + n.c +
             ") is " + std::to_string(sizeof(C)) +
             " bytes: the caller's record is not declared as the header lays it out (are its "
             "reserved fields there?); " +
             done);
  return false;
}

// The string field (M428_STRING_*) of a record, or null when it has none:
// texts have a text and a font, dimensions their text's, blocks a name.
std::u16string* StringOf(TJwwEntText& e, int32_t field);
std::u16string* StringOf(TJwwEntDim& e, int32_t field);
std::u16string* StringOf(TJwwEntBlk& e, int32_t field);
template <class T>
std::u16string* StringOf(T&, int32_t) {
  return nullptr;
}
// Whether entities of kind have the string field.
bool HasString(int32_t kind, int32_t field);

// The overrides of a replay from its options: NULL keeps everything. False
// when the options' size is not this header's.
bool ToOverrides(const m428_replay_options* o, ReplayOverrides& out);

// M428_E_NO_MEMORY when a record of the answer could not be stored.
inline m428_status Stored(const TJGdata& jg) { return jg.t_MemLost ? M428_E_NO_MEMORY : M428_OK; }

}  // namespace m428_capi
