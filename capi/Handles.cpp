// The handles of the C interface: a table of drawings, each named by a
// value that holds its slot and the slot's generation (Internal.h).
//
// A handle is never an address: a destroyed or made-up handle finds a slot
// whose generation differs (or no slot at all), and a slot whose
// generations run out is never used again, so that no handle ever names a
// later drawing. The slots live in chunks that are never freed or moved,
// so a lookup needs no lock but the slot's own: one index, one compare.
// Each call holds its slot's lock from the lookup to its end; a destroy
// takes the same lock, so it waits for a call that is running.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "capi/Internal.h"

namespace m428_capi {
namespace {

// Bits of a handle's value: the slot index + 1 below, the generation above.
constexpr bool kWide = sizeof(uintptr_t) >= 8;
constexpr unsigned kIndexBits = kWide ? 32 : 16;
constexpr uintptr_t kIndexMask = (uintptr_t{1} << kIndexBits) - 1;
constexpr uint32_t kLastGeneration = kWide ? 0xFFFFFFFFu : 0xFFFFu;
constexpr size_t kChunk = 1024;  // slots per chunk
constexpr size_t kMaxSlots = kWide ? size_t{1} << 20 : 0xFFFF;
constexpr size_t kChunks = (kMaxSlots + kChunk - 1) / kChunk;

struct Slot {
  std::mutex mu;
  uint32_t generation = 1;           // of the handle that names it now (or next)
  std::unique_ptr<Drawing> drawing;  // null while free
};

struct Chunk {
  std::array<Slot, kChunk> slots;
};

struct Table {
  std::array<std::atomic<Chunk*>, kChunks> chunks{};
  std::mutex mu;               // free list and growth
  std::vector<uint32_t> free;  // free slot indices
  uint32_t used = 0;           // slots handed out so far (free ones included)
};

Table& TheTable() {
  static Table* t = new Table();  // lives as long as the process: handles may
  return *t;                      // be used from static destructors elsewhere
}

Slot* SlotAt(uint32_t index) {
  if (index >= kMaxSlots) return nullptr;
  Chunk* c = TheTable().chunks[index / kChunk].load(std::memory_order_acquire);
  return c ? &c->slots[index % kChunk] : nullptr;
}

m428_exchange* Encode(uint32_t index, uint32_t generation) {
  const uintptr_t v = (static_cast<uintptr_t>(generation) << kIndexBits) | (index + 1u);
  return reinterpret_cast<m428_exchange*>(v);
}

// The slot a handle names and the generation it names it at; null for a
// value that names no slot.
Slot* Decode(const m428_exchange* h, uint32_t& generation) {
  const uintptr_t v = reinterpret_cast<uintptr_t>(h);
  const uintptr_t low = v & kIndexMask;
  if (low == 0) return nullptr;
  generation = static_cast<uint32_t>(v >> kIndexBits);
  return SlotAt(static_cast<uint32_t>(low - 1));
}

// A free slot's index, growing the table when none is free; false when
// every slot is taken or retired, or there is no memory for a chunk.
bool TakeSlot(uint32_t& index) {
  Table& t = TheTable();
  const std::lock_guard<std::mutex> lock(t.mu);
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
    return true;
  }
  if (t.used >= kMaxSlots) return false;
  const size_t c = t.used / kChunk;
  if (!t.chunks[c].load(std::memory_order_relaxed)) {
    Chunk* fresh = new (std::nothrow) Chunk();
    if (!fresh) return false;
    t.chunks[c].store(fresh, std::memory_order_release);
  }
  index = t.used++;
  return true;
}

void GiveBack(uint32_t index) {
  Table& t = TheTable();
  const std::lock_guard<std::mutex> lock(t.mu);
  try {
    t.free.push_back(index);
  } catch (...) {
    // Without room in the free list the slot stays unused: a lost slot,
    // never a reused generation.
  }
}

}  // namespace

m428_exchange* NewHandle() {
  std::unique_ptr<Drawing> d(new (std::nothrow) Drawing());
  if (!d) return nullptr;
  uint32_t index = 0;
  if (!TakeSlot(index)) return nullptr;
  Slot& s = *SlotAt(index);
  const std::lock_guard<std::mutex> lock(s.mu);
  s.drawing = std::move(d);
  return Encode(index, s.generation);
}

void DestroyHandle(const m428_exchange* h) {
  uint32_t generation = 0;
  Slot* s = Decode(h, generation);
  if (!s) return;
  std::unique_ptr<Drawing> gone;
  bool reuse = false;
  {
    const std::lock_guard<std::mutex> lock(s->mu);
    if (s->generation != generation || !s->drawing) return;
    gone = std::move(s->drawing);
    reuse = s->generation < kLastGeneration;
    if (reuse) ++s->generation;  // the handle's value never matches again
  }
  gone.reset();  // nobody can reach it any more
  if (reuse) {
    GiveBack(static_cast<uint32_t>((reinterpret_cast<uintptr_t>(h) & kIndexMask) - 1));
  }
}

Lease Borrow(const m428_exchange* h) {
  uint32_t generation = 0;
  Slot* s = Decode(h, generation);
  if (!s) return Lease();
  std::unique_lock<std::mutex> lock(s->mu);
  if (s->generation != generation || !s->drawing) return Lease();
  return Lease(std::move(lock), s->drawing.get());
}

}  // namespace m428_capi
