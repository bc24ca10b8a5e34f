// readbench: reads an exchange file as the tool does and prints what it
// holds and how long the reading took.
//
//   readbench FILE
#include <chrono>
#include <cstdio>
#include <string>

#include "exchange/JwwGaibu.h"
#include "util/MyFunc.h"

// Times one OpenTempFile call with a steady clock, then prints what the same TJGdata holds: the
// size and encoding, the counts by kind, and the memory two record types take. Converting the path
// and printing stay outside the measured span. The exit status is 0 after a successful read, 1
// when the read fails, with LastLoad's reason on stderr, and 2 for a wrong number of arguments.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: readbench FILE\n");
    return 2;
  }
  const std::u16string path = Utf8ToU16(argv[1]);
  TJGdata jg;
  const auto t0 = std::chrono::steady_clock::now();
  // The result is only stored here and tested after the second clock reading, so error output
  // never counts as reading time.
  const bool ok = jg.OpenTempFile(path);
  const auto t1 = std::chrono::steady_clock::now();
  if (!ok) {
    std::fprintf(stderr, "readbench: %s: %s\n", argv[1], jg.LastLoad.reason.c_str());
    return 1;
  }
  const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
  std::printf("file        %s\n", argv[1]);
  std::printf("bytes       %zu\n", jg.LastLoad.bytes);
  std::printf("encoding    %s%s\n", EncodingName(jg.LastLoad.encoding),
              jg.MojiCode ? " (answer in UTF-8)" : "");
  std::printf("read in     %.1f ms\n", ms);
  std::printf("entities    %d\n", jg.EntN);
  // The counts are copied after the read has succeeded; the order of the rows is the order
  // printed.
  const struct {
    const char* name;
    int32_t n;
  } kinds[] = {
      {"lines", jg.EntLineN},   {"circles", jg.EntCircN}, {"arcs", jg.EntArcN},
      {"texts", jg.EntTextN},   {"points", jg.EntPntN},   {"marks", jg.EntMarkN},
      {"dimensions", jg.EntDimN}, {"blocks", jg.EntBlkN}, {"solid2", jg.EntSld2N},
      {"solid3", jg.EntSld3N},  {"solid4", jg.EntSld4N},  {"solidC", jg.EntSldCN},
      {"solidE", jg.EntSldEN},  {"solidO", jg.EntSldON},  {"solidG", jg.EntSldGN},
  };
  for (const auto& k : kinds) std::printf("  %-10s %d\n", k.name, k.n);
  std::printf("curve runs  %d\n", jg.GetWState().CrvNo);
  std::printf("ind. points %d\n", jg.IPointN);
  // What one held record takes, for bench/run's memory bound.
  std::printf("record bytes text %zu, dimension %zu\n", sizeof(TJwwEntText), sizeof(TJwwEntDim));
  return 0;
}
