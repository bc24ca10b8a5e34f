// Reads an exchange file, adds a circle at the start of every held line and
// writes every held entity back for the host.
//   add_circles FILE
#include <cstdio>

#include "exchange/JwwGaibu.h"
#include "util/MyFunc.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: add_circles FILE\n");
    return 2;
  }
  const std::u16string file = Utf8ToU16(argv[1]);

  TJGdata jg;
  if (!jg.OpenTempFile(file)) {
    std::fprintf(stderr, "add_circles: %s: %s\n", argv[1], jg.LastLoad.reason.c_str());
    return 2;
  }
  jg.S_Init();         // the written attributes start afresh
  jg.SendMem(u"hd");   // the host drops what it handed over ...

  const int32_t lines = jg.EntLineN;
  for (int32_t i = 0; i < lines; ++i) {
    const TJwwEntLine& ln = jg.EntLine[i];
    jg.A_Circle(ln.att, ln.x1, ln.y1, 5.0);  // same attributes as the line
  }
  jg.S_EntAll(-1, -1, -1, -1, -1, -1, -1, 0);  // ... and gets everything back

  if (!jg.SaveTempFile(file)) {
    std::fprintf(stderr, "add_circles: %s: %s\n", argv[1], jg.LastSave.reason.c_str());
    return 3;
  }
  std::printf("%d circles added\n", lines);
  return 0;
}
