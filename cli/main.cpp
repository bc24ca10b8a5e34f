// line2solid's entry points: the arguments in UTF-8 for Line2Solid.
#include <csignal>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Line2Solid.h"
#include "util/Utf8.h"

#ifdef _WIN32
// Windows hands the arguments over in UTF-16, so that file names in any
// script reach the program intact.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) {
    const std::wstring_view a = argv[i];
    args.push_back(U16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(a.data()),
                                                 a.size())));
  }
  return Line2Solid(args);
}
#else
int main(int argc, char** argv) {
  // A file-size limit then makes the save fail (the file keeps its previous
  // bytes) instead of killing the program halfway.
  std::signal(SIGXFSZ, SIG_IGN);
  return Line2Solid(std::vector<std::string>(argv, argv + argc));
}
#endif
