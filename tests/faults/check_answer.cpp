// check_answer: says whether an answer that line2solid (or the window tool)
// wrote carries every entity of the exchange file it was made from.
//
//   check_answer INPUT ANSWER
//
// INPUT is read as the tool reads it and its lines are converted as the tool
// converts them; ANSWER is decoded and read back; every held entity that no
// writer rule drops (blocks; degenerate ones, see tests/support/AnswerCheck.h) must
// come back in order, with its attributes and values. Prints one line saying
// what was compared and exits 0, or names the first problem and exits 1.
// Exit 2 for bad arguments or unreadable files.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "exchange/JwwGaibu.h"
#include "tests/support/AnswerCheck.h"
#include "platform/Platform.h"
#include "util/MyFunc.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: check_answer INPUT ANSWER\n", stderr);
    return 2;
  }
  TJGdata jg;
  if (!jg.OpenTempFile(Utf8ToU16(argv[1]))) {
    std::fprintf(stderr, "check_answer: cannot read %s: %s\n", argv[1], jg.LastLoad.reason.c_str());
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "check_answer: cannot open %s\n", argv[2]);
    return 2;
  }
  const std::string answer((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  jg.S_Init();
  const int32_t held = jg.EntN;
  const int32_t blocks = jg.EntBlkN;
  BuildAnswer(jg);
  int32_t kept = 0;
  for (const TJwwEntNo& e : answer_check::Live(jg)) kept += answer_check::WriterKeeps(jg, e);

  TJGdata back;
  const std::string problem =
      answer_check::AnswerProblems(jg, answer, answer_check::Replay::InOrder, back);
  if (!problem.empty()) {
    std::printf("check_answer: %s: %s\n", argv[2], problem.c_str());
    return 1;
  }
  std::printf("check_answer: %d entities held, %d in the answer (%d blocks and %d degenerate "
              "ones dropped by rule)\n",
              held, kept, blocks, held - kept - blocks);
  return 0;
}
