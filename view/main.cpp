// m428-view: a picture of an exchange file, and of what an answer does to it.
//   m428-view [-o OUT.svg|OUT.png] SELECTION [ANSWER]
// Without -o (or with -o -) the SVG goes to standard output. Every picture is
// made whole before anything is written: a file is written to a temporary
// file beside it and renamed over it, so a failure leaves no half-written
// picture.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"
#include "util/MyFunc.h"
#include "view/View.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#ifndef M428_VERSION
#define M428_VERSION "unknown"
#endif

namespace {

constexpr int kExitDrawn = 0;
constexpr int kExitBadInput = 2;
constexpr int kExitSaveFailed = 3;

constexpr const char* kUsage =
    "Usage: m428-view [-o OUT.svg|OUT.png] SELECTION [ANSWER]\n"
    "Draws the exchange file SELECTION as the host handed it over: every entity\n"
    "in the drawing's colours, widths and line types, layer by layer, with a\n"
    "legend in Japanese and English. With ANSWER (a tool's answer to SELECTION)\n"
    "it also draws the drawing as the host holds it after applying the answer\n"
    "(\"hd\" drops what was handed over, the answer's entities are added; \"hq\"\n"
    "changes nothing), at the same scale, and a third panel that marks what the\n"
    "answer kept, changed, added and dropped.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT  write the picture to OUT: SVG for a name ending in .svg,\n"
    "                    PNG for one ending in .png (not in the Windows program);\n"
    "                    - or no -o writes the SVG to standard output\n"
    "  -h, --help        show this help and exit\n"
    "      --version     show the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0  the picture was written\n"
    "  2  bad arguments, or a file is missing, unreadable or undecodable;\n"
    "     nothing was written\n"
    "  3  the picture could not be made or saved; OUT keeps its previous bytes\n";

void Err(std::string_view text) {
  std::fwrite("m428-view: ", 1, 11, stderr);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
}

int BadArgs(std::string_view text) {
  Err(text);
  std::fputs("Try 'm428-view --help' for more information.\n", stderr);
  return kExitBadInput;
}

struct Args {
  std::vector<std::string> files;  // SELECTION [ANSWER]
  std::string out = "-";
  bool png = false;
};

bool EndsWithNoCase(std::string_view s, std::string_view end) {
  if (s.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    char c = s[s.size() - end.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != end[i]) return false;
  }
  return true;
}

// Returns -1 to go on, otherwise the exit status.
int ParseArgs(const std::vector<std::string>& argv, Args& args) {
  bool options = true;
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string_view a = argv[i];
    if (options && a == "--") {
      options = false;
    } else if (options && (a == "-h" || a == "--help")) {
      std::fputs(kUsage, stdout);
      return kExitDrawn;
    } else if (options && a == "--version") {
      std::fputs("m428-view " M428_VERSION "\n", stdout);
      return kExitDrawn;
    } else if (options && (a == "-o" || a == "--output")) {
      if (i + 1 >= argv.size()) return BadArgs("option '" + std::string(a) + "' needs a file name");
      args.out = argv[++i];
    } else if (options && a.starts_with("--output=")) {
      args.out = std::string(a.substr(9));
    } else if (options && a.size() > 2 && a.starts_with("-o")) {
      args.out = std::string(a.substr(2));
    } else if (options && a.size() > 1 && a.starts_with("-")) {
      return BadArgs("unknown option '" + std::string(a) + "'");
    } else {
      if (a.empty()) return BadArgs("a file name is empty");
      if (args.files.size() == 2) return BadArgs("more than two files given ('" + std::string(a) + "')");
      args.files.emplace_back(a);
    }
  }
  if (args.files.empty()) return BadArgs("no SELECTION given");
  if (args.out.empty()) return BadArgs("the output file name is empty");
  if (args.out != "-") {
    args.png = EndsWithNoCase(args.out, ".png");
    if (!args.png && !EndsWithNoCase(args.out, ".svg"))
      return BadArgs("the picture's name '" + args.out + "' must end in .svg or .png");
    if (args.png && !m428_view::CanRasterise())
      return BadArgs("this program writes SVG only: name the picture '...svg'");
  }
  return -1;
}

std::string Sentence(const std::string& reason) {
  std::string s = reason.empty() ? std::string("unknown error") : reason;
  if (s.back() != '.') s += '.';
  return s;
}

bool WriteStdout(std::string_view bytes) {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
         std::fflush(stdout) == 0;
}

int Run(const Args& args) {
  const std::u16string selection = Utf8ToU16(args.files[0]);
  const std::u16string answer = args.files.size() > 1 ? Utf8ToU16(args.files[1]) : std::u16string();
  m428_view::Files files;
  std::string why;
  if (!m428_view::LoadFiles(selection, args.files.size() > 1 ? &answer : nullptr, files, why)) {
    Err(why + " No picture was written.");
    return kExitBadInput;
  }
  const m428_view::Scene scene = m428_view::MakeScene(files.input);

  if (args.out == "-") {
    if (!WriteStdout(m428_view::DrawSvg(scene))) {
      Err("cannot write the picture to standard output.");
      return kExitSaveFailed;
    }
    return kExitDrawn;
  }
  const std::u16string out = Utf8ToU16(args.out);
  const bool existed = FileThere(out);
  for (const std::u16string* in : {&selection, &answer}) {
    // The picture never goes over a file it draws.
    std::error_code ec;
    if (existed && !in->empty() &&
        std::filesystem::equivalent(std::filesystem::path(out), std::filesystem::path(*in), ec)) {
      Err("the picture " + args.out + " would go over the file it draws. Nothing was written.");
      return kExitBadInput;
    }
  }
  SaveResult saved;
  if (args.png) {
    std::string png;
    if (!m428_view::SvgToPng(m428_view::DrawSvg(scene), png, why)) {
      Err("cannot make the PNG picture " + args.out + ": " + why + ". " +
          (existed ? "The file keeps its previous bytes." : "No picture was written."));
      return kExitSaveFailed;
    }
    saved = SaveFileAtomic(out, png);
  } else {
    // The SVG goes to the file piece by piece, as it is made.
    m428_view::SvgWriter writer(scene);
    saved = SaveFileAtomicInPieces(out, [&] { return SavePiece(writer.Next()); });
  }
  if (!saved) {
    Err("cannot write " + args.out + ": " + Sentence(saved.reason) +
        (existed ? " The file keeps its previous bytes." : " No picture was written."));
    return kExitSaveFailed;
  }
  return kExitDrawn;
}

int Main(const std::vector<std::string>& argv) {
  Args args;
  const int parsed = ParseArgs(argv, args);
  if (parsed >= 0) return parsed;
  try {
    return Run(args);
  } catch (const std::bad_alloc&) {
    Err("out of memory while drawing " + args.files[0] + ". No picture was written.");
  } catch (...) {
    Err("unexpected failure while drawing " + args.files[0] + ". No picture was written.");
  }
  return kExitBadInput;
}

}  // namespace

#ifdef _WIN32
// Windows hands the arguments over in UTF-16, so that Japanese file names
// reach the program intact.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) {
    const std::wstring_view a = argv[i];
    args.push_back(
        U16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(a.data()), a.size())));
  }
  return Main(args);
}
#else
int main(int argc, char** argv) {
  // A file-size limit then makes the save fail (the picture keeps its
  // previous bytes) instead of killing the program halfway.
  std::signal(SIGXFSZ, SIG_IGN);
  return Main(std::vector<std::string>(argv, argv + argc));
}
#endif
