// Fuzz target: arbitrary bytes as an exchange file, through the whole road
// of the tool and of the library (fuzz/ExchangeRoad.h).
//
// Besides the sanitizers' findings, any broken invariant aborts: an index
// entry of a kind outside 0..15 or pointing past its kind's count, a count
// beyond its array, an answer that does not decode or read back, and an
// answer that lost (or changed) an entity that no writer rule drops.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/ExchangeRoad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string problem =
      answer_check::RoadProblems(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!problem.empty()) {
    std::fprintf(stderr, "fuzz_exchange: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
