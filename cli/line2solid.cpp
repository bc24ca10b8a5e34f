// line2solid: the line-to-solid conversion without a window, for scripts,
// batch work and tests. It does exactly what the window tool does when the
// user confirms with OK: "hd", every held line turned into a two-point solid,
// every held entity written back, the answer saved over the exchange file.
#include <csignal>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/JwwGaibu.h"
#include "platform/Platform.h"
#include "tool/Unit1.h"
#include "util/MyFunc.h"

#ifndef M428_VERSION
#define M428_VERSION "unknown"
#endif

namespace {

constexpr int kExitConverted = 0;
constexpr int kExitNoLines = 1;
constexpr int kExitBadInput = 2;
constexpr int kExitSaveFailed = 3;

constexpr const char* kUsage =
    "Usage: line2solid [-o OUT] [FILE]\n"
    "Turns every line of the exchange file FILE into a two-point line solid and\n"
    "writes the answer for the host over FILE, or to OUT.\n"
    "FILE defaults to JWC_TEMP.TXT in the current folder. The answer keeps the\n"
    "input's encoding: UTF-8 with its byte-order mark when FILE had one,\n"
    "otherwise CP932.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT  write the answer to OUT instead of over FILE\n"
    "  -h, --help        show this help and exit\n"
    "      --version     show the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0  the answer was written\n"
    "  1  FILE holds no line; nothing was written\n"
    "  2  bad arguments, or FILE is missing, unreadable or undecodable;\n"
    "     nothing was written\n"
    "  3  the answer could not be saved; the target keeps its previous bytes\n";

void Err(std::string_view text) {
  std::fwrite("line2solid: ", 1, 12, stderr);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
}

int BadArgs(std::string_view text) {
  Err(text);
  std::fputs("Try 'line2solid --help' for more information.\n", stderr);
  return kExitBadInput;
}

// The platform's reason as one sentence ending in a full stop.
std::string Sentence(const std::string& reason) {
  std::string s = reason.empty() ? std::string("Unknown error") : reason;
  if (s.back() != '.') s += '.';
  return s;
}

struct Args {
  std::string file = "JWC_TEMP.TXT";
  std::string out;  // empty: over file
  bool haveFile = false;
};

// Returns -1 to go on, otherwise the exit status.
// argv holds the arguments in UTF-8, the program's name first.
int ParseArgs(const std::vector<std::string>& argv, Args& args) {
  const size_t argc = argv.size();
  bool options = true;
  for (size_t i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (options && a == "--") {
      options = false;
    } else if (options && (a == "-h" || a == "--help")) {
      std::fputs(kUsage, stdout);
      return kExitConverted;
    } else if (options && a == "--version") {
      std::fputs("line2solid " M428_VERSION "\n", stdout);
      return kExitConverted;
    } else if (options && (a == "-o" || a == "--output")) {
      if (i + 1 >= argc) return BadArgs("option '" + std::string(a) + "' needs a file name");
      args.out = argv[++i];
      if (args.out.empty()) return BadArgs("the output file name is empty");
    } else if (options && a.starts_with("--output=")) {
      args.out = std::string(a.substr(9));
      if (args.out.empty()) return BadArgs("the output file name is empty");
    } else if (options && a.size() > 2 && a.starts_with("-o")) {
      args.out = std::string(a.substr(2));
    } else if (options && a.starts_with("-")) {
      return BadArgs("unknown option '" + std::string(a) + "'");
    } else {
      if (args.haveFile) return BadArgs("more than one FILE given ('" + args.file + "', '" +
                                        std::string(a) + "')");
      if (a.empty()) return BadArgs("the file name is empty");
      args.file = std::string(a);
      args.haveFile = true;
    }
  }
  return -1;
}

int Run(const Args& args) {
  const std::u16string in = Utf8ToU16(args.file);
  const std::u16string out = Utf8ToU16(args.out.empty() ? args.file : args.out);
  const std::string outName = args.out.empty() ? args.file : args.out;

  TJGdata jg;
  if (!jg.OpenTempFile(in)) {
    Err("cannot read " + args.file + ": " + Sentence(jg.LastLoad.reason) +
        " Nothing was written.");
    return kExitBadInput;
  }
  jg.S_Init();
  // The answer never changes a text: a character its encoding cannot hold
  // refuses the save instead of becoming "?".
  jg.RefuseReplacement = true;
  if (jg.EntLineN == 0) {
    Err(U16ToUtf8(Texts::NoLines));
    return kExitNoLines;
  }

  const bool existed = FileThere(out);
  // The answer is written while it is made (no Escape probe here: nothing
  // can abandon it), so that a whole drawing never sits in memory twice.
  if (!SaveConvertedAnswer(jg, out)) {
    if (jg.LastSave.replaced != 0) {
      const SaveResult& r = jg.LastSave;
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(r.firstReplaced));
      Err("refused to save the answer for " + args.file + ": the character " + code +
          " of a text (line " + std::to_string(r.firstReplacedLine) +
          " of the answer) has no code in " +
          (jg.MojiCode ? "UTF-8" : EncodingName(TextEncoding::Ansi)) +
          " and would become \"?\"." +
          (existed ? " " + outName + " keeps its previous bytes." : " Nothing was written.") +
          " Change that character, or hand the file over in UTF-8 with its byte-order mark.");
      return kExitSaveFailed;
    }
    // The platform's reason usually names the file already.
    const std::string& reason = jg.LastSave.reason;
    const std::string what = !reason.empty() && reason.find(outName) != std::string::npos
                                 ? Sentence(reason)
                                 : "cannot write " + outName + ": " + Sentence(reason);
    Err(what + (existed ? " The file keeps its previous bytes." : " Nothing was written."));
    return kExitSaveFailed;
  }
  return kExitConverted;
}

int Main(const std::vector<std::string>& argv) {
  Args args;
  const int parsed = ParseArgs(argv, args);
  if (parsed >= 0) return parsed;
  try {
    return Run(args);
  } catch (const std::bad_alloc&) {
    Err("out of memory while converting " + args.file + ". Nothing was written.");
    return kExitBadInput;
  } catch (...) {
    Err("unexpected failure while converting " + args.file + ". Nothing was written.");
    return kExitBadInput;
  }
}

}  // namespace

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
  return Main(args);
}
#else
int main(int argc, char** argv) {
  // A file-size limit then makes the save fail (the file keeps its previous
  // bytes) instead of killing the program halfway.
  std::signal(SIGXFSZ, SIG_IGN);
  return Main(std::vector<std::string>(argv, argv + argc));
}
#endif
