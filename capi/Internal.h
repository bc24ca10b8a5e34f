// Private to the C interface: the handle, and the conversions between the C
// structs and texts and the library's own (Convert.cpp). The entry points
// are split by what they do: Read.cpp (opening and reading), Write.cpp
// (changing what is held, adding, the answer's records and the replays) and
// Save.cpp (saving and the line-to-solid conversion). Every rule lives in
// the library; these files only convert, check arguments and catch.
#pragma once

#define M428_EXCHANGE_BUILD 1
#include "capi/m428_exchange.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "exchange/JwwGaibu.h"
#include "platform/Platform.h"

// The container sits behind a pointer so that a file read into a fresh one
// replaces the held data at once (TJGdata copies, it does not move).
struct m428_exchange {
  std::unique_ptr<TJGdata> jg = std::make_unique<TJGdata>();
};

namespace m428_capi {

// The library's extended-precision arithmetic (long double: the x87 unit's
// 64-bit significand with g++ and mingw on x86) follows the x87 precision
// control, a setting of the calling thread. Our own programs start with it
// at 64 bits, but the process that loads this library may have lowered it:
// Mono sets 53 bits, and Windows starts every 64-bit process so (.NET,
// Python; a mingw program's start-up raises it again). The numbers read and
// the dimension lengths written would then depend on the host. For its
// lifetime this puts the precision control at 64 bits, and then back as the
// caller had it.
class X87Extended {
 public:
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  X87Extended() noexcept {
    __asm__ volatile("fnstcw %0" : "=m"(saved_) : : "memory");
    const uint16_t extended = static_cast<uint16_t>(saved_ | 0x0300u);  // bits 8-9: 64 bits
    __asm__ volatile("fldcw %0" : : "m"(extended) : "memory");
  }
  ~X87Extended() { __asm__ volatile("fldcw %0" : : "m"(saved_) : "memory"); }

 private:
  uint16_t saved_ = 0;
#else
  X87Extended() noexcept = default;
#endif
 public:
  X87Extended(const X87Extended&) = delete;
  X87Extended& operator=(const X87Extended&) = delete;
};

// Runs body at the library's own precision (X87Extended), turning an
// exception into a status: nothing is thrown across the interface.
template <class F>
m428_status Guard(F&& body) noexcept {
  const X87Extended precision;
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return M428_E_NO_MEMORY;
  } catch (...) {
    return M428_E_INTERNAL;
  }
}

// A struct that starts with its size carries the size of this header's
// version of it (the only one this library knows).
template <class T>
bool SizeOk(const T* p) {
  return p != nullptr && p->size == sizeof(T);
}

// --- texts -----------------------------------------------------------------

// A text handed in: p with len bytes, or up to its NUL. Strict UTF-8: text
// that does not survive the round trip unchanged is refused
// (M428_E_BAD_TEXT), so that nothing is silently replaced on its way to the
// host. NULL is the empty text when len is 0 or M428_NUL_TERMINATED.
m428_status TextIn(const char* p, size_t len, std::u16string& out);
// A text handed out with a NUL: copied when it fits, else nothing and
// M428_E_SMALL; *len (may be null) gets its length in both cases.
m428_status TextOut(const std::u16string& s, char* buf, size_t cap, size_t* len);

// --- results -----------------------------------------------------------------

// What the library found, into the caller's result (which may be null; its
// size was checked). The size field is kept.
void FillLoad(const LoadResult& r, m428_load_result* out);
void FillSave(const SaveResult& r, m428_save_result* out);
// A call refused before the file was tried: status NOT_TRIED and why.
void LoadNotTried(const char* why, m428_load_result* out);
void SaveNotTried(const char* why, m428_save_result* out);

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

// The eight overrides of a replay from its options: NULL keeps everything.
// False when the options' size is not this header's.
struct ReplayArgs {
  int32_t a1, a2, a3, a4, a5, a6, a7, a8;
};
bool ToReplayArgs(const m428_replay_options* o, ReplayArgs& out);

// M428_E_NO_MEMORY when a record of the answer could not be stored.
inline m428_status Stored(const TJGdata& jg) { return jg.t_MemLost ? M428_E_NO_MEMORY : M428_OK; }

}  // namespace m428_capi

// A NULL handle is an argument error everywhere.
#define M428_HANDLE(ex)                \
  do {                                 \
    if (!(ex)) return M428_E_ARGUMENT; \
  } while (0)
